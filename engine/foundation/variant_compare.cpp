#include "engine/foundation/variant_compare.h"

#include <cstring>
#include <string_view>

#include "engine/crypto/crc32.h"
#include "engine/foundation/constants.h"
#include "engine/foundation/field_types.h"
#include "engine/base/coding.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/variant.h"
#include "engine/foundation/variant_convert.h"
#include "platform/rtl/collator.h"

namespace krb {
namespace {

template <typename T>
int Order(T a, T b) {
  return a < b ? cmpLess : (b < a ? cmpGreater : cmpEqual);
}

int FromThreeWay(int c) { return c < 0 ? cmpLess : (c > 0 ? cmpGreater : cmpEqual); }

std::string_view AnsiView(const void* p, int32_t size) {
  const char* s = static_cast<const char*>(p);
  return std::string_view(s, size >= 0 ? strnlen(s, static_cast<size_t>(size)) : std::strlen(s));
}

// UTF-16 text up to its terminator; the units are copied only when the data is not
// aligned for char16_t.
std::u16string_view WideView(const void* p, int32_t size, std::u16string& scratch) {
  const auto* b = static_cast<const unsigned char*>(p);
  size_t units = 0;
  while ((size < 0 || static_cast<int32_t>(units * 2 + 1) < size) &&
         !(b[units * 2] == 0 && b[units * 2 + 1] == 0))
    ++units;
  if (reinterpret_cast<uintptr_t>(p) % alignof(char16_t) == 0)
    return std::u16string_view(static_cast<const char16_t*>(p), units);
  scratch.assign(units, u'\0');
  std::memcpy(scratch.data(), p, units * 2);
  return scratch;
}

int CompareSameType(const void* a, const void* b, uint8_t c, int32_t length, bool ci,
                    int32_t size1, int32_t size2) {
  switch (c) {
    case bftFixedChar:
    case bftString:
    case bftMemo: {
      auto x = AnsiView(a, size1), y = AnsiView(b, size2);
      return FromThreeWay(length >= 0 ? rtl::CompareText(x, y, ci, static_cast<size_t>(length))
                                      : rtl::CompareText(x, y, ci));
    }
    case bftFixedWideChar:
    case bftWideString:
    case bftWideMemo: {
      std::u16string s1, s2;
      auto x = WideView(a, size1, s1), y = WideView(b, size2, s2);
      return FromThreeWay(length >= 0
                              ? rtl::CompareWideText(x, y, ci, static_cast<size_t>(length))
                              : rtl::CompareWideText(x, y, ci));
    }
    case bftShortInt: return Order(LoadLE<int8_t>(a), LoadLE<int8_t>(b));
    case bftSmallInt: return Order(LoadLE<int16_t>(a), LoadLE<int16_t>(b));
    case bftInteger:
    case bftDate:
    case bftTime: return Order(LoadLE<int32_t>(a), LoadLE<int32_t>(b));
    case bftInt64: return Order(LoadLE<int64_t>(a), LoadLE<int64_t>(b));
    case bftByte: return Order(LoadLE<uint8_t>(a), LoadLE<uint8_t>(b));
    case bftWord: return Order(LoadLE<uint16_t>(a), LoadLE<uint16_t>(b));
    case bftCardinal: return Order(LoadLE<uint32_t>(a), LoadLE<uint32_t>(b));
    case bftSingle: return Order(LoadLE<float>(a), LoadLE<float>(b));
    case bftDouble:
    case bftCurrency: return Order(LoadLE<double>(a), LoadLE<double>(b));
    case bftExtended: {
      long double x = 0, y = 0;
      std::memcpy(&x, a, 10);
      std::memcpy(&y, b, 10);
      return Order(x, y);
    }
    case bftDateTime: {
      const EngineTimeStamp x = LoadTimeStamp(a), y = LoadTimeStamp(b);
      int r = Order(x.Date, y.Date);
      return r != cmpEqual ? r : Order(x.Time, y.Time);
    }
    case bftBoolean: return Order(LoadLE<int16_t>(a) != 0, LoadLE<int16_t>(b) != 0);
    default:
      throw EKRBException("Unknown DataType: '" + BaseTypeName(c) + "'", 30047);
  }
}

}  // namespace

bool AreTextTypesCompatible(uint8_t type_a, uint8_t type_b) {
  return IsTextBaseType(type_a) && IsTextBaseType(type_b) &&
         IsWideTextBaseType(type_a) == IsWideTextBaseType(type_b);
}

int CompareRawValuesEx(const void* value1, const void* value2, uint8_t type1, uint8_t type2,
                       bool null1, bool null2, int32_t length, bool case_insensitive,
                       int32_t size1, int32_t size2) {
  if (null1 && null2) return cmpBothNull;
  if (null1) return cmpFirstNull;
  if (null2) return cmpSecondNull;
  uint8_t c = type1;
  if (type1 != type2) {
    c = CommonType(type1, type2);
    if (c == 0)
      throw EKRBException("Cannot compare Incompatible DataTypes: '" + BaseTypeName(type1) +
                              "' and '" + BaseTypeName(type2) + "'",
                          30044);
  }
  BlockPtr converted1, converted2;
  if (c != type1 && !AreTextTypesCompatible(c, type1) && value1 != nullptr) {
    converted1 = ConvertRawBuffer(value1, type1, c, size1);
    value1 = converted1.get();
    size1 = -1;
  }
  if (c != type2 && !AreTextTypesCompatible(c, type2) && value2 != nullptr) {
    converted2 = ConvertRawBuffer(value2, type2, c, size2);
    value2 = converted2.get();
    size2 = -1;
  }
  if (value1 == nullptr || value2 == nullptr) throw EKRBException("Value is Null", 30140);
  return CompareSameType(value1, value2, c, length, case_insensitive, size1, size2);
}

int CompareRawValues(const void* value1, const void* value2, uint8_t type1, uint8_t type2,
                     bool null1, bool null2, int32_t length, bool case_insensitive,
                     int32_t size1, int32_t size2) {
  switch (CompareRawValuesEx(value1, value2, type1, type2, null1, null2, length,
                             case_insensitive, size1, size2)) {
    case cmpLess:
    case cmpFirstNull:
      return -1;
    case cmpGreater:
    case cmpSecondNull:
      return 1;
    default:
      return 0;
  }
}

namespace {

int FoldNullCodes(int r) {
  switch (r) {
    case cmpFirstNull: return cmpLess;
    case cmpSecondNull: return cmpGreater;
    case cmpBothNull: return cmpEqual;
    default: return r;
  }
}

bool IsStringValue(uint8_t t) { return IsStringType(t); }

}  // namespace

int TKRBVariant::Compare(const TKRBVariant& other, bool keep_null_codes, bool case_insensitive,
                         bool partial_key) const {
  int r;
  if (!IsNull() && !other.IsNull() && IsBLOBBaseType(other.DataType()) && IsStringValue(DataType())) {
    r = other.CompareWithBLOB(true, *this, partial_key, case_insensitive);
  } else if (!IsNull() && !other.IsNull() && IsBLOBBaseType(DataType()) &&
             IsStringValue(other.DataType())) {
    r = CompareWithBLOB(false, other, partial_key, case_insensitive);
  } else {
    const int32_t length = partial_key ? other.GetTextLength() : -1;
    r = CompareRawValuesEx(Data(), other.Data(), DataType(), other.DataType(), IsNull(),
                           other.IsNull(), length, case_insensitive, DataSize(), other.DataSize());
  }
  return keep_null_codes ? r : FoldNullCodes(r);
}

int TKRBVariant::CompareWithBLOB(bool text_first, const TKRBVariant& text, bool partial_key,
                                 bool case_insensitive) const {
  const int terminator = IsWideTextBaseType(text.DataType()) ? 2 : 1;
  const int32_t n = IsNull() ? 0 : DataSize();
  BlockPtr copy = AllocBlock(n + terminator, true);
  if (n > 0) std::memcpy(copy.get(), Data(), static_cast<size_t>(n));
  const int32_t length = partial_key ? text.GetTextLength() : -1;
  const uint8_t t = text.DataType();
  if (text_first)
    return CompareRawValuesEx(text.Data(), copy.get(), t, t, text.IsNull(), IsNull(), length,
                              case_insensitive, text.DataSize(), n + terminator);
  return CompareRawValuesEx(copy.get(), text.Data(), t, t, IsNull(), text.IsNull(), length,
                            case_insensitive, n + terminator, text.DataSize());
}

uint32_t TKRBVariant::Hash() const {
  if (NullState() != 0 || Data() == nullptr) return NullValueHash;
  int32_t n = DataSize();
  if (IsTextBaseType(DataType()) && !IsBLOBBaseType(DataType()))
    n = StrDataLength(Data(), IsWideTextBaseType(DataType()) ? aftWideChar : aftChar, DataSize());
  return ChecksumCRC32(ValueHashStart, Data(), n);
}

}  // namespace krb
