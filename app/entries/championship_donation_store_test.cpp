/*
 * Checks the championship and donation stores directly against the test database, without any
 * window: numbering, the stored values, and that a failed call changes nothing.
 */
#include <gtest/gtest.h>

#include "app/entries/championship_store.h"
#include "app/entries/donation_store.h"
#include "app/entries/entries_test_support.h"

namespace kw {
namespace {

using ChampionshipStoreTest = kwtest::TEntriesSuite;
using DonationStoreTest = kwtest::TEntriesSuite;

// The leading 0 is the position number, which Insert ignores and assigns itself.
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
  // Fails the pass at a different point in each round. The store must roll back whatever was done
  // before, so entry 1 is still there and entry 2 is still "LM".
  for (int fail_at : {1, 2, 3}) {
    Executor().FailAt(fail_at);
    EXPECT_ANY_THROW(store.Finish(401, rows, fees));
    EXPECT_EQ(store.Load(401).size(), 3u);
    EXPECT_EQ(store.Load(401)[1].art, "LM");
  }
  Executor().FailAt(0);
  // "JM" costs 0,50 and "SM" 2,00; the deleted entry adds nothing, which makes 2,50.
  EXPECT_FLOAT_EQ(store.Finish(401, rows, fees), 0.5f + 2.0f);
  EXPECT_EQ(Rows("select POSNR, ART, MSTR_DM from AUSMSTR where AUSNR = 401 order by POSNR"),
            (std::vector<TSqlRow>{{"2", "JM", "0,5"}, {"3", "SM", "2"}}));
  // After the deletion the next entry takes the highest number + 1, not a kept one.
  EXPECT_EQ(store.Insert(401, Entry("DM"), 2.0f), 4);
  Executor().FailAt(1);
  EXPECT_ANY_THROW(store.Insert(401, Entry("DM"), 2.0f));
  EXPECT_EQ(store.Load(401).size(), 3u);
  Run("delete from AUSMSTR where AUSNR = 401");
}

TEST_F(DonationStoreTest, InsertUpdateDelete) {
  // Starts from an empty table, since the fixed ids 1 and 2 below depend on it.
  Run("delete from ABWPREISGELD");
  TDonationStore store(Executor());
  TDonation d;
  d.bez = "SE";
  d.wert = 5.0f;
  d.anzahl = 2;
  d.text = "Italiener";
  EXPECT_EQ(store.Insert(501, "Huhn Hanna", d), 1);
  d.abt = "J";
  d.schluessel = "030010000";
  EXPECT_EQ(store.Insert(501, "Huhn Hanna", d), 2);
  auto list = store.List(501);
  ASSERT_EQ(list.size(), 2u);
  // The first donation was inserted without a department or key and comes back with "S" and nine
  // zeros; the second keeps the values it was given.
  EXPECT_EQ(list[0].abt, "S");
  EXPECT_EQ(list[0].schluessel, "000000000");
  EXPECT_EQ(list[1].schluessel, "030010000");
  list[1].anzahl = 3;
  store.Update(501, "Huhn Hanna", list[1]);
  EXPECT_EQ(store.Read(2)->anzahl, 3);
  EXPECT_EQ(store.Read(2)->abt, "J");
  // The update leaves the exhibitor's name in place and both number columns at 0.
  EXPECT_EQ(Rows("select ABWSOVNR, ABWVERGEBEN, ABWNAME from ABWPREISGELD where ABWID = 2"),
            (std::vector<TSqlRow>{{"0", "0", "Huhn Hanna"}}));
  // A failed delete must leave the donation readable; the same call succeeds once failures are
  // off.
  Executor().FailAt(1);
  EXPECT_ANY_THROW(store.Delete(1));
  EXPECT_TRUE(store.Read(1));
  Executor().FailAt(0);
  store.Delete(1);
  EXPECT_FALSE(store.Read(1));
  store.Delete(2);
}

}  // namespace
}  // namespace kw
