#include "engine/foundation/field_types.h"

#include <gtest/gtest.h>

#include "engine/base/krb_exception.h"
#include "engine/foundation/variant_convert.h"

namespace krb {
namespace {

TEST(FieldTypes, LookupsTakeTheFirstMatchingRow) {
  EXPECT_EQ(AdvancedToBaseType(aftTimeStamp), bftDateTime);
  EXPECT_EQ(AdvancedToFieldType(aftTimeStamp), ftUnknown);
  EXPECT_EQ(FieldTypeToAdvancedType(ftUnknown), aftTimeStamp);
  EXPECT_EQ(AdvancedTypeName(21), "FLOAT");
  EXPECT_EQ(AdvancedTypeName(20), "SINGLE");
  EXPECT_EQ(AdvancedTypeName(6), "SIGNEDINT16");
  EXPECT_EQ(AdvancedTypeName(99), "Unknown");
  EXPECT_EQ(BaseTypeName(13), "FLOAT");
  EXPECT_EQ(BaseTypeName(5), "SIGNEDINT8");
  EXPECT_EQ(BaseTypeName(21), "LOGICAL");
  EXPECT_EQ(BaseTypeName(0), "Unknown");
  EXPECT_EQ(FieldTypeToAdvancedType(ftParadoxOle), aftBlob);
  EXPECT_EQ(AdvancedToFieldType(aftShortInt), ftInteger);
  EXPECT_EQ(AdvancedToFieldType(aftAutoIncLargeInt), ftLargeint);
  EXPECT_EQ(AdvancedToFieldType(aftWideMemo), ftMemo);
  EXPECT_EQ(SQLNameToAdvancedType("varchar2"), aftVarchar);
  EXPECT_EQ(SQLNameToAdvancedType("nosuchtype"), aftUnknown);
}

TEST(FieldTypes, BaseToAdvancedCoversEveryStorageType) {
  const uint8_t expected[25] = {0,  1,  3,  2,  4,  5,  6,  7,  8,  9,  10, 11, 20,
                                21, 22, 25, 26, 27, 31, 33, 35, 23, 24, 29, 30};
  for (int base = 0; base <= 24; ++base) EXPECT_EQ(BaseToAdvancedType(base), expected[base]) << base;
}

TEST(FieldTypes, UnknownFieldTypePrintsItsOrdinal) {
  try {
    FieldTypeToAdvancedType(ftBCD);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 30289);
    EXPECT_STREQ(e.what(), "Unknown DataType: '8' - Native error: 30289");
  }
}

TEST(FieldTypes, DataSize) {
  struct Case { uint8_t type; int32_t length; int32_t size; };
  const Case cases[] = {{bftFixedChar, 10, 11}, {bftWideString, 10, 22}, {bftExtended, 99, 10},
                        {bftBoolean, 0, 2},     {bftVarBytes, 16, 16},  {bftDateTime, 0, 8},
                        {bftBlob, 0, 8},        {bftCardinal, 0, 4}};
  for (const auto& c : cases) EXPECT_EQ(DataSize(c.type, c.length), c.size) << int(c.type);
  try {
    DataSize(25, 0);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 30050);
    EXPECT_STREQ(e.what(), "Unknown DataType: 'Unknown' - Native error: 30050");
  }
  EXPECT_THROW(DataSize(bftWideString, INT32_MAX / 2), rtl::EIntOverflow);
}

TEST(FieldTypes, StrDataLengthAndValueToBuffer) {
  const unsigned char wide_a[] = {0x41, 0x00, 0x00, 0x00};
  EXPECT_EQ(StrDataLength(wide_a, aftWideChar), 2);
  EXPECT_EQ(StrDataLength(wide_a, aftChar), 1);
  EXPECT_EQ(StrDataLength(nullptr, aftWideChar), 0);

  RawBlock abc = ValueToBuffer(bftString, std::string_view("abc"));
  ASSERT_EQ(abc.Size, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(abc.Data.get()), 4), std::string("abc\0", 4));
  RawBlock empty = ValueToBuffer(bftString, std::string_view(""));
  EXPECT_EQ(empty.Data, nullptr);
  EXPECT_EQ(empty.Size, 0);
  const int32_t v = 7;
  EXPECT_EQ(ValueToBuffer(bftBytes, &v).Data, nullptr);
}

TEST(FieldTypes, Predicates) {
  EXPECT_TRUE(IsTextBaseType(bftMemo));
  EXPECT_FALSE(IsTextBaseType(bftBlob));
  EXPECT_TRUE(IsNumericBaseType(bftCurrency));
  EXPECT_FALSE(IsNumericBaseType(bftBoolean));
  EXPECT_TRUE(IsAutoIncAdvancedType(aftAutoIncCardinal));
  EXPECT_FALSE(IsSimpleAdvancedType(aftBytes));
  EXPECT_TRUE(IsVarStringBaseType(bftWideString));
}

}  // namespace
}  // namespace krb
