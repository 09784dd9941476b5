/*
 * Runs the commitment store against the test suite's database and compares the stored rows as
 * text, for both kinds of commitment.
 */
#include "app/judges/commitments.h"

#include <gtest/gtest.h>

#include "app/judges/judges_test_support.h"

namespace kw {
namespace {

using CommitmentsTest = kwtest::TJudgesSuite;

// Both kinds are filled before either is removed, so the test also shows that removing one leaves
// the other.
TEST_F(CommitmentsTest, InsertsOnlyWhenMissingAndDeletes) {
  TJudge judge;
  judge.id = 42;
  judge.surname = "Vogel";
  judge.first_name = "Vera";
  TCommitmentStore store(Executor());
  for (TCommitmentKind kind : {TCommitmentKind::kPre, TCommitmentKind::kWithoutOrder}) {
    EXPECT_FALSE(store.Has(kind, 42));
    store.Save(kind, judge);
    // Had the second save overwritten the row, "Anders" would appear in the comparisons below.
    judge.surname = "Anders";  // a second save leaves the stored row
    store.Save(kind, judge);
    judge.surname = "Vogel";
    EXPECT_TRUE(store.Has(kind, 42));
  }
  // The key is padded to seven digits, while the judge's number beside it stays 42; the trailing
  // commas are the three empty text columns.
  EXPECT_EQ(Joined("select * from PRVORVERPFLICHTET"), "0000042,42,0,Vogel,Vera,,,");
  EXPECT_EQ(Joined("select * from PROHNEAUFTRAG"), "42,Vogel,Vera,0,");
  store.Remove(TCommitmentKind::kPre, 42);
  EXPECT_FALSE(store.Has(TCommitmentKind::kPre, 42));
  EXPECT_TRUE(store.Has(TCommitmentKind::kWithoutOrder, 42));
  store.Remove(TCommitmentKind::kWithoutOrder, 42);
  store.Remove(TCommitmentKind::kWithoutOrder, 42);  // nothing to delete: no error
  EXPECT_FALSE(store.Has(TCommitmentKind::kWithoutOrder, 42));
  EXPECT_EQ(TCommitmentStore::AlreadyMessage(TCommitmentKind::kPre), "ist bereits vor-verpflichtet");
  EXPECT_EQ(TCommitmentStore::AlreadyMessage(TCommitmentKind::kWithoutOrder), "ist bereits end-verpflichtet");
}

}  // namespace
}  // namespace kw
