// The statements that change data and structure (INSERT, UPDATE, DELETE, table and index DDL,
// transactions, CREATE and DROP DATABASE) parse here; they are carried out by the dataset
// components, which sit above this layer. The components install their executor with
// SetSQLStatementExecutor (RegisterSQLStatementExecutor of engine/components); a statement run
// without one raises 30440 "SQL statement executor is not registered".
#pragma once

#include <memory>

#include "engine/sql/sql_command.h"

namespace krb {

class TKRBSQLInsert;
class TKRBSQLUpdate;
class TKRBSQLDelete;
class TKRBDDLCreateTable;
class TKRBDDLDropTable;
class TKRBDDLAlterTable;
class TKRBDDLCreateIndex;
class TKRBDDLDropIndex;
class TKRBDatabaseManagement;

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

enum class TKRBTransactionAction : std::uint8_t { Start, Commit, Rollback };

class TKRBSQLStatementExecutor {
 public:
  virtual ~TKRBSQLStatementExecutor() = default;
  // Each sets the statement's RowsAffected where it changes rows.
  virtual void Insert(TKRBSQLInsert& statement) = 0;
  virtual void Update(TKRBSQLUpdate& statement) = 0;
  virtual void Delete(TKRBSQLDelete& statement) = 0;
  virtual void CreateTable(TKRBDDLCreateTable& statement) = 0;
  virtual void DropTable(TKRBDDLDropTable& statement) = 0;
  // ALTER TABLE and RENAME TABLE.
  virtual void AlterTable(TKRBDDLAlterTable& statement) = 0;
  virtual void CreateIndex(TKRBDDLCreateIndex& statement) = 0;
  virtual void DropIndex(TKRBDDLDropIndex& statement) = 0;
  // On the database component of the statement's query (its DatabaseName in its session).
  virtual void Transaction(TKRBSQLCommand& statement, TKRBTransactionAction action, bool flush) = 0;
  virtual void CreateDatabase(TKRBDatabaseManagement& statement) = 0;
  virtual void DropDatabase(TKRBDatabaseManagement& statement) = 0;
};

// Installs the executor (not owned; null removes it).
void SetSQLStatementExecutor(TKRBSQLStatementExecutor* executor);
// The installed executor; none raises 30440.
TKRBSQLStatementExecutor& SQLStatementExecutor();

// The statement object of the data-changing, DDL, transaction and database kinds (parsed from
// the lexer where ClassifyCommand left it); null for the other kinds.
std::unique_ptr<TKRBSQLCommand> CreateChangeStatement(TKRBStatementKind kind, TKRBLexer& lexer,
                                                      TKRBSQLQueryContext& query);

// ---- parsing helpers of these statements ----
// The token is the keyword `word` (upper-case).
bool IsKeyword(const TToken& token, std::string_view word);
// Raises 30246 "Unexpected token '%s' found at line %d, column %d" when the command goes on
// after the current token; `code` replaces 30246 where a statement has its own.
void CheckNoTokenAfter(TKRBSQLCommand& statement, int code = 30246);
// The same for the current token: the command must have ended there.
void CheckAtEnd(TKRBSQLCommand& statement, int code = 30246);
// Raises the "not supported" error of a PASSWORD clause at the PASSWORD token. The password
// itself never appears in the message.
[[noreturn]] void RaisePasswordNotSupported(const TToken& password_token);

}  // namespace krb
