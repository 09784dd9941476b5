/*
 * Checks the mixing at three levels: the position arithmetic on classes built in memory, whole
 * runs against the suite's show file, and the reading of conditions. The run tests start from rows
 * whose KEY2_FOLGE is '10', without padding, so a position that was written can be told from one
 * left alone.
 */
#include "app/catalogue/mixing.h"

#include <gtest/gtest.h>

#include "app/catalogue/catalogue_test_support.h"
#include "app/core/schema_upgrade.h"

namespace kw {
namespace {

using kwtest::TCatalogueSuite;
using Strings = std::vector<std::string>;

// Builds exhibitors 101, 102 and so on with the given numbers of animals. The class key stays at
// its default because MixPositions does not read it.
TMixClass ClassOf(std::vector<int> animals_per_exhibitor) {
  TMixClass klass;
  int ausnr = 100;
  for (int n : animals_per_exhibitor) {
    TMixExhibitor e{++ausnr, {}};
    for (int p = 1; p <= n; ++p) e.posnrs.push_back(p);
    klass.exhibitors.push_back(e);
  }
  return klass;
}

TEST(MixPositionsTest, StepsFollowTheShareOfEachExhibitor) {
  struct Case {
    std::vector<int> exhibitors;
    int tiers;
    Strings positions;
  } cases[] = {
      {{3, 2, 1}, 1, {"0020", "0040", "0060", "0030", "0060", "0030"}},  // the class of six
      {{3, 2, 1}, 2, {"0020", "0020", "0040", "0030", "0030", "0030"}},
      {{4}, 1, {"0010", "0020", "0030", "0040"}},                        // alone: ratio 1
      {{2, 1, 1, 1}, 1, {"0020", "0040", "0020", "0020", "0020"}},       // 5 / 2 = 2.5 -> 2: step 20
      {{2, 1, 1, 1, 1, 1}, 1, {"0040", "0080", "0040", "0040", "0040", "0040", "0040"}},  // 3.5 -> 4
      {{1, 3}, 1, {"0010", "0010", "0020", "0030"}},                     // a first single animal: 0010
  };
  // In the last case the single animal comes first and uses ratio 1.0; the next exhibitor has 4 /
  // 3, which rounds to 1, so both have step 10.
  for (const Case& c : cases) EXPECT_EQ(MixPositions(ClassOf(c.exhibitors), c.tiers), c.positions);
}

TEST(MixPositionsTest, ClassAbove9999IsPaddedToItsWidestPosition) {
  // 1,200 animals, one exhibitor with two: step 6000, positions 6000 and 12000.
  std::vector<int> exhibitors(1199, 1);
  // Makes 2 + 1198 = 1200 animals. The exhibitor with two comes first, so 1200 / 2 = 600 also
  // holds for the single animals after it.
  exhibitors[0] = 2;
  const Strings positions = MixPositions(ClassOf(exhibitors), 1);
  EXPECT_EQ(positions[0], "06000");
  EXPECT_EQ(positions[1], "12000");
  EXPECT_EQ(positions[2], "06000");  // the single animals keep the ratio before them
  for (const std::string& p : positions) EXPECT_EQ(p.size(), 5u);
  // A comparison of texts: without the padding "6000" would sort after "12000".
  EXPECT_LT(positions[0], positions[1]);
}

class MixingTest : public TCatalogueSuite {};

TEST_F(MixingTest, RunWritesPositionsAndScratchTables) {
  EXPECT_EQ(TMixing(Engine()).Run(1, {}), 13);
  // Exhibitor 101 has 20, 40, 60, exhibitor 102 has 30, 60 and exhibitor 103 has 30. Equal
  // positions fall back to the exhibitor number, which puts 102-1 before 103-1 and 101-3 before
  // 102-2.
  EXPECT_EQ(Keys("select KEY1_AUSNR, KEY1_POSNR from AUSPOS where KEY2_ABT = '1' and KEY2_FARBE = '012' order by "
                 "KEY2_FOLGE, KEY1_AUSNR, KEY1_POSNR"),
            (Strings{"101-1", "102-1", "103-1", "101-2", "101-3", "102-2"}));
  const auto classes = Rows("select MIABT, MIGRUPPE, MIRASSE, MIFARBE, MIGESCHLECHT, MITIERE from MISCHEN order by "
                            "MIABT, MIGRUPPE, MIRASSE, MIFARBE, MIGESCHLECHT");
  ASSERT_EQ(classes.size(), 5u);  // the row without a department is mixed but not counted
  EXPECT_EQ(classes[0], (Strings{"1", "030", "005", "012", "1", "6"}));
  const auto exhibitors =
      Rows("select MIAUSAUSNR, MIAUSTIERE from MISCHENAUSNR where MIAUSFARBE = '012' order by MIAUSAUSNR");
  EXPECT_EQ(exhibitors, (std::vector<TSqlRow>{{"101", "3"}, {"102", "2"}, {"103", "1"}}));
  // A second run drops and refills the tables.
  TMixing(Engine()).Run(2, {});
  // Still five: had the first run's tables stayed, creating them again would have failed.
  EXPECT_EQ(Rows("select count(*) as N from MISCHEN").at(0).at(0), "5");
}

TEST_F(MixingTest, ClassOf1200IsStoredWithFiveDigits) {
  Run("delete from AUSPOS");
  for (int a = 1; a <= 1199; ++a) AddAnimal({a, 1, "1", "030", "005", "012", "1"});
  // The second animal of exhibitor 1 brings the class to 1200. This exhibitor sorts first and so
  // sets the step of 6000 for all others.
  AddAnimal({1, 2, "1", "030", "005", "012", "1"});
  TMixing(Engine()).Run(1, {});
  EXPECT_EQ(Rows("select KEY2_FOLGE from AUSPOS where KEY1_AUSNR = 1 and KEY1_POSNR = 2").at(0).at(0), "12000");
  // The first animal of exhibitor 1 and the 1198 single animals share this position.
  EXPECT_EQ(Rows("select count(*) as N from AUSPOS where KEY2_FOLGE = '06000'").at(0).at(0), "1199");
}

TEST_F(MixingTest, AnOlderShowIsWidenedByTheUpgradeKeepingItsPositions) {
  // Puts the table back to the narrow column, so that the upgrade has something to widen.
  Run("alter table AUSPOS modify (KEY2_FOLGE varchar(4))");
  Run("alter table KONDA4 drop SCRIPT_KEY2FOLGE6");
  Run("update AUSPOS set KEY2_FOLGE = '0030' where KEY1_AUSNR = 101");
  TUpgradeHooks hooks;
  // An assertion that ends the test, since the five-digit write below needs the wider column.
  ASSERT_TRUE(TSchemaUpgrade(Engine(), hooks).Run().ok);
  Run("update AUSPOS set KEY2_FOLGE = '12000' where KEY1_AUSNR = 102");
  EXPECT_EQ(Rows("select KEY2_FOLGE from AUSPOS where KEY1_AUSNR = 102").at(0).at(0), "12000");
  // The upgrade widens the column but does not pad the positions already stored.
  EXPECT_EQ(Rows("select KEY2_FOLGE from AUSPOS where KEY1_AUSNR = 101").at(0).at(0), "0030");
}

TEST_F(MixingTest, ConditionRestrictsTheRowsMixed) {
  TMixing(Engine()).Run(1, ParseMixingCondition("where KEY2_ABT = '2' and (KEY1_AUSNR = 101 or KEY1_AUSNR >= 105)"));
  // The two matching rows each get the first step of 10, written as '0010'; the other eleven of
  // the 13 keep '10'.
  EXPECT_EQ(Rows("select count(*) as N from AUSPOS where KEY2_FOLGE = '0010'").at(0).at(0), "2");
  EXPECT_EQ(Rows("select count(*) as N from AUSPOS where KEY2_FOLGE = '10'").at(0).at(0), "11");
}

TEST_F(MixingTest, FailureRollsTheRunBack) {
  for (int k : {4, 10, 20}) {  // inside the scratch rows and inside the positions
    // Set anew for each round. The scratch tables left by the failed run are dropped by the next
    // one.
    Failing().FailAt(k);
    EXPECT_THROW(TMixing(Failing()).Run(1, {}), rtl::Exception) << k;
    // All 13 rows must be back at their starting value, including those updated before the
    // failure.
    EXPECT_EQ(Rows("select count(*) as N from AUSPOS where KEY2_FOLGE = '10'").at(0).at(0), "13") << k;
  }
}

TEST_F(MixingTest, UndoRestoresTheStandardKeyOnly) {
  // Changes all six order columns, so that the check can tell the four restored ones from the sex
  // code and position that stay.
  Run("update AUSPOS set KEY2_ABT = '3', KEY2_GRUPPE = '029', KEY2_RASSE = '001', KEY2_FARBE = '999', "
      "KEY2_GESCHLECHT = '4', KEY2_FOLGE = '0070' where KEY1_AUSNR = 101 and KEY1_POSNR = 1");
  TMixing(Engine()).Undo();
  EXPECT_EQ(Rows("select KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, KEY2_FOLGE from AUSPOS "
                 "where KEY1_AUSNR = 101 and KEY1_POSNR = 1")
                .at(0),
            (Strings{"1", "030", "005", "012", "4", "0070"}));
}

TEST(MixingConditionTest, AcceptsComparisonsAndBindsTheValues) {
  EXPECT_TRUE(ParseMixingCondition("").sql.empty());
  EXPECT_TRUE(ParseMixingCondition("EdSQLAUPMischenWhere").sql.empty());
  // Covers a lower-case column, a doubled quote, an upper-case OR and an operator without spaces
  // in one text.
  const TMixingCondition c = ParseMixingCondition("where key2_gruppe <> 'O''Neil' OR (KEY1_AUSNR<=7)");
  EXPECT_EQ(c.sql, "(KEY2_GRUPPE <> :w0 or (KEY1_AUSNR <= :w1))");
  EXPECT_EQ(c.params, (TSqlParams{{"w0", "O'Neil"}, {"w1", "7"}}));
}

TEST(MixingConditionTest, RefusesEverythingElse) {
  // The texts fail at different stages: the semicolon, the slash and the unclosed quote in Tokens,
  // the others in the parser, where "like" is a word and not an operator.
  for (const char* text : {"where KEY2_ABT = '1'; delete from AUSPOS", "where NAME = 'x'", "KEY2_ABT = KEY2_ABT",
                           "where KEY2_ABT = '1' or", "where (KEY2_ABT = '1'", "where KEY2_ABT like '1%'",
                           "where KEY1_AUSNR = 'x'", "where KEY2_ABT = '1' /* */", "where KEY2_ABT = 'unclosed"})
    EXPECT_THROW(ParseMixingCondition(text), rtl::Exception) << text;
}

}  // namespace
}  // namespace kw
