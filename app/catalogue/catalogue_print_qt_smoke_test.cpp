// The catalogue print window and the headings window under Qt's offscreen platform as PNGs, and
// a page of the three-column catalogue as PNG and as PDF read back with pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/catalogue/cage_numbering.h"
#include "app/catalogue/catalogue_layout.h"
#include "app/catalogue/catalogue_print_window.h"
#include "app/catalogue/catalogue_qt_test_support.h"
#include "app/catalogue/catalogue_test_support.h"
#include "app/catalogue/heading_window.h"
#include "platform/report/headless_report_host.h"
#include "platform/report/jpeg_test_support.h"
#include "platform/rtl/paths.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/headless_driver.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_smoke_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
// Cuts the shared rows down to data whose printed texts are known, so that the page test can look
// for them word by word. The base set-up has to run first, because these statements change the
// rows it puts there.
class CataloguePrintQtSmokeTest : public kwtest::TCatalogueQtSuite {
 protected:
  void SetUp() override {
    kwtest::TCatalogueQtSuite::SetUp();
    // The rows of form 106 have no department and would otherwise open the catalogue, ahead of the
    // two departments named below.
    Run("delete from AUSPOS where KEY1_AUSNR = 106");
    Run("delete from KATUEBSCHR");
    Run("delete from ABTEILUNG");
    Run("insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (1, '1', 'Hauptabteilung')");
    Run("insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (2, '2', 'Jugendabteilung')");
    // Note, points, prize and prize number are set together because the page prints them as one
    // text, here "sg 95 E 12".
    Run("update AUSPOS set RASSETEXT = 'Italiener', PR_NAME = 'Richter Eins', NOTE = 'sg', PUNKTE = 95, PREIS = 'E', "
        "PREISNR = 12, F_KLASSE = ' ', VK_PREIS = 50 where RASSE = '005'");
    // Has to follow the update by breed, which writes 50 into the same price column; in this order
    // form 101 keeps the 1500 the test looks for.
    Run("update AUSPOS set NAME = 'Meier-Schulz', VORNAME = 'Karl-Heinz', VK_PREIS = 1500 where KEY1_AUSNR = 101");
    TCageNumbering numbering(Engine());
    // Numbered last, when the rows are final: the catalogue run selects by cage number.
    numbering.Write(numbering.Plan(TNumberingRange{}, 1));
  }
  void TearDown() override {
    Run("delete from KATUEBSCHR");
    kwtest::TCatalogueQtSuite::TearDown();
  }
};

TEST_F(CataloguePrintQtSmokeTest, WindowsAndACataloguePage) {
  TFKatalogDruckAufruf window(Engine());
  Snapshot(window, [&] {
    window.CBmitBildern.SetChecked(true);
    window.LInhaltVerz.SetCaption("fertig");
  });
  // Drawn in the size it is given, so that it fits a screen of 1024 x 768.
  const kwtest::TPngSize drawn = kwtest::PngSize(kwtest::SnapshotDir() / "TFKatalogDruckAufruf.png");
  EXPECT_LE(drawn.width, window.Width());
  EXPECT_LE(drawn.height, window.Height());
  TFKatUeb headings(Engine());
  Snapshot(headings, [&] { headings.EdUebschr.SetText("Hühner"); });

  const std::filesystem::path bilder = rtl::MapPath("C:\\ZRW\\Veradirad\\Bilder");
  std::filesystem::create_directories(bilder);
  // The picture is named after the RASSETEXT given in SetUp. The stream is a temporary, so the
  // file is closed before the run starts.
  std::ofstream(bilder / "Italiener.jpg", std::ios::binary) << rpt::testing::MakeJpeg(220, 95, 0xC08040);
  qtfe::TQtFrontEnd front_end;
  // Called by hand because the window is not shown here. It fills the cage range 1 to 999999 and
  // resets the start page to "0", so the "5" must be set after it.
  window.FormShow();
  window.CBmitBildern.SetChecked(true);
  window.EdBeginnmitSeite.SetText("5");
  rpt::THeadlessReportHost host;
  // PrintCatalogue reaches the layout through FKatDinA4 and returns false while that is null, so
  // the layout has to exist first.
  TFKatDinA4 layout(Engine());
  layout.QRKatDinA4.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  ASSERT_TRUE(window.PrintCatalogue(TKatalogLayout::kDinA4, rpt::TReportOutput::kPreview));
  ASSERT_FALSE(host.Pages().empty());
  const std::string text = kwtest::SavePage(host.Pages().front(), "TFKatDinA4_Seite1");
  ASSERT_FALSE(text.empty());
  for (const char* expected : {"Bewertung", "Preisrichter", "Aussteller", "Vk-Preis", "Hauptabteilung",
                               "Jugendabteilung", "Italiener", "1,0 jung", "Richter Eins", "sg 95 E 12", "1500", "5"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}
#endif

}  // namespace
}  // namespace kw
