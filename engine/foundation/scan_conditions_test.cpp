/*
 * Tests the condition array, the analysis with its release, and the merge table. TestExpression
 * stands in for the SQL evaluator: AnalyseForIndexes turns comparisons it can use into index
 * conditions and drops them from its own list, and RestoreComparison puts them back. Its Text()
 * makes that exchange visible. The merge table is checked by brute force over small integer keys,
 * so the expected results come from ConditionHolds and not from a second table.
 */
#include "engine/foundation/scan_conditions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <stdexcept>
#include <string>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/metadata_lists.h"
#include "platform/rtl/codepage.h"

namespace krb {
namespace {

// A conjunction of comparisons "field op integer constant": just enough of an expression
// to drive the analysis the way the SQL layer's evaluator does.
struct TestComparison : TKRBExpressionNode {
  TestComparison(std::string f, std::string o, int32_t v) : field(std::move(f)), op(std::move(o)), value(v) {}
  std::string field, op;
  int32_t value;
};

// Holds pointers to comparisons that the tests keep on their stack; neither this class nor the
// analysis entries free them. Overrides that the analysis does not need are empty or return a
// fixed value.
class TestExpression : public TKRBExpression {
 public:
  void And(TestComparison* c) { parts_.push_back(c); }
  std::string Text() const {
    std::string s;
    for (const auto* p : parts_) s += (s.empty() ? "" : " AND ") + p->field + p->op + std::to_string(p->value);
    return s;
  }

  bool IsEmpty() const override { return parts_.empty(); }
  void SetRecordBuffer(const void*) override {}
  bool GetBooleanResult() override { return true; }
  void ParseFilter(TKRBCursor*, const std::string&, bool, bool) override {}
  void InitLocate(TKRBCursor*, const std::vector<std::string>&, const std::vector<TKRBVariant*>&, bool,
                  bool) override {}
  void InitForeignKeyLookup(TKRBCursor*, TKRBCursor*, const TKRBIndexDef*,
                            const TKRBConstraintDefForeignKey*) override {}
  void InitKeyLookup(TKRBCursor*, TKRBCursor*, const TKRBIndexDef*,
                     const TKRBConstraintDefForeignKeyAction*) override {}
  bool HasImpossibleEquality() const override { return false; }

  void AnalyseForIndexes(const TKRBIndexDefs& index_defs, TKRBScanSearchConditionArray& conditions,
                         TKRBScanAnalysisList& list) override {
    // Walks a copy, because a comparison that finds an index is erased from parts_ inside the
    // loop.
    for (auto* c : std::vector<TestComparison*>(parts_)) {
      static const char* kOps[] = {"=", "<", ">", "<=", ">="};
      const auto op = std::find(std::begin(kOps), std::end(kOps), c->op);
      if (op == std::end(kOps)) continue;  // "<>", LIKE: not usable
      for (int32_t i = 0; i < index_defs.GetCount(); ++i) {
        const TKRBIndexDef* index = index_defs.GetIndexDef(i);
        // Only the leading column counts, and names are compared without regard to case, so field
        // "A" finds an index on "a".
        if (index->GetColumnCount() == 0 ||
            rtl::Cp1252UpperCase(index->GetColumn(0).Name) != rtl::Cp1252UpperCase(c->field))
          continue;
        const bool desc = index->GetColumn(0).Descending;
        static const uint8_t kAsc[] = {sckEqual, sckLess, sckGreater, sckLessOrEqual, sckGreaterOrEqual};
        // A descending index sorts larger values first, so the bounds swap: A >= 10 covers the
        // keys up to and including 10 in index order, which is "<=". The operator's position in
        // kOps selects the entry in both tables.
        static const uint8_t kDesc[] = {sckEqual, sckGreater, sckLess, sckGreaterOrEqual, sckLessOrEqual};
        TKRBScanSearchCondition cond;
        cond.Kind = (desc ? kDesc : kAsc)[op - std::begin(kOps)];
        // The condition merely borrows this buffer. The analysis entry made below frees it in its
        // destructor, so the entry has to live as long as the condition is used.
        cond.KeyBuffer = MemoryManager().GetMem(4);
        std::memcpy(cond.KeyBuffer, &c->value, 4);
        cond.KeyFieldCount = 1;
        cond.IndexID = index->ObjectID;
        // Appends to the array whose expressions are being analysed at that moment;
        // AnalyseExpressions fixed its item count beforehand and does not visit the new item.
        conditions.AddCondition(cond);
        list.push_back(std::make_unique<TKRBScanAnalysisEntry>(cond.KeyBuffer, c, this));
        parts_.erase(std::find(parts_.begin(), parts_.end(), c));
        // The first matching index takes the comparison. Going on would build a second condition
        // for it and look for it in parts_ after it was erased.
        break;
      }
    }
  }
  void RestoreComparison(TKRBExpressionNode* comparison) override {
    // Appends at the end, so the conjunction keeps its meaning but not its original order. The
    // cast relies on the entries having been made from TestComparison objects.
    parts_.push_back(static_cast<TestComparison*>(comparison));
  }

 private:
  std::vector<TestComparison*> parts_;
};

void AddIndex(TKRBIndexDefs& defs, int32_t id, const char* column, bool descending) {
  TKRBIndexDef* d = defs.AddIndexDef();
  d->ObjectID = id;
  d->SetColumnCount(1);
  d->GetColumn(0).Name = column;
  d->GetColumn(0).Descending = descending;
}

// Reads the key as the four raw bytes the analysis copied into the buffer.
int32_t Key(const TKRBScanSearchCondition& c) {
  int32_t v;
  std::memcpy(&v, c.KeyBuffer, 4);
  return v;
}

TEST(ScanConditions, AddConditionCopiesAndRefusesInvalidOnes) {
  TKRBScanSearchConditionArray array;
  TKRBScanSearchCondition c;
  c.IndexID = 7;
  c.Kind = sckEqual;
  array.AddCondition(c);
  // Changing the local after the call shows that the array kept its own copy.
  c.IndexID = 8;
  EXPECT_EQ(array.Item(0).IndexID, 7);
  try {
    array.AddCondition(TKRBScanSearchCondition());
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_STREQ(e.what(), "Invalid scan condition - indexID = -1, count = 1 - Native error: 10388");
  }
  try {
    // Index 1 is the first one out of range with a single item, and the refusal leaves that item
    // in place.
    array.Delete(1);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_STREQ(e.what(), "Invalid item number - ItemNo = 1, ItemCount = 1 - Native error: 10413");
  }
  array.Delete(0);
  EXPECT_EQ(array.Count(), 0);
}

// A search holds its first conditions inline and the rest on the heap: order and contents stay
// the same across that boundary for adding, deleting, moving to the front and moving the array.
TEST(ScanConditions, ManyConditionsKeepTheirOrderPastTheInlineOnes) {
  TestExpression e;
  // 3 and 8 conditions fit inline, 8 filling the slots exactly; 9 and 20 go to the heap. The
  // deletion then leaves 9 with eight items that are still on the heap.
  for (const int count : {3, 8, 9, 20}) {
    SCOPED_TRACE(count);
    TKRBScanSearchConditionArray array;
    for (int i = 0; i < count; ++i) {
      // Positions 0, 3, 6 and so on hold expressions, whose IndexID stays -1; the others carry 100
      // plus their position, so the order can be read from the ids.
      if (i % 3 == 0) {
        array.AddExpression(&e);
        continue;
      }
      TKRBScanSearchCondition c;
      c.IndexID = 100 + i;
      c.Kind = sckEqual;
      array.AddCondition(c);
    }
    array.Delete(1);  // IndexID 101
    array.MoveToFront([](const TKRBScanSearchCondition& c) { return c.IndexID != -1; });
    TKRBScanSearchConditionArray moved;
    moved = std::move(array);
    EXPECT_EQ(array.Count(), 0);
    std::vector<int> ids;
    for (int i = 0; i < moved.Count(); ++i) ids.push_back(moved.Item(i).IndexID);
    std::vector<int> expected;
    // Starts at 2 because position 1 was deleted. For count 8 the expected ids are 102, 104, 105,
    // 107 and then -1 three times, for positions 0, 3 and 6.
    for (int i = 2; i < count; ++i)
      if (i % 3 != 0) expected.push_back(100 + i);
    for (int i = 0; i < count; i += 3) expected.push_back(-1);
    EXPECT_EQ(ids, expected);
    EXPECT_THROW(moved.Item(moved.Count()), std::out_of_range);
  }
}

TEST(ScanConditions, AnalysisTakesComparisonsOutAndReleaseGivesThemBack) {
  TestComparison a("A", "=", 5), b("B", ">", 3), like("C", " LIKE ", 0);
  TestExpression e;
  e.And(&a);
  e.And(&b);
  e.And(&like);
  TKRBIndexDefs defs;
  AddIndex(defs, 10, "a", false);
  AddIndex(defs, 11, "B", false);
  TKRBScanSearchConditionArray array;
  array.AddExpression(&e);
  TKRBScanAnalysisList list;
  array.AnalyseExpressions(defs, list);
  // The expression condition stays at position 0, and the two index conditions follow in the order
  // of their comparisons.
  ASSERT_EQ(array.Count(), 3);
  EXPECT_EQ(array.Item(0).Expression, &e);
  EXPECT_EQ(array.Item(1).Kind, sckEqual);
  EXPECT_EQ(array.Item(1).IndexID, 10);
  EXPECT_EQ(Key(array.Item(1)), 5);
  EXPECT_EQ(array.Item(2).Kind, sckGreater);
  EXPECT_EQ(array.Item(2).IndexID, 11);
  // Only the LIKE comparison is left, since its operator has no index kind. The search would
  // otherwise test the other two twice.
  EXPECT_EQ(e.Text(), "C LIKE 0");
  EXPECT_EQ(list.size(), 2u);
  TKRBScanSearchConditionArray::ReleaseAnalysis(list);
  // The restored comparisons follow the one that stayed, in the order of the entries.
  EXPECT_EQ(e.Text(), "C LIKE 0 AND A=5 AND B>3");
}

TEST(ScanConditions, DescendingIndexExchangesTheBounds) {
  TestComparison ge("A", ">=", 10);
  TestExpression e;
  e.And(&ge);
  TKRBIndexDefs defs;
  AddIndex(defs, 1, "A", true);
  TKRBScanSearchConditionArray array;
  array.AddExpression(&e);
  TKRBScanAnalysisList list;
  array.AnalyseExpressions(defs, list);
  EXPECT_EQ(array.Item(1).Kind, sckLessOrEqual);
  // The expression's one comparison was taken, so it is empty until the release, though its
  // condition is still in the array.
  EXPECT_TRUE(e.IsEmpty());
  TKRBScanSearchConditionArray::ReleaseAnalysis(list);
  EXPECT_FALSE(e.IsEmpty());
}

TEST(ScanConditions, ReleaseStopsAtAnIncompleteEntry) {
  TestComparison a("A", "=", 1);
  TestExpression e;
  struct Case { bool expr, comparison, key; int code; };
  const Case cases[] = {{false, true, true, 20060}, {true, false, true, 20061}, {true, true, false, 20062}};
  for (const auto& c : cases) {
    TKRBScanAnalysisList list;
    // Each case leaves out one of the three pointers. The refused entry stays in the list, and its
    // key buffer, where there is one, is freed when the list goes out of scope.
    list.push_back(std::make_unique<TKRBScanAnalysisEntry>(c.key ? MemoryManager().GetMem(4) : nullptr,
                                                           c.comparison ? &a : nullptr,
                                                           c.expr ? &e : nullptr));
    try {
      TKRBScanSearchConditionArray::ReleaseAnalysis(list);
      FAIL();
    } catch (const EKRBException& ex) {
      EXPECT_EQ(ex.NativeError(), c.code);
    }
  }
}

TEST(ScanConditions, ConditionHolds) {
  struct Case { uint8_t kind; bool less, equal, greater; };
  const Case cases[] = {{sckEqual, false, true, false},      {sckLess, true, false, false},
                        {sckGreater, false, false, true},    {sckLessOrEqual, true, true, false},
                        {sckGreaterOrEqual, false, true, true}, {sckExpression, false, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ConditionHolds(c.kind, -1), c.less) << int(c.kind);
    EXPECT_EQ(ConditionHolds(c.kind, 0), c.equal) << int(c.kind);
    EXPECT_EQ(ConditionHolds(c.kind, 1), c.greater) << int(c.kind);
  }
}

// The merge table checked against its meaning: on single-column integer keys, the outcome
// must describe exactly the intersection of the two conditions.
TEST(ScanConditions, MergeTableAgreesWithTheIntersection) {
  using O = TKRBMergeOutcome;
  for (uint8_t p = 1; p <= 5; ++p)
    for (uint8_t q = 1; q <= 5; ++q)
      for (int pk = 4; pk <= 6; ++pk) {
        // Q's key stays at 5 while P's runs from 4 to 6, so each pair of kinds meets c = -1, 0 and
        // 1.
        const int qk = 5;
        const int c = pk < qk ? -1 : pk > qk ? 1 : 0;
        const O o = MergeConditionKinds(p, q, c, 1, 1);
        // Keys 2 to 8 reach below and above both condition keys and include them, so a wrong
        // outcome shows at some key.
        for (int key = 2; key <= 8; ++key) {
          // The difference has the sign ConditionHolds expects: the record's key compared with the
          // condition's key.
          const bool both = ConditionHolds(p, key - pk) && ConditionHolds(q, key - qk);
          switch (o) {
            case O::Impossible: EXPECT_FALSE(both) << int(p) << int(q) << pk << " key " << key; break;
            case O::TakeP: EXPECT_EQ(both, ConditionHolds(p, key - pk)) << int(p) << int(q) << pk; break;
            case O::TakeQ: EXPECT_EQ(both, ConditionHolds(q, key - qk)) << int(p) << int(q) << pk; break;
            case O::TakeShort:
            // Both counts are 1 here, and on equal counts the short and the long outcome leave P
            // as it is.
            case O::TakeLong: EXPECT_EQ(both, ConditionHolds(p, key - pk)) << int(p) << int(q) << pk; break;
            case O::TakeLongEqual: EXPECT_EQ(both, key == pk) << int(p) << int(q) << pk; break;
            // Keep makes no claim about the intersection, so there is nothing to compare.
            case O::Keep: break;
          }
        }
      }
}

TEST(ScanConditions, MergeConditionsAppliesTheOutcome) {
  int32_t five = 5, three = 3;
  auto compare = [](const void* a, const void* b, int32_t) {
    int32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return x < y ? -1 : x > y ? 1 : 0;
  };
  TKRBScanSearchCondition start_above_5, below_3;
  start_above_5.Kind = sckGreater;
  start_above_5.KeyBuffer = &five;
  start_above_5.KeyFieldCount = 1;
  start_above_5.IndexID = 1;
  below_3 = start_above_5;
  below_3.Kind = sckLess;
  below_3.KeyBuffer = &three;
  bool merged, impossible;
  // Key 5 against key 3 gives c = 1, and ">" with "<" is impossible from c = 0 upwards.
  MergeConditions(start_above_5, below_3, compare, merged, impossible);
  EXPECT_TRUE(impossible);

  // These copies still start from key 5, because an impossible outcome returns before P is
  // changed.
  TKRBScanSearchCondition at_least_5 = start_above_5, at_most_5 = start_above_5;
  at_least_5.Kind = sckGreaterOrEqual;
  at_most_5.Kind = sckLessOrEqual;
  // Equal keys and equal counts under ">=" and "<=" leave one value, so P becomes "= 5".
  MergeConditions(at_least_5, at_most_5, compare, merged, impossible);
  EXPECT_TRUE(merged);
  EXPECT_FALSE(impossible);
  EXPECT_EQ(at_least_5.Kind, sckEqual);

  TKRBScanSearchCondition expression;
  expression.IndexID = 1;
  MergeConditions(expression, at_most_5, compare, merged, impossible);
  // The call before had set merged to true, so this also shows that the flag is cleared before the
  // early return for a condition without a key.
  EXPECT_FALSE(merged);
}

}  // namespace
}  // namespace krb
