// The set-up windows under Qt's offscreen platform, saved as PNGs into the snapshot folder, and
// one page of each donation list as PDF (read back with pdftotext) and PNG.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/setup/setup_test_support.h"
#include "app/setup/setup_windows.h"
#include "platform/report/headless_report_host.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_focus_test_support.h"
#include "platform/qt/qt_smoke_support.h"
#include "platform/qt/qt_user.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class SetupQtSmokeTest : public kwtest::TQtSmokeSuite<kwtest::TSetupSuite> {
 protected:
  void SetUp() override {
    TQtSmokeSuite::SetUp();
    Run("insert into ABWPREISGELD (ABWID, ABWNAME, ABWBEZ, ABWANZAHL, ABWWERT, ABWPREISNRVON, ABWPREISNRBIS, "
        "ABWAUSNR, ABWSOVNR, ABWVERGEBEN, ABWABT, ABWTEXT, ABWGRUPPE, ABWRASSE, ABWFARBE) values "
        "(1, 'Sparkasse Musterstadt', 'SE', 2, 10, 7, 8, 0, 0, 0, 'S', 'Hühner', '030', '000', '000')");
    Run("insert into ABWPREISGELD (ABWID, ABWNAME, ABWBEZ, ABWANZAHL, ABWWERT, ABWPREISNRVON, ABWPREISNRBIS, "
        "ABWAUSNR, ABWSOVNR, ABWVERGEBEN, ABWABT, ABWTEXT, ABWPRIMAERRASSE) values "
        "(2, 'Beispiel-SV der Italienerzüchter', 'E', 1, 0, 9, 9, 0, 101, 0, 'J', 'Italiener', '030010')");
    Run("insert into ABWPREISGELD (ABWID, ABWNAME, ABWBEZ, ABWANZAHL, ABWWERT, ABWPREISNRVON, ABWPREISNRBIS, "
        "ABWAUSNR, ABWSOVNR, ABWVERGEBEN, ABWABT, ABWTEXT) values "
        "(3, 'Vogel, Anna', 'SZ', 1, 5, 10, 10, 12, 0, 0, 'S', 'Zwerghühner')");
  }
};

TEST_F(SetupQtSmokeTest, EveryWindowRendersAsPng) {
  const std::filesystem::path dir = kwtest::SnapshotDir();
  TSetupWindows setup(Executor());
  qtfe::TQtFrontEnd front_end;
  for (ui::TForm* window : setup.Forms()) {
    window->Show();
    if (window == &setup.abw_preisgeld) setup.abw_preisgeld.CBmitAusstellern.SetChecked(true);
    const std::string png = (dir / (std::string(window->ClassName()) + ".png")).string();
    ASSERT_TRUE(front_end.SaveSnapshot(*window, png)) << png;
    window->Hide();
    EXPECT_GT(std::filesystem::file_size(png), 1000u) << png;
  }
}

// "je Käfig" reached with Tab shows its amount selected: "4" typed over 3,50 is stored as 4,
// saved with the button's Alt shortcut.
TEST_F(SetupQtSmokeTest, AnAmountTypedOverTheOneShownReplacesIt) {
  Run("update KONDA1 set KAEFIG_DM = 3.5");
  TSetupWindows setup(Executor());
  ui::TEdit& cage_fee = setup.konda1.Betrag("KAEFIG_DM");
  std::string shown;
  EXPECT_EQ(qtfe::ShowAndRun(setup.konda1,
                             [&] {
                               for (int i = 0; i < 80 && qtfe::FocusedControl() != &cage_fee; ++i)
                                 qtfe::TypeAtKeyboard("\t");
                               EXPECT_EQ(qtfe::FocusedControl(), &cage_fee);
                               shown = qtfe::SelectedWidgetText(cage_fee);
                               qtfe::TypeAtKeyboard("4\t");
                               qtfe::PressAlt('s');
                             }),
            std::vector<std::string>{});
  EXPECT_EQ(shown, "3,50");
  EXPECT_EQ(Value("select KAEFIG_DM from KONDA1"), "4");
}

// Donations typed at the keyboard, from field to field with Tab: the value that the prize table
// gives for "SE" and the count "1" are replaced by the ones typed (2, not 21 or 12). A count
// refused at saving brings the focus back to it, and the count typed then replaces the refused
// one.
TEST_F(SetupQtSmokeTest, ADonationsValueAndCountTypedOverTheShownOnesAreStored) {
  Run("update KONDA2 set BEZ4 = 'SE', WERT4 = 5");
  TSetupWindows setup(Executor());
  TFAbwPreisgeld& window = setup.abw_preisgeld;
  std::string value_shown;
  EXPECT_EQ(qtfe::ShowAndRun(window,
                             [&] {
                               qtfe::TypeAtKeyboard("Bäckerei Korn\tBrotpreis\tSE\t");
                               value_shown = qtfe::SelectedWidgetText(window.EdAbwWert);
                               qtfe::TypeAtKeyboard("7,5\t2\t3\t4\t");
                               qtfe::PressAlt('s');
                               // The next donor: the name, emptied as it is clicked, and the value typed.
                               EXPECT_TRUE(qtfe::MouseClick(window.EdAbwName));
                               qtfe::TypeAtKeyboard("Mühle Mahl\t\t\t1,5\t-1");
                               qtfe::WhenShown(box, [&] { EXPECT_TRUE(qtfe::MouseClick(box.BtnOK)); });
                               qtfe::PressAlt('s');
                               EXPECT_EQ(qtfe::FocusedControl(), &window.EdAbwAnzahl);
                               qtfe::TypeAtKeyboard("3");
                               qtfe::PressAlt('s');
                               EXPECT_TRUE(qtfe::MouseClick(window.BtnEnde));
                             }),
            std::vector<std::string>{});
  EXPECT_EQ(value_shown, "5,00");
  EXPECT_EQ(Joined("select ABWNAME, ABWTEXT, ABWWERT, ABWANZAHL, ABWPREISNRVON, ABWPREISNRBIS from ABWPREISGELD "
                   "where ABWID > 3 order by ABWID"),
            "Bäckerei Korn,Brotpreis,7,5,2,3,4|Mühle Mahl,,1,5,3,0,0");
}

// The show's name typed over the one shown: a name refused brings the focus back to it with its
// text selected, so the name typed next replaces it; saving without dates takes the focus to the
// first date. What is saved is what was typed.
TEST_F(SetupQtSmokeTest, AShowNameTypedAfterARefusalReplacesTheRefusedOne) {
  TSetupWindows setup(Executor());
  TFKonda4& window = setup.konda4;
  std::vector<const ui::TControl*> focus;
  std::string refused;
  EXPECT_EQ(qtfe::ShowAndRun(window,
                             [&] {
                               qtfe::WhenShown(box, [&] { EXPECT_TRUE(qtfe::MouseClick(box.BtnOK)); });
                               qtfe::TypeAtKeyboard("Kreisschau/2026\t");
                               focus.push_back(qtfe::FocusedControl());
                               refused = qtfe::SelectedWidgetText(window.EdAusstellung);
                               qtfe::TypeAtKeyboard("Kreisschau 2026");
                               qtfe::WhenShown(box, [&] { EXPECT_TRUE(qtfe::MouseClick(box.BtnOK)); });
                               qtfe::PressAlt('s');
                               focus.push_back(qtfe::FocusedControl());
                               qtfe::TypeAtKeyboard("01.11.2026\t02.11.2026\t");
                               qtfe::PressAlt('s');
                             }),
            std::vector<std::string>{});
  EXPECT_EQ(focus, (std::vector<const ui::TControl*>{&window.EdAusstellung, &window.EdTerminvon}));
  EXPECT_EQ(refused, "Kreisschau/2026");
  EXPECT_EQ(Joined("select AUSSTELLUNG, ZEITRAUM from KONDA4"), "Kreisschau 2026,01.11.2026-02.11.2026");
}

// Each set-up window whose showing puts the focus into a field, shown twice with the focus moved
// elsewhere before it closes: every showing puts Qt's focus there with the text selected, so the
// keys typed replace it.
TEST_F(SetupQtSmokeTest, EveryShowingTakesItsFocusAndTheKeysReplaceTheText) {
  TSetupWindows setup(Executor());
  const kwtest::TShowFocusRow rows[] = {
      {"Ausstellungsbezeichnung", setup.konda4, setup.konda4.EdAusstellung, "Kreisschau", {}, "Kreisschau",
       [&] {
         qtfe::TypeAtKeyboard("\t");
         setup.konda4.Close();
       }},
      {"bevorzugte Rasse", setup.konda3, setup.konda3.EdRassetext, "Ital", {}, "Ital",
       [&] {
         qtfe::TypeAtKeyboard("\t");
         EXPECT_TRUE(qtfe::MouseClick(setup.konda3.BtnEnde));
       }},
      {"Name des Spenders", setup.abw_preisgeld, setup.abw_preisgeld.EdAbwName, "Vogel", {}, "Vogel",
       [&] {
         qtfe::TypeAtKeyboard("\t");
         EXPECT_TRUE(qtfe::MouseClick(setup.abw_preisgeld.BtnEnde));
       }},
  };
  for (const kwtest::TShowFocusRow& row : rows) kwtest::ShowTwice(row);
}

TEST_F(SetupQtSmokeTest, OnePageOfEachListAsPdfAndPng) {
  qtfe::TQtFrontEnd front_end;
  rpt::THeadlessReportHost host;
  TFQR_Spendlist one;
  TFQR_SpendlistSOV clubs;
  TFQR_SpendlistAussteller donors;
  const auto metrics = std::make_shared<qtfe::TQtFontMetrics>();
  for (rpt::TQuickRep* report : {&one.QRSpendlist, &clubs.QRSpendlistSOV, &donors.QRSpendlistAussteller})
    report->SetFontMetrics(metrics);
  const struct {
    const char* name;
    std::function<bool()> run;
    std::vector<const char*> expected;
  } lists[] = {
      {"TFQR_Spendlist",
       [&] { return one.Ausgeben("select * from ABWPREISGELD order by ABWNAME, ABWID", rpt::TReportOutput::kPreview, [] {}); },
       {"Preise", "Nr. von - bis", "Sparkasse Musterstadt", "2 SE", "10,00 €", "Jugendgruppe Italiener", "Seite 1"}},
      {"TFQR_SpendlistSOV", [&] { return clubs.Ausgeben(false, rpt::TReportOutput::kPreview, [] {}); },
       {"Stiftungen der Sondervereine", "Beispiel-SV der Italienerz", "1 E Italiener (Jugendgruppe)", "Seite 1"}},
      {"TFQR_SpendlistAussteller", [&] { return donors.Ausgeben(false, rpt::TReportOutput::kPreview, [] {}); },
       {"Stiftungen von Institutionen und G", "Sparkasse Musterstadt", "7-8", "20,00 €", "Seite 1"}},
  };
  for (const auto& list : lists) {
    ASSERT_TRUE(list.run()) << list.name;
    ASSERT_FALSE(host.Pages().empty());
    const std::string text = kwtest::SavePage(host.Pages().front(), std::string(list.name) + "_Seite1");
    ASSERT_FALSE(text.empty());
    for (const char* expected : list.expected)
      EXPECT_NE(text.find(expected), std::string::npos) << list.name << ": " << expected << "\n" << text;
  }
}
#endif

}  // namespace
}  // namespace kw
