// Helpers of the expression tests: parse a text into a condition or a value, with parameters
// standing in for field values, and show results and trees as short texts.
#pragma once

#include <memory>
#include <string>

#include "engine/foundation/field_types.h"
#include "engine/sql/functions_aggregate.h"
#include "engine/sql/sql_expression.h"
#include "engine/sql/sql_params.h"
#include "platform/rtl/codepage.h"

namespace krb::sqltest {

inline std::string StorageTypeName(std::uint8_t type) {
  static const char* const names[] = {"?",      "FixedChar", "FixedWide", "String",  "WideString", "ShortInt",
                                      "SmallInt", "Integer", "Int64",     "Byte",    "Word",       "Cardinal",
                                      "Single", "Double",    "Extended",  "Date",    "Time",       "DateTime",
                                      "BLOB",   "Memo",      "WideMemo",  "Boolean", "Currency",   "Bytes",
                                      "VarBytes"};
  return type < sizeof(names) / sizeof(names[0]) ? names[type] : "?";
}

// "NULL", "TRUE"/"FALSE", or the value's text and its storage type: "3:Integer".
inline std::string Show(const TKRBVariant* v) {
  if (v == nullptr) return "<none>";
  if (v->IsNull()) return "NULL";
  if (v->DataType() == bftBoolean) return v->AsBoolean() ? "TRUE" : "FALSE";
  return rtl::Cp1252ToUtf8(v->AsString()) + ":" + StorageTypeName(v->DataType());
}

// The tree as kind(children...), fields as their names, constants as Show.
inline std::string Tree(const TKRBExprNode* n) {
  if (n == nullptr) return "<none>";
  if (auto* f = dynamic_cast<const TKRBExprNodeField*>(n))
    return f->TableName.empty() ? f->FieldName : f->TableName + "." + f->FieldName;
  if (dynamic_cast<const TKRBExprNodeConst*>(n) != nullptr) return Show(&n->Value);
  std::string name = ExprKindName(n->Kind);
  if (name == "unknown") name = "#" + std::to_string(n->Kind);
  std::string out = name + "(";
  for (std::size_t i = 0; i < n->Children.size(); ++i) out += (i ? "," : "") + Tree(n->Children[i].get());
  return out + ")";
}

// A parsed text (UTF-8 in the test, cp1252 for the engine) with its lexer alive.
struct Parsed {
  explicit Parsed(const std::string& text, TKRBSQLParams* params = nullptr)
      : lexer(rtl::Utf8ToCp1252(text), params) {
    lexer.NextCommand();
  }
  TKRBLexer lexer;
  TKRBSQLExpression expr;
  // The token where the parser stopped ("" at the end).
  std::string Rest() {
    TToken t;
    return lexer.GetToken(t) ? t.Text : "";
  }
};

inline std::unique_ptr<Parsed> Condition(const std::string& text, TKRBSQLParams* params = nullptr) {
  auto p = std::make_unique<Parsed>(text, params);
  p->expr.ParseCondition(p->lexer);
  return p;
}

inline std::unique_ptr<Parsed> Value(const std::string& text, TKRBSQLParams* params = nullptr) {
  auto p = std::make_unique<Parsed>(text, params);
  p->expr.ParseValue(p->lexer);
  return p;
}

inline std::string EvalCondition(const std::string& text, TKRBSQLParams* params = nullptr) {
  return Show(Condition(text, params)->expr.Evaluate(true));
}

inline std::string EvalValue(const std::string& text, TKRBSQLParams* params = nullptr) {
  return Show(Value(text, params)->expr.Evaluate(true));
}

}  // namespace krb::sqltest
