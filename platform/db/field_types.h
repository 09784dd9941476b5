// The field kinds: one class per family of column types (see field.h for their native
// buffer forms).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/db_types.h"
#include "platform/db/field.h"

namespace db {

class TStream;

// String and FixedChar: cp1252 in the record, UTF-8 outside; Size counts bytes.
// Text longer than Size is cut to Size characters.
class TStringField : public TField {
 public:
  TStringField(std::string name, int size, TFieldType type = ftString) : TField(std::move(name), type, size) {}
  int DataSize() const override { return Size() + 1; }
  std::string AsString() const override;
  void SetAsString(std::string_view value) override;
  int AsInteger() const override;
  void SetAsInteger(int value) override;
  std::int64_t AsLargeInt() const override;
  void SetAsLargeInt(std::int64_t value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  bool AsBoolean() const override;  // 'T', 't', 'Y', 'y' as the first character
  void SetAsBoolean(bool value) override;
  double AsDateTime() const override;
  void SetAsDateTime(double value) override;
  Variant Value() const override;
  // The stored cp1252 bytes.
  std::string RawValue() const;
};

// WideString: UTF-16 in the record, UTF-8 outside; Size counts UTF-16 units.
class TWideStringField : public TStringField {
 public:
  TWideStringField(std::string name, int size, TFieldType type = ftWideString)
      : TStringField(std::move(name), size, type) {}
  int DataSize() const override { return (Size() + 1) * 2; }
  std::string AsString() const override;
  void SetAsString(std::string_view value) override;
  Variant Value() const override;
};

// Smallint, Integer, Word, AutoInc and Largeint.
class TIntegerField : public TField {
 public:
  explicit TIntegerField(std::string name, TFieldType type = ftInteger);
  int DataSize() const override;
  std::string AsString() const override;
  void SetAsString(std::string_view value) override;
  int AsInteger() const override { return static_cast<int>(AsLargeInt()); }
  void SetAsInteger(int value) override { SetAsLargeInt(value); }
  std::int64_t AsLargeInt() const override;
  void SetAsLargeInt(std::int64_t value) override;
  double AsFloat() const override { return static_cast<double>(AsLargeInt()); }
  void SetAsFloat(double value) override;
  Variant Value() const override;
  std::int64_t MinRange() const { return min_range_; }
  std::int64_t MaxRange() const { return max_range_; }

 private:
  std::int64_t min_range_;
  std::int64_t max_range_;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(std::string name) : TIntegerField(std::move(name), ftSmallint) {}
};
class TWordField : public TIntegerField {
 public:
  explicit TWordField(std::string name) : TIntegerField(std::move(name), ftWord) {}
};
class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(std::string name) : TIntegerField(std::move(name), ftAutoInc) {}
};
class TLargeintField : public TIntegerField {
 public:
  explicit TLargeintField(std::string name) : TIntegerField(std::move(name), ftLargeint) {}
};

// Float and Currency (a double; Currency shows as an amount in euros in DisplayText).
class TFloatField : public TField {
 public:
  explicit TFloatField(std::string name, TFieldType type = ftFloat) : TField(std::move(name), type, 0) {}
  int DataSize() const override { return 8; }
  std::string AsString() const override;  // 1234.5 -> "1234,5"
  void SetAsString(std::string_view value) override;  // "2,5" -> 2.5
  int AsInteger() const override;
  void SetAsInteger(int value) override { SetAsFloat(value); }
  std::int64_t AsLargeInt() const override;
  void SetAsLargeInt(std::int64_t value) override { SetAsFloat(static_cast<double>(value)); }
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Variant Value() const override;
  std::string DisplayText() const override;
  bool Currency() const { return currency_; }
  void SetCurrency(bool currency) { currency_ = currency; }
  // A FormatFloat mask for DisplayText; empty: the general form.
  const std::string& DisplayFormat() const { return display_format_; }
  void SetDisplayFormat(std::string mask) { display_format_ = std::move(mask); }

 protected:
  bool HasOwnSettings() const override { return currency_ != (DataType() == ftCurrency) || !display_format_.empty(); }

 private:
  bool currency_ = false;
  std::string display_format_;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(std::string name) : TFloatField(std::move(name), ftCurrency) { SetCurrency(true); }
};

class TBooleanField : public TField {
 public:
  explicit TBooleanField(std::string name) : TField(std::move(name), ftBoolean, 0) {}
  int DataSize() const override { return 2; }
  std::string AsString() const override;  // "True" / "False"
  void SetAsString(std::string_view value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  Variant Value() const override;
};

// Date, Time and DateTime; the value is a TDateTime (days since 30.12.1899).
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(std::string name, TFieldType type = ftDateTime) : TField(std::move(name), type, 0) {}
  int DataSize() const override;
  std::string AsString() const override;  // "dd.mm.yyyy", "hh:nn:ss", or both
  void SetAsString(std::string_view value) override;
  double AsFloat() const override { return AsDateTime(); }
  void SetAsFloat(double value) override { SetAsDateTime(value); }
  double AsDateTime() const override;
  void SetAsDateTime(double value) override;
  Variant Value() const override;
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(std::string name) : TDateTimeField(std::move(name), ftDate) {}
};
class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(std::string name) : TDateTimeField(std::move(name), ftTime) {}
};

// Bytes and VarBytes: raw bytes; AsString gives and takes them unchanged.
class TBytesField : public TField {
 public:
  TBytesField(std::string name, int size, TFieldType type = ftBytes) : TField(std::move(name), type, size) {}
  int DataSize() const override { return DataType() == ftVarBytes ? Size() + 2 : Size(); }
  std::string AsString() const override;
  void SetAsString(std::string_view value) override;
  Variant Value() const override;
  void SetValue(const Variant& value) override;
};

class TVarBytesField : public TBytesField {
 public:
  TVarBytesField(std::string name, int size) : TBytesField(std::move(name), size, ftVarBytes) {}
};

// BLOB kinds, read and written through the dataset's BLOB stream. An empty BLOB is NULL.
class TBlobField : public TField {
 public:
  explicit TBlobField(std::string name, TFieldType type = ftBlob) : TField(std::move(name), type, 0) {}
  std::string AsString() const override;  // the raw bytes
  void SetAsString(std::string_view value) override;
  void Clear() override;
  Variant Value() const override;
  void SetValue(const Variant& value) override;
  std::int64_t BlobSize() const;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  void FreeBuffers() override { modified_ = false; }
  // Written since the record was read.
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

 protected:
  std::string ReadBytes() const;
  void WriteBytes(std::string_view bytes);

 private:
  bool modified_ = false;
};

// Memo and FmtMemo: cp1252 text in the BLOB, UTF-8 outside.
class TMemoField : public TBlobField {
 public:
  explicit TMemoField(std::string name, TFieldType type = ftMemo) : TBlobField(std::move(name), type) {}
  std::string AsString() const override;
  void SetAsString(std::string_view value) override;
};

// WideMemo: UTF-16 (little-endian) text in the BLOB, UTF-8 outside.
class TWideMemoField : public TBlobField {
 public:
  explicit TWideMemoField(std::string name) : TBlobField(std::move(name), ftWideMemo) {}
  std::string AsString() const override;
  void SetAsString(std::string_view value) override;
};

class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(std::string name) : TBlobField(std::move(name), ftGraphic) {}
};

}  // namespace db
