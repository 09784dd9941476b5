// TFieldDef(s): the columns a dataset offers, as its cursor describes them. Fields are
// created from them (default fields) or bound to them by name (persistent fields).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/db_types.h"

namespace db {

class TDataSet;
class TField;

class TFieldDef {
 public:
  TFieldDef(std::string name, TFieldType type, int size, bool required, int field_no)
      : name_(std::move(name)), data_type_(type), size_(size), required_(required), field_no_(field_no) {}

  const std::string& Name() const { return name_; }
  TFieldType DataType() const { return data_type_; }
  int Size() const { return size_; }
  bool Required() const { return required_; }
  int FieldNo() const { return field_no_; }  // 1-based position
  int Precision() const { return precision_; }
  void SetPrecision(int precision) { precision_ = precision; }

  // A new field of the kind that serves this type, attached to `dataset`.
  TField* CreateField(TDataSet& dataset) const;

 private:
  std::string name_;
  TFieldType data_type_;
  int size_;
  bool required_;
  int field_no_;
  int precision_ = 0;
};

class TFieldDefs {
 public:
  explicit TFieldDefs(TDataSet* dataset = nullptr) : dataset_(dataset) {}

  TFieldDef& Add(std::string name, TFieldType type, int size = 0, bool required = false);
  void Clear();
  int Count() const { return static_cast<int>(defs_.size()); }
  const TFieldDef& operator[](int index) const { return defs_.at(static_cast<size_t>(index)); }
  int IndexOf(std::string_view name) const;  // case-insensitive; -1 when missing
  // Raises "Field '%s' not found".
  const TFieldDef& Find(std::string_view name) const;

  // Changes with every Add and Clear: equal values mean the same definitions.
  std::uint32_t Generation() const { return generation_; }
  bool Updated() const { return updated_; }
  void SetUpdated(bool updated) { updated_ = updated; }
  // Asks the dataset to describe its columns again when they are out of date.
  void Update();

 private:
  TDataSet* dataset_;
  std::vector<TFieldDef> defs_;
  std::uint32_t generation_ = 0;
  bool updated_ = false;
};

}  // namespace db
