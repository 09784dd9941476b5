/*
 * Gathers the conditions of a record search and reduces them. Expressions and index conditions go
 * into one array; AnalyseExpressions lets the expressions append index conditions and record the
 * comparisons they gave up in a list, and ReleaseAnalysis later hands those comparisons back.
 * MergeConditions combines two conditions on the same index: it compares their keys, looks the
 * result up in MergeConditionKinds and changes the first condition accordingly. Conditions hold
 * plain pointers to keys and expressions, so the owners must outlive their use.
 */
#include "engine/foundation/scan_conditions.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"

namespace krb {

// An entry with a lender counts the loan down and leaves the key memory alone; without one, it
// frees the key buffer itself.
TKRBScanAnalysisEntry::~TKRBScanAnalysisEntry() {
  if (KeyLender != nullptr) --*KeyLender;
  else if (KeyBuffer != nullptr) MemoryManager().FreeAndNillMem(KeyBuffer);
}

void TKRBScanSearchCondition::Assign(const TKRBScanSearchCondition& source) {
  Kind = source.Kind;
  KeyBuffer = source.KeyBuffer;
  KeyFieldCount = source.KeyFieldCount;
  IndexID = source.IndexID;
  Expression = source.Expression;
}

TKRBScanSearchConditionArray& TKRBScanSearchConditionArray::operator=(TKRBScanSearchConditionArray&& other) noexcept {
  // The inline slots are copied whatever the count is; they matter only while heap_ is empty.
  std::copy(other.inline_, other.inline_ + kInline, inline_);
  heap_ = std::move(other.heap_);
  count_ = other.count_;
  // A moved-from vector has no guaranteed content, and Data() chooses the storage by
  // heap_.empty(), so the source is emptied explicitly together with its count.
  other.heap_.clear();
  other.count_ = 0;
  return *this;
}

TKRBScanSearchCondition& TKRBScanSearchConditionArray::Item(int32_t index) {
  if (index < 0 || index >= count_) throw std::out_of_range("scan condition " + std::to_string(index));
  return Data()[index];
}

void TKRBScanSearchConditionArray::Append(const TKRBScanSearchCondition& condition) {
  // Once on the heap, the items stay there even if deletions bring them below kInline. When the
  // last one goes, heap_ is empty and count_ is 0, so the inline slots can be used again.
  if (heap_.empty() && count_ < kInline) {
    inline_[count_++] = condition;
    return;
  }
  // The ninth item moves the first eight over before it is added, because Data() looks at the heap
  // alone from then on. Pointers to the inline items no longer reach the live ones.
  if (heap_.empty()) heap_.assign(inline_, inline_ + count_);
  heap_.push_back(condition);
  ++count_;
}

void TKRBScanSearchConditionArray::AddExpression(TKRBExpression* expression) {
  TKRBScanSearchCondition c;
  c.Expression = expression;
  Append(c);
}

void TKRBScanSearchConditionArray::AddCondition(const TKRBScanSearchCondition& condition) {
  if (!condition.IsValid())
    throw EKRBException("Invalid scan condition - indexID = " + std::to_string(condition.IndexID) +
                            ", count = " + std::to_string(Count()),
                        10388);
  TKRBScanSearchCondition c;
  c.Assign(condition);
  Append(c);
}

void TKRBScanSearchConditionArray::Delete(int32_t index) {
  if (index < 0 || index >= Count())
    throw EKRBException("Invalid item number - ItemNo = " + std::to_string(index) +
                            ", ItemCount = " + std::to_string(Count()),
                        10413);
  if (heap_.empty()) {
    // Closes the gap by shifting left: deleting index 1 of 4 moves items 2 and 3 down. The old
    // last slot keeps its content but lies beyond count_.
    std::copy(inline_ + index + 1, inline_ + count_, inline_ + index);
  } else {
    heap_.erase(heap_.begin() + index);
  }
  --count_;
}

void TKRBScanSearchConditionArray::AnalyseExpressions(const TKRBIndexDefs& index_defs,
                                                      TKRBScanAnalysisList& list) {
  // The count is fixed before the loop because the analysis appends to this same array. Data() is
  // called anew in each round, since an append can move the items to the heap.
  const int32_t present = Count();
  for (int32_t i = 0; i < present; ++i) {
    TKRBExpression* e = Data()[i].Expression;
    if (e != nullptr) e->AnalyseForIndexes(index_defs, *this, list);
  }
}

void TKRBScanSearchConditionArray::ReleaseAnalysis(TKRBScanAnalysisList& list) {
  for (auto& entry : list) {
    if (!entry) continue;  // given back by an earlier release
    if (entry->Expression == nullptr) throw EKRBException("Pointer is nil", 20060);
    if (entry->Comparison == nullptr) throw EKRBException("Pointer is nil", 20061);
    if (entry->KeyBuffer == nullptr) throw EKRBException("Pointer is nil", 20062);
    entry->Expression->RestoreComparison(entry->Comparison);
    // Runs the entry's destructor, which may free the key, so conditions pointing to that buffer
    // must not be used afterwards. The null left behind lets a repeated call after an exception
    // skip what was already given back.
    entry.reset();
  }
}

bool ConditionHolds(uint8_t kind, int c) {
  switch (kind) {
    case sckEqual: return c == 0;
    case sckLess: return c < 0;
    case sckGreater: return c > 0;
    case sckLessOrEqual: return c <= 0;
    case sckGreaterOrEqual: return c >= 0;
    default: return false;
  }
}

TKRBMergeOutcome MergeConditionKinds(uint8_t p, uint8_t q, int c, int32_t pc, int32_t qc) {
  using O = TKRBMergeOutcome;
  // With equal counts both "long" and "short" are true; they mean at least as many and at most as
  // many fields.
  const bool p_long = pc >= qc, p_short = pc <= qc;
  const bool q_long = qc >= pc, q_short = qc <= pc;
  const bool equal_counts = pc == qc;
  // The tens digit is P's kind and the units digit Q's: 23 is P "<" with Q ">".
  switch (p * 10 + q) {
    case 11: return c == 0 ? O::TakeLong : O::Impossible;
    case 12: return c < 0 ? O::TakeP : O::Impossible;
    case 13: return c > 0 ? O::TakeP : O::Impossible;
    // With equal leading columns, "=" implies "<=" only if P has at least as many fields. A = 5
    // does not settle (A, B) <= (5, 3), so both stay.
    case 14: return c > 0 ? O::Impossible : (c < 0 || p_long) ? O::TakeP : O::Keep;
    case 15: return c < 0 ? O::Impossible : (c > 0 || p_long) ? O::TakeP : O::Keep;
    case 21: return c > 0 ? O::TakeQ : O::Impossible;
    // On a tie the shorter key is the stricter one for "<": A < 5 also rules out (5, 2), which (A,
    // B) < (5, 3) admits. For "<=" in case 44 it is the longer key.
    case 22: return c < 0 ? O::TakeP : c == 0 ? O::TakeShort : O::TakeQ;
    case 23: return c <= 0 ? O::Impossible : O::Keep;
    case 24: return c <= 0 ? O::TakeP : O::TakeQ;
    // A < 5 contradicts (A, B) >= (5, 3), but (A, B) < (5, 3) and A >= 5 can both hold, for
    // example for (5, 2).
    case 25: return (c < 0 || (c == 0 && p_short)) ? O::Impossible : O::Keep;
    case 31: return c < 0 ? O::TakeQ : O::Impossible;
    case 32: return c >= 0 ? O::Impossible : O::Keep;
    case 33: return c > 0 ? O::TakeP : c < 0 ? O::TakeQ : O::TakeShort;
    case 34: return (c > 0 || (c == 0 && p_short)) ? O::Impossible : O::Keep;
    case 35: return c >= 0 ? O::TakeP : O::TakeQ;
    case 41: return c < 0 ? O::Impossible : (c > 0 || (c == 0 && q_long)) ? O::TakeQ : O::Keep;
    case 42: return c < 0 ? O::TakeP : c > 0 ? O::TakeQ : O::Keep;
    case 43: return (c < 0 || (c == 0 && q_short)) ? O::Impossible : O::Keep;
    case 44: return c < 0 ? O::TakeP : c == 0 ? O::TakeLong : O::TakeQ;
    case 45: return c < 0 ? O::Impossible : (c == 0 && equal_counts) ? O::TakeLongEqual : O::Keep;
    case 51: return c > 0 ? O::Impossible : (c < 0 || (c == 0 && q_long)) ? O::TakeQ : O::Keep;
    case 52: return (c > 0 || (c == 0 && q_short)) ? O::Impossible : O::Keep;
    case 53: return c <= 0 ? O::TakeQ : O::TakeP;
    case 54: return c > 0 ? O::Impossible : (c == 0 && equal_counts) ? O::TakeLongEqual : O::Keep;
    case 55: return c > 0 ? O::TakeP : c < 0 ? O::TakeQ : O::TakeLong;
    default: return O::Keep;
  }
}

void MergeConditions(TKRBScanSearchCondition& p, const TKRBScanSearchCondition& q,
                     const std::function<int(const void*, const void*, int32_t)>& compare_keys,
                     bool& merged, bool& impossible) {
  merged = impossible = false;
  if (p.KeyBuffer == nullptr || q.KeyBuffer == nullptr || p.Kind == sckExpression ||
      q.Kind == sckExpression)
    return;
  // Comparing over the smaller count keeps the comparison within the columns both keys have.
  const int c = compare_keys(p.KeyBuffer, q.KeyBuffer, std::min(p.KeyFieldCount, q.KeyFieldCount));
  // IndexID is not copied: the caller must pass two conditions on the same index, which is not
  // checked here.
  auto take = [&p](const TKRBScanSearchCondition& from) {
    p.KeyBuffer = from.KeyBuffer;
    p.KeyFieldCount = from.KeyFieldCount;
    p.Kind = from.Kind;
  };
  switch (MergeConditionKinds(p.Kind, q.Kind, c, p.KeyFieldCount, q.KeyFieldCount)) {
    case TKRBMergeOutcome::Keep:
      // merged stays false, so the caller has to keep Q as a condition of its own.
      return;
    case TKRBMergeOutcome::Impossible:
      impossible = true;
      return;
    case TKRBMergeOutcome::TakeP:
      break;
    case TKRBMergeOutcome::TakeQ:
      take(q);
      break;
    case TKRBMergeOutcome::TakeShort:
      if (q.KeyFieldCount < p.KeyFieldCount) take(q);
      break;
    case TKRBMergeOutcome::TakeLong:
      if (q.KeyFieldCount > p.KeyFieldCount) take(q);
      break;
    case TKRBMergeOutcome::TakeLongEqual:
      if (q.KeyFieldCount > p.KeyFieldCount) take(q);
      // Set last because take would overwrite the kind: ">= 5" and "<= 5" end up as "= 5".
      p.Kind = sckEqual;
      break;
  }
  merged = true;
}

}  // namespace krb
