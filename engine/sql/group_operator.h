// GROUP BY, the aggregates of the select list and HAVING. The input is asked to deliver its rows
// ordered by the grouping columns (through an index of a table read live, or a sort index on
// its result table); runs of equal keys are one group each, whose aggregates are driven row by
// row. Without GROUP BY all input rows are one group. A lone COUNT(*) without HAVING is
// answered from the input's record count without reading the rows.
//
// A grouped query over an empty input gives no row; without GROUP BY it gives one row whose
// aggregates are those over no rows and whose other columns are NULL.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sql/algebra_operator.h"

namespace krb {

class TKRBAOGroupBy : public TKRBAO {
 public:
  // `group_fields` may be null or empty (no GROUP BY). Error 10343 for a grouping column that
  // is not found exactly once.
  TKRBAOGroupBy(TKRBAODataSetFactory& factory, std::unique_ptr<TKRBAO> left, const TKRBFields* group_fields);

  // Errors 10341 (a plain column that does not exist) and 10342 (a plain column outside the
  // GROUP BY list). DISTINCT applies to the group rows.
  void BuildSelectList(std::vector<TKRBSelectListItem>& items, bool distinct) override;
  using TKRBAO::GetFieldValue;
  void GetFieldValue(TKRBVariant& value, std::int32_t field_no, bool allow_hidden) override;

 protected:
  void First() override;
  void Next() override;
  bool Eof() override { return at_end_; }
  std::int64_t GetRecordCount() override { return Left->ResultRecordCount(); }

 private:
  void InitAggregates();
  void AccumulateAll(std::int64_t row_count);
  // Reads the current input row's key into next_key_; true when it differs from group_key_.
  bool ReadGroupKey();
  // Reads the group that starts at the current input row.
  void ReadGroup();
  void TakeRow();
  bool PlainCountOnly() const { return count_link_ >= 0 && Condition == nullptr; }

  bool no_group_by_;
  bool at_end_ = false;
  std::vector<std::int32_t> group_columns_;
  std::vector<std::unique_ptr<TKRBVariant>> group_key_;
  std::vector<std::unique_ptr<TKRBVariant>> next_key_;
  // The link of the select list's lone COUNT(*) (without GROUP BY), or -1.
  std::int32_t count_link_ = -1;
  // Visible plain columns read the group's last row, kept here.
  std::vector<std::int32_t> plain_links_;
  std::vector<std::unique_ptr<TKRBVariant>> plain_values_;
};

}  // namespace krb
