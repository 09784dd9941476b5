// Column types of the engine. Every column has a declared (advanced) type, which
// definitions store and SQL names, and a storage (base) type, which records, index
// keys and typed values hold. The SQL type table joins both with SQL type names and
// the dataset layer's field types; lookups take its first matching row.
//
// Storage forms (all integers little-endian):
//   FixedChar, String      length + 1 bytes: cp1252 characters, NUL
//   FixedWideChar, WideStr 2 * (length + 1) bytes: UTF-16 units, 2-byte NUL
//   ShortInt..Cardinal     1, 2, 4, 8, 1, 2, 4 bytes
//   Single, Double         IEEE 754, 4 and 8 bytes
//   Extended               10 bytes, x87 80-bit
//   Date                   int32 day number, day 1 = 1.1.0001, NullDate = INT32_MIN
//   Time                   int32 milliseconds since midnight, NullTime = -1
//   DateTime               Date then Time (8 bytes); Time -1 = date only
//   BLOB, Memo, WideMemo   8-byte slot in a record buffer; the data bytes in a value
//   Boolean                int16, 0 false, anything else true (written as -1)
//   Currency               double holding the amount (not scaled)
//   Bytes, VarBytes        length raw bytes
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "engine/base/coding.h"
#include "engine/foundation/constants.h"

namespace krb {

// The declared column type; the numbers are stored in field definitions.
enum TKRBAdvancedFieldType : uint8_t {
  aftUnknown = 0,
  aftChar = 1,
  aftVarchar = 2,
  aftWideChar = 3,
  aftWideVarchar = 4,
  aftShortInt = 5,
  aftSmallInt = 6,
  aftInteger = 7,
  aftLargeInt = 8,
  aftByte = 9,
  aftWord = 10,
  aftCardinal = 11,
  aftAutoInc = 12,
  aftAutoIncShortInt = 13,
  aftAutoIncSmallInt = 14,
  aftAutoIncInteger = 15,
  aftAutoIncLargeInt = 16,
  aftAutoIncByte = 17,
  aftAutoIncWord = 18,
  aftAutoIncCardinal = 19,
  aftSingle = 20,
  aftDouble = 21,
  aftExtended = 22,
  aftBoolean = 23,
  aftCurrency = 24,
  aftDate = 25,
  aftTime = 26,
  aftDateTime = 27,
  aftTimeStamp = 28,
  aftBytes = 29,
  aftVarBytes = 30,
  aftBlob = 31,
  aftGraphic = 32,
  aftMemo = 33,
  aftFormattedMemo = 34,
  aftWideMemo = 35,
};

// The storage type of a value; 0 and codes above 24 are unknown.
enum TKRBBaseFieldType : uint8_t {
  bftUnknown = 0,
  bftFixedChar = 1,
  bftFixedWideChar = 2,
  bftString = 3,
  bftWideString = 4,
  bftShortInt = 5,
  bftSmallInt = 6,
  bftInteger = 7,
  bftInt64 = 8,
  bftByte = 9,
  bftWord = 10,
  bftCardinal = 11,
  bftSingle = 12,
  bftDouble = 13,
  bftExtended = 14,
  bftDate = 15,
  bftTime = 16,
  bftDateTime = 17,
  bftBlob = 18,
  bftMemo = 19,
  bftWideMemo = 20,
  bftBoolean = 21,
  bftCurrency = 22,
  bftBytes = 23,
  bftVarBytes = 24,
};

// The dataset layer's field types with the platform's ordinals (error 30289 prints
// the ordinal, so the numbers are part of the engine's messages).
enum TFieldType : uint8_t {
  ftUnknown = 0, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
  ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo,
  ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar,
  ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob,
  ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd,
};

// The stored form of a DateTime value.
struct EngineTimeStamp {
  int32_t Date;
  int32_t Time;
};

// The stored form: int32 Date, then int32 Time.
inline EngineTimeStamp LoadTimeStamp(const void* at) {
  const auto* p = static_cast<const std::uint8_t*>(at);
  return {LoadLEInt32(p), LoadLEInt32(p + 4)};
}
inline void StoreTimeStamp(void* at, const EngineTimeStamp& stamp) {
  auto* p = static_cast<std::uint8_t*>(at);
  StoreLE32(p, static_cast<std::uint32_t>(stamp.Date));
  StoreLE32(p + 4, static_cast<std::uint32_t>(stamp.Time));
}

using TKRBExtended = long double;
static_assert(sizeof(long double) >= 10 && std::numeric_limits<long double>::digits == 64,
              "Extended values need the x87 80-bit format");

// The stored form of an Extended value: the 10 bytes of the x87 format.
inline TKRBExtended LoadExtended(const void* at) {
  TKRBExtended value = 0;
  std::memcpy(&value, at, 10);
  return value;
}
inline void StoreExtended(void* at, TKRBExtended value) { std::memcpy(at, &value, 10); }

constexpr int32_t NullTime = -1;
constexpr int32_t DateDelta = 693594;
constexpr int32_t MSecsPerDay = 86400000;

struct TKRBFieldTypeDesc {
  const char* DisplayName;
  TKRBAdvancedFieldType AdvancedType;
};
// The 35 declared types with their display names ("Char" ... "WideMemo"), by code - 1.
extern const TKRBFieldTypeDesc FieldTypeDescs[35];

struct TSQLFieldType {
  const char* Name;
  TKRBAdvancedFieldType AdvancedType;
  TKRBBaseFieldType BaseType;
  TFieldType FieldType;
};
constexpr int SQLFieldTypeCount = 58;
extern const TSQLFieldType SQLFieldTypes[SQLFieldTypeCount];

TKRBBaseFieldType AdvancedToBaseType(uint8_t advanced);
TKRBAdvancedFieldType BaseToAdvancedType(uint8_t base);
// Raises "Unknown DataType: '%s'" (30289) with the ordinal for a type no row carries.
TKRBAdvancedFieldType FieldTypeToAdvancedType(TFieldType field_type);
TFieldType AdvancedToFieldType(uint8_t advanced);
std::string AdvancedTypeName(uint8_t advanced);
std::string BaseTypeName(uint8_t base);
// The first row whose SQL name equals the upper-cased `name`, or 0.
TKRBAdvancedFieldType SQLNameToAdvancedType(const std::string& name);

constexpr bool IsStringType(uint8_t t) { return t >= 1 && t <= 4; }
constexpr bool IsTextBaseType(uint8_t t) { return (t >= 1 && t <= 4) || t == 19 || t == 20; }
constexpr bool IsWideTextBaseType(uint8_t t) { return t == 2 || t == 4 || t == 20; }
constexpr bool IsWideStringBaseType(uint8_t t) { return t == 2 || t == 4; }
constexpr bool IsVarStringBaseType(uint8_t t) { return t == 3 || t == 4; }
constexpr bool IsBLOBBaseType(uint8_t t) { return t >= 18 && t <= 20; }
constexpr bool IsIntegerBaseType(uint8_t t) { return t >= 5 && t <= 11; }
constexpr bool IsNumericBaseType(uint8_t t) { return (t >= 5 && t <= 14) || t == 22; }
constexpr bool IsDateTimeBaseType(uint8_t t) { return t >= 15 && t <= 17; }
constexpr bool IsWideAdvancedType(uint8_t t) { return t == 3 || t == 4 || t == 35; }
constexpr bool IsBLOBAdvancedType(uint8_t t) { return t >= 31 && t <= 35; }
constexpr bool IsBytesAdvancedType(uint8_t t) { return t == 29 || t == 30; }
constexpr bool IsAutoIncAdvancedType(uint8_t t) { return t >= 12 && t <= 19; }
constexpr bool IsSimpleAdvancedType(uint8_t t) { return t >= 1 && t <= 28; }

// The lowest and highest value an integer storage type holds (Int64 and other types: the whole
// 64-bit range).
struct TKRBIntegerRange {
  int64_t Min;
  int64_t Max;
};
constexpr TKRBIntegerRange IntegerRangeOf(uint8_t base_type) {
  switch (base_type) {
    case bftShortInt: return {INT8_MIN, INT8_MAX};
    case bftSmallInt: return {INT16_MIN, INT16_MAX};
    case bftInteger: return {INT32_MIN, INT32_MAX};
    case bftByte: return {0, UINT8_MAX};
    case bftWord: return {0, UINT16_MAX};
    case bftCardinal: return {0, UINT32_MAX};
    default: return {INT64_MIN, INT64_MAX};
  }
}
constexpr bool FitsIntegerType(int64_t v, uint8_t base_type) {
  const TKRBIntegerRange r = IntegerRangeOf(base_type);
  return v >= r.Min && v <= r.Max;
}

// Bytes before the terminator: the first aligned 2-byte NUL for wide advanced types,
// else the first NUL. `max_bytes` bounds the scan (-1: unbounded, the data is terminated).
int32_t StrDataLength(const void* data, uint8_t advanced_type, int32_t max_bytes = -1);

// The largest record buffer of a table (null bits and every field's DataSize). Declared sizes
// read from files are checked against it, so a damaged size cannot ask for gigabytes.
inline constexpr int32_t MaxRecordBufferSize = 16 * 1024 * 1024;

// Whether `size` bytes can be a stored value of `base_type`: exactly the width of a number,
// date, time or boolean; a terminated text (1 NUL byte, 2 for wide texts) for the string and
// memo types; any size for BLOBs and byte strings. Unknown types hold no value.
bool IsValidValueData(uint8_t base_type, const void* data, int32_t size);

// Byte size of a storage type for a declared length. Raises "Unknown DataType: '%s'"
// (30050) for an unknown type and rtl::EIntOverflow when the size does not fit.
int32_t DataSize(uint8_t base_type, int32_t length);

}  // namespace krb
