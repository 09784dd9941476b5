// TKRBVariant: the engine's container for one typed value (a column value, a default,
// a constant or intermediate result, a parameter, a range bound). It holds the value
// in its storage form, knows its storage type and whether it is null, and converts on
// every typed read and write between its own type and the caller's.
//
// Stream form (SaveToStream / LoadFromStream; embedded in field definitions):
//   offset  size      content
//   0       1         DataType
//   1       1         NullState (0 or 255; on reading any non-zero byte = null, record ends)
//   2       4         DataSize, int32 little-endian            (only when not null)
//   6       DataSize  the data bytes in the storage form       (only when not null)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/engine_block.h"
#include "engine/foundation/field_types.h"

namespace db {
class Variant;
}  // namespace db

namespace krb {

class TKRBStream;

// Comparison results of Compare and CompareRawValuesEx.
enum : int {
  cmpEqual = 0,
  cmpLess = 1,
  cmpGreater = 2,
  cmpFirstNull = 3,
  cmpSecondNull = 4,
  cmpBothNull = 5,
};

class TKRBVariant {
 public:
  explicit TKRBVariant(uint8_t storage_type = 0) : data_type_(storage_type) {}
  virtual ~TKRBVariant();
  TKRBVariant(const TKRBVariant&) = delete;
  TKRBVariant& operator=(const TKRBVariant&) = delete;

  uint8_t DataType() const { return data_type_; }
  int32_t DataSize() const { return data_size_; }
  const unsigned char* Data() const { return data_; }
  unsigned char* Data() { return data_; }
  bool External() const { return external_; }
  uint8_t NullState() const { return null_state_; }

  // Life and raw access.
  void Clear(uint8_t new_type);
  // Marks the value null; buffer, size and type stay.
  void SetNull(uint8_t storage_type = 0);
  // Makes the value a NULL of no type, as Clear(0) does, but an owned buffer of a fixed-size value
  // stays for the next typed write of the same size (a prepared statement's parameters at every run).
  void ClearKeepingBuffer();
  bool IsNull() const { return null_state_ != 0 || data_ == nullptr; }
  // Raises "Value is Null" (30016).
  void CheckNotNull() const;
  // Takes over a malloc'd buffer whose first size bytes are the value; nullptr or size <= 0 clears
  // the value. A larger capacity keeps the bytes behind the value (a text's terminator) readable.
  void AttachBuffer(BlockPtr buffer, int32_t size, int32_t capacity = 0);
  void SetDataSize(int32_t size);
  // Converts to `new_type`; a failed conversion leaves a null of the new type.
  void SetDataType(uint8_t new_type);
  // Without `copy_mode` the value points at `buffer` (owned only with `take_ownership`,
  // in which case it must come from malloc); with it, the bytes are copied.
  void SetData(void* buffer, int32_t size, uint8_t storage_type, bool copy_mode,
               bool take_ownership);
  bool GetData(void* target, int32_t max_size) const;
  // Mode 0 shares the source's buffer (this value must not outlive it), mode 1 copies.
  virtual void Assign(const TKRBVariant& source, int mode);
  // Characters of a text value (bytes of a BLOB), -1 for null and non-text values.
  int32_t GetTextLength() const;

  bool IsNumeric() const { return IsNumericBaseType(data_type_); }
  bool IsInteger() const { return IsIntegerBaseType(data_type_); }
  bool IsText() const { return IsTextBaseType(data_type_); }
  bool IsWideText() const { return IsWideTextBaseType(data_type_); }
  bool IsBLOB() const { return IsBLOBBaseType(data_type_); }
  bool IsDateTime() const { return IsDateTimeBaseType(data_type_); }

  // Typed accessors: getters raise "Value is Null" (30016) on a null value except the
  // two text getters, which answer the empty text.
  int8_t AsShortInt() const;
  int16_t AsSmallInt() const;
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  uint8_t AsByte() const;
  uint16_t AsWord() const;
  uint32_t AsCardinal() const;
  std::string AsString() const;
  std::u16string AsWideString() const;
  float AsSingle() const;
  double AsDouble() const;
  long double AsExtended() const;
  int32_t AsDate() const;
  int32_t AsTime() const;
  EngineTimeStamp AsTimeStamp() const;
  bool AsBoolean() const;
  double AsCurrency() const;
  // The date-time views. A Date holding NullDate (or a stamp with neither date nor
  // time) has no point in time to offer: the getters raise "Value is Null" (30016)
  // instead of answering 30.12.1899.
  double DateAsDateTime() const;
  double TimeAsDateTime() const;
  double TimeStampAsDateTime() const;

  // The platform's variant (text in UTF-8 there, cp1252 here); variant_platform.cpp.
  // Reading: 30114 "Unsupported Variant Type %s" for a type the platform has no variant for;
  // writing: 30113 for a variant type the engine does not take.
  db::Variant AsVariant() const;
  void SetAsVariant(const db::Variant& v);

  void SetAsShortInt(int8_t v);
  void SetAsSmallInt(int16_t v);
  void SetAsInteger(int32_t v);
  void SetAsLargeInt(int64_t v);
  void SetAsByte(uint8_t v);
  void SetAsWord(uint16_t v);
  void SetAsCardinal(uint32_t v);
  void SetAsString(std::string_view v);
  void SetAsWideString(std::u16string_view v);
  void SetAsSingle(float v);
  void SetAsDouble(double v);
  void SetAsExtended(long double v);
  void SetAsDate(int32_t v);
  void SetAsTime(int32_t v);
  void SetAsTimeStamp(EngineTimeStamp v);
  // True is stored as -1.
  void SetAsBoolean(bool v);
  void SetAsCurrency(double v);
  void SetDateAsDateTime(double v);
  void SetTimeAsDateTime(double v);
  void SetTimeStampAsDateTime(double v);

  // Streams: native codes 10179..10182 (write) and 10183..10186 (read).
  virtual void LoadFromStream(TKRBStream& stream);
  virtual void SaveToStream(TKRBStream& stream) const;

  // Conversion in place; a failed conversion raises and leaves the value unchanged.
  void CastTo(uint8_t new_type);

  // Arithmetic and functions, in place on this value.
  void Negate();
  void Add(const TKRBVariant& other);
  void Multiply(const TKRBVariant& other);
  void Divide(const TKRBVariant& other);
  void Modulo(TKRBVariant& other);
  void Power(TKRBVariant& other);
  void Abs();
  void Sign();
  void Ceil();
  void Floor();
  void Round(const TKRBVariant* digits = nullptr);
  void Trunc(const TKRBVariant* digits = nullptr);
  void Random(TKRBVariant* range = nullptr);
  void BitAnd(const TKRBVariant& other);
  void BitOr(const TKRBVariant& other);
  void BitXor(const TKRBVariant& other);
  void BitNot();
  void ShiftLeft(const TKRBVariant& other);
  void ShiftRight(const TKRBVariant& other);
  // Mode 1: "$" prefix, 2: "0x" prefix and lower case, otherwise digits only.
  void ToHex(uint8_t mode);

  // Comparison and hashing.
  int Compare(const TKRBVariant& other, bool keep_null_codes, bool case_insensitive,
              bool partial_key) const;
  int CompareWithBLOB(bool text_first, const TKRBVariant& text, bool partial_key,
                      bool case_insensitive) const;
  uint32_t Hash() const;

 private:
  // Bytes of a Memo or WideMemo text: the stored size less its terminator.
  int32_t MemoTextBytes() const;
  void ReleaseBuffer();
  void TakeBlock(RawBlock block);
  void SetValue(const void* value, uint8_t value_type);
  void SetTextValue(std::string_view text);
  void SetWideTextValue(std::u16string_view text);
  // Copies at most target_size bytes.
  void GetValue(void* target, uint8_t target_type, int32_t target_size) const;
  template <typename T>
  T Get(uint8_t type) const;

  uint8_t data_type_ = 0;
  int32_t data_size_ = 0;
  unsigned char* data_ = nullptr;
  int32_t capacity_ = 0;  // bytes of an owned block (a BLOB value may hold fewer)
  bool external_ = false;
  uint8_t null_state_ = 255;
};

}  // namespace krb
