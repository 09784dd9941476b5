// The SQL expressions as the operator tree and the statement parsers see them: an operator
// expression over one parsed TKRBSQLExpression, and the reader that parses them with the
// settings of the running query (parameters, sub-query runner, database).
#pragma once

#include <memory>
#include <string>

#include "engine/sql/algebra_seams.h"
#include "engine/sql/sql_expression.h"

namespace krb {

class TKRBSQLAOExpression : public TKRBAOExpression {
 public:
  explicit TKRBSQLAOExpression(std::unique_ptr<TKRBSQLExpression> expression)
      : expression_(std::move(expression)) {}

  TKRBSQLExpression& Expression() { return *expression_; }
  // The expression of `expression` when it is one of these; null otherwise.
  static TKRBSQLExpression* Of(TKRBAOExpression* expression);

  void BindToOperator(TKRBAO* op) override;
  TKRBVariant* Evaluate(bool keep_null) override { return expression_->Evaluate(keep_null); }
  bool GetBooleanResult() override { return expression_->GetBooleanResult(); }
  std::uint8_t GetDataType() override { return expression_->GetDataType(); }
  std::int32_t GetDataSize() override { return expression_->GetDataSize(); }
  bool ContainsAggregate() override { return expression_->ContainsAggregate(); }
  bool ContainsCountAll() override { return expression_->ContainsCountAll(); }
  bool IsCountAll() override { return expression_->IsCountAll(); }
  void InitAggregates() override { expression_->InitAggregates(); }
  void AccumulateAggregates(std::int64_t row_count) override { expression_->AccumulateAggregates(row_count); }
  void SelectAggregateGroup(std::size_t group) override { expression_->SelectAggregateGroup(group); }
  bool IsField() override { return expression_->IsField(); }
  void GetFieldName(std::string& table_name, std::string& field_name) override {
    expression_->GetFieldName(table_name, field_name);
  }
  std::unique_ptr<TKRBAOExpression> Clone() const override;

 private:
  std::unique_ptr<TKRBSQLExpression> expression_;
};

class TKRBSQLExpressionReader : public TKRBExpressionReader {
 public:
  std::unique_ptr<TKRBAOExpression> ParseValue(TKRBLexer& lexer) override;
  std::unique_ptr<TKRBAOExpression> ParseCondition(TKRBLexer& lexer) override;

  // Not owned; may be null.
  const TKRBSQLParams* Params = nullptr;
  TKRBSubQueryRunner* SubQueryRunner = nullptr;
  std::string DatabaseName;
  std::string SessionName;
  bool InMemory = false;

 private:
  std::unique_ptr<TKRBSQLExpression> NewExpression() const;
};

}  // namespace krb
