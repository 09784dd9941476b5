// INSERT, UPDATE and DELETE: the statements that change rows. They parse here and run through
// the statement executor (sql_statement_executor.h) on the dataset components.
//
// UPDATE and DELETE change the rows of their base table read live, one table with an optional
// WHERE condition: a selection that would have to be copied into a result table first (a join,
// several tables, a sub-query source, GROUP BY, HAVING, a set operation) is refused with 30441,
// so that a statement never reports rows as changed that were only changed in a copy. A DELETE's
// ORDER BY changes nothing about which rows go and is read and passed over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/sql_command.h"
#include "engine/sql/sql_expression.h"
#include "engine/sql/sql_statement_executor.h"

namespace krb {

class TKRBSQLParams;
class TKRBSQLUnion;

// A new expression with the query component's parameters and settings, for statement parsers;
// its sub-queries run through the query component when that is a TKRBSubQueryRunner.
std::unique_ptr<TKRBSQLExpression> NewStatementExpression(TKRBSQLQueryContext& query);

class TKRBSQLInsert : public TKRBSQLCommand {
 public:
  TKRBSQLInsert(TKRBLexer& lexer, TKRBSQLQueryContext& query);
  ~TKRBSQLInsert() override;
  void Parse() override;
  void Execute(bool top_level, bool& read_only, bool request_live) override;

  // As written; empty without a column list.
  std::vector<std::string> ColumnNames;
  std::vector<std::unique_ptr<TKRBSQLExpression>> Values;
  // INSERT ... SELECT: the source query (a query expression), run by the executor.
  std::unique_ptr<TKRBSQLUnion> SourceQuery;
  // The parameter constants of Values, collected at the first run again (the value expressions
  // never change their nodes after the parse), so that later runs do not walk them.
  std::vector<TKRBExprNodeConst*> ParameterConstants;
  bool ParameterConstantsCollected = false;
  // Last, so that it goes first: the executor's state may lend the expressions above.
  std::unique_ptr<TKRBSQLStatementRunState> RunState;
};

class TKRBSQLUpdate : public TKRBSQLCommand {
 public:
  TKRBSQLUpdate(TKRBLexer& lexer, TKRBSQLQueryContext& query);
  void Parse() override;
  void Execute(bool top_level, bool& read_only, bool request_live) override;

  std::vector<std::string> FieldNames;
  std::vector<std::unique_ptr<TKRBSQLExpression>> Values;
  // The WHERE condition; null without one.
  std::unique_ptr<TKRBSQLExpression> Condition;
  // Last, so that it goes first: the executor's state may lend the expressions above.
  std::unique_ptr<TKRBSQLStatementRunState> RunState;
};

class TKRBSQLDelete : public TKRBSQLCommand {
 public:
  TKRBSQLDelete(TKRBLexer& lexer, TKRBSQLQueryContext& query);
  void Parse() override;
  void Execute(bool top_level, bool& read_only, bool request_live) override;

  std::unique_ptr<TKRBSQLExpression> Condition;
  // Last, so that it goes first: the executor's state may lend the condition.
  std::unique_ptr<TKRBSQLStatementRunState> RunState;
};

// The parameter constants of a kept INSERT ... VALUES, UPDATE, DELETE or SELECT that keeps a
// read of its table (TKRBSQLCursorCommand::CanRunAgain): the nodes a run with new values of the
// same types and null states assigns, as the parse cannot have depended on those values. Kept in
// `own` for a statement that collects them for the call; null for any other statement (it is
// parsed again for new values).
const std::vector<TKRBExprNodeConst*>* StatementParameterConstants(TKRBSQLCommand& statement,
                                                                   std::vector<TKRBExprNodeConst*>& own);

// Raises 30441 for a selection of UPDATE or DELETE that is not one base table read live.
[[noreturn]] void RaiseSelectionNotLive(const std::string& statement, const TToken& at);

}  // namespace krb
