#include "engine/sql/table_operator.h"

#include <algorithm>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"

namespace krb {

TKRBAOTable::TKRBAOTable(TKRBAODataSetFactory& factory, const std::string& database_name,
                         const std::string& session_name, const std::string& table_name, const std::string& alias,
                         const std::string& sub_query_sql, bool in_memory, bool request_live)
    : TKRBAO(factory, nullptr, nullptr), sub_query_sql_(sub_query_sql) {
  if (!sub_query_sql.empty() && alias.empty())
    RaiseEngineError("Every table in sub-query must have its own alias. Sub-query SQL: \r\n" + sub_query_sql, 11655);
  TableName = table_name;
  Alias = alias;
  RequestLive = request_live;
  IsBaseSource = true;
  try {
    ResultDataSet = sub_query_sql.empty() ? factory.OpenTable(database_name, session_name, table_name, in_memory)
                                          : factory.OpenSubQuery(sub_query_sql, database_name, session_name, in_memory);
  } catch (const EKRBException& e) {
    if (e.NativeError() == 11505) throw;  // an in-memory table that does not exist
    RaiseEngineError(FormatMessageText("Cannot open table or sub-query. \r\nTableName = %s\r\nDatabaseName = %s\r\n"
                                       "SessionName = %s\r\nInMemory = %d\r\nQuery SQL: \r\n%s\r\nError: \r\n",
                                       {table_name, database_name, session_name, in_memory ? 1 : 0, sub_query_sql}) +
                         e.Message(),
                     10303);
  } catch (const rtl::Exception& e) {
    RaiseEngineError(FormatMessageText("Cannot open table or sub-query. \r\nTableName = %s\r\nDatabaseName = %s\r\n"
                                       "SessionName = %s\r\nInMemory = %d\r\nQuery SQL: \r\n%s\r\nError: \r\n",
                                       {table_name, database_name, session_name, in_memory ? 1 : 0, sub_query_sql}) +
                         e.Message(),
                     10303);
  }
  const std::int32_t n = ResultDataSet->RecordFieldCount();
  FieldLinks.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    TKRBAOColumnDef def = ResultDataSet->RecordFieldDef(i);
    // Built in its place: every statement links every column of its tables.
    TKRBFieldLink& link = FieldLinks.emplace_back();
    link.FieldName = std::move(def.Name);
    link.TableName = table_name;
    link.Alias = alias;
    link.DataType = def.DataType;
    link.Size = def.Size;
    link.BlobCompressionAlgorithm = def.BlobCompressionAlgorithm;
    link.BlobCompressionMode = def.BlobCompressionMode;
    link.BlobBlockSize = def.BlobBlockSize;
    link.DataSet = ResultDataSet.get();
    link.FieldNo = i;
    link.Hidden = true;
  }
}

TKRBAOTable::~TKRBAOTable() {
  // A destructor raises nothing: the tree is going away, and a read bracket left open is closed
  // with the base dataset below.
  IgnoreCleanupFailure([this] { EndRead(); });
  // The base dataset reads its filter from Condition: drop the reference before either goes.
  if (base_ != nullptr) base_->SetFilterCondition(nullptr);
  if (ResultDataSet != nullptr && LiveResult) ResultDataSet->SetFilterCondition(nullptr);
}

std::int64_t TKRBAOTable::GetRecordCount() {
  return Materialized ? ResultDataSet->RecordCount() : Source().RecordCount();
}

void TKRBAOTable::BeginRead() {
  if (in_read_ || ResultDataSet == nullptr || ResultDataSet->IsTemporary()) return;
  ResultDataSet->BeginRead();
  in_read_ = true;
}

void TKRBAOTable::EndRead() {
  if (!in_read_) return;
  in_read_ = false;
  TKRBAODataSet& source = base_ != nullptr ? *base_ : *ResultDataSet;
  source.EndRead();
}

bool TKRBAOTable::MustCopy() {
  // An index that gives the order serves it whether or not the rows are copied: a copy is
  // written in index order without a sort index.
  if (!Writer.Order.Empty() && !IsSubQuery()) {
    // The index is looked up by the table's own field names, whatever the columns are shown as.
    TKRBAOSortOrder by_field = Writer.Order;
    for (std::size_t i = 0; i < order_links_.size() && i < by_field.Fields.size(); ++i)
      by_field.Fields[i] = UpperName(FieldLinks[static_cast<std::size_t>(order_links_[i])].FieldName);
    const std::string index_name = Source().FindIndexForOrder(by_field);
    Source().SetIndexName(index_name);
    if (!index_name.empty()) {
      Writer.Order = TKRBAOSortOrder{};
      order_links_.clear();
    }
  }
  if (TopLevel && !RequestLive) return true;
  if (Writer.RowCount >= 0) return true;
  if (Source().RecordFieldCount() < FieldCount()) return true;
  if (Writer.Distinct) return true;
  if (!Writer.IntoTableName.empty()) return true;
  // A sub-query's own rows may already carry its own condition: this one is evaluated row by
  // row on a copy, so neither replaces the other.
  if (IsSubQuery() && Condition != nullptr) return true;
  // An order no index gives is sorted on a copy.
  return !Writer.Order.Empty();
}

void TKRBAOTable::Materialize() {
  if (Materialized) return;
  if (!Writer.OrderIndexName.empty()) {
    if (!Source().HasIndex(Writer.OrderIndexName))
      RaiseEngineError("Error - index '%s' does not exist in table '%s'", {Writer.OrderIndexName, Source().TableName()},
                       11667);
    Source().SetIndexName(Writer.OrderIndexName);
  }
  if (MustCopy())
    MaterializeCopy();
  else
    MaterializeLive();
}

void TKRBAOTable::MaterializeCopy() {
  base_ = std::move(ResultDataSet);
  // The base table's cursor filters the rows before they are copied (through an index where
  // one fits); a sub-query's rows are tested one by one.
  if (!IsSubQuery() && Condition != nullptr && base_->TakeFilterCondition(*Condition)) Condition.reset();
  // The copy reads the rows once, in order.
  base_->ReadAhead();
  try {
    TKRBAO::Materialize();
  } catch (...) {
    LiveResult = false;
    throw;
  }
  LiveResult = false;
  if (in_read_) {
    in_read_ = false;
    base_->EndRead();
  }
  for (TKRBFieldLink& link : FieldLinks)
    if (link.DataSet == base_.get()) link.DataSet = nullptr;
  base_->SetFilterCondition(nullptr);
  base_.reset();
}

void TKRBAOTable::LimitSourceReads(bool limit) {
  if (base_ == nullptr) return;
  if (!limit) {
    base_->ReadFieldsOnly({});
    return;
  }
  // A copy reads the base table's fields of its columns and nothing else, unless a condition of
  // its own or a computed column may look at any field.
  if (Condition != nullptr) return;
  const std::vector<std::int32_t> fields = ColumnFieldsOf(base_.get());
  if (!fields.empty()) base_->ReadFieldsOnly(fields);
}

std::vector<std::int32_t> TKRBAOTable::ColumnFieldsOf(const TKRBAODataSet* base) const {
  std::vector<std::int32_t> fields;
  for (std::int32_t link_no : VisibleFields) {
    const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(link_no)];
    if (link.IsExpression || link.DataSet != base) return {};
    fields.push_back(link.FieldNo);
  }
  return fields;
}

void TKRBAOTable::MaterializeLive() {
  LiveResult = true;
  if (!VisibleFields.empty()) {
    std::vector<std::string> field_names;
    std::vector<std::string> display_names;
    // The columns an ORDER BY added beyond the select list are served by the index: not shown.
    const std::size_t shown = SelectCount > 0 ? std::min(VisibleFields.size(), static_cast<std::size_t>(SelectCount))
                                              : VisibleFields.size();
    for (std::size_t pos = 0; pos < shown; ++pos) {
      const std::int32_t link_no = VisibleFields[pos];
      const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(link_no)];
      if (link.Hidden)
        RaiseEngineError("Cannot access hidden field: table name = %s, field name = %s, display name = %s, FieldNo = %d",
                         {TableName, link.FieldName, link.DisplayName, link.FieldNo}, 11498);
      if (link.DisplayName.empty())
        RaiseEngineError("Error - empty field display name, table name = %s, field name = %s, field no = %d",
                         {TableName, link.FieldName, link.FieldNo}, 11500);
      field_names.push_back(link.FieldName);
      display_names.push_back(link.DisplayName);
    }
    ResultDataSet->ApplyProjection(field_names, display_names);
  }
  if (Condition != nullptr) {
    Condition->BindToOperator(this);
    ResultDataSet->SetFilterCondition(Condition.get());
  }
  ResultDataSet->First();
  Materialized = true;
}

}  // namespace krb
