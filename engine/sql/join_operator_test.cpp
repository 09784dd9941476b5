/*
 * Joins small tables built by the test factory and compares the joined rows, column names, index
 * lookups and construction errors with expected values. The fixture fills the tables anew for each
 * test, Join builds a join on NR, and Run takes the operator from select list through execution to
 * its rows as text. Run sorts those rows, so their order is not checked and expected lists must be
 * written sorted.
 */
#include "engine/sql/join_operator.h"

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

class JoinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Animals (P) and exhibitors (K), keyed by a text number: case-differing, NULL and missing keys.
    factory.AddTable("P", {Col("NR"), Col("TIER")},
                     {{"a", "Huhn"}, {"b", "Ente"}, {"A", "Gans"}, {"NULL", "Taube"}, {"c", "Pute"}});
    // K holds key a twice, so one P row can yield two joined rows, and d, which has no partner in
    // P. The pointer is kept for reading the table's lookup count.
    k_ = &factory.AddTable("K", {Col("NR"), Col("ORT")},
                           {{"a", "Bonn"}, {"a", "Köln"}, {"b", "Ulm"}, {"d", "Kiel"}, {"NULL", "Hof"}});
    k_->AddIndex("IX_NR", {{"NR"}, {false}, {false}});
    factory.AddTable("E", {Col("NR"), Col("X")}, {});
    factory.AddTable("Q", {Col("X")}, {{"1"}});
  }
  std::unique_ptr<TKRBAOTable> Table(const std::string& name) {
    return std::make_unique<TKRBAOTable>(factory, "db", "", name, "", "", false, false);
  }
  // Both field lists end with this function, so the join has to take what it needs from them while
  // it is constructed.
  std::unique_ptr<TKRBAOJoin> Join(const std::string& left, const std::string& right, TKRBJoinKind kind) {
    TKRBFields first, second;
    first.Add(left, "NR");
    second.Add(right, "NR");
    return std::make_unique<TKRBAOJoin>(factory, Table(left), Table(right), kind, false, &first, &second);
  }
  static TKRBSelectListItem Field(const std::string& table, const std::string& name) {
    TKRBSelectListItem item;
    item.TableName = table;
    item.FieldName = name;
    return item;
  }
  // An empty item list yields the columns of both inputs, as CommonColumnNamesAreMadeUnique shows.
  // Sorting keeps duplicates, so a row joined twice still shows.
  static Rows Run(TKRBAO& op, std::vector<TKRBSelectListItem> items) {
    op.BuildSelectList(items, false);
    op.BeginRead();
    op.Execute(true);
    op.EndRead();
    Rows out = aotest::DumpRows(*op.Result());
    std::sort(out.begin(), out.end());
    return out;
  }
  aotest::Factory factory;
  aotest::MemTable* k_ = nullptr;
};

// Huhn (a) meets two K rows and Ente (b) one, while A differs from a by case and the NULL keys of
// both tables do not meet. That gives 3 rows for inner, 3 + 3 for left, 3 + 2 for right and 3 + 3
// + 2 = 8 for full.
TEST_F(JoinTest, KindsOfJoinWithCaseSensitiveKeysAndNullsThatNeverMatch) {
  struct Case {
    TKRBJoinKind kind;
    Rows expected;
  };
  const Case cases[] = {
      {TKRBAOJoin::kInner, {"Ente|Ulm", "Huhn|Bonn", "Huhn|Köln"}},
      {TKRBAOJoin::kLeft, {"Ente|Ulm", "Gans|NULL", "Huhn|Bonn", "Huhn|Köln", "Pute|NULL", "Taube|NULL"}},
      {TKRBAOJoin::kRight, {"Ente|Ulm", "Huhn|Bonn", "Huhn|Köln", "NULL|Hof", "NULL|Kiel"}},
      {TKRBAOJoin::kFull,
       {"Ente|Ulm", "Gans|NULL", "Huhn|Bonn", "Huhn|Köln", "NULL|Hof", "NULL|Kiel", "Pute|NULL", "Taube|NULL"}},
  };
  for (const Case& c : cases) {
    auto join = Join("P", "K", c.kind);
    EXPECT_EQ(Run(*join, {Field("P", "TIER"), Field("K", "ORT")}), c.expected) << int(c.kind);
  }
}

TEST_F(JoinTest, EmptyInnerInput) {
  EXPECT_EQ(Run(*Join("P", "E", TKRBAOJoin::kInner), {Field("P", "TIER")}), Rows{});
  EXPECT_EQ(Run(*Join("P", "E", TKRBAOJoin::kLeft), {Field("P", "TIER"), Field("E", "X")}),
            (Rows{"Ente|NULL", "Gans|NULL", "Huhn|NULL", "Pute|NULL", "Taube|NULL"}));
  EXPECT_EQ(Run(*Join("E", "K", TKRBAOJoin::kFull), {Field("E", "X"), Field("K", "ORT")}),
            (Rows{"NULL|Bonn", "NULL|Hof", "NULL|Kiel", "NULL|Köln", "NULL|Ulm"}));
}

TEST_F(JoinTest, ResidualOnConditionNeverRemovesRowsOfThePreservedSide) {
  auto join = Join("P", "K", TKRBAOJoin::kLeft);
  // ON P.NR = K.NR AND P.TIER = 'Huhn': only Huhn finds partners, every P row stays.
  join->SetOnResidual(std::make_shared<FnExpression>(Rows{"TIER"}, [](TKRBVariant& r, auto& f) {
    r.SetAsBoolean(f[0]->AsString() == "Huhn");
  }));
  EXPECT_EQ(Run(*join, {Field("P", "TIER"), Field("K", "ORT")}),
            (Rows{"Ente|NULL", "Gans|NULL", "Huhn|Bonn", "Huhn|Köln", "Pute|NULL", "Taube|NULL"}));

  // Here the condition looks at the other side: Huhn loses Bonn but keeps Köln, while Ente loses
  // its one partner, Ulm, and comes back with NULL instead of vanishing.
  auto right_only = Join("P", "K", TKRBAOJoin::kLeft);
  right_only->SetOnResidual(std::make_shared<FnExpression>(Rows{"ORT"}, [](TKRBVariant& r, auto& f) {
    r.SetAsBoolean(f[0]->AsString() == "Köln");
  }));
  EXPECT_EQ(Run(*right_only, {Field("P", "TIER"), Field("K", "ORT")}),
            (Rows{"Ente|NULL", "Gans|NULL", "Huhn|Köln", "Pute|NULL", "Taube|NULL"}));
}

TEST_F(JoinTest, TheIndexedSideIsLookedUpOncePerDrivingRow) {
  auto join = Join("P", "K", TKRBAOJoin::kInner);
  Run(*join, {Field("P", "TIER")});
  // P drives (K has the index); the NULL key of P is never looked up.
  EXPECT_EQ(k_->lookups, 4);
}

TEST_F(JoinTest, CommonColumnNamesAreMadeUnique) {
  auto all = Join("P", "K", TKRBAOJoin::kInner);
  Run(*all, {});
  EXPECT_EQ(all->OutputNames(), (Rows{"NR", "TIER", "NR_1", "ORT"}));

  auto second_only = Join("P", "K", TKRBAOJoin::kInner);
  Run(*second_only, {Field("K", "NR")});
  EXPECT_EQ(second_only->OutputNames(), (Rows{"NR"}));
}

TEST_F(JoinTest, CrossJoinPairsEveryRow) {
  auto cross = std::make_unique<TKRBAOJoin>(factory, Table("P"), Table("K"), TKRBAOJoin::kCross, false, nullptr, nullptr);
  // Five rows times five gives 25; no keys are compared, so the rows with a NULL key take part
  // too.
  EXPECT_EQ(Run(*cross, {Field("P", "TIER")}).size(), 25u);
  // With the flag set, the join pairs the column both tables share, here NR, so the rows equal
  // those of the inner join on NR.
  auto natural = std::make_unique<TKRBAOJoin>(factory, Table("P"), Table("K"), TKRBAOJoin::kInner, true, nullptr, nullptr);
  EXPECT_EQ(Run(*natural, {Field("P", "TIER"), Field("K", "ORT")}), (Rows{"Ente|Ulm", "Huhn|Bonn", "Huhn|Köln"}));
}

TEST_F(JoinTest, JoinFieldErrors) {
  TKRBFields missing, nr, tier;
  missing.Add("P", "NOPE");
  nr.Add("K", "NR");
  tier.Add("P", "TIER");
  EXPECT_TRUE(RaisesEngineError(
      [&] { TKRBAOJoin(factory, Table("P"), Table("K"), TKRBAOJoin::kInner, false, &missing, &nr); }, 10331,
      "Invalid field for join operation. Table name = 'P', FieldName = 'NOPE', i = 0, FieldExists = 0"));
  // P.NR fits the first input, but the second list names P.TIER while the second input is K, which
  // has its own error code.
  TKRBFields pnr;
  pnr.Add("P", "NR");
  EXPECT_TRUE(RaisesEngineError(
      [&] { TKRBAOJoin(factory, Table("P"), Table("K"), TKRBAOJoin::kInner, false, &pnr, &tier); }, 10334));
  TKRBFields none;
  EXPECT_TRUE(RaisesEngineError(
      [&] { TKRBAOJoin(factory, Table("P"), Table("K"), TKRBAOJoin::kInner, false, &none, &none); }, 10333,
      "Empty field list, item count = 0"));
  // P and Q share no column name, so the natural join ends with the same code as two empty lists.
  EXPECT_TRUE(RaisesEngineError(
      [&] { TKRBAOJoin(factory, Table("P"), Table("Q"), TKRBAOJoin::kInner, true, nullptr, nullptr); }, 10333));
  EXPECT_TRUE(RaisesEngineError(
      [&] { TKRBAOJoin(factory, Table("P"), Table("K"), TKRBAOJoin::kInner, false, &pnr, &none); }, 10330));
}

}  // namespace
}  // namespace krb
