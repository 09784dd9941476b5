/*
 * Fills a result table row by row and applies DISTINCT, order, row limits and the INTO target. A
 * run goes Begin, CreateTable, perhaps CopyColumnsFrom, one Write a row, Finish and End;
 * CreateTable relies on the limits and column values that Begin sets up. For an ordered result
 * StartMemorySort chooses between holding the rows in sorter_, writing them at once and reordering
 * the table later by row_keys_, or a table with a sort index. The first two change over to the
 * indexed table when a value cannot be sorted in memory.
 */
#include "engine/sql/result_writer.h"

#include <algorithm>
#include <utility>

#include "engine/foundation/field_types.h"
#include "engine/sql/algebra_types.h"
#include "engine/sql/record_comparison.h"
#include "engine/sql/result_sorter.h"

namespace krb {

TKRBResultWriter::TKRBResultWriter(TKRBAODataSetFactory& factory) : factory_(factory) {}

TKRBResultWriter::~TKRBResultWriter() = default;

void TKRBResultWriter::Begin(TKRBResultRow& row, std::size_t width, std::size_t distinct_width) {
  result_.reset();
  row_ = &row;
  written_ = skipped_ = 0;
  column_values_.clear();
  for (std::size_t i = 0; i < width; ++i) column_values_.push_back(std::make_unique<TKRBVariant>());
  if (Distinct)
    duplicate_detector_ = std::make_unique<TKRBRecordComparison>(static_cast<std::int32_t>(distinct_width),
                                                                 row.ExpectedResultRows());
  limited_ = HasRowLimits();
  // Without an order the rows can be counted off as they come; with one, the first rows are known
  // only after the sort, and Finish applies the limits.
  limit_while_filling_ = limited_ && Order.Empty();
  into_after_sort_ = !IntoTableName.empty() && (!Order.Empty() || (limited_ && !limit_while_filling_));
}

void TKRBResultWriter::End() {
  column_sources_.clear();
  planned_ = false;
  sorter_.reset();
  row_keys_.reset();
  sort_after_fill_ = false;
  duplicate_detector_.reset();
  column_values_.clear();
  result_.reset();
  row_ = nullptr;
}

void TKRBResultWriter::CreateTable(const std::vector<TKRBAOColumnDef>& columns, const TKRBAOSortOrder& order) {
  if (WritesIntoTarget()) {
    result_ = factory_.CreateIntoTable(columns, IntoInMemory, IntoDatabaseName, IntoTableName);
    return;
  }
  // Must run before the table is made, since its choice decides whether the table gets a sort
  // index.
  StartMemorySort(columns, order);
  // Two calls, not one over a conditional: the conditional would copy `order` for every result.
  if (sorter_ != nullptr || sort_after_fill_)
    result_ = factory_.CreateTemporaryTable(columns, TKRBAOSortOrder{});
  else
    result_ = factory_.CreateTemporaryTable(columns, order);
}

void TKRBResultWriter::StartMemorySort(const std::vector<TKRBAOColumnDef>& columns, const TKRBAOSortOrder& order) {
  sorter_.reset();
  row_keys_.reset();
  row_key_positions_.clear();
  sort_after_fill_ = false;
  // Each early return leaves sorter_ null and sort_after_fill_ false, which makes CreateTable fall
  // back on the sort index. The counts must match because a key's position is used as an index
  // into column_values_.
  if (order.Empty() || columns.size() != column_values_.size()) return;
  std::vector<TKRBResultSorter::KeyColumn> keys;
  for (std::size_t i = 0; i < order.Fields.size(); ++i) {
    std::size_t found = columns.size();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (!SameName(columns[c].Name, order.Fields[i])) continue;
      if (found != columns.size()) return;  // a name the index would have to choose between
      found = c;
    }
    if (found == columns.size()) return;
    TKRBResultSorter::KeyColumn key;
    key.Position = found;
    key.Column.BaseType = AdvancedToBaseType(columns[found].DataType);
    key.Column.Size = columns[found].Size;
    key.Column.Descending = order.Descending[i];
    key.Column.NoCase = order.NoCase[i];
    if (!TKRBSortKeys::TakesColumn(key.Column.BaseType, key.Column.Size)) return;
    keys.push_back(key);
  }
  sorted_columns_ = columns;
  sorted_order_ = order;
  const bool limited = limited_ && !limit_while_filling_ && RowCount >= 0;
  if (limited) {
    // The rows before the first wanted one are held too, as Finish passes over them by counting:
    // rows from 5 on with a RowCount of 10 need 5 - 1 + 10 = 14. A FirstRow below 1 counts as 1.
    const std::int64_t keep = std::max<std::int64_t>(FirstRow, 1) - 1 + RowCount;
    sorter_ = std::make_unique<TKRBResultSorter>(columns.size(), std::move(keys), keep);
    // A BLOB value makes the sorter refuse its row (and the rows go into a table with the sort
    // index): a row is passed over unread only where no column can hold one.
    sorter_skips_ = std::none_of(columns.begin(), columns.end(), [](const TKRBAOColumnDef& c) {
      return IsBLOBBaseType(AdvancedToBaseType(c.DataType));
    });
    return;
  }
  // Every row is written as it comes, and the result table puts its rows in order once all are
  // in (SortResult).
  std::vector<TKRBSortKeys::Column> sort_columns;
  for (const TKRBResultSorter::KeyColumn& key : keys) {
    sort_columns.push_back(key.Column);
    row_key_positions_.push_back(key.Position);
  }
  const auto expected = static_cast<std::size_t>(std::clamp<std::int64_t>(row_->ExpectedResultRows(), 0, kMostRowsReserved));
  row_keys_ = std::make_unique<TKRBSortKeys>(std::move(sort_columns), expected);
  sort_after_fill_ = true;
}

// Moves to the indexed table when the sorter refuses a row. Rows dropped by then are not missed,
// as keep_ held rows come before each of them.
void TKRBResultWriter::EndMemorySort() {
  std::unique_ptr<TKRBAODataSet> indexed = factory_.CreateTemporaryTable(sorted_columns_, sorted_order_);
  sorter_->WriteInArrivalOrder(*indexed);
  sorter_.reset();
  result_ = std::move(indexed);
}

// Called once after each row written, so that the nth entry in row_keys_ belongs to the nth
// record. A refusal drops all the keys but leaves sort_after_fill_ set, by which Finish still
// calls SortResult.
void TKRBResultWriter::KeepSortKeys() {
  row_key_values_.clear();
  for (std::size_t position : row_key_positions_) {
    const TKRBVariant& v = *column_values_[position];
    row_key_values_.push_back({v.Data(), v.DataSize(), v.DataType(), v.IsNull()});
  }
  // A value the sort cannot take: the rows go into a table with the sort index (SortResult).
  if (!row_keys_->Add(row_key_values_)) row_keys_.reset();
}

void TKRBResultWriter::SortResult() {
  sort_after_fill_ = false;
  if (row_keys_ != nullptr) {
    row_keys_->Finish();
    // ReorderRows may decline; the rows are then copied into an indexed table, as they are when
    // the keys were given up.
    const bool sorted = result_->ReorderRows(row_keys_->StableOrder());
    row_keys_.reset();
    if (sorted) return;
  }
  std::unique_ptr<TKRBAODataSet> indexed = factory_.CreateTemporaryTable(sorted_columns_, sorted_order_);
  CopyRows(*result_, *indexed, -1, -1);
  result_ = std::move(indexed);
}

void TKRBResultWriter::WriteValues() {
  if (sorter_ != nullptr) {
    if (sorter_->Add(column_values_)) return;
    EndMemorySort();
  }
  // Taken only now, because EndMemorySort puts another table in result_.
  TKRBAODataSet& target = *result_;
  target.Append();
  for (std::size_t i = 0; i < column_values_.size(); ++i)
    target.SetFieldValue(*column_values_[i], static_cast<std::int32_t>(i));
  target.Post();
  if (row_keys_ != nullptr) KeepSortKeys();
}

void TKRBResultWriter::CopyRow() {
  TKRBResultRow& row = *row_;
  TKRBAODataSet& target = *result_;
  if (planned_ && target.AppendPlannedRow()) {
    if (row_keys_ != nullptr) KeepCopiedSortKeys();
    return;
  }
  // A row of copied fields alone is handed over whole; a computed one is set between.
  if (computed_columns_) target.Append();
  for (std::size_t i = 0; i < copied_fields_.size(); ++i) {
    const TKRBColumnSource& source = column_sources_[i];
    TKRBAODataSet::CopiedField& copied = copied_fields_[i];
    if (source.DataSet == nullptr) {
      // A computed column is set on its own.
      copied = {};
      // Read into column_values_, where KeepCopiedSortKeys expects a computed sort column to be.
      TKRBVariant& value = *column_values_[i];
      row.ReadResultColumn(i, value);
      target.SetFieldValue(value, static_cast<std::int32_t>(i));
      continue;
    }
    const bool null = source.IsNullNow();
    // A null has no source but carries the Null flag, which tells it from the empty entry of a
    // computed column.
    copied.Source = null ? nullptr : source.DataSet;
    copied.SourceField = source.FieldNo;
    copied.Null = null;
  }
  if (computed_columns_) {
    target.SetFieldsFrom(copied_fields_);
    target.Post();
  } else {
    target.AppendCopiedRow(copied_fields_);
  }
  if (row_keys_ != nullptr) KeepCopiedSortKeys();
}

void TKRBResultWriter::KeepCopiedSortKeys() {
  // The sort values of the columns copied as bytes, as GetFieldValue would give them.
  for (std::size_t position : row_key_positions_) {
    const TKRBColumnSource& source = column_sources_[position];
    if (source.DataSet == nullptr) continue;  // read above
    if (source.IsNullNow())
      column_values_[position]->SetNull();
    else
      source.DataSet->GetRecordValue(*column_values_[position], source.FieldNo);
  }
  KeepSortKeys();
}

// The duplicate detector and the sorter both take their rows from column_values_, so the values
// must be read there. The answer holds only after CreateTable, which sets up sorter_.
bool TKRBResultWriter::MayCopyColumns() const { return !Distinct && sorter_ == nullptr; }

void TKRBResultWriter::CopyColumnsFrom(std::vector<TKRBColumnSource> sources) {
  column_sources_ = std::move(sources);
  copied_fields_.assign(column_sources_.size(), {});
  computed_columns_ = std::any_of(column_sources_.begin(), column_sources_.end(),
                                  [](const TKRBColumnSource& source) { return source.DataSet == nullptr; });
  // A row of copied fields alone goes by one plan of its copies for all the rows of the run.
  planned_ = !column_sources_.empty() && !computed_columns_ && result_ != nullptr;
  if (planned_) result_->PlanCopiedRows(column_sources_);
}

void TKRBResultWriter::Write() {
  TKRBResultRow& row = *row_;
  const std::size_t width = column_values_.size();
  if (!Distinct) {
    // With a FirstRow of 3, the first two rows raise skipped_ to 1 and 2 and are passed over; the
    // third is written.
    if (limit_while_filling_ && FirstRow >= 0 && ++skipped_ < FirstRow) return;
    ++written_;
    if (!column_sources_.empty()) {
      CopyRow();
      return;
    }
    // A row the TOP's memory sort would drop is known by its sort values: the others are not read.
    if (sorter_ != nullptr && sorter_skips_) {
      // Only the sort columns are fresh here; the others still hold what was read before, which
      // Skips does not look at. A row that may stay is read in full below.
      for (std::size_t position : sorter_->KeyPositions()) row.ReadResultColumn(position, *column_values_[position]);
      if (sorter_->Skips(column_values_)) return;
    }
    for (std::size_t i = 0; i < width; ++i) row.ReadResultColumn(i, *column_values_[i]);
    WriteValues();
    return;
  }
  for (std::size_t i = 0; i < width; ++i) {
    row.ReadResultColumn(i, *column_values_[i]);
    if (static_cast<std::int32_t>(i) < duplicate_detector_->FieldCount())
      duplicate_detector_->SetFieldValue(*column_values_[i], static_cast<std::int32_t>(i));
  }
  if (!duplicate_detector_->IsNewRow()) return;
  // Counted after the duplicate check, so the limit goes by distinct rows: of a, a, b with a
  // FirstRow of 2, b is the first written.
  if (limit_while_filling_ && FirstRow >= 0 && ++skipped_ < FirstRow) return;
  ++written_;
  WriteValues();
}

std::unique_ptr<TKRBAODataSet> TKRBResultWriter::Finish(const std::vector<std::string>& projection) {
  if (sorter_ != nullptr) {
    sorter_->WriteSorted(*result_);
    sorter_.reset();
  }
  if (sort_after_fill_) SortResult();
  // The projection has to wait for the sort, because a table made by SortResult has the full
  // column list of CreateTable.
  if (!projection.empty()) result_->ApplyProjection(projection, projection);
  if (into_after_sort_ && !limited_)
    CopyWithRowLimits(1, result_->RecordCount());
  else if (limited_ && !limit_while_filling_)
    CopyWithRowLimits(FirstRow, RowCount);
  return std::move(result_);
}

void TKRBResultWriter::CopyWithRowLimits(std::int64_t first_row, std::int64_t count) {
  TKRBAODataSet& source = *result_;
  std::vector<TKRBAOColumnDef> columns;
  for (std::int32_t i = 0; i < source.FieldCount(); ++i) columns.push_back(source.FieldDef(i));
  std::unique_ptr<TKRBAODataSet> copy = into_after_sort_
                                            ? factory_.CreateIntoTable(columns, IntoInMemory, IntoDatabaseName, IntoTableName)
                                            : factory_.CreateTemporaryTable(columns, TKRBAOSortOrder{});
  CopyRows(source, *copy, first_row, count);
  // `source` refers to the old table, so it is replaced only after the copy.
  result_ = std::move(copy);
}

// A negative first_row or count sets no bound. A first_row of 3 and a count of 2 copy the rows 3
// and 4 and stop at row 5; a count of 0 copies none.
void TKRBResultWriter::CopyRows(TKRBAODataSet& source, TKRBAODataSet& target, std::int64_t first_row, std::int64_t count) {
  std::int64_t pos = 0;
  std::int64_t emitted = 0;
  TKRBVariant value;
  for (source.First(); !source.Eof(); source.Next()) {
    ++pos;
    if (count >= 0 && emitted >= count) break;
    if (first_row >= 0 && pos < first_row) continue;
    target.Append();
    for (std::int32_t i = 0; i < source.FieldCount(); ++i) {
      source.GetFieldValue(value, i);
      target.SetFieldValue(value, i);
    }
    target.Post();
    ++emitted;
  }
}

}  // namespace krb
