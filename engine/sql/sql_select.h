// One SELECT (a query specification): its clauses as parsed, and the operator tree built from
// them (table operators for the FROM items, joins between them, grouping, with the select
// list, DISTINCT, TOP, ORDER BY and the conditions handed to the operators).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/join_kind.h"
#include "engine/sql/sql_cursor_command.h"

namespace krb {

// One FROM item while the statement is parsed: a table, a join of two items, or a sub-query.
class TKRBTableReference {
 public:
  enum Kinds : std::uint8_t { kTable = 0, kJoin = 1, kSubQuery = 2 };
  using enum TKRBJoinKind;

  // Turns this reference into a join node in place: a new reference takes over its fields and
  // becomes Left, so a chain of joins nests to the left. The names stay (those of the chain's
  // first table).
  void MakeJoin(std::unique_ptr<TKRBTableReference> right, TKRBJoinKind join_kind,
                std::unique_ptr<TKRBAOExpression> on_condition, std::vector<std::string> using_columns,
                bool natural);

  std::uint8_t Kind = kTable;
  std::string SessionName;
  std::string DatabaseName;
  std::string TableName;
  std::string SubQuerySQL;
  std::string Alias;
  bool HasPassword = false;
  bool InMemory = false;
  bool Natural = false;
  TKRBJoinKind JoinKind = kCross;
  std::unique_ptr<TKRBTableReference> Left;
  std::unique_ptr<TKRBTableReference> Right;
  std::vector<std::string> UsingColumns;
  std::unique_ptr<TKRBAOExpression> OnCondition;
};

class TKRBSQLSelect : public TKRBSQLCursorCommand {
 public:
  // Parses from the lexer's current token, which must be SELECT; afterwards the lexer stands
  // on the first token after the SELECT (a set operator, ")" or the end).
  TKRBSQLSelect(TKRBLexer& lexer, TKRBSQLQueryContext& query);

  void Parse() override;
  // Builds a tree from copies of the conditions and select-list expressions, which the tree
  // takes apart; the statement keeps its own as parsed for the next run.
  std::unique_ptr<TKRBAO> BuildAlgebraTree() override;
  bool CanBuildAgain() const override { return ParseIntact; }
  void CollectParameterConstants(std::vector<TKRBExprNodeConst*>& list) override;

  std::vector<TKRBSelectListItem> SelectList;
  bool Distinct = false;
  std::int32_t TopCount = -1;
  std::int32_t TopFirstRow = -1;
  bool SelectAll = false;
  std::vector<std::unique_ptr<TKRBTableReference>> From;
  std::shared_ptr<TKRBAOExpression> WhereCondition;
  std::shared_ptr<TKRBAOExpression> HavingCondition;
  TKRBFields GroupByFields;
  std::vector<TKRBSortSpecification> SortSpecifications;
  std::string OrderByIndexName;

 private:
  // The parsed expressions are as the parse left them: a tree was built from copies only.
  bool ParseIntact = true;
  void ParseSelectList();
  void ParseFrom();
  void ParseOrderBy();
  // One table reference with its joins; null when the current token starts none.
  std::unique_ptr<TKRBTableReference> ParseTableReference();
  std::unique_ptr<TKRBTableReference> ParseTablePrimary();
  void ParseSubQueryText(TKRBTableReference& reference);
  // The operators of a FROM item; `where` is the copy of the WHERE condition the tree takes its
  // join fields from.
  std::unique_ptr<TKRBAO> BuildOperator(TKRBTableReference& reference, TKRBAOExpression* where);
  // A copy of a parsed expression for the tree; the expression itself (used up, ParseIntact
  // cleared) when it cannot be copied or the statement RunsOnce.
  std::shared_ptr<TKRBAOExpression> CopyForTree(const std::shared_ptr<TKRBAOExpression>& parsed);
  std::shared_ptr<TKRBAOExpression> CopyForTree(std::unique_ptr<TKRBAOExpression>& parsed);
  std::unique_ptr<TKRBAO> JoinOperators(std::unique_ptr<TKRBAO> left, std::unique_ptr<TKRBAO> right,
                                        TKRBJoinKind kind, bool natural, TKRBFields& first, TKRBFields& second,
                                        std::shared_ptr<TKRBAOExpression> residual);
  std::unique_ptr<TKRBAOExpression> ParseConditionHere();
  bool AtKeyword(std::int16_t id) const { return Token().Kind == tktReservedWord && Token().KeywordID == id; }
  bool HasToken() const { return Token().Kind != tktNone; }
};

}  // namespace krb
