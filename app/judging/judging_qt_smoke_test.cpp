// The judging windows under Qt's offscreen platform, saved as PNGs into the snapshot folder, and
// one page of the prize-money position list as PDF (read back with pdftotext) and PNG.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/judging/judging_cards.h"
#include "app/judging/judging_menu.h"
#include "app/judging/judging_test_support.h"
#include "app/judging/points_window.h"
#include "app/judging/prize_money_window.h"
#include "app/judging/score_entry_window.h"
#include "platform/report/headless_report_host.h"
#include "platform/testing/snapshot_support.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_smoke_support.h"
#include "platform/qt/qt_user.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class JudgingQtSmokeTest : public kwtest::TJudgingSuite {
 protected:
  void Fixture() {
    for (int i = 1; i <= 45; ++i) {
      kwtest::TAnimal a;
      a.ausnr = 1 + i % 3;
      a.posnr = i;
      a.cage = 100 + i;
      a.points = i < 30 ? 90 + i % 8 : 0;
      a.note = i < 30 ? "sg" : " ";
      a.prize = i % 5 == 0 ? "E" : " ";
      a.sale_price = i % 7 == 0 ? 30 : 0;
      a.sold = i % 7 == 0 ? "J" : "N";
      Add(a);
    }
    for (int ausnr = 1; ausnr <= 3; ++ausnr) AddExhibitor(ausnr, ausnr, "N", "B");
    Run("update KONDA2 set WERT1 = 12345.67, BEZ3 = 'BAND'");
  }
  TFNR box;
  TFFn fn;
};

TEST_F(JudgingQtSmokeTest, WindowsRenderAsPng) {
  const auto dir = kwtest::OffscreenSnapshotDir();
  Fixture();
  TFBewErf entry(Executor());
  TFBewert menu(Executor());
  TFVereinsmeister points(Executor());
  TFBewertPG money(Executor());
  {
    qtfe::TQtFrontEnd front_end;
    entry.Show();
    entry.PreiseLaden();
    entry.EdVonKaefig.SetText("101");
    entry.EdBisKaefig.SetText("145");
    entry.ListeLaden(TScoreStore(Executor()).LoadList(101, 145));
    entry.FZeile = 3;
    entry.FSpalte = 0;
    entry.EdKaefig.SetText("103");
    entry.EdPunkte.SetText("5");
    entry.EdNote.SetText("sg");
    entry.EdPreis.SetText("E");
    entry.EdPreisNr.SetText("0");
    entry.EdErfasst.SetText("29");
    ASSERT_TRUE(front_end.SaveSnapshot(entry, (dir / "TFBewErf.png").string()));
    EXPECT_EQ(entry.SGrdBewErf.VisibleColCount(), entry.SGrdBewErf.ColCount()) << "all three blocks in view";
    EXPECT_GE(entry.SGrdBewErf.VisibleRowCount(), kScoreBlockRows) << "all twenty rows in view";
    // Drawn in the size it is given, so that it fits a screen of 1024 x 768.
    const kwtest::TPngSize drawn = kwtest::PngSize(dir / "TFBewErf.png");
    EXPECT_LE(drawn.width, entry.Width());
    EXPECT_LE(drawn.height, entry.Height());
    entry.Hide();
    menu.Show();
    menu.EdBewKText.SetText("Kreisschau Musterstadt 2026");
    menu.RBA4.SetChecked(true);
    ASSERT_TRUE(front_end.SaveSnapshot(menu, (dir / "TFBewert.png").string()));
    menu.Hide();
    points.Show();
    ASSERT_TRUE(front_end.SaveSnapshot(points, (dir / "TFVereinsmeister.png").string()));
    points.Hide();
    money.Show();
    ASSERT_TRUE(front_end.SaveSnapshot(money, (dir / "TFBewertPG.png").string()));
    money.Hide();
  }
  for (const char* name : {"TFBewErf.png", "TFBewert.png", "TFVereinsmeister.png", "TFBewertPG.png"})
    EXPECT_GT(std::filesystem::file_size(dir / name), 1000u) << name;
}

TEST_F(JudgingQtSmokeTest, PrizeMoneyPageAsPdfAndPng) {
  kwtest::OffscreenSnapshotDir();
  Fixture();
  TPrizeMoney(Executor()).Run();
  qtfe::TQtFrontEnd front_end;
  rpt::THeadlessReportHost host;
  TFPreisgeld positions;
  positions.Report.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  ASSERT_TRUE(positions.Ausgeben(rpt::TReportOutput::kPreview, [] {}));
  ASSERT_FALSE(host.Pages().empty());
  const std::string text = kwtest::SavePage(host.Pages().front(), "QRPreisgeld_Seite1");
  ASSERT_FALSE(text.empty());
  for (const char* expected : {"Melde-Nr.:", "Katalog-Nr:", "Preisgeld", "Tierverkauf", "12.345,67", "Summe:"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// The twenty prize fields in their two columns, clicked in the real widgets: each puts its own
// short name into the prize field; "Ende" tells that every cage is judged and closes.
TEST_F(JudgingQtSmokeTest, PrizeFieldsUnderRealClicks) {
  kwtest::OffscreenSnapshotDir();
  Run("update KONDA2 set BEZ1 = 'E', BEZ10 = 'SE', BEZ11 = 'BAND', BEZ20 = 'KRUG'");
  TFBewErf entry(Executor());
  qtfe::TQtFrontEnd front_end;
  qtfe::Soon([&] {
    // Past the range fields first, as a user is: each hands the focus on as it is left.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(qtfe::MouseClick(entry.EdPunkte));
    for (int i : {0, 9, 10, 19}) {
      EXPECT_TRUE(qtfe::MouseClick(*entry.EdPreise[i]));
      EXPECT_EQ(entry.EdPreis.Text(), entry.EdPreise[i]->Text()) << i;
    }
    EXPECT_EQ(entry.EdPreis.Text(), "KRUG");
    qtfe::Soon([&] { EXPECT_TRUE(qtfe::MouseClick(box.BtnOK)); });
    EXPECT_TRUE(qtfe::MouseClick(entry.BtnEnde));
  });
  entry.ShowModal();
  EXPECT_FALSE(entry.Showing());
}

// Score entry shown twice, left the second time from "Ende": each showing puts the focus into
// "von Käfig-Nr", and the range typed replaces the "0" the fields show, so the list starts at
// the cage typed and not at ten times it.
TEST_F(JudgingQtSmokeTest, EachShowingStartsAtTheRangeAndTypedNumbersReplaceTheZero) {
  kwtest::OffscreenSnapshotDir();
  Fixture();
  TFBewErf entry(Executor());
  for (int showing = 1; showing <= 2; ++showing) {
    const ui::TControl* focus = nullptr;
    std::string from, to, first_cage;
    const auto closed = qtfe::ShowAndRun(entry, [&] {
      focus = qtfe::FocusedControl();
      qtfe::TypeAtKeyboard("105\t109\t");
      from = entry.EdVonKaefig.Text();
      to = entry.EdBisKaefig.Text();
      first_cage = entry.EdKaefig.Text();
      // "Ende" asks whether the cages not judged yet are to be listed: "Nein".
      qtfe::Soon([&] { EXPECT_TRUE(qtfe::MouseClick(box.BtnNein)); });
      EXPECT_TRUE(qtfe::MouseClick(entry.BtnEnde));
    });
    EXPECT_EQ(closed, std::vector<std::string>{}) << "showing " << showing;
    EXPECT_EQ(focus, &entry.EdVonKaefig) << "showing " << showing;
    EXPECT_EQ(from, "105") << "showing " << showing;
    EXPECT_EQ(to, "109") << "showing " << showing;
    EXPECT_EQ(first_cage, "105") << "showing " << showing;
  }
}

// Results typed as the office types them, a cage after the other: a points digit, a prize digit
// (the focus goes on to the prize number, which shows "0") and the prize number typed over the
// "0", Return; the next cage's line takes the focus back to the points. What is stored is what
// was typed: prize number 12, not 120 or 012.
TEST_F(JudgingQtSmokeTest, PrizeNumbersTypedOverTheZeroAreStored) {
  kwtest::OffscreenSnapshotDir();
  Fixture();
  TFBewErf entry(Executor());
  std::string number_shown;
  EXPECT_EQ(qtfe::ShowAndRun(entry,
                             [&] {
                               qtfe::TypeAtKeyboard("105\t106\t45");
                               EXPECT_EQ(qtfe::FocusedControl(), &entry.EdPreisNr);
                               number_shown = qtfe::SelectedWidgetText(entry.EdPreisNr);
                               qtfe::TypeAtKeyboard("12\r35");
                               qtfe::TypeAtKeyboard("7\r");
                               // "Ende" asks whether the cages not judged yet are to be listed: "Nein".
                               qtfe::Soon([&] { EXPECT_TRUE(qtfe::MouseClick(box.BtnNein)); });
                               EXPECT_TRUE(qtfe::MouseClick(entry.BtnEnde));
                             }),
            std::vector<std::string>{});
  EXPECT_EQ(number_shown, "0");
  EXPECT_EQ(Joined("select KEY3_KAEFIGNR, PUNKTE, NOTE, PREIS, PREISNR from AUSPOS where KEY3_KAEFIGNR between 105 "
                   "and 106 order by KEY3_KAEFIGNR"),
            "105,94,sg,E,12|106,93,sg,E,7");
}

// "Punkteauswertung" opens in the count of animals that shows "0": the "0" is selected as the
// focus arrives, so "5" typed counts five animals, not fifty.
TEST_F(JudgingQtSmokeTest, ACountTypedOverTheZeroReplacesIt) {
  kwtest::OffscreenSnapshotDir();
  TFVereinsmeister points(Executor());
  const ui::TControl* focus = nullptr;
  std::string typed;
  EXPECT_EQ(qtfe::ShowAndRun(points,
                             [&] {
                               focus = qtfe::FocusedControl();
                               qtfe::TypeAtKeyboard("5");
                               typed = points.EdAnzahl.Text();
                               EXPECT_TRUE(qtfe::MouseClick(points.BtnEnde));
                             }),
            std::vector<std::string>{});
  EXPECT_EQ(focus, &points.EdAnzahl);
  EXPECT_EQ(typed, "5");
}

// The judging cards' range typed as a user types it: Tab to "von", the cage typed over the "0",
// Tab, the last cage typed over the "99999"; a text refused brings the focus back with the text
// selected, so the cage typed next replaces it. The continuous cards previewed are those of the
// cages typed, one showing after the other.
TEST_F(JudgingQtSmokeTest, TheCardsRangeTypedOverTheShownOneIsPrinted) {
  kwtest::OffscreenSnapshotDir();
  Fixture();
  Run("update KONDA4 set BEWKARTENTEXT = 'Kreisschau'");
  TFBewert menu(Executor());
  TFBewKart cards;
  rpt::THeadlessReportHost host;
  const struct {
    const char* keys;
    std::vector<std::string> cages;
  } showings[] = {{"105\t109\t", {"105", "106", "107", "108", "109"}}, {"A\t120\t122\t", {"120", "121", "122"}}};
  for (const auto& showing : showings) {
    std::vector<std::string> range, printed;
    const auto closed = qtfe::ShowAndRun(menu, [&] {
      for (int i = 0; i < 80 && qtfe::FocusedControl() != &menu.EdKaefignr_von; ++i) qtfe::TypeAtKeyboard("\t");
      EXPECT_EQ(qtfe::SelectedWidgetText(menu.EdKaefignr_von), "0");
      qtfe::TypeAtKeyboard(showing.keys);
      range = {menu.EdKaefignr_von.Text(), menu.EdKaefignr_bis.Text()};
      EXPECT_TRUE(qtfe::MouseClick(menu.RB6Zoll));
      EXPECT_TRUE(qtfe::MouseClick(menu.BtnBewKartVorschau));
      for (const rpt::TPage& page : host.Pages())
        for (const std::string& t : page.Texts())
          if (!t.empty() && t.find_first_not_of("0123456789") == std::string::npos) printed.push_back(t);
      EXPECT_TRUE(qtfe::MouseClick(menu.BtnEnde));
    });
    EXPECT_EQ(closed, std::vector<std::string>{}) << showing.keys;
    EXPECT_EQ(range, (std::vector<std::string>{showing.cages.front(), showing.cages.back()})) << showing.keys;
    EXPECT_EQ(printed, showing.cages) << showing.keys;
  }
}

void CollectRadios(const ui::TWinControl& container, std::vector<ui::TRadioButton*>& out) {
  for (ui::TControl* c : container.Controls()) {
    if (auto* r = dynamic_cast<ui::TRadioButton*>(c)) out.push_back(r);
    if (auto* w = dynamic_cast<ui::TWinControl*>(c)) CollectRadios(*w, out);
  }
}

// Every radio button of the points and prize-money windows clicked in the real widgets: the
// widgets show what the windows hold, and a click unticks only its own group.
TEST_F(JudgingQtSmokeTest, RadioGroupsUnderRealClicks) {
  kwtest::OffscreenSnapshotDir();
  TFVereinsmeister points(Executor());
  TFBewertPG money(Executor());
  qtfe::TQtFrontEnd front_end;
  for (auto [form, ende] : {std::pair<ui::TForm*, ui::TButton*>{&points, &points.BtnEnde}, {&money, &money.BtnEnde}}) {
    SCOPED_TRACE(form->ClassName());
    std::vector<ui::TRadioButton*> radios;
    CollectRadios(*form, radios);
    qtfe::Soon([&, ende = ende] {
      for (ui::TRadioButton* clicked : radios) {
        EXPECT_TRUE(qtfe::MouseClick(*clicked));
        for (ui::TRadioButton* r : radios) {
          EXPECT_EQ(qtfe::WidgetChecked(*r), r->Checked()) << r->Name() << " after " << clicked->Name();
          if (r->Parent() == clicked->Parent()) EXPECT_EQ(r->Checked(), r == clicked) << r->Name();
        }
      }
      EXPECT_TRUE(qtfe::MouseClick(*ende));
    });
    form->ShowModal();
    EXPECT_FALSE(form->Showing());
  }
}
#endif

}  // namespace
}  // namespace kw
