// What a prepared text keeps between its runs, with one owner and one life: the statements
// parsed from it (and through them what each keeps: a query's kept read of its table or join,
// a change's table), the structure version they were built under, and where in its life it is.
//
//            Build (parse and first run)             EndRun
//   Empty  ------------------------------>  Running  ------->  Closed
//     ^                                       ^                  |
//     |                                       +-- ReadyForRun ---+   same structure version,
//     |                                                          |   every table opened again
//     +----------------------- Release --------------------------+   otherwise: stale
//          (stale, a failed run, a new text, the processor's end; from any state)
//
// Closed means that no table stands in another connection's way: at the end of each run a table
// of a database file is closed (a prepared change's, in a transaction, at the transaction's end),
// and a memory table's cursor is left open but idle, under one idle mark for all the tables of a
// kept read (idle_mark.h), for a change of the table's structure in this process to close
// (TKRBLocalCursor::YieldToStructureChange); no other process reaches a memory
// table. A kept read does this for its tables (kept_table_read.h), a prepared change for its
// table (engine/components/sql_dml_runs.cpp).
//
// ReadyForRun is the one place where reuse is decided, and TKRBStructureVersion the one number
// that invalidates (structure_version.h); a statement of the text that runs again asks the same
// Stale (TKRBSQLCursorCommand::Execute), since a statement before it in the text may have
// changed a structure.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sql/sql_command.h"
#include "engine/sql/structure_version.h"

namespace krb {

class TKRBSQLCursorCommand;

// Destroys a statement; one whose destructor raises is left undestroyed rather than end the
// release of the others.
void ReleaseStatement(std::unique_ptr<TKRBSQLCommand>& statement) noexcept;

class TKRBPreparedStatement {
 public:
  enum class State : std::uint8_t { Empty, Running, Closed };

  TKRBPreparedStatement() = default;
  ~TKRBPreparedStatement() { Release(); }
  TKRBPreparedStatement(const TKRBPreparedStatement&) = delete;
  TKRBPreparedStatement& operator=(const TKRBPreparedStatement&) = delete;

  // Empty -> Running: the statements that follow are built under the version of now (noted
  // before the first is parsed: a change while they are built makes them stale).
  void Begin();
  // Running: a statement parsed from the text, about to run for the first time.
  void Add(std::unique_ptr<TKRBSQLCommand> statement);
  // Running -> Closed: the run ended well; its statements have closed their tables.
  void EndRun();
  // Closed -> Running, true: nothing changed a structure since the statements were built, and
  // every kept read opened its tables again with their definitions as they were. False, the state
  // unchanged, when the statements must be parsed again (the caller releases them), and for an
  // Empty one (a text without parameters keeps nothing).
  bool ReadyForRun(bool read_follows);
  // Any -> Empty: the statements and all they keep go.
  void Release();

  // A change of structure since the statements were built.
  bool Stale() const { return version_ != TKRBStructureVersion::Current(); }
  State CurrentState() const { return state_; }
  const std::vector<std::unique_ptr<TKRBSQLCommand>>& Statements() const { return statements_; }
  const std::vector<TKRBSQLCursorCommand*>& Queries() const { return queries_; }

 private:
  void Expect(State state) const;

  State state_ = State::Empty;
  std::uint64_t version_ = 0;
  std::vector<std::unique_ptr<TKRBSQLCommand>> statements_;
  // The statements of them that return rows.
  std::vector<TKRBSQLCursorCommand*> queries_;
};

}  // namespace krb
