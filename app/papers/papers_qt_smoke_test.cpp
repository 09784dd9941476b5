// The papers' windows under Qt's offscreen platform, saved as PNGs into the snapshot folder, and
// one B-sheet page and one ring-card page as PDF (read back with pdftotext) and PNG.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/papers/papers_test_support.h"
#include "app/papers/text_blocks.h"
#include "platform/report/layout_check.h"

#ifdef KW_HAVE_QT
#include "platform/qt/preview_window.h"
#include "platform/qt/qt_smoke_support.h"
#endif

namespace kwtest {
namespace {

#ifdef KW_HAVE_QT
using PapersQtSmokeTest = TQtSmokeSuite<TPapersSuite>;

TEST_F(PapersQtSmokeTest, WindowsRenderAsPng) {
  const std::filesystem::path dir = SnapshotDir();
  qtfe::TQtFrontEnd front_end;
  kw::TFTBAusFormulare& editor = windows.tb_aus_formulare;
  menu.Show();
  editor.Show();
  editor.RichEdit2.SetText("Vielen Dank für Ihre Meldung!");
  adr_aufkl_format.Show();
  for (ui::TForm* window : std::initializer_list<ui::TForm*>{&menu, &editor, &adr_aufkl_format}) {
    const std::string png = (dir / (std::string(window->ClassName()) + ".png")).string();
    ASSERT_TRUE(front_end.SaveSnapshot(*window, png)) << png;
    EXPECT_GT(std::filesystem::file_size(png), 1000u) << png;
  }
  adr_aufkl_format.Hide();
  editor.Hide();
  menu.Hide();
}

TEST_F(PapersQtSmokeTest, BSheetAndRingCardPagesAsPdfAndPng) {
  qtfe::TQtFrontEnd front_end;
  const auto metrics = std::make_shared<qtfe::TQtFontMetrics>();
  bbogen.QRBBogen.SetFontMetrics(metrics);
  ringkarte.QRRingkarte.SetFontMetrics(metrics);
  Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau Musterstadt', ZEITRAUM = '05.01.2027-06.01.2027'");
  Add(TExhibitor{.ausnr = 12, .name = "Müller", .vorname = "Jürgen", .iban = "DE89370400440532013000",
                 .katalog = 12345.67, .unkosten = 3});
  for (int i = 1; i <= 6; ++i)
    Add(TAnimal{.ausnr = 12, .posnr = i, .geschlecht = i % 2 ? "1" : "Z", .cage = 100 + i, .fee = 4.5});
  const kw::TExhibitorRange range{12, 12};
  struct {
    const char* name;
    std::function<bool()> run;
    std::vector<const char*> expected;
  } papers[] = {
      {"QRBBogen", [&] { return bbogen.Ausgeben(range, "", rpt::TReportOutput::kPreview, [] {}); },
       {"B - Bogen", "Müller Jürgen", "DE8XXXXXXXXXXXXXXX3000", "12.345,67", "Summe Standgeld", "27,00", "Endsumme",
        "12.375,67", "Italiener"}},
      {"QRRingkarte", [&] { return ringkarte.Ausgeben(range, "", rpt::TReportOutput::kPreview, [] {}); }, {"1. Ringkarte", "2. Ringkarte", "Müller Jürgen", "1,0 jung", "Paar", "hier trennen"}},
  };
  for (const auto& paper : papers) {
    // The Qt front end shows modal windows for real, so the reports are started directly.
    ASSERT_TRUE(paper.run()) << paper.name;
    ASSERT_FALSE(host.Pages().empty()) << paper.name;
    const rpt::TPage& page = host.Pages().front();
    const std::string text = kwtest::SavePage(page, std::string(paper.name) + "_Seite1", false);
    ASSERT_FALSE(text.empty());
    for (const char* expected : paper.expected)
      EXPECT_NE(text.find(expected), std::string::npos) << paper.name << ": " << expected << "\n" << text;
  }
}

// The one-column directory with a short and a long entry: every line at the layout's sizes, the
// long address going on in a second line.
TEST_F(PapersQtSmokeTest, OneColumnDirectoryPageAsPdf) {
  qtfe::TQtFrontEnd front_end;
  kw::TFAusver directory(Engine());
  directory.QRAusver.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  Add(TExhibitor{.ausnr = 1, .name = "Albers", .vorname = "Anke"});
  Add(TExhibitor{.ausnr = 2, .name = "Langenbach-Oberhausen", .vorname = "Hans-Joachim Friedrich"});
  Add(TAnimal{.ausnr = 1, .posnr = 1});
  for (int i = 1; i <= 8; ++i)
    Add(TAnimal{.ausnr = 2, .posnr = i, .breed_text = "Deutsche Zwerg-Langschan Nr. " + std::to_string(i)});
  ASSERT_TRUE(directory.Ausgeben("order by NAME", nullptr, rpt::TReportOutput::kPreview, [] {}));
  ASSERT_FALSE(host.Pages().empty());
  const std::string text = kwtest::SavePage(host.Pages().front(), "QRAusver_Seite1", false);
  for (const char* expected : {"Aussteller-Verzeichnis", "Albers Anke", "Italiener", "Nr. 1", "Nr. 8"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// The user's path: the fee list in the preview, saved as PDF, and saved again. Each saving lays the
// list out anew, and its sums stay those of the preview.
TEST_F(PapersQtSmokeTest, TheFeeListSavedTwiceFromItsPreviewKeepsItsSums) {
  qtfe::TQtFrontEnd front_end;
  const std::filesystem::path dir = SnapshotDir();
  for (int ausnr = 1; ausnr <= 3; ++ausnr) {
    Add(TExhibitor{.ausnr = ausnr, .name = "Züchter" + std::to_string(ausnr), .katalog = 21, .unkosten = 24});
    Run("update AUSKOPF set STANDGELD_ERR = " + std::string(ausnr == 2 ? "180" : "200") +
        " where AUSNR = " + std::to_string(ausnr));
  }
  menu.CBZahlart.SetText("A = Alle");
  // What the program's report host does with a preview whose "Speichern" is pressed twice.
  struct TSavingTwice : rpt::TReportHost {
    std::vector<std::string> files;
    void Preview(rpt::TQuickRep& report) override {
      qtfe::TPreviewWindow preview(report);
      ASSERT_TRUE(preview.LayOut());
      for (const std::string& file : files) preview.SaveAs(file);
    }
    bool PrinterSetup(rpt::TQuickRep&) override { return false; }
    void Print(rpt::TQuickRep&) override {}
  } saving;
  saving.files = {(dir / "QREinzahlListe_gespeichert1.pdf").string(), (dir / "QREinzahlListe_gespeichert2.pdf").string()};
  rpt::TReportHost* headless = rpt::ReportHost();
  rpt::SetReportHost(&saving);
  const bool printed = einzahl_liste.Ausgeben({1, 9999}, "order by AUSNR", rpt::TReportOutput::kPreview, [] {});
  rpt::SetReportHost(headless);
  ASSERT_TRUE(printed);
  std::vector<std::string> sums;
  for (const std::string& file : saving.files) {
    const std::string text = RunCommand("pdftotext -layout '" + file + "' -");
    const size_t total = text.rfind("580,00");
    ASSERT_NE(total, std::string::npos) << text;
    const size_t start = text.rfind('\n', total) + 1;
    sums.push_back(text.substr(start, text.find('\n', total) - start));
  }
  EXPECT_THAT(sums[0], ::testing::ContainsRegex("63,00 +72,00 +0,00 +0,00 +0,00 +580,00"));
  EXPECT_EQ(sums[1], sums[0]);
}

// The second exhibitor's first B-sheet page and his ring card with the longest texts, measured
// with the printed fonts, checked and saved as PNGs to be looked at.
TEST_F(PapersQtSmokeTest, LongTextsWithThePrintedFonts) {
  const std::filesystem::path dir = SnapshotDir();
  qtfe::TQtFrontEnd front_end;
  const auto metrics = std::make_shared<qtfe::TQtFontMetrics>();
  bbogen.QRBBogen.SetFontMetrics(metrics);
  ringkarte.QRRingkarte.SetFontMetrics(metrics);
  Add(TExhibitor{.ausnr = 20});
  for (int i = 1; i <= 40; ++i) Add(TAnimal{.ausnr = 20, .posnr = i, .cage = 100 + i, .fee = 1.5});
  AddLongExhibitor(21);
  menu.CBBankdaten.SetChecked(true);
  menu.CBBewertung.SetChecked(true);
  menu.CBGutschein.SetChecked(true);
  ASSERT_TRUE(bbogen.Ausgeben({20, 21}, "", rpt::TReportOutput::kPreview, [] {}));
  EXPECT_THAT(rpt::CheckLayout(host.Pages(), bbogen.QRBBogen.LayoutAllowances()), ::testing::IsEmpty());
  const rpt::TPage* second = nullptr;
  for (const rpt::TPage& page : host.Pages())
    for (const rpt::TBandPlacement& band : page.bands)
      if (band.band == "QRBdKopf") second = &page;
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(qtfe::SaveReportPagePng(*second, (dir / "QRBBogen_zweiter_Aussteller.png").string()));
  ASSERT_TRUE(ringkarte.Ausgeben({21, 21}, "", rpt::TReportOutput::kPreview, [] {}));
  EXPECT_THAT(rpt::CheckLayout(host.Pages(), ringkarte.QRRingkarte.LayoutAllowances()), ::testing::IsEmpty());
  ASSERT_TRUE(qtfe::SaveReportPagePng(host.Pages().at(0), (dir / "QRRingkarte_lang.png").string()));
}
#endif

}  // namespace
}  // namespace kwtest
