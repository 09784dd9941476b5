/*
 * Parses a query expression into a tree of SELECTs and set operations, then builds the operator
 * tree from it. ParseExpression handles UNION, EXCEPT and MINUS, ParseTerm handles INTERSECT, and
 * ParsePrimary reads a SELECT or a parenthesized expression; ParseOperand folds each right operand
 * into the node already held. The constructor parses, so Root is complete before BuildAlgebraTree,
 * CanBuildAgain or CollectParameterConstants walk it.
 */
#include "engine/sql/sql_union.h"

#include "engine/base/krb_exception.h"
#include "engine/sql/set_operator.h"

namespace krb {

// Works in place so that a parser loop can go on folding into the node it holds: for a UNION b
// EXCEPT c it holds a, then (a UNION b), then ((a UNION b) EXCEPT c).
void TKRBQueryExprNode::Combine(std::uint8_t kind, std::unique_ptr<TKRBQueryExprNode> right,
                                std::vector<std::string> columns, bool has_columns, bool corresponding, bool all) {
  auto left = std::make_unique<TKRBQueryExprNode>();
  left->Kind = Kind;
  left->Left = std::move(Left);
  left->Right = std::move(Right);
  left->All = All;
  left->Corresponding = Corresponding;
  left->HasColumns = HasColumns;
  left->CorrespondingColumns = std::move(CorrespondingColumns);
  left->Select = std::move(Select);
  // Overwrite only now: everything the node held has moved to `left`, Select included, so an inner
  // node has none.
  Kind = kind;
  Left = std::move(left);
  Right = std::move(right);
  CorrespondingColumns = std::move(columns);
  HasColumns = has_columns;
  Corresponding = corresponding;
  All = all;
}

TKRBSQLSelect* TKRBQueryExprNode::FirstInto() {
  if (Kind == kLeaf) return Select != nullptr && !Select->IntoTableName.empty() ? Select.get() : nullptr;
  if (TKRBSQLSelect* found = Left->FirstInto()) return found;
  return Right->FirstInto();
}

TKRBSQLSelect* TKRBQueryExprNode::LastSelect() { return Kind == kLeaf ? Select.get() : Right->LastSelect(); }

TKRBSQLUnion::TKRBSQLUnion(TKRBLexer& lexer, TKRBSQLQueryContext& query) : TKRBSQLCursorCommand(lexer, query) {
  RequestLive = query.RequestLive();
  Parse();
}

void TKRBSQLUnion::Parse() {
  if (!GetToken()) RaiseEngineError("Blank SQL command", 30155);
  Root = ParseExpression();
  if (Token().Kind != tktNone)
    RaiseAtToken("Unexpected token '%s' found at line %d, column %d", Token(), 30190);
  // The ORDER BY after the last SELECT names the columns of the whole result and orders it.
  if (Root->Kind != TKRBQueryExprNode::kLeaf) {
    TKRBSQLSelect* last = Root->LastSelect();
    ResultOrder = std::move(last->SortSpecifications);
    // A moved-from vector has no guaranteed content; emptied, it keeps the last SELECT from
    // sorting its own rows as well.
    last->SortSpecifications.clear();
  }
  // The root is the operator applied last: a UNION b EXCEPT c has an EXCEPT root, so no INTO is
  // taken over here.
  if (Root->Kind == TKRBQueryExprNode::kLeaf || Root->Kind == TKRBQueryExprNode::kUnion) {
    if (TKRBSQLSelect* into = Root->FirstInto()) {
      IntoTableName = into->IntoTableName;
      IntoDatabaseName = into->IntoDatabaseName;
      IntoInMemory = into->IntoInMemory;
    }
  }
}

std::unique_ptr<TKRBQueryExprNode> TKRBSQLUnion::ParseExpression() {
  std::unique_ptr<TKRBQueryExprNode> node = ParseTerm();
  for (;;) {
    std::uint8_t kind;
    if (AtKeyword(kw::Union))
      kind = TKRBQueryExprNode::kUnion;
    else if (AtKeyword(kw::Except) || AtKeyword(kw::Minus))
      kind = TKRBQueryExprNode::kExcept;
    else
      return node;
    ParseOperand(*node, kind, false);
  }
}

std::unique_ptr<TKRBQueryExprNode> TKRBSQLUnion::ParseTerm() {
  std::unique_ptr<TKRBQueryExprNode> node = ParsePrimary();
  while (AtKeyword(kw::Intersect)) ParseOperand(*node, TKRBQueryExprNode::kIntersect, true);
  return node;
}

void TKRBSQLUnion::ParseOperand(TKRBQueryExprNode& node, std::uint8_t kind, bool term) {
  NextToken();
  bool all = false, corresponding = false, has_columns = false;
  std::vector<std::string> columns;
  if (AtKeyword(kw::All)) {
    all = true;
    NextToken();
  }
  if (AtKeyword(kw::Corresponding)) {
    corresponding = true;
    NextToken();
    if (AtKeyword(kw::By)) {
      if (!NextToken() || Token().Kind != tktLeftParenthesis) RaiseTokenExpected("(", Token(), 30193);
      NextToken();
      ParseNameList(columns);
      has_columns = true;
      if (Token().Kind == tktRightParenthesis) NextToken();
    }
  }
  // The right operand of UNION or EXCEPT is a whole term, so a UNION b INTERSECT c groups as a
  // UNION (b INTERSECT c). After INTERSECT one primary is read and the next INTERSECT goes back to
  // ParseTerm's loop, which keeps the grouping left to right.
  std::unique_ptr<TKRBQueryExprNode> right = term ? ParsePrimary() : ParseTerm();
  node.Combine(kind, std::move(right), std::move(columns), has_columns, corresponding, all);
}

std::unique_ptr<TKRBQueryExprNode> TKRBSQLUnion::ParsePrimary() {
  if (Token().Kind == tktLeftParenthesis) {
    NextToken();
    std::unique_ptr<TKRBQueryExprNode> node = ParseExpression();
    if (Token().Kind == tktRightParenthesis) NextToken();
    return node;
  }
  if (!AtKeyword(kw::Select)) RaiseTokenExpected("SELECT", Token(), 30194);
  auto node = std::make_unique<TKRBQueryExprNode>();
  node->Select = std::make_unique<TKRBSQLSelect>(*Lexer, *Query);
  // The SELECT has moved the shared lexer on; fetch the token it stopped at before AtKeyword looks
  // at it.
  GetToken();
  return node;
}

std::unique_ptr<TKRBAO> TKRBSQLUnion::Build(TKRBQueryExprNode& node) {
  if (node.Kind == TKRBQueryExprNode::kLeaf) {
    node.Select->RequestLive = RequestLive;
    node.Select->RunsOnce = RunsOnce;
    return node.Select->BuildAlgebraTree();
  }
  std::unique_ptr<TKRBAO> left = Build(*node.Left);
  std::unique_ptr<TKRBAO> right = Build(*node.Right);
  // Local to this call, so the pointer passed below is valid only while the operator is
  // constructed.
  TKRBFields columns;
  for (const std::string& name : node.CorrespondingColumns) columns.Add("", name);
  const std::uint8_t operation = node.Kind == TKRBQueryExprNode::kUnion       ? TKRBAOUnion::kUnion
                                 : node.Kind == TKRBQueryExprNode::kIntersect ? TKRBAOUnion::kIntersect
                                                                              : TKRBAOUnion::kExcept;
  return std::make_unique<TKRBAOUnion>(Query->DataSets(), std::move(left), std::move(right), operation,
                                       node.Corresponding, !node.All, node.HasColumns ? &columns : nullptr);
}

std::unique_ptr<TKRBAO> TKRBSQLUnion::BuildAlgebraTree() {
  std::unique_ptr<TKRBAO> tree = Build(*Root);
  if (!ResultOrder.empty()) tree->SetOrderBy(ResultOrder, "");
  return tree;
}

bool TKRBSQLUnion::CanBuildAgain() const {
  // A lambda cannot name itself while its type is deduced, so it gets itself as an argument. One
  // SELECT that cannot be built again rules out the whole tree.
  auto all = [](auto& self, const TKRBQueryExprNode& node) -> bool {
    if (node.Kind == TKRBQueryExprNode::kLeaf) return node.Select->CanBuildAgain();
    return self(self, *node.Left) && self(self, *node.Right);
  };
  return all(all, *Root);
}

void TKRBSQLUnion::CollectParameterConstants(std::vector<TKRBExprNodeConst*>& list) {
  // Left before right, so the constants of the SELECTs are listed in the order the SELECTs are
  // written.
  auto each = [&list](auto& self, TKRBQueryExprNode& node) -> void {
    if (node.Kind == TKRBQueryExprNode::kLeaf) {
      node.Select->CollectParameterConstants(list);
      return;
    }
    self(self, *node.Left);
    self(self, *node.Right);
  };
  each(each, *Root);
}

}  // namespace krb
