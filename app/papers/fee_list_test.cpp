#include "app/papers/fee_list.h"

#include <gtest/gtest.h>

#include "app/papers/papers_test_support.h"

namespace kwtest {
namespace {

class FeeListTest : public TPapersSuite {
 protected:
  void SetUp() override {
    TPapersSuite::SetUp();
    Add(TExhibitor{.ausnr = 1, .name = "Bank", .katalog = 12345.67, .zahlart = "B"});
    Add(TExhibitor{.ausnr = 2, .name = "Scheck", .katalog = 3, .zahlart = "S"});
    Run("update AUSKOPF set STANDGELD_POS = 10, STANDGELD_ERR = 12355.67, STANDGELD = 12355.67, DIVK2_DM = 2.5, "
        "DIVK4_DM = 1 where AUSNR = 1");
    Run("update AUSKOPF set STANDGELD_POS = 0, STANDGELD_ERR = 3, STANDGELD = 0 where AUSNR = 2");
  }
  rpt::TPage List(const std::string& filter, bool broken_down, const std::string& bis = "9999") {
    menu.CBDiverse.SetChecked(broken_down);
    InMenu([&] {
      menu.CBZahlart.SetText(filter);
      driver.Type(menu.EdAusNr_bis, bis);
      driver.Click(menu.BtnEinzahlListeVorschau);
    });
    EXPECT_EQ(host.Pages().size(), 1u);
    return host.Pages().empty() ? rpt::TPage{} : host.Pages().front();
  }
};

TEST_F(FeeListTest, FilterAndSumsExactToTheCent) {
  const rpt::TPage page = List("B = Bankeinzug", false);
  EXPECT_TRUE(Has(page, "12.345,67")) << PageText(page);
  EXPECT_TRUE(Has(page, "Bank Hans"));
  EXPECT_FALSE(Has(page, "Scheck Hans"));
  EXPECT_TRUE(Has(page, "3,50"));       // the various fees of the line
  EXPECT_TRUE(Has(page, "12.355,67"));  // computed total, and its sum
  // The range fields are not copied or reset by the fee list.
  EXPECT_EQ(menu.EdAusNr_bis.Text(), "9999");
}

TEST_F(FeeListTest, LowerCaseFilterMatchesNobodyAndBreakdownShowsEachFee) {
  const rpt::TPage none = List("b", false);
  EXPECT_FALSE(Has(none, "Bank Hans"));
  EXPECT_TRUE(Has(none, "0,00"));
  const rpt::TPage all = List("A = Alle", true);
  EXPECT_TRUE(Has(all, "Bank Hans"));
  EXPECT_TRUE(Has(all, "Scheck Hans"));
  EXPECT_TRUE(Has(all, "2,50")) << PageText(all);
  EXPECT_TRUE(Has(all, "1,00"));
  EXPECT_TRUE(Has(all, "Konto-Nr."));
  EXPECT_TRUE(Has(all, "3,50"));  // the sum of the various fees
  EXPECT_TRUE(Has(all, "12.358,67"));  // computed totals of both
}

TEST_F(FeeListTest, BothRangesZeroGiveNoData) {
  InMenu([&] {
    driver.ExpectMessage(kw::kNoDataFound);
    driver.Click(menu.BtnEinzahlListeVorschau);
  });
  EXPECT_TRUE(host.Calls().empty());
}

}  // namespace
}  // namespace kwtest
