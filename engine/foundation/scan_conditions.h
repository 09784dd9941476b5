// Scan search conditions: everything that restricts a record search, gathered into one
// list. A condition is either a whole expression that must hold for a record (kind 0)
// or an index condition: the leading KeyFieldCount columns of index IndexID compared
// with the key in KeyBuffer. The record's key stands left of the operator:
//   kind 1 "="  2 "<"  3 ">"  4 "<="  5 ">="
// The analysis turns top-level comparisons of an expression into index conditions and
// takes them out of it for the search; the release gives them back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/foundation/expression.h"

namespace krb {

enum : uint8_t {
  sckExpression = 0,
  sckEqual = 1,
  sckLess = 2,
  sckGreater = 3,
  sckLessOrEqual = 4,
  sckGreaterOrEqual = 5,
};

class TKRBScanSearchCondition {
 public:
  // Copies the fields (references, not contents).
  void Assign(const TKRBScanSearchCondition& source);
  bool IsValid() const { return Expression != nullptr || IndexID != -1; }

  uint8_t Kind = sckExpression;
  void* KeyBuffer = nullptr;  // not owned
  int32_t KeyFieldCount = 0;
  int32_t IndexID = -1;
  TKRBExpression* Expression = nullptr;  // not owned
};

// The conditions of one search, in order. A search has a handful (the caller's, the filter's
// and the index conditions made of them): up to kInline are held inline, so gathering them
// takes no memory; more move to the heap.
class TKRBScanSearchConditionArray {
 public:
  TKRBScanSearchConditionArray() = default;
  TKRBScanSearchConditionArray(const TKRBScanSearchConditionArray&) = delete;
  TKRBScanSearchConditionArray& operator=(const TKRBScanSearchConditionArray&) = delete;
  TKRBScanSearchConditionArray& operator=(TKRBScanSearchConditionArray&& other) noexcept;

  int32_t Count() const { return count_; }
  // std::out_of_range outside the items.
  TKRBScanSearchCondition& Item(int32_t index);

  void AddExpression(TKRBExpression* expression);
  // Appends a copy; an invalid condition raises
  // "Invalid scan condition - indexID = %d, count = %d" (10388).
  void AddCondition(const TKRBScanSearchCondition& condition);
  // "Invalid item number - ItemNo = %d, ItemCount = %d" (10413) outside the items.
  void Delete(int32_t index);
  // Moves the conditions for which `first` holds before the others, each group in its order.
  template <typename Pred>
  void MoveToFront(Pred first) {
    TKRBScanSearchCondition* items = Data();
    int32_t front = 0;
    for (int32_t i = 0; i < count_; ++i) {
      if (!first(items[i])) continue;
      std::rotate(items + front, items + i, items + i + 1);
      ++front;
    }
  }
  // Runs the index analysis of every expression condition present at the start; the
  // index conditions it makes are appended and not analysed again.
  void AnalyseExpressions(const TKRBIndexDefs& index_defs, TKRBScanAnalysisList& list);
  // Gives every taken comparison back to its expression and frees the entries, in
  // order; an entry without expression, comparison or key buffer raises "Pointer is nil"
  // (20060, 20061, 20062) and stops there.
  static void ReleaseAnalysis(TKRBScanAnalysisList& list);

 private:
  static constexpr int32_t kInline = 8;
  TKRBScanSearchCondition* Data() { return heap_.empty() ? inline_ : heap_.data(); }
  void Append(const TKRBScanSearchCondition& condition);

  TKRBScanSearchCondition inline_[kInline];
  std::vector<TKRBScanSearchCondition> heap_;  // all items once more than kInline
  int32_t count_ = 0;
};

// Whether an index condition holds for a record whose key compares as `c` (< 0, 0, > 0)
// with the condition's key.
bool ConditionHolds(uint8_t kind, int c);

// Merging two index conditions P (already kept) and Q (new) on the same index, given c,
// the comparison of P's key with Q's key over the smaller key field count.
enum class TKRBMergeOutcome {
  Keep,        // nothing merged, both stay
  TakeP,       // P stays, Q is absorbed
  TakeQ,       // P takes Q's key, count and kind
  TakeShort,   // P takes the key, count and kind of the one with fewer fields (P if equal)
  TakeLong,    // likewise for more fields
  TakeLongEqual,  // as TakeLong, and the kind becomes "="
  Impossible,  // no record can satisfy both
};
TKRBMergeOutcome MergeConditionKinds(uint8_t p_kind, uint8_t q_kind, int c, int32_t p_count,
                                     int32_t q_count);
// Applies the outcome to P. `compare_keys` compares P's key with Q's over a field count.
// A condition without key or with kind 0 is never merged.
void MergeConditions(TKRBScanSearchCondition& p, const TKRBScanSearchCondition& q,
                     const std::function<int(const void*, const void*, int32_t)>& compare_keys,
                     bool& merged, bool& impossible);

}  // namespace krb
