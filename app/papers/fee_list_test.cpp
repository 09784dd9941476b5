#include "app/papers/fee_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app/masterdata/generated_test_show.h"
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


// The sample show as the program has it once it is put in: the file the medium ships (the
// scripts' show with the generator's show on top), upgraded. Its fee list and its B-sheets must
// agree on every exhibitor's fees.
class SampleShowPapersTest : public TPapersSuite {
 protected:
  void SetUp() override {
    TPapersSuite::SetUp();
    UseGeneratedShow(Folder(), kw::TShowShape{});
  }
  // The text printed in a band at the left edge `x` of its control (page units from the band's).
  static std::string At(const rpt::TPage& page, const rpt::TBandPlacement& band, double x, double y) {
    for (std::size_t i = band.first_item; i < band.first_item + band.item_count; ++i)
      if (const auto* t = std::get_if<rpt::TTextItem>(&page.items[i]);
          t != nullptr && std::abs(t->x - band.x - x) < 1 && std::abs(t->y - band.y - y) < 3)
        return t->text;
    return "?";
  }
};

TEST_F(SampleShowPapersTest, FeeListAndBSheetsAgreeOnEveryExhibitorsFees) {
  struct TFees {
    std::string stand, total;
  };
  std::map<std::string, TFees> listed, sheets;
  InMenu([&] {
    menu.CBZahlart.SetText("A = Alle");
    driver.Type(menu.EdAusNr_bis, "9999");
    driver.Click(menu.BtnEinzahlListeVorschau);
  });
  for (const rpt::TPage& page : host.Pages())
    for (const rpt::TBandPlacement& band : page.bands)
      if (band.band == "QRBdFussAusnr") listed[At(page, band, 0, 0)] = {At(page, band, 444, 0), At(page, band, 888, 0)};
  InMenu([&] {
    driver.Type(menu.EdAusNr_bis, "9999");
    driver.Click(menu.BtnBBogenVorschau);
  });
  std::string ausnr;
  for (const rpt::TPage& page : host.Pages())
    for (const rpt::TBandPlacement& band : page.bands) {
      if (band.band == "QRBdColHeader") ausnr = At(page, band, 550, 4);
      if (band.band == "QRBdFuss") sheets[ausnr].stand = At(page, band, 600, 4);
      if (band.band == "ChBdStiftung") sheets[ausnr].total = At(page, band, 600, 4);
    }
  ASSERT_EQ(listed.size(), 12u);
  ASSERT_EQ(sheets.size(), 12u);
  for (const auto& [number, fees] : listed) {
    EXPECT_NE(fees.stand, "0,00") << number;
    EXPECT_NE(fees.total, "?") << number;
    EXPECT_EQ(fees.stand, sheets[number].stand) << "Standgeld of " << number;
    EXPECT_EQ(fees.total, sheets[number].total) << "total of " << number;
  }
}

}  // namespace
}  // namespace kwtest
