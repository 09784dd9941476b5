// The search planner answers exactly what a full scan answers: random data, random
// conjunctions of comparisons, every cursor order, collected sets and first/last matches.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/foundation/krb_exception.h"
#include "engine/storage/simple_expression.h"
#include "engine/storage/table_test_support.h"

namespace krb {
namespace {

using namespace krb::testing_support;

class SearchPlannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = MemorySession(FreshName("PLAN"));
    TKRBFieldDefs fields;
    AddField(fields, "A", aftInteger);
    AddField(fields, "B", aftInteger);
    AddField(fields, "C", aftVarchar, 8);
    TKRBIndexDefs indexes;
    AddIndex(indexes, "IA", {"A"});
    AddIndex(indexes, "IB", {"B"})->GetColumn(0).Descending = true;
    AddIndex(indexes, "IAB", {"A", "B"});
    AddIndex(indexes, "IC", {"C"});
    TKRBConstraintDefs constraints;
    cursor = CreateAndOpen(*session, "T", fields, indexes, constraints);
    std::mt19937 rng(20261213);
    for (int i = 0; i < 400; ++i) {
      cursor->StartNewRecord();
      if (rng() % 10 != 0) cursor->SetField("A", *Int(static_cast<int>(rng() % 40)));
      cursor->SetField("B", *Int(static_cast<int>(rng() % 25)));
      cursor->SetField("C", *Text(std::string(1, static_cast<char>('a' + rng() % 6)) + std::to_string(rng() % 9)));
      cursor->PostRecord(true);
      ASSERT_EQ(cursor->Status, 0) << cursor->LastError;
    }
    // Some deletes, so physical order has holes.
    cursor->SetBOF();
    for (int i = 0; i < 400 && cursor->GetRecord(grmNext) == grrRead; ++i)
      if (i % 7 == 3) cursor->DeleteRecord();
  }

  std::vector<std::int32_t> Walk(TKRBSimpleExpression* filter) {
    // The filter stays the test's: it is lent to the cursor, not handed over.
    cursor->FilterExpression = filter;
    cursor->ResetRecordBitmap();
    std::vector<std::int32_t> ids;
    cursor->SetBOF();
    while (cursor->GetRecord(grmNext) == grrRead) ids.push_back(cursor->RecordID.PageNo);
    cursor->FilterExpression = nullptr;
    cursor->ResetRecordBitmap();
    return ids;
  }

  std::unique_ptr<TKRBLocalSession> session;
  std::unique_ptr<TKRBLocalCursor> cursor;
};

TEST_F(SearchPlannerTest, AnswersEqualAFullScan) {
  std::mt19937 rng(7);
  const TKRBCompareOp ops[] = {TKRBCompareOp::Equal,    TKRBCompareOp::Less,          TKRBCompareOp::Greater,
                               TKRBCompareOp::NotEqual, TKRBCompareOp::LessOrEqual,   TKRBCompareOp::GreaterOrEqual};
  const char* orders[] = {"", "IA", "IB", "IAB", "IC"};
  for (int round = 0; round < 150; ++round) {
    TKRBSimpleExpression filter(&cursor->FieldDefs);
    const int parts = 1 + static_cast<int>(rng() % 3);
    std::string text;
    for (int p = 0; p < parts; ++p) {
      const TKRBCompareOp op = ops[rng() % 6];
      const int which = static_cast<int>(rng() % 3);
      if (which == 2) {
        const std::string v = std::string(1, static_cast<char>('a' + rng() % 6)) + std::to_string(rng() % 9);
        filter.AddComparison("C", op, *Text(v));
        text += " C" + std::to_string(static_cast<int>(op)) + v;
      } else {
        const int v = static_cast<int>(rng() % (which == 0 ? 42 : 27)) - 1;
        filter.AddComparison(which == 0 ? "A" : "B", op, *Int(v));
        text += std::string(which == 0 ? " A" : " B") + std::to_string(static_cast<int>(op)) + ":" + std::to_string(v);
      }
    }
    for (const char* order : orders) {
      cursor->SetIndexName(order);
      // The full scan: every record in the cursor's order, tested one by one.
      std::vector<std::int32_t> expected;
      cursor->SetBOF();
      while (cursor->GetRecord(grmNext) == grrRead) {
        filter.SetRecordBuffer(cursor->CurrentBuffer);
        if (filter.GetBooleanResult()) expected.push_back(cursor->RecordID.PageNo);
      }
      EXPECT_EQ(Walk(&filter), expected) << text << " order " << order;
      // The first and the last match without collecting.
      cursor->SetBOF();
      const bool first = cursor->Table()->FindFirstByExpression(*cursor, &filter, true, true);
      ASSERT_EQ(first, !expected.empty()) << text << " order " << order;
      if (first) {
        EXPECT_EQ(cursor->RecordID.PageNo, expected.front()) << text << " order " << order;
      }
      const bool last = cursor->Table()->FindFirstByExpression(*cursor, &filter, false, true);
      if (last) {
        EXPECT_EQ(cursor->RecordID.PageNo, expected.back()) << text << " order " << order;
      }
      // From a position in the middle: the next match after it.
      if (expected.size() >= 2) {
        cursor->Bof = cursor->Eof = false;
        cursor->RecordID = TKRBRecordID{expected[0], 0};
        ASSERT_TRUE(cursor->Table()->FindFirstByExpression(*cursor, &filter, true, false)) << text << " " << order;
        EXPECT_EQ(cursor->RecordID.PageNo, expected[1]) << text << " order " << order;
      }
    }
  }
}

TEST_F(SearchPlannerTest, ImpossibleSearchesAreAnsweredWithoutReading) {
  TKRBSimpleExpression too_long(&cursor->FieldDefs);
  too_long.AddComparison("C", TKRBCompareOp::Equal, *Text("abcdefghij"));
  EXPECT_TRUE(Walk(&too_long).empty());
  TKRBSimpleExpression contradiction(&cursor->FieldDefs);
  contradiction.AddComparison("A", TKRBCompareOp::Greater, *Int(5));
  contradiction.AddComparison("A", TKRBCompareOp::Less, *Int(3));
  EXPECT_TRUE(Walk(&contradiction).empty());
  // The bounds collapse into one equality.
  TKRBSimpleExpression point(&cursor->FieldDefs);
  point.AddComparison("A", TKRBCompareOp::GreaterOrEqual, *Int(5));
  point.AddComparison("A", TKRBCompareOp::LessOrEqual, *Int(5));
  TKRBSimpleExpression equal(&cursor->FieldDefs);
  equal.AddComparison("A", TKRBCompareOp::Equal, *Int(5));
  EXPECT_EQ(Walk(&point), Walk(&equal));
  EXPECT_FALSE(Walk(&equal).empty());
}

}  // namespace
}  // namespace krb
