/*
 * Pins the rules behind the exhibitor papers with plain values in and texts, numbers or slots out,
 * so no database or window is needed. Where a rule has many cases, a table is walked in one loop
 * and a failure usually prints the input that caused it. The ring card tests differ, because the
 * card keeps state and each call builds on the ones before: NewPage first, then Heading and Row to
 * gather a block, then Place to set it.
 */
#include "app/papers/papers_rules.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace kw {
namespace {

TEST(PapersRangeTest, ARangeNumberIsAWholeNumberUpToTheHighest) {
  // RangeRefusal yields nothing for an accepted text, hence the negation in the loop. 999999
  // passes and 1000000 does not, so the limit is inclusive. An empty text is refused rather than
  // read as 0, while a leading blank is tolerated.
  const struct {
    const char* text;
    bool passes;
  } cases[] = {{"0", true},   {"12", true},  {"9999", true}, {"10000", true}, {"999999", true}, {"1000000", false},
               {"5x", false}, {"", false},   {"-1", false},  {"a", false},    {" 1", true}};
  for (const auto& c : cases) EXPECT_EQ(!RangeRefusal(c.text, kHighestRangeNumber, "Melde-Nummer"), c.passes) << c.text;
  EXPECT_EQ(RangeRefusal("5x", kHighestRangeNumber, "Melde-Nummer"), "'5x' ist keine Melde-Nummer (0 bis 999999)");
}

// The lower bound is the first argument: 12 and 0 become the range 12 to 12, 12 and 20 stay as
// entered, and 0 and 0 stay 0.
TEST(PapersRangeTest, CopyRuleAndConversion) {
  EXPECT_EQ(CopiedUpperBound("12", "0"), "12");
  EXPECT_EQ(CopiedUpperBound("12", "20"), "20");
  EXPECT_EQ(CopiedUpperBound("0", "0"), "0");
  const TExhibitorRange range = RangeOf("10000", "10000");
  EXPECT_EQ(range.von, 10000);
  EXPECT_EQ(range.bis, 10000);
  // Bad text ends in an exception, not in a range of 0, so a caller must run RangeRefusal
  // beforehand or be ready to catch.
  EXPECT_THROW(RangeOf("5x", "5x"), rtl::EConvertError);
}

// An accepted condition comes back with its keyword in lower case, its comments removed and the
// rest in parentheses, so that an "or" inside it cannot loosen the conditions it is appended to. A
// text that is only a comment gives an empty line. Parentheses must also close in order: "1 = 1)
// or (1 = 1" has equal counts, yet its first ")" would end the added pair early. A semicolon
// inside a quoted value is allowed.
TEST(PapersConditionTest, TakesOneConditionOrRefuses) {
  const struct {
    const char* text;
    TConditionLine kind;
    bool ok;
    const char* line;
  } cases[] = {
      {"/*  and KATALOG_DM  <> 0 and VER_NR = 0 */", TConditionLine::kAnd, true, ""},
      {"/* where LAND <> ''   */", TConditionLine::kWhere, true, ""},
      {"", TConditionLine::kAnd, true, ""},
      {"and KATALOG_DM <> 0 and VER_NR = 0", TConditionLine::kAnd, true, "and (KATALOG_DM <> 0 and VER_NR = 0)"},
      {"AND (VER_NR = 0 or VER_NR = 2)", TConditionLine::kAnd, true, "and ((VER_NR = 0 or VER_NR = 2))"},
      {"where LAND <> '' /* Ausland */", TConditionLine::kWhere, true, "where (LAND <> '')"},
      {"where NAME = 'a;b'", TConditionLine::kWhere, true, "where (NAME = 'a;b')"},
      {"and VER_NR = 0 or 1 = 1", TConditionLine::kAnd, true, "and (VER_NR = 0 or 1 = 1)"},
      // Refused: a second statement, a comment or quote reaching past the line, a wrong keyword.
      {"and 1 = 1; delete from AUSKOPF", TConditionLine::kAnd, false, ""},
      {"and 1 = 1 /* order by", TConditionLine::kAnd, false, ""},
      {"and 1 = 1 -- rest", TConditionLine::kAnd, false, ""},
      {"and NAME = 'x", TConditionLine::kAnd, false, ""},
      {"and 1 = 1) or (1 = 1", TConditionLine::kAnd, false, ""},
      {"and (1 = 1", TConditionLine::kAnd, false, ""},
      {"and 1 = 1\nunion select", TConditionLine::kAnd, false, ""},
      {"where LAND <> ''", TConditionLine::kAnd, false, ""},
      {"and LAND <> ''", TConditionLine::kWhere, false, ""},
      {"andere", TConditionLine::kAnd, false, ""},
      {"and", TConditionLine::kAnd, false, ""},
      {"1 = 1 */ and 2 = 2", TConditionLine::kAnd, false, ""},
  };
  for (const auto& c : cases) {
    const TConditionCheck check = CheckConditionLine(c.text, c.kind);
    EXPECT_EQ(check.ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(check.line, c.line) << c.text;
    } else {
      // Only the fixed part of the message is compared, which leaves the wording of the individual
      // reason free to change.
      EXPECT_NE(check.message.find("Die SQL-Bedingung wird nicht ausgeführt"), std::string::npos) << c.text;
    }
  }
}

TEST(PapersAmountTest, ExactToTheCent) {
  // 0.125 has an exact binary form and is therefore a true tie: "0,13" shows that the half cent
  // goes up, where rounding to even would give "0,12".
  const struct {
    double value;
    const char* text;
  } cases[] = {{12345.67, "12.345,67"}, {0, "0,00"},          {1234.5, "1.234,50"},
               {999999.99, "999.999,99"}, {0.125, "0,13"}, {-3.2, "-3,20"}};
  for (const auto& c : cases) EXPECT_EQ(PaperAmount(c.value), c.text) << c.value;
  // Sums stay exact where doubles would drift.
  EXPECT_EQ(PaperAmount(CentSum({0.1, 0.2, 12345.67, 10000.01})), "22.345,98");
  // Exact equality is intended here: plain addition of these doubles gives 0.30000000000000004 and
  // would fail.
  EXPECT_EQ(CentSum({0.1, 0.2}), 0.3);
}

TEST(PapersIbanTest, MaskAndBankCode) {
  // The mask keeps the first three characters, puts a fixed fifteen X after them and appends
  // whatever follows character 18. A 22-character IBAN thus shows its last four characters, a
  // 20-character one its last two, and "DE89" still gets all fifteen X. The bank code starts at
  // character 5, with eight digits for DE and five for AT; other countries and texts that are too
  // short have none.
  const struct {
    const char* iban;
    const char* masked;
    std::optional<std::string> bank_code;
  } cases[] = {
      {"DE89370400440532013000", "DE8XXXXXXXXXXXXXXX3000", "37040044"},
      {"AT611904300234573201", "AT6XXXXXXXXXXXXXXX01", "19043"},
      {"CH9300762011623852957", "CH9XXXXXXXXXXXXXXX957", std::nullopt},
      {"DE8937040044", "DE8XXXXXXXXXXXXXXX", "37040044"},
      {"DE89", "DE8XXXXXXXXXXXXXXX", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskedIban(c.iban, false), c.masked) << c.iban;
    EXPECT_EQ(MaskedIban(c.iban, true), c.iban);
    EXPECT_EQ(BankCodeOf(c.iban), c.bank_code) << c.iban;
  }
}

TEST(PapersTextTest, SexTextsDifferOnlyInTheGroups) {
  EXPECT_EQ(SexTextBSheet("S"), "Stamm ZB");
  EXPECT_EQ(SexTextRingCard("S"), "Stamm");
  EXPECT_EQ(SexTextBSheet("L"), "Stamm RL");
  EXPECT_EQ(SexTextRingCard("P"), "Stamm");
  // These codes must read the same on both papers; a text changed for one of them has to be
  // changed for the other.
  for (const char* code : {"V", "Z", "E", "1", "2", "3", "4", "A"})
    EXPECT_EQ(SexTextBSheet(code), SexTextRingCard(code)) << code;
  EXPECT_EQ(SexTextBSheet("1"), "1,0 jung");
  EXPECT_EQ(SexTextBSheet("4"), "0,1 alt");
  // An unknown or empty code gives no value at all, unlike AwardText, which answers "N" with an
  // empty text.
  EXPECT_FALSE(SexTextBSheet("X"));
  EXPECT_FALSE(SexTextRingCard(""));
  EXPECT_EQ(AwardText("J"), "Hannover-Medaille statt eines Ehrenpreises");
  EXPECT_EQ(AwardText("N"), "");
}

// The third number is the sum of the first two in every row. For "V" the neighbouring groups 015,
// 016 and 017 give 3, 0 and 5, so a group without a rule counts nothing instead of borrowing from
// the group beside it.
TEST(PapersVetTest, CountingTable) {
  const struct {
    const char* code;
    const char* group;
    TVetCount count;
  } cases[] = {
      {"1", "050", {1, 0, 1}}, {"2", "001", {1, 0, 1}}, {"3", "090", {0, 1, 1}}, {"4", "", {0, 1, 1}},
      {"V", "015", {1, 2, 3}}, {"V", "016", {0, 0, 0}}, {"V", "017", {1, 4, 5}}, {"V", "046", {0, 0, 0}},
      {"V", "050", {4, 4, 8}}, {"V", "081", {0, 0, 0}}, {"S", "010", {1, 1, 2}}, {"S", "030", {1, 2, 3}},
      {"S", "080", {1, 1, 2}}, {"S", "095", {0, 0, 0}}, {"Z", "099", {1, 1, 2}}, {"E", "050", {0, 0, 0}},
      {"P", "010", {0, 0, 0}}, {"A", "030", {0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(VetCount(c.code, c.group), c.count) << c.code << " " << c.group;
}

// Flattens the slots for comparison. A heading carries its text in the sex field and has no cage,
// so it is shown in brackets to tell it from an animal.
std::vector<std::string> Cages(const std::array<TCardSlot, TRingCardSlots::kSlots>& slots) {
  std::vector<std::string> out;
  for (const TCardSlot& slot : slots) out.push_back(slot.bold ? "[" + slot.sex + "]" : slot.cage);
  return out;
}

TEST(PapersRingCardTest, TwentyFiveAnimalsOfOneBreed) {
  TRingCardSlots card;
  card.NewPage();
  card.Heading("Italiener");
  card.Row("1", "", "1,0 jung");
  // Place returns the 1-based slot where the block starts. Heading and first animal form one block
  // in slots 1 and 2, so cage 2 starts at 3 and cage 19 at 20.
  EXPECT_EQ(card.Place(), 1);
  for (int cage = 2; cage <= 19; ++cage) {
    card.Row(std::to_string(cage), "", "1,0 jung");
    EXPECT_EQ(card.Place(), cage + 1);
  }
  std::vector<std::string> page1{"[Italiener]"};
  for (int cage = 1; cage <= 19; ++cage) page1.push_back(std::to_string(cage));
  EXPECT_EQ(Cages(card.Slots()), page1);
  card.Row("20", "", "1,0 jung");
  // 0 means the block did not fit. It stays pending, and the following NewPage sets it at the top,
  // which is why the loop below starts at cage 21.
  EXPECT_EQ(card.Place(), 0);
  EXPECT_EQ(Cages(card.Slots()), page1);  // the footer of page 1 still shows page 1
  card.NewPage();
  for (int cage = 21; cage <= 25; ++cage) {
    card.Row(std::to_string(cage), "", "0,1 jung");
    card.Place();
  }
  std::vector<std::string> page2{"20", "21", "22", "23", "24", "25"};
  // Unused slots come out as empty strings, so the expectation is padded to the full 20.
  page2.resize(20);
  EXPECT_EQ(Cages(card.Slots()), page2);
  EXPECT_EQ(card.Slots()[0].sex, "1,0 jung");
}

TEST(PapersRingCardTest, BlocksNeverSplitAcrossColumnsOrPages) {
  TRingCardSlots card;
  card.NewPage();
  for (int i = 1; i <= 9; ++i) {
    card.Row(std::to_string(i), "", "1,0 alt");
    card.Place();
  }
  // A heading due on row 10 goes with its animal to the top of the right column.
  card.Heading("Zwerg-Wyandotten");
  card.Row("10", "", "0,1 alt");
  // Nine rows leave only slot 10 in the left column, too little for heading plus animal. The block
  // moves to slots 11 and 12, and slot 10 stays blank.
  EXPECT_EQ(card.Place(), 11);
  EXPECT_EQ(card.Slots()[9], TCardSlot{});
  EXPECT_EQ((card.Slots()[10]), (TCardSlot{"", "", "Zwerg-Wyandotten", true}));
  for (int i = 13; i <= 19; ++i) {
    card.Row(std::to_string(i), "", "");
    card.Place();
  }
  // One due on row 20 goes to slot 1 of the next page.
  card.Heading("Sebright");
  card.Row("30", "a", "Paar");
  card.Row("30", "a", "");
  // Slot 20 is still free, but heading and two rows need three slots, so the whole block waits for
  // the next page.
  EXPECT_EQ(card.Place(), 0);
  card.NewPage();
  EXPECT_EQ((card.Slots()[0]), (TCardSlot{"", "", "Sebright", true}));
  EXPECT_EQ((card.Slots()[1]), (TCardSlot{"30", "a", "Paar", false}));
  EXPECT_EQ((card.Slots()[2]), (TCardSlot{"30", "a", "", false}));  // the second line: cage and letter
  EXPECT_EQ(card.Used(), 3);
  // The next exhibitor starts empty at slot 1.
  card.NewPage();
  card.Row("31", "", "1,0 jung");
  EXPECT_EQ(card.Place(), 1);
  EXPECT_EQ(card.Slots()[1], TCardSlot{});
}

TEST(PapersLabelTest, Geometry) {
  // The first two numbers are labels across and down on a 210 x 297 sheet: without margins, 3 and
  // 8 give 210/3 = 70,0 and 297/8 = 37,125, printed as 37,1.
  const struct {
    TLabelFormat format;
    const char* summary;
  } cases[] = {
      {kDesignedLabelFormat, "65,0 x 42,4"},
      {{3, 8, 0, 0, 0, 0, false}, "70,0 x 37,1"},
      {{2, 7, 0, 0, 0, 0, false}, "105,0 x 42,4"},
      {{1, 8, 0, 0, 0, 0, true}, "210,0 x 37,1"},
      {{1, 1, 0, 0, 0, 0, false}, "210,0 x 297,0"},
  };
  for (const auto& c : cases) EXPECT_EQ(LabelSummary(*LabelSize(c.format)), c.summary);
  EXPECT_NEAR(LabelSize(kDesignedLabelFormat)->height, 42.4286, 1e-4);
  // A count of zero or less yields no size, so the result must be tested before it is
  // dereferenced.
  EXPECT_FALSE(LabelSize({0, 7, 0, 0, 10, 5, false}));
  EXPECT_FALSE(LabelSize({3, 0, 0, 0, 10, 5, false}));
  EXPECT_FALSE(LabelSize({3, -2, 0, 0, 10, 5, false}));
}

// Every value ends with a semicolon, the last included, so five empty values give five of them. A
// semicolon, quote or line break forces quoting; inner quotes are doubled and line breaks are
// kept.
TEST(PapersAddressFileTest, ValuesAreQuotedOnlyWhenTheyMustBe) {
  EXPECT_EQ(AddressFileLine({"Müller", "Hans", "Weg 1", "12345", "Ort"}), "Müller;Hans;Weg 1;12345;Ort;");
  EXPECT_EQ(AddressFileLine({"A;B", "say \"hi\"", "x\r\ny", "", ""}), "\"A;B\";\"say \"\"hi\"\"\";\"x\r\ny\";;;");
  EXPECT_EQ(AddressFileLine({"", "", "", "", ""}), ";;;;;");
}

}  // namespace
}  // namespace kw
