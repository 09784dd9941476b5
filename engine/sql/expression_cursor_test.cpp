// Expressions bound to a cursor of a memory table: filters from text, Locate, the index
// analysis that lends comparisons to a scan, and the impossible equality.
#include <gtest/gtest.h>

#include "engine/foundation/scan_conditions.h"
#include "engine/sql/expression_test_util.h"
#include "engine/sql/sql_test_util.h"
#include "engine/storage/table_test_support.h"

namespace krb {
namespace {

using namespace testing_support;
using sqltest::RaisesEngineError;
using sqltest::Tree;

class ExpressionCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSQLExpressions();
    session = MemorySession(FreshName("EXPR"));
    TKRBFieldDefs fields;
    TKRBIndexDefs indexes;
    TKRBConstraintDefs constraints;
    AddField(fields, "X", aftInteger);
    AddField(fields, "N", aftVarchar, 10);
    AddIndex(indexes, "IX", {"X"});
    cursor = CreateAndOpen(*session, FreshName("T"), fields, indexes, constraints);
    const struct {
      int x;
      const char* n;
    } rows[] = {{1, "Meier"}, {3, "meier"}, {5, "Meister"}, {7, ""}, {9, "Zander"}, {-1, "Abel"}};
    for (const auto& r : rows) {
      cursor->BeginInsert();
      if (r.x >= 0) cursor->SetField("X", *Int(r.x));
      else cursor->SetFieldNull("X");
      if (*r.n) cursor->SetField("N", *Text(r.n));
      else cursor->SetFieldNull("N");
      cursor->PostRecord(true);
      ASSERT_EQ(cursor->Status, 0) << cursor->LastError;
    }
  }

  // The N of every record the filter lets through, in physical order ("-" for NULL).
  std::string Filtered(TKRBExpression* filter) {
    cursor->SetFilterExpression(filter);
    std::string out;
    cursor->SetBOF();
    while (cursor->GetRecord(grmNext) == grrRead) {
      TKRBVariant n;
      cursor->GetField("N", n);
      out += (out.empty() ? "" : ",") + (n.IsNull() ? std::string("-") : n.AsString());
    }
    cursor->SetFilterExpression(nullptr);
    return out;
  }

  std::string Filter(const std::string& text, bool case_insensitive = false, bool partial = true) {
    TKRBSQLExpression e;
    e.ParseFilter(cursor.get(), text, case_insensitive, partial);
    return Filtered(&e);
  }

  // Each record's truth value, evaluated directly on its buffer.
  std::string Truths(TKRBSQLExpression& e) {
    std::string out;
    cursor->SetBOF();
    while (cursor->GetRecord(grmNext) == grrRead) {
      e.SetRecordBuffer(cursor->CurrentBuffer);
      out += e.GetBooleanResult() ? 'T' : 'F';
    }
    return out;
  }

  std::unique_ptr<TKRBLocalSession> session;
  std::unique_ptr<TKRBLocalCursor> cursor;
};

TEST_F(ExpressionCursorTest, FiltersFromText) {
  struct Case {
    const char* text;
    bool case_insensitive;
    bool partial;
    const char* names;
  } cases[] = {
      {"X >= 3 AND X < 9", false, true, "meier,Meister,-"},
      {"N = 'Mei*'", false, true, "Meier,Meister"},
      {"N = 'Mei*'", true, true, "Meier,meier,Meister"},
      {"N = 'Mei*'", false, false, ""},
      {"N = 'meier'", true, true, "Meier,meier"},
      {"N LIKE 'M%r'", false, true, "Meier,Meister"},
      {"N = ''", false, true, "-"},
      {"X IS NULL OR N IS NULL", false, true, "-,Abel"},
      {"X <> 5", false, true, "Meier,meier,-,Zander,Abel"},
      {"x in (1, 9) and not n like 'Z%'", false, true, "Meier"},
      {"LENGTH(N) > 5", false, true, "Meister,Zander"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Filter(c.text, c.case_insensitive, c.partial), c.names) << c.text << " " << c.case_insensitive;
}

TEST_F(ExpressionCursorTest, FilterErrors) {
  EXPECT_TRUE(RaisesEngineError([&] { Filter("  "); }, 30119, "Blank SQL command"));
  EXPECT_TRUE(RaisesEngineError([&] { Filter("Y = 1"); }, 30115, "Field 'Y' not found"));
  EXPECT_TRUE(RaisesEngineError([&] { Filter("X = :p"); }, 30358));
  EXPECT_TRUE(RaisesEngineError([&] { Filter("X = 1 N"); }, 30088,
                                "End of expression expected, but 'N' found at line 1, column 7"));
}

TEST_F(ExpressionCursorTest, LocateThroughTheCursor) {
  auto mei = Text("Mei");
  auto meier = Text("meier");
  auto three = Int(3);
  EXPECT_TRUE(cursor->Locate({"N"}, {mei.get()}, true, false));
  TKRBVariant n;
  cursor->GetField("N", n);
  EXPECT_EQ(n.AsString(), "Meier");
  EXPECT_FALSE(cursor->Locate({"N"}, {mei.get()}, false, false));
  EXPECT_TRUE(cursor->Locate({"N", "X"}, {meier.get(), three.get()}, false, false));
  cursor->GetField("X", n);
  EXPECT_EQ(n.AsInteger(), 3);
  // A NULL key value finds the record whose field is NULL.
  TKRBVariant null_value(bftString);
  EXPECT_TRUE(cursor->Locate({"N"}, {&null_value}, false, false));
  cursor->GetField("X", n);
  EXPECT_EQ(n.AsInteger(), 7);
  EXPECT_TRUE(RaisesEngineError([&] { cursor->Locate({"N", "X"}, {mei.get()}, false, false); }, 30112,
                                "Count of FieldNames (2) not equal counts of KeyValues (1)"));
}

TEST_F(ExpressionCursorTest, LocateConditionShape) {
  auto a = Text("Mei");
  auto b = Int(2);
  TKRBSQLExpression e;
  e.InitLocate(cursor.get(), SplitFieldNames(" n ; X"), {a.get(), b.get()}, true, true);
  EXPECT_EQ(Tree(e.Root.get()), "AND(=(N,Mei:String),=(X,2:Int64))");
  auto* first = dynamic_cast<TKRBExprNodeComparison*>(e.Root->Child(0));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->Partial);
  EXPECT_TRUE(first->CaseInsensitive);
  EXPECT_FALSE(first->NullsDistinct);
}

// Comparisons with constants on an index's first column become scan conditions and leave the
// tree; given back, the expression evaluates exactly as before.
TEST_F(ExpressionCursorTest, IndexAnalysisLendsAndGivesBack) {
  struct Case {
    const char* filter;
    const char* column;
    bool descending;
    bool nocase_index;
    bool case_insensitive;
    const char* kinds;  // kind of each scan condition (a range adds the NULL bound)
    const char* left;   // what stays in the tree while lent
  } cases[] = {
      {"5 < X AND X <= 7 AND X <> 3 AND N = 'a'", "X", false, false, false, "3 3 4 3",
       "AND(<>(X,3:Integer),=(N,a:String))"},
      {"X > 5", "X", true, false, false, "2 2", "<none>"},
      {"X = 5", "X", true, false, false, "1", "<none>"},
      {"7 >= X", "x", false, false, false, "4 3", "<none>"},
      {"X = NULL", "X", false, false, false, "", "IS NULL(X,NULL)"},
      {"N = 'Meier'", "N", false, false, false, "1", "<none>"},
      {"N = 'Meier'", "N", false, true, false, "", "=(N,Meier:String)"},
      {"N = 'Meier'", "N", false, true, true, "1", "<none>"},
      {"N = 'Mei*'", "N", false, false, false, "", "=(N,Mei:String)"},
      {"X = 1 OR X = 3", "X", false, false, false, "", "OR(=(X,1:Integer),=(X,3:Integer))"},
  };
  for (const auto& c : cases) {
    TKRBIndexDefs defs;
    TKRBIndexDef* index = AddIndex(defs, "I", {c.column});
    index->GetColumn(0).Descending = c.descending;
    index->GetColumn(0).CaseInsensitive = c.nocase_index;
    index->ObjectID = 77;
    TKRBSQLExpression e;
    e.ParseFilter(cursor.get(), c.filter, c.case_insensitive, true);
    const std::string before = Truths(e);
    TKRBScanSearchConditionArray conditions;
    TKRBScanAnalysisList lent;
    e.AnalyseForIndexes(defs, conditions, lent);
    std::string kinds;
    for (std::int32_t i = 0; i < conditions.Count(); ++i) {
      kinds += (i ? " " : "") + std::to_string(conditions.Item(i).Kind);
      EXPECT_EQ(conditions.Item(i).IndexID, 77);
      EXPECT_EQ(conditions.Item(i).KeyFieldCount, 1);
    }
    EXPECT_EQ(kinds, c.kinds) << c.filter;
    EXPECT_EQ(Tree(e.Root.get()), c.left) << c.filter;
    TKRBScanSearchConditionArray::ReleaseAnalysis(lent);
    EXPECT_EQ(Truths(e), before) << c.filter;
  }
}

TEST_F(ExpressionCursorTest, ScansThroughTheTableUseTheRealExpression) {
  cursor->SetIndexName("IX");
  EXPECT_EQ(Filter("X >= 3 AND X <= 7"), "meier,Meister,-");
  EXPECT_EQ(Filter("X > 1 AND X < 9 AND N LIKE 'M%'"), "Meister");
  EXPECT_EQ(Filter("X > 100"), "");
}

TEST_F(ExpressionCursorTest, OverlongTextEquality) {
  struct Case {
    const char* filter;
    bool impossible;
  } cases[] = {
      {"N = '123456789012345'", true},
      {"'123456789012345' = N", true},
      {"N = '1234567890'", false},
      {"N < '123456789012345'", false},
      {"X = 1 AND N = '123456789012345'", true},
      {"X = 1 OR N = '123456789012345'", false},
  };
  for (const auto& c : cases) {
    TKRBSQLExpression e;
    e.ParseFilter(cursor.get(), c.filter, false, false);
    EXPECT_EQ(e.HasImpossibleEquality(), c.impossible) << c.filter;
  }
}

}  // namespace
}  // namespace krb
