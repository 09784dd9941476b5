// The base of every statement object of the SQL processor, and what statements read of the
// query component that runs them.
//
// A statement is constructed over the lexer standing on its first token and parses its command
// in the constructor; the processor then executes it (and, for a text with parameters, keeps it
// and runs it again with new values).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/algebra_types.h"
#include "engine/sql/lexer.h"

namespace krb {

class TKRBAODataSet;
class TKRBAODataSetFactory;
class TKRBExpressionReader;
class TKRBSQLParams;
class TKRBSubQueryRunner;
class TKRBSQLQueryComponentLink;

// What statements need of the query component that runs them. The query component implements
// it; tests can hand a small stand-in.
class TKRBSQLQueryContext {
 public:
  virtual ~TKRBSQLQueryContext() = default;
  virtual std::string DatabaseName() = 0;
  virtual std::string SessionName() = 0;
  virtual bool InMemory() = 0;
  virtual bool RequestLive() = 0;
  // The query's parameter values (not owned; may be null).
  virtual const TKRBSQLParams* Params() = 0;
  // Where operator trees find their tables and create their result tables.
  virtual TKRBAODataSetFactory& DataSets() = 0;
  // Parses the statements' expressions with this query's parameters and settings.
  virtual TKRBExpressionReader& Expressions() = 0;
  // The context as the runner of its expressions' sub-queries, or null: looked up once (every
  // expression a statement parses asks). A context that is the runner says so without the cast.
  virtual TKRBSubQueryRunner* SubQueryRunner();
  // The context as the link to the query component that runs it, or null (the data-changing
  // runs ask for every statement); answered like SubQueryRunner.
  virtual TKRBSQLQueryComponentLink* QueryComponentLink();

 private:
  TKRBSubQueryRunner* sub_query_runner_ = nullptr;
  bool sub_query_runner_known_ = false;
};

// Token kinds a parser accepts at one place.
using TTokenKinds = std::initializer_list<TTokenKind>;
inline constexpr TTokenKinds kNameKinds = {tktString, tktQuotedString, tktBracketedString, tktBackQuotedString};
inline constexpr TTokenKinds kNameOrKeywordKinds = {tktString, tktQuotedString, tktBracketedString,
                                                    tktBackQuotedString, tktReservedWord};
bool IsTokenKindIn(TTokenKind kind, TTokenKinds kinds);
// Raises `code` with `format` filled with the token's text, line and column.
[[noreturn]] void RaiseAtToken(std::string_view format, const TToken& token, int code);

class TKRBSQLCursorCommand;

class TKRBSQLCommand {
 public:
  TKRBSQLCommand(TKRBLexer& lexer, TKRBSQLQueryContext& query) : Lexer(&lexer), Query(&query) {}
  virtual ~TKRBSQLCommand() = default;
  TKRBSQLCommand(const TKRBSQLCommand&) = delete;
  TKRBSQLCommand& operator=(const TKRBSQLCommand&) = delete;

  // Runs the kept statement again (Reexecuting is set while it runs).
  void Reexecute(bool request_live, bool& read_only);
  // Reads the statement from the lexer; the constructors of the statements call it.
  virtual void Parse() {}
  virtual void Execute(bool top_level, bool& read_only, bool request_live) = 0;
  // The rows of a row-returning statement; null for the others.
  virtual TKRBAODataSet* GetResultDataSet() { return nullptr; }
  // The statement as one that returns rows; null for the others (asked at every run of a
  // prepared statement, where a dynamic_cast would cost more than the lookup it prepares).
  virtual TKRBSQLCursorCommand* AsCursorCommand() { return nullptr; }

  // ---- token reading shared by the parsers ----
  // The current token, read in place from the lexer's command (valid while it is parsed).
  const TToken& Token() const { return token_.Get(); }
  bool GetToken() { return Lexer->GetToken(token_); }
  bool NextToken() { return Lexer->GetNextToken(token_); }
  bool SetPosition(std::int32_t index) { return Lexer->SetPosition(index, token_); }
  // Advances. With a token of one of `kinds` (any when empty) returns true. Otherwise returns
  // false when `code` is -1, else raises `code` with `message` (token text, line, column), or
  // `end_code` (30161 unless the site has its own) at the end of the command (line and column of
  // the last token).
  bool ExpectNextToken(TTokenKinds kinds, int code, const std::string& message, int end_code = 30161);
  // [MEMORY] name [. name] into InMemory, DatabaseName, TableName (30230, 30231).
  void ParseTableName();
  // name {, name} (10408 no name, 10406 no name after ",").
  void ParseNameList(std::vector<std::string>& list);

  TKRBLexer* Lexer;
  TKRBSQLQueryContext* Query;
  std::int32_t RowsAffected = 0;
  bool Reexecuting = false;
  bool InMemory = false;
  std::string DatabaseName;
  std::string TableName;

 private:
  TKRBCurrentToken token_;
};

// A kind of statement: a row of the statement table (sql_statement_table.cpp), the one list of
// the statements the processor knows.
struct TKRBStatementKind {
  // The statement's words as written ("INSERT", "CREATE TABLE"), for tests and messages.
  std::string_view Name;
  // The keyword the command begins with.
  std::int16_t Keyword;
  // For CREATE, DROP and ALTER: the keyword of the object kind that follows; 0 for none.
  std::int16_t ObjectKeyword;
  // A query expression (SELECT or "("), the statement that returns rows.
  bool QueryExpression;
  // The statement object, parsed from the lexer where ClassifyCommand left it.
  std::unique_ptr<TKRBSQLCommand> (*Create)(TKRBLexer& lexer, TKRBSQLQueryContext& query);
};

// Tells the kind of the lexer's current command and leaves the lexer where that statement's
// parser starts: on the first token; for CREATE, DROP and ALTER on the object keyword; for
// RENAME on the token after RENAME (or after TABLE). Raises 30146 for a command without
// tokens, 30147 to 30154 for unknown forms.
const TKRBStatementKind& ClassifyCommand(TKRBLexer& lexer);

}  // namespace krb
