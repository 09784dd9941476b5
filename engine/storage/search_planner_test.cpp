// The search planner answers exactly what a full scan answers: random data, random
// conjunctions of comparisons, every cursor order, collected sets and first/last matches.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/base/krb_exception.h"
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

  std::vector<std::int32_t> Walk(TKRBExpression* filter) {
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
  const char* ops[] = {"=", "<", ">", "<>", "<=", ">="};
  const char* orders[] = {"", "IA", "IB", "IAB", "IC"};
  for (int round = 0; round < 150; ++round) {
    const int parts = 1 + static_cast<int>(rng() % 3);
    std::string text;
    for (int p = 0; p < parts; ++p) {
      const std::string op = ops[rng() % 6];
      const int which = static_cast<int>(rng() % 3);
      if (!text.empty()) text += " AND ";
      if (which == 2) {
        const std::string v = std::string(1, static_cast<char>('a' + rng() % 6)) + std::to_string(rng() % 9);
        text += "C " + op + " '" + v + "'";
      } else {
        // Constants on either side; a negative one is a negation, which no index takes.
        const int v = static_cast<int>(rng() % (which == 0 ? 42 : 27)) - 1;
        const std::string field = which == 0 ? "A" : "B";
        text += rng() % 2 ? field + " " + op + " " + std::to_string(v) : std::to_string(v) + " " + op + " " + field;
      }
    }
    auto expression = NewExpression();
    expression->ParseFilter(cursor.get(), text, false, false);
    TKRBExpression& filter = *expression;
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
  auto Filter = [&](const char* text) {
    auto e = NewExpression();
    e->ParseFilter(cursor.get(), text, false, false);
    return e;
  };
  auto too_long = Filter("C = 'abcdefghij'");
  EXPECT_TRUE(Walk(too_long.get()).empty());
  auto contradiction = Filter("A > 5 AND A < 3");
  EXPECT_TRUE(Walk(contradiction.get()).empty());
  // The bounds collapse into one equality.
  auto point = Filter("A >= 5 AND A <= 5");
  auto equal = Filter("A = 5");
  EXPECT_EQ(Walk(point.get()), Walk(equal.get()));
  EXPECT_FALSE(Walk(equal.get()).empty());
}

}  // namespace
}  // namespace krb
