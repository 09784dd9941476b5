/*
 * Gathers rows into per-group states and turns them into the results of the SQL aggregates. A
 * parse routine builds the node; InitAggregate clears it, and each AccumulateAggregate call
 * evaluates the operand and passes it to the entry's step, which updates the state of the group
 * selected last. Steps call Record to drop repeated DISTINCT values or to keep the texts of
 * GROUP_CONCAT. The result routines read the selected group's state but answer in the node's
 * single Value, so a result holds only until another group's is asked for.
 */
#include "engine/sql/functions_aggregate.h"

#include <cstring>
#include <limits>

#include "engine/base/krb_exception.h"
#include "engine/foundation/keywords.h"
#include "engine/foundation/variant_convert.h"

namespace krb {

namespace {

constexpr int kTextKind = TKRBRecordComparison::kTextKind;

// Kind 0 stands for a value that has no hash key; RecordHashed then gives up hashing.
int HashedKind(const TKRBVariant& value) { return TKRBRecordComparison::KeyKind(value.DataType()); }

}  // namespace

TKRBExprNodeAggregated::TKRBExprNodeAggregated(const TKRBFunction& function) : TKRBExprNodeFunction(function) {
  first_group_.emplace(false);
}

// The order of the children is fixed: the steps read the operand as child 0 and InitAggregate the
// separator as child 1.
TKRBExprNodeAggregated::TKRBExprNodeAggregated(const TKRBFunction& function, bool descending,
                                               std::unique_ptr<TKRBExprNode> operand, bool distinct,
                                               std::unique_ptr<TKRBExprNode> separator)
    : TKRBExprNodeFunction(function), Distinct(distinct), Descending(descending) {
  if (operand) AddChild(std::move(operand));
  if (separator) AddChild(std::move(separator));
  first_group_.emplace(descending);
}

TKRBExprNodeAggregated::~TKRBExprNodeAggregated() = default;

bool TKRBExprNodeAggregated::ValueOrder::operator()(const std::unique_ptr<TKRBVariant>& a,
                                                    const std::unique_ptr<TKRBVariant>& b) const {
  // Descending swaps the operands instead of negating the result, so equal values are before each
  // other in neither direction, as the multiset requires. Descending, 5 stands before 3 because 3
  // compares less than 5.
  return descending ? b->Compare(*a, false, false, false) == cmpLess : a->Compare(*b, false, false, false) == cmpLess;
}

// Must run before the first row of each execution. Group states, cached text and hash table are
// dropped together, since the hash keys carry group numbers that would otherwise match the new
// run's groups.
void TKRBExprNodeAggregated::InitAggregate() {
  first_group_.emplace(Descending);
  if (more_groups_ != nullptr) more_groups_->clear();
  group_ = 0;
  text_group_ = static_cast<std::size_t>(-1);
  Value.Clear(0);
  // Evaluated only while both forms are empty, so a separator that is not empty stays for later
  // runs. Without a second child it is a comma; a NULL one joins the values with nothing between
  // them.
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
  // GROUP_CONCAT needs its values in order, so even with DISTINCT it goes straight to the ordered
  // sets.
  hashing_ = Distinct && Kind != ekGroupConcat;
  hashed_kind_ = 0;
  hashed_texts_.clear();
  if ((Distinct || Kind == ekGroupConcat) && Children.empty())
    RaiseEngineError("Error - no children in expression node", {}, 11338);
}

// Creates the states up to the wanted group, so numbers may arrive with gaps: selecting group 3
// first makes groups 1 to 3, and Group(3) reads index 2 of the deque.
void TKRBExprNodeAggregated::SelectAggregateGroup(std::size_t group) {
  if (group > 0) {
    if (more_groups_ == nullptr) more_groups_ = std::make_unique<std::deque<GroupState>>();
    while (more_groups_->size() < group) more_groups_->emplace_back(Descending);
  }
  group_ = group;
}

bool TKRBExprNodeAggregated::RecordHashed(const TKRBVariant& value, bool& added) {
  const int kind = HashedKind(value);
  if (hashed_kind_ == 0) hashed_kind_ = kind;
  // The first value sets the kind for all groups. A value of another kind is not recorded here:
  // false sends Record on to the ordered set, which by then holds the earlier values.
  if (kind == 0 || kind != hashed_kind_) {
    StopHashing();
    return false;
  }
  if (hashed_ == nullptr) hashed_ = std::make_unique<TKRBRecordComparison>(1, 0, TKRBKeyEquality::Collation);
  hashed_->SetGroup(static_cast<std::uint32_t>(group_));
  hashed_->SetFieldValue(value, 0);
  added = hashed_->IsNewRow();
  // Only new rows are stored, which keeps the texts in step with the table's rows. Each takes 4
  // bytes of group, 4 of size, 1 of type and then its bytes, so a 3-byte text fills 12.
  // StopHashing relies on this layout.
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
    // The kind is still that of the values already hashed, not of the one that ended the hashing.
    // Texts are read back from their own store, other kinds from the row keys.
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
    // No search for duplicates is needed, as the table held each value once per group.
    Group(group).Values.insert(std::move(copy));
  }
  hashed_texts_.clear();
}

// A step must skip the value when this returns false. For SUM(DISTINCT) over 2, 2, 3 the second 2
// returns false and the sum is 5.
bool TKRBExprNodeAggregated::Record(const TKRBVariant& value) {
  bool added = false;
  if (hashing_ && RecordHashed(value, added)) return added;
  OrderedValues& values = State().Values;
  auto copy = std::make_unique<TKRBVariant>();
  copy->Assign(value, 1);
  // The set's keys are owning pointers, so the copy has to exist before the search; a duplicate's
  // copy is freed on return.
  if (Distinct && values.find(copy) != values.end()) return false;
  values.insert(std::move(copy));
  // The text built for this group no longer covers all its values.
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
  // COUNT(*) has neither an operand nor an Accumulate routine, so it must be finished here. A
  // row_count of 1000 adds 1000 in one call.
  if (Kind == ekCountAll) {
    State().RowCount += row_count;
    return;
  }
  if (Children.empty()) RaiseEngineError("Error - no children in expression node", {}, 11338);
  Function->Accumulate(*this, Children[0]->Evaluate(), row_count);
}

TKRBVariant& TKRBExprNodeAggregated::ConcatenatedText() {
  GroupState& state = State();
  // Value caches the text of one group only. Asking for the same group again costs nothing, while
  // going back and forth between groups builds the text each time.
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

// ---- the family's entries ----

namespace {

using AggregateNode = TKRBExprNodeAggregated;
using NodePtr = std::unique_ptr<TKRBExprNode>;

void SumStep(AggregateNode& n, TKRBVariant& v, std::int64_t) {
  AggregateNode::GroupState& state = n.State();
  if (!v.IsNull() && !v.IsNumeric()) RaiseEngineError("Not numeric argument in numeric operator '%s'", {"SUM"}, 30132);
  if (v.IsNull()) {
    if (state.Value.IsNull()) {
      if (v.IsInteger()) state.Value.SetAsLargeInt(0);
      else state.Value.SetAsExtended(0);
    }
    return;
  }
  // Comes after the NULL test, so NULLs are never recorded as DISTINCT values, and before the
  // addition, so a repeated value leaves the sum alone.
  if (n.Distinct && !n.Record(v)) return;
  StartSum(state.Value, v);
  WithArithmeticErrors([&] { state.Value.Add(v); });
}

void AvgStep(AggregateNode& n, TKRBVariant& v, std::int64_t row_count) {
  AggregateNode::GroupState& state = n.State();
  if (!v.IsNull() && !v.IsNumeric()) RaiseEngineError("Not numeric argument in numeric operator '%s'", {"AVG"}, 30133);
  if (v.IsNull()) return;
  if (n.Distinct && !n.Record(v)) return;
  StartSum(state.Sum, v);
  WithArithmeticErrors([&] { state.Sum.Add(v); });
  state.RowCount += row_count;
}

// MIN and MAX compare text without regard to case.
template <int Keeps>
void ExtremeStep(AggregateNode& n, TKRBVariant& v, std::int64_t) {
  AggregateNode::GroupState& state = n.State();
  if (v.IsNull()) return;
  if (state.Value.IsNull()) {
    state.Value.Assign(v, 1);
    return;
  }
  // Only a strictly better value replaces the kept one, so among equal values the first stays.
  // DISTINCT is not consulted, as repeats cannot change an extreme.
  if (v.Compare(state.Value, false, true, false) == Keeps) state.Value.Assign(v, 1);
}

void CountStep(AggregateNode& n, TKRBVariant& v, std::int64_t row_count) {
  if (v.IsNull()) return;
  if (n.Distinct && !n.Record(v)) return;
  n.State().RowCount += row_count;
}

void GroupConcatStep(AggregateNode& n, TKRBVariant& v, std::int64_t) {
  if (v.IsNull()) return;
  n.Record(v);
}

TKRBVariant& ValueResult(AggregateNode& n) {
  CopyValue(n.Value, n.State().Value);
  return n.Value;
}

TKRBVariant& AvgResult(AggregateNode& n) {
  AggregateNode::GroupState& state = n.State();
  n.Value.Clear(bftDouble);
  // The division is done in floating point even for an integer sum: 1 and 2 give 3 / 2 = 1.5. The
  // test for zero rows keeps an empty group from dividing by zero.
  if (state.RowCount != 0 && !state.Sum.IsNull())
    n.Value.SetAsDouble(static_cast<double>(state.Sum.AsExtended() / static_cast<long double>(state.RowCount)));
  return n.Value;
}

TKRBVariant& CountResult(AggregateNode& n) {
  const std::int64_t count = n.State().RowCount;
  n.Value.Clear(0);
  // A count up to 2147483647 is answered as Integer, and from 2147483648 on as LargeInt.
  if (count <= std::numeric_limits<std::int32_t>::max()) n.Value.SetAsInteger(static_cast<std::int32_t>(count));
  else n.Value.SetAsLargeInt(count);
  return n.Value;
}

TKRBVariant& GroupConcatResult(AggregateNode& n) { return n.ConcatenatedText(); }

// Any operand type not listed, such as Integer, is declared LargeInt, in line with the running sum
// that StartSum opens for integers.
std::uint8_t SumType(TKRBExprNode& n) {
  if (n.Children.empty()) return 0;
  const std::uint8_t t = n.Children[0]->GetDataType();
  return (t == aftSingle || t == aftDouble || t == aftExtended || t == aftCurrency) ? t
                                                                                    : static_cast<std::uint8_t>(aftLargeInt);
}
std::uint8_t DoubleType(TKRBExprNode&) { return aftDouble; }
std::uint8_t OperandType(TKRBExprNode& n) { return n.Children.empty() ? 0 : n.Children[0]->GetDataType(); }
// An operand that is not text is declared aftWideChar. ConcatenatedText chooses between its wide
// and narrow branches by this type, so a change here also changes how the text is built.
std::uint8_t GroupConcatType(TKRBExprNode& n) {
  if (n.Children.empty()) return 0;
  const std::uint8_t t = n.Children[0]->GetDataType();
  return (t == aftChar || t == aftVarchar || t == aftWideChar || t == aftWideVarchar) ? t
                                                                                      : static_cast<std::uint8_t>(aftWideChar);
}
// A declared size only; ConcatenatedText does not cut its text to it.
std::int32_t GroupConcatSize(TKRBExprNode& n) { return IsTextBaseType(AdvancedToBaseType(n.GetDataType())) ? 1024 : 0; }

constexpr std::int32_t kwDistinct = KeywordOf("DISTINCT"), kwAsc = KeywordOf("ASC"), kwDesc = KeywordOf("DESC");

// NAME [DISTINCT] ( [DISTINCT] [ASC | DESC] value [, separator] ); the separator for GROUP_CONCAT.
NodePtr ParseAggregate(TKRBFunctionParser& p, const TKRBFunction& f) {
  p.Move();
  bool distinct = false, descending = false;
  if (p.Kw(kwDistinct)) {
    distinct = true;
    p.Move();
  }
  if (!p.LeftParen()) p.TokenError(30074, "(");
  p.Move();
  if (p.Kw(kwDistinct)) {
    distinct = true;
    p.Move();
  }
  if (p.Kw(kwAsc)) p.Move();
  if (p.Kw(kwDesc)) {
    descending = true;
    p.Move();
  }
  NodePtr operand = p.Value();
  if (!operand) p.ArgError(30102, ExprKindName(f.Kind));
  NodePtr separator;
  // Only GROUP_CONCAT takes the comma. For the other aggregates it stays the current token and
  // raises 30075 below.
  if (f.Kind == ekGroupConcat && p.Comma()) {
    p.Move();
    separator = p.Value();
    if (!separator) p.ArgError(11769, ExprKindName(f.Kind));
  }
  if (!p.RightParen()) p.TokenError(30075, ")");
  p.Move();
  return std::make_unique<AggregateNode>(f, descending, std::move(operand), distinct, std::move(separator));
}

// COUNT(*) or COUNT as the other aggregates.
NodePtr ParseCount(TKRBFunctionParser& p, const TKRBFunction& f) {
  const std::int32_t start = p.Pos();
  p.Move();
  if (p.LeftParen()) {
    p.Move();
    if (p.Sym("*")) {
      p.Move();
      if (!p.RightParen()) p.TokenError(30073, ")");
      p.Move();
      // The entry has no name, so it is fetched by kind; the dereference relies on its
      // registration below.
      return std::make_unique<AggregateNode>(*FindFunctionKind(ekCountAll));
    }
  }
  // Steps back to the name, because ParseAggregate begins by moving past it.
  p.Back(start);
  return ParseAggregate(p, f);
}

}  // namespace

// Each entry with a name needs both Accumulate and Result, which the node calls without a null
// test.
void RegisterAggregateFunctions(TKRBFunctionRegistry& r) {
  r.Add({.Name = "SUM", .Kind = ekSum, .DisplayName = "SUM", .Parse = &ParseAggregate, .ResultType = &SumType,
         .Accumulate = &SumStep, .Result = &ValueResult});
  r.Add({.Name = "AVG", .Kind = ekAvg, .DisplayName = "AVG", .Parse = &ParseAggregate, .ResultType = &DoubleType,
         .Accumulate = &AvgStep, .Result = &AvgResult});
  r.Add({.Name = "MIN", .Kind = ekMin, .DisplayName = "MIN", .Parse = &ParseAggregate, .ResultType = &OperandType,
         .ResultSize = &SummedTextSize, .Accumulate = &ExtremeStep<cmpLess>, .Result = &ValueResult});
  r.Add({.Name = "MAX", .Kind = ekMax, .DisplayName = "MAX", .Parse = &ParseAggregate, .ResultType = &OperandType,
         .ResultSize = &SummedTextSize, .Accumulate = &ExtremeStep<cmpGreater>, .Result = &ValueResult});
  r.Add({.Name = "COUNT", .Kind = ekCount, .DisplayName = "COUNT", .Parse = &ParseCount, .ResultType = &IntegerType,
         .Accumulate = &CountStep, .Result = &CountResult});
  // COUNT(*): found by its kind only; the node counts the rows itself.
  r.Add({.Kind = ekCountAll, .DisplayName = "COUNT(*)", .ResultType = &IntegerType, .Result = &CountResult});
  r.Add({.Name = "GROUP_CONCAT", .Kind = ekGroupConcat, .DisplayName = "GROUP_CONCAT", .Parse = &ParseAggregate,
         .ResultType = &GroupConcatType, .ResultSize = &GroupConcatSize, .Accumulate = &GroupConcatStep,
         .Result = &GroupConcatResult});
}

}  // namespace krb
