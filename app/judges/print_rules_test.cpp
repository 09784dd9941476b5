// The plain rules of the judges' print programs as tables of cases.
#include "app/judges/print_rules.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

// A prize line: count, designation, first number and explanation.
TPrizeSlot Line(int count, const std::string& designation, int number_from = 0, const std::string& text = "") {
  // Slot fields not set here, such as the last number and the donated prize, keep their defaults;
  // the functions tested with these lines don't read them.
  TPrizeSlot slot;
  slot.count = count;
  slot.designation = designation;
  slot.number_from = number_from;
  slot.text = text;
  return slot;
}


TEST(JudgePrintRulesTest, SubjectSplitsIntoFortyCharacters) {
  // The cut after character 40 falls between "ö" and "ü". Counted in UTF-8 bytes it would already
  // come after "ä", since each umlaut takes two bytes.
  const std::string fifty = std::string(38, 'x') + "äöü" + std::string(9, 'y');
  const auto [first, second] = SplitSubject(fifty);
  EXPECT_EQ(first, std::string(38, 'x') + "äö");
  EXPECT_EQ(second, "ü" + std::string(9, 'y'));
  // Characters 81 to 90 appear in neither half.
  EXPECT_EQ(SplitSubject(std::string(90, 'z')).second, std::string(40, 'z'));
  EXPECT_EQ(SplitSubject("kurz"), (std::pair<std::string, std::string>{"kurz", ""}));

  TJudgePrintSettings settings;
  // name_to still holds its default "Zz" here, so the expected "Zzz" shows that both ends are
  // replaced. With "M" set, both ends stay as they are.
  settings.name_from = "";
  settings.WidenEmptyRange();
  EXPECT_EQ(settings.name_from + ".." + settings.name_to, "A..Zzz");
  settings.name_from = "M";
  settings.name_to = "Mz";
  settings.WidenEmptyRange();
  EXPECT_EQ(settings.name_from + ".." + settings.name_to, "M..Mz");
}

TEST(JudgePrintRulesTest, PrizeTextCountAndShare) {
  // The middle line has no designation and must leave neither a "0" nor a separator in the text.
  const std::vector<TPrizeSlot> lines = {Line(4, "E"), Line(0, ""), Line(12, "Z")};
  EXPECT_EQ(PrizeText(lines), "4 E, 12 Z, ");
  EXPECT_EQ(PrizeTotal(lines), 16);
  // The cases sit at the edges of the rounding: 1 of 200 is 0.5 and rounds up to 1, 199 of 200 is
  // exactly the 99.5 at which the number of digits changes, and 3 of 0 must not divide.
  struct Case {
    int prizes, animals;
    const char* share;
  } cases[] = {{16, 80, "20%"}, {1, 3, "33%"}, {5, 6, "83%"}, {1, 200, "1%"}, {12, 10, "120%"},
               {10, 10, "100%"}, {199, 200, "100%"}, {3, 0, "0%"}, {0, 7, "0%"}};
  for (const Case& c : cases) EXPECT_EQ(PrizeShare(c.prizes, c.animals), c.share) << c.prizes << "/" << c.animals;
}

TEST(JudgePrintRulesTest, RecipientLineAndSalutation) {
  // The names are the same in each case, so the differences come from title, salutation and kind
  // alone. The last row shows that kNone empties the greeting but leaves the recipient line
  // untouched.
  struct Case {
    const char *salutation, *title;
    TSalutationKind kind;
    const char *line, *greeting;
  } cases[] = {
      {"Frau", "Dr.", TSalutationKind::kFormal, "Dr. Vera Vogel", "Sehr geehrte Frau Dr. Vogel,"},
      {"Herr", "von", TSalutationKind::kFormal, "Vera von Vogel", "Sehr geehrter Herr von Vogel,"},
      {"Herr", "", TSalutationKind::kFormal, "Vera Vogel", "Sehr geehrter Herr Vogel,"},
      {"Frau", "Dr.", TSalutationKind::kHallo, "Dr. Vera Vogel", "Hallo Vera,"},
      {"Frau", "", TSalutationKind::kNone, "Vera Vogel", ""},
  };
  for (const Case& c : cases) {
    TJudge judge;
    judge.salutation = c.salutation;
    judge.title = c.title;
    judge.first_name = "Vera";
    judge.surname = "Vogel";
    EXPECT_EQ(RecipientLine(judge), c.line);
    EXPECT_EQ(Salutation(judge, c.kind), c.greeting);
  }
}

TEST(JudgePrintRulesTest, SexKindTexts) {
  EXPECT_EQ(SexKindText("E"), "Eier");
  EXPECT_EQ(SexKindText("L"), "Stamm");
  EXPECT_EQ(SexKindText("3"), "0,1 jung");
  // A code without a text gives an empty string.
  EXPECT_EQ(SexKindText("Q"), "");
}

// Writes each non-empty slot as "number=text", counting from 1, so that one comparison checks
// texts, positions and gaps together. The auto parameter takes slot arrays of any length.
std::vector<std::string> Filled(const auto& slots) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (!slots[i].empty()) out.push_back(std::to_string(i + 1) + "=" + slots[i]);
  return out;
}

TEST(JudgePrintRulesTest, DistributionSlotsFollowTheWorkedExample) {
  // Once "E" has opened the detail block, "SE" stays in it too. Slots 1-3 and 4-5 are taken, the
  // "Z" line skips slot 6 and its four units fill 7-10. "SE" has no first number, hence the text
  // ending in a blank.
  const auto pages = FillDistribution({Line(2, "VPR", 11), Line(3, "E", 21), Line(2, "SE", 0), Line(4, "Z", 301)});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Filled(pages[0].general), (std::vector<std::string>{"1=VPR 11", "2=VPR 12"}));
  EXPECT_EQ(Filled(pages[0].detail), (std::vector<std::string>{"1=E 21", "2=E 22", "3=E 23", "4=SE ", "5=SE ",
                                                               "7=Z 301", "8=Z 302", "9=Z 303", "10=Z 304"}));
  EXPECT_FALSE(pages[0].continuation);
}

TEST(JudgePrintRulesTest, DistributionContinuesInsteadOfLosingPrizes) {
  // Five units after ten: GP 11 to 15, the continuation block prints.
  auto pages = FillDistribution({Line(10, "SP", 1), Line(5, "BP", 51)});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Filled(pages[0].general).back(), "15=BP 55");
  // Index 10 is GP 11, the first slot after the ten "SP" units.
  EXPECT_EQ(pages[0].general[10], "BP 51");
  EXPECT_TRUE(pages[0].continuation);
  // A second "E" line continues after the first one's slots.
  pages = FillDistribution({Line(2, "E", 1), Line(2, "E", 11)});
  EXPECT_EQ(Filled(pages[0].detail), (std::vector<std::string>{"1=E 1", "2=E 2", "3=E 11", "4=E 12"}));
  // 60 units in the detail block and 30 general units: a second page holds the rest.
  pages = FillDistribution({Line(30, "GP", 1), Line(60, "E", 101)});
  // The detail block starts on the first page however many pages the general slots took, so 24 + 6
  // and 51 + 9 units share the same two pages.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].general[23], "GP 24");
  EXPECT_EQ(Filled(pages[1].general), (std::vector<std::string>{"1=GP 25", "2=GP 26", "3=GP 27", "4=GP 28",
                                                                "5=GP 29", "6=GP 30"}));
  // The flag belongs to the single page: six units on the second one don't reach GP 13.
  EXPECT_FALSE(pages[1].continuation);
  EXPECT_EQ(pages[0].detail[50], "E 151");
  EXPECT_EQ(Filled(pages[1].detail).size(), 9u);
  // The numbers run on across the page break: unit 60 of a line starting at 101 is 101 + 59 = 160.
  EXPECT_EQ(pages[1].detail[8], "E 160");
  // No lines: one empty form.
  pages = FillDistribution({});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(Filled(pages[0].general).empty());
}

TEST(JudgePrintRulesTest, DistributionVariantFillsItsOwnBlocksAndContinues) {
  auto pages = FillDistributionVariant({Line(2, "VPR", 11, "Verbandspreis"), Line(3, "E", 21),
                                        Line(2, "SE", 0, "Siegerehrenpreis"), Line(22, "Z", 301), Line(9, "E", 51)});
  ASSERT_EQ(pages.size(), 2u);
  // Every line that is neither "E" nor "Z" takes a general slot, also after the first "E".
  EXPECT_EQ(Filled(pages[0].general), (std::vector<std::string>{"1=VPR 11", "2=VPR 12", "3=SE ", "4=SE "}));
  // The line's text is repeated for each of its units, so the second "VPR" slot carries it too.
  EXPECT_EQ(pages[0].general_text[1], "Verbandspreis");
  EXPECT_EQ(pages[0].general_text[3], "Siegerehrenpreis");
  // A second "E" line continues after the first one's slots; the eleventh E goes on the next page.
  EXPECT_EQ(Filled(pages[0].honour), (std::vector<std::string>{"1=E 21", "2=E 22", "3=E 23", "4=E 51", "5=E 52",
                                                               "6=E 53", "7=E 54", "8=E 55", "9=E 56", "10=E 57"}));
  EXPECT_EQ(Filled(pages[1].honour), (std::vector<std::string>{"1=E 58", "2=E 59"}));
  // This list leaves no gap before "Z": unit 20 is 301 + 19 = 320 in the last slot, and the other
  // two units move to the next page.
  EXPECT_EQ(pages[0].extra[19], "Z 320");
  EXPECT_EQ(Filled(pages[1].extra), (std::vector<std::string>{"1=Z 321", "2=Z 322"}));
  // Only the "E" and "Z" counters have passed their block's size, so the second page has no
  // general slots.
  EXPECT_TRUE(Filled(pages[1].general).empty());
  // 60 E: six pages of ten, each prize once.
  pages = FillDistributionVariant({Line(60, "E", 101)});
  ASSERT_EQ(pages.size(), 6u);
  EXPECT_EQ(pages[5].honour[9], "E 160");
  // Even without lines there is one page to print.
  EXPECT_EQ(FillDistributionVariant({}).size(), 1u);
}

}  // namespace
}  // namespace kw
