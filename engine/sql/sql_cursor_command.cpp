#include "engine/sql/sql_cursor_command.h"

namespace krb {

void TKRBSQLCursorCommand::Execute(bool top_level, bool& read_only, bool request_live) {
  RowsAffected = 0;
  RequestLive = request_live;
  // A kept tree with parameters is run again once re-execution is built; until then every
  // run builds a fresh tree.
  Tree.reset();
  Tree = BuildAlgebraTree();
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
