// Expressions bound to a cursor of a memory table: filters from text, Locate, the index
// analysis that lends comparisons to a scan, and the impossible equality.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/foundation/scan_conditions.h"
#include "engine/sql/expression_test_util.h"
#include "engine/sql/sql_test_util.h"
#include "engine/storage/table_test_support.h"

namespace krb {
namespace {

using namespace testing_support;
using sqltest::RaisesEngineError;
using sqltest::Tree;

// Each test gets a fresh memory table of six records: X runs 1, 3, 5, 7, 9 and NULL, and N is NULL
// in the record with X = 7. Expected name lists follow the order of insertion.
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
      // A negative x and an empty n in the list above stand for NULL.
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
    cursor->FilterExpression = filter;  // lent, not handed over
    cursor->ResetRecordBitmap();
    std::string out;
    cursor->SetBOF();
    while (cursor->GetRecord(grmNext) == grrRead) {
      TKRBVariant n;
      cursor->GetField("N", n);
      out += (out.empty() ? "" : ",") + (n.IsNull() ? std::string("-") : n.AsString());
    }
    // The expression belongs to the caller and may end right after this call, so the cursor must
    // not keep the pointer.
    cursor->FilterExpression = nullptr;
    cursor->ResetRecordBitmap();
    return out;
  }

  // Partial is on by default, so a trailing star in a constant matches a prefix unless a test
  // turns it off.
  std::string Filter(const std::string& text, bool case_insensitive = false, bool partial = true) {
    TKRBSQLExpression e;
    e.ParseFilter(cursor.get(), text, case_insensitive, partial);
    return Filtered(&e);
  }

  // Each record's truth value, evaluated directly on its buffer.
  std::string Truths(TKRBSQLExpression& e) {
    // Gives one letter per record in physical order: "X >= 3 AND X < 9" gives FTTTFF. This method
    // sets no filter on the cursor, so records that fail are read as well.
    std::string out;
    cursor->SetBOF();
    while (cursor->GetRecord(grmNext) == grrRead) {
      // The expression reads its fields from this buffer, so it has to be set after each
      // GetRecord.
      e.SetRecordBuffer(cursor->CurrentBuffer);
      out += e.GetBooleanResult() ? 'T' : 'F';
    }
    return out;
  }

  // Declared before the cursor so that it is destroyed after it: members go in reverse order.
  std::unique_ptr<TKRBLocalSession> session;
  std::unique_ptr<TKRBLocalCursor> cursor;
};

// The constant 'Mei*' covers the flags: by prefix it finds Meier and Meister, without regard to
// case also meier, and with partial off nothing matches. NULL has its own rules here: N = '' finds
// the record whose N is NULL, and X <> 5 keeps Abel, whose X is NULL.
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
  // The second flag allows a prefix: Mei finds Meier with it and nothing without it.
  EXPECT_TRUE(cursor->Locate({"N"}, {mei.get()}, {false, true}));
  TKRBVariant n;
  cursor->GetField("N", n);
  EXPECT_EQ(n.AsString(), "Meier");
  EXPECT_FALSE(cursor->Locate({"N"}, {mei.get()}, {false, false}));
  // Both keys must match in one record: meier with X = 3 is the second record, while Meier has X =
  // 1.
  EXPECT_TRUE(cursor->Locate({"N", "X"}, {meier.get(), three.get()}, {false, false}));
  cursor->GetField("X", n);
  EXPECT_EQ(n.AsInteger(), 3);
  // A NULL key value finds the record whose field is NULL.
  TKRBVariant null_value(bftString);
  EXPECT_TRUE(cursor->Locate({"N"}, {&null_value}, {false, false}));
  cursor->GetField("X", n);
  EXPECT_EQ(n.AsInteger(), 7);
  EXPECT_TRUE(RaisesEngineError([&] { cursor->Locate({"N", "X"}, {mei.get()}, {false, false}); }, 30112,
                                "Count of FieldNames (2) not equal counts of KeyValues (1)"));
}

TEST_F(ExpressionCursorTest, LocateConditionShape) {
  auto a = Text("Mei");
  auto b = Int(2);
  TKRBSQLExpression e;
  // Field names are split at the semicolon and trimmed, and the tree shows them as the cursor's
  // columns are named, so n becomes N.
  e.InitLocate(cursor.get(), SplitLocateFieldNames(" n ; X"), {a.get(), b.get()}, true, true);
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
  // Each range comparison yields two conditions, its own bound and the NULL bound, so the two
  // ranges of the first case give four; an equality gives one. What cannot serve the index stays
  // in the tree: <>, conditions on another column, a prefix match, an OR, and a case-sensitive
  // comparison when the index ignores case. X = NULL is rewritten as IS NULL and stays too.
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
    // The number is arbitrary; it is there to be recognised as IndexID in each condition.
    index->ObjectID = 77;
    TKRBSQLExpression e;
    e.ParseFilter(cursor.get(), c.filter, c.case_insensitive, true);
    // Taken before the analysis, while the tree is whole, as the measure for the check after the
    // release.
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
    // Must be checked before ReleaseAnalysis, which puts the lent comparisons back in the tree.
    EXPECT_EQ(Tree(e.Root.get()), c.left) << c.filter;
    TKRBScanSearchConditionArray::ReleaseAnalysis(lent);
    EXPECT_EQ(Truths(e), before) << c.filter;
  }
}

// The index keys of a filter's analysis are the expression's own buffers, lent until the
// analysis is released: an analysis of the same expression made meanwhile (a search within a
// search) builds keys of its own and leaves the lent ones as they are.
TEST_F(ExpressionCursorTest, AnAnalysisWithinAnAnalysisLeavesTheLentKeysAlone) {
  TKRBIndexDefs defs;
  AddIndex(defs, "I", {"X"})->ObjectID = 77;
  TKRBSQLExpression e;
  // 7.5 is no integer key: the range keeps its low bound only and stays in the tree.
  e.ParseFilter(cursor.get(), "X BETWEEN 2 AND 7.5", false, true);
  const auto size = static_cast<std::size_t>(cursor->RecordBufferSize);
  TKRBScanSearchConditionArray outer, inner, again;
  TKRBScanAnalysisList outer_lent, inner_lent, again_lent;
  e.AnalyseForIndexes(defs, outer, outer_lent);
  ASSERT_EQ(outer.Count(), 1);
  const auto* outer_key = static_cast<const std::uint8_t*>(outer.Item(0).KeyBuffer);
  // A copy of the bytes, since the test has to tell whether the second analysis writes into the
  // lent buffer.
  const std::vector<std::uint8_t> outer_bytes(outer_key, outer_key + size);
  e.AnalyseForIndexes(defs, inner, inner_lent);
  ASSERT_EQ(inner.Count(), 1);
  EXPECT_NE(inner.Item(0).KeyBuffer, outer.Item(0).KeyBuffer);
  EXPECT_EQ(std::vector<std::uint8_t>(outer_key, outer_key + size), outer_bytes);
  TKRBScanSearchConditionArray::ReleaseAnalysis(inner_lent);
  TKRBScanSearchConditionArray::ReleaseAnalysis(outer_lent);
  // Given back, the key buffer serves the next analysis again.
  e.AnalyseForIndexes(defs, again, again_lent);
  ASSERT_EQ(again.Count(), 1);
  EXPECT_EQ(again.Item(0).KeyBuffer, outer_key);
  TKRBScanSearchConditionArray::ReleaseAnalysis(again_lent);
}

TEST_F(ExpressionCursorTest, ScansThroughTheTableUseTheRealExpression) {
  cursor->SetIndexName("IX");
  EXPECT_EQ(Filter("X >= 3 AND X <= 7"), "meier,Meister,-");
  // The two bounds on X leave meier, Meister and the NULL name; LIKE 'M%' then keeps Meister, as
  // lower-case meier does not match.
  EXPECT_EQ(Filter("X > 1 AND X < 9 AND N LIKE 'M%'"), "Meister");
  EXPECT_EQ(Filter("X > 100"), "");
}

// N holds ten characters, so no record can equal a constant of fifteen, while one of exactly ten
// still can. An AND is impossible as soon as one part is; an OR still has its other branch, and a
// less-than comparison does not need equal lengths.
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

// ---- push-down over stand-in operators ----

namespace krb {
namespace {

using sqltest::Tree;

// A table operator over named columns, or a join of two of them.
class FakeOperator : public TKRBExprOperator {
 public:
  // Built from names it plays a table: kind_ stays empty, so JoinKind answers nullopt, and both
  // inputs are null.
  FakeOperator(std::string table, std::vector<std::string> fields) : table_(std::move(table)) {
    for (auto& f : fields) columns_.push_back({table_, std::move(f)});
  }
  FakeOperator(TKRBJoinKind kind, FakeOperator* left, FakeOperator* right) : kind_(kind), left_(left), right_(right) {
    // The right input's columns follow the left's, so with A (x, id) and B (y, aid) the join
    // numbers them 0 to 3 and B.aid is 3. The inputs are borrowed and must outlive the join.
    columns_ = left->columns_;
    columns_.insert(columns_.end(), right->columns_.begin(), right->columns_.end());
  }

  std::vector<std::int32_t> FindField(const std::string& table_name, const std::string& field_name, bool,
                                      bool) override {
    // An empty table name matches any table, so a field name found in both inputs comes back as
    // two positions. The match is case-sensitive.
    std::vector<std::int32_t> found;
    for (std::size_t i = 0; i < columns_.size(); ++i)
      if (columns_[i].second == field_name && (table_name.empty() || columns_[i].first == table_name))
        found.push_back(static_cast<std::int32_t>(i));
    return found;
  }
  // The push-down tests judge trees and names, so a constant is enough for the value.
  void GetFieldValue(std::int32_t, TKRBVariant& value) override { value.SetAsInteger(0); }
  std::uint8_t ColumnDataType(std::int32_t) override { return aftInteger; }
  std::int32_t ColumnDataSize(std::int32_t) override { return 0; }
  TKRBExprOperator* LeftInput() override { return left_; }
  TKRBExprOperator* RightInput() override { return right_; }
  std::optional<TKRBJoinKind> JoinKind() const override { return kind_; }
  TKRBSQLExpression* Condition() override { return condition_.get(); }
  void SetCondition(std::unique_ptr<TKRBSQLExpression> condition) override { condition_ = std::move(condition); }
  // A join has an empty table_ and therefore answers false for any name.
  bool IsTableField(const std::string& name) override { return !table_.empty() && !FindField("", name, false, false).empty(); }
  TKRBCursor* TableCursor() override { return cursor_; }

  std::string ConditionTree() { return condition_ ? Tree(condition_->Root.get()) : "-"; }
  void SetTableCursor(TKRBCursor* cursor) { cursor_ = cursor; }

 private:
  std::string table_;
  std::vector<std::pair<std::string, std::string>> columns_;
  std::optional<TKRBJoinKind> kind_;
  FakeOperator* left_ = nullptr;
  FakeOperator* right_ = nullptr;
  std::unique_ptr<TKRBSQLExpression> condition_;
  TKRBCursor* cursor_ = nullptr;
};

// A condition may sink into an input only when dropping that input's rows early cannot change the
// outcome. A left join keeps unmatched left rows, so filtering B first would bring back A rows
// with NULLs that the condition should have removed; B.y = 2 therefore stays at the join. A right
// join mirrors this, and a full join lets neither part down.
TEST(PushDown, ConjunctsReachTheLowestOperatorTheJoinKindAllows) {
  struct Case {
    TKRBJoinKind kind;
    const char* a;
    const char* b;
    const char* join;
  } cases[] = {
      {TKRBJoinKind::kLeft, "=(A.x,1:Integer)", "-", "=(B.y,2:Integer)"},
      {TKRBJoinKind::kRight, "-", "=(B.y,2:Integer)", "=(A.x,1:Integer)"},
      {TKRBJoinKind::kFull, "-", "-", "AND(=(A.x,1:Integer),=(B.y,2:Integer))"},
      {TKRBJoinKind::kInner, "=(A.x,1:Integer)", "=(B.y,2:Integer)", "-"},
      {TKRBJoinKind::kCross, "=(A.x,1:Integer)", "=(B.y,2:Integer)", "-"},
  };
  for (const auto& c : cases) {
    // New operators for each case, as a condition pushed into one stays there.
    FakeOperator a("A", {"x", "id"}), b("B", {"y", "aid"});
    FakeOperator join(c.kind, &a, &b);
    auto where = sqltest::Condition("A.x = 1 AND B.y = 2");
    where->expr.SplitForOperators(&join, false);
    EXPECT_TRUE(where->expr.IsEmpty());
    EXPECT_EQ(a.ConditionTree(), c.a) << static_cast<int>(c.kind);
    EXPECT_EQ(b.ConditionTree(), c.b) << static_cast<int>(c.kind);
    EXPECT_EQ(join.ConditionTree(), c.join) << static_cast<int>(c.kind);
  }
}

TEST(PushDown, KeepsWhatAnOperatorHeldAndWhatNoneCanTake) {
  FakeOperator a("A", {"x", "z"}), b("B", {"y"});
  FakeOperator join(TKRBJoinKind::kInner, &a, &b);
  auto on = sqltest::Condition("A.z = 3");
  // Gives A a condition first, so that the next split has to add to it rather than replace it.
  on->expr.SplitForOperators(&a, false);
  // C.q belongs to neither input and stays behind; 1 = 1 names no field and sinks to the left
  // table.
  auto where = sqltest::Condition("A.x = 1 AND C.q = 5 AND 1 = 1");
  where->expr.SplitForOperators(&join, false);
  EXPECT_EQ(a.ConditionTree(), "AND(=(A.z,3:Integer),=(A.x,1:Integer),=(1:Integer,1:Integer))");
  EXPECT_EQ(Tree(where->expr.Root.get()), "AND(=(C.q,5:Integer))");  // an emptied AND goes, a lone conjunct stays in it
  // With NoDescend (a HAVING condition) the operator itself takes it.
  auto having = sqltest::Condition("A.x = 2");
  having->expr.SplitForOperators(&join, true);
  EXPECT_EQ(join.ConditionTree(), "=(A.x,2:Integer)");
  EXPECT_EQ(b.ConditionTree(), "-");
}

// A pair comes from an equality with one side from each input. The sides keep the order written,
// so B.aid = A.id puts B.aid in first. An equality within one table, or a less-than, stays in the
// condition.
TEST(PushDown, JoinFieldsInTheOrderWritten) {
  struct Case {
    const char* on;
    std::int32_t pairs;
    const char* first;
    const char* second;
    const char* rest;
  } cases[] = {
      {"A.id = B.aid", 1, "A.id", "B.aid", "<none>"},
      {"B.aid = A.id AND A.x = 1", 1, "B.aid", "A.id", "AND(=(A.x,1:Integer))"},
      {"A.id = A.x", 0, "", "", "=(A.id,A.x)"},
      {"A.id = B.aid AND x = y", 2, "A.id A.x", "B.aid B.y", "<none>"},
      {"A.id < B.aid", 0, "", "", "<(A.id,B.aid)"},
  };
  for (const auto& c : cases) {
    FakeOperator a("A", {"x", "id"}), b("B", {"y", "aid"});
    auto on = sqltest::Condition(c.on);
    std::vector<TKRBFieldName> first, second;
    EXPECT_EQ(on->expr.ExtractJoinFields(&a, &b, first, second), c.pairs) << c.on;
    auto Names = [](const std::vector<TKRBFieldName>& v) {
      std::string s;
      for (const auto& f : v) s += (s.empty() ? "" : " ") + (f.TableName.empty() ? "A" : f.TableName) + "." + f.FieldName;
      return s;
    };
    // Names prints an unqualified field as belonging to A, so y of B would read A.y; with two
    // pairs the second pair's field names are compared on their own.
    if (c.pairs == 2) {
      EXPECT_EQ(first.size(), 2u);
      EXPECT_EQ(first[1].FieldName, "x");
      EXPECT_EQ(second[1].FieldName, "y");
    } else {
      EXPECT_EQ(Names(first), c.first) << c.on;
      EXPECT_EQ(Names(second), c.second) << c.on;
    }
    EXPECT_EQ(Tree(on->expr.Root.get()), c.rest) << c.on;
  }
  FakeOperator a("A", {"id"}), b("B", {"id"});
  auto ambiguous = sqltest::Condition("id = B.id");
  std::vector<TKRBFieldName> first, second;
  // The unqualified id exists in both tables, which has to raise an error rather than pick one.
  EXPECT_TRUE(sqltest::RaisesEngineError([&] { ambiguous->expr.ExtractJoinFields(&a, &b, first, second); }, 10404));
}

TEST(PushDown, TableConditionBecomesAFilterOfItsCursor) {
  using namespace testing_support;
  auto session = MemorySession(FreshName("PUSH"));
  TKRBFieldDefs fields;
  TKRBIndexDefs indexes;
  TKRBConstraintDefs constraints;
  AddField(fields, "x", aftInteger);
  AddField(fields, "z", aftInteger);
  auto cursor = CreateAndOpen(*session, FreshName("A"), fields, indexes, constraints);
  FakeOperator a("A", {"x", "z"});
  a.SetTableCursor(cursor.get());
  auto where = sqltest::Condition("A.x = 1 AND A.z > 2 AND 1 = 2");
  where->expr.BindToOperator(&a);
  auto filter = where->expr.ExtractTableCondition(&a);
  ASSERT_NE(filter, nullptr);
  // A condition without fields belongs to any table.
  EXPECT_EQ(Tree(filter->Root.get()), "AND(=(A.x,1:Integer),>(A.z,2:Integer),=(1:Integer,2:Integer))");
  EXPECT_TRUE(where->expr.IsEmpty());
  // Goes to the first comparison and its left side, A.x: the field node must now read from the
  // table's cursor.
  auto* field = dynamic_cast<TKRBExprNodeField*>(filter->Root->Child(0)->Child(0));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Cursor, cursor.get());
  // All three parts have moved into the filter, so a second extraction finds nothing and returns
  // null.
  EXPECT_EQ(where->expr.ExtractTableCondition(&a), nullptr);
}

}  // namespace
}  // namespace krb
