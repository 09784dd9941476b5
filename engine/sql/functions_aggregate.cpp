#include "engine/sql/functions_aggregate.h"

#include <cstring>
#include <limits>

#include "engine/base/krb_exception.h"

namespace krb {

namespace {

constexpr int kTextKind = TKRBRecordComparison::kTextKind;

int HashedKind(const TKRBVariant& value) { return TKRBRecordComparison::KeyKind(value.DataType()); }

}  // namespace

TKRBExprNodeAggregated::TKRBExprNodeAggregated(std::uint8_t kind) : TKRBExprNode(kind) {
  groups_.emplace_back(false);
}

TKRBExprNodeAggregated::TKRBExprNodeAggregated(std::uint8_t kind, bool descending,
                                               std::unique_ptr<TKRBExprNode> operand, bool distinct,
                                               std::unique_ptr<TKRBExprNode> separator)
    : TKRBExprNode(kind), Distinct(distinct), Descending(descending) {
  if (operand) AddChild(std::move(operand));
  if (separator) AddChild(std::move(separator));
  groups_.emplace_back(descending);
}

TKRBExprNodeAggregated::~TKRBExprNodeAggregated() = default;

bool TKRBExprNodeAggregated::ValueOrder::operator()(const std::unique_ptr<TKRBVariant>& a,
                                                    const std::unique_ptr<TKRBVariant>& b) const {
  return descending ? b->Compare(*a, false, false, false) == cmpLess : a->Compare(*b, false, false, false) == cmpLess;
}

void TKRBExprNodeAggregated::InitAggregate() {
  groups_.clear();
  groups_.emplace_back(Descending);
  group_ = 0;
  text_group_ = static_cast<std::size_t>(-1);
  Value.Clear(0);
  if (Kind == ekGroupConcat && Separator.empty() && WideSeparator.empty()) {
    Separator.assign(1, ',');
    WideSeparator.assign(1, u',');
    if (Children.size() > 1) {
      TKRBVariant& s = Children[1]->Evaluate();
      Separator = s.IsNull() ? std::string() : s.AsString();
      WideSeparator = s.IsNull() ? std::u16string() : s.AsWideString();
    }
  }
  hashed_.reset();
  hashing_ = Distinct && Kind != ekGroupConcat;
  hashed_kind_ = 0;
  hashed_texts_.clear();
  if ((Distinct || Kind == ekGroupConcat) && Children.empty())
    RaiseEngineError("Error - no children in expression node", {}, 11338);
}

void TKRBExprNodeAggregated::SelectAggregateGroup(std::size_t group) {
  while (groups_.size() <= group) groups_.emplace_back(Descending);
  group_ = group;
}

bool TKRBExprNodeAggregated::RecordHashed(const TKRBVariant& value, bool& added) {
  const int kind = HashedKind(value);
  if (hashed_kind_ == 0) hashed_kind_ = kind;
  if (kind == 0 || kind != hashed_kind_) {
    StopHashing();
    return false;
  }
  if (hashed_ == nullptr) hashed_ = std::make_unique<TKRBRecordComparison>(1, 0, TKRBKeyEquality::Collation);
  hashed_->SetGroup(static_cast<std::uint32_t>(group_));
  hashed_->SetFieldValue(value, 0);
  added = hashed_->IsNewRow();
  if (added && kind == kTextKind) {
    const std::uint32_t header[2] = {static_cast<std::uint32_t>(group_), static_cast<std::uint32_t>(value.DataSize())};
    const auto* bytes = reinterpret_cast<const unsigned char*>(header);
    hashed_texts_.insert(hashed_texts_.end(), bytes, bytes + sizeof header);
    hashed_texts_.push_back(value.DataType());
    hashed_texts_.insert(hashed_texts_.end(), value.Data(), value.Data() + value.DataSize());
  }
  return true;
}

void TKRBExprNodeAggregated::StopHashing() {
  hashing_ = false;
  std::unique_ptr<TKRBRecordComparison> hashed = std::move(hashed_);
  if (hashed == nullptr) return;
  std::size_t at = 0;
  for (std::size_t row = 0; row < hashed->RowCount(); ++row) {
    auto copy = std::make_unique<TKRBVariant>();
    std::uint32_t group = 0;
    if (hashed_kind_ == kTextKind) {
      std::uint32_t header[2];
      std::memcpy(header, hashed_texts_.data() + at, sizeof header);
      group = header[0];
      const std::uint8_t type = hashed_texts_[at + sizeof header];
      at += sizeof header + 1;
      copy->SetData(hashed_texts_.data() + at, static_cast<std::int32_t>(header[1]), type, true, false);
      at += header[1];
    } else {
      group = TKRBRecordComparison::ValueOfKey(hashed->RowKey(row), *copy);
    }
    groups_[group].Values.insert(std::move(copy));
  }
  hashed_texts_.clear();
}

bool TKRBExprNodeAggregated::Record(const TKRBVariant& value) {
  bool added = false;
  if (hashing_ && RecordHashed(value, added)) return added;
  OrderedValues& values = State().Values;
  auto copy = std::make_unique<TKRBVariant>();
  copy->Assign(value, 1);
  if (Distinct && values.find(copy) != values.end()) return false;
  values.insert(std::move(copy));
  if (text_group_ == group_) text_group_ = static_cast<std::size_t>(-1);
  return true;
}

namespace {

// A sum starts as LargeInt for integers and Extended for floating values, whatever the first
// row: a sum of Integer values goes past 2^31 without an overflow. Currency keeps its type.
void StartSum(TKRBVariant& sum, const TKRBVariant& first) {
  if (!sum.IsNull()) return;
  if (first.IsInteger()) {
    sum.Clear(bftInt64);
    sum.SetAsLargeInt(0);
  } else if (first.DataType() != bftCurrency) {
    sum.Clear(bftExtended);
    sum.SetAsExtended(0);
  }
}

}  // namespace

void TKRBExprNodeAggregated::AccumulateAggregate(std::int64_t row_count) {
  GroupState& state = State();
  if (Kind == ekCountAll) {
    state.RowCount += row_count;
    return;
  }
  if (Children.empty()) RaiseEngineError("Error - no children in expression node", {}, 11338);
  TKRBVariant& v = Children[0]->Evaluate();
  switch (Kind) {
    case ekSum:
      if (!v.IsNull() && !v.IsNumeric())
        RaiseEngineError("Not numeric argument in numeric operator '%s'", {"SUM"}, 30132);
      if (v.IsNull()) {
        if (state.Value.IsNull()) {
          if (v.IsInteger()) state.Value.SetAsLargeInt(0);
          else state.Value.SetAsExtended(0);
        }
        return;
      }
      if (Distinct && !Record(v)) return;
      StartSum(state.Value, v);
      WithArithmeticErrors([&] { state.Value.Add(v); });
      return;
    case ekAvg:
      if (!v.IsNull() && !v.IsNumeric())
        RaiseEngineError("Not numeric argument in numeric operator '%s'", {"AVG"}, 30133);
      if (v.IsNull()) return;
      if (Distinct && !Record(v)) return;
      StartSum(state.Sum, v);
      WithArithmeticErrors([&] { state.Sum.Add(v); });
      state.RowCount += row_count;
      return;
    case ekMin: case ekMax: {
      if (v.IsNull()) return;
      if (state.Value.IsNull()) {
        state.Value.Assign(v, 1);
        return;
      }
      const int c = v.Compare(state.Value, false, true, false);
      if ((Kind == ekMin && c == cmpLess) || (Kind == ekMax && c == cmpGreater)) state.Value.Assign(v, 1);
      return;
    }
    case ekCount:
      if (v.IsNull()) return;
      if (Distinct && !Record(v)) return;
      state.RowCount += row_count;
      return;
    case ekGroupConcat:
      if (v.IsNull()) return;
      Record(v);
      return;
    default: RaiseEngineError("Unknown operator: '%s'", {ExprKindName(Kind)}, 30134);
  }
}

TKRBVariant& TKRBExprNodeAggregated::Evaluate() {
  GroupState& state = State();
  switch (Kind) {
    case ekAvg:
      if (state.RowCount == 0 || state.Sum.IsNull()) {
        Value.Clear(bftDouble);
      } else {
        Value.Clear(bftDouble);
        Value.SetAsDouble(static_cast<double>(state.Sum.AsExtended() / static_cast<long double>(state.RowCount)));
      }
      return Value;
    case ekCount: case ekCountAll:
      Value.Clear(0);
      if (state.RowCount <= std::numeric_limits<std::int32_t>::max())
        Value.SetAsInteger(static_cast<std::int32_t>(state.RowCount));
      else
        Value.SetAsLargeInt(state.RowCount);
      return Value;
    case ekGroupConcat: {
      if (text_group_ == group_) return Value;
      text_group_ = group_;
      if (state.Values.empty()) {
        Value.Clear(bftString);
        return Value;
      }
      if (IsWideAdvancedType(GetDataType())) {
        std::u16string text;
        bool first = true;
        for (const auto& v : state.Values) {
          if (!first) text += WideSeparator;
          first = false;
          text += v->AsWideString();
        }
        Value.Clear(bftWideString);
        Value.SetAsWideString(text);
      } else {
        std::string text;
        bool first = true;
        for (const auto& v : state.Values) {
          if (!first) text += Separator;
          first = false;
          text += v->AsString();
        }
        Value.Clear(bftString);
        Value.SetAsString(text);
      }
      return Value;
    }
    default:
      CopyValue(Value, state.Value);
      return Value;
  }
}

std::uint8_t TKRBExprNodeAggregated::GetDataType() {
  switch (Kind) {
    case ekSum: {
      if (Children.empty()) return 0;
      const std::uint8_t t = Children[0]->GetDataType();
      return (t == aftSingle || t == aftDouble || t == aftExtended || t == aftCurrency) ? t : static_cast<std::uint8_t>(aftLargeInt);
    }
    case ekAvg: return aftDouble;
    case ekMin: case ekMax: return Children.empty() ? 0 : Children[0]->GetDataType();
    case ekCount: case ekCountAll: return aftInteger;
    case ekGroupConcat: {
      if (Children.empty()) return 0;
      const std::uint8_t t = Children[0]->GetDataType();
      return (t == aftChar || t == aftVarchar || t == aftWideChar || t == aftWideVarchar) ? t : static_cast<std::uint8_t>(aftWideChar);
    }
    default: return TKRBExprNode::GetDataType();
  }
}

}  // namespace krb
