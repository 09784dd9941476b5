// Transaction and database-file statements: START TRANSACTION, COMMIT, ROLLBACK, CREATE
// DATABASE and DROP DATABASE. They parse here and run through the statement executor
// (sql_statement_executor.h).
#pragma once

#include <cstdint>
#include <string>

#include "engine/sql/sql_command.h"
#include "engine/sql/sql_statement_executor.h"

namespace krb {

// START TRANSACTION, COMMIT [WORK] [NOFLUSH], ROLLBACK [WORK].
class TKRBTransactionStatement : public TKRBSQLCommand {
 public:
  TKRBTransactionStatement(TKRBLexer& lexer, TKRBSQLQueryContext& query, TKRBTransactionAction action);
  void Execute(bool top_level, bool& read_only, bool request_live) override;

  TKRBTransactionAction Action;
  // COMMIT without NOFLUSH: the commit is flushed to disk.
  bool Flush = true;
};

// CREATE DATABASE FILE name [PAGESIZE n] [MAXSESSIONSCOUNT n], CREATE DATABASE MEMORY name,
// DROP DATABASE FILE name, DROP DATABASE MEMORY name.
class TKRBDatabaseManagement : public TKRBSQLCommand {
 public:
  TKRBDatabaseManagement(TKRBLexer& lexer, TKRBSQLQueryContext& query, bool create);
  void Parse() override;
  void Execute(bool top_level, bool& read_only, bool request_live) override;

  bool Create;
  std::string FileName;
  std::int32_t MaxSessionCount = 0;
  std::int32_t PageSize = 0;
};

}  // namespace krb
