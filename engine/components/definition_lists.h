// The full engine description of a table's columns and foreign keys as the table component
// and the SQL layer give it before a table is created or restructured, and the conversions
// between these lists, the platform's field and index definitions and the engine's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/metadata_lists.h"
#include "engine/foundation/variant.h"
#include "platform/db/field_def.h"
#include "platform/db/index_def.h"

namespace krb {

class TKRBAdvFieldDef {
 public:
  void Assign(const TKRBAdvFieldDef& source);

  std::string Name;
  std::uint8_t DataType = 0;  // the engine's declared type (1 Char ... 35 WideMemo)
  bool Required = false;
  std::int32_t Size = 0;
  TKRBVariant DefaultValue;
  TKRBVariant MinValue;
  TKRBVariant MaxValue;
  std::int64_t AutoincIncrement = 1;
  std::int64_t AutoincInitialValue = 0;
  std::int64_t AutoincMinValue = 0;
  std::int64_t AutoincMaxValue = INT64_MAX;
  bool AutoincCycled = false;
  std::uint8_t BlobCompressionAlgorithm = 0;
  std::uint8_t BlobCompressionMode = 0;
  std::int32_t BlobBlockSize = 102400;
};

class TKRBAdvFieldDefs {
 public:
  void Assign(const TKRBAdvFieldDefs& source);
  int Count() const { return static_cast<int>(items_.size()); }
  TKRBAdvFieldDef& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
  TKRBAdvFieldDef& Add();
  // Case-insensitive; none raises "Field '%s' not found" (30349).
  void Delete(const std::string& name);
  TKRBAdvFieldDef* Find(const std::string& name) const;
  void Clear() { items_.clear(); }
  bool HasVariableStrings() const;

 private:
  std::vector<std::unique_ptr<TKRBAdvFieldDef>> items_;
};

class TKRBForeignKeyDef {
 public:
  std::string Name;
  std::uint8_t MatchType = 0;  // 0 none, 1 FULL, 2 PARTIAL
  std::uint8_t OnDelete = 0;   // 0 none, 1 CASCADE, 2 SET NULL, 3 SET DEFAULT, 4 NO ACTION
  std::uint8_t OnUpdate = 0;
  std::string ReferencedTable;
  std::string Columns;  // referencing column names separated by ";"
};

class TKRBForeignKeyDefs {
 public:
  void Assign(const TKRBForeignKeyDefs& source) { items_ = source.items_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // nullptr outside 0 .. Count - 1.
  TKRBForeignKeyDef* Items(int index) {
    return index >= 0 && index < Count() ? &items_[static_cast<std::size_t>(index)] : nullptr;
  }
  TKRBForeignKeyDef& Add() { return items_.emplace_back(); }
  int IndexOf(const std::string& name) const;
  TKRBForeignKeyDef* Find(const std::string& name);
  void Clear() { items_.clear(); }

 private:
  std::vector<TKRBForeignKeyDef> items_;
};

// Splits "A;B;C" (or "A,B,C") into its names (blanks around a name are dropped).
std::vector<std::string> SplitFieldNames(const std::string& list);
// The names in one text, between them `separator` ("A;B;C").
std::string JoinNames(const std::vector<std::string>& names, const char* separator = ";");
// The same list written the platform's way: "A;B;C".
std::string NormalizeFieldList(const std::string& list);

// The engine's file-format version as the components show it: two decimals with "." whatever
// the system's separator, and one blank ("4.97 ").
std::string FormatVersionText();

// Platform field definitions -> full definitions (types mapped, nothing else set).
void FieldDefsToAdvFieldDefs(const db::TFieldDefs& source, TKRBAdvFieldDefs& dest);
// Full definitions -> platform field definitions.
void AdvFieldDefsToFieldDefs(const TKRBAdvFieldDefs& source, db::TFieldDefs& dest);
// Full definitions -> the engine's field definitions and constraints: NOT NULL, CHECK for a
// value range, PRIMARY KEY or UNIQUE for each primary or unique index (none of these for a
// temporary table), then the foreign keys.
void AdvFieldDefsToEngineDefs(const TKRBAdvFieldDefs& fields, const db::TIndexDefs& indexes,
                              const TKRBForeignKeyDefs& foreign_keys, bool temporary, TKRBFieldDefs& engine_fields,
                              TKRBConstraintDefs& constraints);
// The engine's visible and all field definitions with the constraints -> full definitions.
void EngineDefsToAdvFieldDefs(const TKRBFieldDefs& fields, const TKRBConstraintDefs& constraints,
                              TKRBAdvFieldDefs& dest);
void EngineDefsToForeignKeyDefs(const TKRBConstraintDefs& constraints, TKRBForeignKeyDefs& dest);
// One engine index definition from a platform one.
void BuildIndexDef(const std::string& name, const std::string& fields, const std::string& case_ins_fields,
                   const std::string& desc_fields, db::TIndexOptions options, TKRBIndexDef& dest);
void IndexDefsToEngineIndexDefs(const db::TIndexDefs& source, TKRBIndexDefs& dest);
void EngineIndexDefsToIndexDefs(const TKRBIndexDefs& source, db::TIndexDefs& dest);

}  // namespace krb
