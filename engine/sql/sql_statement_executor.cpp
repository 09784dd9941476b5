#include "engine/sql/sql_statement_executor.h"

#include "engine/base/krb_exception.h"
#include "engine/foundation/keywords.h"
#include "engine/sql/sql_data_change.h"
#include "engine/sql/sql_index_ddl.h"
#include "engine/sql/sql_table_ddl.h"

namespace krb {

void RaiseNoStatementRun() { RaiseEngineError("SQL statement executor is not registered", 30440); }

bool IsKeyword(const TToken& token, std::string_view word) {
  return token.Kind == tktReservedWord && token.KeywordID == KeywordId(word);
}

void CheckNoTokenAfter(TKRBSQLCommand& statement, int code) {
  if (statement.NextToken()) RaiseAtToken("Unexpected token '%s' found at line %d, column %d", statement.Token, code);
}

void CheckAtEnd(TKRBSQLCommand& statement, int code) {
  if (statement.Token.Kind != tktNone)
    RaiseAtToken("Unexpected token '%s' found at line %d, column %d", statement.Token, code);
}

void RaisePasswordNotSupported(const TToken& password_token) {
  // The password after the keyword is never repeated.
  RaiseEngineError("PASSWORD clause is not supported, line %d, column %d",
                   {static_cast<int>(password_token.Line), static_cast<int>(password_token.Column)}, 30178);
}

std::unique_ptr<TKRBSQLCommand> CreateChangeStatement(TKRBStatementKind kind, TKRBLexer& lexer,
                                                      TKRBSQLQueryContext& query) {
  using K = TKRBStatementKind;
  switch (kind) {
    case K::Insert: return std::make_unique<TKRBSQLInsert>(lexer, query);
    case K::Update: return std::make_unique<TKRBSQLUpdate>(lexer, query);
    case K::Delete: return std::make_unique<TKRBSQLDelete>(lexer, query);
    case K::CreateTable: return std::make_unique<TKRBDDLCreateTable>(lexer, query);
    case K::DropTable: return std::make_unique<TKRBDDLDropTable>(lexer, query);
    case K::AlterTable: return std::make_unique<TKRBDDLAlterTable>(lexer, query);
    case K::RenameTable: return std::make_unique<TKRBDDLRenameTable>(lexer, query);
    case K::CreateIndex: return std::make_unique<TKRBDDLCreateIndex>(lexer, query);
    case K::DropIndex: return std::make_unique<TKRBDDLDropIndex>(lexer, query);
    case K::StartTransaction:
    case K::Commit:
    case K::Rollback: return std::make_unique<TKRBTransactionStatement>(lexer, query, kind);
    case K::CreateDatabase: return std::make_unique<TKRBDatabaseManagement>(lexer, query, true);
    case K::DropDatabase: return std::make_unique<TKRBDatabaseManagement>(lexer, query, false);
    case K::QueryExpression: return nullptr;
  }
  return nullptr;
}

}  // namespace krb
