// A prepared SELECT that reads columns of one table, or of a join of two tables, of a memory
// database kept between runs: its operator tree is built once and never used up, its tables
// stay open with the WHERE condition (or the conjuncts pushed down to each table) as the
// cursors' filters, and a run again with new parameter values only finds the rows anew and
// copies them into the result table (one of the run context's kept result tables). The rows,
// their order and the result's columns are those the tree gives when it copies the rows itself:
// the same filters on the same cursors, the same join (which picks its algorithm for each run as
// a new tree would, TKRBAOJoin::First), the same column values (TKRBAO::GetFieldValue, or the
// column's dataset field where it passes through, TKRBAO::FindColumnSource) and the same result
// columns (TKRBAO::ResultColumns).
//
// Only a tree that copies its rows takes this way: no grouping, DISTINCT, TOP, ORDER BY, INTO,
// live result or sub-query anywhere, and a join only of two base tables. A table of a memory
// database stays open; a table of a database file is closed after each run (an open cursor holds
// a lock that other processes see) and opened again before the next, which then reads what other
// processes committed meanwhile. When a table is gone, cannot be opened or has another
// structure, the read is let go and the statement is parsed again, so that the run fails or
// reads as a new statement would.
//
// Each kept read belongs to its query's statement and is registered with the session the query
// runs in (TKRBKeptReadRegistry, the factory's KeptReads). A change of a table's structure or
// index (ReleaseKeptTableReads) and the session's closing let the reads go.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/sql/algebra_operator.h"

namespace krb {

class TKRBExprNodeConst;
class TKRBKeptReadRegistry;

// What a prepared statement keeps between runs (a read of its table, its parse), registered
// with the session it runs in (the factory's KeptReads) from construction to destruction. A
// change of structure or index lets it go (Release) on the thread that runs it; a release on
// another thread marks it (ReleasedElsewhere), and it is let go when its statement runs next.
class TKRBKeptState {
 public:
  explicit TKRBKeptState(TKRBAODataSetFactory& factory);
  virtual ~TKRBKeptState();
  TKRBKeptState(const TKRBKeptState&) = delete;
  TKRBKeptState& operator=(const TKRBKeptState&) = delete;

  // Lets go of what is kept; the statement is parsed again at its next run.
  virtual void Release() = 0;

 protected:
  // The state is used on this thread from now on; true (and the mark cleared) when a release
  // on another thread marked it meanwhile.
  bool TakeOverAndCheckReleased() {
    // Mostly run on the thread of the last run, unmarked: then nothing is asked of the registry.
    // The mark is read before it is exchanged: the exchange is a locked instruction, which costs
    // a prepared point lookup several percent when it runs with every run, and a mark is rare.
    if (registry_ != nullptr && thread_ == std::this_thread::get_id())
      return released_elsewhere_.load(std::memory_order_relaxed) && TakeMark();
    return TakeOverAndCheckReleasedSlowly();
  }
  // Leaves the registry: a derived state calls it first in its destructor, so that no release
  // reaches it half destroyed.
  void Unregister();

 private:
  friend class TKRBKeptReadRegistry;
  std::shared_ptr<TKRBKeptReadRegistry> registry_;
  // The thread that made or last ran the statement, and a release asked for on another one.
  std::thread::id thread_ = std::this_thread::get_id();
  std::atomic<bool> released_elsewhere_{false};
  bool TakeOverAndCheckReleasedSlowly();
  bool TakeMark() { return released_elsewhere_.exchange(false, std::memory_order_relaxed); }
};

// The kept states of one session's prepared statements.
class TKRBKeptReadRegistry {
 public:
  TKRBKeptReadRegistry();
  ~TKRBKeptReadRegistry();
  TKRBKeptReadRegistry(const TKRBKeptReadRegistry&) = delete;
  TKRBKeptReadRegistry& operator=(const TKRBKeptReadRegistry&) = delete;

  void Add(TKRBKeptState* state);
  void Remove(TKRBKeptState* state);
  // The state is used on `thread` from now on.
  void MoveTo(TKRBKeptState& state, std::thread::id thread);
  // Lets the states of this thread go now and marks the others.
  void ReleaseAll();

 private:
  std::mutex mutex_;
  std::vector<TKRBKeptState*> states_;
};

// The parse of a prepared statement that builds its operator tree anew for each run
// (TKRBSQLCursorCommand::CanRunAgain): usable until a change of structure or index.
class TKRBKeptStatement : public TKRBKeptState {
 public:
  using TKRBKeptState::TKRBKeptState;
  ~TKRBKeptStatement() override { Unregister(); }
  TKRBKeptStatement(const TKRBKeptStatement&) = delete;
  TKRBKeptStatement& operator=(const TKRBKeptStatement&) = delete;
  void Release() override { usable_ = false; }
  // False once released (here or on another thread): the statement must be parsed again.
  bool Usable() {
    if (usable_ && TakeOverAndCheckReleased()) usable_ = false;
    return usable_;
  }
  // False once released on this thread; a release on another thread is seen by Usable only.
  bool UsableHere() const { return usable_; }

 private:
  bool usable_ = true;
};

class TKRBKeptTableRead : public TKRBKeptState {
 public:
  // Takes `tree` (built, not executed) when it is of that shape, registered with the factory's
  // session (KeptReads); otherwise leaves it and returns null.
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
  // False once the table was let go (ReleaseKeptTableReads): the statement must be parsed again.
  bool Usable() const { return tree_ != nullptr; }
  // Opens a table closed after the last run again; false (the read let go) when that fails, the
  // table's structure changed or a release on another thread marked the read. `read_follows`:
  // the read is the text's only statement and runs at once (see ReopenForRun).
  bool Reopen(bool read_follows) {
    if (tree_ == nullptr) return false;
    if (TakeOverAndCheckReleased()) {
      Release();
      return false;
    }
    return !closes_any_ || ReopenTables(read_follows);
  }
  // Closes the table (not while it runs); the last result stays.
  void Release() override;

 private:
  TKRBKeptTableRead(std::unique_ptr<TKRBAO> tree, TKRBAODataSetFactory& factory);

  // Reopen of the tables closed after the last run.
  bool ReopenTables(bool read_follows);
  // The rows of the one table, or of the join, into `target`.
  void CopyTableRows(TKRBAODataSet& target);
  void CopyJoinRows(TKRBAODataSet& target);

  std::unique_ptr<TKRBAO> tree_;
  TKRBAODataSetFactory& factory_;
  std::vector<TKRBAOColumnDef> columns_;
  std::vector<std::unique_ptr<TKRBVariant>> values_;
  // The columns read straight from a table, by their field in its record (the others left
  // alone), and the select-list positions of the expressions.
  std::vector<TKRBAODataSet::CopiedField> copies_;
  std::vector<std::size_t> expressions_;
  std::vector<TKRBExprNodeConst*> constants_;
  std::unique_ptr<TKRBAODataSet> result_;
  bool running_ = false;
  // The tables read, each closed between runs or not (a table of a database file is).
  std::vector<TKRBAODataSet*> bases_;
  std::vector<bool> closes_;
  bool closes_any_ = false;
  // A join: its inputs are opened live with their filters at the first run (set_up_), from then
  // on each column is read from where it lies (sources_, a dataset's field NULL while its side
  // is NULL-extended); a run that fails setting them up lets the read go (broken_).
  bool join_ = false;
  bool set_up_ = false;
  bool broken_ = false;
  std::vector<TKRBAO::ColumnSource> sources_;
};

// A change of a table's structure or index: the kept reads of every session are let go (those of
// this thread at once, so that the change finds their tables closed); their statements are
// parsed again at their next run.
void ReleaseKeptTableReads();

}  // namespace krb
