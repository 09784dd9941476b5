#include "app/papers/b_sheet.h"

#include <gtest/gtest.h>

#include "app/papers/papers_test_support.h"

namespace kwtest {
namespace {

class BSheetTest : public TPapersSuite {
 protected:
  void Preview(const std::string& von, const std::string& bis = "0") {
    driver.Type(menu.EdAusNr_von, von);
    driver.Type(menu.EdAusNr_bis, bis);
    driver.Click(menu.BtnBBogenVorschau);
  }
};

TEST_F(BSheetTest, ExhibitorWithoutAnimalsGetsTheSheetWithItsDonations) {
  Add(TExhibitor{.ausnr = 12, .katalog = 12345.67, .unkosten = 2.5});
  Run("insert into ABWPREISGELD (ABWID, ABWBEZ, ABWANZAHL, ABWTEXT, ABWABT, ABWAUSNR) values (1, 'E', 2, "
      "'Italiener', 'J', 12)");
  InMenu([&] {
    Preview("12");
    EXPECT_EQ(menu.EdAusNr_bis.Text(), "0");
  });
  ASSERT_EQ(host.Calls(), std::vector<std::string>{"Vorschau QRBBogen"});
  ASSERT_EQ(host.Pages().size(), 1u);
  const rpt::TPage& page = host.Pages()[0];
  EXPECT_TRUE(Has(page, "12")) << PageText(page);
  EXPECT_TRUE(Has(page, "Huhn Hans")) << PageText(page);
  EXPECT_TRUE(Has(page, "12.345,67")) << PageText(page);
  EXPECT_TRUE(Has(page, "12.348,17")) << PageText(page);  // end sum
  EXPECT_TRUE(Has(page, "Verwendung der Stiftungen")) << PageText(page);
  EXPECT_TRUE(Has(page, "2 E auf Italiener in der Jugendgruppe")) << PageText(page);
}

TEST_F(BSheetTest, BothRangesZeroFindNobody) {
  Add(TExhibitor{.ausnr = 12});
  InMenu([&] {
    driver.ExpectMessage(kw::kNoExhibitorFound);
    driver.Click(menu.BtnBBogenVorschau);
  });
  EXPECT_TRUE(host.Calls().empty());
}

}  // namespace
}  // namespace kwtest
