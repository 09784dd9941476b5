// The base of the statements that return rows (SELECT and set operations): they build an
// operator tree at their first execution and read its root's result.
#pragma once

#include <memory>
#include <string>

#include "engine/sql/algebra_operator.h"
#include "engine/sql/sql_command.h"

namespace krb {

class TKRBSQLCursorCommand : public TKRBSQLCommand {
 public:
  using TKRBSQLCommand::TKRBSQLCommand;

  // Builds the tree (or reuses it when re-executing), runs it inside BeginRead/EndRead and
  // tells whether the result can be edited: only with RequestLive and a result read live from
  // its base table.
  void Execute(bool top_level, bool& read_only, bool request_live) override;
  TKRBAODataSet* GetResultDataSet() override { return Tree != nullptr ? Tree->Result() : nullptr; }
  virtual std::unique_ptr<TKRBAO> BuildAlgebraTree() = 0;

  std::unique_ptr<TKRBAO> Tree;
  std::string IntoDatabaseName;
  std::string IntoTableName;
  bool IntoInMemory = false;
  bool RequestLive = false;
};

}  // namespace krb
