#include "engine/sql/algebra_operator.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "engine/base/krb_exception.h"
#include "engine/foundation/field_types.h"
#include "engine/sql/result_sorter.h"

// The writing of an operator's result rows: the result table made for the visible columns (or
// the INTO target), the rows copied into it, DISTINCT, TOP and ORDER BY honoured on the way
// (TKRBAO::Writer), the sort in memory or by the result table's sort index.
namespace krb {

bool TKRBAO::PrepareExecution() {
  if (SelectCount == 0) {
    VisibleFields.clear();
    for (std::int32_t i = 0; i < FieldCount(); ++i)
      if (!FieldLinks[static_cast<std::size_t>(i)].Hidden) VisibleFields.push_back(i);
  }
  column_values_.clear();
  for (std::size_t i = 0; i < VisibleFields.size(); ++i) column_values_.push_back(std::make_unique<TKRBVariant>());
  if (Writer.Distinct) {
    const std::int32_t compared = SelectCount > 0 ? SelectCount : static_cast<std::int32_t>(VisibleFields.size());
    duplicate_detector_ = std::make_unique<TKRBRecordComparison>(compared, ResultRecordCount());
  }
  HasRowLimits = Writer.RowCount >= 0 || Writer.FirstRow >= 0;
  LimitWhileFilling = HasRowLimits && Writer.Order.Empty();
  return !Writer.IntoTableName.empty() && (!Writer.Order.Empty() || (HasRowLimits && !LimitWhileFilling));
}

void TKRBAO::FinishExecution() {
  column_sources_.clear();
  sorter_.reset();
  row_keys_.reset();
  sort_after_fill_ = false;
  duplicate_detector_.reset();
  column_values_.clear();
}

std::vector<TKRBAOColumnDef> TKRBAO::ResultColumns() const {
  std::vector<TKRBAOColumnDef> columns;
  for (std::int32_t link_no : VisibleFields) {
    const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(link_no)];
    TKRBAOColumnDef def;
    const std::string base = link.DisplayName.empty() ? link.FieldName : link.DisplayName;
    def.Name = base;
    auto taken = [&](const std::string& name) {
      return std::any_of(columns.begin(), columns.end(), [&](const TKRBAOColumnDef& c) { return SameName(c.Name, name); });
    };
    def.Name = UniqueColumnName(base, taken);
    // Result tables never generate values: an auto-increment column becomes its plain type.
    def.DataType = IsAutoIncAdvancedType(link.DataType)
                       ? static_cast<std::uint8_t>(BaseToAdvancedType(AdvancedToBaseType(link.DataType)))
                       : link.DataType;
    def.Size = link.Size;
    def.BlobCompressionAlgorithm = link.BlobCompressionAlgorithm;
    def.BlobCompressionMode = link.BlobCompressionMode;
    def.BlobBlockSize = link.BlobBlockSize;
    columns.push_back(std::move(def));
  }
  return columns;
}

void TKRBAO::CreateResultTable() {
  std::vector<TKRBAOColumnDef> columns = ResultColumns();
  if (columns.empty()) {
    // Rows without a column a parent reads (SELECT COUNT(*) over a join) still count.
    TKRBAOColumnDef placeholder;
    placeholder.Name = "KRB_ROW";
    placeholder.DataType = aftBoolean;
    columns.push_back(placeholder);
  }
  result_names_.clear();
  for (const TKRBAOColumnDef& c : columns) result_names_.push_back(c.Name);
  if (!Writer.IntoTableName.empty() && !IntoAfterSort) {
    ResultDataSet =
        factory_.CreateIntoTable(columns, Writer.IntoInMemory, Writer.IntoDatabaseName, Writer.IntoTableName);
    return;
  }
  // The sort index names the result's own columns, whatever the sort names were.
  TKRBAOSortOrder order = Writer.Order;
  for (std::size_t i = 0; i < order_links_.size() && i < order.Fields.size(); ++i) {
    const auto pos = std::find(VisibleFields.begin(), VisibleFields.end(), order_links_[i]);
    if (pos != VisibleFields.end()) order.Fields[i] = UpperName(result_names_[static_cast<std::size_t>(pos - VisibleFields.begin())]);
  }
  // A column the order names again (a set operation's ORDER BY) is ordered by its first mention
  // (the same rule as in SetOrderBy).
  TKRBAOSortOrder once;
  for (std::size_t i = 0; i < order.Fields.size(); ++i) {
    bool redundant = false;
    for (std::size_t j = 0; j < once.Fields.size(); ++j)
      if (SameName(once.Fields[j], order.Fields[i]) && (!once.NoCase[j] || order.NoCase[i])) redundant = true;
    if (redundant) continue;
    once.Fields.push_back(order.Fields[i]);
    once.Descending.push_back(order.Descending[i]);
    once.NoCase.push_back(order.NoCase[i]);
  }
  order = std::move(once);
  StartMemorySort(columns, order);
  ResultDataSet =
      factory_.CreateTemporaryTable(columns, sorter_ != nullptr || sort_after_fill_ ? TKRBAOSortOrder{} : order);
}

void TKRBAO::StartMemorySort(const std::vector<TKRBAOColumnDef>& columns, const TKRBAOSortOrder& order) {
  sorter_.reset();
  row_keys_.reset();
  row_key_positions_.clear();
  sort_after_fill_ = false;
  if (order.Empty() || columns.size() != VisibleFields.size()) return;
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
  const bool limited = HasRowLimits && !LimitWhileFilling && Writer.RowCount >= 0;
  if (limited) {
    const std::int64_t keep = std::max<std::int64_t>(Writer.FirstRow, 1) - 1 + Writer.RowCount;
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
  const auto expected = static_cast<std::size_t>(std::clamp<std::int64_t>(ResultRecordCount(), 0, kMostRowsReserved));
  row_keys_ = std::make_unique<TKRBSortKeys>(std::move(sort_columns), expected);
  sort_after_fill_ = true;
}

void TKRBAO::EndMemorySort() {
  std::unique_ptr<TKRBAODataSet> indexed = factory_.CreateTemporaryTable(sorted_columns_, sorted_order_);
  sorter_->WriteInArrivalOrder(*indexed);
  sorter_.reset();
  ResultDataSet = std::move(indexed);
}

void TKRBAO::KeepSortKeys() {
  row_key_values_.clear();
  for (std::size_t position : row_key_positions_) {
    const TKRBVariant& v = *column_values_[position];
    row_key_values_.push_back({v.Data(), v.DataSize(), v.DataType(), v.IsNull()});
  }
  // A value the sort cannot take: the rows go into a table with the sort index (SortResult).
  if (!row_keys_->Add(row_key_values_)) row_keys_.reset();
}

void TKRBAO::SortResult() {
  sort_after_fill_ = false;
  if (row_keys_ != nullptr) {
    row_keys_->Finish();
    const bool sorted = ResultDataSet->ReorderRows(row_keys_->StableOrder());
    row_keys_.reset();
    if (sorted) return;
  }
  std::unique_ptr<TKRBAODataSet> indexed = factory_.CreateTemporaryTable(sorted_columns_, sorted_order_);
  CopyRows(*ResultDataSet, *indexed, -1, -1);
  ResultDataSet = std::move(indexed);
}

void TKRBAO::WriteRow() {
  if (sorter_ != nullptr) {
    if (sorter_->Add(column_values_)) return;
    EndMemorySort();
  }
  TKRBAODataSet& target = *ResultDataSet;
  target.Append();
  for (std::size_t i = 0; i < VisibleFields.size(); ++i)
    target.SetFieldValue(*column_values_[i], static_cast<std::int32_t>(i));
  target.Post();
  if (row_keys_ != nullptr) KeepSortKeys();
}

void TKRBAO::CopyRow() {
  TKRBAODataSet& target = *ResultDataSet;
  // A row of copied fields alone is handed over whole; a computed one is set between.
  if (computed_columns_) target.Append();
  copied_fields_.resize(VisibleFields.size());
  for (std::size_t i = 0; i < VisibleFields.size(); ++i) {
    const ColumnSource& source = column_sources_[i];
    TKRBAODataSet::CopiedField& copied = copied_fields_[i];
    if (source.DataSet == nullptr) {
      // A computed column is set on its own.
      copied = {};
      TKRBVariant& value = *column_values_[i];
      GetFieldValue(value, VisibleFields[i], true);
      target.SetFieldValue(value, static_cast<std::int32_t>(i));
      continue;
    }
    const bool null = source.IsNullNow();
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
  if (row_keys_ == nullptr) return;
  // The sort values of the columns copied as bytes, as GetFieldValue would give them.
  for (std::size_t position : row_key_positions_) {
    const ColumnSource& source = column_sources_[position];
    if (source.DataSet == nullptr) continue;  // read above
    if (source.IsNullNow())
      column_values_[position]->SetNull();
    else
      source.DataSet->GetRecordValue(*column_values_[position], source.FieldNo);
  }
  KeepSortKeys();
}

void TKRBAO::FillResult() {
  std::int64_t emitted = 0;
  std::int64_t skipped = 0;
  // Rows written as they come (not sorted, no duplicates to find) are copied column by column.
  column_sources_.clear();
  if (!Writer.Distinct && sorter_ == nullptr && PassesColumnsThrough())
    for (std::int32_t link_no : VisibleFields) column_sources_.push_back(FindColumnSource(link_no));
  computed_columns_ = std::any_of(column_sources_.begin(), column_sources_.end(),
                                  [](const ColumnSource& source) { return source.DataSet == nullptr; });
  LimitSourceReads(true);
  try {
    for (ResultFirst(); !ResultEof(); ResultNext()) {
      if (LimitWhileFilling && Writer.RowCount >= 0 && emitted >= Writer.RowCount) break;
      if (MatchesWhere() && EmitRow(skipped)) ++emitted;
    }
  } catch (...) {
    LimitSourceReads(false);
    throw;
  }
  LimitSourceReads(false);
}

bool TKRBAO::EmitRow(std::int64_t& skipped) {
  if (!Writer.Distinct) {
    if (LimitWhileFilling && Writer.FirstRow >= 0 && ++skipped < Writer.FirstRow) return false;
    if (!column_sources_.empty()) {
      CopyRow();
      return true;
    }
    // A row the TOP's memory sort would drop is known by its sort values: the others are not read.
    if (sorter_ != nullptr && sorter_skips_) {
      for (std::size_t position : sorter_->KeyPositions())
        GetFieldValue(*column_values_[position], VisibleFields[position], true);
      if (sorter_->Skips(column_values_)) return true;
    }
    for (std::size_t i = 0; i < VisibleFields.size(); ++i) GetFieldValue(*column_values_[i], VisibleFields[i], true);
    WriteRow();
    return true;
  }
  for (std::size_t i = 0; i < VisibleFields.size(); ++i) {
    GetFieldValue(*column_values_[i], VisibleFields[i], true);
    if (static_cast<std::int32_t>(i) < duplicate_detector_->FieldCount())
      duplicate_detector_->SetFieldValue(*column_values_[i], static_cast<std::int32_t>(i));
  }
  if (!duplicate_detector_->IsNewRow()) return false;
  if (LimitWhileFilling && Writer.FirstRow >= 0 && ++skipped < Writer.FirstRow) return false;
  WriteRow();
  return true;
}

void TKRBAO::FinishResult() {
  if (sorter_ != nullptr) {
    sorter_->WriteSorted(*ResultDataSet);
    sorter_.reset();
  }
  if (sort_after_fill_) SortResult();
  if (SelectCount > 0 && SelectCount < static_cast<std::int32_t>(VisibleFields.size())) {
    std::vector<std::string> names(result_names_.begin(), result_names_.begin() + SelectCount);
    ResultDataSet->ApplyProjection(names, names);
  }
  if (IntoAfterSort && !HasRowLimits) {
    Writer.FirstRow = 1;
    Writer.RowCount = ResultDataSet->RecordCount();
    CopyWithRowLimits();
  } else if (HasRowLimits && !LimitWhileFilling) {
    CopyWithRowLimits();
  }
  Materialized = true;
  ReleaseSources(SelectCount <= 0);
}

void TKRBAO::CopyWithRowLimits() {
  TKRBAODataSet& source = *ResultDataSet;
  std::vector<TKRBAOColumnDef> columns;
  for (std::int32_t i = 0; i < source.FieldCount(); ++i) columns.push_back(source.FieldDef(i));
  std::unique_ptr<TKRBAODataSet> copy =
      IntoAfterSort ? factory_.CreateIntoTable(columns, Writer.IntoInMemory, Writer.IntoDatabaseName,
                                               Writer.IntoTableName)
                    : factory_.CreateTemporaryTable(columns, TKRBAOSortOrder{});
  CopyRows(source, *copy, Writer.FirstRow, Writer.RowCount);
  ResultDataSet = std::move(copy);
}

void TKRBAO::CopyRows(TKRBAODataSet& source, TKRBAODataSet& target, std::int64_t first_row, std::int64_t count) {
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
