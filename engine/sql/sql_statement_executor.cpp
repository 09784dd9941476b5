/*
 * Holds the shared error exits of the data and structure statements: a missing run function, text
 * left over after a command, and a PASSWORD clause.
 */
#include "engine/sql/sql_statement_executor.h"

#include "engine/base/krb_exception.h"
#include "engine/foundation/keywords.h"

namespace krb {

void RaiseNoStatementRun() { RaiseEngineError("SQL statement executor is not registered", 30440); }

// Moves on one token before it looks, whereas CheckAtEnd tests the current token and leaves the
// lexer where it is.
void CheckNoTokenAfter(TKRBSQLCommand& statement, int code) {
  if (statement.NextToken()) RaiseAtToken("Unexpected token '%s' found at line %d, column %d", statement.Token(), code);
}

void CheckAtEnd(TKRBSQLCommand& statement, int code) {
  if (statement.Token().Kind != tktNone)
    RaiseAtToken("Unexpected token '%s' found at line %d, column %d", statement.Token(), code);
}

void RaisePasswordNotSupported(const TToken& password_token) {
  // The password after the keyword is never repeated.
  RaiseEngineError("PASSWORD clause is not supported, line %d, column %d",
                   {static_cast<int>(password_token.Line), static_cast<int>(password_token.Column)}, 30178);
}

}  // namespace krb
