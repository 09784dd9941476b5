// The arithmetic node of the expression tree.
#include <cmath>

#include "engine/base/krb_exception.h"
#include "engine/foundation/variant_convert.h"
#include "engine/sql/expression_node.h"

namespace krb {

// ---- arithmetic ----

namespace {

void CheckCumulativeArgument(const TKRBExprNode& node) {
  if (node.Children.empty())
    RaiseEngineError(
        "Invalid number of parameters in expression. Operator = %s, Children.Count = %d, Expected Children.Count = %d",
        {ExprKindName(node.Kind), 0, 1}, node.Kind == ekCumSum ? 11766 : 11767);
}

}  // namespace

TKRBVariant& TKRBExprNodeArithmetic::Evaluate() {
  return WithArithmeticErrors([this]() -> TKRBVariant& { return EvaluateArithmetic(); });
}

TKRBVariant& TKRBExprNodeArithmetic::EvaluateArithmetic() {
  switch (Kind) {
    case ekRandom:
      if (Children.size() == 1) {
        TKRBVariant range;
        range.Assign(Children[0]->Evaluate(), 1);
        Value.Random(&range);
      } else {
        Value.Random(nullptr);
      }
      return Value;
    case ekCumSum: case ekCumProd: {
      CheckCumulativeArgument(*this);
      TKRBVariant& v = Children[0]->Evaluate();
      if (!v.IsNull() && !v.IsNumeric())
        RaiseEngineError("Not numeric argument in numeric operator '%s'", {Kind == ekCumSum ? "CUMSUM" : "CUMPROD"},
                         Kind == ekCumSum ? 11765 : 11768);
      if (!Running) {
        Running = std::make_unique<TKRBVariant>();
        Running->Assign(v, 1);
        if (!v.IsNull()) {
          Value.Assign(v, 1);
        } else {
          const int start = Kind == ekCumSum ? 0 : 1;
          if (v.IsInteger()) Value.SetAsLargeInt(start);
          else Value.SetAsExtended(start);
        }
        return Value;
      }
      if (v.IsNull()) return Value;
      Running->Assign(v, 1);
      if (Kind == ekCumSum) Value.Add(*Running);
      else Value.Multiply(*Running);
      return Value;
    }
    default: break;
  }
  if (Children.empty())
    RaiseEngineError("Argument expected in SQL function %s", {ExprKindName(Kind)}, 11606);
  Value.Assign(Children[0]->Evaluate(), 1);
  TKRBVariant second;
  const bool has_second = Children.size() > 1;
  auto Second = [&]() -> TKRBVariant& {
    second.Assign(Children[1]->Evaluate(), 1);
    return second;
  };
  switch (Kind) {
    case ekAdd:
      for (std::size_t i = 1; i < Children.size(); ++i) Value.Add(Children[i]->Evaluate());
      break;
    case ekMultiply:
      for (std::size_t i = 1; i < Children.size(); ++i) Value.Multiply(Children[i]->Evaluate());
      break;
    case ekNegate: Value.Negate(); break;
    case ekDivide: Value.Divide(Second()); break;
    case ekAbs: Value.Abs(); break;
    case ekCeil: Value.Ceil(); break;
    case ekFloor: Value.Floor(); break;
    case ekSign: Value.Sign(); break;
    case ekMod: Value.Modulo(Second()); break;
    case ekPower: Value.Power(Second()); break;
    case ekRound: Value.Round(has_second ? &Second() : nullptr); break;
    case ekTrunc: Value.Trunc(has_second ? &Second() : nullptr); break;
    case ekBitNot: Value.BitNot(); break;
    case ekBitAnd: Value.BitAnd(Second()); break;
    case ekBitOr: Value.BitOr(Second()); break;
    case ekBitXor: Value.BitXor(Second()); break;
    case ekShiftLeft: Value.ShiftLeft(Second()); break;
    case ekShiftRight: Value.ShiftRight(Second()); break;
    case ekHex: {
      const TKRBVariant& style = has_second ? Second() : second;
      Value.ToHex(static_cast<std::uint8_t>(style.IsNull() ? 0 : style.AsInteger()));
      break;
    }
    default: RaiseEngineError("Unknown operator: '%s'", {ExprKindName(Kind)}, 30121);
  }
  return Value;
}

std::uint8_t TKRBExprNodeArithmetic::GetDataType() {
  switch (Kind) {
    case ekMod: return aftLargeInt;
    case ekHex: return aftChar;
    case ekRound: case ekTrunc: return Children.size() > 1 ? aftExtended : aftLargeInt;
    case ekRandom: return Children.size() == 1 ? aftInteger : aftExtended;
    case ekCeil: case ekFloor: return aftInteger;
    case ekPower:
      return IsIntegerBaseType(AdvancedToBaseType(Children[0]->GetDataType())) ? aftLargeInt : aftExtended;
    case ekCumSum: case ekCumProd: {
      if (Children.empty()) return 0;
      const std::uint8_t t = Children[0]->GetDataType();
      return (t == aftSingle || t == aftDouble || t == aftExtended || t == aftCurrency) ? t : static_cast<std::uint8_t>(aftLargeInt);
    }
    default: return TKRBExprNode::GetDataType();
  }
}

}  // namespace krb
