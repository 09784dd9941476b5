/*
 * Checks the championship store directly against the test database: position numbers, fees charged
 * on finishing, and rollback after a failure.
 */
#include "app/entries/championship_store.h"

#include <gtest/gtest.h>

#include "app/entries/entries_test_support.h"

namespace kw {
namespace {

using ChampionshipStoreTest = kwtest::TEntriesSuite;

// The leading 0 is a position number that Insert replaces with the next free one of the form.
TChampionshipEntry Entry(const char* art) {
  return {0, art, "030", "010", "020", "Italiener", "rebhuhnfarbig"};
}

TEST_F(ChampionshipStoreTest, NumbersStayUniqueAndFinishingCharges) {
  TChampionshipStore store(Executor());
  const TGebuehren fees = Fees();
  EXPECT_EQ(store.Insert(401, Entry("DM"), 2.0f), 1);
  EXPECT_EQ(store.Insert(401, Entry("LM"), 1.0f), 2);
  EXPECT_EQ(store.Insert(401, Entry("SM"), 2.0f), 3);
  // LM -> JM, SM kept (charged as DM), entry 1 deleted.
  const std::vector<TChampionshipRow> rows = {{1, true, "DM"}, {2, false, "JM"}, {3, false, "SM"}};
  // Each round breaks the pass at another point; all three rows must survive, and the second must
  // still be "LM" although it was to become "JM".
  for (int fail_at : {1, 2, 3}) {
    Executor().FailAt(fail_at);
    EXPECT_ANY_THROW(store.Finish(401, rows, fees));
    EXPECT_EQ(store.Load(401).size(), 3u);
    EXPECT_EQ(store.Load(401)[1].art, "LM");
  }
  Executor().FailAt(0);
  // 0,50 for "JM" and 2,00 for "SM"; the deleted "DM" is not charged.
  EXPECT_FLOAT_EQ(store.Finish(401, rows, fees), 0.5f + 2.0f);
  EXPECT_EQ(Rows("select POSNR, ART, MSTR_DM from AUSMSTR where AUSNR = 401 order by POSNR"),
            (std::vector<TSqlRow>{{"2", "JM", "0,5"}, {"3", "SM", "2"}}));
  // After the deletion the next entry takes the highest number + 1, not a kept one.
  EXPECT_EQ(store.Insert(401, Entry("DM"), 2.0f), 4);
  Executor().FailAt(1);
  EXPECT_ANY_THROW(store.Insert(401, Entry("DM"), 2.0f));
  // The failed insert left nothing behind: entries 2, 3 and 4 remain.
  EXPECT_EQ(store.Load(401).size(), 3u);
  Run("delete from AUSMSTR where AUSNR = 401");
}

}  // namespace
}  // namespace kw
