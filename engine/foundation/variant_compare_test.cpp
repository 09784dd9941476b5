#include "engine/foundation/variant_compare.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/krb_exception.h"
#include "engine/foundation/variant.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

int Cmp(const char* a, const char* b, bool ci = false, int32_t length = -1) {
  return CompareRawValuesEx(a, b, bftString, bftString, false, false, length, ci);
}

TEST(CompareRawValues, Text) {
  EXPECT_NE(Cmp("abc", "ABC"), cmpEqual);
  EXPECT_EQ(Cmp("abc", "ABC", true), cmpEqual);
  EXPECT_EQ(Cmp("abc", "abc "), cmpLess);
  EXPECT_EQ(Cmp("abc", "abd"), cmpLess);
  EXPECT_EQ(Cmp("abd", "abc"), cmpGreater);
  EXPECT_EQ(Cmp("abx", "aby", false, 2), cmpEqual);
  EXPECT_EQ(Cmp("M\xFCller", "Muller"), cmpGreater);
}

TEST(CompareRawValues, MixedTypesMeetInTheCommonType) {
  const int32_t five = 5;
  const double five_d = 5.0;
  EXPECT_EQ(CompareRawValuesEx(&five, &five_d, bftInteger, bftDouble, false, false, -1, false), cmpEqual);
  const int8_t minus_one = -1;
  const uint8_t u255 = 255;
  EXPECT_EQ(CompareRawValuesEx(&minus_one, &u255, bftShortInt, bftByte, false, false, -1, false), cmpLess);
  const uint32_t big = 3000000000u;
  const int32_t small = 1;
  EXPECT_EQ(CompareRawValuesEx(&big, &small, bftCardinal, bftInteger, false, false, -1, false), cmpGreater);
}

TEST(CompareRawValues, Errors) {
  const int32_t date = 1;
  const int16_t b = -1;
  try {
    CompareRawValuesEx(&date, &b, bftDate, bftBoolean, false, false, -1, false);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 30044);
    EXPECT_STREQ(e.what(),
                 "Cannot compare Incompatible DataTypes: 'DATE' and 'LOGICAL' - Native error: 30044");
  }
  EXPECT_ENGINE_ERROR(CompareRawValuesEx("a", "b", bftBlob, bftBlob, false, false, -1, false), 30047);
  EXPECT_ENGINE_ERROR(CompareRawValuesEx(nullptr, &date, bftInteger, bftInteger, false, false, -1, false), 30140);
}

TEST(CompareRawValues, NullsSortFirst) {
  const int32_t v = 1;
  EXPECT_EQ(CompareRawValuesEx(nullptr, &v, bftInteger, bftInteger, true, false, -1, false), cmpFirstNull);
  EXPECT_EQ(CompareRawValuesEx(&v, nullptr, bftInteger, bftInteger, false, true, -1, false), cmpSecondNull);
  EXPECT_EQ(CompareRawValuesEx(nullptr, nullptr, bftInteger, bftInteger, true, true, -1, false), cmpBothNull);
  EXPECT_EQ(CompareRawValues(nullptr, &v, bftInteger, bftInteger, true, false, -1, false), -1);
  EXPECT_EQ(CompareRawValues(&v, nullptr, bftInteger, bftInteger, false, true, -1, false), 1);
  EXPECT_EQ(CompareRawValues(nullptr, nullptr, bftInteger, bftInteger, true, true, -1, false), 0);
}

TEST(CompareRawValues, ByType) {
  const EngineTimeStamp a{10, 5}, b{10, 6};
  EXPECT_EQ(CompareRawValuesEx(&a, &b, bftDateTime, bftDateTime, false, false, -1, false), cmpLess);
  const int16_t t1 = 1, t2 = -1, f = 0;
  EXPECT_EQ(CompareRawValuesEx(&t1, &t2, bftBoolean, bftBoolean, false, false, -1, false), cmpEqual);
  EXPECT_EQ(CompareRawValuesEx(&f, &t1, bftBoolean, bftBoolean, false, false, -1, false), cmpLess);
  const uint32_t u1 = 1, u2 = 0x80000000u;
  EXPECT_EQ(CompareRawValuesEx(&u1, &u2, bftCardinal, bftCardinal, false, false, -1, false), cmpLess);
  const char16_t w1[] = u"abc", w2[] = u"abd";
  EXPECT_EQ(CompareRawValuesEx(w1, w2, bftWideString, bftWideString, false, false, -1, false), cmpLess);
}

TEST(VariantCompare, NullFoldingBlobAndPartialKeys) {
  TKRBVariant null_s(bftString), blank(bftString);
  blank.SetAsString(" ");
  EXPECT_EQ(null_s.Compare(blank, false, false, false), cmpLess);
  EXPECT_EQ(null_s.Compare(blank, true, false, false), cmpFirstNull);
  TKRBVariant null2(bftString);
  EXPECT_EQ(null_s.Compare(null2, false, false, false), cmpEqual);

  TKRBVariant ab(bftString), blob(bftBlob);
  ab.SetAsString("ab");
  blob.SetData(const_cast<char*>("ab"), 2, bftBlob, true, false);
  EXPECT_EQ(ab.Compare(blob, false, false, false), cmpEqual);
  EXPECT_EQ(blob.Compare(ab, false, false, false), cmpEqual);

  TKRBVariant abc(bftString);
  abc.SetAsString("abcdef");
  EXPECT_EQ(abc.Compare(ab, false, false, true), cmpEqual);
  EXPECT_EQ(abc.Compare(ab, false, false, false), cmpGreater);
}

TEST(VariantCompare, Hash) {
  TKRBVariant null_i(bftInteger), null_s(bftString);
  EXPECT_EQ(null_i.Hash(), 0x73B58EAFu);
  EXPECT_EQ(null_s.Hash(), 0x73B58EAFu);
  TKRBVariant a(bftString), b(bftString);
  a.SetAsString("abc");
  b.SetData(const_cast<char*>("abc\0\0\0"), 6, bftString, true, false);
  EXPECT_EQ(a.Hash(), b.Hash());
  TKRBVariant w1(bftWideString), w2(bftWideString);
  w1.SetAsWideString(u"ab");
  w2.SetAsWideString(u"ac");
  EXPECT_NE(w1.Hash(), w2.Hash());
  TKRBVariant one(bftInteger);
  one.SetAsInteger(1);
  EXPECT_NE(one.Hash(), 0x73B58EAFu);
}

}  // namespace
}  // namespace krb
