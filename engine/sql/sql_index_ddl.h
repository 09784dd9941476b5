// Index DDL: CREATE [UNIQUE] INDEX and DROP INDEX. They parse here and run through the
// statement executor (sql_statement_executor.h).
//
// A PASSWORD clause is refused (30178): a password written into SQL text would travel and be
// stored in the clear.
#pragma once

#include <string>
#include <vector>

#include "engine/sql/sql_command.h"
#include "engine/sql/sql_table_ddl.h"

namespace krb {

class TKRBDDLCreateIndex : public TKRBSQLCommand {
 public:
  TKRBDDLCreateIndex(TKRBLexer& lexer, TKRBSQLQueryContext& query);
  void Parse() override;
  void Execute(bool top_level, bool& read_only, bool request_live) override;

  bool Unique = false;
  bool IfNotExists = false;
  std::string IndexName;
  std::vector<TKRBIndexField> Fields;
};

class TKRBDDLDropIndex : public TKRBSQLCommand {
 public:
  TKRBDDLDropIndex(TKRBLexer& lexer, TKRBSQLQueryContext& query);
  void Parse() override;
  void Execute(bool top_level, bool& read_only, bool request_live) override;

  bool IfExists = false;
  std::string IndexName;
};

}  // namespace krb
