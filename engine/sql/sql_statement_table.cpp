#include <memory>

#include "engine/base/krb_exception.h"
#include "engine/sql/sql_command.h"
#include "engine/sql/sql_data_change.h"
#include "engine/sql/sql_database_statements.h"
#include "engine/sql/sql_index_ddl.h"
#include "engine/sql/sql_statement_executor.h"
#include "engine/sql/sql_table_ddl.h"
#include "engine/sql/sql_union.h"

namespace krb {

namespace {

template <class Statement>
std::unique_ptr<TKRBSQLCommand> New(TKRBLexer& lexer, TKRBSQLQueryContext& query) {
  return std::make_unique<Statement>(lexer, query);
}

template <TKRBTransactionAction action>
std::unique_ptr<TKRBSQLCommand> NewTransaction(TKRBLexer& lexer, TKRBSQLQueryContext& query) {
  return std::make_unique<TKRBTransactionStatement>(lexer, query, action);
}

template <bool create>
std::unique_ptr<TKRBSQLCommand> NewDatabaseStatement(TKRBLexer& lexer, TKRBSQLQueryContext& query) {
  return std::make_unique<TKRBDatabaseManagement>(lexer, query, create);
}

// ---- the statement table: every statement the processor knows, one row each ------------------
// A new statement is a class of its own (its parse here in engine/sql, its run in the components'
// file of its kind) and one row below.
constexpr TKRBStatementKind kStatements[] = {
    {"SELECT", kw::Select, 0, true, New<TKRBSQLUnion>},
    {"INSERT", kw::Insert, 0, false, New<TKRBSQLInsert>},
    {"UPDATE", kw::Update, 0, false, New<TKRBSQLUpdate>},
    {"DELETE", kw::Delete, 0, false, New<TKRBSQLDelete>},
    {"CREATE TABLE", kw::Create, kw::Table, false, New<TKRBDDLCreateTable>},
    {"CREATE INDEX", kw::Create, kw::Unique, false, New<TKRBDDLCreateIndex>},
    {"CREATE INDEX", kw::Create, kw::Index, false, New<TKRBDDLCreateIndex>},
    {"CREATE DATABASE", kw::Create, kw::Database, false, NewDatabaseStatement<true>},
    {"DROP TABLE", kw::Drop, kw::Table, false, New<TKRBDDLDropTable>},
    {"DROP INDEX", kw::Drop, kw::Index, false, New<TKRBDDLDropIndex>},
    {"DROP DATABASE", kw::Drop, kw::Database, false, NewDatabaseStatement<false>},
    {"ALTER TABLE", kw::Alter, kw::Table, false, New<TKRBDDLAlterTable>},
    {"RENAME TABLE", kw::Rename, 0, false, New<TKRBDDLRenameTable>},
    {"START TRANSACTION", kw::Start, 0, false, NewTransaction<TKRBTransactionAction::Start>},
    {"COMMIT", kw::Commit, 0, false, NewTransaction<TKRBTransactionAction::Commit>},
    {"ROLLBACK", kw::Rollback, 0, false, NewTransaction<TKRBTransactionAction::Rollback>},
};
static_assert(kStatements[0].QueryExpression, "SELECT leads the table: a \"(\" begins a query expression too");

// The errors of the commands that name an object kind: an unknown kind (`wrong`), none (`end`).
struct TKRBObjectKindCodes {
  std::int16_t Keyword;
  int Wrong;
  int End;
};
constexpr TKRBObjectKindCodes kObjectKindCodes[] = {
    {kw::Create, 30147, 30148}, {kw::Drop, 30149, 30150}, {kw::Alter, 30151, 30152}};

}  // namespace

const TKRBStatementKind& ClassifyCommand(TKRBLexer& lexer) {
  TKRBCurrentToken token;
  if (!lexer.GetToken(token)) RaiseEngineError("Blank SQL command", 30146);
  const TToken& first = token.Get();
  if (first.Kind == tktLeftParenthesis) return kStatements[0];
  if (first.Kind != tktReservedWord)
    RaiseAtToken("SQL token expected, but '%s' found at line %d, column %d", first, 30154);
  // CREATE, DROP and ALTER name the object kind in their second token.
  for (const TKRBObjectKindCodes& codes : kObjectKindCodes) {
    if (first.KeywordID != codes.Keyword) continue;
    if (!lexer.GetNextToken(token)) RaiseEnd(first, codes.End);
    for (const TKRBStatementKind& kind : kStatements)
      if (kind.Keyword == codes.Keyword && IsKeywordToken(token.Get(), kind.ObjectKeyword)) return kind;
    RaiseAtToken("Object type keyword expected, but '%s' found at line %d, column %d", token.Get(), codes.Wrong);
  }
  // RENAME [TABLE]: the statement's parser starts on the table's name.
  if (first.KeywordID == kw::Rename) {
    if (!lexer.GetNextToken(token)) RaiseEnd(first, 30353);
    if (IsKeywordToken(token.Get(), kw::Table) && !lexer.GetNextToken(token)) RaiseEnd(first, 30353);
  }
  for (const TKRBStatementKind& kind : kStatements)
    if (kind.Keyword == first.KeywordID && kind.ObjectKeyword == 0) return kind;
  RaiseAtToken("SQL token expected, but '%s' found at line %d, column %d", first, 30153);
}

}  // namespace krb
