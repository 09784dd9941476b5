// The set-up windows under Qt's offscreen platform, saved as PNGs into the snapshot folder, and
// one page of each donation list as PDF (read back with pdftotext) and PNG.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/setup/setup_test_support.h"
#include "app/setup/setup_windows.h"
#include "platform/report/headless_report_host.h"

#ifdef KW_HAVE_QT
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
