#include "platform/db/field.h"

#include <cmath>
#include <utility>

#include "platform/db/database_error.h"
#include "platform/db/dataset.h"
#include "platform/db/field_def.h"
#include "platform/db/field_types.h"
#include "platform/db/names.h"
#include "platform/db/text_convert.h"

namespace db {

TField::TField(std::string field_name, TFieldType data_type, int size)
    : field_name_(std::move(field_name)), data_type_(data_type), size_(size) {}

int TField::Index() const { return dataset_ != nullptr ? dataset_->Fields().IndexOf(this) : -1; }

bool TField::IsBlob() const {
  switch (data_type_) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo:
      return true;
    default:
      return false;
  }
}

bool TField::ShowsDefaultsOf(const TFieldDef& def) const {
  // A bound field has its definition's size (a field kind without a size of its own takes it
  // when bound), so the size compares whichever way the field was made.
  return field_name_ == def.Name() && data_type_ == def.DataType() && KeepsDefaultSettings(def);
}


bool TField::GetData(void* buffer, bool native) const {
  if (dataset_ == nullptr) DatabaseErrorFmt(texts::kDataSetMissing, {DisplayName()});
  return dataset_->GetFieldData(this, buffer, native);
}

void TField::SetData(const void* buffer, bool native) {
  if (dataset_ == nullptr) DatabaseErrorFmt(texts::kDataSetMissing, {DisplayName()});
  dataset_->SetFieldData(this, buffer, native);
}

void TField::Clear() {
  if (field_kind_ == fkData || field_kind_ == fkInternalCalc || field_kind_ == fkCalculated) SetData(nullptr);
}

void TField::AccessError(const char* type_name) const {
  DatabaseErrorFmt(texts::kFieldAccessError, {DisplayName(), type_name});
}

void TField::RangeError(double value, double min, double max) const {
  DatabaseErrorFmt(texts::kFieldRangeError,
                   {text::FromFloat(value), DisplayName(), text::FromFloat(min), text::FromFloat(max)});
}

std::string TField::AsString() const { AccessError("String"); }
void TField::SetAsString(std::string_view) { AccessError("String"); }
int TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int) { AccessError("Integer"); }
std::int64_t TField::AsLargeInt() const { AccessError("Largeint"); }
void TField::SetAsLargeInt(std::int64_t) { AccessError("Largeint"); }
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
double TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(double) { AccessError("DateTime"); }
Variant TField::Value() const { AccessError("Variant"); }

void TField::SetValue(const Variant& value) {
  if (value.IsNullOrEmpty()) {
    Clear();
    return;
  }
  switch (value.VarType()) {
    case varBoolean:
      SetAsBoolean(value.AsBoolean());
      break;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      SetAsLargeInt(value.AsInt64());
      break;
    case varSingle: case varDouble: case varCurrency:
      SetAsFloat(value.AsFloat());
      break;
    case varDate:
      SetAsDateTime(value.AsDateTime());
      break;
    default:
      SetAsString(value.AsString());
      break;
  }
}

std::unique_ptr<TField> CreateFieldForType(std::string name, TFieldType type, int size) {
  switch (type) {
    case ftString:
    case ftFixedChar:
      return std::make_unique<TStringField>(std::move(name), size, type);
    case ftWideString:
    case ftFixedWideChar:
      return std::make_unique<TWideStringField>(std::move(name), size, type);
    case ftSmallint:
      return std::make_unique<TSmallintField>(std::move(name));
    case ftInteger:
      return std::make_unique<TIntegerField>(std::move(name));
    case ftWord:
      return std::make_unique<TWordField>(std::move(name));
    case ftAutoInc:
      return std::make_unique<TAutoIncField>(std::move(name));
    case ftLargeint:
      return std::make_unique<TLargeintField>(std::move(name));
    case ftFloat:
      return std::make_unique<TFloatField>(std::move(name));
    case ftCurrency:
      return std::make_unique<TCurrencyField>(std::move(name));
    case ftBoolean:
      return std::make_unique<TBooleanField>(std::move(name));
    case ftDate:
      return std::make_unique<TDateField>(std::move(name));
    case ftTime:
      return std::make_unique<TTimeField>(std::move(name));
    case ftDateTime:
      return std::make_unique<TDateTimeField>(std::move(name));
    case ftBytes:
      return std::make_unique<TBytesField>(std::move(name), size);
    case ftVarBytes:
      return std::make_unique<TVarBytesField>(std::move(name), size);
    case ftBlob:
    case ftTypedBinary:
      return std::make_unique<TBlobField>(std::move(name), type);
    case ftMemo:
    case ftFmtMemo:
      return std::make_unique<TMemoField>(std::move(name), type);
    case ftWideMemo:
      return std::make_unique<TWideMemoField>(std::move(name));
    case ftGraphic:
      return std::make_unique<TGraphicField>(std::move(name));
    default:
      DatabaseErrorFmt(texts::kUnknownFieldType, {name});
  }
}

// ---- TFields ----

void TFields::IndexError() const {
  DatabaseError(texts::kFieldIndexError, dataset_ != nullptr ? dataset_->Name() : "");
}

void TFields::BuildIndex() const {
  by_name_.clear();
  const_cast<TFields*>(this)->taken_indexed_ = false;
  for (const auto& field : fields_) by_name_.emplace(field->FieldName(), field.get());
  indexed_ = true;
}

TField* TFields::FindField(std::string_view name) const {
  if (!indexed_ && Count() < kIndexedFrom) {
    for (const auto& field : fields_)
      if (SameName(field->FieldName(), name)) return field.get();
    return nullptr;
  }
  if (!indexed_) BuildIndex();
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

TField& TFields::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (field == nullptr) DatabaseErrorFmt(texts::kFieldNotFound, {name}, dataset_ != nullptr ? dataset_->Name() : "");
  return *field;
}

int TFields::IndexOf(const TField* field) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].get() == field) return static_cast<int>(i);
  return -1;
}

TField& TFields::Add(std::unique_ptr<TField> field) {
  if (field->FieldName().empty() || FindField(field->FieldName()) != nullptr)
    DatabaseErrorFmt(texts::kDuplicateFieldName, {field->FieldName()}, dataset_ != nullptr ? dataset_->Name() : "");
  if (taken_indexed_) DropIndex();
  field->dataset_ = dataset_;
  TField& added = *field;
  fields_.push_back(std::move(field));
  ++generation_;
  if (indexed_) by_name_.emplace(added.FieldName(), &added);
  return added;
}

void TFields::Remove(TField* field) {
  const int i = IndexOf(field);
  if (i < 0) return;
  if (indexed_) {
    const auto it = by_name_.find(std::string_view(field->FieldName()));
    if (it != by_name_.end() && it->second == field) by_name_.erase(it);
  }
  fields_.erase(fields_.begin() + i);
  ++generation_;
}

void TFields::Clear() {
  DropIndex();
  fields_.clear();
  ++generation_;
}

void TFields::DropIndex() {
  if (!by_name_.empty()) by_name_.clear();
  indexed_ = false;
  taken_indexed_ = false;
}

}  // namespace db
