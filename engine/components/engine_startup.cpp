#include "engine/components/engine_startup.h"

#include "engine/components/session_component.h"
#include "engine/components/sql_statement_execution.h"
#include "engine/storage/database_data.h"

namespace krb {

void StartEngine() {
  InitializeDatabaseDataList();
  Sessions().DefaultSession();
  RegisterSQLStatementExecutor();
}

}  // namespace krb
