/*
 * Checks the position rules on plain values, without a window or a database. The first test covers
 * the codes and the values derived from them; the other two feed rows to CheckPositionGrid, one
 * list that passes and a table of rows that are refused. Row fills the cells in the order of
 * TPositionColumn, and since the check rewrites its argument, the tests read both the returned
 * result and the changed rows.
 */
#include "app/entries/position_rules.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

TEST(PositionRulesTest, CodesDepartmentsAndKeys) {
  // Each of the first six values is its index plus one, so the answer shows which row was read:
  // "V" takes index 1 and gives "2".
  const std::array<std::string, 9> abt = {"1", "2", "3", "4", "5", "6", "0", "0", "0"};
  EXPECT_EQ(PositionDepartment("1", "5", abt), "5");
  EXPECT_EQ(PositionDepartment("V", "5", abt), "2");
  EXPECT_EQ(PositionDepartment("Z", "1", abt), "3");
  EXPECT_EQ(PositionDepartment("P", "1", abt), "4");
  EXPECT_EQ(PositionDepartment("E", "1", abt), "6");
  EXPECT_TRUE(IsPositionCode("A"));
  // "X" is a sign in the grid, not a code.
  EXPECT_FALSE(IsPositionCode("X"));
  EXPECT_FALSE(IsPositionCode("5"));
  // The first three cases keep only the leading digit of the last argument, so "123" becomes
  // "100"; with 066 in place of 065 it comes back whole.
  EXPECT_EQ(MasterColour("051", "065", "123"), "100");
  EXPECT_EQ(MasterColour("055", "270", "345"), "300");
  EXPECT_EQ(MasterColour("055", "271", "010"), "000");
  EXPECT_EQ(MasterColour("051", "066", "123"), "123");
  // The values go up by ten after every second one, so an odd count ends with a single one.
  EXPECT_EQ(FolgeValues(3), (std::vector<std::string>{"10", "10", "20"}));
  EXPECT_EQ(FolgeValues(6), (std::vector<std::string>{"10", "10", "20", "20", "30", "30"}));
  EXPECT_EQ(CodeText("4"), "0,1 alt");
  EXPECT_EQ(CodeText("L"), "Stamm RL");
}

// The cage cell is left empty, and breed and colour get fixed texts, because the check does not
// read them.
TPositionCells Row(const char* lkz, const char* pos, const char* s1, const char* s2, const char* s3,
                   const char* s4, const char* vk, const char* fee) {
  return {lkz, "", pos, s1, s2, s3, s4, "Rasse", "Farbe", vk, fee};
}

TEST(PositionRulesTest, GridCheckNormalisesAndFindsTheCodes) {
  std::vector<TPositionCells> rows = {
      Row("", "1", "", "", "", "x", "", "3,00"),   // moved X: code "4"
      Row("l", "2", "v", "", "", "", "25", ""),    // deletion flag, aviary
      Row("", "3", " ", "X", "", "", "0", "2,5"),  // " X": code "2"
      Row("", "", "", "", "", "", "", "")};        // ends the list
  const TGridCheck check = CheckPositionGrid(rows);
  // A refusal would leave fewer positions, so this and the size are asserted before the list is
  // indexed.
  ASSERT_FALSE(check.refusal);
  ASSERT_EQ(check.positions.size(), 3u);
  EXPECT_EQ(check.positions[0].code, "4");
  EXPECT_EQ(check.positions[1].code, "V");
  EXPECT_TRUE(check.positions[1].delete_flag);
  EXPECT_EQ(check.positions[1].vk_preis, 25);
  EXPECT_EQ(check.positions[2].code, "2");
  // An empty price counts as 0 and is written back into the cell.
  EXPECT_EQ(rows[0][kVkPreis], "0");
  EXPECT_EQ(rows[0][kSign4], "X");
  EXPECT_EQ(rows[1][kLkz], "L");
  // The typed "2,5" is brought to two decimals in the cell, while typed_fee carries the number.
  EXPECT_EQ(rows[2][kStandgeld], "2,50");
  EXPECT_FLOAT_EQ(*check.positions[2].typed_fee, 2.5f);
}

// Each case breaks one rule, and the expected column shows which check refused it: price, fee or
// signs. "1e308" is a readable number and fails only at the limit for amounts.
TEST(PositionRulesTest, GridCheckRefusals) {
  struct Case {
    TPositionCells row;
    int column;
    const char* message;
  };
  const Case cases[] = {
      {Row("", "1", "X", "", "", "", "12,5", ""), kVkPreis,
       "Verkaufs-Preis in Zeile 2 ist verkehrt, Kommastellen sind nicht erlaubt"},
      {Row("", "1", "X", "", "", "", "-5", ""), kVkPreis, "Verkaufs-Preis in Zeile 2 darf nicht kleiner als 0 sein"},
      {Row("", "1", "X", "", "", "", "", "drei"), kStandgeld, "Standgeld in Zeile 2 verkehrt"},
      {Row("", "1", "X", "", "", "", "", "1e308"), kStandgeld,
       "Standgeld in Zeile 2 ist zu groß (höchstens 999.999.999,99)"},
      {Row("", "1", "X", "X", "", "", "", ""), kSign1,
       "Geschlecht in Zeile 2ist falsch oder nicht eindeutig"},
      {Row("", "1", "", "", "", "", "", ""), kSign1,
       "Geschlecht in Zeile 2ist falsch oder nicht eindeutig"},
      {Row("", "1", "Q", "", "", "", "", ""), kSign1,
       "Geschlecht in Zeile 2ist falsch oder nicht eindeutig"},
  };
  for (const Case& c : cases) {
    // A valid row goes first, so the refusal must name row 2. Both rows have "1" in "Pos", which
    // shows that the message counts grid rows and does not read that cell.
    std::vector<TPositionCells> rows = {Row("", "1", "X", "", "", "", "", ""), c.row};
    const TGridCheck check = CheckPositionGrid(rows);
    ASSERT_TRUE(check.refusal) << c.message;
    EXPECT_EQ(check.refusal->row, 2);
    EXPECT_EQ(check.refusal->column, c.column);
    EXPECT_EQ(check.refusal->message, c.message);
  }
  // A row flagged for deletion needs no sign.
  std::vector<TPositionCells> rows = {Row("L", "1", "", "", "", "", "", "")};
  EXPECT_FALSE(CheckPositionGrid(rows).refusal);
}

}  // namespace
}  // namespace kw
