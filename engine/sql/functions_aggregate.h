// The aggregate node: SUM, AVG, MIN, MAX, COUNT, COUNT(*) and GROUP_CONCAT, with DISTINCT and,
// for the value order of DISTINCT aggregates and GROUP_CONCAT, DESC. The grouping operator
// drives it: InitAggregate starts over, AccumulateAggregate takes a row (or a whole table's
// count at once), Evaluate answers the result. The node keeps one state per group (numbered
// from 0, group 0 after InitAggregate); SelectAggregateGroup says which group the following
// rows and results belong to, so that the rows of all groups can be taken in any order.
//
// The values of GROUP_CONCAT live in one ordered value set per group; it builds its text only
// when the result is asked for, so it never grows with the square of the group's size. The
// values of a DISTINCT aggregate are found by hashing (one table for all groups: the group
// number and the value's canonical key, equal exactly when Compare holds the values equal)
// while they are all of one kind that has such a key (integers, texts, dates or times); a value
// of another kind moves them into ordered value sets per group, compared by Compare.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engine/sql/expression_node.h"
#include "engine/sql/function_registry.h"
#include "engine/sql/record_comparison.h"

namespace krb {

class TKRBExprNodeAggregated : public TKRBExprNodeFunction {
 public:
  // COUNT(*).
  explicit TKRBExprNodeAggregated(const TKRBFunction& function);
  TKRBExprNodeAggregated(const TKRBFunction& function, bool descending, std::unique_ptr<TKRBExprNode> operand,
                         bool distinct, std::unique_ptr<TKRBExprNode> separator = nullptr);
  ~TKRBExprNodeAggregated() override;

  bool ContainsAggregate() override { return true; }
  bool ContainsCountAll() override { return Kind == ekCountAll; }
  void InitAggregate() override;
  void AccumulateAggregate(std::int64_t row_count) override;
  void SelectAggregateGroup(std::size_t group) override;
  TKRBVariant& Evaluate() override { return Function->Result(*this); }

  bool Distinct = false;
  bool Descending = false;
  std::string Separator;
  std::u16string WideSeparator;

 protected:
  std::unique_ptr<TKRBExprNode> CopyNode() const override {
    auto copy = std::make_unique<TKRBExprNodeAggregated>(*Function, Descending, nullptr, Distinct);
    copy->Separator = Separator;
    copy->WideSeparator = WideSeparator;
    ShareParsedStateInto(*copy);
    return copy;
  }

 public:

  // What the steps and results of the family's entries work with.
  struct ValueOrder {
    bool descending;
    bool operator()(const std::unique_ptr<TKRBVariant>& a, const std::unique_ptr<TKRBVariant>& b) const;
  };
  using OrderedValues = std::multiset<std::unique_ptr<TKRBVariant>, ValueOrder>;
  // What the node has taken of one group's rows.
  struct GroupState {
    explicit GroupState(bool descending) : Values(ValueOrder{descending}) {}
    std::int64_t RowCount = 0;
    TKRBVariant Value;  // SUM, MIN and MAX so far
    TKRBVariant Sum;    // AVG
    OrderedValues Values;
  };

  GroupState& State() { return Group(group_); }
  // Records the value when it is new in the group (or always, for GROUP_CONCAT without
  // DISTINCT); true when it was recorded.
  bool Record(const TKRBVariant& value);
  // GROUP_CONCAT's text of the current group, built once for it.
  TKRBVariant& ConcatenatedText();

 private:
  // Records a value while hashing (`added`: it was new in the group); false when the value ends
  // the hashing and was not recorded.
  bool RecordHashed(const TKRBVariant& value, bool& added);
  // The values recorded so far go into the ordered sets of their groups; hashing ends.
  void StopHashing();

  GroupState& Group(std::size_t group) { return group == 0 ? *first_group_ : (*more_groups_)[group - 1]; }
  // Group 0 (every aggregate without GROUP BY has only that one) lies in the node; a deque, which
  // allocates as it is made, holds the others once there are more.
  std::optional<GroupState> first_group_;
  std::unique_ptr<std::deque<GroupState>> more_groups_;
  std::size_t group_ = 0;
  // The group whose GROUP_CONCAT text Value holds, or -1.
  std::size_t text_group_ = static_cast<std::size_t>(-1);
  // DISTINCT values by hash while hashing_ (made at the first value) and their kind. The keys
  // of integers, dates and times hold their values; texts are stored (group, size, bytes one
  // after another) in case the values move into the ordered sets.
  bool hashing_ = false;
  std::unique_ptr<TKRBRecordComparison> hashed_;
  int hashed_kind_ = 0;
  std::vector<unsigned char> hashed_texts_;
};

}  // namespace krb
