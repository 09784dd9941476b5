// The exhibitors' lists with texts as long as their columns hold: the fee list and the directory
// (one and two columns) must keep the layout check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/papers/papers_test_support.h"
#include "platform/report/layout_check.h"

namespace kwtest {
namespace {

using ::testing::IsEmpty;

class PapersLongTextsTest : public TPapersSuite {
 protected:
  void SetUp() override {
    TPapersSuite::SetUp();
    Add(TExhibitor{.ausnr = 20, .katalog = 3});
    for (int i = 1; i <= 3; ++i) Add(TAnimal{.ausnr = 20, .posnr = i, .cage = 100 + i, .fee = 1.5});
    AddLongExhibitor(21);
    Run("update AUSKOPF set STANDGELD_ERR = 37036.5, STANDGELD = 37036.5, DIVK2_DM = 2.5 where AUSNR = 21");
  }
  std::vector<std::string> Faults(ui::TButton& button, const rpt::TQuickRep& report) {
    InMenu([&] {
      driver.Type(menu.EdAusNr_von, "20");
      driver.Type(menu.EdAusNr_bis, "21");
      driver.Click(button);
    });
    EXPECT_FALSE(host.Pages().empty());
    return rpt::CheckLayout(host.Pages(), report.LayoutAllowances());
  }
};

TEST_F(PapersLongTextsTest, FeeListAndDirectoryKeepTheirTextsApart) {
  menu.CBDiverse.SetChecked(true);
  EXPECT_THAT(Faults(menu.BtnEinzahlListeVorschau, einzahl_liste.QREinzahlListe), IsEmpty());
  EXPECT_THAT(Faults(menu.BtnAusverVorschau, ausver.QRAusver), IsEmpty());
  menu.RBohneRasse.SetChecked(true);
  EXPECT_THAT(Faults(menu.BtnAusverVorschau, ausver.QRAusver), IsEmpty());
}

}  // namespace
}  // namespace kwtest
