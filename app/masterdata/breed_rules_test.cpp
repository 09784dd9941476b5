/*
 * Pins the key, numbering and step rules with literal values, without a window or a database. The
 * key checks and the proposals run through tables of cases that print the failing input, while the
 * other tests call the functions directly.
 */
#include "app/masterdata/breed_rules.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// Digits are checked before the length: "01a" has three characters and is still kNotNumber, and so
// is the empty text.
TEST(BreedRules, KeyFieldsTakeThreeDigits) {
  struct Case {
    const char* text;
    TKeyCheck check;
  } cases[] = {{"010", TKeyCheck::kOk},        {"000", TKeyCheck::kOk},       {"10", TKeyCheck::kTooShort},
               {"1", TKeyCheck::kTooShort},    {"1000", TKeyCheck::kTooShort}, {"", TKeyCheck::kNotNumber},
               {"01a", TKeyCheck::kNotNumber}, {"-10", TKeyCheck::kNotNumber}, {" 10", TKeyCheck::kNotNumber}};
  for (const Case& c : cases) EXPECT_EQ(CheckKey(c.text), c.check) << c.text;
}

// 989 is the largest highest key that is not capped, as 989 + 10 = 999 still fits. 990 proposes
// "999" as well, so only `capped` tells the two apart.
TEST(BreedRules, NextColourKeyIsTenAboveTheHighest) {
  struct Case {
    std::vector<std::string> keys;
    std::string proposal;
    bool capped;
  } cases[] = {
      {{}, "010", false},
      {{"010", "020"}, "030", false},
      {{"020", "005"}, "030", false},  // the highest, not the last
      {{"985"}, "995", false},
      {{"989"}, "999", false},
      {{"995"}, "999", true},  // the red message, then 999
      {{"010", "990"}, "999", true},
      {{"995", "999"}, "", true},  // 999 taken: nothing is proposed, no colour is overwritten
      {{"999"}, "", true},
  };
  for (const Case& c : cases) {
    const TColourKeyProposal p = NextColourKey(c.keys);
    EXPECT_EQ(p.key, c.proposal) << ::testing::PrintToString(c.keys);
    EXPECT_EQ(p.capped, c.capped) << ::testing::PrintToString(c.keys);
  }
}

// Only a single capital "Z" is expanded; a longer or lower-case text stays as typed.
TEST(BreedRules, AloneZBecomesZwerg) {
  EXPECT_EQ(ExpandDwarfPrefix("Z"), "Zwerg-");
  EXPECT_EQ(ExpandDwarfPrefix("Zw"), "Zw");
  EXPECT_EQ(ExpandDwarfPrefix("z"), "z");
  EXPECT_EQ(ExpandDwarfPrefix(""), "");
}

TEST(BreedRules, ColourNumberingWithStepTenAndOne) {
  // The nameless row starts with a leftover key "099", which the numbering must remove.
  std::vector<TColourRow> rows = {{"weiß", ""}, {"schwarz", "010"}, {"", "099"}, {"blau", ""}, {"gelb", ""}, {"rot", ""}};
  NumberColours(rows, 10);
  std::vector<std::string> keys;
  for (const auto& r : rows) keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"010", "020", "", "030", "040", "050"}));
  // Numbering again overwrites the earlier keys, so the result depends only on the order, the
  // names and the step.
  NumberColours(rows, 1);
  keys.clear();
  for (const auto& r : rows) keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"001", "002", "", "003", "004", "005"}));
  bool too_long = false;
  // The nameless row passes without a key, since keys are checked on named rows only.
  EXPECT_EQ(CheckColourRows(rows, too_long), "");
}

TEST(BreedRules, ColourRowsAreCheckedBeforeTheyAreStored) {
  bool too_long = false;
  std::vector<TColourRow> rows = {{"weiß", "010"}, {"schwarz", ""}};
  EXPECT_EQ(CheckColourRows(rows, too_long), "Farbschlüssel ist nicht 3-stellig in Zeile 2");
  EXPECT_FALSE(too_long);
  std::string umlauts;
  for (int i = 0; i < 41; ++i) umlauts += "ä";  // 41 characters, 82 bytes
  // The first name has exactly 40 characters and passes, so the fault is reported for row 2.
  rows = {{std::string(40, 'x'), "010"}, {umlauts, "020"}};
  EXPECT_EQ(CheckColourRows(rows, too_long), "Farbbezeichnung in Zeile 2 ist zu lang");
  EXPECT_TRUE(too_long);
  // 100 colours with step 10 run past three digits: refused, not cut.
  rows.assign(100, {"x", ""});
  NumberColours(rows, 10);
  // Index 98 is row 99, and 99 x 10 = 990. Row 100 gets "1000" and is the first fault.
  EXPECT_EQ(rows[98].key, "990");
  EXPECT_EQ(CheckColourRows(rows, too_long), "Farbschlüssel ist nicht 3-stellig in Zeile 100");
}

// Both limits are allowed; 0 and 11 fail the range check, "" and "x" the conversion.
TEST(BreedRules, StepIsOneToTen) {
  EXPECT_EQ(ColourStep("10"), 10);
  EXPECT_EQ(ColourStep("1"), 1);
  EXPECT_EQ(ColourStep("0"), std::nullopt);
  EXPECT_EQ(ColourStep("11"), std::nullopt);
  EXPECT_EQ(ColourStep(""), std::nullopt);
  EXPECT_EQ(ColourStep("x"), std::nullopt);
}

}  // namespace
}  // namespace kw
