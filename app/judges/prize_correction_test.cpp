/*
 * Checks the section tables and then runs the editing buffer against a test database. The fixture
 * gives judges 7 and 8 thirty slots each and sets up five donated prizes in different states. The
 * tests load, copy, save and remove, and compare the slots and given counts in the tables with
 * what the grid should have caused. The long test carries its state from step to step, so its
 * expected counts depend on the order of the steps.
 */
#include "app/judges/prize_correction.h"

#include <gtest/gtest.h>

#include "app/judges/judge_keys.h"
#include "app/judges/judges_test_support.h"
#include "app/judges/prize_sections.h"

namespace kw {

// Lets GoogleTest print the cells when a comparison fails. It is found through the namespace of
// TSlotCells, so it has to stay in kw and outside the unnamed namespace.
void PrintTo(const TSlotCells& c, std::ostream* os) {
  *os << c.designation << "," << c.count << "," << c.number_from << "," << c.number_to << "," << c.text << "," << c.prize;
}

namespace {

TEST(PrizeSectionsTest, EachWindowHasItsOwnTable) {
  // The two tables differ in two places: "SZ", "SZW" and "RZ" start at row 21 in the correction
  // but at 22 in the distribution, and a designation not listed has no section in the one and rows
  // 1-10 in the other.
  struct Case {
    std::string designation;
    std::optional<TSlotSection> correction;
    TSlotSection distribution;
  } cases[] = {
      {"BLP", TSlotSection{1, 10}, {1, 10}},    {"VZVTB", TSlotSection{1, 10}, {1, 10}},
      {"SE", TSlotSection{11, 20}, {11, 20}},   {"SEK", TSlotSection{11, 20}, {11, 20}},
      {"SVE", TSlotSection{11, 20}, {11, 20}},  {"RE", TSlotSection{11, 20}, {11, 20}},
      {"SZ", TSlotSection{21, 30}, {22, 30}},   {"SZW", TSlotSection{21, 30}, {22, 30}},
      {"RZ", TSlotSection{21, 30}, {22, 30}},   {"XYZ", std::nullopt, {1, 10}},
      {"HM", std::nullopt, {1, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CorrectionSection(c.designation), c.correction) << c.designation;
    EXPECT_EQ(DistributionSection(c.designation), c.distribution) << c.designation;
  }
  EXPECT_EQ(TSlotSection({1, 10}).FullMessage(), "SVB.. usw konnten nicht untergebracht werden");
  EXPECT_EQ(TSlotSection({11, 20}).FullMessage(), "SE.. usw konnten nicht untergebracht werden");
  EXPECT_EQ(TSlotSection({22, 30}).FullMessage(), "SZ.. usw konnten nicht untergebracht werden");
}

class PrizeCorrectionTest : public kwtest::TJudgesSuite {
 protected:
  void SetUp() override {
    TJudgesSuite::SetUp();
    // Each judge gets all thirty rows, empty ones included, because the number of slots decides
    // whether Load finds the judge.
    for (int judge : {7, 8}) {
      for (int slot = 1; slot <= 30; ++slot)
        Run("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ABWID, PRP_ANZAHL, PRP_BEZ, PRP_PREISNR, PRP_PREISNRBIS, PRP_TEXT,"
            " PRP_BEMERKUNG) values ('" + SlotId(judge, slot) + "', " + std::to_string(judge) + ", 0, 0, '', 0, 0, '', '')");
    }
    // This slot has no donated prize (PRP_ABWID stays 0), so its count of 2 must never show up in
    // a given count.
    Run("update PRPREISE set PRP_BEZ = 'E', PRP_ANZAHL = 2 where PRP_ID = '0007011'");
    // Judge 7 holds 2 of prize 1 (numbers 101-102) and 1 of prize 2.
    Donated(1, "BLP", 10, 101, "000 000 000", 3, 8);
    Donated(2, "SE", 2, 0, "000 000 000", 1, 7);
    Donated(3, "BLP", 1, 0, "000 000 000", 1, 8);   // fully given
    Donated(4, "BLP", 2, 0, "000 000 000", 0, 7);   // last given to judge 7
    Donated(5, "SZ", 3);
    // Of the 3 given units of prize 1 these are judge 7's two; the third has no slot and stands
    // for one given elsewhere.
    Run("update PRPREISE set PRP_BEZ = 'BLP', PRP_ANZAHL = 2, PRP_ABWID = 1, PRP_PREISNR = 101, PRP_PREISNRBIS = 102 "
        "where PRP_ID = '0007001'");
    Run("update PRPREISE set PRP_BEZ = 'SE', PRP_ANZAHL = 1, PRP_ABWID = 2 where PRP_ID = '0007012'");
  }
  // Reads as "id,given,last judge" for each prize.
  std::string Given() { return Joined("select ABWID, ABWVERGEBEN, ABWDRUFO from ABWPREISGELD order by ABWID"); }
  // Slots without a designation are left out, so the text shows only those in use.
  std::string Slots(int judge) {
    return Joined("select PRP_ID, PRP_BEZ, PRP_ANZAHL, PRP_PREISNR, PRP_PREISNRBIS, PRP_ABWID from PRPREISE where PRP_PRID = " +
                  std::to_string(judge) + " and PRP_BEZ <> '' order by PRP_ID");
  }
};

TEST_F(PrizeCorrectionTest, LoadingWritesNothingAndShowsTheOpenPrizesAsWithoutTheJudge) {
  const std::string before = Given() + Slots(7);
  TPrizeCorrection correction(Executor());
  TSlotGrid grid;
  ASSERT_TRUE(correction.Load(7, grid));
  EXPECT_EQ(Given() + Slots(7), before);
  EXPECT_EQ(grid[0], (TSlotCells{"BLP", "2", "101", "102", "", "1"}));
  // Counts and numbers of 0 are shown as empty cells, but the id cell keeps its "0".
  EXPECT_EQ(grid[1], (TSlotCells{"", "", "", "", "", "0"}));
  // Prize 1 counts 1 given without judge 7's two; 3 is fully given, 4 was last given to 7, 2 and 5 are no BLP.
  const auto open = correction.OpenPrizes();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].id, 1);
  EXPECT_EQ(open[0].given, 1);
  // Copying proposes the numbers after those given elsewhere; a count above what is open becomes 1.
  EXPECT_TRUE(correction.Copy(grid, 1, 2).placed);
  // Without judge 7 only one unit is given, so the proposal starts at 101 + 1 = 102.
  EXPECT_EQ(grid[1], (TSlotCells{"BLP", "2", "102", "103", "Stiftung 1", "1"}));
  // Of 10 units 1 is given elsewhere, which leaves 9 open, one short of the 10 asked for.
  const TCopyResult too_many = correction.Copy(grid, 1, 10);
  EXPECT_EQ(too_many.message, "die Zuteilung ist zu hoch, sie wird auf den Wert 1 gesetzt");
  EXPECT_EQ(grid[2].count, "1");
  // A designation outside the table is not copied; a Z prize goes to the Z rows.
  Run("update ABWPREISGELD set ABWBEZ = 'XY' where ABWID = 3");
  EXPECT_FALSE(correction.Copy(grid, 3, 1).placed);
  EXPECT_TRUE(correction.Copy(grid, 5, 1).placed);
  // Index 20 is row 21, the first row of the section for "SZ".
  EXPECT_EQ(grid[20].designation, "SZ");
  // Judge 8's thirty slots are all blank, yet Load succeeds: it asks whether slots exist and not
  // whether they are filled. Judge 99 has none.
  EXPECT_TRUE(TPrizeCorrection(Executor()).Load(8, grid));
  EXPECT_FALSE(TPrizeCorrection(Executor()).Load(99, grid));
}

TEST_F(PrizeCorrectionTest, GivenCountsStayTheSumOfTheSlotsThroughAnySequence) {
  // Compares each prize's given count with the sum over the slots that refer to it. An empty sum,
  // when no slot holds the prize, counts as 0.
  const auto balanced = [&] {
    for (const auto& row : Rows("select ABWID, ABWVERGEBEN from ABWPREISGELD where ABWID in (1, 2, 5)")) {
      const auto sum = Column("select SUM(PRP_ANZAHL) as S from PRPREISE where PRP_ABWID = " + row[0]);
      const std::string expected = row[0] == "1" ? std::to_string(std::stoi(sum[0].empty() ? "0" : sum[0]) + 1)
                                                 : (sum[0].empty() ? "0" : sum[0]);
      EXPECT_EQ(row[1], expected) << "prize " << row[0];  // prize 1 has one given outside the slots
    }
  };
  Run("update ABWPREISGELD set ABWVERGEBEN = 3 where ABWID = 1");  // 2 in judge 7's slot + 1 elsewhere
  balanced();
  TPrizeCorrection correction(Executor());
  TSlotGrid grid;
  // Load and save without change: nothing changes but the last judge.
  correction.Load(7, grid);
  const std::string slots = Slots(7);
  EXPECT_EQ(correction.Save(grid), "");
  EXPECT_EQ(Slots(7), slots);
  // Saved unchanged, prize 1 keeps its count of 3 but now names judge 7 as the last one instead of
  // 8.
  EXPECT_EQ(Given(), "1,3,7|2,1,7|3,1,8|4,0,7|5,0,0");
  balanced();
  // A stopped save writes nothing; repeated after the correction it counts once.
  correction.Load(7, grid);
  correction.Copy(grid, 5, 1);
  // A count without a designation. Index 3 is reported as row 4, since the messages count from 1.
  grid[3] = {"", "4", "", "", "", ""};
  EXPECT_EQ(correction.Save(grid), "Einträge in Zeile: 4 sind nicht plausibel");
  balanced();
  // The shortcut makes row 4 valid, so the check goes on and stops at the count "x" in row 5.
  grid[3] = {"1", "", "", "", "", ""};
  grid[4] = {"BM", "x", "", "", "", ""};
  EXPECT_EQ(correction.Save(grid), "in Zeile: 5 fehlt die Anzahl der Preise");
  for (const char* count : {"0", "-5"}) {
    // The row refers to prize 1, so an accepted "-5" would have lowered that prize's given count.
    grid[4] = {"BM", count, "", "", "", "1"};
    EXPECT_EQ(correction.Save(grid), "in Zeile: 5\nWert 0 ist nicht erlaubt") << count;
  }
  balanced();
  grid[4] = {"BM", "1", "1a", "", "", ""};
  EXPECT_EQ(correction.Save(grid), "in Zeile: 5 ist die Preis-Nr. falsch");
  grid[4] = {"BM", "1", "", "9x", "", ""};
  EXPECT_EQ(correction.Save(grid), "in Zeile: 5 ist die Preis-Nr. bis falsch");
  grid[4] = {"BM", "1", "", "", "", "z"};
  EXPECT_EQ(correction.Save(grid), "in Zeile: 5 ist die ID falsch");
  balanced();
  grid[4] = {"2", "", "", "", "", ""};
  grid[0] = {};  // prize 1 removed from the judge
  EXPECT_EQ(correction.Save(grid), "");
  // The shortcuts are written out in the caller's grid only now, after the first save that
  // succeeds.
  EXPECT_EQ(grid[3], (TSlotCells{"VDTB", "1", "", "", "VDT-Band", ""}));
  EXPECT_EQ(grid[4], (TSlotCells{"HM", "1", "", "", "Hannover-Medaille", ""}));
  balanced();
  // Prize 1 falls from 3 to 1 with its row gone, and prize 5 rises to 1 through the copy made
  // before the refused saves, which stayed in the grid.
  EXPECT_EQ(Given(), "1,1,7|2,1,7|3,1,8|4,0,7|5,1,7");
  // An engine failure in the save rolls it back whole.
  correction.Load(7, grid);
  // Saved in full, this row would raise prize 2 from 1 to 2; the balance check after the failure
  // shows that slots and counts still agree.
  grid[1] = {"SE", "1", "", "", "", "2"};
  Executor().FailAt(20);
  EXPECT_THROW(correction.Save(grid), rtl::Exception);
  Executor().FailAt(0);
  balanced();
  // Deleting all takes the donated counts back in the same transaction.
  correction.Load(7, grid);
  correction.RemoveAll();
  EXPECT_TRUE(Rows("select * from PRPREISE where PRP_PRID = 7").empty());
  balanced();
  // Prizes 2 and 5 return to 0 while prize 1 keeps the unit given elsewhere. The last judge stays
  // 7, as taking back doesn't reset it.
  EXPECT_EQ(Given(), "1,1,7|2,0,7|3,1,8|4,0,7|5,0,7");
}

}  // namespace
}  // namespace kw
