// The rows of a sorted result with TOP n collected in memory: only the rows that can still be
// among the first n are held, and the first n are written in order once all rows are known, into
// a result table without a sort index. The order is a sort index's (sort_keys.h); rows of equal
// keys stay in the order they came. A row with a value the sort cannot take (a BLOB, a sort value
// of another type) is refused, and the operator writes the rows into a table with the sort index
// after all.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/variant.h"
#include "engine/sql/algebra_seams.h"
#include "engine/sql/sort_keys.h"

namespace krb {

class TKRBResultSorter {
 public:
  struct KeyColumn {
    std::size_t Position = 0;  // in the row
    TKRBSortKeys::Column Column;
  };

  // `width` values a row; `keep`: the rows the result can use (TOP n, m: m - 1 + n).
  TKRBResultSorter(std::size_t width, std::vector<KeyColumn> keys, std::int64_t keep);

  // Holds a copy of the row; false, and nothing held, when a value cannot be held or compared
  // here.
  bool Add(const std::vector<std::unique_ptr<TKRBVariant>>& row);
  // Whether Add would take the row and keep nothing of it, known from its sort values alone (only
  // the values of KeyPositions() are looked at): a row whose numbers are not below the last held
  // row's after a pruning. False whenever that is not known.
  bool Skips(const std::vector<std::unique_ptr<TKRBVariant>>& row);
  // The places in the row of the sort values.
  const std::vector<std::size_t>& KeyPositions() const { return key_positions_; }
  // The held rows in the order they came.
  void WriteInArrivalOrder(TKRBAODataSet& target);
  // The held rows in order (only as many as the result can use).
  void WriteSorted(TKRBAODataSet& target);

 private:
  // One value: its bytes in the arena (followed by a zero byte), or null.
  struct Value {
    std::uint64_t Offset = 0;
    std::int32_t Size = 0;
    std::uint8_t Type = 0;
    bool Null = true;
  };

  std::size_t Rows() const { return arrival_.size(); }
  TKRBSortKeys::Value KeyValue(const Value& value) const;
  // The first `keep_` rows in order.
  std::vector<std::size_t> SortedRows();
  // Drops the rows that can no longer be among the first `keep_`.
  void Prune();
  void Write(TKRBAODataSet& target, const std::vector<std::size_t>& rows);

  std::size_t width_;
  std::vector<KeyColumn> key_columns_;
  std::vector<std::size_t> key_positions_;
  std::int64_t keep_;
  std::vector<unsigned char> arena_;
  std::vector<Value> values_;
  // Where Prune puts the rows it holds on to before they go back into arena_ and values_.
  std::vector<unsigned char> survivor_arena_;
  std::vector<Value> survivor_values_;
  std::vector<std::int64_t> arrival_;
  std::int64_t next_arrival_ = 0;
  std::unique_ptr<TKRBSortKeys> keys_;
  // Room for one row's sort values.
  std::vector<TKRBSortKeys::Value> key_values_;
  // After a pruning, the numbers of the last row that can still be among the first `keep_` when
  // the numbers are known as rows come (no text sort column); empty otherwise. A later row
  // whose numbers are not below them comes after it and is not held.
  std::vector<std::uint64_t> threshold_;
};

}  // namespace krb
