// The writing of an operator's result rows: what happens to them on their way into the result,
// apart from the columns the select list gives. DISTINCT, TOP (FirstRow, RowCount), ORDER BY
// (Order or OrderIndexName, or every column for a set operation) and SELECT ... INTO are its
// settings; the statements set them on the operator's Writer, a kept read (kept_table_read.h)
// asks whether the rows go into the result as they come.
//
// One writing of a result, driven by the operator (TKRBAO::Materialize):
//   Begin            the row limits and the DISTINCT check are set up
//   CreateTable      the INTO target, or a temporary table; a sort that the rows allow is done
//                    in memory (with TOP n only the rows that can still be among the first n
//                    are held), else the table has the sort index
//   Write            once for each row that passes the operator's condition, until Full
//   Finish           the rows sorted, projected, cut to the row limits and copied into the INTO
//                    target; hands the result table over
//   End              what the writing held is let go (also after a failure)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/variant.h"
#include "engine/sql/algebra_seams.h"
#include "engine/sql/sort_keys.h"

namespace krb {

class TKRBRecordComparison;
class TKRBResultSorter;

// The row being written, as its operator gives it.
class TKRBResultRow {
 public:
  // The value of the row's result column `position`.
  virtual void ReadResultColumn(std::size_t position, TKRBVariant& value) = 0;
  // An estimate of the rows to come (the room set aside for their sort and duplicate check); asked
  // only where that room is needed, since it may cost a count.
  virtual std::int64_t ExpectedResultRows() = 0;

 protected:
  ~TKRBResultRow() = default;
};

class TKRBResultWriter {
 public:
  // Result tables come from `factory` (not owned; it outlives the writer).
  explicit TKRBResultWriter(TKRBAODataSetFactory& factory);
  ~TKRBResultWriter();
  TKRBResultWriter(const TKRBResultWriter&) = delete;
  TKRBResultWriter& operator=(const TKRBResultWriter&) = delete;

  // ---- settings ----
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

  // ---- one writing ----
  // Rows of `width` columns read from `row` (which outlives the writing), of which the first
  // `distinct_width` tell duplicates apart.
  void Begin(TKRBResultRow& row, std::size_t width, std::size_t distinct_width);
  // The rows go straight into the INTO target (no sort or row limit in between).
  bool WritesIntoTarget() const { return !IntoTableName.empty() && !into_after_sort_; }
  // Makes the table the rows go into. `order` names `columns` (the result's own names).
  void CreateTable(const std::vector<TKRBAOColumnDef>& columns, const TKRBAOSortOrder& order);
  // Whether the rows are written as they come (no DISTINCT, no memory sort), so that columns
  // passed through from datasets can be copied as bytes: `sources` (one per column, or empty)
  // says where each lies.
  bool MayCopyColumns() const;
  void CopyColumnsFrom(std::vector<TKRBColumnSource> sources);
  // A TOP without an order has all its rows.
  bool Full() const { return limit_while_filling_ && RowCount >= 0 && written_ >= RowCount; }
  // The row's current values.
  void Write();
  // The result table, its rows in order and cut to the row limits; `projection`, when not empty,
  // names the columns that stay visible.
  std::unique_ptr<TKRBAODataSet> Finish(const std::vector<std::string>& projection);
  void End();

 private:
  void StartMemorySort(const std::vector<TKRBAOColumnDef>& columns, const TKRBAOSortOrder& order);
  // The rows go into a result table with the sort index after all (a value the memory sort
  // cannot compare as the index does).
  void EndMemorySort();
  // Writes the row of column_values_ (or keeps it for the memory sort).
  void WriteValues();
  // Writes the current row with the columns that have a source copied from it without a value
  // in between.
  void CopyRow();
  // Takes the sort values of the row CopyRow just wrote from its sources and column_values_.
  void KeepCopiedSortKeys();
  // Takes the sort values of the row just written from column_values_.
  void KeepSortKeys();
  // Puts the rows of the filled result table in order: in place, or by copying them into a
  // table with the sort index when a sort value could not be taken or the table cannot reorder
  // its rows.
  void SortResult();
  void CopyWithRowLimits(std::int64_t first_row, std::int64_t count);
  // Copies the rows of `source` from its row `first_row` (1-based; -1 from the first) on, at most
  // `count` of them (-1 all), into `target`.
  static void CopyRows(TKRBAODataSet& source, TKRBAODataSet& target, std::int64_t first_row, std::int64_t count);

  TKRBAODataSetFactory& factory_;
  std::unique_ptr<TKRBAODataSet> result_;
  bool limited_ = false;
  bool limit_while_filling_ = false;
  // The result is made in a temporary table and copied into the INTO target at the end.
  bool into_after_sort_ = false;
  TKRBResultRow* row_ = nullptr;
  std::int64_t written_ = 0;
  std::int64_t skipped_ = 0;

  std::unique_ptr<TKRBResultSorter> sorter_;
  // Whether Write may pass over a row the sorter would drop after reading its sort values only.
  bool sorter_skips_ = false;
  // Without TOP, the rows go into a result table without a sort index as they come, their sort
  // values into row_keys_, and the table puts its rows in order once all are in.
  std::unique_ptr<TKRBSortKeys> row_keys_;
  // The column of each sort column of row_keys_, and room for one row's sort values.
  std::vector<std::size_t> row_key_positions_;
  std::vector<TKRBSortKeys::Value> row_key_values_;
  bool sort_after_fill_ = false;
  // The rows row_keys_ makes room for at once.
  static constexpr std::int64_t kMostRowsReserved = std::int64_t{1} << 20;
  std::vector<TKRBAOColumnDef> sorted_columns_;
  TKRBAOSortOrder sorted_order_;
  std::unique_ptr<TKRBRecordComparison> duplicate_detector_;
  std::vector<std::unique_ptr<TKRBVariant>> column_values_;
  // One per column while the rows are copied (CopyRow); empty otherwise.
  std::vector<TKRBColumnSource> column_sources_;
  // CopyRow's fields of the row it writes.
  std::vector<TKRBAODataSet::CopiedField> copied_fields_;
  // Whether a column of column_sources_ is computed (no dataset field to copy).
  bool computed_columns_ = false;
  // The result table was handed column_sources_ to plan its copies of them by (PlanCopiedRows).
  bool planned_ = false;
};

}  // namespace krb
