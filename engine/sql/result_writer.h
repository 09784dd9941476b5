// What an operator does with its rows on their way into its result, apart from the columns the
// select list gives: DISTINCT, TOP (FirstRow, RowCount), ORDER BY (Order or OrderIndexName, or
// every column for a set operation) and SELECT ... INTO. Every operator owns one (TKRBAO::Writer);
// the statements set it, the operator's fill honours it, and a kept read (kept_table_read.h)
// asks it whether the rows go into the result as they come.
#pragma once

#include <cstdint>
#include <string>

#include "engine/sql/algebra_seams.h"

namespace krb {

struct TKRBResultWriter {
  bool Distinct = false;
  // TOP: at most RowCount rows (-1 all) from row FirstRow on (1-based; -1 from the first).
  std::int64_t RowCount = -1;
  std::int64_t FirstRow = -1;
  // The sort columns (upper-cased), their directions and case flags; empty when not ordered.
  TKRBAOSortOrder Order;
  std::string OrderIndexName;
  bool SortOnAllColumns = false;
  bool UseSortIndex = false;
  bool IntoInMemory = false;
  std::string IntoTableName;
  std::string IntoDatabaseName;

  bool HasRowLimits() const { return RowCount >= 0 || FirstRow >= 0; }
  bool IsOrdered() const { return !Order.Empty() || !OrderIndexName.empty() || SortOnAllColumns; }
  // The rows go into the result as they come: no DISTINCT, TOP, ORDER BY or INTO.
  bool WritesRowsAsTheyCome() const { return !Distinct && !HasRowLimits() && !IsOrdered() && IntoTableName.empty(); }
};

}  // namespace krb
