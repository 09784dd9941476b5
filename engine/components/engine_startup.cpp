/*
 * Registration comes before the first call for the session list, and the list of database objects
 * is made only after the disk engine, expressions, reader and executor.
 */
#include "engine/components/engine_startup.h"

#include "engine/components/session_component.h"
#include "engine/components/sql_statement_execution.h"
#include "engine/disk/disk_database.h"
#include "engine/sql/sql_expression.h"
#include "engine/storage/database_data.h"

namespace krb {

void RegisterEngineServices() {
  RegisterDiskDatabaseEngine();
  RegisterSQLExpressions();
  RegisterAutoincReader();
  RegisterSQLStatementExecutor();
  InitializeDatabaseDataList();
}

void StartEngine() {
  RegisterEngineServices();
  Sessions().DefaultSession();
}

}  // namespace krb
