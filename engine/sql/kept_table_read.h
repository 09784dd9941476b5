// A prepared SELECT that reads columns of one table, or of a join of two tables, kept between
// runs: its operator tree is built once and never used up, its tables are read with the WHERE
// condition (or the conjuncts pushed down to each table) as the cursors' filters, and a run again
// with new parameter values only finds the rows anew and copies them into the result table (one
// of the run context's kept result tables). The rows, their order and the result's columns are
// those the tree gives when it copies the rows itself: the same filters on the same cursors, the
// same join (which picks its algorithm for each run as a new tree would, TKRBAOJoin::First), the
// same column values (TKRBAO::GetFieldValue, or the column's dataset field where it passes
// through, TKRBAO::FindColumnSource) and the same result columns (TKRBAO::ResultColumns).
//
// Only a tree that copies its rows takes this way: no grouping, DISTINCT, TOP, ORDER BY, INTO,
// live result or sub-query anywhere, and a join only of two base tables. After each run a table
// of a database file is closed (an open cursor holds a lock other processes see) and opened again
// before the next, which then reads what others committed meanwhile; a memory table's cursor
// stays open under the read's one idle mark, for a change of the table's structure to close
// (CloseBetweenRuns, idle_mark.h). When a table is gone, cannot be opened, has read its
// definitions anew or was closed by a change, the read is let go and the statement is parsed
// again, so that the run fails or reads as a new statement would.
//
// The read belongs to its statement, which belongs to its query's TKRBPreparedStatement: that
// decides, once at the top of each run, whether the read runs again (prepared_statement.h).
#pragma once

#include <memory>
#include <vector>

#include "engine/foundation/idle_mark.h"
#include "engine/sql/algebra_operator.h"

namespace krb {

class TKRBExprNodeConst;

class TKRBKeptTableRead {
 public:
  // Takes `tree` (built, not executed) when it is of that shape; otherwise leaves it and returns
  // null.
  static std::unique_ptr<TKRBKeptTableRead> FromTree(std::unique_ptr<TKRBAO>& tree, TKRBAODataSetFactory& factory);
  ~TKRBKeptTableRead();
  TKRBKeptTableRead(const TKRBKeptTableRead&) = delete;
  TKRBKeptTableRead& operator=(const TKRBKeptTableRead&) = delete;

  // Fills a new result with the rows that meet the condition now; the result (owned) before
  // its first row.
  TKRBAODataSet* Run();
  TKRBAODataSet* Result() const { return result_.get(); }
  // The constants that stand for parameters in the condition and in the select list; valid
  // while Usable.
  const std::vector<TKRBExprNodeConst*>& ParameterConstants() const { return constants_; }
  // False once the read was let go: the statement must be parsed again.
  bool Usable() const { return tree_ != nullptr; }
  // Opens the tables closed after the last run again; false (the read let go) when that fails, a
  // table read its definitions anew or a change of structure closed one. `read_follows`: the read
  // is the text's only statement and runs at once (see ReopenForRun).
  bool Reopen(bool read_follows) { return tree_ != nullptr && ReopenTables(read_follows); }
  // Lets the tree and its tables go (not while it runs); the last result stays.
  void Release();

 private:
  TKRBKeptTableRead(std::unique_ptr<TKRBAO> tree, TKRBAODataSetFactory& factory);

  // Reopen of the tables closed after the last run.
  bool ReopenTables(bool read_follows);
  // The rows of the one table, or of the join, into `target`.
  void CopyTableRows(TKRBAODataSet& target);
  void CopyJoinRows(TKRBAODataSet& target);

  // The idle mark of the memory tables' cursors between runs (idle_mark.h): it outlives them.
  TKRBIdleMark idle_mark_;
  std::unique_ptr<TKRBAO> tree_;
  TKRBAODataSetFactory& factory_;
  std::vector<TKRBAOColumnDef> columns_;
  std::vector<std::unique_ptr<TKRBVariant>> values_;
  // The columns read straight from a table, by their field in its record (the others left
  // alone), and the select-list positions of the expressions.
  std::vector<TKRBAODataSet::CopiedField> copies_;
  std::vector<std::size_t> expressions_;
  // The table's fields a run reads when nothing but the copied columns looks at its rows (the
  // condition served by the cursor's filter): the others, a text stored apart, are left unread.
  std::vector<std::int32_t> fields_read_;
  std::vector<TKRBExprNodeConst*> constants_;
  std::unique_ptr<TKRBAODataSet> result_;
  bool running_ = false;
  // The tables read, each closed between runs.
  std::vector<TKRBAODataSet*> bases_;
  // A join: its inputs are opened live with their filters at the first run (set_up_), from then
  // on each column is read from where it lies (sources_, a dataset's field NULL while its side
  // is NULL-extended); a run that fails setting them up lets the read go (broken_).
  bool join_ = false;
  bool set_up_ = false;
  bool broken_ = false;
  std::vector<TKRBAO::ColumnSource> sources_;
};

}  // namespace krb
