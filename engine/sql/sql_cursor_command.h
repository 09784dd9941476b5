// The base of the statements that return rows (SELECT and set operations): they build an
// operator tree at their first execution and read its root's result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/algebra_operator.h"
#include "engine/sql/kept_table_read.h"
#include "engine/sql/prepared_statement.h"
#include "engine/sql/sql_command.h"

namespace krb {

class TKRBSQLCursorCommand : public TKRBSQLCommand {
 public:
  using TKRBSQLCommand::TKRBSQLCommand;

  // Builds the tree, runs it inside BeginRead/EndRead and tells whether the result can be
  // edited: only with RequestLive and a result read live from its base table. A statement of a
  // prepared text (Owner) keeps a read of one table or of a join of two where its tree allows
  // (kept_table_read.h) and, re-executing, runs only that.
  void Execute(bool top_level, bool& read_only, bool request_live) override;
  TKRBAODataSet* GetResultDataSet() override {
    if (Kept != nullptr) return Kept->Result();
    return Tree != nullptr ? Tree->Result() : nullptr;
  }
  TKRBSQLCursorCommand* AsCursorCommand() override { return this; }
  virtual std::unique_ptr<TKRBAO> BuildAlgebraTree() = 0;
  // BuildAlgebraTree left the parsed statement as it was, so it can build another tree.
  virtual bool CanBuildAgain() const { return false; }
  // The constants that stand for parameters in the parsed statement (not in a tree built from it).
  virtual void CollectParameterConstants(std::vector<TKRBExprNodeConst*>& list) { (void)list; }
  // The statement can run again without being parsed: its kept read (when it has one) is still
  // usable, its parsed expressions are whole and no change of structure came in between.
  bool CanRunAgain() const {
    if (Kept != nullptr && !Kept->Usable()) return false;
    return Owner != nullptr && !Owner->Stale() && CanBuildAgain();
  }
  // The constants a run with new values assigns: those of the kept read when there is one (the
  // parsed statement's keep the values it was parsed or last built a tree with), else those of
  // the parsed statement. Valid while CanRunAgain.
  const std::vector<TKRBExprNodeConst*>& ParameterConstants();
  // Changes whenever ParameterConstants may give other nodes: a kept read made or let go.
  std::uint32_t ConstantsVersion() const { return constants_version_; }

  // Execute of the statement run again (Reexecute) with its kept read, for the only statement of
  // a text that TKRBPreparedStatement::ReadyForRun has just found ready (RunAgainChecked): nothing
  // ran in between that could have changed what it checked. False, with nothing run, where
  // Execute has more to do.
  bool RunKeptRead(bool& read_only, bool request_live) {
    if (!RunAgainChecked || Kept == nullptr) return false;
    RunAgainChecked = false;
    RowsAffected = 0;
    RequestLive = request_live;
    Kept->Run();
    read_only = true;
    return true;
  }

  std::unique_ptr<TKRBAO> Tree;
  // The prepared text the statement belongs to, which keeps it to run again with new parameter
  // values (TKRBPreparedStatement::Add); null for a statement run once.
  const TKRBPreparedStatement* Owner = nullptr;
  // Set by ReadyForRun, which found CanRunAgain at the start of the run: the next Execute then
  // asks only what a statement before it in the same text can have changed (a structure, or its
  // kept read let go).
  bool RunAgainChecked = false;
  // Set by the processor for a statement of a text that keeps nothing (and by a statement for
  // the selects it is made of): its one tree takes the parsed expressions themselves instead of
  // copies. Never set for a statement that a prepared text keeps or that another statement runs.
  bool RunsOnce = false;
  std::unique_ptr<TKRBKeptTableRead> Kept;
  std::string IntoDatabaseName;
  std::string IntoTableName;
  bool IntoInMemory = false;
  bool RequestLive = false;

 private:
  // Execute of a statement that does not rerun its kept read: the tree built and run.
  void BuildAndExecute(bool top_level, bool& read_only, bool request_live);
  std::vector<TKRBExprNodeConst*> parsed_constants_;
  bool parsed_constants_collected_ = false;
  std::uint32_t constants_version_ = 0;
};

}  // namespace krb
