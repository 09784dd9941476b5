/*
 * Turns the tokens of CREATE INDEX and DROP INDEX into filled command objects and hands these to
 * RunStatement. Each constructor parses its whole statement, so a syntax error leaves as an
 * exception and no half-read object reaches Execute. An optional word, once matched, is stepped
 * over, so the code after it finds the same kind of current token with or without it.
 */
#include "engine/sql/sql_index_ddl.h"

#include "engine/base/krb_exception.h"
#include "engine/sql/sql_statement_executor.h"

namespace krb {

namespace {
// Advances; the new token must be the keyword `word`: no token raises `end_code`, a token that
// is no keyword `not_keyword_code`, another keyword `wrong_code`, each with `message`.
void ExpectKeyword(TKRBSQLCommand& s, std::int16_t word, int not_keyword_code, int wrong_code, const char* message) {
  s.ExpectNextToken({tktReservedWord}, not_keyword_code, message);
  if (!IsKeywordToken(s.Token(), word)) RaiseAtToken(message, s.Token(), wrong_code);
}
}  // namespace

// ---- CREATE INDEX ----------------------------------------------------------------------------

TKRBDDLCreateIndex::TKRBDDLCreateIndex(TKRBLexer& lexer, TKRBSQLQueryContext& query) : TKRBSQLCommand(lexer, query) {
  Parse();
}

void TKRBDDLCreateIndex::Parse() {
  constexpr const char* kIndexExpected = "'INDEX' keyword expected, but '%s' found at line %d, column %d";
  if (!GetToken()) RaiseEngineError("Blank SQL command", 30266);
  if (IsKeywordToken(Token(), kw::Unique)) {
    Unique = true;
    ExpectNextToken({tktReservedWord}, 30267, kIndexExpected);
  }
  if (!IsKeywordToken(Token(), kw::Index)) RaiseAtToken(kIndexExpected, Token(), 30268);
  // No kinds are asked for here, as the token may be IF or the index name; the name's kind is
  // tested once IF NOT EXISTS is out of the way.
  ExpectNextToken({}, 30269, "", 30269);
  if (IsKeywordToken(Token(), kw::If)) {
    ExpectKeyword(*this, kw::Not, 11236, 11237, "'NOT' keyword expected, but '%s' found at line %d, column %d");
    ExpectKeyword(*this, kw::Exists, 11238, 11239, "'EXISTS' keyword expected, but '%s' found at line %d, column %d");
    IfNotExists = true;
    ExpectNextToken({}, 30269, "", 30269);
  }
  if (!IsTokenKindIn(Token().Kind, kNameOrKeywordKinds))
    RaiseAtToken("index name expected, but '%s' found at line %d, column %d", Token(), 30269);
  IndexName = Token().Text;
  ExpectKeyword(*this, kw::On, 30270, 30271, "'ON' keyword expected, but '%s' found at line %d, column %d");
  constexpr const char* kTableExpected = "Table name expected, but '%s' found at line %d, column %d";
  ExpectNextToken(kNameOrKeywordKinds, 30272, kTableExpected);
  if (IsKeywordToken(Token(), kw::Memory)) {
    InMemory = true;
    ExpectNextToken(kNameOrKeywordKinds, 11301, kTableExpected);
  }
  TableName = Token().Text;
  if (Query->InMemory()) InMemory = true;
  // The line above must run first. The query's database name is then left out in one case only:
  // MEMORY is written, but the query is not in memory, so the flags differ and DatabaseName keeps
  // its earlier value.
  if (InMemory == Query->InMemory()) DatabaseName = Query->DatabaseName();
  ExpectNextToken({tktLeftParenthesis}, 30273, "'(' symbol expected, but '%s' found at line %d, column %d");
  while (true) {
    ExpectNextToken(kNameOrKeywordKinds, 30274, "Field name expected, but '%s' found at line %d, column %d");
    if (IsKeywordToken(Token(), kw::Password)) RaisePasswordNotSupported(Token());
    TKRBIndexField field{Token().Text, false, false};
    // Up to the next "," or ")": ASC, DESC, CASE and NOCASE; any other token is an error.
    while (true) {
      const TToken& before = Token();
      if (!NextToken()) RaiseEnd(before, 30277);
      // In `(NAME DESC, ORT)` DESC is applied to NAME, the comma stores NAME and leads on to ORT,
      // and the parenthesis stores ORT and ends both loops.
      if (Token().Kind == tktComma || Token().Kind == tktRightParenthesis) break;
      if (!ApplyKeyColumnFlag(Token(), field))
        RaiseAtToken("')' or ',' symbol expected, but '%s' found at line %d, column %d", Token(), 30276);
    }
    Fields.push_back(field);
    if (Token().Kind == tktRightParenthesis) break;
  }
  CheckNoTokenAfter(*this);
}

void TKRBDDLCreateIndex::Execute(bool, bool&, bool) { RunStatement(*this); }

// ---- DROP INDEX ------------------------------------------------------------------------------

TKRBDDLDropIndex::TKRBDDLDropIndex(TKRBLexer& lexer, TKRBSQLQueryContext& query) : TKRBSQLCommand(lexer, query) {
  Parse();
}

void TKRBDDLDropIndex::Parse() {
  GetToken();  // INDEX
  // Each token is held by reference before the next is read, so that a text that ends early is
  // reported at its last token: `DROP INDEX` alone raises 30278, `DROP INDEX T` 30279 and `DROP
  // INDEX T.` 30281.
  const TToken& index = Token();
  if (!NextToken()) RaiseEnd(index, 30278);
  if (IsKeywordToken(Token(), kw::If)) {
    ExpectKeyword(*this, kw::Exists, 11241, 11242, "'EXISTS' keyword expected, but '%s' found at line %d, column %d");
    IfExists = true;
    const TToken& exists = Token();
    if (!NextToken()) RaiseEnd(exists, 11243);
  }
  if (IsKeywordToken(Token(), kw::Memory)) {
    InMemory = true;
    ExpectNextToken(kNameOrKeywordKinds, 11302, "Table name expected, but '%s' found at line %d, column %d");
  }
  TableName = Token().Text;
  if (Query->InMemory()) InMemory = true;
  if (InMemory == Query->InMemory()) DatabaseName = Query->DatabaseName();
  const TToken& table = Token();
  if (!NextToken()) RaiseEnd(table, 30279);
  if (Token().Kind != tktDot) RaiseTokenExpected(".", Token(), 30280);
  const TToken& dot = Token();
  if (!NextToken()) RaiseEnd(dot, 30281);
  IndexName = Token().Text;
  // Peeking leaves the current token where it is, so PASSWORD gets its own refusal and
  // CheckNoTokenAfter still starts from the index name.
  const TToken& after = Lexer->PeekNext();
  if (IsKeywordToken(after, kw::Password)) RaisePasswordNotSupported(after);
  CheckNoTokenAfter(*this);
}

void TKRBDDLDropIndex::Execute(bool, bool&, bool) { RunStatement(*this); }

}  // namespace krb
