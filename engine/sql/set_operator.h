// UNION, INTERSECT and EXCEPT of two query operands (each a SELECT's tree or another set
// operation). Columns pair by position, by name (CORRESPONDING) or by a list of names
// (CORRESPONDING BY). UNION reads the left operand's rows, then the right's. INTERSECT and
// EXCEPT read the left operand and look each row up in a hash set of the right operand's rows
// (one pass over each side). Without ALL the rows are made distinct by the inherited duplicate
// detection, which compares whole values: a hash collision never drops a row, and an Int and a
// LargeInt of equal value are one value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/algebra_operator.h"

namespace krb {

class TKRBAOUnion : public TKRBAO {
 public:
  enum Kinds : std::uint8_t { kUnion = 0, kIntersect = 1, kExcept = 2 };

  // Both operands are executed here (their columns are paired by their result datasets).
  // Errors: 10337 an empty CORRESPONDING BY list, 10338 and 10339 no column pairs.
  TKRBAOUnion(TKRBAODataSetFactory& factory, std::unique_ptr<TKRBAO> left, std::unique_ptr<TKRBAO> right,
              std::uint8_t kind, bool corresponding, bool distinct, const TKRBFields* columns);

  using TKRBAO::GetFieldValue;
  void GetFieldValue(TKRBVariant& value, std::int32_t field_no, bool allow_hidden) override;
  void BuildSelectList(std::vector<TKRBSelectListItem>& items, bool distinct) override;
  void Execute(bool top_level) override;

  std::uint8_t Kind;
  std::vector<std::int32_t> LeftColumns;
  std::vector<std::int32_t> RightColumns;

 protected:
  void First() override;
  void Next() override;
  bool Eof() override;

 private:
  void AddColumnPair(std::int32_t left_field, std::int32_t right_field);
  // Gives the probe set the row of `side` over `columns`.
  void SetRowKey(TKRBAODataSet& side, const std::vector<std::int32_t>& columns);
  void AsColumnType(TKRBVariant& value, std::size_t column) const;
  void SkipToQualifying();

  bool reading_left_ = true;
  // The right operand's rows (EXCEPT, INTERSECT).
  std::unique_ptr<TKRBRecordComparison> probe_rows_;
  TKRBVariant key_value_;
  // The storage type of each result column.
  std::vector<std::uint8_t> column_types_;
};

}  // namespace krb
