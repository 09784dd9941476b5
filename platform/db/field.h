// TField: one column of a dataset's current record, and TFields, the dataset's list.
//
// A field reads and writes its value through its dataset (GetFieldData/SetFieldData) in
// the layer's native buffer forms:
//
//   kind                        native form                        bytes
//   String, FixedChar           cp1252 text, zero-terminated       Size + 1
//   WideString, FixedWideChar   UTF-16 units, zero-terminated      (Size + 1) * 2
//   Smallint / Word / Boolean   int16 / uint16 / int16 (0 = False) 2
//   Integer, AutoInc            int32                              4
//   Largeint                    int64                              8
//   Float, Currency             double                             8
//   Date                        int32 days, 01.01.0001 = 1         4
//   Time                        int32 milliseconds since midnight  4
//   DateTime                    double milliseconds since 0001     8
//   Bytes / VarBytes            raw / uint16 length + raw          Size / Size + 2
//   BLOB kinds                  only through CreateBlobStream      0
//
// Dates, times and wide strings reach the field classes through DataConvert (the
// non-native form: a TDateTime double, a std::u16string). Text crosses from the engine's
// cp1252 to the program's UTF-8 here: AsString reads and writes UTF-8; a character that
// cp1252 lacks is stored as '?'. NULL reads as "", 0, 0.0, False.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/db_types.h"
#include "platform/db/field_def.h"
#include "platform/db/names.h"
#include "platform/db/variant.h"

namespace db {

class TDataSet;

class TField {
 public:
  TField(std::string field_name, TFieldType data_type, int size = 0);
  virtual ~TField() = default;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  const std::string& FieldName() const { return field_name_; }
  int FieldNo() const { return field_no_; }  // 1-based; -1 for calculated fields
  TFieldType DataType() const { return data_type_; }
  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; }
  bool Required() const { return required_; }
  void SetRequired(bool required) { required_ = required; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  TFieldKind FieldKind() const { return field_kind_; }
  void SetFieldKind(TFieldKind kind) { field_kind_ = kind; }
  bool Calculated() const { return field_kind_ == fkCalculated; }
  const std::string& DisplayLabel() const { return display_label_.empty() ? field_name_ : display_label_; }
  void SetDisplayLabel(std::string label) { display_label_ = std::move(label); }
  const std::string& DisplayName() const { return DisplayLabel(); }
  TDataSet* DataSet() const { return dataset_; }
  int Index() const;  // position in the dataset's Fields
  // Where a calculated field's value lives in the calculated area of a record buffer:
  // one byte "has a value", then DataSize() bytes.
  int Offset() const { return offset_; }
  bool IsBlob() const;

  // Bytes of the native form (see the table above).
  virtual int DataSize() const { return 0; }

  bool IsNull() const { return !GetData(nullptr); }
  virtual void Clear();

  virtual std::string AsString() const;
  virtual void SetAsString(std::string_view value);
  virtual int AsInteger() const;
  virtual void SetAsInteger(int value);
  virtual std::int64_t AsLargeInt() const;
  virtual void SetAsLargeInt(std::int64_t value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  virtual double AsCurrency() const { return AsFloat(); }
  virtual void SetAsCurrency(double value) { SetAsFloat(value); }
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual double AsDateTime() const;
  virtual void SetAsDateTime(double value);
  // Null for a NULL value.
  virtual Variant Value() const;
  // Null and unassigned clear the field; other values go through the matching setter.
  virtual void SetValue(const Variant& value);
  // The text a grid shows.
  virtual std::string DisplayText() const { return AsString(); }
  // The record the field showed is gone (posted, cancelled, closed): drop what belongs to it.
  virtual void FreeBuffers() {}
  // Whether the field is as `def` would create it, none of its settings changed since: a
  // default field kept over a close serves the next open in place of a new one only then.
  bool ShowsDefaultsOf(const TFieldDef& def) const;
  // The part of ShowsDefaultsOf for a field made from or checked against `def` before: its
  // name and type cannot have changed since.
  bool KeepsDefaultSettings(const TFieldDef& def) const;

  // Raw access in the native (or, with native false, the converted) form; nullptr
  // buffer: only whether there is a value / write NULL.
  bool GetData(void* buffer, bool native = true) const;
  void SetData(const void* buffer, bool native = true);

 protected:
  [[noreturn]] void AccessError(const char* type_name) const;
  [[noreturn]] void RangeError(double value, double min, double max) const;
  // Settings of a field kind beyond the common ones changed from what a new field has.
  virtual bool HasOwnSettings() const { return false; }

 private:
  friend class TDataSet;
  friend class TFields;

  std::string field_name_;
  TFieldType data_type_;
  int size_;
  int field_no_ = 0;
  bool required_ = false;
  bool read_only_ = false;
  TFieldKind field_kind_ = fkData;
  std::string display_label_;
  TDataSet* dataset_ = nullptr;
  int offset_ = 0;
};

inline bool TField::KeepsDefaultSettings(const TFieldDef& def) const {
  return size_ == def.Size() && required_ == def.Required() && !read_only_ && field_kind_ == fkData &&
         display_label_.empty() && !HasOwnSettings();
}

// A new field of the kind that serves `type`; raises "Field '%s' is of an unknown type"
// for types the layer has no field for.
std::unique_ptr<TField> CreateFieldForType(std::string name, TFieldType type, int size);

class TFields {
 public:
  explicit TFields(TDataSet* dataset) : dataset_(dataset) {}

  int Count() const { return static_cast<int>(fields_.size()); }
  // Raises "Field index out of range".
  TField& operator[](int index) const {
    if (static_cast<std::size_t>(index) >= fields_.size()) IndexError();
    return *fields_[static_cast<std::size_t>(index)];
  }
  TField* FindField(std::string_view name) const;
  TField& FieldByName(std::string_view name) const;
  int IndexOf(const TField* field) const;

  TField& Add(std::unique_ptr<TField> field);
  void Remove(TField* field);
  void Clear();
  // Empties the list and hands its fields over, in order, into `into` (which was empty);
  // Restore puts that list back in place of an empty one, leaving `from` empty. Between the two
  // the name index of the fields waits as well: a list taken back has it at once.
  void TakeAll(std::vector<std::unique_ptr<TField>>& into) {
    // Without an index of its own the map holds none of these fields (or those of a list
    // handed over before).
    if (!indexed_ && !by_name_.empty()) by_name_.clear();
    taken_indexed_ = indexed_;
    indexed_ = false;
    into.clear();
    fields_.swap(into);
  }
  void Restore(std::vector<std::unique_ptr<TField>>& from) {
    if (!taken_indexed_ && !by_name_.empty()) by_name_.clear();
    indexed_ = taken_indexed_;
    taken_indexed_ = false;
    fields_.clear();
    fields_.swap(from);
  }
  // Changes with every Add, Remove and Clear: equal values mean the same fields, in order.
  std::uint32_t Generation() const { return generation_; }

 private:
  // Below this many fields a name is looked up by a scan; from it on through by_name_, built
  // at the first lookup (a query's result opened for each run mostly has a field or two).
  static constexpr int kIndexedFrom = 9;
  void BuildIndex() const;
  void DropIndex();
  [[noreturn]] void IndexError() const;

  TDataSet* dataset_;
  std::vector<std::unique_ptr<TField>> fields_;
  mutable std::unordered_map<std::string, TField*, NameHash, NameEqual> by_name_;  // any case
  mutable bool indexed_ = false;  // by_name_ holds every field
  bool taken_indexed_ = false;     // by_name_ holds every field of the list TakeAll handed over
  std::uint32_t generation_ = 0;
};

}  // namespace db
