/*
 * Computes an aggregate over a group of rows in three phases: InitAggregate empties the state,
 * AccumulateAggregate takes in rows, and Evaluate turns the state into the answer. Sums, minima
 * and maxima grow directly in Value, averages in Sum and RowCount, counts in RowCount alone.
 * Values that DISTINCT sums, averages and counts or GROUP_CONCAT must remember go through Record
 * into an ordered set. A null operand adds nothing, except that it turns a SUM that is still null
 * into zero.
 */
#include "engine/sql/expression_aggregate.h"

#include <limits>

#include "engine/base/krb_exception.h"

namespace krb {

TKRBExprNodeAggregated::TKRBExprNodeAggregated(std::uint8_t kind)
    : TKRBExprNode(kind), values_(ValueOrder{false}) {}

TKRBExprNodeAggregated::TKRBExprNodeAggregated(std::uint8_t kind, bool descending,
                                               std::unique_ptr<TKRBExprNode> operand, bool distinct,
                                               std::unique_ptr<TKRBExprNode> separator)
    : TKRBExprNode(kind), Distinct(distinct), Descending(descending), values_(ValueOrder{descending}) {
  // The order matters: the other methods find the operand at index 0 and the separator at index 1.
  if (operand) AddChild(std::move(operand));
  if (separator) AddChild(std::move(separator));
}

TKRBExprNodeAggregated::~TKRBExprNodeAggregated() = default;

bool TKRBExprNodeAggregated::ValueOrder::operator()(const std::unique_ptr<TKRBVariant>& a,
                                                    const std::unique_ptr<TKRBVariant>& b) const {
  // Descending swaps the operands rather than negating the result, so equal values are less in
  // neither direction, as the multiset's order requires.
  return descending ? b->Compare(*a, false, false, false) == cmpLess : a->Compare(*b, false, false, false) == cmpLess;
}

void TKRBExprNodeAggregated::InitAggregate() {
  RowCount = 0;
  Value.Clear(0);
  if (Kind == ekAvg) Sum.SetNull();
  // The separator is evaluated once and kept for later groups; one that came out null or empty is
  // evaluated again at the next group start. The comma stands when there is no separator child.
  if (Kind == ekGroupConcat && Separator.empty() && WideSeparator.empty()) {
    Separator = ",";
    WideSeparator = u",";
    if (Children.size() > 1) {
      TKRBVariant& s = Children[1]->Evaluate();
      Separator = s.IsNull() ? std::string() : s.AsString();
      WideSeparator = s.IsNull() ? std::u16string() : s.AsWideString();
    }
  }
  if (Distinct || Kind == ekGroupConcat) {
    if (Children.empty()) RaiseEngineError("Error - no children in expression node", {}, 11338);
    values_.clear();
    text_built_ = false;
  }
}

bool TKRBExprNodeAggregated::Record(const TKRBVariant& value) {
  // The copy is made before the search because the set is keyed by unique_ptr. With DISTINCT, the
  // values 5, 5, 7 return true, false, true.
  auto copy = std::make_unique<TKRBVariant>();
  copy->Assign(value, 1);
  if (Distinct && values_.find(copy) != values_.end()) return false;
  values_.insert(std::move(copy));
  text_built_ = false;
  return true;
}

void TKRBExprNodeAggregated::AccumulateAggregate(std::int64_t row_count) {
  // COUNT(*) has no operand, so it must be settled before the check for children.
  if (Kind == ekCountAll) {
    RowCount += row_count;
    return;
  }
  if (Children.empty()) RaiseEngineError("Error - no children in expression node", {}, 11338);
  TKRBVariant& v = Children[0]->Evaluate();
  switch (Kind) {
    case ekSum:
      if (!v.IsNull() && !v.IsNumeric())
        RaiseEngineError("Not numeric argument in numeric operator '%s'", {"SUM"}, 30132);
      if (v.IsNull()) {
        // A running sum stays as it is, but one still null becomes 0, so SUM over nulls alone
        // answers 0.
        if (Value.IsNull()) {
          if (v.IsInteger()) Value.SetAsLargeInt(0);
          else Value.SetAsExtended(0);
        }
        return;
      }
      if (Distinct && !Record(v)) return;
      Value.Add(v);
      return;
    case ekAvg:
      if (!v.IsNull() && !v.IsNumeric())
        RaiseEngineError("Not numeric argument in numeric operator '%s'", {"AVG"}, 30133);
      if (v.IsNull()) return;
      if (Distinct && !Record(v)) return;
      Sum.Add(v);
      RowCount += row_count;
      return;
    case ekMin: case ekMax: {
      if (v.IsNull()) return;
      if (Value.IsNull()) {
        Value.Assign(v, 1);
        return;
      }
      // The third argument makes the comparison ignore case, and only a strict difference replaces
      // the value: of 'abc' and 'ABC' the one met first stays.
      const int c = v.Compare(Value, false, true, false);
      if ((Kind == ekMin && c == cmpLess) || (Kind == ekMax && c == cmpGreater)) Value.Assign(v, 1);
      return;
    }
    case ekCount:
      if (v.IsNull()) return;
      if (Distinct && !Record(v)) return;
      RowCount += row_count;
      return;
    case ekGroupConcat:
      if (v.IsNull()) return;
      Record(v);
      return;
    default: RaiseEngineError("Unknown operator: '%s'", {ExprKindName(Kind)}, 30134);
  }
}

TKRBVariant& TKRBExprNodeAggregated::Evaluate() {
  switch (Kind) {
    case ekAvg:
      // Nulls were not counted, so 1, 2 and null average to 3 / 2 = 1.5. The test for a zero count
      // also keeps the division below from running on an empty group.
      if (RowCount == 0 || Sum.IsNull()) {
        Value.Clear(bftDouble);
      } else {
        Value.Clear(bftDouble);
        Value.SetAsDouble(static_cast<double>(Sum.AsExtended() / static_cast<long double>(RowCount)));
      }
      return Value;
    case ekCount: case ekCountAll:
      Value.Clear(0);
      // 2147483647 is the last count given as an integer; 2147483648 goes out as a large integer.
      if (RowCount <= std::numeric_limits<std::int32_t>::max()) Value.SetAsInteger(static_cast<std::int32_t>(RowCount));
      else Value.SetAsLargeInt(RowCount);
      return Value;
    case ekGroupConcat: {
      // Asking again returns the finished text; Record resets the flag, so a further value leads
      // to a new one.
      if (text_built_) return Value;
      text_built_ = true;
      if (values_.empty()) {
        Value.Clear(bftString);
        return Value;
      }
      if (IsWideAdvancedType(GetDataType())) {
        std::u16string text;
        bool first = true;
        for (const auto& v : values_) {
          if (!first) text += WideSeparator;
          first = false;
          text += v->AsWideString();
        }
        Value.Clear(bftWideString);
        Value.SetAsWideString(text);
      } else {
        std::string text;
        bool first = true;
        for (const auto& v : values_) {
          if (!first) text += Separator;
          first = false;
          text += v->AsString();
        }
        Value.Clear(bftString);
        Value.SetAsString(text);
      }
      return Value;
    }
    default: return Value;
  }
}

std::uint8_t TKRBExprNodeAggregated::GetDataType() {
  switch (Kind) {
    case ekSum: {
      if (Children.empty()) return 0;
      const std::uint8_t t = Children[0]->GetDataType();
      // Floating and currency operands keep their type; others, such as aftInteger, are reported
      // as aftLargeInt.
      return (t == aftSingle || t == aftDouble || t == aftExtended || t == aftCurrency) ? t : static_cast<std::uint8_t>(aftLargeInt);
    }
    case ekAvg: return aftDouble;
    case ekMin: case ekMax: return Children.empty() ? 0 : Children[0]->GetDataType();
    case ekCount: case ekCountAll: return aftInteger;
    case ekGroupConcat: {
      if (Children.empty()) return 0;
      const std::uint8_t t = Children[0]->GetDataType();
      // Operands that are not of a character type, such as integers, are reported as wide text.
      return (t == aftChar || t == aftVarchar || t == aftWideChar || t == aftWideVarchar) ? t : static_cast<std::uint8_t>(aftWideChar);
    }
    default: return TKRBExprNode::GetDataType();
  }
}

}  // namespace krb
