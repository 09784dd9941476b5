/*
 * Keeps the ordered list of column definitions and turns a definition into a field attached to a
 * dataset. IndexOf, a linear search, serves both the duplicate check in Add and the lookup in
 * Find. Add and Clear advance the generation, by which a holder can tell that the definitions have
 * changed.
 */
#include "platform/db/field_def.h"

#include "platform/db/database_error.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/names.h"

namespace db {

TField* TFieldDef::CreateField(TDataSet& dataset) const {
  std::unique_ptr<TField> field = CreateFieldForType(name_, data_type_, size_);
  field->SetRequired(required_);
  // Ownership passes to the dataset; the caller gets a plain pointer.
  return &dataset.AddField(std::move(field));
}

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
  if (IndexOf(name) >= 0) DatabaseErrorFmt(texts::kDuplicateFieldName, {name});
  // Count() is taken before the element exists, so the first column gets number 1.
  defs_.emplace_back(std::move(name), type, size, required, Count() + 1);
  ++generation_;
  return defs_.back();
}

void TFieldDefs::Clear() {
  defs_.clear();
  ++generation_;
}

int TFieldDefs::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (SameName(defs_[i].Name(), name)) return static_cast<int>(i);
  return -1;
}

const TFieldDef& TFieldDefs::Find(std::string_view name) const {
  const int i = IndexOf(name);
  if (i < 0) DatabaseErrorFmt(texts::kFieldDefNotFound, {name}, dataset_ != nullptr ? dataset_->Name() : "");
  return defs_[static_cast<size_t>(i)];
}

void TFieldDefs::Update() {
  if (updated_ || dataset_ == nullptr) return;
  dataset_->InitFieldDefs();
  // Set only after InitFieldDefs returns: if that throws, the next Update asks again.
  updated_ = true;
}

}  // namespace db
