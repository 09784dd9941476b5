// The leaf of every operator tree: one FROM item, a base table or a sub-query in parentheses.
// It hands the base table itself to its parent or the statement (read live through a filter
// and, for ORDER BY, through an index: the result stays editable) unless the result differs
// from the table's own rows, in which case it copies the rows into a result table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/algebra_operator.h"

namespace krb {

class TKRBAOTable : public TKRBAO {
 public:
  // Opens the table or sub-query at once. Errors: 11655 a sub-query without alias, 10303 the
  // source cannot be opened (the text names table, database, session and the open's error).
  TKRBAOTable(TKRBAODataSetFactory& factory, const std::string& database_name, const std::string& session_name,
              const std::string& table_name, const std::string& alias, const std::string& sub_query_sql,
              bool in_memory, bool request_live);
  ~TKRBAOTable() override;

  void BeginRead() override;
  void EndRead() override;
  bool PassesColumnsThrough() const override { return true; }

  bool LiveResult = false;
  bool IsSubQuery() const { return !sub_query_sql_.empty(); }
  // An index of the base table gives exactly this order (the table's own field names).
  bool HasIndexForOrder(const TKRBAOSortOrder& order) {
    return !IsSubQuery() && !Source().FindIndexForOrder(order).empty();
  }
  // The fields of `base` the visible columns read, when each column is one of its fields as
  // stored (no expression, no other dataset); empty otherwise.
  std::vector<std::int32_t> ColumnFieldsOf(const TKRBAODataSet* base) const;

 protected:
  void First() override { Source().First(); }
  void Next() override { Source().Next(); }
  bool Eof() override { return Source().Eof(); }
  std::int64_t GetRecordCount() override;
  void Materialize() override;
  void LimitSourceReads(bool limit) override;

 private:
  TKRBAODataSet& Source() { return base_ != nullptr ? *base_ : *ResultDataSet; }
  bool MustCopy();
  void MaterializeLive();
  void MaterializeCopy();

  std::string sub_query_sql_;
  // The base dataset once a copy replaced it as ResultDataSet (owned).
  std::unique_ptr<TKRBAODataSet> base_;
  bool in_read_ = false;
};

}  // namespace krb
