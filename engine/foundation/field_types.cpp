#include "engine/foundation/field_types.h"

#include <cstring>

#include "engine/base/krb_exception.h"
#include "platform/rtl/exceptions.h"

namespace krb {

const TKRBFieldTypeDesc FieldTypeDescs[35] = {
    {"Char", aftChar},
    {"Varchar", aftVarchar},
    {"WideChar", aftWideChar},
    {"WideVarchar", aftWideVarchar},
    {"ShortInt", aftShortInt},
    {"SmallInt", aftSmallInt},
    {"Integer", aftInteger},
    {"LargeInt", aftLargeInt},
    {"Byte", aftByte},
    {"Word", aftWord},
    {"Cardinal", aftCardinal},
    {"AutoInc", aftAutoInc},
    {"AutoIncShortInt", aftAutoIncShortInt},
    {"AutoIncSmallInt", aftAutoIncSmallInt},
    {"AutoIncInteger", aftAutoIncInteger},
    {"AutoIncLargeInt", aftAutoIncLargeInt},
    {"AutoIncByte", aftAutoIncByte},
    {"AutoIncWord", aftAutoIncWord},
    {"AutoIncCardinal", aftAutoIncCardinal},
    {"Single", aftSingle},
    {"Double", aftDouble},
    {"Extended", aftExtended},
    {"Boolean", aftBoolean},
    {"Currency", aftCurrency},
    {"Date", aftDate},
    {"Time", aftTime},
    {"DateTime", aftDateTime},
    {"TimeStamp", aftTimeStamp},
    {"Bytes", aftBytes},
    {"VarBytes", aftVarBytes},
    {"BLOB", aftBlob},
    {"Graphic", aftGraphic},
    {"Memo", aftMemo},
    {"FormattedMemo", aftFormattedMemo},
    {"WideMemo", aftWideMemo},
};

// Row order matters: every lookup takes the first match.
const TSQLFieldType SQLFieldTypes[SQLFieldTypeCount] = {
    {"CHAR", aftChar, bftFixedChar, ftFixedChar},
    {"FIXEDCHAR", aftChar, bftFixedChar, ftFixedChar},
    {"STRING", aftVarchar, bftString, ftString},
    {"VARCHAR", aftVarchar, bftString, ftString},
    {"VARCHAR2", aftVarchar, bftString, ftString},
    {"WIDECHAR", aftWideChar, bftFixedWideChar, ftWideString},
    {"FIXEDWIDECHAR", aftWideChar, bftFixedWideChar, ftWideString},
    {"WIDESTRING", aftWideVarchar, bftWideString, ftWideString},
    {"WIDEVARCHAR", aftWideVarchar, bftWideString, ftWideString},
    {"SIGNEDINT16", aftSmallInt, bftSmallInt, ftSmallint},
    {"SMALLINT", aftSmallInt, bftSmallInt, ftSmallint},
    {"INTEGER", aftInteger, bftInteger, ftInteger},
    {"SIGNEDINT32", aftInteger, bftInteger, ftInteger},
    {"SIGNEDINT64", aftLargeInt, bftInt64, ftLargeint},
    {"LARGEINT", aftLargeInt, bftInt64, ftLargeint},
    {"INT64", aftLargeInt, bftInt64, ftLargeint},
    {"UNSIGNEDINT16", aftWord, bftWord, ftWord},
    {"WORD", aftWord, bftWord, ftWord},
    {"SIGNEDINT8", aftShortInt, bftShortInt, ftInteger},
    {"SHORTINT", aftShortInt, bftShortInt, ftInteger},
    {"UNSIGNEDINT8", aftByte, bftByte, ftWord},
    {"BYTE", aftByte, bftByte, ftWord},
    {"UNSIGNEDINT32", aftCardinal, bftCardinal, ftLargeint},
    {"CARDINAL", aftCardinal, bftCardinal, ftLargeint},
    {"AUTOINC", aftAutoInc, bftInteger, ftAutoInc},
    {"AUTOINCSHORTINT", aftAutoIncShortInt, bftShortInt, ftAutoInc},
    {"AUTOINCSMALLINT", aftAutoIncSmallInt, bftSmallInt, ftAutoInc},
    {"AUTOINCINTEGER", aftAutoIncInteger, bftInteger, ftAutoInc},
    {"AUTOINCLARGEINT", aftAutoIncLargeInt, bftInt64, ftLargeint},
    {"AUTOINCBYTE", aftAutoIncByte, bftByte, ftAutoInc},
    {"AUTOINCWORD", aftAutoIncWord, bftWord, ftAutoInc},
    {"AUTOINCCARDINAL", aftAutoIncCardinal, bftCardinal, ftAutoInc},
    {"FLOAT", aftDouble, bftDouble, ftFloat},
    {"SINGLE", aftSingle, bftSingle, ftFloat},
    {"DOUBLE", aftDouble, bftDouble, ftFloat},
    {"EXTENDED", aftExtended, bftExtended, ftFloat},
    {"LOGICAL", aftBoolean, bftBoolean, ftBoolean},
    {"BOOLEAN", aftBoolean, bftBoolean, ftBoolean},
    {"BOOL", aftBoolean, bftBoolean, ftBoolean},
    {"BIT", aftBoolean, bftBoolean, ftBoolean},
    {"CURRENCY", aftCurrency, bftCurrency, ftCurrency},
    {"MONEY", aftCurrency, bftCurrency, ftCurrency},
    {"DATE", aftDate, bftDate, ftDate},
    {"TIME", aftTime, bftTime, ftTime},
    {"DATETIME", aftDateTime, bftDateTime, ftDateTime},
    {"TIMESTAMP", aftTimeStamp, bftDateTime, ftUnknown},
    {"BYTES", aftBytes, bftBytes, ftBytes},
    {"VARBYTES", aftVarBytes, bftVarBytes, ftVarBytes},
    {"BLOB", aftBlob, bftBlob, ftBlob},
    {"BLOB", aftBlob, bftBlob, ftParadoxOle},
    {"BLOB", aftBlob, bftBlob, ftTypedBinary},
    {"BLOB", aftBlob, bftBlob, ftDBaseOle},
    {"GRAPHIC", aftGraphic, bftBlob, ftGraphic},
    {"MEMO", aftMemo, bftMemo, ftMemo},
    {"CLOB", aftMemo, bftMemo, ftMemo},
    {"FORMATTEDMEMO", aftFormattedMemo, bftMemo, ftFmtMemo},
    {"WIDEMEMO", aftWideMemo, bftWideMemo, ftMemo},
    {"WIDECLOB", aftWideMemo, bftWideMemo, ftMemo},
};

TKRBBaseFieldType AdvancedToBaseType(uint8_t advanced) {
  for (const auto& row : SQLFieldTypes)
    if (row.AdvancedType == advanced) return row.BaseType;
  return bftUnknown;
}

TKRBAdvancedFieldType BaseToAdvancedType(uint8_t base) {
  for (const auto& row : SQLFieldTypes)
    if (row.BaseType == base) return row.AdvancedType;
  return aftUnknown;
}

TKRBAdvancedFieldType FieldTypeToAdvancedType(TFieldType field_type) {
  for (const auto& row : SQLFieldTypes)
    if (row.FieldType == field_type) return row.AdvancedType;
  throw EKRBException("Unknown DataType: '" + std::to_string(static_cast<int>(field_type)) + "'",
                      30289);
}

TFieldType AdvancedToFieldType(uint8_t advanced) {
  for (const auto& row : SQLFieldTypes)
    if (row.AdvancedType == advanced) return row.FieldType;
  return ftUnknown;
}

std::string AdvancedTypeName(uint8_t advanced) {
  for (const auto& row : SQLFieldTypes)
    if (row.AdvancedType == advanced) return row.Name;
  return "Unknown";
}

std::string BaseTypeName(uint8_t base) {
  for (const auto& row : SQLFieldTypes)
    if (row.BaseType == base) return row.Name;
  return "Unknown";
}

TKRBAdvancedFieldType SQLNameToAdvancedType(const std::string& name) {
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const auto& row : SQLFieldTypes)
    if (upper == row.Name) return row.AdvancedType;
  return aftUnknown;
}

int32_t StrDataLength(const void* data, uint8_t advanced_type, int32_t max_bytes) {
  if (data == nullptr) return 0;
  const auto* p = static_cast<const unsigned char*>(data);
  int32_t n = 0;
  if (IsWideAdvancedType(advanced_type)) {
    while ((max_bytes < 0 || n + 1 < max_bytes) && !(p[n] == 0 && p[n + 1] == 0)) n += 2;
    if (max_bytes >= 0 && n > max_bytes) n = max_bytes;
    return n;
  }
  while ((max_bytes < 0 || n < max_bytes) && p[n] != 0) ++n;
  return n;
}

bool IsValidValueData(uint8_t base_type, const void* data, int32_t size) {
  if (size < 0 || base_type == bftUnknown || base_type > bftVarBytes) return false;
  if (base_type == bftBlob || base_type == bftBytes || base_type == bftVarBytes) return true;
  if (IsTextBaseType(base_type)) {
    const int32_t terminator = IsWideTextBaseType(base_type) ? 2 : 1;
    if (size < terminator || size % terminator != 0) return false;
    const auto* end = static_cast<const uint8_t*>(data) + size;
    return end[-1] == 0 && end[-terminator] == 0;
  }
  return size == DataSize(base_type, 0);
}

int32_t DataSize(uint8_t base_type, int32_t length) {
  int32_t size = 0;
  switch (base_type) {
    case bftFixedChar:
    case bftString:
      if (__builtin_add_overflow(length, 1, &size)) throw rtl::EIntOverflow("Integer overflow");
      return size;
    case bftFixedWideChar:
    case bftWideString:
      if (__builtin_add_overflow(length, 1, &size) || __builtin_mul_overflow(size, 2, &size))
        throw rtl::EIntOverflow("Integer overflow");
      return size;
    case bftShortInt:
    case bftByte:
      return 1;
    case bftSmallInt:
    case bftWord:
    case bftBoolean:
      return 2;
    case bftInteger:
    case bftCardinal:
    case bftSingle:
    case bftDate:
    case bftTime:
      return 4;
    case bftInt64:
    case bftDouble:
    case bftDateTime:
    case bftBlob:
    case bftMemo:
    case bftWideMemo:
    case bftCurrency:
      return 8;
    case bftExtended:
      return 10;
    case bftBytes:
    case bftVarBytes:
      return length;
    default:
      throw EKRBException("Unknown DataType: '" + BaseTypeName(base_type) + "'", 30050);
  }
}

}  // namespace krb
