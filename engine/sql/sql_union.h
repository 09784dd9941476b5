// The statement of every query: a query expression of SELECTs combined with UNION, EXCEPT
// (also written MINUS) and INTERSECT. INTERSECT binds tighter than UNION and EXCEPT, which bind
// alike from left to right. An ORDER BY after the last SELECT orders the whole result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/sql_cursor_command.h"
#include "engine/sql/sql_select.h"

namespace krb {

class TKRBQueryExprNode {
 public:
  enum Kinds : std::uint8_t { kLeaf = 0, kUnion = 1, kExcept = 2, kIntersect = 3 };

  // Turns this node into an inner node in place; its former content becomes Left.
  void Combine(std::uint8_t kind, std::unique_ptr<TKRBQueryExprNode> right, std::vector<std::string> columns,
               bool has_columns, bool corresponding, bool all);
  // The first SELECT with an INTO target, depth first from the left; null when none.
  TKRBSQLSelect* FirstInto();
  TKRBSQLSelect* LastSelect();

  std::uint8_t Kind = kLeaf;
  std::unique_ptr<TKRBQueryExprNode> Left;
  std::unique_ptr<TKRBQueryExprNode> Right;
  bool All = false;
  bool Corresponding = false;
  bool HasColumns = false;
  std::vector<std::string> CorrespondingColumns;
  std::unique_ptr<TKRBSQLSelect> Select;
};

class TKRBSQLUnion : public TKRBSQLCursorCommand {
 public:
  // Parses from the lexer's current token (SELECT or "("). Error 30194 for another operand,
  // 30193 for CORRESPONDING BY without "(", 30190 for a token after the complete query.
  TKRBSQLUnion(TKRBLexer& lexer, TKRBSQLQueryContext& query);

  void Parse() override;
  std::unique_ptr<TKRBAO> BuildAlgebraTree() override;
  bool CanBuildAgain() const override;
  void CollectParameterConstants(std::vector<TKRBExprNodeConst*>& list) override;

  std::unique_ptr<TKRBQueryExprNode> Root;
  // The ORDER BY of a set operation's whole result (written after its last SELECT).
  std::vector<TKRBSortSpecification> ResultOrder;

 private:
  std::unique_ptr<TKRBQueryExprNode> ParseExpression();
  std::unique_ptr<TKRBQueryExprNode> ParseTerm();
  std::unique_ptr<TKRBQueryExprNode> ParsePrimary();
  // ALL and CORRESPONDING [BY (names)] after a set operator, then the right operand.
  void ParseOperand(TKRBQueryExprNode& node, std::uint8_t kind, bool term);
  std::unique_ptr<TKRBAO> Build(TKRBQueryExprNode& node);
  bool AtKeyword(std::int16_t id) const { return Token().Kind == tktReservedWord && Token().KeywordID == id; }
};

}  // namespace krb
