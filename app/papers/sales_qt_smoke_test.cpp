// The SEPA, sales and export windows under Qt's offscreen platform, saved as PNGs into the
// snapshot folder, and one sale slip as PDF (read back with pdftotext) and PNG.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/papers/export_window.h"
#include "app/papers/sales_test_support.h"
#include "app/papers/sale_desk.h"
#include "app/papers/sale_recording.h"
#include "app/papers/sale_slips.h"
#include "app/papers/sales_menu.h"
#include "app/papers/sepa_window.h"
#include "app/papers/serial_letter_report.h"
#include "app/papers/serial_letter_windows.h"
#include "platform/rtl/paths.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_focus_test_support.h"
#include "platform/qt/qt_smoke_support.h"
#include "platform/qt/qt_user.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
using SalesQtSmokeTest = kwtest::TQtSmokeSuite<kwtest::TSalesSuite>;

TEST_F(SalesQtSmokeTest, WindowsRenderAsPng) {
  Run("update KONDA1 set KAEUFERNR = 17, PROV_TVK = 10");
  Run("update KONDA4 set KONTONR = '2026-06-01'");
  SaleAnimal(12, " ", 25);
  SaleAnimal(13, " ", 40, "N", 1, "1", "Deutsche Zwerg-Langschan mit Federfüßen");
  TFSEPA sepa(Executor());
  TFTvkDirekt desk(Executor());
  TFTvkErf recording(Executor());
  TFTierverkauf menu(Executor());
  TFExportieren exporter(Executor());
  Snapshot(sepa, [&] {
    sepa.EdFaellDatum.SetText("20.06.2026");
    sepa.LAnzeigeXML.SetCaption("die SEPA-Lastschriftdatei.xml ist unter:");
    sepa.LAnzeigeXMLPfad.SetCaption(rtl::MapPath(kSepaFolder));
    sepa.LAnzeigeXMLerstellt.SetCaption("erstellt: 2 Lastschriften, Summe 20,00 EUR");
  });
  Snapshot(desk, [&] {
    desk.EdKaefigNr.SetText("12");
    desk.BtnSuchenClick();
    desk.EdName.SetText("Käufer Karl");
    desk.EdOrt.SetText("Musterdorf");
  });
  // The animal found for a new price is named without moving anything: the window keeps its size.
  Snapshot(recording);
  const kwtest::TPngSize empty = kwtest::PngSize(kwtest::SnapshotDir() / "TFTvkErf.png");
  Snapshot(recording, [&] {
    recording.EdNachKaefigNr.SetText("13");
    recording.BtnNachVkPreisSuchenClick();
  });
  const kwtest::TPngSize found = kwtest::PngSize(kwtest::SnapshotDir() / "TFTvkErf.png");
  EXPECT_EQ(found.width, empty.width);
  EXPECT_EQ(found.height, empty.height);
  Snapshot(menu);
  TFSerienbrief letters(Executor());
  TFBetreffAnrede subject;
  TFTextdatei_erzeugen editor;
  TFFormkopfdatei_erzeugen head;
  Snapshot(letters);
  Snapshot(subject, [&] { subject.EdBetreff.SetText("Einladung zur Kreisschau"); });
  Snapshot(editor);
  Snapshot(head);
  Snapshot(exporter, [&] {
    exporter.CBAukAusNr.SetChecked(true);
    exporter.CBName.SetChecked(true);
  });
}

// At the keyboard: the window opens with the keys going into group 1's cage field, and Return
// in a group's cage field runs that group's button, not group 1's "Speichern" with the cage
// typed there.
TEST_F(SalesQtSmokeTest, ReturnAtTheKeyboardRunsTheButtonOfItsGroup) {
  SaleAnimal(21, " ", 25);
  SaleAnimal(23, " ", 40);
  TFTvkErf recording(Executor());
  const auto sold = [&] { return Joined("select KEY3_KAEFIGNR from AUSPOS where VERKAUFT = 'J' order by KEY3_KAEFIGNR"); };
  const ui::TControl* opened = nullptr;
  std::string price, flag, sold_after_searches;
  std::vector<std::string> closed;
  {
    qtfe::TQtFrontEnd front_end;
    qtfe::TModalWatch watch(10000);
    qtfe::WhenShown(recording, [&] {
      opened = qtfe::FocusedControl();
      qtfe::TypeAtKeyboard("21");
      EXPECT_TRUE(qtfe::MouseClick(recording.EdNachKaefigNr));
      qtfe::TypeAtKeyboard("23\r");
      price = recording.EdNachVkPreis.Text();
      EXPECT_TRUE(qtfe::MouseClick(recording.EdKaefigNr_Aend));
      qtfe::TypeAtKeyboard("23\r");
      flag = recording.Edverkauft_JN.Text();
      sold_after_searches = sold();
      EXPECT_TRUE(qtfe::MouseClick(recording.EdKaefignr));
      qtfe::TypeAtKeyboard("\r");
      EXPECT_TRUE(qtfe::MouseClick(recording.BtnEnde));
    });
    recording.ShowModal();
    closed = watch.Closed();
  }
  EXPECT_EQ(closed, std::vector<std::string>{});
  EXPECT_EQ(opened, &recording.EdKaefignr);
  EXPECT_EQ(price, "40");
  EXPECT_EQ(flag, "N");
  EXPECT_EQ(sold_after_searches, "");
  EXPECT_EQ(sold(), "21");
}

// A new price for an animal, typed at the keyboard: the price found is selected as the focus
// comes to it, so "25" typed over 40 is stored as 25 and not as 2540.
TEST_F(SalesQtSmokeTest, ATypedPriceReplacesTheOneFound) {
  SaleAnimal(13, " ", 40);
  TFTvkErf recording(Executor());
  EXPECT_EQ(qtfe::ShowAndRun(recording,
                             [&] {
                               EXPECT_TRUE(qtfe::MouseClick(recording.EdNachKaefigNr));
                               qtfe::TypeAtKeyboard("13");
                               EXPECT_TRUE(qtfe::MouseClick(recording.BtnNachVkPreisSuchen));
                               EXPECT_EQ(qtfe::FocusedControl(), &recording.EdNachVkPreis);
                               qtfe::TypeAtKeyboard("25");
                               EXPECT_TRUE(qtfe::MouseClick(recording.BtnNachVKPreisOK));
                               EXPECT_TRUE(qtfe::MouseClick(recording.BtnEnde));
                             }),
            std::vector<std::string>{});
  EXPECT_EQ(Value("select VK_PREIS from AUSPOS where KEY3_KAEFIGNR = 13"), "25");
}

// The sale recording window shown twice, the focus moved to another group before it is closed:
// each showing puts the focus into the first group's cage field, so the cage typed lands there.
TEST_F(SalesQtSmokeTest, EachShowingOfTheRecordingTakesTheCageTyped) {
  TFTvkErf recording(Executor());
  for (int showing = 1; showing <= 2; ++showing) {
    const ui::TControl* focus = nullptr;
    std::string typed;
    EXPECT_EQ(qtfe::ShowAndRun(recording,
                               [&] {
                                 focus = qtfe::FocusedControl();
                                 qtfe::TypeAtKeyboard("21");
                                 typed = recording.EdKaefignr.Text();
                                 EXPECT_TRUE(qtfe::MouseClick(recording.EdKaefigNr_Aend));
                                 EXPECT_TRUE(qtfe::MouseClick(recording.BtnEnde));
                               }),
              std::vector<std::string>{})
        << "showing " << showing;
    EXPECT_EQ(focus, &recording.EdKaefignr) << "showing " << showing;
    EXPECT_EQ(typed, "21") << "showing " << showing;
  }
}

// The sales windows shown twice in one run, the focus moved elsewhere before they close: each
// showing takes the cage typed into its first cage field. At the sale desk Return shows the
// animal of that cage.
TEST_F(SalesQtSmokeTest, EveryShowingTakesItsFocusAndTheKeysGoThere) {
  SaleAnimal(12, " ", 25);
  TFTvkDirekt desk(Executor());
  TFTvkErf recording(Executor());
  const kwtest::TShowFocusRow rows[] = {
      {"Tierverkauf direkt", desk, desk.EdKaefigNr, "12\r", [&] { return desk.LRasse.Caption(); },
       "Wyandotten", [&] { EXPECT_TRUE(qtfe::MouseClick(desk.BtnEnde)); }},
      {"Käfignummern der verkauften Tiere", recording, recording.EdKaefignr, "21",
       [&] { return recording.EdKaefignr.Text(); }, "21",
       [&] {
         EXPECT_TRUE(qtfe::MouseClick(recording.EdKaefigNr_Aend));
         EXPECT_TRUE(qtfe::MouseClick(recording.BtnEnde));
       }},
  };
  for (const kwtest::TShowFocusRow& row : rows) kwtest::ShowTwice(row);
}

TEST_F(SalesQtSmokeTest, SaleSlipAsPdfAndPng) {
  Run("update KONDA1 set PROV_TVK = 10");
  Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau', VERANSTALER = 'KTZV Musterdorf', ZEITRAUM = '01.11.2026-02.11.2026'");
  Exhibitor({1, "Weiß", "Jürgen"});
  SaleAnimal(1234, " ", 25);
  qtfe::TQtFrontEnd front_end;
  rpt::THeadlessReportHost host;
  TFTvkBelege slips;
  slips.QRTvkBelege.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  ASSERT_TRUE(slips.Ausgeben({0, 999999}, rpt::TReportOutput::kPreview, {}));
  ASSERT_EQ(host.Pages().size(), 1u);
  const std::string text = kwtest::SavePage(host.Pages().front(), "QRTvkBelege_Seite1");
  ASSERT_FALSE(text.empty());
  for (const char* expected : {"Kreisschau KTZV Musterdorf", "Katalog-Nr:", "1.234", "Wyandotten", "Weiß Jürgen",
                               "25,00", "2,50", "22,50", "trennen", "Unterschrift der Ausstellungsleitung"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}
TEST_F(SalesQtSmokeTest, SerialLetterPageAsPng) {
  Exhibitor({17, "Weber", "Wilhelm"});
  Run("update AUSKOPF set STRASSE = 'Hofweg 1', PLZ = '12345', ORT = 'Hofheim' where AUSNR = 17");
  qtfe::TQtFrontEnd front_end;
  rpt::THeadlessReportHost host;
  TFQR_Serienbrief letter(Executor());
  letter.QRSerienbrief.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  letter.FBriefkopf = rpt::TRichDocument::FromPlainText("Kleintierzuchtverein Schauort e.V.", rpt::TFont{});
  letter.FBrief = rpt::TRichDocument::FromPlainText("wir laden Sie herzlich zu unserer Kreisschau ein.", rpt::TFont{});
  letter.FAbsender = "KTZV Schauort, Hauptstraße 1, 12345 Schauort";
  letter.FAusstellung = "Kreisschau 2026";
  letter.FOrt = "Schauort";
  letter.FDatum = "12. Dezember 2026";
  letter.FBetreff = "Einladung";
  letter.FAnrede = {"Sehr geehrte Damen und Herren,", "Sehr geehrter", false, true, false};
  ASSERT_TRUE(letter.Vorschau(TLetterSource::kExhibitors, 0, {}));
  ASSERT_TRUE(qtfe::SaveReportPagePng(host.Pages().front(), (kwtest::SnapshotDir() / "QRSerienbrief_Seite1.png").string()));
}
#endif

}  // namespace
}  // namespace kw
