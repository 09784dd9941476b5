// The set-up rules as tables: the amount check, the show name, the departments, the use keys,
// the prize-table lookup, the number ranges and the special show's kind.
#include "app/setup/setup_rules.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// The rows sit at the edges of the check: 99 is the last amount accepted, 0,125 is an exact half
// and goes to the even cent, and 2,345 rounds up because its single-precision value lies above the
// half.
TEST(SetupRulesTest, AmountCheckKeepsSinglePrecisionAndRoundsHalfToEven) {
  const struct {
    const char* typed;
    const char* shown;  // nullptr: refused
  } cases[] = {
      {"99", "99"},        {"99,01", nullptr}, {"100", nullptr}, {"-5", "-5"},    {"0,125", "0,12"},
      {"2,345", "2,35"},   {"", "0"},          {"abc", nullptr}, {"2,5", "2,5"},  {"12,254", "12,25"},
      {"3,00", "3"},       {"1,2,3", nullptr},
  };
  // A refusal where a text was expected is compared as "refused", so the row fails with its input
  // printed instead of reading an empty optional.
  for (const auto& c : cases) {
    const auto shown = VK2NK2(c.typed);
    if (c.shown == nullptr)
      EXPECT_FALSE(shown) << c.typed;
    else
      EXPECT_EQ(shown.value_or("refused"), c.shown) << c.typed;
  }
}

// 9999 and 10000 lie on either side of the upper limit, and "12a" shows that a number followed by
// other characters is refused as a whole.
TEST(SetupRulesTest, BuyerNumberAndAmountTexts) {
  EXPECT_EQ(BuyerNumberCheck("9999").value_or("refused"), "9999");
  EXPECT_FALSE(BuyerNumberCheck("10000"));
  EXPECT_FALSE(BuyerNumberCheck("12a"));
  EXPECT_EQ(BuyerNumberCheck("").value_or("refused"), "0");
  // This is the notation with a thousands dot and decimal comma that AmountOfField reads back.
  EXPECT_EQ(AmountText(1250), "1.250,00");
  EXPECT_EQ(AmountText(5), "5,00");
  EXPECT_DOUBLE_EQ(NumberOf("2,5"), 2.5);
  EXPECT_DOUBLE_EQ(NumberOf(""), 0);
}

// Each row expects the first message line, so the table also fixes which check answers. A leading
// blank, for example, gets past the trailing-blank check and is caught by the general folder check
// at the end.
TEST(SetupRulesTest, ShowNameRefusesWhatNoArchiveFolderCanBe) {
  const std::string blank = "Am Ende der 1. Zeile darf kein Leerzeichen stehen.";
  const std::string chars =
      "In der 1. Zeile der Ausstellungsbezeichnung dürfen die Sonderzeichen \\ / : * ? \" < > | nicht enthalten sein.";
  const std::string fresh = "Bitte unbedingt die 1. Zeile bei der Ausstellungsbezeichnung verändern";
  const struct {
    std::string name;
    std::string first_line;  // empty: accepted
  } cases[] = {
      {"Name der Ausstellung", fresh},  {"", fresh},
      {"Kreisschau 2025 ", blank},      {"Kreisschau 2025", ""},
      {"Kreisschau/2025", chars},       {"Kreisschau\\2025", chars},
      {"Kreis:schau", chars},           {"Kreis*schau", chars},
      {"Kreis?schau", chars},           {"Kreis\"schau\"", chars},
      {"Kreis<schau", chars},           {"Kreis>schau", chars},
      {"Kreis|schau", chars},           {"Kreisschau e.V.", "Der Name darf nicht mit einem Punkt oder Leerzeichen beginnen oder enden."},
      {"..", "\"..\" kann kein Ordnername sein."},
      {" Kreisschau", "Der Name darf nicht mit einem Punkt oder Leerzeichen beginnen oder enden."},
      {"NUL", "\"NUL\" ist ein Gerätename und kann kein Ordnername sein."},
      {"Kreis\tschau", "Der Name enthält ein Steuerzeichen."},
  };
  for (const auto& c : cases) {
    const TNameCheck check = CheckShowName(c.name);
    EXPECT_EQ(check.ok, c.first_line.empty()) << c.name;
    EXPECT_EQ(check.lines.empty() ? "" : check.lines.front(), c.first_line) << c.name;
  }
  // The second line carries the reason, that a folder of this name is created.
  EXPECT_EQ(CheckShowName("Kreisschau 2025 ").lines.size(), 2u);
}

// Faults are added one after another to the same array, each placed so that it is found before
// those already there.
TEST(SetupRulesTest, DepartmentCheckStopsAtTheFirstFault) {
  std::array<TDepartment, 9> lines;
  // Nine unused lines must pass, which shows that repeated zeros are no duplicates.
  for (auto& line : lines) line = {"0", ""};
  EXPECT_FALSE(CheckDepartments(lines));
  lines[1] = {"3", "Volieren"};
  lines[4] = {"3", "Jugend"};
  EXPECT_EQ(CheckDepartments(lines).value_or(""), "die Abteilung 3 wurde doppelt vergeben - bitte berichtigen");
  lines[0] = {"0", "Senioren"};
  EXPECT_EQ(CheckDepartments(lines).value_or(""), "Bitte zum Text in Zeile 1 auch eine Nummer vergeben");
  // The line still has a text, yet the digit check comes before the check for a missing number.
  lines[0] = {"", "Senioren"};
  EXPECT_EQ(CheckDepartments(lines).value_or(""), "nur Eingabe 0 bis 9 erlaubt");
  for (const char* text : {"", "a", "10", " "}) EXPECT_FALSE(IsDepartmentNumber(text)) << text;
  EXPECT_TRUE(IsDepartmentNumber("0"));
}

// "070" and "080" are the ends of the range and both belong to it; "069" and "081" are their
// neighbours outside.
TEST(SetupRulesTest, UseKeys) {
  for (const char* group : {"007", "015", "025", "035", "045", "070", "072", "080"})
    EXPECT_TRUE(IsNewBreedGroup(group)) << group;
  for (const char* group : {"000", "005", "030", "069", "081", "600"}) EXPECT_FALSE(IsNewBreedGroup(group)) << group;
  const TUseKey colour = SplitUseKey("030012004");
  EXPECT_EQ(colour.group + "/" + colour.breed + "/" + colour.colour, "030/012/004");
  EXPECT_EQ(SplitUseKey("").Joined(), "000000000");
  EXPECT_EQ(SplitUseKey("030012").Joined(), "030012000");
  // A button added to or removed from the picker's table has to be matched here.
  EXPECT_EQ(UseButtons().size(), 19u);
}

TEST(SetupRulesTest, PrizeValueByShortNameLastMatchWins) {
  TPrizeTable table;
  // Five names and values are given; the other fifteen lines stay empty with value 0. The
  // lower-case "sz" is there to show that "SZ" does not find it.
  table.names = {"E", "Z", "SE", "SE", "sz"};
  table.values = {0, 0, 5, 7.5, 3};
  // A missing match turns into -1, which no line of the table holds, so it cannot pass for a real
  // value.
  EXPECT_DOUBLE_EQ(PrizeValueFor(table, "SE").value_or(-1), 7.5);
  EXPECT_FALSE(PrizeValueFor(table, "SZ"));
  table.values[19] = 1;  // the lines without a name: the last one wins
  EXPECT_DOUBLE_EQ(PrizeValueFor(table, "").value_or(-1), 1);
}

TEST(SetupRulesTest, NumberRangesAndSpecialShowKind) {
  const TPrizeRange three = NumberDonation(10, 3);
  EXPECT_EQ(three.from, 10);
  EXPECT_EQ(three.to, 12);
  EXPECT_EQ(three.next, 13);
  // No pieces gives an end below the start, 12 against 13, and hands 13 on unused.
  const TPrizeRange none = NumberDonation(13, 0);
  EXPECT_EQ(none.to, 12);
  EXPECT_EQ(none.next, 13);
  EXPECT_EQ(SpecialShowKind(true, true, ""), "Hauptsonderschau");
  // A ticked box replaces the stored kind; the next check shows the stored kind surviving when
  // neither is ticked.
  EXPECT_EQ(SpecialShowKind(false, true, "Hauptsonderschau"), "Sonderschau");
  EXPECT_EQ(SpecialShowKind(false, false, "Hauptsonderschau"), "Hauptsonderschau");
}

}  // namespace
}  // namespace kw
