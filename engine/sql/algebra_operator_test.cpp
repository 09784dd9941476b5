/*
 * Checks what a single-table operator returns for select lists, conditions, DISTINCT, ordering,
 * row limits and an INTO target, and whether its result is the base table itself or a copy. A
 * typical test takes an operator over an in-memory table, calls BuildSelectList, then adds a
 * condition, order or limits, and passes it to Run, which executes it and dumps the rows as text
 * with | between columns. LiveResult and IsTemporary on the result tell the two outcomes apart.
 * Failures are checked by error number and mostly by message. The last test covers column renaming
 * alone and reads no table.
 */
#include <gtest/gtest.h>

#include "engine/sql/algebra_test_support.h"
#include "engine/sql/sql_test_util.h"
#include "engine/sql/table_operator.h"

namespace krb {
namespace {

using aotest::Col;
using aotest::Factory;
using aotest::FnExpression;
using aotest::MemTable;
using sqltest::RaisesEngineError;

class TableOperatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rows are chosen for their edge cases: A repeats 1 and has a NULL, B has y and Y
    // differing only in case, and C has a NULL. Many expected results depend on this row order, so
    // a changed or added row affects most tests.
    MemTable& t = factory.AddTable("T", {Col("A", aftInteger, 4), Col("B"), Col("C")},
                                   {{"3", "x", "p"}, {"1", "y", "q"}, {"2", "x", "NULL"}, {"1", "Y", "q"},
                                    {"NULL", "x", "r"}});
    // An ascending, case-sensitive index on A. ORDER BY A can stay live because of it, while a
    // descending order on A has no index that matches.
    t.AddIndex("IX_A", {{"A"}, {false}, {false}});
  }
  // `live` is only a request: the operator still falls back to a copy when the query needs one.
  // The constructor opens the table, so an unknown `name` raises here and not in Run.
  std::unique_ptr<TKRBAOTable> Table(bool live = false, const std::string& name = "T") {
    return std::make_unique<TKRBAOTable>(factory, "db", "", name, "", "", false, live);
  }
  static TKRBSelectListItem Field(const std::string& name, const std::string& alias = "") {
    TKRBSelectListItem item;
    item.FieldName = name;
    item.Alias = alias;
    return item;
  }
  // The rows are dumped after EndRead, so a result has to stay readable once the read has ended.
  // The caller keeps the operator and can look at LiveResult, Result and OutputNames afterwards.
  static std::vector<std::string> Run(TKRBAO& op) {
    op.BeginRead();
    op.Execute(true);
    op.EndRead();
    return Dump(*op.Result());
  }
  static std::vector<std::string> Dump(TKRBAODataSet& ds) { return aotest::DumpRows(ds); }
  Factory factory;
};

using Rows = std::vector<std::string>;

TEST_F(TableOperatorTest, StarWithRequestLiveIsTheBaseTableAndOtherwiseACopy) {
  auto live = Table(true);
  // An empty select list stands for *, giving A, B and C in table order.
  std::vector<TKRBSelectListItem> star;
  live->BuildSelectList(star, false);
  EXPECT_EQ(Run(*live).size(), 5u);
  EXPECT_TRUE(live->LiveResult);
  EXPECT_FALSE(live->Result()->IsTemporary());

  auto copy = Table(false);
  copy->BuildSelectList(star, false);
  EXPECT_EQ(Run(*copy).size(), 5u);
  EXPECT_FALSE(copy->LiveResult);
  EXPECT_TRUE(copy->Result()->IsTemporary());
  EXPECT_EQ(copy->OutputNames(), (Rows{"A", "B", "C"}));
}

TEST_F(TableOperatorTest, LiveResultShowsColumnsUnderTheirAliasesAndFiltersThroughTheCondition) {
  auto op = Table(true);
  std::vector<TKRBSelectListItem> items{Field("b", "x"), Field("a")};
  op->BuildSelectList(items, false);
  // The condition reads C, which the select list leaves out, so it must see the table's own fields
  // and not the projected ones. Only the second and fourth rows have q; the row with NULL in C is
  // rejected by the IsNull test.
  op->SetCondition(std::make_unique<FnExpression>(Rows{"C"}, [](TKRBVariant& r, auto& f) {
    r.SetAsBoolean(!f[0]->IsNull() && f[0]->AsString() == "q");
  }));
  EXPECT_EQ(Run(*op), (Rows{"y|1", "Y|1"}));
  EXPECT_TRUE(op->LiveResult);
  EXPECT_EQ(op->Result()->FieldDef(0).Name, "x");
  // The name as written stays when it equals the column's name without regard to case.
  EXPECT_EQ(op->Result()->FieldDef(1).Name, "a");
}

TEST_F(TableOperatorTest, ColumnSelectedTwiceIsCopiedWithAUniqueName) {
  auto op = Table(true);
  std::vector<TKRBSelectListItem> items{Field("A"), Field("A")};
  op->BuildSelectList(items, false);
  // Selecting A twice gives up the live result even though it was requested. The first row has A =
  // 3, hence 3|3, and the second column is renamed to A_1.
  EXPECT_EQ(Run(*op).front(), "3|3");
  EXPECT_FALSE(op->LiveResult);
  EXPECT_EQ(op->OutputNames(), (Rows{"A", "A_1"}));
}

TEST_F(TableOperatorTest, CopiedRowsApplyTheConditionRowByRow) {
  auto op = Table(false);
  std::vector<TKRBSelectListItem> items{Field("A")};
  op->BuildSelectList(items, false);
  // `f[0]` is B, the first name in the list. The comparison is case-sensitive and B has no NULL,
  // so the first, third and fifth rows pass, with A = 3, 2 and NULL.
  op->SetCondition(std::make_unique<FnExpression>(Rows{"B"}, [](TKRBVariant& r, auto& f) {
    r.SetAsBoolean(f[0]->AsString() == "x");
  }));
  EXPECT_EQ(Run(*op), (Rows{"3", "2", "NULL"}));
}

TEST_F(TableOperatorTest, DistinctDropsRepeatedRowsWithNullsAlikeAndKeepsCaseDifferences) {
  auto op = Table(true);
  std::vector<TKRBSelectListItem> items{Field("B")};
  op->BuildSelectList(items, true);
  // The first row of each value is kept in table order: x, y, x, Y, x becomes x, y, Y.
  EXPECT_EQ(Run(*op), (Rows{"x", "y", "Y"}));

  auto nulls = Table(false);
  std::vector<TKRBSelectListItem> c{Field("C")};
  nulls->BuildSelectList(c, true);
  EXPECT_EQ(Run(*nulls), (Rows{"p", "q", "NULL", "r"}));
}

TEST_F(TableOperatorTest, RowLimitsWithoutAndWithOrder) {
  struct Case {
    // `first` counts rows from 1, and -1 means no starting row is given. A `count` of 0 gives no
    // rows, and a `first` past the end gives an empty result, not an error.
    std::int64_t first, count;
    bool ordered;
    Rows expected;
  };
  const Case cases[] = {
      {-1, 2, false, {"3", "1"}},
      {2, 2, false, {"1", "2"}},
      {-1, 0, false, {}},
      {-1, 0, true, {}},
      {2, 3, true, {"1", "1", "2"}},  // NULL sorts first
      {9, 2, true, {}},
  };
  for (const Case& c : cases) {
    // A new operator for each case, so no limits or order carry over. Unordered, A reads 3, 1, 2,
    // 1, NULL, so first 2 with count 2 gives 1, 2; ordered it reads NULL, 1, 1, 2, 3, so first 2
    // with count 3 gives 1, 1, 2.
    auto op = Table(true);
    std::vector<TKRBSelectListItem> items{Field("A")};
    op->BuildSelectList(items, false);
    op->SetRowLimits(c.first, c.count);
    if (c.ordered) op->SetOrderBy({TKRBSortSpecification{"", "A"}}, "");
    EXPECT_EQ(Run(*op), c.expected) << c.first << "," << c.count << " ordered " << c.ordered;
  }
}

TEST_F(TableOperatorTest, OrderByAnIndexedColumnStaysLiveAndOtherOrdersAreSortedCopies) {
  auto live = Table(true);
  std::vector<TKRBSelectListItem> items{Field("A"), Field("B")};
  live->BuildSelectList(items, false);
  live->SetOrderBy({TKRBSortSpecification{"", "A"}}, "");
  // NULL comes first in ascending order, and the two rows with A = 1 keep their table order, y
  // before Y.
  EXPECT_EQ(Run(*live), (Rows{"NULL|x", "1|y", "1|Y", "2|x", "3|x"}));
  EXPECT_TRUE(live->LiveResult);

  auto desc = Table(true);
  std::vector<TKRBSelectListItem> a{Field("A")};
  desc->BuildSelectList(a, false);
  TKRBSortSpecification by_a{"", "A"};
  // The index only serves ascending order, so this one is sorted into a copy, with NULL last.
  by_a.Descending = true;
  desc->SetOrderBy({by_a}, "");
  EXPECT_EQ(Run(*desc), (Rows{"3", "2", "1", "1", "NULL"}));
  EXPECT_FALSE(desc->LiveResult);
}

TEST_F(TableOperatorTest, OrderByAColumnOutsideTheSelectListSortsAndLeavesItOut) {
  auto op = Table(false);
  std::vector<TKRBSelectListItem> items{Field("B")};
  // DISTINCT leaves (x, p), (y, q) and (Y, q) before the sort, so descending C puts both q rows
  // first and x last. Had the last x row, with C = r, been the one kept, x would come first.
  op->BuildSelectList(items, true);
  TKRBSortSpecification by_c{"", "C"};
  by_c.Descending = true;
  op->SetOrderBy({by_c}, "");
  // DISTINCT looks at B alone: the rows with x reduce to their first (C p), whatever the others' C.
  EXPECT_EQ(Run(*op), (Rows{"y", "Y", "x"}));
  EXPECT_EQ(op->OutputNames(), (Rows{"B"}));
}

TEST_F(TableOperatorTest, SortedCopiesAreSortedInMemoryUnlessAValueCannotBeComparedThere) {
  factory.AddTable("S", {Col("T", aftVarchar, 2), Col("N", aftInteger, 4)},
                   {{"b", "1"}, {"a", "2"}, {"NULL", "3"}, {"c", "4"}, {"a", "5"}});
  std::vector<TKRBSelectListItem> items{Field("T"), Field("N")};
  TKRBSortSpecification by_t{"", "T"};
  by_t.Descending = true;

  // Texts that fit their column: sorted here (the result table has no sort index); NULL last
  // for DESC, equal texts in the order they came.
  auto op = Table(false, "S");
  op->BuildSelectList(items, false);
  op->SetOrderBy({by_t}, "");
  EXPECT_EQ(Run(*op), (Rows{"c|4", "b|1", "a|2", "a|5", "NULL|3"}));
  // An empty `last_sort` shows that no result table with a sort index was asked for.
  EXPECT_TRUE(factory.last_sort.Empty());

  // A text longer than its column: the rows go to a table with the sort index after all.
  factory.AddTable("L", {Col("T", aftVarchar, 2), Col("N", aftInteger, 4)}, {{"b", "1"}, {"abc", "2"}, {"a", "3"}});
  auto longer = Table(false, "L");
  longer->BuildSelectList(items, false);
  longer->SetOrderBy({by_t}, "");
  EXPECT_EQ(Run(*longer), (Rows{"b|1", "abc|2", "a|3"}));
  EXPECT_EQ(factory.last_sort.Fields, (Rows{"T"}));

  // TOP over more rows than the sort keeps at a time.
  std::vector<aotest::Row> many;
  // 7 and 26 share no factor, so the letters run through the whole alphabet every 26 rows. z is
  // letter 25 and falls on i = 11, 37, 63, 89 and so on.
  for (int i = 0; i < 300; ++i) many.push_back({std::string(1, static_cast<char>('a' + (i * 7) % 26)), std::to_string(i)});
  factory.AddTable("M", {Col("T", aftVarchar, 2), Col("N", aftInteger, 4)}, many);
  auto top = Table(false, "M");
  top->BuildSelectList(items, false);
  top->SetOrderBy({by_t}, "");
  // Equal texts keep their arrival order, so starting at row 2 skips z|11 and the next three are
  // 37, 63 and 89.
  top->SetRowLimits(2, 3);
  EXPECT_EQ(Run(*top), (Rows{"z|37", "z|63", "z|89"}));
}

TEST_F(TableOperatorTest, OrderAndLookupErrors) {
  std::vector<TKRBSelectListItem> items{Field("A"), Field("B")};
  auto by_number = Table();
  by_number->BuildSelectList(items, false);
  TKRBSortSpecification third;
  // ColumnNumber counts from 1 but the message counts from 0, so column 3 of 2 is reported as
  // FieldNo = 2.
  third.ColumnNumber = 3;
  EXPECT_TRUE(RaisesEngineError([&] { by_number->SetOrderBy({third}, ""); }, 11666,
                                "Invalid field number in ORDER BY clause. FieldNo = 2, number of fields = 2"));
  EXPECT_TRUE(RaisesEngineError([&] { by_number->SetOrderBy({TKRBSortSpecification{"", "Z"}}, ""); }, 30195,
                                "Column 'Z' from ORDER BY clause not found"));

  auto index = Table();
  index->BuildSelectList(items, false);
  // A wrong index name is accepted here and raises only when the operator runs, unlike a wrong
  // column, which SetOrderBy rejects at once.
  index->SetOrderBy({}, "NOPE");
  EXPECT_TRUE(RaisesEngineError([&] { Run(*index); }, 11667, "Error - index 'NOPE' does not exist in table 'T'"));

  std::vector<TKRBSelectListItem> unknown{Field("Z")};
  EXPECT_TRUE(RaisesEngineError([&] { Table()->BuildSelectList(unknown, false); }, 10305, "Cannot find field Z"));
  std::vector<TKRBSelectListItem> qualified{Field("A")};
  // Column A exists, but a qualifier that does not name this table makes the lookup fail with the
  // same error number as an unknown column.
  qualified[0].TableName = "other";
  EXPECT_TRUE(RaisesEngineError([&] { Table()->BuildSelectList(qualified, false); }, 10305));
}

TEST_F(TableOperatorTest, OrderByIndexReadsInThatIndexOrder) {
  auto op = Table(true);
  std::vector<TKRBSelectListItem> items{Field("A")};
  op->BuildSelectList(items, false);
  // The index name is found without regard to case.
  op->SetOrderBy({}, "ix_a");
  EXPECT_EQ(Run(*op), (Rows{"NULL", "1", "1", "2", "3"}));
}

TEST_F(TableOperatorTest, SourcesThatCannotBeOpened) {
  // The constructor itself raises when a sub-query text comes with an empty alias; the table name
  // T given beside it does not stand in for one.
  EXPECT_TRUE(RaisesEngineError(
      [&] { TKRBAOTable(factory, "db", "", "T", "", "SELECT * FROM T", false, false); }, 11655,
      "Every table in sub-query must have its own alias. Sub-query SQL: \r\nSELECT * FROM T"));
  try {
    Table(false, "MISSING");
    FAIL() << "no error";
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 10303);
    // The message must hold both the parameters of the failed open and, checked separately below,
    // the reason for it.
    EXPECT_NE(e.Message().find("TableName = MISSING\r\nDatabaseName = db\r\nSessionName = \r\nInMemory = 0"),
              std::string::npos);
    EXPECT_NE(e.Message().find("Table 'MISSING' not found"), std::string::npos);
  }
}

TEST_F(TableOperatorTest, ExpressionColumnsAreComputedAndNamedByAliasOrAsExpr) {
  auto op = Table(true);
  TKRBSelectListItem doubled;
  doubled.IsExpression = true;
  // For a NULL in A the function leaves `r` unset, and the column then reads as NULL, as the last
  // expected row shows.
  doubled.Expression = std::make_shared<FnExpression>(
      Rows{"A"}, [](TKRBVariant& r, auto& f) { if (!f[0]->IsNull()) r.SetAsLargeInt(f[0]->AsLargeInt() * 2); },
      aftLargeInt);
  // Copied before the alias is set below, so this item stays unnamed and gets a generated name
  // starting with Expr.
  TKRBSelectListItem unnamed = doubled;
  unnamed.Expression = std::make_shared<FnExpression>(Rows{}, [](TKRBVariant& r, auto&) { r.SetAsString("k"); });
  doubled.Alias = "D";
  std::vector<TKRBSelectListItem> items{doubled, unnamed};
  op->BuildSelectList(items, false);
  EXPECT_EQ(Run(*op), (Rows{"6|k", "2|k", "4|k", "2|k", "NULL|k"}));
  EXPECT_FALSE(op->LiveResult);
  EXPECT_EQ(op->OutputNames()[0], "D");
  EXPECT_EQ(op->OutputNames()[1].rfind("Expr", 0), 0u);
}

TEST_F(TableOperatorTest, SubQuerySourceWithAConditionIsCopied) {
  // A live result is requested, but a sub-query read through a condition still ends in a copy.
  auto op = std::make_unique<TKRBAOTable>(factory, "db", "", "", "S", "SELECT * FROM T", false, true);
  std::vector<TKRBSelectListItem> items{Field("B")};
  op->BuildSelectList(items, false);
  op->SetCondition(std::make_unique<FnExpression>(Rows{"A"}, [](TKRBVariant& r, auto& f) {
    r.SetAsBoolean(!f[0]->IsNull() && f[0]->AsLargeInt() == 1);
  }));
  EXPECT_EQ(Run(*op), (Rows{"y", "Y"}));
  EXPECT_FALSE(op->LiveResult);
}

TEST_F(TableOperatorTest, IntoWithOrderIsSortedFirstAndCopiedWithTheSelectListOnly) {
  auto op = Table(true);
  std::vector<TKRBSelectListItem> items{Field("B")};
  op->BuildSelectList(items, false);
  op->SetOrderBy({TKRBSortSpecification{"", "C"}}, "");
  op->SetIntoTable(false, "TARGET", "db");
  // Ascending C is NULL, p, q, q, r, which gives B as x, x, y, Y, x. C serves the sort only and is
  // not among the output columns.
  EXPECT_EQ(Run(*op), (Rows{"x", "x", "y", "Y", "x"}));
  EXPECT_EQ(factory.into_name, "TARGET");
  EXPECT_EQ(op->OutputNames(), (Rows{"B"}));
}

// Exposes the column renaming that joins use.
class Renaming : public TKRBAO {
 public:
  // The test fills FieldLinks by hand, so the operator is built with null pointers and never
  // executed.
  explicit Renaming(Factory& f) : TKRBAO(f, nullptr, nullptr) {}
  using TKRBAO::MakeUniqueColumnNames;
};

TEST(OperatorColumns, ClashingNamesTakeTheNextFreeNumber) {
  Factory f;
  Renaming op(f);
  for (const char* name : {"X", "x", "X", "Y", "X_1"}) {
    TKRBFieldLink link;
    link.FieldName = name;
    link.Owner = &op;
    link.IsExpression = true;
    op.FieldLinks.push_back(link);
  }
  op.MakeUniqueColumnNames();
  Rows names;
  for (const auto& l : op.FieldLinks) names.push_back(l.FieldName);
  // Names clash without regard to case, and a suffix is skipped when taken. The second name
  // becomes x_1, so the third X finds X_1 in use and takes X_2, and the original X_1 clashes with
  // x_1 and becomes X_1_1.
  EXPECT_EQ(names, (Rows{"X", "x_1", "X_2", "Y", "X_1_1"}));
  // Field numbers start at 0, so with five columns 5 is the first invalid one.
  EXPECT_TRUE(RaisesEngineError([&] { TKRBVariant v; op.GetFieldValue(v, 5, true); }, 10307,
                                "Invalid field number - FieldNo = 5, FieldCount = 5"));
}

}  // namespace
}  // namespace krb
