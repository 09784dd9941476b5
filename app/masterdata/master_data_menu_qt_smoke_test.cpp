// The master-data menu's own windows under Qt's offscreen platform, saved as PNGs into the
// snapshot folder, and one page of the breed directory as PDF (read back with pdftotext) and PNG.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/masterdata/breed_directory.h"
#include "app/masterdata/email_settings.h"
#include "app/masterdata/master_data_menu.h"
#include "app/masterdata/show_test_suite.h"
#include "platform/report/headless_report_host.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/headless_driver.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_smoke_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
// Gives each test its own configuration folder, so settings of the user's account stay out of
// play.
class MasterDataQtSmokeTest : public kwtest::TQtSmokeSuite<kwtest::TShowSuite> {
 protected:
  kwtest::ScopedTempFolder config_{"kwconfig-"};
  // Built from config_.Path(), so config_ has to be declared first; on the way out the variable
  // goes before the folder.
  kwtest::ScopedEnvironmentVariable xdg_{"XDG_CONFIG_HOME", config_.Path()};
  ui::THeadlessDriver driver_;
};

TEST_F(MasterDataQtSmokeTest, MenuRendersAsPng) {
  const std::filesystem::path dir = kwtest::SnapshotDir();
  TFStammdaten menu;
  {
    // The block ends the front end before the menu is destroyed and before the file is measured.
    qtfe::TQtFrontEnd front_end;
    menu.Show();
    menu.EdGruppe_von.SetText("020");
    menu.EdGruppe_bis.SetText("030");
    ASSERT_TRUE(front_end.SaveSnapshot(menu, (dir / "TFStammdaten.png").string()));
    menu.Hide();
  }
  // A size above 1000 bytes shows that a picture was written; its content is left to the eye.
  EXPECT_GT(std::filesystem::file_size(dir / "TFStammdaten.png"), 1000u);
}

// The password typed below is there to be seen masked in the picture; the checks themselves cover
// saving and file size.
TEST_F(MasterDataQtSmokeTest, EmailSettingsRenderAsPngWithThePasswordMasked) {
  const std::filesystem::path dir = kwtest::SnapshotDir();
  TFStamm_EMail window(Folder().databases);
  {
    qtfe::TQtFrontEnd front_end;
    window.Show();
    window.CBSMTPServer.SetText("smtp.example.org");
    window.EdSender.SetText("ausstellung@example.org");
    window.EdPasswort.SetText("Geheim123");
    window.EdPort.SetText("587");
    ASSERT_TRUE(front_end.SaveSnapshot(window, (dir / "TFStamm_EMail.png").string()));
    window.Hide();
  }
  EXPECT_GT(std::filesystem::file_size(dir / "TFStamm_EMail.png"), 1000u);
}

TEST_F(MasterDataQtSmokeTest, BreedDirectoryPageAsPdfAndPng) {
  qtfe::TQtFrontEnd front_end;  // the Qt application for fonts and painting
  rpt::THeadlessReportHost host;
  TFRasseVerz directory;
  // Widths are measured with Qt's fonts, the ones the page is painted with, so line layout and
  // picture agree.
  directory.QRRasseVerz.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  // The callback for "nothing found" stays empty, because true as the result already says that the
  // range held breeds.
  ASSERT_TRUE(directory.Ausgeben("020", "030", rpt::TReportOutput::kPreview, [] {}));
  ASSERT_FALSE(host.Pages().empty());
  const std::string text = kwtest::SavePage(host.Pages().front(), "TFRasseVerz_Seite1");
  ASSERT_FALSE(text.empty());
  // Samples from heading, page number, groups, breeds and colours; the last one shows that colour
  // lines are printed too.
  for (const char* expected : {"Rasse-Verzeichnis", "Seite 1", "Käfiggröße", "Enten", "Pekingenten", "Hühner",
                               "Orpington", "silber-schwarzgesäumt"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // The geese lie outside 020 to 030, so their absence shows that the range limits the output.
  EXPECT_EQ(text.find("Gänse"), std::string::npos);
}
#endif

}  // namespace
}  // namespace kw
