// GROUP BY, the aggregates of the select list and HAVING. Without GROUP BY all input rows are
// one group. A lone COUNT(*) without HAVING is answered from the input's record count without
// reading the rows.
//
// With GROUP BY the groups are found in one of two ways, with the same result:
// - by hashing: when every grouping column is an integer, date, time or text column and no
//   index of the input gives their order, the input is read once in its own order; each row's
//   grouping values are looked up by their canonical key (equal exactly when Compare holds the
//   values equal: texts by the collation), and the aggregates take the row into the state of its
//   group. The groups are then given in the order of their grouping values (NULL first).
// - by runs: otherwise the input is asked to deliver its rows ordered by the grouping columns
//   (through an index of a table read live, or a sorted copy); runs of equal keys are one group
//   each, whose aggregates are driven row by row.
// Either way the rows of a group are taken in the order the input delivers them, and the group's
// columns (shown, ordered by or tested in HAVING) are those of its last row.
//
// A grouped query over an empty input gives no row; without GROUP BY it gives one row whose
// aggregates are those over no rows and whose other columns are NULL.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/sql/algebra_operator.h"

namespace krb {

class TKRBAOGroupBy : public TKRBAO {
 public:
  // `group_fields` may be null or empty (no GROUP BY). Error 10343 for a grouping column that
  // is not found exactly once.
  TKRBAOGroupBy(TKRBAODataSetFactory& factory, std::unique_ptr<TKRBAO> left, const TKRBFields* group_fields);
  ~TKRBAOGroupBy() override;

  // Errors 10341 (a plain column that does not exist) and 10342 (a plain column outside the
  // GROUP BY list). DISTINCT applies to the group rows.
  void BuildSelectList(std::vector<TKRBSelectListItem>& items, bool distinct) override;
  using TKRBAO::GetFieldValue;
  void GetFieldValue(TKRBVariant& value, std::int32_t field_no, bool allow_hidden) override;

  // Whether the groups are found by hashing (for tests).
  bool GroupsByHashing() const { return hashed_; }

 protected:
  void First() override;
  void Next() override;
  bool Eof() override { return at_end_; }
  std::int64_t GetRecordCount() override { return Left->ResultRecordCount(); }

 private:
  // Orders groups by their grouping values; the number -1 stands for the values being looked up.
  struct GroupOrder {
    const TKRBAOGroupBy* op;
    bool operator()(std::size_t a, std::size_t b) const { return op->GroupBefore(a, b); }
  };

  void InitAggregates();
  void AccumulateAll(std::int64_t row_count);
  // The aggregates answer for group `group` from now on.
  void SelectGroup(std::size_t group);
  // The columns held per group: the visible plain ones, and with HAVING every column it may read.
  void CollectStoredLinks();
  // Reads the current input row's key into next_key_; true when it differs from group_key_.
  bool ReadGroupKey();
  // Reads the group that starts at the current input row.
  void ReadGroup();
  void TakeRow();
  bool PlainCountOnly() const { return count_link_ >= 0 && Condition == nullptr; }

  // ---- grouping by hashing ----
  void BuildHashedGroups();
  // The group of the row whose grouping values are in next_key_ (a new one when none has them).
  std::size_t FindGroup();
  // Groups are looked up in ordered_groups_ from now on (a value without a canonical key of its
  // column's kind came).
  void StopHashing();
  // The current row's grouping values' bytes into exact_key_.
  void ExactKey();
  const TKRBVariant& KeyOf(std::size_t group, std::size_t column) const;
  bool GroupBefore(std::size_t a, std::size_t b) const;
  TKRBVariant& Stored(std::size_t group, std::size_t k) { return *stored_values_[group * stored_links_.size() + k]; }

  bool no_group_by_;
  bool hashed_ = false;
  bool at_end_ = false;
  std::vector<std::int32_t> group_columns_;
  std::vector<std::unique_ptr<TKRBVariant>> group_key_;
  std::vector<std::unique_ptr<TKRBVariant>> next_key_;
  // The link of the select list's lone COUNT(*) (without GROUP BY), or -1.
  std::int32_t count_link_ = -1;
  // The visible plain columns (from the select list).
  std::vector<std::int32_t> plain_links_;
  // The plain columns read per group (the group's last row), and for each its grouping column
  // (an index into group_columns_) or -1.
  std::vector<std::int32_t> stored_links_;
  std::vector<std::int32_t> stored_key_column_;
  // The current group's values of stored_links_ (grouping by runs), or all groups' values one
  // group after another (by hashing).
  std::vector<std::unique_ptr<TKRBVariant>> stored_values_;
  std::vector<TKRBAOExpression*> aggregate_expressions_;

  // By hashing: each grouping column's kind of value (see the .cpp), the groups' canonical keys
  // (or once hashing stopped, the groups in the order of their values), their grouping values
  // (those of their first row) and the groups in output order with the position reached.
  std::vector<int> key_kinds_;
  std::unique_ptr<TKRBRecordComparison> keys_;
  std::unique_ptr<std::set<std::size_t, GroupOrder>> ordered_groups_;
  // With a text grouping column: the groups by the exact bytes of their rows' grouping values (at
  // most kMostExactKeys of them), so that a row whose values are a known group's byte for byte
  // is that group's without its text being turned into a collation key; exact_key_ is the room
  // the current row's bytes are put together in.
  static constexpr std::size_t kMostExactKeys = 4096;
  bool exact_lookup_ = false;
  std::unordered_map<std::string, std::size_t> exact_groups_;
  std::string exact_key_;
  std::vector<std::unique_ptr<TKRBVariant>> group_values_;
  std::size_t group_count_ = 0;
  std::vector<std::size_t> output_order_;
  std::size_t output_pos_ = 0;
  // The group whose row is read (while the input is read) or shown.
  std::size_t current_group_ = 0;
};

}  // namespace krb
