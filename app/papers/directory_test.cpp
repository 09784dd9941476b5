/*
 * Runs the directory from the papers menu and checks order, texts, type sizes and page numbers on
 * the recorded pages. The fixture's three exhibitors sort differently by name and by postcode, so
 * a wrong order line shows up at once.
 */
#include "app/papers/directory.h"

#include <gtest/gtest.h>

#include <set>
#include <variant>

#include "app/papers/papers_test_support.h"

namespace kwtest {
namespace {

// By name the order is 2, 3, 1 (Albers, Mittelhuber-Schwarzenbach, Zander); by postcode it is 3,
// 2, 1 (10000, 50000, 90000). Exhibitor 1 has neither country nor animals, and exhibitor 3 has a
// name long enough to crowd the address out of its line.
class DirectoryTest : public TPapersSuite {
 protected:
  void SetUp() override {
    TPapersSuite::SetUp();
    Add(TExhibitor{.ausnr = 1, .name = "Zander"});
    Add(TExhibitor{.ausnr = 2, .name = "Albers", .land = "NL"});
    Add(TExhibitor{.ausnr = 3, .name = "Mittelhuber-Schwarzenbach", .vorname = "Karl-Friedrich Maximilian", .land = "A"});
    Run("update AUSKOPF set PLZ = '90000' where AUSNR = 1");
    Run("update AUSKOPF set PLZ = '10000' where AUSNR = 3");
    Run("update AUSKOPF set PLZ = '50000', TELEFON = '0123' where AUSNR = 2");
    // Entered with Sebright first and Italiener twice, so the expected "Italiener, Sebright" shows
    // that breeds are sorted and named once.
    Add(TAnimal{.ausnr = 2, .posnr = 1, .breed_text = "Sebright"});
    Add(TAnimal{.ausnr = 2, .posnr = 2, .breed_text = "Italiener"});
    Add(TAnimal{.ausnr = 2, .posnr = 3, .breed_text = "Italiener"});
  }
  // The exhibitors' numbers in the order the detail lines printed them.
  static std::vector<std::string> Numbers(const rpt::TPage& page) {
    std::vector<std::string> numbers;
    // Only texts that are exactly one of the three numbers count, so a page number such as "17" is
    // not taken for an exhibitor.
    for (const std::string& t : page.Texts())
      if (t == "1" || t == "2" || t == "3") numbers.push_back(t);
    return numbers;
  }
  rpt::TPage Run1(ui::TButton& button) {
    InMenu([&] { driver.Click(button); });
    EXPECT_FALSE(host.Pages().empty());
    // A failed EXPECT does not stop the test, so an empty page is returned rather than reading the
    // front of an empty list.
    return host.Pages().empty() ? rpt::TPage{} : host.Pages().front();
  }
};

// Covers the defaults first, then no breeds, postcode order and a start page of 17, in the preview
// and in print.
TEST_F(DirectoryTest, OneColumnBreedsOrderAndPageNumbers) {
  rpt::TPage page = Run1(menu.BtnAusverVorschau);
  EXPECT_EQ(Numbers(page), (std::vector<std::string>{"2", "3", "1"}));  // by name
  EXPECT_TRUE(Has(page, "Weg 1, 50000 Ort NL, Tel: 0123, Italiener, Sebright")) << PageText(page);
  EXPECT_TRUE(Has(page, "Weg 1, 90000 Ort , Tel: "));  // no country, no animals: nothing after the phone
  EXPECT_FALSE(Has(page, "0"));                        // start page "0": no page number
  menu.RBohneRasse.SetChecked(true);
  menu.RBPLZ.SetChecked(true);
  InMenu([&] {
    driver.Type(menu.EdBeginnmitSeite, "17");
    driver.Click(menu.BtnAusverVorschau);
    page = host.Pages().front();
    EXPECT_EQ(Numbers(page), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_TRUE(Has(page, "Weg 1, 50000 Ort NL, Tel: 0123"));
    EXPECT_TRUE(Has(page, "17"));
    driver.Click(menu.BtnAusverDruck);
    EXPECT_EQ(Numbers(host.Pages().front()), (std::vector<std::string>{"3", "2", "1"}));
  });
  EXPECT_EQ(host.Calls().back(), "Druck QRAusver");
}

// Every entry prints at the layout's sizes, the name at 10 pt and the number and address at 12 pt,
// whatever their length: a long address with many breeds goes on in further lines at 12 pt.
TEST_F(DirectoryTest, OneColumnKeepsItsSizesAndWrapsALongAddress) {
  Add(TExhibitor{.ausnr = 4, .name = "Langenbach-Oberhausen", .vorname = "Hans-Joachim Friedrich"});
  // Eight different breeds make the address far longer than its 449 wide column.
  for (int i = 1; i <= 8; ++i)
    Add(TAnimal{.ausnr = 4, .posnr = i, .breed_text = "Deutsche Zwerg-Langschan Nr. " + std::to_string(i)});
  const rpt::TPage page = Run1(menu.BtnAusverVorschau);
  std::set<double> sizes;
  std::string long_entry;
  // The page keeps its items in one list, and each band names its slice by first item and count.
  // The texts of a slice are joined, so a breed can be found in whichever line it was wrapped to.
  for (const rpt::TBandPlacement& band : page.bands) {
    if (band.band != "QRBdDetail") continue;
    std::string entry;
    for (std::size_t i = band.first_item; i < band.first_item + band.item_count; ++i)
      if (const auto* t = std::get_if<rpt::TTextItem>(&page.items[i])) {
        sizes.insert(t->font.size);
        entry += t->text;  // the wrapped lines of the address run on
      }
    if (entry.find("Langenbach") != std::string::npos) long_entry = entry;
  }
  // A set holding just these two sizes proves that no detail text was shrunk.
  EXPECT_EQ(sizes, (std::set<double>{10, 12}));
  for (int i = 1; i <= 8; ++i) EXPECT_NE(long_entry.find("Nr. " + std::to_string(i)), std::string::npos) << long_entry;
}

TEST_F(DirectoryTest, TwoColumnsMoveALongNamesAddressToTheSecondLine) {
  rpt::TPage page = Run1(menu.BtnAusver2spaltigV);
  EXPECT_TRUE(Has(page, "A u s s t e l l e r - V e r z e i c h n i s"));
  EXPECT_TRUE(Has(page, "Weg 1, 50000 Ort NL")) << PageText(page);
  // Three blanks: one from the detail band after the phone number and two that lead the breed
  // text.
  EXPECT_TRUE(Has(page, "0123   Italiener, Sebright"));
  EXPECT_TRUE(Has(page, " A")) << PageText(page);  // the country stays on line 1
  EXPECT_TRUE(Has(page, "Weg 1, 10000 Ort    "));  // the address on line 2, breeds "  "
  menu.RBohneRasse.SetChecked(true);
  page = Run1(menu.BtnAusver2spaltigV);
  // Without breeds only the detail band's own blank follows the number.
  EXPECT_TRUE(Has(page, "0123 ")) << PageText(page);
}

// A condition that carries a second statement is refused with a message and no table changes; a
// plain condition typed afterwards works in the same menu.
TEST_F(DirectoryTest, RefusedMakerLineLeavesEveryTableAsItWas) {
  Run("update KONDA1 set POSERFKEY1 = 'J'");
  InMenu([&] {
    EXPECT_TRUE(menu.EdSQLAUSVER.Visible());
    driver.Type(menu.EdSQLAUSVER, "where 1 = 1; delete from AUSKOPF");
    driver.ExpectMessage("Die SQL-Bedingung wird nicht ausgeführt");
    driver.Click(menu.BtnAusverVorschau);
    driver.Type(menu.EdSQLAUSVER, "where LAND <> ''");
    driver.Click(menu.BtnAusverVorschau);
    // Exhibitor 1 has no country and drops out; the others stay in name order.
    EXPECT_EQ(Numbers(host.Pages().front()), (std::vector<std::string>{"2", "3"}));
  });
  EXPECT_EQ(Rows("select AUSNR from AUSKOPF").size(), 3u);
}

}  // namespace
}  // namespace kwtest
