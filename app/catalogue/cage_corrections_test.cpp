/*
 * Runs the corrections on a fixture show numbered from 10 and reads the rows back with SQL, so the
 * expectations describe what is stored. Form 101 stands in cages 10, 11, 12 and 20, form 102 in
 * 13, 14 and 16, and 103-1 in 15. Engine() is the working executor, while Failing() raises at a
 * chosen write and shows that nothing of a broken correction remains. The last tests cover
 * RunCheck, first with rows built by hand and then with rows read from the numbered show.
 */
#include "app/catalogue/cage_corrections.h"

#include <gtest/gtest.h>

#include "app/catalogue/cage_numbering.h"
#include "app/catalogue/catalogue_test_support.h"
#include "app/catalogue/run_check.h"

namespace kw {
namespace {

using kwtest::TCatalogueSuite;
using Strings = std::vector<std::string>;

// The judges are named after the cages, which lets a test tell whether a judge stayed with the
// number or went with the animal.
class CageCorrectionsTest : public TCatalogueSuite {
 protected:
  void SetUp() override {
    // The base class comes first, since the numbering needs the fixture's rows.
    TCatalogueSuite::SetUp();
    TCageNumbering numbering(Engine());
    // Twelve animals get 10 to 21; 106-1 lies outside the range and stays at 0.
    numbering.Write(numbering.Plan(TNumberingRange{}, 10));
    // Cages 10 to 15 hold the class of six; the judges follow the cages.
    Run("update AUSPOS set PR_NAME = 'Richter ' || KEY3_KAEFIGNR");
  }
  // Gives number, letter and judge as one string, such as "15a Richter 15". The stored blank that
  // stands for no letter is left out.
  static std::string Cage(int ausnr, int posnr) {
    const auto r = Rows("select KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, PR_NAME from AUSPOS where KEY1_AUSNR = " +
                        std::to_string(ausnr) + " and KEY1_POSNR = " + std::to_string(posnr));
    return r.at(0).at(0) + (r.at(0).at(1) == " " ? "" : r.at(0).at(1)) + " " + r.at(0).at(2);
  }
};

TEST_F(CageCorrectionsTest, SwapExchangesTheAnimalsAndKeepsJudgesWithTheNumbers) {
  TCageSwap swap(Engine());
  const auto first = swap.Load(12), second = swap.Load(15);  // 101-3 and 103-1
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->key, (TRowKey{101, 3}));
  ASSERT_TRUE(TCageSwap::Compatible(*first, *second));
  swap.Swap(*first, *second);
  // The judge changes along with the number: 101-3 came from cage 12 and now has the judge of 15.
  EXPECT_EQ(Cage(101, 3), "15 Richter 15");
  EXPECT_EQ(Cage(103, 1), "12 Richter 12");
  // No row carries 99, which gives an empty result and not an exception.
  EXPECT_FALSE(swap.Load(99).has_value());
}

TEST_F(CageCorrectionsTest, SwapOfALetteredCageKeepsItsLetterAndRefusesAnotherSex) {
  Run("update AUSPOS set KEY3_KAEFIGALPHA = 'a' where KEY1_AUSNR = 101 and KEY1_POSNR = 3");
  // Of 12 and 12a the one without a letter loads first.
  Run("update AUSPOS set KEY3_KAEFIGNR = 12 where KEY1_AUSNR = 102 and KEY1_POSNR = 1");
  TCageSwap swap(Engine());
  EXPECT_EQ(swap.Load(12)->key, (TRowKey{102, 1}));
  // Moves 102-1 back to its own cage, so 12a is the one row left with number 12 and Load falls
  // back to the lettered animal.
  Run("update AUSPOS set KEY3_KAEFIGNR = 13 where KEY1_AUSNR = 102 and KEY1_POSNR = 1");
  const auto lettered = swap.Load(12);
  EXPECT_EQ(lettered->alpha, "a");
  // 101-3 takes its letter along to 15a, which is free because 103-1 holds 15 without a letter and
  // is moving itself.
  swap.Swap(*lettered, *swap.Load(15));
  EXPECT_EQ(Cage(101, 3), "15a Richter 15");
  // 102-3 is 0,1 jung (code 3), 101-1 is 1,0 jung.
  EXPECT_FALSE(TCageSwap::Compatible(*swap.Load(16), *swap.Load(10)));
}

TEST_F(CageCorrectionsTest, SwapFailureRollsBothRowsBack) {
  TCageSwap swap(Failing());
  const auto first = swap.Load(12), second = swap.Load(15);
  // A swap makes two updates. Failing at the second is the stronger case: the first row has
  // already been changed and must go back to 12.
  for (int k : {1, 2}) {
    Failing().FailAt(k);
    EXPECT_THROW(swap.Swap(*first, *second), rtl::Exception);
    EXPECT_EQ(Cage(101, 3), "12 Richter 12");
    EXPECT_EQ(Cage(103, 1), "15 Richter 15");
  }
}

TEST_F(CageCorrectionsTest, ManualNumbersWriteByKeyAndKeepLettersOfEmptyCells) {
  TManualNumbers manual(Engine());
  // Twelve animals numbered from 10 end at 10 + 12 - 1 = 21.
  EXPECT_EQ(manual.HighestCage(), 21);
  const TManualForm form = manual.Load(101);
  EXPECT_EQ(form.name, "Zuechter101");
  ASSERT_EQ(form.rows.size(), 4u);
  // Rows come in ascending position, so index 2 is position 3.
  EXPECT_EQ(form.rows[2].kaefignr, 12);
  // Set after the form was loaded: the letter has to come from the row itself, not from the form
  // read earlier.
  Run("update AUSPOS set KEY3_KAEFIGALPHA = 'c' where KEY1_AUSNR = 101 and KEY1_POSNR = 2");
  // Position 1 is typed with the cage it already has, which is no conflict because it is among the
  // moving animals. Position 7 does not exist in the form.
  manual.Write(101, {{1, 10, ""}, {2, 11, ""}, {3, 41, "a"}, {4, 900, ""}, {7, 50, "b"}});
  EXPECT_EQ(Cage(101, 2), "11c Richter 11");
  // Unlike a swap, writing by hand leaves PR_NAME alone, so 101-3 keeps the judge of cage 12.
  EXPECT_EQ(Cage(101, 3), "41a Richter 12");
  EXPECT_EQ(Cage(101, 4), "900 Richter 20");
  EXPECT_EQ(Rows("select count(*) as N from AUSPOS where KEY1_AUSNR = 101").at(0).at(0), "4") << "never inserted";
}

// Form 101 stands in cages 10 to 12 and 20, form 102 in 13, 14 and 16, the unnumbered 106-1 in 0.
TEST_F(CageCorrectionsTest, ManualNumbersRefuseACageAnotherAnimalHoldsAndWriteNothingOfTheForm) {
  // Each case writes to form 101 and names either the expected message or a null pointer for a
  // write that must succeed.
  struct TCase {
    const char* name;
    const char* before;  // run first, or nothing
    std::vector<TManualEntry> typed;
    const char* refused;  // the message, or nothing: written
  };
  // Cage 11 shows the rule from both sides: position 3 may not take it while position 2 stays
  // there, but may when position 2 is typed to 12 in the same write. With a kept letter "c",
  // position 3 going to 15 asks for 15c; this is refused when 103-1 has "c" as well and allowed
  // when 103-1 has no letter.
  const std::vector<TCase> cases = {
      {"the cage of another form", nullptr, {{1, 41, ""}, {3, 13, ""}}, "Käfig-Nummer 13 ist bereits vergeben"},
      {"the same number with a free letter", nullptr, {{1, 41, ""}, {3, 13, "a"}}, nullptr},
      {"a number and letter another form holds", "update AUSPOS set KEY3_KAEFIGALPHA = 'a' where KEY1_AUSNR = 102",
       {{3, 13, "a"}}, "Käfig-Nummer 13a ist bereits vergeben"},
      {"the cage of another position of the form", nullptr, {{1, 41, ""}, {3, 11, ""}},
       "Käfig-Nummer 11 ist bereits vergeben"},
      {"two positions typed alike", nullptr, {{1, 41, "b"}, {3, 41, "b"}}, "Käfig-Nummer 41b ist bereits vergeben"},
      {"two positions exchanging their cages", nullptr, {{2, 12, ""}, {3, 11, ""}}, nullptr},
      // An empty letter cell keeps the row's letter, and the row's letter is what must be free.
      {"the kept letter taken", "update AUSPOS set KEY3_KAEFIGALPHA = 'c' where KEY1_POSNR = 3 or KEY1_AUSNR = 103",
       {{3, 15, ""}}, "Käfig-Nummer 15c ist bereits vergeben"},
      {"the kept letter free", "update AUSPOS set KEY3_KAEFIGALPHA = 'c' where KEY1_AUSNR = 101 and KEY1_POSNR = 3",
       {{3, 15, ""}}, nullptr},
      {"a blank letter typed is no letter", nullptr, {{3, 13, " "}}, "Käfig-Nummer 13 ist bereits vergeben"},
      // Cage 0 is the place of every animal not numbered yet.
      {"no cage", nullptr, {{3, 0, ""}}, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the letters first, so a case has just those its own statement sets.
    Run("update AUSPOS set KEY3_KAEFIGALPHA = ' '");
    if (c.before) Run(c.before);
    // Taken after the case's own statement, so a difference later can come from Write alone.
    const std::vector<std::string> before = Cages();
    try {
      TManualNumbers(Engine()).Write(101, c.typed);
      EXPECT_EQ(c.refused, nullptr) << "written";
      // Holds for the accepted cases because each of them changes at least one cage number.
      EXPECT_NE(Cages(), before);
    } catch (const ECageTaken& taken) {
      // A refusal where a write was expected ends the test here and shows the message.
      ASSERT_NE(c.refused, nullptr) << taken.what();
      EXPECT_STREQ(taken.what(), c.refused);
      EXPECT_EQ(Cages(), before) << "nothing of the form is stored";
    }
    // Back to the numbering of the fixture for the next case.
    PutFixture();
    // The judges are not set again, as this test compares cages only.
    TCageNumbering numbering(Engine());
    numbering.Write(numbering.Plan(TNumberingRange{}, 10));
  }
}

TEST_F(CageCorrectionsTest, ASwapThatWouldPutALetteredAnimalOnATakenCageIsRefused) {
  // 12a swapped with 15 would become 15a, which 103-1 holds beside 15.
  Run("update AUSPOS set KEY3_KAEFIGALPHA = 'a' where KEY1_AUSNR = 101 and KEY1_POSNR = 3");
  // 102-2 leaves 14 and becomes 15a, next to 103-1 in plain 15.
  Run("update AUSPOS set KEY3_KAEFIGNR = 15, KEY3_KAEFIGALPHA = 'a' where KEY1_AUSNR = 102 and KEY1_POSNR = 2");
  TCageSwap swap(Engine());
  const auto lettered = swap.Load(12), plain = swap.Load(15);
  ASSERT_EQ(plain->key, (TRowKey{103, 1}));
  try {
    // The swap asks for 15a for 101-3 and 12 for 103-1. 102-2 holds 15a and is not part of the
    // swap, so the whole swap is refused.
    swap.Swap(*lettered, *plain);
    ADD_FAILURE() << "swapped onto a taken cage";
  } catch (const ECageTaken& taken) {
    EXPECT_STREQ(taken.what(), "Käfig-Nummer 15a ist bereits vergeben");
  }
  EXPECT_EQ(Cage(101, 3), "12a Richter 12");
  EXPECT_EQ(Cage(103, 1), "15 Richter 15");
  // Two animals without letters go into each other's cages.
  swap.Swap(*swap.Load(11), *swap.Load(13));
  EXPECT_EQ(Cage(101, 2), "13 Richter 13");
}

// 102-1 given cage 12 beside 101-3 before cages were checked: the swap cannot tell which of the
// two it moves, unless one of them has a letter and the plain cage is meant.
TEST_F(CageCorrectionsTest, ASwapRefusesACageTwoAnimalsShare) {
  // Two characters, one per animal; a blank stands for no letter.
  struct TCase {
    const char* letters;  // of 101-3 and 102-1
    const char* refused;  // the message, or nothing: 101-3 loaded
  };
  // With two blanks both animals are plain 12. With "aa" there is no plain one, so the letter "a"
  // is looked up and found twice. With " a" the plain 101-3 is the single match.
  for (const TCase& c : std::vector<TCase>{{"  ", "Käfig-Nummer 12 ist mehrfach vergeben"},
                                           {"aa", "Käfig-Nummer 12a ist mehrfach vergeben"},
                                           {" a", nullptr}}) {
    SCOPED_TRACE(c.letters);
    Run(std::string("update AUSPOS set KEY3_KAEFIGALPHA = '") + c.letters[0] +
        "' where KEY1_AUSNR = 101 and KEY1_POSNR = 3");
    // Both rows are written anew in each round, so no case depends on the one before.
    Run(std::string("update AUSPOS set KEY3_KAEFIGNR = 12, KEY3_KAEFIGALPHA = '") + c.letters[1] +
        "' where KEY1_AUSNR = 102 and KEY1_POSNR = 1");
    try {
      const auto animal = TCageSwap(Engine()).Load(12);
      EXPECT_EQ(c.refused, nullptr) << "loaded";
      EXPECT_EQ(animal->key, (TRowKey{101, 3}));
    } catch (const rtl::Exception& e) {
      ASSERT_NE(c.refused, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.refused);
    }
  }
}

TEST_F(CageCorrectionsTest, ManualFailureWritesNothing) {
  // Cages 1 to 3 are free, so the check passes and the failure comes from the third update, after
  // positions 1 and 2 have been written.
  Failing().FailAt(3);
  EXPECT_THROW(TManualNumbers(Failing()).Write(101, {{1, 1, ""}, {2, 2, ""}, {3, 3, ""}}), rtl::Exception);
  EXPECT_EQ(Cage(101, 1), "10 Richter 10");
}

// Builds a row that varies in cage, exhibitor, colour and department; the other keys stay the
// same, so rows differ in class only where a case says so.
TRunRow R(int cage, int ausnr, const char* farbe = "012", const char* abt = "1") {
  return {{abt, "030", "005", farbe, "1"}, cage, "", ausnr, "N", "V"};
}
// RunCheck gives one flag per row in the same order, so the index links a flag to its cage.
std::vector<int> Printed(const std::vector<TRunRow>& rows) {
  std::vector<int> cages;
  const std::vector<bool> prints = RunCheck(rows);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (prints[i]) cages.push_back(rows[i].kaefignr);
  return cages;
}

TEST(RunCheckTest, ThirdToLastCageOfARunInAClassOfThreeExhibitors) {
  using V = std::vector<int>;
  // Exhibitors 8, 9 and 5 make three. Exhibitor 5 stands in 10 to 14, and the marks begin at the
  // third cage of that run, 12, and go on to its end.
  EXPECT_EQ(Printed({R(8, 8), R(9, 9), R(10, 5), R(11, 5), R(12, 5), R(13, 5), R(14, 5)}), (V{12, 13, 14}));
  EXPECT_EQ(Printed({R(8, 8), R(10, 5), R(11, 5), R(12, 5), R(13, 5), R(14, 5)}), V{});  // two exhibitors
  // Three exhibitors again, but 8 in cage 12 splits the run of 5 into 10 to 11 and 13 to 14, both
  // shorter than three.
  EXPECT_EQ(Printed({R(8, 8), R(9, 9), R(10, 5), R(11, 5), R(12, 8), R(13, 5), R(14, 5)}), V{});  // interrupted
  // A colour change restarts the run (each colour has three exhibitors).
  EXPECT_EQ(Printed({R(1, 8), R(2, 9), R(3, 5), R(4, 5), R(5, 5, "013"), R(6, 8, "013"), R(7, 9, "013")}), V{});
  // So does a department change.
  EXPECT_EQ(Printed({R(1, 8), R(2, 9), R(3, 5), R(4, 5), R(5, 5, "012", "2"), R(6, 8, "012", "2"),
                     R(7, 9, "012", "2")}),
            V{});
  // Exhibitor 0 is not counted.
  EXPECT_EQ(Printed({R(8, 8), R(9, 0), R(10, 5), R(11, 5), R(12, 5)}), V{});
}

TEST_F(CageCorrectionsTest, RunCheckReadsTheShowInCageOrder) {
  // 101-1..3 stand in cages 10 to 12 of a class of three exhibitors.
  const std::vector<TRunRow> rows = ReadRunRows(Engine());
  std::vector<int> cages;
  const std::vector<bool> prints = RunCheck(rows);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (prints[i]) cages.push_back(rows[i].kaefignr);
  // Form 101 holds 10 to 12 and the next cage belongs to 102, so the run ends at its third cage
  // and gives a single mark.
  EXPECT_EQ(cages, std::vector<int>{12});
}

}  // namespace
}  // namespace kw
