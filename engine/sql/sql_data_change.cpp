/*
 * Parses INSERT, UPDATE and DELETE token by token in their constructors, then hands each execution
 * to RunStatement. The parse steps share the lexer's current token: a helper is entered on the
 * first token of its part and leaves the statement on the token after it, so the steps must follow
 * the order of the text. Value and condition expressions are made with the query's parameters and
 * settings. StatementParameterConstants later finds the constants inside them, so that a kept
 * statement can take new values without another parse.
 */
#include "engine/sql/sql_data_change.h"

#include "engine/base/krb_exception.h"
#include "engine/sql/expression_node.h"
#include "engine/sql/sql_cursor_command.h"
#include "engine/sql/sql_params.h"
#include "engine/sql/sql_union.h"
#include "engine/sql/sql_statement_executor.h"

namespace krb {

namespace {
// Reads one value expression at the lexer's current token and leaves `statement` on the token
// after it; an empty expression raises 30357 at the token where it should have started.
std::unique_ptr<TKRBSQLExpression> ParseValueAt(TKRBSQLCommand& statement) {
  auto value = NewStatementExpression(*statement.Query);
  // Taken before ParseValue moves the lexer on: the error below names the token where the value
  // began, so the reference has to outlive that move.
  const TToken& start = statement.Token();
  value->ParseValue(*statement.Lexer);
  if (value->Root == nullptr)
    RaiseEngineError("Error parsing parameter '%s' at line %d, column %d",
                     {start.Text, static_cast<int>(start.Line), static_cast<int>(start.Column)}, 30357);
  // The expression read from the lexer directly, so the statement's current token is fetched
  // again; without this the callers would test an old token.
  statement.GetToken();
  return value;
}

// WHERE condition {tokens after it}: the condition, then nothing but the end (UPDATE) or an
// ORDER BY (DELETE, passed over). Tokens that would make the selection a copy raise 30441.
std::unique_ptr<TKRBSQLExpression> ParseWhere(TKRBSQLCommand& statement) {
  // Stays null when the current token is not WHERE, and that token is left in place. Only the
  // condition is read here: what may follow it is decided by the callers.
  std::unique_ptr<TKRBSQLExpression> condition;
  if (IsKeywordToken(statement.Token(), kw::Where)) {
    const TToken& where = statement.Token();
    if (!statement.NextToken()) RaiseEnd(where, 30118);
    condition = NewStatementExpression(*statement.Query);
    condition->ParseCondition(*statement.Lexer);
    statement.GetToken();
  }
  return condition;
}

// The tokens that turn the selection of UPDATE or DELETE into a copy of rows.
bool MakesSelectionACopy(const TToken& token) {
  // Asked only between the parts of a statement, once a whole table name or expression has been
  // read, so a comma or parenthesis inside an expression does not get here. "DELETE FROM a, b"
  // stops at the comma.
  if (token.Kind == tktComma || token.Kind == tktLeftParenthesis) return true;
  for (const std::int16_t word : {kw::Join, kw::Inner, kw::Left, kw::Right, kw::Full, kw::Cross, kw::Natural, kw::Group,
                                  kw::Having, kw::Union, kw::Except, kw::Intersect})
    if (IsKeywordToken(token, word)) return true;
  return false;
}
}  // namespace

std::unique_ptr<TKRBSQLExpression> NewStatementExpression(TKRBSQLQueryContext& query) {
  auto e = std::make_unique<TKRBSQLExpression>();
  // The list is borrowed and OwnParams stays empty, so the query's parameters have to outlive the
  // expression's use of them.
  e->Params = query.Params();
  e->InMemory = query.InMemory();
  e->DatabaseName = query.DatabaseName();
  e->SessionName = query.SessionName();
  // A query component that runs sub-queries lends that to the statement's expressions.
  e->SubQueryRunner = query.SubQueryRunner();
  return e;
}

namespace {
// The expressions of a statement that can take new parameter values; false for other statements.
bool ValueExpressions(TKRBSQLCommand& statement, std::vector<TKRBSQLExpression*>& expressions) {
  if (auto* insert = dynamic_cast<TKRBSQLInsert*>(&statement)) {
    // The values of INSERT ... SELECT come from the source query and not from Values, so there is
    // nothing here to assign and the caller gets false.
    if (insert->SourceQuery != nullptr) return false;
    for (auto& value : insert->Values) expressions.push_back(value.get());
  } else if (auto* update = dynamic_cast<TKRBSQLUpdate*>(&statement)) {
    for (auto& value : update->Values) expressions.push_back(value.get());
    // Without a WHERE this adds a null pointer; whoever walks the list has to skip it, as
    // StatementParameterConstants does.
    expressions.push_back(update->Condition.get());
  } else if (auto* del = dynamic_cast<TKRBSQLDelete*>(&statement)) {
    expressions.push_back(del->Condition.get());
  } else {
    return false;
  }
  return true;
}
}  // namespace

const std::vector<TKRBExprNodeConst*>* StatementParameterConstants(TKRBSQLCommand& statement,
                                                                   std::vector<TKRBExprNodeConst*>& own) {
  if (auto* query = statement.AsCursorCommand()) {
    if (!query->CanRunAgain()) return nullptr;
    return &query->ParameterConstants();
  }
  auto* insert = dynamic_cast<TKRBSQLInsert*>(&statement);
  if (insert != nullptr && insert->ParameterConstantsCollected) return &insert->ParameterConstants;
  std::vector<TKRBSQLExpression*> expressions;
  if (!ValueExpressions(statement, expressions)) return nullptr;
  if (insert != nullptr) {
    for (TKRBSQLExpression* e : expressions)
      if (e != nullptr) e->CollectParameterConstants(insert->ParameterConstants);
    // Collecting appends to the list, so a second walk would enter the same constants twice. A
    // flag is needed because an empty list can also be a finished one: an INSERT without
    // parameters collects nothing.
    insert->ParameterConstantsCollected = true;
    return &insert->ParameterConstants;
  }
  // The caller's vector may still hold the nodes of another statement. The returned pointer refers
  // to this vector, so the result lasts only until it is filled again.
  own.clear();
  for (TKRBSQLExpression* e : expressions)
    if (e != nullptr) e->CollectParameterConstants(own);
  return &own;
}

void RaiseSelectionNotLive(const std::string& statement, const TToken& at) {
  RaiseEngineError(
      "%s changes only the rows of one table read live; a join, a sub-query source, GROUP BY, HAVING or a set "
      "operation ('%s' at line %d, column %d) is not supported",
      {statement, at.Text, static_cast<int>(at.Line), static_cast<int>(at.Column)}, 30441);
}

// ---- INSERT ----------------------------------------------------------------------------------

TKRBSQLInsert::TKRBSQLInsert(TKRBLexer& lexer, TKRBSQLQueryContext& query) : TKRBSQLCommand(lexer, query) {
  // A virtual call in a constructor stops at the class being built, so this runs
  // TKRBSQLInsert::Parse even if a derived class overrides it.
  Parse();
}

// Defined here, where sql_union.h is included: destroying SourceQuery needs the complete
// TKRBSQLUnion, which the header only declares.
TKRBSQLInsert::~TKRBSQLInsert() = default;

// After the table name come a column list or none, then VALUES, a SELECT or the end. "INSERT INTO
// t (a, b) VALUES (1, 2)" leaves two names and two expressions, paired by position; with "VALUES
// (1)" the counts are 2 and 1 and 30442 is raised.
void TKRBSQLInsert::Parse() {
  if (!GetToken()) RaiseEngineError("Blank SQL command", 30204);
  const TToken& insert = Token();
  if (!NextToken()) RaiseEnd(insert, 30205);
  if (!IsKeywordToken(Token(), kw::Into)) RaiseTokenExpected("INTO", Token(), 30206);
  const TToken& into = Token();
  if (!NextToken()) RaiseEnd(into, 30161);
  ParseTableName();
  // A parenthesis straight after the table name is read as a column list, so a SELECT in
  // parentheses is not accepted as the source.
  if (Token().Kind == tktLeftParenthesis) {
    while (true) {
      ExpectNextToken(kNameOrKeywordKinds, 2156, "Field name expected, but '%s' found at line %d, column %d");
      ColumnNames.push_back(Token().Text);
      ExpectNextToken({tktComma, tktRightParenthesis}, 30212,
                      "')' or ',' symbol expected, but '%s' found at line %d, column %d");
      // Each turn reads one name and one separator. "()" therefore fails at the missing name, and
      // so does "(a,)" after its comma.
      if (Token().Kind == tktRightParenthesis) break;
    }
    const TToken& close = Token();
    // The text may not end after a column list, so the row of defaults below is reached only
    // without one.
    if (!NextToken()) RaiseEnd(close, 30213);
  }
  if (Token().Kind == tktNone) return;  // one row of defaults
  if (IsKeywordToken(Token(), kw::Values)) {
    ExpectNextToken({tktLeftParenthesis}, 30214, "'(' symbol expected, but '%s' found at line %d, column %d");
    while (true) {
      const TToken& before = Token();
      if (!NextToken()) RaiseEnd(before, 30203);
      Values.push_back(ParseValueAt(*this));
      // Only ')' closes the list: "VALUES (1" ends here with 30203, placed at the token before the
      // last value.
      if (Token().Kind == tktNone) RaiseEnd(before, 30203);
      if (Token().Kind == tktRightParenthesis) break;
      if (Token().Kind != tktComma)
        RaiseAtToken("')' or ',' symbol expected, but '%s' found at line %d, column %d", Token(), 30212);
    }
    // A column list and the values pair up one to one.
    if (!ColumnNames.empty() && ColumnNames.size() != Values.size())
      RaiseEngineError("INSERT names %d columns but gives %d values",
                       {static_cast<int>(ColumnNames.size()), static_cast<int>(Values.size())}, 30442);
    // The current token is still the closing parenthesis, so the one after it must be absent.
    // DELETE has already moved past its last part and uses CheckAtEnd instead.
    CheckNoTokenAfter(*this);
    return;
  }
  if (IsKeywordToken(Token(), kw::Select)) {
    // The source parses itself from the same lexer, starting at SELECT; GetToken then fetches the
    // token it stopped at, which has to be the end.
    SourceQuery = std::make_unique<TKRBSQLUnion>(*Lexer, *Query);
    GetToken();
    if (Token().Kind != tktNone) RaiseAtToken("Unexpected token '%s' found at line %d, column %d", Token(), 30246);
    return;
  }
  RaiseTokenExpected("VALUES", Token(), 30214);
}

void TKRBSQLInsert::Execute(bool, bool&, bool) {
  // A kept statement is executed more than once, so its count starts from zero each time. The
  // unnamed arguments concern result sets; read_only keeps the caller's value.
  RowsAffected = 0;
  RunStatement(*this);
}

// ---- UPDATE ----------------------------------------------------------------------------------

TKRBSQLUpdate::TKRBSQLUpdate(TKRBLexer& lexer, TKRBSQLQueryContext& query) : TKRBSQLCommand(lexer, query) {
  Parse();
}

// FieldNames[i] is assigned Values[i]. "UPDATE t SET a = 1, b = 2 WHERE c = 3" gives the names a
// and b, the values 1 and 2, and c = 3 as Condition.
void TKRBSQLUpdate::Parse() {
  if (!GetToken()) RaiseEngineError("Blank SQL command", 30216);
  ExpectNextToken(kNameOrKeywordKinds, 30217, "Table name expected, but '%s' found at line %d, column %d");
  ParseTableName();
  if (!IsKeywordToken(Token(), kw::Set)) {
    if (Token().Kind == tktNone) RaiseEnd(Token(), 30220);
    RaiseTokenExpected("SET", Token(), 30220);
  }
  while (true) {
    // SET in the first turn and the comma in later ones, as `continue` leaves the statement on the
    // comma.
    const TToken& before = Token();
    if (!NextToken()) RaiseEnd(before, 30223);
    FieldNames.push_back(Token().Text);
    if (!NextToken() || Token().Text != "=") {
      if (Token().Kind == tktNone) RaiseEnd(before, 30221);
      RaiseTokenExpected("=", Token(), 30221);
    }
    const TToken& equals = Token();
    if (!NextToken()) RaiseEnd(equals, 30223);
    Values.push_back(ParseValueAt(*this));
    // Must come before MakesSelectionACopy, which would take the comma between two assignments for
    // a second table.
    if (Token().Kind == tktComma) continue;
    if (Token().Kind == tktNone || IsKeywordToken(Token(), kw::Where)) break;
    if (MakesSelectionACopy(Token())) RaiseSelectionNotLive("UPDATE", Token());
    RaiseTokenExpected(",", Token(), 30222);
  }
  Condition = ParseWhere(*this);
  if (Token().Kind == tktNone) return;
  // Something is left after the assignments and the condition: GROUP gets 30441, a stray name
  // 30222.
  if (MakesSelectionACopy(Token())) RaiseSelectionNotLive("UPDATE", Token());
  RaiseTokenExpected(",", Token(), 30222);
}

void TKRBSQLUpdate::Execute(bool, bool&, bool) {
  RowsAffected = 0;
  RunStatement(*this);
}

// ---- DELETE ----------------------------------------------------------------------------------

TKRBSQLDelete::TKRBSQLDelete(TKRBLexer& lexer, TKRBSQLQueryContext& query) : TKRBSQLCommand(lexer, query) {
  Parse();
}

// In "DELETE FROM t x WHERE a = 1 ORDER BY x.a DESC" only the table and the condition a = 1 are
// stored.
void TKRBSQLDelete::Parse() {
  if (!GetToken()) RaiseEngineError("Blank SQL command", 30216);
  const TToken& del = Token();
  // Read as "SELECT * FROM ...": FROM is required.
  if (!NextToken() || !IsKeywordToken(Token(), kw::From)) {
    if (Token().Kind == tktNone) RaiseEnd(del, 30184);
    RaiseTokenExpected("FROM", Token(), 30184);
  }
  const TToken& from = Token();
  if (!NextToken()) RaiseEnd(from, 30161);
  // Tested ahead of ParseTableName so that a sub-query source is refused for what it is, with
  // 30441, and not as a bad table name.
  if (Token().Kind == tktLeftParenthesis) RaiseSelectionNotLive("DELETE", Token());
  ParseTableName();
  // A table alias, as in a SELECT: AS and a name, or a name that is no keyword.
  if (IsKeywordToken(Token(), kw::As)) {
    ExpectNextToken(kNameKinds, 30177, "Field pseudonym expected, but '%s' found at line %d, column %d");
    NextToken();
  } else if (IsTokenKindIn(Token().Kind, kNameKinds)) {
    // If keywords were allowed here, the WHERE of "DELETE FROM t WHERE a = 1" would be swallowed
    // as an alias.
    NextToken();
  }
  if (MakesSelectionACopy(Token())) RaiseSelectionNotLive("DELETE", Token());
  Condition = ParseWhere(*this);
  // Asked a second time because the first test saw only what follows the table; GROUP BY or UNION
  // can also come after the condition.
  if (MakesSelectionACopy(Token())) RaiseSelectionNotLive("DELETE", Token());
  if (IsKeywordToken(Token(), kw::Order)) {
    // Read as a SELECT's ORDER BY; the order in which rows go changes nothing about which rows
    // go. What follows it is refused like any token after a command.
    if (!NextToken() || !IsKeywordToken(Token(), kw::By)) RaiseTokenExpected("BY", Token(), 30188);
    do {
      if (!NextToken() || !(IsTokenKindIn(Token().Kind, kNameOrKeywordKinds) || Token().Kind == tktInt))
        RaiseAtToken("Field name expected, but '%s' found at line %d, column %d", Token(), 30187);
      // Only looked at, so that for a plain name the NextToken below still moves from the name
      // itself. For "x.a" the branch first steps to "a".
      const TToken& after = Lexer->PeekNext();
      if (after.Kind == tktDot) {
        NextToken();
        if (!NextToken() || !IsTokenKindIn(Token().Kind, kNameOrKeywordKinds))
          RaiseAtToken("Unexpected token '%s' found at line %d, column %d", Token(), 30186);
      }
      NextToken();
      // The order is fixed: after "a NOCASE DESC" the loop ends on DESC and CheckAtEnd refuses it.
      if (IsKeywordToken(Token(), kw::Asc) || IsKeywordToken(Token(), kw::Desc)) NextToken();
      if (IsKeywordToken(Token(), kw::NoCase)) NextToken();
    } while (Token().Kind == tktComma);
  }
  CheckAtEnd(*this);
}

void TKRBSQLDelete::Execute(bool, bool&, bool) {
  RowsAffected = 0;
  RunStatement(*this);
}

}  // namespace krb
