// The aggregate node: SUM, AVG, MIN, MAX, COUNT, COUNT(*) and GROUP_CONCAT, with DISTINCT and,
// for the value order of DISTINCT aggregates and GROUP_CONCAT, DESC. The grouping operator
// drives it: InitAggregate starts a group, AccumulateAggregate takes a row (or a whole
// table's count at once), Evaluate answers the group's result.
//
// The values that DISTINCT and GROUP_CONCAT collect live in one ordered value set per node,
// emptied when a group starts; GROUP_CONCAT builds its text once, when the result is asked
// for, so neither grows with the square of the group's size.
#pragma once

#include <memory>
#include <set>

#include "engine/sql/expression_node.h"

namespace krb {

class TKRBExprNodeAggregated : public TKRBExprNode {
 public:
  // COUNT(*).
  explicit TKRBExprNodeAggregated(std::uint8_t kind);
  TKRBExprNodeAggregated(std::uint8_t kind, bool descending, std::unique_ptr<TKRBExprNode> operand, bool distinct,
                         std::unique_ptr<TKRBExprNode> separator = nullptr);
  ~TKRBExprNodeAggregated() override;

  bool ContainsAggregate() override { return true; }
  bool ContainsCountAll() override { return Kind == ekCountAll; }
  void InitAggregate() override;
  void AccumulateAggregate(std::int64_t row_count) override;
  TKRBVariant& Evaluate() override;
  std::uint8_t GetDataType() override;

  std::int64_t RowCount = 0;
  bool Distinct = false;
  bool Descending = false;
  TKRBVariant Sum;
  std::string Separator;
  std::u16string WideSeparator;

 private:
  struct ValueOrder {
    bool descending;
    bool operator()(const std::unique_ptr<TKRBVariant>& a, const std::unique_ptr<TKRBVariant>& b) const;
  };
  // Records the value when it is new (or always, for GROUP_CONCAT without DISTINCT); true
  // when it was recorded.
  bool Record(const TKRBVariant& value);

  std::multiset<std::unique_ptr<TKRBVariant>, ValueOrder> values_;
  bool text_built_ = false;
};

}  // namespace krb
