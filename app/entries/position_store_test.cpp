/*
 * Runs take-overs and finishing passes of the position store and reads the resulting rows back
 * with plain SQL. Batch builds the take-over as an entry window would fill it, with department and
 * fee from the production rules. The finishing tests first store a header, take positions over,
 * turn grid cells into checked positions with CheckPositionGrid and pass those to Finish. Each
 * test works on its own form numbers, and the tests that leave rows behind delete them at the end.
 */
#include "app/entries/position_store.h"

#include <gtest/gtest.h>

#include "app/entries/entries_test_support.h"
#include "app/entries/header_store.h"

namespace kw {
namespace {

class PositionStoreTest : public kwtest::TEntriesSuite {
 protected:
  // The department is derived from the code: with "1" as the header's department, code "1" lands
  // in department 1 and "V" in 2. No first row is set, so the numbering rests on what is already
  // stored.
  TTakeOver Batch(int ausnr, int count, const std::string& code, const std::string& group = "030") {
    TTakeOver t;
    t.ausnr = ausnr;
    t.count = count;
    t.code = code;
    t.department = PositionDepartment(code, "1", {"1", "2", "3", "4", "5", "6", "0", "0", "0"});
    t.group = group;
    t.breed = "010";
    t.colour = "020";
    t.breed_text = "Italiener";
    t.colour_text = "rebhuhnfarbig";
    t.name = "Huhn";
    t.vorname = "Hanna";
    // A code whose sign is "X" is handed to CageFee as an empty text. The animal's group and the
    // non-junior flag decide the rest: 3 for code "1" in group 030, 5 for "V" in 007.
    t.fee = CageFee(Fees(), std::stoi(group), SignOf(code) == "X" ? "" : code, false);
    return t;
  }
  // Ordered by position number, so that whole result lists can be compared.
  std::vector<TSqlRow> Keys(int ausnr) {
    return Rows(
        "select KEY1_POSNR, KEY2_GESCHLECHT, KEY2_FOLGE, KEY2_ABT, STANDGELD from AUSPOS where "
        "KEY1_AUSNR = " +
        std::to_string(ausnr) + " order by KEY1_POSNR");
  }
  void Header(int ausnr, const std::string& standgeld) {
    TEntryHeader h;
    h.ausnr = ausnr;
    h.abtnr = "1";
    h.address.name = "Huhn";
    h.katalog = h.unkosten = "N";
    h.standgeld = standgeld;
    TEntryHeaderStore(Executor()).Save(h, true, 1, Fees(), false, 0);
  }
};

TEST_F(PositionStoreTest, TakeOverWritesTheCatalogueKeys) {
  TPositionStore store(Executor());
  store.TakeOver(Batch(301, 3, "1"));
  store.TakeOver(Batch(301, 2, "1"));
  store.TakeOver(Batch(301, 1, "V", "007"));
  // The sequence number rises by 10 after every two animals and starts again with each take-over:
  // three animals give 10, 10, 20, and the next two give 10, 10. The position number runs on
  // across take-overs, from 3 to 4.
  EXPECT_EQ(Keys(301), (std::vector<TSqlRow>{{"1", "1", "10", "1", "3"},
                                             {"2", "1", "10", "1", "3"},
                                             {"3", "1", "20", "1", "3"},
                                             {"4", "1", "10", "1", "3"},
                                             {"5", "1", "10", "1", "3"},
                                             {"6", "V", "10", "2", "5"}}));
  TTakeOver pigeons = Batch(302, 1, "2", "051");
  pigeons.breed = "065";
  pigeons.colour = "123";
  store.TakeOver(pigeons);
  EXPECT_EQ(Rows("select MSTR_FARBE, FARBE, KEY3_KAEFIGNR, VERKAUFT, NOTE from AUSPOS where "
                 "KEY1_AUSNR = 302"),
            (std::vector<TSqlRow>{{"100", "123", "0", "N", " "}}));
  const auto loaded = store.Load(301);
  ASSERT_EQ(loaded.size(), 6u);
  EXPECT_EQ(loaded[5].breed_text, "Italiener");
  EXPECT_FLOAT_EQ(loaded[5].standgeld, 5.0f);
  Run("delete from AUSPOS where KEY1_AUSNR in (301, 302)");
}

TEST_F(PositionStoreTest, ATakeOverIsAllOrNothing) {
  TPositionStore store(Executor());
  // The failure is placed at different points of a take-over of five, so a rollback is needed both
  // before and after rows have been written.
  for (int fail_at : {1, 3, 5}) {
    Executor().FailAt(fail_at);
    EXPECT_ANY_THROW(store.TakeOver(Batch(303, 5, "3")));
    EXPECT_TRUE(Keys(303).empty()) << fail_at;
  }
}

TEST_F(PositionStoreTest, FinishingDeletesRenumbersAndWritesTheTotalsTogether) {
  Header(304, "50");
  TPositionStore store(Executor());
  store.TakeOver(Batch(304, 3, "1"));
  // Row 2 is flagged for deletion. Row 3 has its mark in another code column, which turns the
  // stored code "1" into "4", and gets a sale price of 12.
  std::vector<TPositionCells> grid = {
      {"", "", "1", "X", "", "", "", "", "", "", "3,00"},
      {"L", "", "2", "X", "", "", "", "", "", "", "3,00"},
      {"", "", "3", "", "", "", "X", "", "", "12", "3,00"},
  };
  const TGridCheck check = CheckPositionGrid(grid);
  ASSERT_FALSE(check.refusal);
  // The 41.5 already contains the championship fees of 2, so Finish stores the 2 but does not add
  // it again.
  TFormTotals totals{304, "Huhn", "Hanna", false, 41.5f, 2.0f};
  // Any failure leaves positions and totals as they were.
  for (int fail_at : {1, 2, 3}) {
    Executor().FailAt(fail_at);
    EXPECT_ANY_THROW(store.Finish(totals, check.positions, Fees()));
    EXPECT_EQ(Keys(304).size(), 3u);
    EXPECT_EQ(Rows("select STANDGELD_ERR from AUSKOPF where AUSNR = 304"),
              (std::vector<TSqlRow>{{""}}));
  }
  // Zero disarms the injected failure before the run that must succeed.
  Executor().FailAt(0);
  const TFinishedForm done = store.Finish(totals, check.positions, Fees());
  // Two positions at 3 each remain: 41.5 + 6 = 47.5.
  EXPECT_FLOAT_EQ(done.summe_errechnet, 47.5f);
  EXPECT_FLOAT_EQ(done.standgeld_pos, 6.0f);
  // Old position 3 closes the gap and becomes 2, keeping its new code and price.
  EXPECT_EQ(Rows("select KEY1_POSNR, KEY2_GESCHLECHT, VK_PREIS from AUSPOS where KEY1_AUSNR = 304 "
                 "order by KEY1_POSNR"),
            (std::vector<TSqlRow>{{"1", "1", "0"}, {"2", "4", "12"}}));
  // The positions deleted with "L" are not in "Standgeld Tiere".
  EXPECT_EQ(Rows("select STANDGELD_POS, STANDGELD_ERR, MEISTER_DM from AUSKOPF where AUSNR = 304"),
            (std::vector<TSqlRow>{{"6", "47,5", "2"}}));
  TEntryHeaderStore(Executor()).Delete(304);
}

TEST_F(PositionStoreTest, AJudgedPositionInACageAbove10IsKept) {
  Header(305, "9");
  TPositionStore store(Executor());
  store.TakeOver(Batch(305, 2, "1"));
  // Both positions are judged, so the cage number alone separates them: 11 is kept, 9 is deleted.
  Run("update AUSPOS set NOTE = 'sg', KEY3_KAEFIGNR = 11 where KEY1_AUSNR = 305 and KEY1_POSNR = "
      "1");
  Run("update AUSPOS set NOTE = 'g', KEY3_KAEFIGNR = 9 where KEY1_AUSNR = 305 and KEY1_POSNR = 2");
  // The cells after the position number are blank. The judgement can therefore reach Finish only
  // through the stored NOTE, and the kept row must retain its stored code "1" without a mark in
  // the grid.
  std::vector<TPositionCells> grid = {{"L", "11", "1", "", "", "", "", "", "", "", ""},
                                      {"L", "9", "2", "", "", "", "", "", "", "", ""}};
  const TGridCheck check = CheckPositionGrid(grid);
  const TFinishedForm done =
      store.Finish({305, "Huhn", "Hanna", false, 0, 0}, check.positions, Fees());
  EXPECT_EQ(done.refused_deletions, (std::vector<int>{1}));
  EXPECT_EQ(
      Rows("select KEY1_POSNR, KEY2_GESCHLECHT, KEY3_KAEFIGNR from AUSPOS where KEY1_AUSNR = 305"),
      (std::vector<TSqlRow>{{"1", "1", "11"}}));
  EXPECT_FLOAT_EQ(done.summe_errechnet, 3.0f);
  TEntryHeaderStore(Executor()).Delete(305);
}

}  // namespace
}  // namespace kw
