/*
 * Checks how prizes are shared out to judges: first the rounding of a single count, then whole
 * runs against a test database. The fixture fills the tables, a test runs TPrizePrefill on them,
 * and plain selects read PRPREISE and ABWPREISGELD back. A successful run must replace the old
 * slots and reset the donated prizes, while a refused or failing run must leave both tables as
 * they were.
 */
#include "app/judges/prize_prefill.h"

#include <gtest/gtest.h>

#include "app/judges/assignment_store.h"
#include "app/judges/judges_test_support.h"

namespace kw {
namespace {

// 5/80 is 0.0625, exact in binary, so 8 and 24 animals meet a true tie. 1/80 and 3/80 are not
// exact, and a product rounded to double could fall back on the tie: 40 × 1 would then give 0
// instead of 1, and 40 × 3 would give 2 instead of 1.
TEST(PrizeCountTest, FormsTheProductInExtendedPrecisionAndRoundsHalfToEven) {
  struct Case {
    int animals, per80, count;
  } cases[] = {
      {40, 1, 1},   // 40 × (1/80 as a double) lies a little above 0.5
      {120, 1, 2},  // 1.5 and a little: 2
      {8, 5, 0},    // exactly 0.5: to even
      {24, 5, 2},   // exactly 1.5: to even
      {40, 3, 1},   // 1.5 less a little
      {0, 3, 0},    {80, 0, 0}, {800, 7, 70},
  };
  for (const Case& c : cases) EXPECT_EQ(PrizeCount(c.animals, c.per80), c.count) << c.animals << " " << c.per80;
}

class PrizePrefillTest : public kwtest::TJudgesSuite {
 protected:
  // Judges 3, 12 and 5 get 40, 120 and no numbers. Their ranges are written before Rebuild so that
  // the assignment includes them.
  void SetUp() override {
    TJudgesSuite::SetUp();
    TAssignmentStore store(Executor());
    store.PrepareTables();
    Animals(1, 40, "1 010 020 030");
    Animals(41, 160, "1 010 020 040");
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Erster Ernst', 1, 40, 3)");
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Zweiter Zora', 41, 160, 12)");
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Nuller Norbert', 0, 0, 5)");
    store.Rebuild();
    // Starts with 2 pieces given and judge 12 as the last, so both a reset and a rollback are
    // visible.
    Donated(1, "SE", 3, 0, "000 000 000", 2, 12);
  }
  TPrefillInput Input(const std::string& e, const std::string& z) {
    TPrefillInput in{e, z, {}};
    in.lines[0] = {"VDTB", "VDT-Band", "1"};
    // The empty count is deliberate: a designation without a count is accepted and stored as 0.
    in.lines[1] = {"HM", "Hannover-Medaille", ""};
    return in;
  }
};

TEST_F(PrizePrefillTest, WritesThirtySlotsPerJudgeAndOpensTheDonatedPrizes) {
  Run("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_BEZ) values ('0099001', 99, 'alt')");
  std::vector<std::string> progress;
  const TPrefillResult result =
      TPrizePrefill(Executor()).Run(Input("1", "3"), [&](const std::string& name) { progress.push_back(name); });
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(progress, (std::vector<std::string>{"Erster Ernst", "Nuller Norbert", "Zweiter Zora"}));
  EXPECT_EQ(Column("select COUNT(*) as N from PRPREISE"), (std::vector<std::string>{"90"}));
  // An id is the judge in four digits and the slot in three. For judge 12, E is 120 × 1/80, a
  // little over 1.5, so 2, and Z is 120 × 3/80, about 4.5, so 4.
  EXPECT_EQ(Joined("select PRP_ID, PRP_BEZ, PRP_ANZAHL, PRP_TEXT from PRPREISE where PRP_BEZ <> '' order by PRP_ID"),
            "0003001,VDTB,1,VDT-Band|0003002,HM,0,Hannover-Medaille|0003011,E,1,|0003021,Z,1,|"
            "0005001,VDTB,1,VDT-Band|0005002,HM,0,Hannover-Medaille|0005011,E,0,|0005021,Z,0,|"
            "0012001,VDTB,1,VDT-Band|0012002,HM,0,Hannover-Medaille|0012011,E,2,|0012021,Z,4,");
  EXPECT_EQ(Joined("select ABWVERGEBEN, ABWDRUFO from ABWPREISGELD"), "0,0");
}

TEST_F(PrizePrefillTest, BadCountsChangeNothing) {
  Run("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_BEZ) values ('0099001', 99, 'alt')");
  TPrefillInput bad_line = Input("1", "1");
  bad_line.lines[2] = {"BM", "Band", "x"};
  TPrefillInput count_alone = Input("1", "1");
  count_alone.lines[3] = {"", "", "2"};
  const std::pair<TPrefillInput, std::string> cases[] = {
      {Input("", "1"), "die Anzahl der E- und Z-Preise je 80 Nummern muss erfasst werden"},
      {Input("1", "Z"), "die Anzahl der E- und Z-Preise je 80 Nummern muss eine Zahl sein"},
      {bad_line, "die Preis-Anzahl in Zeile 3 ist keine Zahl"},
      {count_alone, "Einträge in Zeile: 4 sind nicht plausibel"},
  };
  for (const auto& [input, message] : cases) {
    const TPrefillResult result = TPrizePrefill(Executor()).Run(input);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, message);
  }
  // An engine failure half-way rolls back the reset and the deletion as well.
  Executor().FailAt(40);
  EXPECT_THROW(TPrizePrefill(Executor()).Run(Input("1", "1")), rtl::Exception);
  // One check serves the refused inputs and the failed run alike, since they share the same
  // database.
  EXPECT_EQ(Joined("select PRP_ID, PRP_BEZ from PRPREISE"), "0099001,alt");
  EXPECT_EQ(Joined("select ABWVERGEBEN, ABWDRUFO from ABWPREISGELD"), "2,12");
}

}  // namespace
}  // namespace kw
