// The base of the statements that return rows (SELECT and set operations): they build an
// operator tree at their first execution and read its root's result.
#pragma once

#include <memory>
#include <string>

#include "engine/sql/algebra_operator.h"
#include "engine/sql/kept_table_read.h"
#include "engine/sql/sql_command.h"

namespace krb {

class TKRBSQLCursorCommand : public TKRBSQLCommand {
 public:
  using TKRBSQLCommand::TKRBSQLCommand;

  // Builds the tree, runs it inside BeginRead/EndRead and tells whether the result can be
  // edited: only with RequestLive and a result read live from its base table. A statement kept
  // for runs again (KeepForRuns) keeps a read of one table where its tree allows
  // (kept_table_read.h) and, re-executing, runs only that.
  void Execute(bool top_level, bool& read_only, bool request_live) override;
  TKRBAODataSet* GetResultDataSet() override {
    if (Kept != nullptr) return Kept->Result();
    return Tree != nullptr ? Tree->Result() : nullptr;
  }
  TKRBSQLCursorCommand* AsCursorCommand() override { return this; }
  virtual std::unique_ptr<TKRBAO> BuildAlgebraTree() = 0;
  // The statement can run again without being parsed (its tree is used up otherwise).
  bool CanRunAgain() const { return Kept != nullptr && Kept->Usable(); }

  std::unique_ptr<TKRBAO> Tree;
  // Set by the processor on a statement it keeps to run again with new parameter values.
  bool KeepForRuns = false;
  std::unique_ptr<TKRBKeptTableRead> Kept;
  std::string IntoDatabaseName;
  std::string IntoTableName;
  bool IntoInMemory = false;
  bool RequestLive = false;
};

}  // namespace krb
