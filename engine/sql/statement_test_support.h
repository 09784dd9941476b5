// A stand-in for the expression subsystem in statement tests: values are a field reference
// ([qualifier.]name), an integer or a quoted text; conditions are one comparison of two values
// with =, <>, < or >, optionally joined by AND. NULL compares as the dialect does: "=" FALSE,
// "<>" TRUE.
#pragma once

#include <memory>
#include <string>

#include "engine/sql/algebra_test_support.h"
#include "engine/sql/sql_command.h"

namespace krb::aotest {

// One node of a parsed expression; ExprKind decides which members count. A tree must be bound
// before a field in it is evaluated, since op_ and column_ are set only by BindToOperator.
class StubExpression : public TKRBAOExpression {
 public:
  enum Kind { kField, kConstant, kCompare, kAnd } ExprKind = kConstant;
  std::string Table, Field, Op;
  TKRBVariant Constant;
  bool EmptyText = false;  // the literal '': "= ''" is IS NULL, "<> ''" IS NOT NULL
  std::shared_ptr<StubExpression> A, B;

  void BindToOperator(TKRBAO* op) override {
    op_ = op;
    if (ExprKind == kField) {
      std::vector<std::int32_t> m;
      op->FindField(Field, Table, true, &m, false);
      // Exactly one match is required, so an unknown name and an ambiguous one raise the same
      // error.
      if (m.size() != 1) RaiseEngineError("Field '%s' not found", {Field}, 11764);
      column_ = m.front();
    }
    if (A) A->BindToOperator(op);
    if (B) B->BindToOperator(op);
  }
  // The result points into the node itself (value_ or Constant), and the next Evaluate of that
  // node may overwrite it.
  TKRBVariant* Evaluate(bool) override {
    switch (ExprKind) {
      case kField:
        op_->GetFieldValue(value_, column_, true);
        return &value_;
      case kConstant:
        return &Constant;
      case kAnd:
        value_.SetAsBoolean(A->GetBooleanResult() && B->GetBooleanResult());
        return &value_;
      case kCompare: {
        TKRBVariant* a = A->Evaluate(true);
        // Must come before the NULL rule below, which would make "= ''" FALSE for each row. With a
        // NULL field, "=" gives true == true, so TRUE, and "<>" gives true == false, so FALSE.
        if (B->EmptyText) {
          value_.SetAsBoolean(a->IsNull() == (Op == "="));
          return &value_;
        }
        TKRBVariant* b = B->Evaluate(true);
        // With a NULL on either side, "<" and ">" are FALSE too.
        if (a->IsNull() || b->IsNull()) {
          value_.SetAsBoolean(Op == "<>");
          return &value_;
        }
        const int c = a->Compare(*b, false, false, false);
        value_.SetAsBoolean(Op == "=" ? c == cmpEqual : Op == "<>" ? c != cmpEqual : Op == "<" ? c == cmpLess : c == cmpGreater);
        return &value_;
      }
    }
    return &value_;
  }
  bool GetBooleanResult() override {
    // A NULL value counts as a condition not met.
    TKRBVariant* v = Evaluate(false);
    return !v->IsNull() && v->AsBoolean();
  }
  std::uint8_t GetDataType() override {
    if (ExprKind == kField) return op_->GetFieldDataType(column_);
    if (ExprKind == kConstant) return Constant.IsInteger() ? aftLargeInt : aftVarchar;
    return aftBoolean;
  }
  std::int32_t GetDataSize() override { return ExprKind == kField ? op_->GetFieldSize(column_) : 20; }
  bool ContainsAggregate() override { return false; }
  bool ContainsCountAll() override { return false; }
  bool IsCountAll() override { return false; }
  void InitAggregates() override {}
  void AccumulateAggregates(std::int64_t) override {}
  void SelectAggregateGroup(std::size_t) override {}
  bool IsField() override { return ExprKind == kField; }
  void GetFieldName(std::string& table, std::string& field) override {
    table = Table;
    field = Field;
  }

 private:
  TKRBAO* op_ = nullptr;
  std::int32_t column_ = -1;
  TKRBVariant value_;
};

// Each successful parse starts at the lexer's current token and leaves the lexer on the first
// token it did not use, so the statement parser can go on from there.
class StubExpressionReader : public TKRBExpressionReader {
 public:
  std::unique_ptr<TKRBAOExpression> ParseValue(TKRBLexer& lexer) override { return Value(lexer); }
  std::unique_ptr<TKRBAOExpression> ParseCondition(TKRBLexer& lexer) override {
    std::unique_ptr<StubExpression> c = Comparison(lexer);
    TToken t;
    // a AND b AND c becomes ((a AND b) AND c): the tree so far turns into the left side each time.
    while (lexer.GetToken(t) && t.Kind == tktReservedWord && t.Text.size() == 3 && UpperName(t.Text) == "AND") {
      lexer.GetNextToken(t);
      auto both = std::make_unique<StubExpression>();
      both->ExprKind = StubExpression::kAnd;
      both->A = std::move(c);
      both->B = Comparison(lexer);
      c = std::move(both);
    }
    return c;
  }

 private:
  std::unique_ptr<StubExpression> Value(TKRBLexer& lexer) {
    TToken t;
    if (!lexer.GetToken(t)) return nullptr;
    auto e = std::make_unique<StubExpression>();
    if (t.Kind == tktInt) {
      e->Constant.SetAsLargeInt(std::stoll(t.Text));
    } else if (t.Kind == tktQuotedString) {
      if (t.Text.empty())
        e->EmptyText = true;  // '' is NULL
      else
        e->Constant.SetAsString(t.Text);
    } else if (t.Kind == tktParameter && t.Value != nullptr) {
      e->Constant.Assign(*t.Value, 1);
    } else if ((t.Kind == tktString && t.Text != "*" && t.Text != "=" && t.Text != "<" && t.Text != ">") ||
               t.Kind == tktBracketedString) {
      // Operators and "*" can arrive as tktString, hence the exclusions; a bracketed name is taken
      // whatever its text.
      e->ExprKind = StubExpression::kField;
      e->Field = t.Text;
      TToken dot;
      // For T.a the first token is the qualifier: Field holds T, which moves to Table, and a takes
      // its place.
      if (lexer.PeekNextToken(dot) && dot.Kind == tktDot) {
        lexer.GetNextToken(t);
        lexer.GetNextToken(t);
        e->Table = e->Field;
        e->Field = t.Text;
      }
    } else {
      // The token is left unread, so a caller may handle it; Comparison raises 30160 instead. A
      // parameter without a value ends here too.
      return nullptr;
    }
    lexer.GetNextToken(t);
    return e;
  }
  std::unique_ptr<StubExpression> Comparison(TKRBLexer& lexer) {
    auto c = std::make_unique<StubExpression>();
    c->ExprKind = StubExpression::kCompare;
    c->A = Value(lexer);
    TToken t;
    lexer.GetToken(t);
    c->Op = t.Text;
    // "<>" can come as two tokens; they are joined here so that Evaluate sees one operator.
    if (t.Text == "<") {
      TToken next;
      if (lexer.PeekNextToken(next) && next.Text == ">") {
        lexer.GetNextToken(t);
        c->Op = "<>";
      }
    }
    lexer.GetNextToken(t);
    c->B = Value(lexer);
    if (!c->A || !c->B) RaiseEngineError("Expression expected", 30160);
    return c;
  }
};

// Owns the factory and the reader it hands out by reference, so it must outlive the statements
// that use it.
class StubQuery : public TKRBSQLQueryContext {
 public:
  std::string DatabaseName() override { return "SHOW"; }
  std::string SessionName() override { return ""; }
  bool InMemory() override { return false; }
  bool RequestLive() override { return request_live; }
  const TKRBSQLParams* Params() override { return nullptr; }
  TKRBAODataSetFactory& DataSets() override { return factory; }
  TKRBExpressionReader& Expressions() override { return reader; }

  // Set before the statement is constructed: TKRBSQLUnion copies it in its constructor.
  bool request_live = false;
  Factory factory;
  StubExpressionReader reader;
};

}  // namespace krb::aotest
