#include "engine/foundation/variant_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using Bytes = std::vector<unsigned char>;

template <typename T>
Bytes B(T v) {
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}
Bytes Text(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}
Bytes Wide(const std::u16string& s) {
  Bytes b(s.size() * 2 + 2, 0);
  std::memcpy(b.data(), s.data(), s.size() * 2);
  return b;
}
Bytes Stamp(int32_t d, int32_t t) { return B(EngineTimeStamp{d, t}); }
Bytes BoolBytes(bool v) { return B<int16_t>(v ? -1 : 0); }

struct Case {
  const char* what;
  uint8_t from;
  Bytes value;
  uint8_t to;
  Bytes expected;  // empty: the conversion raises `error`
  int error = 0;
};

TEST(ConvertRawValue, Table) {
  const Case cases[] = {
      {"dot decimal always", bftString, Text("2.5"), bftDouble, B(2.5)},
      {"comma is no float", bftString, Text("2,5"), bftDouble, {}, 30051},
      {"currency takes the comma", bftString, Text("2,5"), bftCurrency, B(2.5)},
      {"true", bftString, Text("true"), bftBoolean, BoolBytes(true)},
      {"1", bftString, Text("1"), bftBoolean, BoolBytes(true)},
      {"yes is false", bftString, Text("yes"), bftBoolean, BoolBytes(false)},
      {"text range", bftString, Text("300"), bftShortInt, {}, 30051},
      {"text int", bftString, Text("-12"), bftInteger, B<int32_t>(-12)},
      {"text cardinal negative", bftString, Text("-1"), bftCardinal, {}, 30051},
      {"text int64", bftString, Text("3000000000"), bftInt64, B<int64_t>(3000000000LL)},
      {"text date", bftString, Text("30.12.1899"), bftDate, B<int32_t>(693594)},
      {"text time", bftString, Text("12:00:00"), bftTime, B<int32_t>(43200000)},
      {"text datetime", bftString, Text("31.12.1899 06:00:00"), bftDateTime, Stamp(693595, 21600000)},
      {"bad date", bftString, Text("32.01.2020"), bftDate, {}, 30051},
      {"text to blob", bftString, Text("abc"), bftBlob, Text("abc")},
      {"text to wide", bftString, Text("ab"), bftWideString, Wide(u"ab")},
      {"cp1252 euro to wide", bftString, Text("\x80"), bftWideString, Wide(u"\u20AC")},
      {"empty text", bftString, Text(""), bftString, {}, 30052},
      {"wide to text", bftWideString, Wide(u"x\u20AC"), bftString, Text("x\x80")},
      {"wide to int", bftWideString, Wide(u"42"), bftInteger, B<int32_t>(42)},
      {"wide to memo", bftWideString, Wide(u"ab"), bftMemo, Text("ab")},
      {"signed wraps", bftInteger, B<int32_t>(300), bftShortInt, B<int8_t>(44)},
      {"-1 to cardinal", bftInteger, B<int32_t>(-1), bftCardinal, B<uint32_t>(4294967295u)},
      {"int to text", bftInteger, B<int32_t>(-45), bftString, Text("-45")},
      {"int to datetime", bftInteger, B<int32_t>(5), bftDateTime, Stamp(5, -1)},
      {"int to memo", bftInteger, B<int32_t>(1), bftMemo, {}, 30052},
      {"word range", bftWord, B<uint16_t>(300), bftShortInt, {}, 30051},
      {"cardinal to int", bftCardinal, B<uint32_t>(3000000000u), bftInteger, {}, 30051},
      {"cardinal to int64", bftCardinal, B<uint32_t>(3000000000u), bftInt64, B<int64_t>(3000000000LL)},
      {"cardinal to date", bftCardinal, B<uint32_t>(3000000000u), bftDate, {}, 30051},
      {"double truncates", bftDouble, B(2.7), bftInteger, B<int32_t>(2)},
      {"negative truncates", bftDouble, B(-2.7), bftInteger, B<int32_t>(-2)},
      {"double range", bftDouble, B(1e20), bftInteger, {}, 30051},
      {"double to datetime", bftDouble, B(1.5), bftDateTime, Stamp(1, 43200000)},
      {"double to text", bftDouble, B(2.5), bftString, Text("2,5")},
      {"double to single overflow", bftDouble, B(1e300), bftSingle, {}, 30051},
      {"currency text", bftCurrency, B(12.5), bftString, Text("12,5")},
      {"currency to date", bftCurrency, B(1.0), bftDate, {}, 30052},
      {"null datetime to bool", bftDateTime, Stamp(NullDate, -1), bftBoolean, BoolBytes(false)},
      {"null datetime to double", bftDateTime, Stamp(NullDate, -1), bftDouble, B(0.0)},
      {"datetime to text", bftDateTime, Stamp(693595, 21600000), bftString, Text("31.12.1899 06:00:00")},
      {"null datetime has no text", bftDateTime, Stamp(NullDate, -1), bftString, {}, 30052},
      {"null date to text", bftDate, B<int32_t>(NullDate), bftString, {}, 30052},
      {"date to text", bftDate, B<int32_t>(693594), bftString, Text("30.12.1899")},
      {"date to shortint", bftDate, B<int32_t>(693594), bftShortInt, {}, 30051},
      {"date to datetime", bftDate, B<int32_t>(10), bftDateTime, Stamp(10, -1)},
      {"time to datetime", bftTime, B<int32_t>(1000), bftDateTime, Stamp(NullDate, 1000)},
      {"bool to text", bftBoolean, BoolBytes(true), bftString, Text("True")},
      {"bool to int", bftBoolean, B<int16_t>(5), bftInteger, B<int32_t>(1)},
      {"bool to date", bftBoolean, BoolBytes(true), bftDate, {}, 30052},
      {"double time rounds", bftDouble, B(2.6), bftTime, B<int32_t>(3)},
      {"single time truncates", bftSingle, B(2.5f), bftTime, B<int32_t>(2)},
      {"time keeps the sign", bftDouble, B(-86400001.0), bftTime, B<int32_t>(-1)},
      {"extended to date", bftExtended, Bytes{0, 0, 0, 0, 0, 0, 0, 0xC0, 0x01, 0x40}, bftDate, B<int32_t>(6)},
      {"date to extended", bftDate, B<int32_t>(6), bftExtended, Bytes{0, 0, 0, 0, 0, 0, 0, 0xC0, 0x01, 0x40}},
      {"time to text", bftTime, B<int32_t>(43200000), bftString, Text("12:00:00")},
      {"null time is midnight", bftTime, B<int32_t>(-1), bftString, Text("00:00:00")},
      {"time-only stamp shows its time", bftDateTime, Stamp(NullDate, 3600000), bftString, Text("01:00:00")},
      {"date to time", bftDate, B<int32_t>(86400005), bftTime, B<int32_t>(5)},
      {"byte to shortint", bftByte, B<uint8_t>(200), bftShortInt, {}, 30051},
      {"word to cardinal", bftWord, B<uint16_t>(65535), bftCardinal, B<uint32_t>(65535)},
      {"currency truncates", bftCurrency, B(-2.9), bftSmallInt, B<int16_t>(-2)},
      {"currency to single", bftCurrency, B(1.5), bftSingle, B(1.5f)},
      {"int64 to wide text", bftInt64, B<int64_t>(-9000000000LL), bftWideString, Wide(u"-9000000000")},
      {"nan to int", bftDouble, B(std::nan("")), bftInteger, {}, 30051},
      {"wide memo to int", bftWideMemo, Wide(u"7"), bftInteger, B<int32_t>(7)},
      {"memo to memo", bftMemo, Text("m"), bftMemo, Text("m")},
      {"bool to currency", bftBoolean, BoolBytes(true), bftCurrency, {}, 30052},
      {"source shorter than its type", bftInteger, B<int16_t>(1), bftString, {}, 30051},
      {"bytes never", bftBytes, B<int32_t>(1), bftString, {}, 30052},
      {"unknown type", 30, B<int32_t>(1), bftString, {}, 30052},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.expected.empty()) {
      EXPECT_ENGINE_ERROR(ConvertRawValue(c.value.data(), c.from, c.to, static_cast<int32_t>(c.value.size())), c.error);
      continue;
    }
    RawBlock r = ConvertRawValue(c.value.data(), c.from, c.to, static_cast<int32_t>(c.value.size()));
    EXPECT_EQ(Bytes(r.Data.get(), r.Data.get() + r.Size), c.expected);
  }
}

TEST(ConvertRawValue, MessageNamesBothTypes) {
  const int32_t v = 1;
  try {
    ConvertRawValue(&v, bftInteger, bftMemo);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_STREQ(e.what(), "Cannot cast from 'INTEGER' to 'MEMO' - Native error: 30052");
  }
}

TEST(CommonType, Table) {
  struct C { uint8_t a, b, common; };
  const C cases[] = {{bftShortInt, bftByte, bftSmallInt}, {bftByte, bftShortInt, bftSmallInt},
                     {bftInteger, bftCardinal, bftInt64},  {bftString, bftInteger, bftString},
                     {bftDate, bftTime, bftDateTime},      {bftDate, bftDateTime, bftDate},
                     {bftCurrency, bftDouble, bftDouble},  {bftDouble, bftCurrency, bftCurrency},
                     {bftBoolean, bftDate, 0},             {bftBlob, bftBlob, 0},
                     {bftMemo, bftWideString, bftWideString}, {bftWideMemo, bftString, bftWideString},
                     {bftBytes, bftBytes, 0},              {bftFixedChar, bftMemo, bftFixedChar}};
  for (const auto& c : cases) EXPECT_EQ(CommonType(c.a, c.b), c.common) << int(c.a) << "," << int(c.b);
}

TEST(CommonType, AdvancedKeepsTheWinningDeclaredType) {
  EXPECT_EQ(CommonAdvancedType(aftAutoInc, aftInteger), aftAutoInc);
  EXPECT_EQ(CommonAdvancedType(aftInteger, aftAutoInc), aftInteger);
  EXPECT_EQ(CommonAdvancedType(aftShortInt, aftByte), aftSmallInt);
  EXPECT_EQ(CommonAdvancedType(aftBoolean, aftDate), aftUnknown);
}

}  // namespace
}  // namespace krb
