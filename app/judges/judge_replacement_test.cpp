/*
 * Replaces judge 1 by judge 2 on a small show and compares the tables before and after. One test
 * follows the rows to their new owner, the other proves that refusals and engine failures leave
 * the same data behind. Both build on the fixture's SetUp, and State gives the second test its
 * text to compare.
 */
#include "app/judges/judge_replacement.h"

#include <gtest/gtest.h>

#include "app/judges/judges_test_support.h"
#include "app/judges/prize_prefill.h"

namespace kw {
namespace {

// Twenty cages of a single breed are shared by judges 1 and 3, ten each. Judge 2 is in the
// register without an assignment, which makes him the one acceptable replacement.
class JudgeReplacementTest : public kwtest::TJudgesSuite {
 protected:
  void SetUp() override {
    TJudgesSuite::SetUp();
    TAssignmentStore store(Executor());
    store.PrepareTables();
    Animals(1, 20, "1 010 020 030");
    Judge(1, "Alt", "Albert");
    Judge(2, "Neu", "Norbert");
    Judge(3, "Fest", "Frieda");
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Alt Albert', 1, 10, 1)");
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Fest Frieda', 11, 20, 3)");
    // Rebuild needs the ranges inserted above, and the prize pre-fill after it needs the judges'
    // assignment.
    store.Rebuild();
    TPrizePrefill(Executor()).Run({"8", "8", {}});
    Donated(1, "SE", 2, 0, "000 000 000", 1, 1);
    // Gives one slot a PRP_ABWID, so the first test can follow this row from 0001012 to 0002012.
    Run("update PRPREISE set PRP_BEZ = 'SE', PRP_ANZAHL = 1, PRP_ABWID = 1 where PRP_ID = '0001012'");
  }
  // Joins the five tables that a replacement writes to into one text. Rows are separated by | and
  // tables by #, so a single comparison covers them.
  std::string State() {
    return Joined("select * from PREINT order by KAEFIG_VON") + "#" +
           Joined("select PRV_PRID, PRV_NAME, PRV_NUMMERN from PRVERPFLICHTET order by PRV_PRID") + "#" +
           Joined("select * from PRPREISE order by PRP_ID") + "#" + Joined("select * from PRBRASSEN order by PRB_ID") + "#" +
           Joined("select PR_NAME, COUNT(*) as N from AUSPOS group by PR_NAME");
  }
};

TEST_F(JudgeReplacementTest, MovesTheWholeOrderInOneStep) {
  // Id and judge number are left out because they must change. The order still matches, since only
  // the common prefix of the ids is replaced.
  const std::string old_slots = Joined("select PRP_ABWID, PRP_ANZAHL, PRP_BEZ, PRP_TEXT from PRPREISE where PRP_PRID = 1 order by PRP_ID");
  const TReplacementResult result = TJudgeReplacement(Executor()).Replace(1, "Alt Albert", {{1, 10}}, 2);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.message, "der Preisrichter Alt Albert\nwurde gelöscht und durch\nden Preisrichter Neu Norbert ersetzt");
  EXPECT_EQ(Joined("select PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID from PREINT order by KAEFIG_VON"),
            "Neu Norbert,1,10,2|Fest Frieda,11,20,3");
  EXPECT_EQ(Joined("select PRV_PRID, PRV_NAME, PRV_NUMMERN from PRVERPFLICHTET order by PRV_PRID"),
            "2,Neu Norbert,10|3,Fest Frieda,10");
  EXPECT_EQ(Joined("select PRP_ABWID, PRP_ANZAHL, PRP_BEZ, PRP_TEXT from PRPREISE where PRP_PRID = 2 order by PRP_ID"), old_slots);
  EXPECT_EQ(Column("select PRP_ID from PRPREISE where PRP_ABWID = 1"), (std::vector<std::string>{"0002012"}));
  EXPECT_TRUE(Rows("select * from PRPREISE where PRP_PRID = 1").empty());
  // Both judges have the same breed, so the ids differ only in the first four digits.
  EXPECT_EQ(Joined("select PRB_ID, PRB_ANZAHL from PRBRASSEN order by PRB_ID"), "00021010020030,10|00031010020030,10");
  EXPECT_EQ(Joined("select PR_NAME, COUNT(*) as N from AUSPOS group by PR_NAME order by PR_NAME"), "Fest Frieda,10|Neu Norbert,10");
  // The donated prize keeps the old judge as its last receiver.
  EXPECT_EQ(Joined("select ABWDRUFO from ABWPREISGELD"), "1");
  // A rebuild afterwards gives the same assignment.
  const std::string after = State();
  TAssignmentStore(Executor()).Rebuild();
  EXPECT_EQ(Joined("select PRV_PRID, PRV_NAME, PRV_NUMMERN from PRVERPFLICHTET order by PRV_PRID"),
            "2,Neu Norbert,10|3,Fest Frieda,10");
}

TEST_F(JudgeReplacementTest, RefusesWithoutChangingAnything) {
  const std::string before = State();
  TJudgeReplacement replacement(Executor());
  EXPECT_EQ(replacement.Replace(1, "Alt Albert", {}, 2).message,
            "zum Ersetzen zuerst den Preisrichter mit seiner Einteilung suchen");
  EXPECT_EQ(replacement.Replace(0, "", {{1, 10}}, 2).message,
            "zum Ersetzen zuerst den Preisrichter mit seiner Einteilung suchen");
  // Number 0 is not in the register, so Find returns nothing.
  EXPECT_FALSE(replacement.Replace(1, "Alt Albert", {{1, 10}}, 0).ok);  // search cancelled
  EXPECT_EQ(replacement.Replace(1, "Alt Albert", {{1, 10}}, 1).message, "der neue Preisrichter ist derselbe wie der bisherige");
  // Judge 3 owns cages 11 to 20, so the probe of PREINT already refuses him.
  EXPECT_EQ(replacement.Replace(1, "Alt Albert", {{1, 10}}, 3).message,
            "der Preisrichter Fest Frieda\nist bereits eingeteilt und kann nicht als Ersatz gewählt werden");
  EXPECT_EQ(State(), before);
  // An engine failure at any later statement rolls every step back.
  for (int fail_at : {1, 2, 4, 35, 36, 38}) {
    // The count is set anew on each pass, putting the failure at an early read or a late write.
    Executor().FailAt(fail_at);
    EXPECT_THROW(replacement.Replace(1, "Alt Albert", {{1, 10}}, 2), rtl::Exception) << fail_at;
    // As the state is back to the first one, the next pass starts from the same rows.
    EXPECT_EQ(State(), before) << fail_at;
  }
}

}  // namespace
}  // namespace kw
