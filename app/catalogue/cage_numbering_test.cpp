/*
 * Plans and writes numberings of a fixture show of thirteen animals, then compares the complete
 * list of cages, written as form-position:cage, and the lock flag. Comparing the full list also
 * shows that animals outside a range keep what they had. The animal 106-1 stays at 0 in these
 * lists because its department lies outside even the widest range. The later tests take the
 * limits: an empty show, the largest cage number and a failure in the middle of writing.
 */
#include "app/catalogue/cage_numbering.h"

#include <gtest/gtest.h>

#include "app/catalogue/catalogue_test_support.h"
#include "app/catalogue/mixing.h"

namespace kw {
namespace {

using kwtest::TCatalogueSuite;
using CageList = std::vector<std::string>;

class CageNumberingTest : public TCatalogueSuite {
 protected:
  // The returned plan was made before the write, so its left_out and collisions describe the show
  // as it was then.
  TNumberingPlan Number(const TNumberingRange& range, int start) {
    TCageNumbering numbering(Engine());
    TNumberingPlan plan = numbering.Plan(range, start);
    numbering.Write(plan);
    return plan;
  }
  static TNumberingRange Department(const std::string& abt) {
    TNumberingRange range;
    // Equal bounds pick one department; group, breed and colour keep their full default ranges.
    range.abt_von = range.abt_bis = abt;
    return range;
  }
};

// Worked out by hand from the fixture: the catalogue order runs department 1 (class of six,
// colour 013, group 150), then department 2 (group 100 before group 150); 106 has no department.
TEST_F(CageNumberingTest, WholeShowInCatalogueOrderFromTheStartAndCountsWhatItLeavesOut) {
  const TNumberingPlan plan = Number(TNumberingRange{}, 1);
  EXPECT_TRUE(plan.whole_show);
  // Thirteen rows in the show less the twelve planned.
  EXPECT_EQ(plan.left_out, 1);
  EXPECT_EQ(Cages(), (CageList{"101-1:1", "101-2:2", "101-3:3", "101-4:11", "102-1:4", "102-2:5", "102-3:7", "103-1:6",
                            "104-1:8", "104-2:10", "105-1:9", "105-2:12", "106-1:0"}));
  EXPECT_EQ(Flag(), "J");

  PutFixture();
  Number(TNumberingRange{}, 501);
  EXPECT_EQ(Cages(), (CageList{"101-1:501", "101-2:502", "101-3:503", "101-4:511", "102-1:504", "102-2:505", "102-3:507",
                            "103-1:506", "104-1:508", "104-2:510", "105-1:509", "105-2:512", "106-1:0"}));
}

TEST_F(CageNumberingTest, MixedOrderGivesTheCagesOfTheMixedClass) {
  // Mixing has to come before the numbering, which follows the order it finds.
  TMixing(Engine()).Run(1, {});
  Number(TNumberingRange{}, 1);
  // Class of six, one tier: 101, 102, 103, 101, 101, 102.
  EXPECT_EQ(Cages(), (CageList{"101-1:1", "101-2:4", "101-3:5", "101-4:11", "102-1:2", "102-2:6", "102-3:7", "103-1:3",
                            "104-1:8", "104-2:10", "105-1:9", "105-2:12", "106-1:0"}));
  // Starts again from the fixture, so the second mixing does not build on the first.
  PutFixture();
  TMixing(Engine()).Run(2, {});
  Number(TNumberingRange{}, 1);
  // Two tiers: 101, 101, 102, 102, 103, 101.
  EXPECT_EQ(Cages(), (CageList{"101-1:1", "101-2:2", "101-3:6", "101-4:11", "102-1:3", "102-2:4", "102-3:7", "103-1:5",
                            "104-1:8", "104-2:10", "105-1:9", "105-2:12", "106-1:0"}));
}

TEST_F(CageNumberingTest, PartialRangeNumbersOnlyItsRowsAndFindsNumbersCarriedOutside) {
  Number(TNumberingRange{}, 1);
  TCageNumbering numbering(Engine());
  const TNumberingPlan free_numbers = numbering.Plan(Department("2"), 100);
  EXPECT_FALSE(free_numbers.whole_show);
  EXPECT_EQ(free_numbers.collisions, 0);
  numbering.Write(free_numbers);
  // Department 2 holds 104-2, 101-4 and 105-2, which take 100 to 102 in catalogue order; the
  // others keep their first numbers.
  EXPECT_EQ(Cages(), (CageList{"101-1:1", "101-2:2", "101-3:3", "101-4:101", "102-1:4", "102-2:5", "102-3:7", "103-1:6",
                            "104-1:8", "104-2:100", "105-1:9", "105-2:102", "106-1:0"}));
  // Cages 5 to 7 are carried by three animals of department 1.
  EXPECT_EQ(numbering.Plan(Department("2"), 5).collisions, 3);
  // Its own old numbers are no collision.
  EXPECT_EQ(numbering.Plan(Department("2"), 101).collisions, 0);
}

TEST_F(CageNumberingTest, RangeIsABoxPerLevel) {
  TNumberingRange box;
  box.gruppe_von = "100";
  box.gruppe_bis = "200";
  box.rasse_von = "005";
  box.rasse_bis = "010";
  // Department and colour stay open, and three animals lie within both the group and the breed
  // bounds. They get 1 to 3.
  Number(box, 1);
  // Group 150 breed 020 (105-1) is left out although it lies between 100/005 and 200/010.
  EXPECT_EQ(Cages(), (CageList{"101-1:0", "101-2:0", "101-3:0", "101-4:2", "102-1:0", "102-2:0", "102-3:0", "103-1:0",
                            "104-1:0", "104-2:1", "105-1:0", "105-2:3", "106-1:0"}));
}

TEST_F(CageNumberingTest, EmptyShowSetsTheLock) {
  Run("delete from AUSPOS");
  TCageNumbering numbering(Engine());
  EXPECT_FALSE(numbering.IsNumbered());
  // An empty plan is refused for a partial range only, so the whole show without animals passes
  // and Write still sets the lock.
  const TNumberingPlan plan = Number(TNumberingRange{}, 1);
  EXPECT_TRUE(plan.rows.empty());
  EXPECT_TRUE(numbering.IsNumbered());
}

TEST_F(CageNumberingTest, NumbersRunFrom1ToTheLargestCageNumber) {
  TCageNumbering numbering(Engine());
  // The last start is one too high: 2147483637 - 1 + 12 = 2147483648, just beyond a 32-bit cage
  // number.
  for (int start : {0, -5, 2147483637}) {
    const TNumberingPlan plan = numbering.Plan(TNumberingRange{}, start);
    EXPECT_TRUE(plan.Problem()) << start;
    EXPECT_THROW(numbering.Write(plan), rtl::Exception) << start;
  }
  // The refusal comes before the transaction, so the lock is untouched as well.
  EXPECT_EQ(Flag(), "N");
  // One lower fits exactly: 2147483636 - 1 + 12 = 2147483647.
  numbering.Write(numbering.Plan(TNumberingRange{}, 2147483636));
  EXPECT_EQ(Rows("select max(KEY3_KAEFIGNR) as M from AUSPOS").at(0).at(0), "2147483647");
}

TEST_F(CageNumberingTest, FailureAtAnyWriteLeavesCagesAndLockAsTheyWere) {
  const CageList before = Cages();
  TCageNumbering numbering(Failing());
  // One plan serves all rounds, since a failed write leaves the show it was made from unchanged.
  const TNumberingPlan plan = numbering.Plan(TNumberingRange{}, 1);
  for (int k : {1, 6, 12, 13}) {  // the first, a middle and the last row, then the lock
    Failing().FailAt(k);
    EXPECT_THROW(numbering.Write(plan), rtl::Exception) << k;
    EXPECT_EQ(Cages(), before) << k;
    EXPECT_EQ(Flag(), "N") << k;
  }
  // With 0 no write fails, and the same plan then goes through on the same executor after four
  // failed attempts.
  Failing().FailAt(0);
  numbering.Write(plan);
  EXPECT_EQ(Flag(), "J");
}

}  // namespace
}  // namespace kw
