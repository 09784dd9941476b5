#include "engine/sql/sql_cursor_command.h"

namespace krb {

void TKRBSQLCursorCommand::Execute(bool top_level, bool& read_only, bool request_live) {
  RowsAffected = 0;
  RequestLive = request_live;
  if (Reexecuting && CanRunAgain()) {
    Kept->Run();
    if (top_level) read_only = true;
    return;
  }
  Kept.reset();
  Tree.reset();
  Tree = BuildAlgebraTree();
  if (KeepForRuns && !request_live && IntoTableName.empty()) {
    Kept = TKRBKeptTableRead::FromTree(Tree, Query->DataSets());
    if (Kept != nullptr) {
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

}  // namespace krb
