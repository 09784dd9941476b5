#include "engine/sql/sql_cursor_command.h"

#include <utility>

namespace krb {

void TKRBSQLCursorCommand::Execute(bool top_level, bool& read_only, bool request_live) {
  RowsAffected = 0;
  RequestLive = request_live;
  const bool checked = std::exchange(RunAgainChecked, false);
  const bool again = Reexecuting && (checked ? (Kept == nullptr || Kept->Usable()) && !Owner->Stale() : CanRunAgain());
  if (again && Kept != nullptr) {
    Kept->Run();
    if (top_level) read_only = true;
    return;
  }
  BuildAndExecute(top_level, read_only, request_live);
}

void TKRBSQLCursorCommand::BuildAndExecute(bool top_level, bool& read_only, bool request_live) {
  if (Kept != nullptr) {
    Kept.reset();
    ++constants_version_;
  }
  Tree.reset();
  Tree = BuildAlgebraTree();
  if (Owner != nullptr && !request_live && IntoTableName.empty()) {
    Kept = TKRBKeptTableRead::FromTree(Tree, Query->DataSets());
    if (Kept != nullptr) {
      ++constants_version_;
      Kept->Run();
      if (top_level) read_only = true;
      return;
    }
  }
  try {
    Tree->BeginRead();
  } catch (...) {
    Tree.reset();
    throw;
  }
  try {
    if (!IntoTableName.empty()) {
      const std::string database =
          !IntoDatabaseName.empty() ? IntoDatabaseName : IntoInMemory ? "MEMORY" : Query->DatabaseName();
      Tree->SetIntoTable(IntoInMemory, IntoTableName, database);
    }
    Tree->Execute(true);
    if (top_level) read_only = !request_live || Tree->Result()->IsTemporary();
  } catch (...) {
    Tree->EndRead();
    throw;
  }
  Tree->EndRead();
}

const std::vector<TKRBExprNodeConst*>& TKRBSQLCursorCommand::ParameterConstants() {
  // The parsed expressions never change their nodes: their constants are looked for once.
  if (!parsed_constants_collected_) {
    CollectParameterConstants(parsed_constants_);
    parsed_constants_collected_ = true;
  }
  // A kept read is all that runs: the parse builds no tree while it lives, and once it goes the
  // statement is parsed again with the values of that run.
  if (Kept != nullptr) return Kept->ParameterConstants();
  return parsed_constants_;
}

}  // namespace krb
