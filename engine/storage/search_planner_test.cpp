// The search planner answers exactly what a full scan answers: random data, random
// conjunctions of comparisons, BETWEEN ranges, every cursor order, collected sets read both
// ways, first/last matches, and a record set kept in step with edits.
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
    AddField(fields, "D", aftDouble);
    AddField(fields, "E", aftLargeInt);
    TKRBIndexDefs indexes;
    AddIndex(indexes, "IA", {"A"});
    AddIndex(indexes, "IB", {"B"})->GetColumn(0).Descending = true;
    AddIndex(indexes, "IAB", {"A", "B"});
    AddIndex(indexes, "IC", {"C"});
    AddIndex(indexes, "ID", {"D"})->GetColumn(0).Descending = true;
    AddIndex(indexes, "IE", {"E"});
    TKRBConstraintDefs constraints;
    cursor = CreateAndOpen(*session, "T", fields, indexes, constraints);
    std::mt19937 rng(20261213);
    for (int i = 0; i < 400; ++i) {
      cursor->StartNewRecord();
      if (rng() % 10 != 0) {
        const int a = static_cast<int>(rng() % 40);
        cursor->SetField("A", *Int(a));
        // D and E follow A: a quarter of it, and beyond 32 bits.
        TKRBVariant d(bftDouble);
        d.SetAsDouble(a / 4.0);
        cursor->SetField("D", d);
        cursor->SetField("E", *Int(a * std::int64_t{100'000'000}));
      }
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

  // The records of the cursor's order for which the filter holds, tested one by one.
  std::vector<std::int32_t> FullScan(TKRBExpression& filter) {
    std::vector<std::int32_t> ids;
    cursor->SetBOF();
    while (cursor->GetRecord(grmNext) == grrRead) {
      filter.SetRecordBuffer(cursor->CurrentBuffer);
      if (filter.GetBooleanResult()) ids.push_back(cursor->RecordID.PageNo);
    }
    return ids;
  }

  // The filtered cursor read backwards from its end, in reading order.
  std::vector<std::int32_t> WalkBack() {
    std::vector<std::int32_t> ids;
    cursor->SetEOF();
    while (cursor->GetRecord(grmPrior) == grrRead) ids.insert(ids.begin(), cursor->RecordID.PageNo);
    return ids;
  }

  std::unique_ptr<TKRBExpression> Filter(const std::string& text) {
    auto e = NewExpression();
    e->ParseFilter(cursor.get(), text, false, false);
    return e;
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
    auto expression = Filter(text);
    TKRBExpression& filter = *expression;
    for (const char* order : orders) {
      cursor->SetIndexName(order);
      const std::vector<std::int32_t> expected = FullScan(filter);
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

// A range read of an index (BETWEEN or two bounds on its leading column) finds the rows and the
// order of the full scan, read forwards and backwards, with record numbers: NULLs, a descending
// index, texts (BETWEEN ignores case), and constants of another type than the column's.
TEST_F(SearchPlannerTest, RangesAnswerAsTheFullScanBothWays) {
  const char* cases[] = {
      "A BETWEEN 5 AND 20",
      "A BETWEEN 20 AND 5",
      "A BETWEEN 7 AND 7",
      "A BETWEEN -3 AND 100",
      "A BETWEEN 4.5 AND 9.5",
      "A BETWEEN 5 AND 3000000000",
      "A NOT BETWEEN 10 AND 30",
      "NOT A BETWEEN 10 AND 30",
      "A BETWEEN 10 AND 30 AND A >= 15",
      "A BETWEEN 10 AND 30 AND C > 'c'",
      "A BETWEEN B AND 30",
      "10 BETWEEN A AND B",
      "B BETWEEN 3 AND 12",
      "B BETWEEN 3 AND 12 AND A BETWEEN 10 AND 30",
      "A >= 5 AND A <= 30",
      "A > 5 AND A < 30",
      "30 > A AND 5 <= A",
      "B > 3 AND B <= 20",
      "C BETWEEN 'B' AND 'd5'",
      "C >= 'b' AND C < 'e'",
      "D BETWEEN 1.25 AND 7",
      "D BETWEEN 2 AND 2.5",
      "D > 1 AND D <= 6.5",
      "E BETWEEN 500000000 AND 2000000000",
      "E BETWEEN 1.5 AND 3000000000",
      "E BETWEEN 100000000 AND 3000000000",
      "E >= 700000000 AND E < 3100000000",
  };
  for (const char* text : cases) {
    auto filter = Filter(text);
    for (const char* order : {"", "IA", "IB", "IAB", "IC", "ID", "IE"}) {
      cursor->SetIndexName(order);
      const std::vector<std::int32_t> expected = FullScan(*filter);
      cursor->FilterExpression = filter.get();
      cursor->ResetRecordBitmap();
      std::vector<std::int32_t> forward;
      cursor->SetBOF();
      while (cursor->GetRecord(grmNext) == grrRead) {
        forward.push_back(cursor->RecordID.PageNo);
        EXPECT_EQ(cursor->GetRecNo(), static_cast<std::int64_t>(forward.size())) << text << " order " << order;
      }
      EXPECT_EQ(forward, expected) << text << " order " << order;
      EXPECT_EQ(WalkBack(), expected) << text << " order " << order;
      cursor->FilterExpression = nullptr;
      cursor->ResetRecordBitmap();
    }
  }
}

// Inserts, updates and deletes through a filtered cursor keep its record set in step: read on
// from where the edit left the cursor, both ways, it holds what a fresh full scan finds.
TEST_F(SearchPlannerTest, RecordSetFollowsEditsThroughTheCursor) {
  auto filter = Filter("A BETWEEN 5 AND 20");
  cursor->SetIndexName("IA");
  cursor->FilterExpression = filter.get();
  cursor->ResetRecordBitmap();
  const auto set_a = [&](int a, bool insert) {
    cursor->SetField("A", *Int(a));
    cursor->PostRecord(insert);
    ASSERT_EQ(cursor->Status, 0) << cursor->LastError;
  };
  cursor->SetBOF();
  for (int i = 0; i < 10; ++i) ASSERT_EQ(cursor->GetRecord(grmNext), grrRead);
  cursor->BeginEdit();
  set_a(12, false);  // moves within the range
  ASSERT_EQ(cursor->GetRecord(grmNext), grrRead);
  cursor->BeginEdit();
  set_a(30, false);  // leaves the range
  ASSERT_EQ(cursor->GetRecord(grmNext), grrRead);
  cursor->DeleteRecord();
  cursor->StartNewRecord();
  set_a(5, true);  // joins at the start
  cursor->StartNewRecord();
  set_a(20, true);  // joins at the end
  cursor->StartNewRecord();
  set_a(40, true);  // stays out
  cursor->SetEOF();
  ASSERT_EQ(cursor->GetRecord(grmPrior), grrRead);
  cursor->DeleteRecord();  // the last one
  std::vector<std::int32_t> forward;
  cursor->SetBOF();
  while (cursor->GetRecord(grmNext) == grrRead) forward.push_back(cursor->RecordID.PageNo);
  const std::vector<std::int32_t> backward = WalkBack();
  cursor->FilterExpression = nullptr;
  cursor->ResetRecordBitmap();
  const std::vector<std::int32_t> expected = FullScan(*filter);
  EXPECT_EQ(forward, expected);
  EXPECT_EQ(backward, expected);
  EXPECT_GT(expected.size(), 50u);
}

TEST_F(SearchPlannerTest, ImpossibleSearchesAreAnsweredWithoutReading) {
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
