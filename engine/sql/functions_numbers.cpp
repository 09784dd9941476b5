// The numeric functions and the node of the arithmetic operators.
#include <cmath>

#include "engine/base/krb_exception.h"
#include "engine/foundation/variant_convert.h"
#include "engine/sql/expression_node.h"
#include "engine/sql/function_registry.h"

namespace krb {

// ---- the arithmetic operators ----

TKRBVariant& TKRBExprNodeArithmetic::Evaluate() {
  // The lambda's explicit reference return type matters: without it the lambda would return a copy
  // of the variant instead of the node's own Value.
  return WithArithmeticErrors([this]() -> TKRBVariant& { return EvaluateArithmetic(); });
}

TKRBVariant& TKRBExprNodeArithmetic::EvaluateArithmetic() {
  if (Children.empty())
    RaiseEngineError("Argument expected in SQL function %s", {ExprKindName(Kind)}, 11606);
  // The first operand is copied into the node, and the operators below then change that copy in
  // place, leaving the child's value as it was.
  Value.Assign(Children[0]->Evaluate(), 1);
  TKRBVariant second;
  // The second operand is evaluated only when a case asks for it, so ekNegate and ekBitNot work
  // with a single child. `second` lives outside the lambda because the returned reference must
  // outlast the call.
  auto Second = [&]() -> TKRBVariant& {
    second.Assign(Children[1]->Evaluate(), 1);
    return second;
  };
  switch (Kind) {
    case ekAdd:
      // Sums and products may have more than two children and are folded from left to right:
      // children 2, 3 and 4 take Value through 2, 5 and 9. With one child the loop does nothing
      // and its value is the result.
      for (std::size_t i = 1; i < Children.size(); ++i) Value.Add(Children[i]->Evaluate());
      break;
    case ekMultiply:
      for (std::size_t i = 1; i < Children.size(); ++i) Value.Multiply(Children[i]->Evaluate());
      break;
    case ekNegate: Value.Negate(); break;
    case ekDivide: Value.Divide(Second()); break;
    case ekMod: Value.Modulo(Second()); break;
    case ekBitNot: Value.BitNot(); break;
    case ekBitAnd: Value.BitAnd(Second()); break;
    case ekBitOr: Value.BitOr(Second()); break;
    case ekBitXor: Value.BitXor(Second()); break;
    case ekShiftLeft: Value.ShiftLeft(Second()); break;
    case ekShiftRight: Value.ShiftRight(Second()); break;
    default: RaiseEngineError("Unknown operator: '%s'", {ExprKindName(Kind)}, 30121);
  }
  return Value;
}

std::uint8_t TKRBExprNodeArithmetic::GetDataType() {
  // The remainder is declared LargeInt whatever its operands are, matching the MOD function's
  // LargeIntType; the other operators use the base class's rule.
  if (Kind == ekMod) return aftLargeInt;
  return TKRBExprNode::GetDataType();
}

// ---- the numeric functions ----

namespace {

using Node = TKRBExprNodeFunction;

// The first argument's value copied into the node's own.
TKRBVariant& TakeFirst(Node& n) {
  // Abs, Round and the others change a variant in place, so they start from this copy; working on
  // the child's own value would alter what its next reader sees.
  if (n.Children.empty())
    RaiseEngineError("Argument expected in SQL function %s", {ExprKindName(n.Kind)}, 11606);
  n.Value.Assign(n.Children[0]->Evaluate(), 1);
  return n.Value;
}

// A copy of the second argument's value, or null without one.
struct Second {
  // The argument is evaluated once, during construction.
  explicit Second(Node& n) {
    if (n.Children.size() > 1) {
      value.Assign(n.Children[1]->Evaluate(), 1);
      given = true;
    }
  }
  // The pointer leads into this object and is valid only while it lives. Null tells Round and
  // Trunc that no digits were given, which differs from a given NULL.
  TKRBVariant* Get() { return given ? &value : nullptr; }
  TKRBVariant value;
  bool given = false;
};

// An evaluation with the platform's arithmetic errors turned into the engine's.
template <TKRBVariant& (*Step)(Node&)>
TKRBVariant& Arithmetic(Node& n) {
  // `Step` is a template argument, so each wrapped function keeps the evaluator signature the
  // registry expects.
  return WithArithmeticErrors([&n]() -> TKRBVariant& { return Step(n); });
}

TKRBVariant& Abs(Node& n) { TakeFirst(n).Abs(); return n.Value; }
TKRBVariant& Ceil(Node& n) { TakeFirst(n).Ceil(); return n.Value; }
TKRBVariant& Floor(Node& n) { TakeFirst(n).Floor(); return n.Value; }
TKRBVariant& Sign(Node& n) { TakeFirst(n).Sign(); return n.Value; }

TKRBVariant& Mod(Node& n) {
  TakeFirst(n);
  // The temporary Second lives until the end of the full expression, so its pointer stays valid
  // during the call. The dereference relies on a second child being there, which is why MOD is
  // registered with MinArgs 2; Power relies on the same.
  n.Value.Modulo(*Second(n).Get());
  return n.Value;
}

TKRBVariant& Power(Node& n) {
  TakeFirst(n);
  n.Value.Power(*Second(n).Get());
  return n.Value;
}

TKRBVariant& Round(Node& n) {
  TakeFirst(n);
  Second digits(n);
  n.Value.Round(digits.Get());
  return n.Value;
}

TKRBVariant& Trunc(Node& n) {
  TakeFirst(n);
  Second digits(n);
  n.Value.Trunc(digits.Get());
  return n.Value;
}

TKRBVariant& Hex(Node& n) {
  TakeFirst(n);
  Second style(n);
  const TKRBVariant& s = style.value;
  // A NULL style counts as style 0.
  n.Value.ToHex(static_cast<std::uint8_t>(s.IsNull() ? 0 : s.AsInteger()));
  return n.Value;
}

TKRBVariant& Random(Node& n) {
  // With one child its value is handed over as the range; without one, null asks for a number with
  // no range given.
  if (n.Children.size() == 1) {
    TKRBVariant range;
    range.Assign(n.Children[0]->Evaluate(), 1);
    n.Value.Random(&range);
  } else {
    n.Value.Random(nullptr);
  }
  return n.Value;
}

// CUMSUM and CUMPROD: the running sum or product of the rows so far, held for the node's life.
struct Running : Node::State {
  // Marks this state as created while rows are evaluated, unlike the Format of the date functions,
  // which the parser creates.
  bool MadeByEvaluation() const override { return true; }
  TKRBVariant Last;
};

// The total itself is kept in n.Value from row to row, so nothing may clear that between
// evaluations. For the rows 2, NULL, 3, CUMSUM gives 2, 2, 5 and CUMPROD gives 2, 2, 6.
template <bool Sum>
TKRBVariant& Cumulative(Node& n) {
  if (n.Children.empty())
    RaiseEngineError(
        "Invalid number of parameters in expression. Operator = %s, Children.Count = %d, Expected Children.Count = %d",
        {ExprKindName(n.Kind), 0, 1}, Sum ? 11766 : 11767);
  TKRBVariant& v = n.Children[0]->Evaluate();
  if (!v.IsNull() && !v.IsNumeric())
    RaiseEngineError("Not numeric argument in numeric operator '%s'", {Sum ? "CUMSUM" : "CUMPROD"},
                     Sum ? 11765 : 11768);
  // The missing state marks the first row, which sets the total instead of adding to it. Dropping
  // SavedState therefore restarts the run.
  if (!n.SavedState) {
    auto running = std::make_unique<Running>();
    running->Last.Assign(v, 1);
    n.SavedState = std::move(running);
    if (!v.IsNull()) {
      n.Value.Assign(v, 1);
    } else {
      // A leading NULL starts the total at the neutral element, so the rows NULL, 4 give 0, 4 for
      // a sum and 1, 4 for a product. The NULL's own type decides between LargeInt and Extended.
      const int start = Sum ? 0 : 1;
      if (v.IsInteger()) n.Value.SetAsLargeInt(start);
      else n.Value.SetAsExtended(start);
    }
    return n.Value;
  }
  // A later NULL leaves the total unchanged and repeats it for that row.
  if (v.IsNull()) return n.Value;
  TKRBVariant& last = static_cast<Running&>(*n.SavedState).Last;
  // `Last` holds the row's operand, not the total.
  last.Assign(v, 1);
  if (Sum) n.Value.Add(last);
  else n.Value.Multiply(last);
  return n.Value;
}

std::uint8_t LargeIntType(TKRBExprNode&) { return aftLargeInt; }
std::uint8_t CharType(TKRBExprNode&) { return aftChar; }
// The mere presence of a digits argument decides, not its value: ROUND(x) is declared LargeInt and
// ROUND(x, 0) Extended.
std::uint8_t WithDigitsType(TKRBExprNode& n) { return n.Children.size() > 1 ? aftExtended : aftLargeInt; }
std::uint8_t RandomType(TKRBExprNode& n) { return n.Children.size() == 1 ? aftInteger : aftExtended; }
// Only the base's type is looked at; the exponent plays no part in the declared type.
std::uint8_t PowerType(TKRBExprNode& n) {
  return IsIntegerBaseType(AdvancedToBaseType(n.Children[0]->GetDataType())) ? aftLargeInt : aftExtended;
}
std::uint8_t CumulativeType(TKRBExprNode& n) {
  if (n.Children.empty()) return 0;
  const std::uint8_t t = n.Children[0]->GetDataType();
  // The four fractional types keep their own type; every other argument type is declared LargeInt.
  return (t == aftSingle || t == aftDouble || t == aftExtended || t == aftCurrency) ? t
                                                                                    : static_cast<std::uint8_t>(aftLargeInt);
}

// HEX's text: two digits a byte of an integer, four a character of a text (and a prefix for
// the styles 1 and 2).
std::int32_t HexSize(TKRBExprNode& n) {
  if (n.Children.empty()) return 0;
  const std::uint8_t t = n.Children[0]->GetDataType();
  const std::uint8_t b = AdvancedToBaseType(t);
  std::int32_t size = 0;
  if (IsIntegerBaseType(b)) {
    // An integer of four bytes gives 4 * 2 + 1 = 9.
    size = DataSize(b, 0) * 2 + 1;
  } else if (t == aftChar || t == aftVarchar || t == aftWideChar || t == aftWideVarchar || t == aftMemo ||
             t == aftFormattedMemo || t == aftWideMemo) {
    const std::int32_t s = n.Children[0]->GetDataSize();
    // A text of declared size 10 gives 10 * 2 + 2 = 22; a text without a positive size gets 1024.
    // Types that are neither integer nor text return 0 below.
    size = s <= 0 ? 1024 : s * 2 + 2;
  } else {
    return 0;
  }
  // The style is read from the child's stored Value without evaluating it, which is done only for
  // a child of kind ekNone holding a number. Style 1 adds one character and style 2 adds two.
  if (n.Children.size() > 1 && n.Children[1]->Kind == ekNone && !n.Children[1]->Value.IsNull() &&
      n.Children[1]->Value.IsNumeric()) {
    const std::int32_t style = n.Children[1]->Value.AsInteger();
    if (style == 1 || style == 2) size += style;
  }
  return size;
}

// MOD without "(" is the operator of a term, not the function.
std::unique_ptr<TKRBExprNode> ParseMod(TKRBFunctionParser& p, const TKRBFunction& f) {
  // Peek looks ahead without consuming anything, so on null the MOD token is still current and can
  // be read as an operator.
  if (p.Peek().Kind != tktLeftParenthesis) return nullptr;
  return ParseStandardCall(p, f);
}

// RANDOM and RANDOM ( range ).
std::unique_ptr<TKRBExprNode> ParseRandom(TKRBFunctionParser& p, const TKRBFunction& f) {
  p.Move();
  auto node = std::make_unique<Node>(f);
  // The parentheses are optional, but once "(" is there a range is expected, and a null from Value
  // leads to the argument error.
  if (!p.LeftParen()) return node;
  p.Move();
  std::unique_ptr<TKRBExprNode> range = p.Value();
  if (!range) p.ArgError(11640, ExprKindName(f.Kind));
  node->AddChild(std::move(range));
  if (!p.RightParen()) p.FoundError(11644, "')' symbol expected, but '%s' found at line %d, column %d");
  p.Move();
  return node;
}

}  // namespace

void RegisterNumberFunctions(TKRBFunctionRegistry& r) {
  // Every evaluator here is wrapped in Arithmetic; one registered bare would let the platform's
  // arithmetic errors out unconverted.
  r.Add({.Name = "ABS", .Kind = ekAbs, .Evaluate = &Arithmetic<Abs>});
  r.Add({.Name = "CEIL", .Kind = ekCeil, .Evaluate = &Arithmetic<Ceil>, .ResultType = &IntegerType});
  r.Add({.Name = "CEILING", .Kind = ekCeil, .Evaluate = &Arithmetic<Ceil>, .ResultType = &IntegerType});
  r.Add({.Name = "FLOOR", .Kind = ekFloor, .Evaluate = &Arithmetic<Floor>, .ResultType = &IntegerType});
  r.Add({.Name = "SIGN", .Kind = ekSign, .Evaluate = &Arithmetic<Sign>});
  r.Add({.Name = "CUMSUM", .Kind = ekCumSum, .DisplayName = "CUMSUM", .Evaluate = &Arithmetic<Cumulative<true>>,
         .ResultType = &CumulativeType});
  r.Add({.Name = "CUMPROD", .Kind = ekCumProd, .DisplayName = "CUMPROD", .Evaluate = &Arithmetic<Cumulative<false>>,
         .ResultType = &CumulativeType});
  // ParseMod stands in for the standard call parser, because MOD is also an operator.
  r.Add({.Name = "MOD", .Kind = ekMod, .MinArgs = 2, .MaxArgs = 2, .Parse = &ParseMod, .Evaluate = &Arithmetic<Mod>,
         .ResultType = &LargeIntType});
  for (std::string_view name : {"POWER", "POW"})
    r.Add({.Name = name, .Kind = ekPower, .MinArgs = 2, .MaxArgs = 2, .Evaluate = &Arithmetic<Power>,
           .ResultType = &PowerType});
  r.Add({.Name = "ROUND", .Kind = ekRound, .MaxArgs = 2, .Evaluate = &Arithmetic<Round>, .ResultType = &WithDigitsType});
  for (std::string_view name : {"TRUNCATE", "TRUNC"})
    r.Add({.Name = name, .Kind = ekTrunc, .MaxArgs = 2, .Evaluate = &Arithmetic<Trunc>, .ResultType = &WithDigitsType});
  r.Add({.Name = "HEX", .Kind = ekHex, .MaxArgs = 2, .Evaluate = &Arithmetic<Hex>, .ResultType = &CharType,
         .ResultSize = &HexSize});
  // RANDOM has its own parser since it may appear without parentheses. RandomType reads the number
  // of children: Integer with a range, Extended without.
  for (std::string_view name : {"RANDOM", "RAND"})
    r.Add({.Name = name, .Kind = ekRandom, .Parse = &ParseRandom, .Evaluate = &Arithmetic<Random>,
           .ResultType = &RandomType});
}

}  // namespace krb
