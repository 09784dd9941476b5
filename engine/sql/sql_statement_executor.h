// The statements that change data and structure parse in engine/sql, one file per kind:
// sql_data_change.h (INSERT, UPDATE, DELETE), sql_table_ddl.h and sql_index_ddl.h (table and
// index DDL), sql_database_statements.h (transactions, CREATE and DROP DATABASE). The dataset
// components, which sit above this layer, carry them out: each statement class has one run
// function, installed with InstallStatementRun by the registration of its kind
// (engine/components/sql_dml_runs.cpp, sql_ddl_runs.cpp, sql_database_runs.cpp). A statement
// whose class has none raises 30440 "SQL statement executor is not registered".
//
// A new statement: its class in the engine/sql file of its kind (parsed in its constructor, its
// Execute calling RunStatement(*this)), its run function and InstallStatementRun line in the
// components' file of its kind, and its row in the statement table (sql_statement_table.cpp).
#pragma once

#include <atomic>
#include <memory>

#include "engine/sql/sql_command.h"

namespace krb {

class TKRBDataSet;

// Implemented by a query context that belongs to a query component: the component is the Sender
// of the record events of INSERT, UPDATE and DELETE, and DROP DATABASE disconnects its database
// component before the database goes.
class TKRBSQLQueryComponentLink {
 public:
  virtual ~TKRBSQLQueryComponentLink() = default;
  virtual TKRBDataSet* QueryComponent() = 0;
};

// What an executor keeps with an INSERT, UPDATE or DELETE between runs of a prepared query (the
// table it changes, open); freed with the statement.
class TKRBSQLStatementRunState {
 public:
  virtual ~TKRBSQLStatementRunState() = default;
};

// START TRANSACTION, COMMIT and ROLLBACK.
enum class TKRBTransactionAction : std::uint8_t { Start, Commit, Rollback };

// Raises 30440: a statement class without a run function.
[[noreturn]] void RaiseNoStatementRun();

// The run function of the statement class `Statement`, installed once by the components (a
// function of the class's own: a statement's Execute finds it without a lookup). It sets the
// statement's RowsAffected where it changes rows.
template <class Statement>
class TKRBStatementRun {
 public:
  using Function = void (*)(Statement&);
  // Installs the function (null removes it).
  static void Install(Function function) { function_.store(function); }
  static void Run(Statement& statement) {
    const Function function = function_.load();
    if (function == nullptr) RaiseNoStatementRun();
    function(statement);
  }

 private:
  static inline std::atomic<Function> function_{nullptr};
};

template <class Statement>
void InstallStatementRun(void (*function)(Statement&)) {
  TKRBStatementRun<Statement>::Install(function);
}

// Runs the statement through the function installed for its class; none raises 30440.
template <class Statement>
void RunStatement(Statement& statement) {
  TKRBStatementRun<Statement>::Run(statement);
}

// ---- parsing helpers of these statements ----
// Raises 30246 "Unexpected token '%s' found at line %d, column %d" when the command goes on
// after the current token; `code` replaces 30246 where a statement has its own.
void CheckNoTokenAfter(TKRBSQLCommand& statement, int code = 30246);
// The same for the current token: the command must have ended there.
void CheckAtEnd(TKRBSQLCommand& statement, int code = 30246);
// Raises the "not supported" error of a PASSWORD clause at the PASSWORD token. The password
// itself never appears in the message.
[[noreturn]] void RaisePasswordNotSupported(const TToken& password_token);

}  // namespace krb
