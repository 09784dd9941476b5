/*
 * Checks the rules of the score entry and the reads and writes of its store against a test
 * database. Three tests run the pure functions on typed keys, prize digits, flags, grid places and
 * the prize table. The others add animals, go through TScoreStore and mostly read AUSPOS back with
 * a select of their own, so that a wrong write shows even where the store's reads would agree with
 * it. Steps within a store test build on one another and keep their order.
 */
#include "app/judging/score_entry.h"

#include <gtest/gtest.h>

#include <tuple>

#include "app/judging/judging_test_support.h"

namespace kw {
namespace {

// Points depend on the grade as well as on the field: "0" with "b " gives 90, while "l" also
// leaves "0" in the field but gives 0 points. The strings are compared whole, so the trailing
// blank of "b ", "g ", "v " and "u " counts. Case counts too: "l" is a key, "L" is refused.
TEST(ScoreEntryRules, KeyTable) {
  struct Case {
    char key;
    bool valid;
    const char* note;
    const char* field;
    int points;
  };
  for (const Case& c : std::initializer_list<Case>{{'0', true, "b ", "0", 90},
                                                   {'1', true, "g ", "1", 91},
                                                   {'2', true, "g ", "2", 92},
                                                   {'3', true, "sg", "3", 93},
                                                   {'4', true, "sg", "4", 94},
                                                   {'5', true, "sg", "5", 95},
                                                   {'6', true, "hv", "6", 96},
                                                   {'7', true, "v ", "7", 97},
                                                   {'l', true, "l.", "0", 0},
                                                   {'m', true, "uM", "0", 0},
                                                   {'n', true, "na", "0", 0},
                                                   {'o', true, "oB", "0", 0},
                                                   {'u', true, "u ", "0", 0},
                                                   {'e', true, " ", "0", 0},
                                                   {'8', false, "", "", 0},
                                                   {'L', false, "", "", 0},
                                                   {'x', false, "", "", 0}}) {
    SCOPED_TRACE(c.key);
    const TScoreKey k = ScoreKey(c.key);
    EXPECT_EQ(k.valid, c.valid);
    EXPECT_EQ(k.note, c.note);
    EXPECT_EQ(k.points_field, c.field);
    // Checked for refused keys too: a mistyped key must not pass for the one that empties the
    // prize and the flag.
    EXPECT_EQ(k.clears, c.key == 'e');
    // A refused key has no grade from which points could follow.
    if (c.valid) {
      EXPECT_EQ(ScorePoints(k.points_field, k.note), c.points);
    }
  }
}

// The prize digit is matched against the whole text: "5" gives "E", "55" gives nothing.
TEST(ScoreEntryRules, PrizeDigitsFlagsAndGrid) {
  EXPECT_EQ(PrizeForDigit("5"), "E");
  EXPECT_EQ(PrizeForDigit("9"), "SZ");
  EXPECT_EQ(PrizeForDigit("4"), std::nullopt);
  EXPECT_EQ(PrizeForDigit("55"), std::nullopt);
  EXPECT_EQ(StoredFlag("k"), "f.Kl.");
  EXPECT_EQ(ShownFlag("k"), "fK");
  // StoredFlag does not refuse an unknown letter but turns it into the blank flag; telling the
  // user is left to FlagAllowed.
  EXPECT_EQ(StoredFlag("x"), " ");
  EXPECT_FALSE(FlagAllowed("x"));
  EXPECT_TRUE(FlagAllowed(""));
  // Row 21 opens the second block, row 41 the third.
  EXPECT_EQ(GridPlace(0).row, 1);
  EXPECT_EQ(GridPlace(20).row, 1);
  EXPECT_EQ(GridPlace(20).column, 7);
  EXPECT_EQ(GridPlace(59).row, 20);
  EXPECT_EQ(GridPlace(59).column, 14);
}

// Seventeen of the twenty names stay empty here. The empty prize passes, but " " does not: names
// are compared without trimming, which also refuses "E " beside "E".
TEST(ScoreEntryRules, PrizeCheck) {
  TScorePrizeTable table;
  table.names[0] = "E";
  table.names[1] = "Z";
  table.names[5] = "BAND";
  struct Case {
    const char* prize;
    int number, from, to;
    bool accepted;
  };
  // Both ends of the object range belong to it: 100 and 110 pass, 111 does not. A zero at either
  // end switches the range off, so 5 is refused for 0 to 110 although it lies between the two.
  for (const Case& c : std::initializer_list<Case>{{"", 0, 0, 0, true},
                                                   {"BAND", 0, 0, 0, true},
                                                   {"band", 0, 0, 0, false},
                                                   {"E ", 0, 0, 0, false},
                                                   {" ", 0, 0, 0, false},
                                                   {"VPR", 105, 100, 110, true},
                                                   {"VPR", 100, 100, 110, true},
                                                   {"VPR", 110, 100, 110, true},
                                                   {"VPR", 111, 100, 110, false},
                                                   {"VPR", 5, 0, 110, false},
                                                   {"VPR", 5, 1, 0, false}}) {
    SCOPED_TRACE(std::string(c.prize) + " " + std::to_string(c.number));
    table.object_from = c.from;
    table.object_to = c.to;
    EXPECT_EQ(table.Accepts(c.prize, c.number), c.accepted);
  }
}

using ScoreStoreTest = kwtest::TJudgingSuite;

// Three saves on cage 2 take the returned change through +1 (first grade), 0 (a grade over a
// grade) and -1 (back to the blank grade). The letter is handed back as LoadList gave it, because
// Save locates the row by it.
TEST_F(ScoreStoreTest, SavesAndRestoresTheNotJudgedState) {
  AddCages(3);
  TScoreStore store(Executor());
  EXPECT_EQ(store.JudgedCount(), 0);
  const auto list = store.LoadList(1, 3);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].judge, "Huber Hans");
  // "5", "5", Enter.
  const TScoreKey k = ScoreKey('5');
  EXPECT_EQ(store.Save({2, list[1].letter, ScorePoints(k.points_field, k.note), k.note, *PrizeForDigit("5"), 0, " "}),
            1);
  EXPECT_EQ(Rows("select NOTE, PUNKTE, PREIS, PREISNR, F_KLASSE from AUSPOS where KEY3_KAEFIGNR = 2"),
            (std::vector<TSqlRow>{{"sg", "95", "E", "0", " "}}));
  EXPECT_EQ(store.JudgedCount(), 1);
  // Typed afresh with a wrong-class flag: the count stays.
  EXPECT_EQ(store.Save({2, list[1].letter, 94, "sg", "", 0, StoredFlag("k")}), 0);
  EXPECT_EQ(Value("select F_KLASSE from AUSPOS where KEY3_KAEFIGNR = 2"), "f.Kl.");
  // The prize went in as "" and is read back as one blank, the same value the row held before it
  // was judged.
  EXPECT_EQ(Value("select PREIS from AUSPOS where KEY3_KAEFIGNR = 2"), " ");
  // "e" and "Ja": back to the not-judged state.
  const TScoreKey e = ScoreKey('e');
  // Here ScorePoints gives 0 for the blank grade. It is the blank NOTE, not the 0 points, that
  // takes the animal out of the count: "l" also has 0 points and counts as judged.
  EXPECT_EQ(store.Save({2, list[1].letter, ScorePoints(e.points_field, e.note), e.note, " ", 0, " "}), -1);
  EXPECT_EQ(Rows("select NOTE, PUNKTE, PREIS, PREISNR, F_KLASSE from AUSPOS where KEY3_KAEFIGNR = 2"),
            (std::vector<TSqlRow>{{" ", "0", " ", "0", " "}}));
  EXPECT_EQ(store.OpenCages().size(), 3u);
}

TEST_F(ScoreStoreTest, ListReadsOneRowMoreThanItShows) {
  // Cages 1 to 60 with a letter at 30: 61 rows in a range of 60 numbers.
  AddCages(60);
  kwtest::TAnimal b;
  b.posnr = 99;
  b.cage = 30;
  b.letter = "a";
  Add(b);
  TScoreStore store(Executor());
  // 59 numbers and 30a make 60 rows, exactly a full list. With cage 60 there are 61, the limit
  // plus one, by which a caller knows that the range is too long.
  EXPECT_EQ(store.LoadList(1, 59).size(), 60u);
  EXPECT_EQ(store.LoadList(1, 60).size(), 61u);
  const auto list = store.LoadList(29, 31);
  ASSERT_EQ(list.size(), 4u);
  // The blank letter sorts ahead of "a", so the rows are 29, 30, 30a, 31.
  EXPECT_EQ(list[2].cage, 30);
  EXPECT_EQ(list[2].letter, "a");
  EXPECT_TRUE(store.LoadList(500, 510).empty());
}

// A show numbered by hand before cages were checked: forms 15 and 16 both in cage 59.
TEST_F(ScoreStoreTest, ACageTwoAnimalsShareIsNamedAndNeitherIsWritten) {
  kwtest::TAnimal a;
  for (const auto& [ausnr, cage, letter] : std::vector<std::tuple<int, int, std::string>>{
           {15, 58, " "}, {15, 59, " "}, {16, 59, " "}, {16, 60, "a"}, {17, 60, "a"}, {17, 60, "b"}, {18, 61, "a"}}) {
    a.ausnr = ausnr;
    // Gives the animals of one form different positions: 60a becomes 600 + 97 = 697 and 60b 698,
    // both in form 17. The two animals of a shared cage get the same position but differ in their
    // form.
    a.posnr = cage * 10 + letter[0];
    a.cage = cage;
    a.letter = letter;
    Add(a);
  }
  TScoreStore store(Executor());
  // Number and letter together make the cage: 60a is held by forms 16 and 17 and is named once,
  // while 60b has one animal and is not named.
  EXPECT_EQ(SharedCages(store.LoadList(58, 61)), (std::vector<std::string>{"59", "60a"}));
  EXPECT_TRUE(SharedCages(store.LoadList(60, 60)).size() == 1);
  EXPECT_TRUE(SharedCages(store.LoadList(61, 62)).empty());
  for (const auto& [cage, letter] : std::vector<std::pair<int, std::string>>{{59, " "}, {60, "a"}}) {
    try {
      store.Save({cage, letter, 95, "sg", "E", 0, " "});
      ADD_FAILURE() << "a shared cage was written";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), "Käfig-Nummer " + CageName(cage, letter) + " ist mehrfach vergeben");
    }
  }
  EXPECT_EQ(store.JudgedCount(), 0);
  // The two refused saves leave the store usable: the next one, for a cage with a single animal,
  // is written.
  EXPECT_EQ(store.Save({58, " ", 95, "sg", "E", 0, " "}), 1);
}

TEST_F(ScoreStoreTest, AFailedWriteLeavesTheCageAsItWas) {
  AddCages(2);
  TScoreStore store(Executor());
  Executor().FailAt(1);
  EXPECT_THROW(store.Save({1, " ", 97, "v ", "E", 0, " "}), rtl::Exception);
  Executor().FailAt(0);
  // Grade, points and prize are read together, so a row written in part would show.
  EXPECT_EQ(Rows("select NOTE, PUNKTE, PREIS from AUSPOS where KEY3_KAEFIGNR = 1"),
            (std::vector<TSqlRow>{{" ", "0", " "}}));
  // A cage without a row is reported and nothing is inserted.
  try {
    store.Save({7, "b", 97, "v ", "E", 0, " "});
    ADD_FAILURE() << "a missing cage was saved";
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Käfig-Nr. 7b ist nicht im Katalog");
  }
  EXPECT_EQ(Value("select count(*) from AUSPOS"), "2");
}

}  // namespace
}  // namespace kw
