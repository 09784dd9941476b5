/*
 * Checks the fee rules against worked amounts. Every test takes the show's fees from the suite's
 * Fees(), passes them through the header, cage or championship function and compares the result
 * with literal euros. The expected amounts therefore hold only for the suite's fee row: changing
 * one fee there shifts several table rows here.
 */
#include "app/entries/entry_fees.h"

#include <gtest/gtest.h>

#include "app/entries/entries_test_support.h"

namespace kw {
namespace {

using EntryFeesTest = kwtest::TEntriesSuite;

TEST_F(EntryFeesTest, ReadsTheShowsFees) {
  const TGebuehren fees = Fees();
  EXPECT_FLOAT_EQ(fees.KATALOG_DM, 7.5f);
  EXPECT_FLOAT_EQ(fees.DIVK_DM[1], 1.5f);
  EXPECT_EQ(fees.DIVK_TEXT[0], "Porto");
  EXPECT_TRUE(fees.MitMeisterschaft());
  // A default-constructed fee set is all zeros, which counts as a show without championship fees.
  EXPECT_FALSE(TGebuehren{}.MitMeisterschaft());
}

TEST_F(EntryFeesTest, HeaderChargeByFeeCode) {
  const TGebuehren fees = Fees();
  struct Case {
    bool jugend;
    const char* unkosten;
    const char* katalog;
    std::array<int, 5> divk;
    float stift;
    float unkosten_dm, katalog_dm, total;
  };
  // The last row traces a full sum: 4.00 for the counted fees, 10.00 donations and 7.50 catalogue
  // make 21.50. The donations enter the total as given, with no fee applied.
  const Case cases[] = {
      {false, "J", "J", {0, 0, 0, 0, 0}, 0, 5.0f, 7.5f, 12.5f},
      {true, "J", "J", {0, 0, 0, 0, 0}, 0, 3.0f, 4.0f, 7.0f},
      // "H" charges a fixed 10.00 also in the youth group; as catalogue it charges nothing.
      {true, "H", "H", {0, 0, 0, 0, 0}, 0, 10.0f, 0.0f, 10.0f},
      {false, "N", "N", {0, 3, 0, 0, 0}, 0, 0.0f, 0.0f, 4.5f},
      {false, "N", "J", {2, 0, 1, 0, 0}, 10.0f, 0.0f, 7.5f, 2.0f + 2.0f + 10.0f + 7.5f},
  };
  for (const Case& c : cases) {
    const THeaderCharge charge =
        HeaderCharge(fees, c.jugend, c.unkosten, c.katalog, c.divk, c.stift);
    EXPECT_FLOAT_EQ(charge.unkosten_dm, c.unkosten_dm) << c.unkosten << c.jugend;
    EXPECT_FLOAT_EQ(charge.katalog_dm, c.katalog_dm) << c.katalog << c.jugend;
    EXPECT_FLOAT_EQ(charge.total, c.total) << c.unkosten << c.katalog;
  }
  // The charge is also kept per fee: 3 times 1.50 gives 4.50 at index 1.
  EXPECT_FLOAT_EQ(HeaderCharge(fees, false, "N", "N", {0, 3, 0, 0, 0}, 0).divk_dm[1], 4.5f);
}

TEST_F(EntryFeesTest, CageAndChampionshipFees) {
  const TGebuehren fees = Fees();
  struct Case {
    int group;
    const char* sign;
    bool jugend;
    float fee;
  };
  // Groups 69 and 81 pay the ordinary 3.00 while 70 and 80 pay 5.00, which pins both ends of that
  // new-breed range. An empty sign counts as a single animal.
  const Case cases[] = {{30, "X", false, 3.0f},
                        {30, "", true, 2.0f},
                        {30, "V", false, 8.0f},
                        {30, "Z", true, 4.0f},
                        {30, "S", false, 9.0f},
                        {30, "A", false, 9.0f},
                        {30, "E", false, 6.0f},
                        // New-breed groups pay their fee whatever the unit.
                        {7, "V", false, 5.0f},
                        {15, "X", true, 5.0f},
                        {70, "S", false, 5.0f},
                        {80, "X", false, 5.0f},
                        {81, "X", false, 3.0f},
                        {69, "X", false, 3.0f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(CageFee(fees, c.group, c.sign, c.jugend), c.fee) << c.group << c.sign;
  // A typed fee wins even over the new-breed fee, which would be 5.00 here.
  EXPECT_FLOAT_EQ(CageFee(fees, 7, "V", false, 1.25f), 1.25f);
  EXPECT_EQ(ChampionshipFee(fees, "DM"), 2.0f);
  EXPECT_EQ(ChampionshipFee(fees, "SM"), 2.0f);
  EXPECT_EQ(ChampionshipFee(fees, "LM"), 1.0f);
  EXPECT_EQ(ChampionshipFee(fees, "JM"), 0.5f);
  EXPECT_EQ(ChampionshipFee(fees, "XM"), std::nullopt);
  // 0.125 is exact in binary, so this is a true half; rounding half to even would give 0.12.
  EXPECT_DOUBLE_EQ(Cents(0.125), 0.13);
  EXPECT_DOUBLE_EQ(Cents(47.499999), 47.5);
}

}  // namespace
}  // namespace kw
