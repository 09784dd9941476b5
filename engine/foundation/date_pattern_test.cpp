#include "engine/foundation/date_pattern.h"

#include <gtest/gtest.h>

#include "engine/base/krb_exception.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

namespace krb {
namespace {

std::string Kinds(const TDateFormater& f) {
  std::string s;
  for (const auto& t : f.Tokens()) {
    if (!s.empty()) s += ' ';
    s += t.Kind == dfLiteral ? "'" + t.Text + "'" : t.Text;
  }
  return s;
}

TEST(DatePattern, Tokenizing) {
  EXPECT_EQ(Kinds(TDateFormater("dd.mm.yyyy")), "dd '.' mm '.' yyyy");
  EXPECT_EQ(Kinds(TDateFormater("'Q'Q")), "'Q' Q");
  EXPECT_EQ(Kinds(TDateFormater("MONTHS")), "MONTH S");
  EXPECT_EQ(Kinds(TDateFormater("\"it's\" HH24")), "'it's' ' ' HH24");
  EXPECT_EQ(Kinds(TDateFormater("''")), "''");
  EXPECT_EQ(Kinds(TDateFormater("'open")), "'open'");
  EXPECT_EQ(TDateFormater("MONTHS").Tokens()[1].Kind, dfS);
}

TEST(DatePattern, Parsing) {
  struct Case { const char* pattern; const char* text; int y, m, d, h, n; };
  const Case cases[] = {
      {"DD.MM.YY", "05.03.29", 2029, 3, 5, 0, 0},
      {"DD.MM.YY", "05.03.30", 1930, 3, 5, 0, 0},
      {"HH:NN AMPM", "07:15 PM", 1899, 12, 30, 19, 15},
      {"HH:NN AMPM", "12:30 PM", 1899, 12, 30, 12, 30},
      {"HH:NN AMPM", "12:30 AM", 1899, 12, 30, 0, 30},
      {"HH:NN AMPM", "07:15 am", 1899, 12, 30, 7, 15},
      {"YYYY-MM", "2020-03", 1899, 12, 30, 0, 0},
      {"DD RM YYYY", "01 IX 2024", 2024, 9, 1, 0, 0},
      {"DD RM YYYY", "01 IV 2024", 2024, 4, 1, 0, 0},
      {"D.M.YYYY H24:N", "5.3.2024 7:5", 2024, 3, 5, 7, 5},
      {"YYYY Q", "2024 3", 2024, 7, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
    const double v = TDateFormater(c.pattern).StrToDateTime(c.text);
    int y, m, d, h, n, s, z;
    rtl::DecodeDate(v, y, m, d);
    rtl::DecodeTime(v, h, n, s, z);
    if (c.d == 0) {  // no day in the pattern: the date falls back to 30.12.1899
      EXPECT_EQ(y, 1899);
      continue;
    }
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(n, c.n);
  }
}

TEST(DatePattern, ParseErrors) {
  try {
    TDateFormater("HH:NN AMPM").StrToDateTime("07:15 XM");
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 30129);
    EXPECT_STREQ(e.what(), "AM/PM word expected, but 'XM' found - Native error: 30129");
  }
  EXPECT_THROW(TDateFormater("DD.MM.YYYY").StrToDateTime("xx.01.2020"), rtl::EConvertError);
  EXPECT_THROW(TDateFormater("DD.MM.YYYY").StrToDateTime("31.02.2020"), rtl::EConvertError);
  EXPECT_THROW(TDateFormater("DD.MM.YYYY").StrToDateTime("01.13.2020"), rtl::EConvertError);
  EXPECT_THROW(TDateFormater("DD.MM.YYYY").StrToDateTime("01.0"), rtl::EConvertError);
}

TEST(DatePattern, Formatting) {
  const double d = rtl::EncodeDate(2024, 9, 3);  // a Tuesday
  struct Case { const char* pattern; double value; const char* text; };
  const Case cases[] = {
      {"HH12", rtl::EncodeTime(13, 5, 0, 0), "01"},
      {"H24", rtl::EncodeTime(13, 5, 0, 0), "13"},
      {"HH", rtl::EncodeTime(12, 0, 0, 0), "12"},
      {"HH12 AMPM", rtl::EncodeTime(0, 0, 0, 0), "12 AM"},
      {"H AMPM", rtl::EncodeTime(12, 30, 0, 0), "12 PM"},
      {"RM", d, "IX"},
      {"DD.MM.YYYY Q DDD DW", d, "03.09.2024 3 247 2"},
      {"D.M.YY", d, "3.9.24"},
      {"MONTH MON", d, "September Sep"},
      {"DAY", d, "Dienstag"},
      {"HH24:NN:SS.ZZZ", d + rtl::EncodeTime(8, 5, 9, 7), "08:05:09.007"},
      {"'Q'Q", d, "Q3"},
  };
  for (const auto& c : cases) EXPECT_EQ(TDateFormater(c.pattern).DateTimeToStr(c.value), c.text) << c.pattern;
}

TEST(DatePattern, MaxLengthAndWeekdays) {
  EXPECT_EQ(TDateFormater("DAY, DD MONTH YYYY").GetMaxLength(), 31);
  EXPECT_EQ(TDateFormater("RM").GetMaxLength(), 4);
  EXPECT_EQ(DayOfWeekMondayFirst(1), 1);
  EXPECT_EQ(DayOfWeekSundayFirst(1), 2);
  EXPECT_EQ(DayOfWeekMondayFirst(7), 7);
  EXPECT_EQ(DayOfWeekSundayFirst(6), 7);
  EXPECT_STREQ(EnglishDayNames[0], "Sunday");
  EXPECT_STREQ(EnglishMonthNames[11], "December");
}

}  // namespace
}  // namespace krb
