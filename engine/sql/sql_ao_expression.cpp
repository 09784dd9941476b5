/*
 * Wraps parsed SQL expressions for the operator tree and makes them from the lexer. The reader
 * fills a new expression with its own settings, lets it parse, and passes ownership to the
 * wrapper, which forwards calls to it. Settings are taken at parse time, so they must be set on
 * the reader first.
 */
#include "engine/sql/sql_ao_expression.h"

#include "engine/sql/algebra_operator.h"

namespace krb {

// The result stays owned by the wrapper. A null argument also gives null.
TKRBSQLExpression* TKRBSQLAOExpression::Of(TKRBAOExpression* expression) {
  auto* own = dynamic_cast<TKRBSQLAOExpression*>(expression);
  return own != nullptr ? own->expression_.get() : nullptr;
}

void TKRBSQLAOExpression::BindToOperator(TKRBAO* op) { expression_->BindToOperator(op); }

std::unique_ptr<TKRBAOExpression> TKRBSQLAOExpression::Clone() const {
  std::unique_ptr<TKRBSQLExpression> copy = expression_->Clone();
  // A wrapper needs an expression, since its methods dereference it unchecked.
  if (copy == nullptr) return nullptr;
  return std::make_unique<TKRBSQLAOExpression>(std::move(copy));
}

std::unique_ptr<TKRBSQLExpression> TKRBSQLExpressionReader::NewExpression() const {
  auto expression = std::make_unique<TKRBSQLExpression>();
  expression->Params = Params;
  expression->SubQueryRunner = SubQueryRunner;
  expression->DatabaseName = DatabaseName;
  expression->SessionName = SessionName;
  expression->InMemory = InMemory;
  return expression;
}

std::unique_ptr<TKRBAOExpression> TKRBSQLExpressionReader::ParseValue(TKRBLexer& lexer) {
  std::unique_ptr<TKRBSQLExpression> expression = NewExpression();
  expression->ParseValue(lexer);
  // The expression may outlive the caller's lexer, so it keeps no pointer to it.
  expression->Lexer = nullptr;
  if (expression->Root == nullptr) return nullptr;
  return std::make_unique<TKRBSQLAOExpression>(std::move(expression));
}

std::unique_ptr<TKRBAOExpression> TKRBSQLExpressionReader::ParseCondition(TKRBLexer& lexer) {
  std::unique_ptr<TKRBSQLExpression> expression = NewExpression();
  expression->ParseCondition(lexer);
  expression->Lexer = nullptr;
  return std::make_unique<TKRBSQLAOExpression>(std::move(expression));
}

}  // namespace krb
