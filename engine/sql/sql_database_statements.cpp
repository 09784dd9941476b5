/*
 * Parses the transaction and database statements in their constructors, which leave an action,
 * names and a few options in plain fields for RunStatement to carry out. Each form reads its
 * optional words in place and then requires the end of the text, so an unknown or misplaced word
 * raises an error before anything is run.
 */
#include "engine/sql/sql_database_statements.h"

#include "engine/base/krb_exception.h"
#include "engine/sql/sql_statement_executor.h"
#include "platform/rtl/convert.h"

namespace krb {

// ---- transactions ----------------------------------------------------------------------------

TKRBTransactionStatement::TKRBTransactionStatement(TKRBLexer& lexer, TKRBSQLQueryContext& query,
                                                   TKRBTransactionAction action)
    : TKRBSQLCommand(lexer, query), Action(action) {
  // The leading keyword is not tested here: `action` already says which one it was, and decides
  // the words allowed after it.
  GetToken();
  if (Action == TKRBTransactionAction::Start) {
    const TToken& start = Token();
    if (!NextToken()) RaiseEnd(start, 10845);
    if (!IsKeywordToken(Token(), kw::Transaction))
      RaiseAtToken("SQL token expected, but '%s' found at line %d, column %d", Token(), 10846);
    CheckNoTokenAfter(*this);
    return;
  }
  // COMMIT [WORK] [NOFLUSH], ROLLBACK [WORK]; nothing else may follow.
  NextToken();
  if (IsKeywordToken(Token(), kw::Work)) NextToken();
  // Read only for COMMIT. After ROLLBACK the word stays current and CheckAtEnd refuses it.
  if (Action == TKRBTransactionAction::Commit && IsKeywordToken(Token(), kw::NoFlush)) {
    Flush = false;
    NextToken();
  }
  CheckAtEnd(*this);
}

void TKRBTransactionStatement::Execute(bool, bool&, bool) { RunStatement(*this); }

// ---- CREATE and DROP DATABASE ----------------------------------------------------------------

TKRBDatabaseManagement::TKRBDatabaseManagement(TKRBLexer& lexer, TKRBSQLQueryContext& query, bool create)
    : TKRBSQLCommand(lexer, query), Create(create) {
  Parse();
}

void TKRBDatabaseManagement::Parse() {
  constexpr const char* kNameExpected =
      "Error - database name or MEMORY keyword expected, but '%s' found at line %d, column %d";
  // Create does not change how the name is read; it selects the error codes and, below, whether
  // options are allowed.
  GetToken();  // DATABASE
  const TToken& database = Token();
  if (!NextToken()) RaiseEngineError("Blank SQL command", Create ? 11748 : 11752);
  if (!IsTokenKindIn(Token().Kind, kNameOrKeywordKinds)) RaiseAtToken(kNameExpected, Token(), Create ? 11749 : 11753);
  if (IsKeywordToken(Token(), kw::File)) {
    InMemory = false;
    ExpectNextToken(kNameOrKeywordKinds, Create ? 11755 : 11758, kNameExpected);
    FileName = Token().Text;
    // A database file is known by the same text in both fields, while the MEMORY form leaves
    // FileName empty.
    DatabaseName = Token().Text;
    NextToken();
    // The options may come in either order, and a repeated one replaces the earlier value.
    // "PAGESIZE 4096" sets PageSize to 4096 and leaves MaxSessionCount at 0. DROP skips the loop,
    // so an option after its name is refused at the end.
    while (Create && Token().Kind == tktReservedWord) {
      const bool page_size = IsKeywordToken(Token(), kw::PageSize);
      if (!page_size && !IsKeywordToken(Token(), kw::MaxSessionsCount)) break;
      // The option's value: an integer, else 0 (the default).
      std::int32_t value = 0;
      if (NextToken()) {
        if (Token().Kind == tktInt) value = rtl::StrToIntDef(Token().Text, 0);
        NextToken();
      }
      (page_size ? PageSize : MaxSessionCount) = value;
    }
  } else if (IsKeywordToken(Token(), kw::Memory)) {
    InMemory = true;
    ExpectNextToken(kNameOrKeywordKinds, Create ? 11750 : 11754, kNameExpected);
    DatabaseName = Token().Text;
    NextToken();
  } else {
    RaiseTokenExpected("MEMORY", Token(), Create ? 11756 : 11757);
  }
  (void)database;
  // Nothing may follow a complete statement (an unknown option is an error, not passed over).
  CheckAtEnd(*this);
}

void TKRBDatabaseManagement::Execute(bool, bool&, bool) { RunStatement(*this); }

}  // namespace krb
