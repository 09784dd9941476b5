#include "engine/foundation/constants.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/foundation/keywords.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/runtime_routines.h"

namespace krb {
namespace {

TEST(Keywords, IdsArePositionsInTheFixedTable) {
  struct Case {
    const char* word;
    std::int32_t id;
  } cases[] = {
      {"ABSOLUTE", 0}, {"group", 97},        {"GrOuP", 97},         {"END-EXEC", 74},
      {"HEX", 98},     {"HAVING", 99},       {"PASSWORD", 236},     {"BLOBBLOCKSIZE", 237},
      {"TOP", 208},    {"GROUP_CONCAT", 294}, {"END", 73},          {"GROUPS", -1},
      {"", -1},        {"END EXEC", -1},      {"MAXSESSIONSCOUNT", 291},
  };
  for (const auto& c : cases) EXPECT_EQ(KeywordId(c.word), c.id) << c.word;
  // Every word as written and in lower case; no word with a letter more, the longest included.
  for (std::size_t id = 0; id < SQLKeywords.size(); ++id) {
    std::string lower(SQLKeywords[id]);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(KeywordId(SQLKeywords[id]), static_cast<std::int32_t>(id)) << SQLKeywords[id];
    EXPECT_EQ(KeywordId(lower), static_cast<std::int32_t>(id)) << lower;
    EXPECT_EQ(KeywordId(std::string(SQLKeywords[id]) + "X"), -1) << SQLKeywords[id];
  }
  EXPECT_EQ(KeywordId("BLOBCOMPRESSIONALGORITHMS"), -1);
  EXPECT_EQ(KeywordId(std::string(300, 'A')), -1);
  EXPECT_EQ(SQLKeywords.size(), 295u);
  EXPECT_EQ(AnyKeyword, 295);
}

TEST(Constants, PageTypeNamesAndSettings) {
  EXPECT_EQ(PageTypeNames[0], "PageTypeIDUnknown");
  EXPECT_EQ(PageTypeNames[5], "PageTypeIDFileSystemDirectory");
  EXPECT_EQ(PageTypeNames[14], "KRBPageTypeIDTableMetadata");
  EXPECT_EQ(PageTypeNames[15], "KRBPageTypeIDTableMostUpdated");
  EXPECT_EQ(CRLF, "\r\n");
  EXPECT_EQ(NullDate, static_cast<std::int32_t>(0x80000000u));
  EXPECT_EQ(std::string(DatabaseSignature.begin(), DatabaseSignature.end()), "KRS2");
}

TEST(Constants, OSPlatformFromVersion) {
  struct Case {
    std::uint8_t major, minor;
    bool non_nt;
    std::uint8_t code;
  } cases[] = {
      {4, 0, true, 4},  {4, 0, false, 8}, {4, 10, true, 5}, {4, 90, true, 6}, {3, 51, false, 7},
      {5, 0, false, 9}, {5, 1, false, 10}, {5, 2, false, 11}, {5, 3, false, 4}, {6, 2, false, 12},
      {10, 0, false, 13}, {2, 0, false, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(OSPlatformFromVersion(c.major, c.minor, c.non_nt), c.code);
  DetectOSVersion();
  EXPECT_TRUE(IsWinNT);
}

TEST(RuntimeRoutines, FloatToCurrencyBoolToStrAndWideCase) {
  struct Case {
    long double value;
    std::int64_t currency;
  } cases[] = {{1.23456L, 12346}, {1e14L, INT64_C(1000000000000000000)}, {-0.00005L, 0}, {-2.5L, -25000}};
  for (const auto& c : cases) EXPECT_EQ(FloatToCurrency(c.value), c.currency) << static_cast<double>(c.value);
  for (long double bad : {1e15L, -1e15L}) {
    try {
      FloatToCurrency(bad);
      FAIL();
    } catch (const EKRBException& e) {
      EXPECT_EQ(e.NativeError(), 10439);
      EXPECT_NE(e.Message().find("is not a valid currency value"), std::string::npos);
    }
  }
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  EXPECT_EQ(BoolToStr(false, true), "False");
  EXPECT_EQ(WideUpperCase(u"gr\u00fc\u00dfe abc"), u"GR\u00dc\u00dfE ABC");
  EXPECT_EQ(WideLowerCase(u"\u00c4RGER"), u"\u00e4rger");
}

}  // namespace
}  // namespace krb
