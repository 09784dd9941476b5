// The registry of the SQL functions. Every function the expressions know is one entry: its name,
// where in the grammar it may stand, how its call is read and checked, the type and size of its
// result and how it is evaluated. A family of functions is one file that registers its entries:
//
//   functions_numbers.cpp    ABS, CEIL, FLOOR, SIGN, MOD, POWER, ROUND, TRUNC, HEX, RANDOM,
//                            CUMSUM, CUMPROD (and the node of the arithmetic operators)
//   functions_text.cpp       UPPER, LOWER, TRIM, LTRIM, RTRIM, SUBSTRING, POSITION, LENGTH
//                            (and the node of the concatenation)
//   functions_dates.cpp      NOW and the current date and time, TODATE, TOSTRING, EXTRACT and
//                            the date and time parts
//   functions_aggregate.cpp  SUM, AVG, MIN, MAX, COUNT, COUNT(*), GROUP_CONCAT
//   functions_other.cpp      TOBLOB, LASTAUTOINC (and the node of CAST)
//
// CAST ( value AS type ) and ISNULL, which also stands as a truth test, are forms of the grammar
// (expression_parser.cpp), as are the operators.
//
// A new function goes into its family's file only: an entry (Kind ekFunction) in the family's
// Register routine, with its evaluation (and, where the standard call NAME(args) does not fit,
// its own parse routine) beside it. Its name need not be a keyword: a keyword's token and a
// plain word's are both looked up. A new family is one more file, its Register routine declared
// at the end of this header and called by the registry (function_registry.cpp).
//
// The parser asks the registry where a function may stand and hands over to the entry's parse
// routine (or the standard call); the node it builds (a TKRBExprNodeFunction, or an aggregate)
// keeps its entry and calls the entry's evaluation, type and size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/sql/expression_node.h"
#include "engine/sql/lexer.h"

namespace krb {

class TKRBSQLExpression;
class TKRBExprNodeAggregated;
class TKRBExprNodeFunction;
struct TKRBFunction;

// Where in the grammar a function may stand. The places differ in what a call may be followed
// by: "UPPER(x) + 1" concatenates, "ABS(x) + 1" adds.
enum class TKRBFunctionPlace : std::uint8_t {
  Operand,        // any operand of a sum or a concatenation (the numeric functions, the aggregates)
  TextOperand,    // an operand of a concatenation, once no other operand matched
  NumberOperand,  // an operand of a sum, once no other operand matched
  Value,          // a value of its own, once neither a sum nor a concatenation matched
};

// What a family's parse routine may ask of the expression parser. The routine is called with
// the parser on the function's name; it reads the call up to and including its last token and
// raises for a call that it has recognised as its own and found malformed, or returns null
// (the parser steps back) when the words are no call of it.
class TKRBFunctionParser {
 public:
  TKRBFunctionParser(TKRBLexer& lexer, TKRBCurrentToken& token) : lx_(lexer), t_(token) {}
  virtual ~TKRBFunctionParser() = default;

  // The rules of the grammar a call's arguments are read with.
  virtual std::unique_ptr<TKRBExprNode> Value() = 0;
  virtual std::unique_ptr<TKRBExprNode> TextOperand() = 0;
  virtual std::unique_ptr<TKRBExprNode> Sum() = 0;
  // The expression being parsed (its session, database and settings).
  virtual const TKRBSQLExpression& Expression() const = 0;

  const TToken& Token() const { return t_.Get(); }
  void Move() { lx_.GetNextToken(t_); }
  std::int32_t Pos() const { return lx_.GetPosition(); }
  void Back(std::int32_t p) { lx_.SetPosition(p, t_); }
  // The token after the current one; past the end an empty token of kind tktNone.
  const TToken& Peek() const { return lx_.PeekNext(); }
  bool Kw(std::int32_t id) const { return IsKeywordToken(Token(), id); }
  bool Sym(const char* s) const { return Token().Kind == tktString && Token().Text == s; }
  bool LeftParen() const { return Token().Kind == tktLeftParenthesis; }
  bool RightParen() const { return Token().Kind == tktRightParenthesis; }
  bool Comma() const { return Token().Kind == tktComma; }

  // "<format>" with the current token's text, line and column.
  [[noreturn]] void FoundError(int code, const char* format) const;
  // "Token '<expected>' expected, but ... found".
  [[noreturn]] void TokenError(int code, const std::string& expected) const;
  // "Argument expected for function '<name>'".
  [[noreturn]] void ArgError(int code, const std::string& name) const;
  void ExpectLeft(int code) {
    if (!LeftParen()) TokenError(code, "(");
    Move();
  }
  void ExpectRight(int code) {
    if (!RightParen()) TokenError(code, ")");
    Move();
  }

 protected:
  TKRBLexer& lx_;
  TKRBCurrentToken& t_;
};

using TKRBFunctionParse = std::unique_ptr<TKRBExprNode> (*)(TKRBFunctionParser& parser, const TKRBFunction& function);
using TKRBFunctionEvaluate = TKRBVariant& (*)(TKRBExprNodeFunction& node);
using TKRBFunctionType = std::uint8_t (*)(TKRBExprNode& node);
using TKRBFunctionSize = std::int32_t (*)(TKRBExprNode& node);
// The type and size entries that functions of every kind share.
inline std::uint8_t IntegerType(TKRBExprNode&) { return aftInteger; }
inline std::int32_t NoSize(TKRBExprNode&) { return 0; }
// An aggregate takes one row's value (`row_count` rows at once).
using TKRBAggregateStep = void (*)(TKRBExprNodeAggregated& node, TKRBVariant& value, std::int64_t row_count);
using TKRBAggregateResult = TKRBVariant& (*)(TKRBExprNodeAggregated& node);

// A function entry's node kind. It has no default, so an entry that leaves its kind out does
// not compile.
struct TKRBFunctionKind {
  constexpr TKRBFunctionKind(std::uint8_t kind) : Value(kind) {}  // NOLINT(google-explicit-constructor)
  constexpr operator std::uint8_t() const { return Value; }       // NOLINT(google-explicit-constructor)
  std::uint8_t Value;
};

struct TKRBFunction {
  // The name, upper case; empty for an entry found by its kind only (COUNT(*)).
  std::string_view Name = {};
  // The node kind: ekFunction, unless code outside the family must tell the function apart
  // (as the grouping tells COUNT(*)); the older functions keep their numbers.
  TKRBFunctionKind Kind;
  // The name in messages; empty ones read "unknown", as they always have.
  std::string_view DisplayName = {};
  TKRBFunctionPlace Place = TKRBFunctionPlace::Operand;
  // The standard call NAME ( value [, value ...] ): its number of arguments; errors 11639 to 11644.
  std::uint8_t MinArgs = 1;
  std::uint8_t MaxArgs = 1;
  // Reads the call from the name on; null for the standard call.
  TKRBFunctionParse Parse = nullptr;
  // A scalar function's evaluation (null for an aggregate).
  TKRBFunctionEvaluate Evaluate = nullptr;
  // The declared type of the result; null: the common type of the arguments.
  TKRBFunctionType ResultType = nullptr;
  // The declared size of a text result; null: TKRBExprNode's rule.
  TKRBFunctionSize ResultSize = nullptr;
  // An aggregate's step and result (null for a scalar function).
  TKRBAggregateStep Accumulate = nullptr;
  TKRBAggregateResult Result = nullptr;
};

// A scalar function's node: the children are its arguments in order.
class TKRBExprNodeFunction : public TKRBExprNode {
 public:
  explicit TKRBExprNodeFunction(const TKRBFunction& function) : TKRBExprNode(function.Kind), Function(&function) {}
  TKRBVariant& Evaluate() override { return Function->Evaluate(*this); }
  std::uint8_t GetDataType() override;
  std::int32_t GetDataSize() override;

  // What a function keeps between evaluations (a parsed date format, a running sum). A copy
  // of the node (Clone) shares what the parse made and starts without what an evaluation made.
  struct State {
    virtual ~State() = default;
    virtual bool MadeByEvaluation() const { return false; }
  };

  // A new execution starts without what the last one's evaluations made (a running sum).
  void ResetForExecution() override {
    if (SavedState != nullptr && SavedState->MadeByEvaluation()) SavedState.reset();
    TKRBExprNode::ResetForExecution();
  }

  const TKRBFunction* Function;
  std::shared_ptr<State> SavedState;

 protected:
  std::unique_ptr<TKRBExprNode> CopyNode() const override {
    auto copy = std::make_unique<TKRBExprNodeFunction>(*Function);
    ShareParsedStateInto(*copy);
    return copy;
  }
  void ShareParsedStateInto(TKRBExprNodeFunction& copy) const {
    if (SavedState != nullptr && !SavedState->MadeByEvaluation()) copy.SavedState = SavedState;
  }
};

// The entry of a name (any case) or of a token (a keyword or a word); null when none.
const TKRBFunction* FindFunction(std::string_view name);
const TKRBFunction* FindFunction(const TToken& token);
// The entry of a node kind; null when no function has the kind.
const TKRBFunction* FindFunctionKind(std::uint8_t kind);

// Reads the standard call NAME ( value [, value ...] ) into a TKRBExprNodeFunction.
std::unique_ptr<TKRBExprNode> ParseStandardCall(TKRBFunctionParser& parser, const TKRBFunction& function);

// The families' registration; each family's file defines its routine.
class TKRBFunctionRegistry {
 public:
  virtual ~TKRBFunctionRegistry() = default;
  virtual void Add(const TKRBFunction& function) = 0;
};
void RegisterNumberFunctions(TKRBFunctionRegistry& registry);
void RegisterTextFunctions(TKRBFunctionRegistry& registry);
void RegisterDateFunctions(TKRBFunctionRegistry& registry);
void RegisterAggregateFunctions(TKRBFunctionRegistry& registry);
void RegisterOtherFunctions(TKRBFunctionRegistry& registry);

}  // namespace krb
