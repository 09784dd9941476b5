/*
 * Runs the grouping operator over small in-memory tables and compares its rows, dumped as text,
 * with the expected ones. A fixture supplies the tables and builds the operator over a table scan;
 * a helper then builds the select list, sets an optional HAVING condition, reads and dumps. The
 * aggregates are a test double that keeps one running state per group: the operator selects a
 * group, feeds it rows and later evaluates it. Some tests also read that double's call counter to
 * learn how a result was reached.
 */
#include "engine/sql/group_operator.h"

#include <gtest/gtest.h>

#include "engine/sql/algebra_test_support.h"
#include "engine/sql/sql_test_util.h"
#include "engine/sql/table_operator.h"

namespace krb {
namespace {

using aotest::Col;
using aotest::FnExpression;
using sqltest::RaisesEngineError;
using Rows = std::vector<std::string>;

// COUNT(*), COUNT(field) or SUM(field) over the rows of the group it is driven through.
class Aggregate : public TKRBAOExpression {
 public:
  enum Kind { kCountAll, kCount, kSum };
  Aggregate(Kind kind, std::string field = "") : kind_(kind), field_(std::move(field)) {}
  // COUNT(*) reads no column, so it looks none up. For the others the name is resolved to a column
  // number here, once, and at(0) throws if the list came back empty.
  void BindToOperator(TKRBAO* op) override {
    op_ = op;
    if (kind_ == kCountAll) return;
    std::vector<std::int32_t> m;
    op->FindField(field_, "", true, &m, false);
    column_ = m.at(0);
  }
  // COUNT gives 0 for a group without values, but SUM gives NULL, which is why `seen` is kept
  // apart from `sum`: a sum of 0 may come from real values. The returned pointer is to the one
  // shared result, overwritten by the next call.
  TKRBVariant* Evaluate(bool) override {
    const State& s = states_[group_];
    result_.SetNull();
    if (kind_ != kSum || s.seen > 0) result_.SetAsLargeInt(kind_ == kSum ? s.sum : s.count);
    return &result_;
  }
  bool GetBooleanResult() override { return Evaluate(false)->AsLargeInt() != 0; }
  std::uint8_t GetDataType() override { return aftLargeInt; }
  std::int32_t GetDataSize() override { return 8; }
  bool ContainsAggregate() override { return true; }
  bool ContainsCountAll() override { return kind_ == kCountAll; }
  bool IsCountAll() override { return kind_ == kCountAll; }
  // Drops the states of all groups and goes back to group 0. The call counter is not reset, so a
  // test can tell whether and how often aggregation was started.
  void InitAggregates() override {
    states_.assign(1, State{});
    group_ = 0;
    ++inits;
  }
  // Only ever grows the list: new groups start at zero and earlier ones keep their totals, so
  // groups may be selected again in any order.
  void SelectAggregateGroup(std::size_t group) override {
    if (states_.size() <= group) states_.resize(group + 1);
    group_ = group;
  }
  // `rows` is how many equal rows the current one stands for: a value of 5 with `rows` 3 adds 3 to
  // the count and 15 to the sum. COUNT(*) returns before the NULL test, so rows with a NULL field
  // still count for it.
  void AccumulateAggregates(std::int64_t rows) override {
    State& s = states_[group_];
    if (kind_ == kCountAll) {
      s.count += rows;
      return;
    }
    TKRBVariant v;
    op_->GetFieldValue(v, column_, true);
    if (v.IsNull()) return;
    ++s.seen;
    s.count += rows;
    s.sum += v.AsLargeInt() * rows;
  }
  bool IsField() override { return false; }
  void GetFieldName(std::string&, std::string&) override {}
  int inits = 0;

 private:
  struct State {
    std::int64_t count = 0, sum = 0, seen = 0;
  };
  Kind kind_;
  std::string field_;
  TKRBAO* op_ = nullptr;
  std::int32_t column_ = -1;
  // One zeroed state from the start, so group 0 can be evaluated even before InitAggregates.
  std::vector<State> states_{1};
  std::size_t group_ = 0;
  TKRBVariant result_;
};

class GroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The values of N are distinct powers of two, so a sum tells which rows went into it: 10 can
    // only be 2 + 8.
    factory.AddTable("T", {Col("G"), Col("N", aftInteger, 4)},
                     {{"b", "1"}, {"a", "2"}, {"B", "4"}, {"b", "NULL"}, {"a", "8"}, {"NULL", "16"}, {"NULL", "32"}});
    factory.AddTable("E", {Col("G"), Col("N", aftInteger, 4)}, {});
  }
  std::unique_ptr<TKRBAOGroupBy> Group(const std::string& table, bool by_g) {
    TKRBFields fields;
    if (by_g) fields.Add("", "G");
    auto input = std::make_unique<TKRBAOTable>(factory, "db", "", table, "", "", false, false);
    return std::make_unique<TKRBAOGroupBy>(factory, std::move(input), &fields);
  }
  static TKRBSelectListItem Field(const std::string& name) {
    TKRBSelectListItem item;
    item.FieldName = name;
    return item;
  }
  static TKRBSelectListItem Expr(std::shared_ptr<TKRBAOExpression> e, const std::string& alias) {
    TKRBSelectListItem item;
    item.IsExpression = true;
    item.Expression = std::move(e);
    item.Alias = alias;
    return item;
  }
  // The select list comes before the condition because a HAVING may name one of its aliases, as
  // the test on S does.
  static Rows Run(TKRBAO& op, std::vector<TKRBSelectListItem> items, bool distinct = false,
                  std::shared_ptr<TKRBAOExpression> having = nullptr) {
    op.BuildSelectList(items, distinct);
    if (having) op.SetCondition(having);
    op.BeginRead();
    op.Execute(true);
    op.EndRead();
    return aotest::DumpRows(*op.Result());
  }
  aotest::Factory factory;
};

TEST_F(GroupTest, GroupsAreCaseSensitiveWithNullsTogetherInKeyOrder) {
  auto op = Group("T", true);
  EXPECT_EQ(Run(*op, {Field("G"), Expr(std::make_shared<Aggregate>(Aggregate::kCountAll), "C"),
                      Expr(std::make_shared<Aggregate>(Aggregate::kSum, "N"), "S")}),
            (Rows{"NULL|2|48", "a|2|10", "b|2|1", "B|1|4"}));
}

// Grouping by hashing finds the groups Compare finds: texts the collation holds equal (an
// ignorable control character) are one group, shown with its last row's value; an integer
// column's value of another kind (a Double 2.0) joins the group of the integer 2.
TEST_F(GroupTest, HashedGroupsAreThoseCompareFinds) {
  factory.AddTable("C", {Col("G"), Col("N", aftInteger, 4)}, {{"b", "1"}, {"a", "2"}, {"a\x01", "4"}, {"b", "8"}});
  auto texts = Group("C", true);
  EXPECT_TRUE(texts->GroupsByHashing());
  EXPECT_EQ(Run(*texts, {Field("G"), Expr(std::make_shared<Aggregate>(Aggregate::kSum, "N"), "S")}),
            (Rows{"a\x01|6", "b|9"}));

  aotest::MemTable& m = factory.AddTable("M", {Col("N", aftInteger, 4)}, {{"2"}, {"1"}, {"NULL"}});
  // The 2.0 is set as a Double variant instead of a text row. With the integer rows before and
  // after it, it must give 2|3.
  m.Append();
  TKRBVariant two;
  two.SetAsDouble(2.0);
  m.SetFieldValue(two, 0);
  m.Post();
  m.AddRow({"3"});
  m.AddRow({"2"});
  TKRBFields by_n;
  by_n.Add("", "N");
  TKRBAOGroupBy numbers(factory, std::make_unique<TKRBAOTable>(factory, "db", "", "M", "", "", false, false), &by_n);
  EXPECT_EQ(Run(numbers, {Field("N"), Expr(std::make_shared<Aggregate>(Aggregate::kCountAll), "C")}),
            (Rows{"NULL|1", "1|1", "2|3", "3|1"}));
}

// Past the groups whose values are known byte for byte, rows are still found in their groups,
// a text the collation holds equal to a group's (an ignorable control character) included.
TEST_F(GroupTest, ManyTextGroupsAreFoundPastTheGroupsKnownByTheirBytes) {
  std::vector<aotest::Row> rows;
  // The second pass repeats the keys in the same order, so each of its rows must find a group made
  // 5000 keys earlier.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 5000; ++i) rows.push_back({"k" + std::to_string(i), "1"});
  rows.push_back({"k4999\x01", "1"});
  rows.push_back({"k0\x01", "1"});
  factory.AddTable("K", {Col("G"), Col("N", aftInteger, 4)}, rows);
  auto op = Group("K", true);
  ASSERT_TRUE(op->GroupsByHashing());
  const Rows groups = Run(*op, {Field("G"), Expr(std::make_shared<Aggregate>(Aggregate::kCountAll), "C")});
  ASSERT_EQ(groups.size(), 5000u);
  for (const std::string& group : groups) {
    // The first and last groups made each get one more row, 2 + 1 = 3, and show that row's text.
    // For the rest the bar is part of the check, so a count of 12 would not pass as 2.
    const bool tripled = group == "k0\x01|3" || group == "k4999\x01|3";
    EXPECT_TRUE(tripled || group.substr(group.size() - 2) == "|2") << group;
  }
}

TEST_F(GroupTest, EmptyInputGivesNoGroupRowsButOneAggregateRow) {
  EXPECT_EQ(Run(*Group("E", true), {Field("G"), Expr(std::make_shared<Aggregate>(Aggregate::kCountAll), "C")}), Rows{});
  // Without grouping fields an empty table is still one group.
  EXPECT_EQ(Run(*Group("E", false), {Expr(std::make_shared<Aggregate>(Aggregate::kCountAll), "C"),
                                     Expr(std::make_shared<Aggregate>(Aggregate::kSum, "N"), "S")}),
            (Rows{"0|NULL"}));
}

TEST_F(GroupTest, LoneCountAllIsTheRecordCountButNotWithHaving) {
  auto count = std::make_shared<Aggregate>(Aggregate::kCountAll);
  EXPECT_EQ(Run(*Group("T", false), {Expr(count, "C")}), (Rows{"7"}));
  EXPECT_EQ(count->inits, 0);  // no row was read

  auto with_having = std::make_shared<Aggregate>(Aggregate::kCountAll);
  // COUNT(N) is 6, as one of the seven N is NULL, so the condition holds; its presence makes the
  // operator aggregate the rows, once.
  auto having = std::make_shared<Aggregate>(Aggregate::kCount, "N");  // COUNT(N) <> 0
  EXPECT_EQ(Run(*Group("T", false), {Expr(with_having, "C")}, false, having), (Rows{"7"}));
  EXPECT_EQ(with_having->inits, 1);
}

TEST_F(GroupTest, HavingTestsEachGroupAndDistinctAppliesToGroupRows) {
  auto sum = std::make_shared<Aggregate>(Aggregate::kSum, "N");
  // The sums are 48, 10, 1 and 4, so B with exactly 4 is left out.
  auto having = std::make_shared<FnExpression>(Rows{"S"}, [](TKRBVariant& r, auto& f) {
    r.SetAsBoolean(!f[0]->IsNull() && f[0]->AsLargeInt() > 4);
  });
  EXPECT_EQ(Run(*Group("T", true), {Field("G"), Expr(sum, "S")}, false, having), (Rows{"NULL|48", "a|10"}));

  // The group counts 2, 2, 2 and 1 collapse to two rows.
  EXPECT_EQ(Run(*Group("T", true), {Expr(std::make_shared<Aggregate>(Aggregate::kCountAll), "C")}, true),
            (Rows{"2", "1"}));
}

TEST_F(GroupTest, ColumnErrors) {
  // N exists in T but is not grouped by, which has a different error code from the unknown Z
  // below.
  std::vector<TKRBSelectListItem> n{Field("N")};
  EXPECT_TRUE(RaisesEngineError([&] { Group("T", true)->BuildSelectList(n, false); }, 10342));
  std::vector<TKRBSelectListItem> z{Field("Z")};
  EXPECT_TRUE(RaisesEngineError([&] { Group("T", true)->BuildSelectList(z, false); }, 10341,
                                "Cannot find field Z in table "));
  TKRBFields bad;
  bad.Add("", "Z");
  EXPECT_TRUE(RaisesEngineError(
      [&] {
        // No method is called on the operator: the constructor itself must reject the unknown
        // grouping field.
        TKRBAOGroupBy(factory, std::make_unique<TKRBAOTable>(factory, "db", "", "T", "", "", false, false), &bad);
      },
      10343));
}

}  // namespace
}  // namespace krb
