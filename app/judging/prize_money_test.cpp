/*
 * Checks the prize money calculation at two levels. The first two tests call the pure rules, the
 * amount in words and the value of a prize, with tables of cases and no database. The others fill
 * a test show, run TPrizeMoney over it and read the stored rows back. They cover the amounts, the
 * E that gives way to an award, a form saved during the run, and a failure at each write, after
 * which the show must be unchanged.
 */
#include "app/judging/prize_money.h"

#include <gtest/gtest.h>

#include "app/judging/judging_test_support.h"
#include "platform/rtl/convert.h"

namespace kw {
namespace {

// The cases fix rounding to the cent before the fraction is dropped: 19.999 becomes 20.00 and
// reads ZWANZIG, while 22.5 keeps its whole part, 22. The upper limit applies after rounding too,
// so 999.99 still has words but 999.999, rounded to 1000.00, gives an empty text.
TEST(PrizeMoneyRules, AmountInWords) {
  struct Case {
    double total;
    const char* words;
  };
  for (const Case& c : std::initializer_list<Case>{{0, "NULL"},
                                                   {9, "NEUN"},
                                                   {10, "ZEHN"},
                                                   {13, "DREIZEHN"},
                                                   {16, "SECHZEHN"},
                                                   {21, "EINUNDZWANZIG"},
                                                   {40, "VIERZIG"},
                                                   {101, "EINHUNDERTEINS"},
                                                   {111, "EINHUNDERTELF"},
                                                   {118, "EINHUNDERTACHTZEHN"},
                                                   {145, "EINHUNDERTFÜNFUNDVIERZIG"},
                                                   {200, "ZWEIHUNDERT"},
                                                   {999, "NEUNHUNDERTNEUNUNDNEUNZIG"},
                                                   {19.999, "ZWANZIG"},
                                                   {22.5, "ZWEIUNDZWANZIG"},
                                                   {999.99, "NEUNHUNDERTNEUNUNDNEUNZIG"},
                                                   {999.999, ""},
                                                   {1000.50, ""}}) {
    SCOPED_TRACE(c.total);
    EXPECT_EQ(AmountInWords(c.total), c.words);
  }
}

// A matching donated prize comes first, then the object number range, then the table of names. For
// BAND, number 155 lies in both donated ranges and the first entry wins with 30, not 99; 170 is
// only in the object range and gives 0; 300 is in neither and falls back to 12.5.
TEST(PrizeMoneyRules, ValuePrecedence) {
  TPrizeValues v;
  v.names[0] = "E";
  v.values[0] = 5;
  v.names[4] = "BAND";
  v.values[4] = 12.5f;
  v.object_from = 100;
  v.object_to = 200;
  v.donated = {{"BAND", 150, 160, 30}, {"BAND", 150, 155, 99}, {"VPR", 1, 5, 20}};
  struct Case {
    const char* prize;
    int number;
    float value;
  };
  for (const Case& c : std::initializer_list<Case>{{"BAND", 155, 30},  // donated before object range and table
                                                   {"BAND", 170, 0},   // object prize
                                                   {"BAND", 0, 12.5f},
                                                   {"BAND", 300, 12.5f},
                                                   {"VPR", 3, 20},
                                                   {"VPR", 6, 0},
                                                   {"E", 0, 5},
                                                   {"e", 0, 0},
                                                   {" ", 155, 0},
                                                   {"", 0, 0}}) {
    SCOPED_TRACE(std::string(c.prize) + " " + std::to_string(c.number));
    EXPECT_EQ(v.ValueOf(c.prize, c.number), c.value);
  }
  // The second argument is a percentage kept back from the price: 25 less 10 percent, 2.5, leaves
  // 22.5.
  EXPECT_DOUBLE_EQ(SaleProceeds(25, 10), 22.5);
  EXPECT_DOUBLE_EQ(SaleProceeds(25, 0), 25);
}

using PrizeMoneyTest = kwtest::TJudgingSuite;

// The suite hands cells back as text; converting them lets the tests compare numbers instead of
// one particular spelling.
double Amount(const std::string& text) { return rtl::StrToFloat(text); }

TEST_F(PrizeMoneyTest, CalculatesEveryExhibitorAndReplacesOneE) {
  // WERT1 is the value of an E and WERT3 that of a BAND. Object numbers 100 to 199 enclose the
  // donated range 150 to 160 inserted below, so a BAND can fall under either rule.
  Run("update KONDA2 set WERT1 = 2.2, WERT2 = 1.5, BEZ3 = 'BAND', WERT3 = 10, SACHPRNR_VON = 100, SACHPRNR_BIS = 199");
  Run("update KONDA1 set PROV_TVK = 10");
  Run("insert into ABWPREISGELD (ABWID, ABWBEZ, ABWPREISNRVON, ABWPREISNRBIS, ABWWERT) values (1, 'BAND', 150, 160, 25)");
  AddExhibitor(1, 0, "J");
  AddExhibitor(2, 0, "B");
  AddExhibitor(3, 0, "N");
  auto animal = [&](int ausnr, int posnr, const std::string& prize, int number = 0, int price = 0,
                    const std::string& sold = "N") {
    kwtest::TAnimal a;
    a.ausnr = ausnr;
    a.posnr = posnr;
    a.cage = ausnr * 10 + posnr;
    a.prize = prize;
    a.prize_number = number;
    a.sale_price = price;
    a.sold = sold;
    Add(a);
  };
  // Two E for an exhibitor marked J: the first must turn into HM and earn nothing, the second
  // stays E and brings 2.2. With the donated 25 that makes 27.2 prize money.
  animal(1, 1, "E");
  animal(1, 2, "E");
  animal(1, 3, "BAND", 155);  // donated: 25
  animal(1, 4, "BAND", 120);  // object prize: 0
  animal(1, 5, " ", 0, 25, "J");
  // The Z comes first to show that the award replaces the first E, not simply the first position.
  animal(2, 1, "Z");
  animal(2, 2, "E");
  // Number 0 is outside both number ranges, so the table value 10 counts. The price of 35 must
  // not, because the animal is not sold.
  animal(3, 1, "BAND", 0, 35, "N");
  // The engine's own executor, so that the statements run prepared as in use.
  TPrizeMoney money(Folder().databases.Executor());
  const TPrizeMoneyRun run = money.Run();
  EXPECT_EQ(run.exhibitors, 3);
  EXPECT_FALSE(run.Failed());
  EXPECT_EQ(Rows("select KEY1_POSNR, PREIS from AUSPOS where KEY1_AUSNR = 1 order by KEY1_POSNR"),
            (std::vector<TSqlRow>{{"1", "HM"}, {"2", "E"}, {"3", "BAND"}, {"4", "BAND"}, {"5", " "}}));
  EXPECT_EQ(Value("select PREIS from AUSPOS where KEY1_AUSNR = 2 and KEY1_POSNR = 2"), "BB-VJ");
  // The E's value as the single-precision table holds it, widened (read back through its text).
  EXPECT_NEAR(Amount(Value("select PREISGELD from AUSPOS where KEY1_AUSNR = 1 and KEY1_POSNR = 2")),
              static_cast<double>(2.2f), 1e-13);
  const auto one = Rows("select PREISGELD, TVKGELD, PREISUNDTVKGELD, BETRAGALPHA, SACHESTATTE from AUSKOPF where AUSNR = 1");
  // The tolerance is needed because 2.2 passes through single precision and comes back about
  // 0.00000005 too large, more than EXPECT_DOUBLE_EQ allows. The sale proceeds of 22.5 are exact
  // in binary and can be compared strictly.
  EXPECT_NEAR(Amount(one[0][0]), 27.2, 1e-6);
  EXPECT_DOUBLE_EQ(Amount(one[0][1]), 22.5);
  EXPECT_NEAR(Amount(one[0][2]), 49.7, 1e-6);
  EXPECT_EQ(one[0][3], "NEUNUNDVIERZIG");
  EXPECT_EQ(one[0][4], "N");
  EXPECT_EQ(Value("select SACHESTATTE from AUSKOPF where AUSNR = 3"), "N");
  EXPECT_DOUBLE_EQ(Amount(Value("select PREISUNDTVKGELD from AUSKOPF where AUSNR = 3")), 10);
  // A second calculation replaces no further E.
  money.Run();
  // The E left over is exhibitor 1's second animal. The first run set his award mark to N, so the
  // repeat finds no award to place.
  EXPECT_EQ(Value("select count(*) from AUSPOS where PREIS = 'E'"), "1");
}

TEST_F(PrizeMoneyTest, TheAwardIsWrittenOnlyWhereAnEGaveWayToIt) {
  AddExhibitor(1, 0, "J");
  AddExhibitor(2);
  Run("update AUSKOPF set SACHESTATTE = null where AUSNR = 2");
  for (int ausnr : {1, 2}) {
    kwtest::TAnimal a;
    a.ausnr = ausnr;
    a.posnr = 1;
    a.prize = "Z";
    Add(a);
  }
  // Exhibitor 2's form is saved with a medal while the run is at exhibitor 1: the run, which
  // replaces no E of his, must not write back the unset award it read at its start.
  TPrizeMoney(Executor()).Run([&](int ausnr) {
    // The callback is the only point at which the test can act in the middle of a run; at
    // exhibitor 1, the row of exhibitor 2 has not been reached yet.
    if (ausnr == 1) Run("update AUSKOPF set SACHESTATTE = 'J' where AUSNR = 2");
  });
  EXPECT_EQ(Value("select SACHESTATTE from AUSKOPF where AUSNR = 1"), "J");
  EXPECT_EQ(Value("select SACHESTATTE from AUSKOPF where AUSNR = 2"), "J");
}

TEST_F(PrizeMoneyTest, AFailureAtAnyWriteLeavesTheShowAsItWas) {
  Run("update KONDA2 set WERT1 = 3");
  AddExhibitor(1, 0, "J");
  AddExhibitor(2, 0, "B");
  for (int ausnr : {1, 2})
    for (int posnr : {1, 2}) {
      kwtest::TAnimal a;
      a.ausnr = ausnr;
      a.posnr = posnr;
      a.prize = "E";
      Add(a);
    }
  kwtest::TAnimal without_prize;  // holds 0 and stays so: not written
  without_prize.ausnr = 2;
  without_prize.posnr = 3;
  Add(without_prize);
  // Collects every column the run may write, from positions and exhibitors alike, so that a single
  // comparison shows whether anything was left behind.
  const auto state = [&] {
    auto rows = Rows("select KEY1_AUSNR, KEY1_POSNR, PREIS, PREISGELD from AUSPOS order by KEY1_AUSNR, KEY1_POSNR");
    for (auto& r : Rows("select AUSNR, PREISGELD, TVKGELD, PREISUNDTVKGELD, BETRAGALPHA, SACHESTATTE from AUSKOPF "
                        "order by AUSNR"))
      rows.push_back(r);
    return rows;
  };
  const auto before = state();
  // Each exhibitor's two animals and his totals: writes 1 to 3 are exhibitor 1's, 4 to 6 his
  // neighbour's.
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    // Makes the k-th write fail. The fault is disarmed again right after the run, before the state
    // is read for the comparison.
    Executor().FailAt(k);
    const TPrizeMoneyRun run = TPrizeMoney(Executor()).Run();
    Executor().FailAt(0);
    EXPECT_TRUE(run.Failed());
    // Zero is expected even for k from 4 to 6, when exhibitor 1 was already finished: his writes
    // are undone with the rest, so he does not count as calculated.
    EXPECT_EQ(run.exhibitors, 0);
    EXPECT_EQ(run.failed_ausnr, k <= 3 ? 1 : 2);
    EXPECT_EQ(run.reason, "Error inserting record: injected engine failure");
    EXPECT_EQ(state(), before);
  }
  Executor().FailAt(0);
  const TPrizeMoneyRun run = TPrizeMoney(Executor()).Run();
  EXPECT_FALSE(run.Failed());
  EXPECT_EQ(run.exhibitors, 2);
  // Two animals and one total for each of two exhibitors. A seventh write would mean that the
  // animal without a prize was written although its amount did not change, and the loop above
  // would no longer cover every write.
  EXPECT_EQ(Executor().Executes(), 6);
  EXPECT_EQ(Value("select SACHESTATTE from AUSKOPF where AUSNR = 2"), "N");
}

}  // namespace
}  // namespace kw
