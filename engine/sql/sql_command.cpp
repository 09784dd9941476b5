/*
 * Holds the token reading that statement parsers share and the rerun of a kept statement. The
 * helpers work on the current token, so one must be loaded before a name is parsed, and they stop
 * on the first token they do not use.
 */
#include "engine/sql/sql_command.h"

#include "engine/base/krb_exception.h"
#include "engine/sql/expression_node.h"
#include "engine/sql/sql_statement_executor.h"

namespace krb {

TKRBSubQueryRunner* TKRBSQLQueryContext::SubQueryRunner() {
  // The separate flag lets a null answer be remembered too, so the cast runs once at most.
  if (!sub_query_runner_known_) {
    sub_query_runner_ = dynamic_cast<TKRBSubQueryRunner*>(this);
    sub_query_runner_known_ = true;
  }
  return sub_query_runner_;
}

TKRBSQLQueryComponentLink* TKRBSQLQueryContext::QueryComponentLink() {
  return dynamic_cast<TKRBSQLQueryComponentLink*>(this);
}

void RaiseAtToken(std::string_view format, const TToken& token, int code) {
  RaiseEngineError(format, {token.Text, static_cast<int>(token.Line), static_cast<int>(token.Column)}, code);
}

bool IsTokenKindIn(TTokenKind kind, TTokenKinds kinds) {
  for (TTokenKind k : kinds)
    if (k == kind) return true;
  return false;
}

[[gnu::hot]] void TKRBSQLCommand::Reexecute(bool request_live, bool& read_only) {
  Reexecuting = true;
  try {
    Execute(true, read_only, request_live);
  } catch (...) {
    // Cleared on failure as well, or a later plain Execute would pass for a rerun.
    Reexecuting = false;
    throw;
  }
  Reexecuting = false;
}

bool TKRBSQLCommand::ExpectNextToken(TTokenKinds kinds, int code, const std::string& message, int end_code) {
  const TToken& last = Token();
  if (!NextToken()) {
    if (code == -1) return false;
    RaiseEnd(last, end_code);
  }
  if (kinds.size() == 0 || IsTokenKindIn(Token().Kind, kinds)) return true;
  if (code == -1) return false;
  RaiseAtToken(message, Token(), code);
}

void TKRBSQLCommand::ParseTableName() {
  const std::string expected = "Table name expected, but '%s' found at line %d, column %d";
  if (!IsTokenKindIn(Token().Kind, kNameOrKeywordKinds))
    RaiseEngineError(expected, {Token().Text, static_cast<int>(Token().Line), static_cast<int>(Token().Column)}, 30230);
  bool explicit_database = false;
  if (IsKeywordToken(Token(), kw::Memory)) {
    InMemory = true;
    ExpectNextToken(kNameKinds, 30231, expected, 30231);
  }
  TableName = Token().Text;
  if (NextToken() && Token().Kind == tktDot) {
    // Only peeks, so a dot without a name after it stays the current token for the caller.
    const TToken& after = Lexer->PeekNext();
    if (IsTokenKindIn(after.Kind, kNameKinds)) {
      NextToken();
      DatabaseName = TableName;
      TableName = Token().Text;
      explicit_database = true;
      NextToken();
    }
  }
  if (Query->InMemory()) InMemory = true;
  // With "memory T1" in a query that is not in memory the two flags differ and DatabaseName is
  // left as it was; a written database name is also kept.
  if (InMemory == Query->InMemory() && !explicit_database) DatabaseName = Query->DatabaseName();
}

void TKRBSQLCommand::ParseNameList(std::vector<std::string>& list) {
  if (!IsTokenKindIn(Token().Kind, kNameKinds))
    RaiseEngineError("Field name expected, but '%s' found at line %d, column %d",
                     {Token().Text, static_cast<int>(Token().Line), static_cast<int>(Token().Column)}, 10408);
  // Names are appended; the list is not cleared first, and names read before an error stay in it.
  list.push_back(Token().Text);
  while (NextToken() && Token().Kind == tktComma) {
    ExpectNextToken(kNameKinds, 10406, "Unexpected token '%s' found at line %d, column %d");
    list.push_back(Token().Text);
  }
}

}  // namespace krb
