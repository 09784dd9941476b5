// The abstract operator of a SELECT's operator tree. Leaves read a base table or a sub-query
// (table_operator.h); inner nodes join, combine or group their inputs. Every operator has a
// list of columns (field links), of which the visible ones, in VisibleFields order, are its
// output; it materialises its rows into a result table in "TEMP" (or the SELECT ... INTO
// target), applying DISTINCT, TOP and ORDER BY on the way, unless a table operator can hand its
// base table itself to the statement.
//
// Life of a tree: the statement builds it bottom up, hands conditions, row limits, the select
// list and the order to the root, then runs BeginRead, Execute(true), EndRead and reads the
// root's ResultDataSet. Children are executed (and freed) before their parent reads them.
//
// A new operator is a subclass in a file of its own (as join_operator.h, group_operator.h): it
// gives its own rows (First, Next, Eof, and FindField / GetFieldValue when it makes columns of
// its own), and the statement that builds trees places it (TKRBSQLSelect::BuildAlgebraTree,
// TKRBSQLUnion). What the result does with the rows (DISTINCT, TOP, ORDER BY, INTO) is the
// operator's Writer (result_writer.h), which also writes them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/recycled_blocks.h"
#include "engine/foundation/variant.h"
#include "engine/sql/algebra_seams.h"
#include "engine/sql/expression_node.h"
#include "engine/sql/algebra_types.h"
#include "engine/sql/result_writer.h"

namespace krb {

// Every operator is also what the SQL expressions bind their field references to.
class TKRBAO : public TKRBExprOperator, private TKRBResultRow {
 public:
  // Operators reach their result tables and sources through `factory` (not owned; it outlives
  // the tree).
  TKRBAO(TKRBAODataSetFactory& factory, std::unique_ptr<TKRBAO> left, std::unique_ptr<TKRBAO> right);
  ~TKRBAO() override;
  TKRBAO(const TKRBAO&) = delete;
  TKRBAO& operator=(const TKRBAO&) = delete;
  // Every statement makes its operators and frees them again: their blocks (a kilobyte and more
  // each) are kept for the next statement's.
  static void* operator new(std::size_t size) { return TakeRecycledBlock(size); }
  static void operator delete(void* block, std::size_t size) noexcept { GiveRecycledBlock(block, size); }

  // ---- set-up by the statements ----
  // The condition may be shared with the statement, which builds a new tree for every run.
  void SetCondition(std::shared_ptr<TKRBAOExpression> condition) { Condition = std::move(condition); }
  // The expressions' setter (which an operator ignores) stays callable beside it.
  using TKRBExprOperator::SetCondition;
  void SetIntoTable(bool in_memory, const std::string& table_name, const std::string& database_name);
  void SetRowLimits(std::int64_t first_row, std::int64_t count);
  virtual void BuildSelectList(std::vector<TKRBSelectListItem>& items, bool distinct);
  void SetOrderBy(const std::vector<TKRBSortSpecification>& specifications, const std::string& index_name);
  void SetOrderByLists(const TKRBAOSortOrder& order, bool use_sort_index, const std::string& index_name);

  // ---- execution ----
  virtual void BeginRead();
  virtual void EndRead();
  virtual void Execute(bool top_level);

  // ---- column access (expression nodes and parent operators) ----
  // The number of columns that match; their link numbers are appended to `matches` when given.
  virtual std::int32_t FindField(const std::string& field_name, const std::string& table_name, bool unhide,
                                 std::vector<std::int32_t>* matches, bool lookup_only);
  virtual void GetFieldValue(TKRBVariant& value, std::int32_t field_no, bool allow_hidden);
  std::uint8_t GetFieldDataType(std::int32_t field_no) const;
  std::int32_t GetFieldSize(std::int32_t field_no) const;
  std::string GetFieldName(std::int32_t field_no, bool shallow) const;
  std::int32_t FieldCount() const { return static_cast<std::int32_t>(FieldLinks.size()); }

  // ---- what the expressions read (TKRBExprOperator) ----
  std::vector<std::int32_t> FindField(const std::string& table_name, const std::string& field_name,
                                      bool by_qualifier, bool collect) override;
  void GetFieldValue(std::int32_t column, TKRBVariant& value) override { GetFieldValue(value, column, true); }
  std::uint8_t ColumnDataType(std::int32_t column) override { return GetFieldDataType(column); }
  std::int32_t ColumnDataSize(std::int32_t column) override { return GetFieldSize(column); }
  TKRBExprOperator* LeftInput() override { return Left.get(); }
  TKRBExprOperator* RightInput() override { return Right.get(); }

  // The result rows once materialised (or the live base table).
  TKRBAODataSet* Result() const { return ResultDataSet.get(); }
  // The output column names of the result, in order.
  std::vector<std::string> OutputNames() const;
  // The columns the result table is created with (one per visible column, names made unique).
  std::vector<TKRBAOColumnDef> ResultColumns() const;

  // The rows a parent reads: the result once materialised, else the operator's own rows.
  void ResultFirst();
  void ResultNext();
  bool ResultEof();
  std::int64_t ResultRecordCount();

  // Set by the parent before Execute: the parent reads the rows once, in order, while they are
  // made (StreamFirst / StreamNext / StreamEof), so they are never materialised.
  bool Streamed = false;
  // The operator's own rows that pass its condition.
  void StreamFirst();
  void StreamNext();
  bool StreamEof() { return Eof(); }

  // GetFieldValue gives a column's value as its link reads it, and nothing of the operator's own.
  virtual bool PassesColumnsThrough() const { return false; }
  // Where a column's value lies when it is a dataset's field read through links alone.
  using ColumnSource = TKRBColumnSource;
  ColumnSource FindColumnSource(std::int32_t link_no);

  bool TopLevel = false;
  bool IsBaseSource = false;
  bool KeepHiddenOnStar = false;
  // DISTINCT, TOP, ORDER BY and INTO of the operator's result.
  TKRBResultWriter Writer;
  std::shared_ptr<TKRBAOExpression> Condition;
  bool RequestLive = false;
  std::string TableName;
  std::string Alias;
  bool Materialized = false;
  std::vector<std::int32_t> VisibleFields;
  bool LeftIsNull = false;
  bool RightIsNull = false;
  std::int32_t SelectCount = 0;
  bool HasExpressions = false;
  bool HasAggregates = false;
  bool AggregatesOnly = false;
  std::vector<TKRBFieldLink, TKRBRecycledAllocator<TKRBFieldLink>> FieldLinks;
  std::unique_ptr<TKRBAO> Left;
  std::unique_ptr<TKRBAO> Right;

 protected:
  // The operator's own source rows (before it is materialised).
  virtual void First() {}
  virtual void Next() {}
  virtual bool Eof() { return true; }
  virtual std::int64_t GetRecordCount();

  // Makes the result table through the Writer: one column per visible column, ordered as asked.
  virtual void CreateResultTable();
  virtual bool MatchesWhere();
  virtual void Materialize();
  // Hands every row that passes the condition to the Writer.
  void FillResult();
  // While FillResult reads the rows (`limit`) and after (not): an operator over a base table may
  // have its rows read for the fields the fill looks at only.
  virtual void LimitSourceReads(bool limit) { (void)limit; }
  // Points the visible links at the result table (Relink) and frees the children.
  void ReleaseSources(bool relink);
  // Gives each link its source name and makes the names unique: X, X_1, X_12, X_123.
  void MakeUniqueColumnNames();
  void OrderByAllColumns();
  std::string GetSortFieldName(std::int32_t link_no) const;
  void MakeFieldVisible(std::int32_t link_no);
  void AddSelectField(std::int32_t link_no, const TKRBSelectListItem& item, bool plain_name);

  TKRBAODataSetFactory& factory_;
  std::unique_ptr<TKRBAODataSet> ResultDataSet;

  // The links of the sort columns, in Order's order (empty for ORDER BY INDEX).
  std::vector<std::int32_t> order_links_;
  // The result table's column names, one per entry of VisibleFields.
  std::vector<std::string> result_names_;

 private:
  // The row the Writer writes: the visible columns.
  void ReadResultColumn(std::size_t position, TKRBVariant& value) override;
  std::int64_t ExpectedResultRows() override;
};

}  // namespace krb
