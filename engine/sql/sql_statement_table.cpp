#include "engine/base/krb_exception.h"
#include "engine/sql/sql_command.h"
#include "engine/sql/sql_data_change.h"
#include "engine/sql/sql_database_statements.h"
#include "engine/sql/sql_index_ddl.h"
#include "engine/sql/sql_statement_executor.h"
#include "engine/sql/sql_table_ddl.h"

namespace krb {

TKRBStatementKind ClassifyCommand(TKRBLexer& lexer) {
  TToken token;
  if (!lexer.GetToken(token)) RaiseEngineError("Blank SQL command", 30146);
  // CREATE, DROP and ALTER name the object kind in their second token.
  const auto object_kind = [&](int wrong_code, int end_code, std::initializer_list<std::pair<std::int16_t, TKRBStatementKind>> kinds) {
    const TToken first = token;
    if (!lexer.GetNextToken(token))
      RaiseEngineError("Unexpected end of SQL command found at line %d, column %d",
                       {static_cast<int>(first.Line), static_cast<int>(first.Column)}, end_code);
    for (const auto& [id, kind] : kinds)
      if (IsKeywordToken(token, id)) return kind;
    RaiseAtToken("Object type keyword expected, but '%s' found at line %d, column %d", token, wrong_code);
  };
  if (token.Kind == tktLeftParenthesis) return TKRBStatementKind::QueryExpression;
  if (token.Kind != tktReservedWord)
    RaiseAtToken("SQL token expected, but '%s' found at line %d, column %d", token, 30154);
  switch (token.KeywordID) {
    case kw::Select: return TKRBStatementKind::QueryExpression;
    case kw::Insert: return TKRBStatementKind::Insert;
    case kw::Update: return TKRBStatementKind::Update;
    case kw::Delete: return TKRBStatementKind::Delete;
    case kw::Start: return TKRBStatementKind::StartTransaction;
    case kw::Commit: return TKRBStatementKind::Commit;
    case kw::Rollback: return TKRBStatementKind::Rollback;
    case kw::Create:
      return object_kind(30147, 30148, {{kw::Table, TKRBStatementKind::CreateTable},
                                        {kw::Unique, TKRBStatementKind::CreateIndex},
                                        {kw::Index, TKRBStatementKind::CreateIndex},
                                        {kw::Database, TKRBStatementKind::CreateDatabase}});
    case kw::Drop:
      return object_kind(30149, 30150, {{kw::Table, TKRBStatementKind::DropTable},
                                        {kw::Index, TKRBStatementKind::DropIndex},
                                        {kw::Database, TKRBStatementKind::DropDatabase}});
    case kw::Alter:
      return object_kind(30151, 30152, {{kw::Table, TKRBStatementKind::AlterTable}});
    case kw::Rename: {
      const TToken first = token;
      if (!lexer.GetNextToken(token))
        RaiseEngineError("Unexpected end of SQL command found at line %d, column %d",
                         {static_cast<int>(first.Line), static_cast<int>(first.Column)}, 30353);
      if (IsKeywordToken(token, kw::Table) && !lexer.GetNextToken(token))
        RaiseEngineError("Unexpected end of SQL command found at line %d, column %d",
                         {static_cast<int>(first.Line), static_cast<int>(first.Column)}, 30353);
      return TKRBStatementKind::RenameTable;
    }
    default:
      RaiseAtToken("SQL token expected, but '%s' found at line %d, column %d", token, 30153);
  }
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
