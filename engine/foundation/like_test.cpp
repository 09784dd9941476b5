#include "engine/foundation/like.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/crypto/crc32.h"
#include "engine/crypto/string_format.h"
#include "engine/foundation/date_routines.h"
#include "engine/foundation/name_routines.h"
#include "platform/rtl/exceptions.h"

namespace krb {
namespace {

TEST(Like, Table) {
  struct Case { const char* text; const char* pattern; bool ci; bool match; };
  const Case cases[] = {
      {"abc", "a%c", false, true},   {"abc", "a_c", false, true},  {"abc", "%", false, true},
      {"abc", "abc%", false, true},  {"abc", "%abc%", false, true}, {"abc", "abc%%", false, true},
      {"abc", "ab", false, false},   {"abc", "abcd", false, false}, {"abc", "a_", false, false},
      {"", "%", false, true},        {"", "", false, true},         {"", "_", false, false},
      {"", "%_", false, false},      {"ABC", "abc", false, false},  {"ABC", "abc", true, true},
      {"\xC4RGER", "\xE4rger", true, true}, {"axbxc", "a%b%c", false, true}, {"abcbc", "%bc", false, true},
      {"ab", "a%b%c", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LikeMatch(c.text, c.pattern, c.ci), c.match) << c.text << " LIKE " << c.pattern;
}

TEST(Like, Wide) {
  EXPECT_TRUE(LikeMatchWide(u"\u0125x", u"\u0125%", false));
  EXPECT_FALSE(LikeMatchWide(u"hx", u"\u0125%", false));
  EXPECT_TRUE(LikeMatchWide(u"abc", u"A_C", true));
}

TEST(Like, ManyPercentSignsStayFast) {
  const std::string text(20000, 'a');
  const std::string pattern = "%a%a%a%a%a%a%a%a%a%b";
  EXPECT_FALSE(LikeMatch(text, pattern, false));
}

TEST(DateRoutines, Table) {
  EXPECT_EQ(EngineDateToDateTime(693594), 0.0);
  EXPECT_EQ(EngineDateToDateTime(NullDate), 0.0);
  EXPECT_EQ(DateTimeToEngineDate(1.75), 693595);
  EXPECT_EQ(DateTimeToEngineDate(-1.75), 693593);
  EXPECT_EQ(EngineTimeToDateTime(43200000), 0.5);
  EXPECT_EQ(DateTimeToEngineTime(2.25), 21600000);
  EXPECT_EQ(EngineTimeToDateTime(-1), 0.0);
  EXPECT_EQ(EngineTimeStampToDateTime({693595, -1}), 1.0);
  EXPECT_EQ(EngineTimeStampToDateTime({693595, 43200000}), 1.5);
  EXPECT_THROW(EngineDateToDateTime(-2146790055), rtl::EIntOverflow);
  EXPECT_THROW(DateTimeToEngineDate(3e9), rtl::ERangeError);
}

TEST(NameRoutines, NameHashAndLiterals) {
  EXPECT_EQ(NameHash(""), 0u);
  EXPECT_EQ(NameHash("abc"), NameHash("ABC"));
  EXPECT_EQ(NameHash("\xE4" "bc"), NameHash("\xC4" "BC"));
  EXPECT_EQ(NameHash("abc"), 0x5CC2DA5Au);  // raw CRC-32 of "ABC" from 0
  // A name longer than the hash's upper-casing piece hashes as its whole upper-case form.
  const std::string lower(150, 'q');
  const std::string upper(150, 'Q');
  EXPECT_EQ(NameHash(lower + "\xE4"), ChecksumCRC32(0, (upper + "\xC4").data(), 151));
  EXPECT_TRUE(SameNameText("Auspos\xE4", "AUSPOS\xC4"));
  EXPECT_TRUE(SameNameText("", ""));
  EXPECT_FALSE(SameNameText("AUSPOS", "AUSPO"));
  EXPECT_FALSE(SameNameText("AUSPOS", "AUSPOT"));
  RawBlock b = HexToBuffer("414243");
  ASSERT_EQ(b.Size, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.Data.get()), 3), "ABC");
  EXPECT_EQ(HexToBuffer("").Data, nullptr);
  EXPECT_THROW(HexToBuffer("4G"), EStringFormat);
  RawBlock m = MIME64ToBuffer("Zm9vYmFy");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.Data.get()), static_cast<size_t>(m.Size)), "foobar");
  EXPECT_EQ(BufferToMIME64("foobar", 6), "Zm9vYmFy");
  EXPECT_EQ(BufferToMIME64(nullptr, 0), "");
  EXPECT_EQ(KeywordText(65535), "");
}

}  // namespace
}  // namespace krb
