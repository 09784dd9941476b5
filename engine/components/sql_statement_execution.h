// Carries out the SQL statements that change data and structure (engine/sql/sql_data_change.h,
// sql_table_ddl.h, sql_index_ddl.h, sql_database_statements.h) on the dataset components, one
// file per kind (sql_statement_runs.h): INSERT through an internal table component, UPDATE and
// DELETE on the live rows of their table (sql_dml_runs.cpp), DDL through an internal table
// component opened exclusively (sql_ddl_runs.cpp), transactions on the query's database
// component, CREATE and DROP DATABASE through a database component (sql_database_runs.cpp).
//
// INSERT, UPDATE and DELETE on a database with transactions (a disk database) run, when no
// transaction is open, in a transaction of their own that is committed without a flush (as a
// single row write is) and rolled back on any failure, so that a failing statement leaves the
// table as it was. In-memory databases have no transactions: there a failing multi-row UPDATE
// or DELETE keeps the rows it already changed, and a failing INSERT ... SELECT the rows it
// already inserted.
#pragma once

namespace krb {

// Installs the run functions of all three kinds for the SQL processor (idempotent).
void RegisterSQLStatementExecutor();

}  // namespace krb
