// What the runs of the SQL statements on the dataset components share. The runs are filed by
// kind: the data-changing statements in sql_dml_runs.cpp, the table and index DDL in
// sql_ddl_runs.cpp, the transaction and database-file statements in sql_database_runs.cpp. Each
// of those files installs its statement classes' runs in its one registration function;
// RegisterSQLStatementExecutor (sql_statement_execution.h) calls the three.
#pragma once

#include <string>

#include "engine/components/table_component.h"
#include "engine/sql/sql_command.h"

namespace krb {

// The query component that runs the statement, when there is one.
TKRBDataSet* QueryComponentOf(TKRBSQLCommand& s);
// The target table of a statement as an internal table component (not yet open).
void SetupTable(TKRBSQLCommand& s, TKRBTable& t);
// The message of the failure being handled.
std::string CurrentMessage();

// INSERT, UPDATE and DELETE; sql_dml_runs.cpp.
void RegisterDataChangeStatements();
// Table and index DDL; sql_ddl_runs.cpp.
void RegisterDefinitionStatements();
// Transactions and the database files; sql_database_runs.cpp.
void RegisterDatabaseStatements();

}  // namespace krb
