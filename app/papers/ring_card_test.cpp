/*
 * Prints ring cards through the papers menu's preview and checks the finished pages. Each test
 * adds its exhibitors and animals first, then calls Cards, which returns the pages. UpperSlots and
 * LowerSlots turn the positions on a page into the same slot numbers, 1 to 20, so that the two
 * cards can be compared directly; the last test measures cells, titles and the cut line instead.
 */
#include "app/papers/ring_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/papers/papers_test_support.h"
#include "platform/report/units.h"

namespace kwtest {
namespace {

class RingCardTest : public TPapersSuite {
 protected:
  // Also checks on each call that the "bis" field reads 0 after the preview, even when another
  // number was typed, as in Cards("6", "7").
  std::vector<rpt::TPage> Cards(const std::string& von, const std::string& bis = "0") {
    InMenu([&] {
      driver.Type(menu.EdAusNr_von, von);
      driver.Type(menu.EdAusNr_bis, bis);
      driver.Click(menu.BtnRingkarteVorschau);
      EXPECT_EQ(menu.EdAusNr_bis.Text(), "0");
    });
    return host.Pages();
  }
  // The upper card's slot of every placed row (column * 10 + row + 1), by the band's place.
  static std::set<int> UpperSlots(const rpt::TPage& page) {
    // Needs the header to come before the rows in page.bands, since its lower edge is the zero
    // line. A band in column 1 that lies 48 units below it gives 10 + 2 + 1 = 13. The 24 is the
    // row height of the upper card and must change with it; rounding absorbs fractions.
    double top = -1;
    std::set<int> slots;
    for (const rpt::TBandPlacement& band : page.bands) {
      if (band.band == "QRBdPageHeader") top = band.y + band.height;
      if (band.band != "QRBdGrpRasse" && band.band != "QRBdDetail" && band.band != "ChildBand1") continue;
      slots.insert(band.column * 10 + static_cast<int>(std::lround((band.y - top) / 24.0)) + 1);
    }
    return slots;
  }
  // The lower card's slots that hold a text, and their texts, from the footer's slot grid.
  static std::map<int, std::string> LowerSlots(const rpt::TPage& page) {
    // Found in a pass of its own, so the order of bands and items does not matter.
    double footer = -1;
    for (const rpt::TBandPlacement& band : page.bands)
      if (band.band == "QRBdPageFooter") footer = band.y;
    std::map<int, std::string> slots;
    const double left = rpt::MmToUnits(10);
    for (const rpt::TPageItem& item : page.items) {
      const auto* text = std::get_if<rpt::TTextItem>(&item);
      if (!text || text->text.empty()) continue;
      const double y = text->y - footer - kw::TFRingkarte::kSlotTop;
      // Leaves out the card head and titles above the grid and the sentences below it.
      if (y < 0 || y >= 10 * kw::TFRingkarte::kSlotHeight) continue;
      // Labels start 3 units inside their slot, so cutting off the fraction gives the row: 47 / 22
      // is 2, the third row, which is slot 13 in the right column.
      const int slot = (text->x - left >= 359 ? 10 : 0) + static_cast<int>(y / kw::TFRingkarte::kSlotHeight) + 1;
      // Joins the labels of one slot with spaces, as in "1 1,0 jung"; empty labels were skipped
      // above.
      slots[slot] += (slots[slot].empty() ? "" : " ") + text->text;
    }
    return slots;
  }
  static std::set<int> Keys(const std::map<int, std::string>& slots) {
    std::set<int> keys;
    for (const auto& [slot, text] : slots) keys.insert(slot);
    return keys;
  }
};

TEST_F(RingCardTest, TwentyFiveAnimalsOfOneBreedOnTwoPagesBothCardsInStep) {
  Add(TExhibitor{.ausnr = 5});
  // One heading and 25 animals make 26 rows: 20 on the first page, 6 on the second, where the
  // heading is not repeated.
  for (int i = 1; i <= 25; ++i) Add(TAnimal{.ausnr = 5, .posnr = i, .cage = i});
  const std::vector<rpt::TPage> pages = Cards("5");
  ASSERT_EQ(pages.size(), 2u);
  for (const rpt::TPage& page : pages) EXPECT_EQ(UpperSlots(page), Keys(LowerSlots(page))) << page.number;
  std::map<int, std::string> first = LowerSlots(pages[0]);
  EXPECT_EQ(first[1], "Italiener");
  EXPECT_EQ(first[2], "1 1,0 jung");
  EXPECT_EQ(first[20], "19 1,0 jung");
  std::map<int, std::string> second = LowerSlots(pages[1]);
  EXPECT_EQ(second.size(), 6u);
  EXPECT_EQ(second[1], "20 1,0 jung");
  EXPECT_EQ(second[6], "25 1,0 jung");
  EXPECT_TRUE(Has(pages[0], "1. Ringkarte"));
  EXPECT_TRUE(Has(pages[0], "2. Ringkarte"));
}

TEST_F(RingCardTest, HeadingsUnitsAndEachExhibitorFromSlotOne) {
  Add(TExhibitor{.ausnr = 6});
  Add(TExhibitor{.ausnr = 7});
  // A heading and 8 animals fill rows 1 to 9, so the next heading is due on row 10.
  int pos = 0;
  // The initializers are evaluated in order, so cage gets the already raised pos and equals posnr.
  for (int i = 1; i <= 8; ++i) Add(TAnimal{.ausnr = 6, .posnr = ++pos, .cage = pos});
  Add(TAnimal{.ausnr = 6, .posnr = ++pos, .cage = 20, .breed = "030", .breed_text = "Sebright"});
  // A pair takes two rows.
  Add(TAnimal{.ausnr = 6, .posnr = ++pos, .geschlecht = "Z", .cage = 21, .breed = "030", .breed_text = "Sebright"});
  Add(TAnimal{.ausnr = 7, .posnr = 1, .cage = 30});
  const std::vector<rpt::TPage> pages = Cards("6", "7");
  ASSERT_EQ(pages.size(), 2u);
  for (const rpt::TPage& page : pages) EXPECT_EQ(UpperSlots(page), Keys(LowerSlots(page))) << page.number;
  std::map<int, std::string> first = LowerSlots(pages[0]);
  // Asked with count, because the index operator would insert an empty slot 10.
  EXPECT_EQ(first.count(10), 0u);  // the heading due on row 10 went to slot 11
  EXPECT_EQ(first[11], "Sebright");
  EXPECT_EQ(first[13], "21 Paar");
  EXPECT_EQ(first[14], "21");  // the pair's second row: cage number only
  std::map<int, std::string> second = LowerSlots(pages[1]);
  EXPECT_EQ(second[1], "Italiener");
  EXPECT_EQ(second[2], "30 1,0 jung");
  EXPECT_EQ(second.size(), 2u);
}

TEST_F(RingCardTest, HeadingDueOnRowTwentyOpensTheNextPage) {
  Add(TExhibitor{.ausnr = 8});
  // Heading and animals fill 19 rows. The next heading would stand alone on row 20, so that slot
  // stays empty.
  for (int i = 1; i <= 18; ++i) Add(TAnimal{.ausnr = 8, .posnr = i, .cage = i});
  Add(TAnimal{.ausnr = 8, .posnr = 19, .cage = 40, .breed = "030", .breed_text = "Sebright"});
  const std::vector<rpt::TPage> pages = Cards("8");
  ASSERT_EQ(pages.size(), 2u);
  for (const rpt::TPage& page : pages) EXPECT_EQ(UpperSlots(page), Keys(LowerSlots(page))) << page.number;
  EXPECT_EQ(LowerSlots(pages[0]).size(), 19u);
  EXPECT_EQ(LowerSlots(pages[1])[1], "Sebright");
  EXPECT_EQ(LowerSlots(pages[1])[2], "40 1,0 jung");
}

// Each table title stands over its own cell on both cards, "eigene Zucht" over the "ja" and
// "nein" cells; the lower card is cut off along a dashed line.
TEST_F(RingCardTest, TitlesStandOverTheirCellsAndTheCutIsDashed) {
  Add(TExhibitor{.ausnr = 9});
  // With the heading in slot 1, slot 2 holds an animal and shows all its cells; a heading's slot
  // would lack the first three.
  for (int i = 1; i <= 3; ++i) Add(TAnimal{.ausnr = 9, .posnr = i, .cage = i});
  const std::vector<rpt::TPage> pages = Cards("9");
  ASSERT_EQ(pages.size(), 1u);
  const rpt::TPage& page = pages[0];
  // The cells of the lower card's second row (slots 2 and 12), left to right.
  double footer = -1;
  for (const rpt::TBandPlacement& band : page.bands)
    if (band.band == "QRBdPageFooter") footer = band.y;
  const double row = footer + kw::TFRingkarte::kSlotTop + kw::TFRingkarte::kSlotHeight;
  std::vector<std::pair<double, double>> cells;
  for (const rpt::TPageItem& item : page.items)
    if (const auto* box = std::get_if<rpt::TBoxItem>(&item); box && std::abs(box->y - row) < 0.5)
      cells.emplace_back(box->x, box->x + box->width);
  std::sort(cells.begin(), cells.end());
  // Sorted by left edge, cells 0 to 4 belong to the left column and 5 to 9 to the right.
  ASSERT_EQ(cells.size(), 10u);
  const std::vector<std::string> titles = {"Katalog-Nr", "Geschl", "Buchst./Ring-Nr", "ja", "nein"};
  std::map<std::string, int> placed;
  for (const rpt::TPageItem& item : page.items) {
    const auto* t = std::get_if<rpt::TTextItem>(&item);
    if (t == nullptr) continue;
    // Measures the printed ink, not the label's box, which is as wide as the cell and would hide a
    // title running over.
    const double left = t->ink_x, right = t->ink_x + t->ink_width;
    // True if the text lies between the left edge of cell first and the right edge of cell last,
    // in either column. The upper card's titles are held against these cells too, as both cards
    // share the same edges.
    const auto within = [&](std::size_t first, std::size_t last) {
      for (std::size_t column : {0u, 5u})
        if (left >= cells[column + first].first && right <= cells[column + last].second)
          return true;
      return false;
    };
    const auto at = std::find(titles.begin(), titles.end(), t->text);
    if (at != titles.end()) {
      const auto i = static_cast<std::size_t>(at - titles.begin());
      EXPECT_TRUE(within(i, i)) << t->text << " at " << left << ".." << right;
      ++placed[t->text];
    } else if (t->text == "eigene Zucht") {
      EXPECT_TRUE(within(3, 4)) << left << ".." << right;
      ++placed[t->text];
    }
  }
  // A title that was never found counts as 0 and fails here.
  for (const std::string& title : titles)
    EXPECT_EQ(placed[title], 4) << title;  // two columns, two cards
  EXPECT_EQ(placed["eigene Zucht"], 4);
  const TCutLine cut = CutLineOf(page);
  ASSERT_TRUE(cut.found);
  // More than one rule on each side of the caption, with gaps, makes the line dashed.
  EXPECT_GT(cut.left_rules, 1);
  EXPECT_GT(cut.right_rules, 1);
  EXPECT_TRUE(cut.gaps);
}

}  // namespace
}  // namespace kwtest
