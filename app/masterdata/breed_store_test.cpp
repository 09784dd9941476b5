/*
 * Runs TBreedStore against the suite's breed file and checks the result through the store's own
 * reads or direct selects. Executor().FailAt(n) makes the n-th write from then on fail, which lets
 * the tests break a transaction at a chosen statement and compare the stored rows with those
 * before. FailAt(0) switches this off again. Breeds that a test adds are deleted at its end.
 */
#include "app/masterdata/breed_store.h"

#include <gtest/gtest.h>

#include "app/masterdata/breed_test_support.h"

namespace kw {
namespace {

using BreedStoreTest = kwtest::TBreedSuite;

// Joins key and name to one string each, so a single comparison covers keys, names and order.
std::vector<std::string> Keys(const std::vector<TColour>& colours) {
  std::vector<std::string> keys;
  for (const auto& c : colours) keys.push_back(c.colour + " " + c.name);
  return keys;
}

TEST_F(BreedStoreTest, ReadsTheSampleStandard) {
  TBreedStore store(Executor());
  EXPECT_EQ(store.GroupName("030"), "Hühner");
  EXPECT_EQ(store.GroupName("999"), std::nullopt);
  const auto breed = store.FindBreed("030", "010");
  ASSERT_TRUE(breed);
  EXPECT_EQ(breed->name, "Italiener");
  EXPECT_EQ(breed->cage_size, "060");
  EXPECT_EQ(Keys(store.Colours("020", "020")), (std::vector<std::string>{"010 forellenfarbig", "020 wildfarbig"}));
  // The breed holds "010" and "020", so "030" follows; the pair "077", "077" in the next check has
  // no colours and starts at "010".
  EXPECT_EQ(store.NextColourKey("020", "020").key, "030");
  EXPECT_EQ(store.NextColourKey("077", "077").key, "010");
}

TEST_F(BreedStoreTest, SavesUpdatesAndDeletes) {
  TBreedStore store(Executor());
  store.SaveBreed({"040", "500", "Zwerg-Test", "Bem", "040", ""});
  // The same keys a second time take the update branch of SaveBreed.
  store.SaveBreed({"040", "500", "Zwerg-Testrasse", "", "045", ""});
  EXPECT_EQ(store.FindBreed("040", "500")->name, "Zwerg-Testrasse");
  EXPECT_EQ(store.FindBreed("040", "500")->cage_size, "045");
  store.SaveColour({"040", "500", "010", "weiß", ""});
  store.SaveColour({"040", "500", "010", "schwarz", "selten"});
  store.SaveColour({"040", "500", "020", "blau", ""});
  EXPECT_EQ(Keys(store.Colours("040", "500")), (std::vector<std::string>{"010 schwarz", "020 blau"}));
  EXPECT_EQ(store.FindColour("040", "500", "010")->remark, "selten");
  store.DeleteColour("040", "500", "010");
  EXPECT_EQ(Keys(store.Colours("040", "500")), (std::vector<std::string>{"020 blau"}));
  // Colour "020" is still stored here, so the HasColours check below shows that the breed's
  // colours go with it.
  store.DeleteBreed("040", "500");
  EXPECT_FALSE(store.FindBreed("040", "500"));
  EXPECT_FALSE(store.HasColours("040", "500"));
}

TEST_F(BreedStoreTest, CopyIsAllOrNothing) {
  TBreedStore store(Executor());
  const TBreed source = *store.FindBreed("020", "020");  // Laufenten, two colours
  // The engine fails at the second colour, then at the breed row: nothing of the copy stays.
  for (int fail_at : {2, 3}) {
    // The copy writes three rows: colours as 1 and 2, the breed as 3.
    Executor().FailAt(fail_at);
    EXPECT_THROW(store.CopyBreed(source, {"020", "030", "Zwerg-Laufenten", "", "060", ""}), rtl::Exception);
    EXPECT_TRUE(Rows("select * from FARBE where FARBE_KEY1_RASSE = '030' and FARBE_KEY1_GRUPPE = '020'").empty());
    EXPECT_TRUE(Rows("select * from RASSE where RASSE_KEY1_RASSE = '030' and RASSE_KEY1_GRUPPE = '020'").empty());
  }
  // A real engine failure: the copy's key is taken by a breed without colours, so the colours
  // go in and the breed row fails on its key.
  Executor().FailAt(0);
  // Inserted directly, so that the breed exists with no colours and the colour inserts of the copy
  // meet no taken key.
  Run("insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE) values ('020', '040', 'belegt')");
  EXPECT_ANY_THROW(store.CopyBreed(source, {"020", "040", "Kopie", "", "060", ""}));
  EXPECT_FALSE(store.HasColours("020", "040"));
  EXPECT_EQ(store.FindBreed("020", "040")->name, "belegt");
  Run("delete from RASSE where RASSE_KEY1_GRUPPE = '020' and RASSE_KEY1_RASSE = '040'");

  // The same copy as in the loop now succeeds, which also shows that the failed attempts left no
  // row on its keys.
  store.CopyBreed(source, {"020", "030", "Zwerg-Laufenten", "", "060", ""});
  EXPECT_EQ(Keys(store.Colours("020", "030")), (std::vector<std::string>{"010 forellenfarbig", "020 wildfarbig"}));
  EXPECT_EQ(store.FindBreed("020", "030")->name, "Zwerg-Laufenten");
  store.DeleteBreed("020", "030");
}

TEST_F(BreedStoreTest, ReplacingColoursKeepsTheOldOnAnyFailure) {
  TBreedStore store(Executor());
  store.SaveBreed({"051", "500", "Tauben", "", "040", ""});
  // The keys run in steps of five up to 600 and so stay within three digits.
  for (int i = 1; i <= 120; ++i) store.SaveColour({"051", "500", ThreeDigitKey(i * 5), "Farbe " + std::to_string(i), ""});
  const auto before = Keys(store.Colours("051", "500"));
  ASSERT_EQ(before.size(), 120u);
  std::vector<TColourRow> rows;
  // The rows are built in reverse, so numbering by 1 gives "Farbe 120" the key "001" and "Farbe 1"
  // the key "120".
  for (int i = 120; i >= 1; --i) rows.push_back({"Farbe " + std::to_string(i), ""});
  NumberColours(rows, 1);
  // After the delete, amid the inserts, at the breed row: the old colours stay.
  for (int fail_at : {2, 60, 122}) {
    // Write 1 is the delete, 2 to 121 are the inserts and 122 is the update of the breed. The
    // value 2 therefore fails on the first insert, when the old colours are already deleted inside
    // the transaction.
    Executor().FailAt(fail_at);
    EXPECT_THROW(store.ReplaceColours({"051", "500", "Tauben", "", "040", ""}, rows), rtl::Exception);
    EXPECT_EQ(Keys(store.Colours("051", "500")), before);
  }
  Executor().FailAt(0);
  // Each row is given as name, then key.
  std::vector<TColourRow> twice = {{"weiß", "010"}, {"rot", "010"}};
  try {
    store.ReplaceColours({"051", "500", "Tauben", "", "040", ""}, twice);
    // Reached only when no exception came, which would otherwise let the test pass unnoticed.
    ADD_FAILURE() << "a key given twice was stored";
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Farbschlüssel rot schon vergeben");
  }
  EXPECT_EQ(Keys(store.Colours("051", "500")), before);
  // No cap on the rows: all 120 are stored in the new order.
  store.ReplaceColours({"051", "500", "Tauben neu", "", "041", ""}, rows);
  const auto after = store.Colours("051", "500");
  ASSERT_EQ(after.size(), 120u);
  EXPECT_EQ(after.front().colour + " " + after.front().name, "001 Farbe 120");
  EXPECT_EQ(after.back().colour + " " + after.back().name, "120 Farbe 1");
  EXPECT_EQ(store.FindBreed("051", "500")->name, "Tauben neu");
  EXPECT_EQ(store.FindBreed("051", "500")->cage_size, "041");
  store.DeleteBreed("051", "500");
}

TEST_F(BreedStoreTest, LatinNameOnlyForAnExistingBreed) {
  TBreedStore store(Executor());
  EXPECT_TRUE(store.SaveLatin("010", "010", "Anser anser f. domestica"));
  EXPECT_EQ(store.FindBreed("010", "010")->latin, "Anser anser f. domestica");
  EXPECT_FALSE(store.SaveLatin("010", "999", "Anser"));
  // The update is the only write of SaveLatin, so the first one has to fail.
  Executor().FailAt(1);
  EXPECT_ANY_THROW(store.SaveLatin("010", "010", "Anser"));
  EXPECT_EQ(store.FindBreed("010", "010")->latin, "Anser anser f. domestica");
}

}  // namespace
}  // namespace kw
