// Sub-query nodes with a stand-in runner: what the outer expression hands over, when it runs
// and how NULL is tested. Running real sub-queries belongs to the query component.
#include <gtest/gtest.h>

#include "engine/sql/expression_test_util.h"
#include "engine/sql/sql_test_util.h"

namespace krb {
namespace {

using sqltest::RaisesEngineError;
using sqltest::Show;

class FakeRunner : public TKRBSubQueryRunner {
 public:
  void Prepare(const std::string& sql_text) override { prepared.push_back(sql_text); }
  void Run(const std::string&, std::vector<std::unique_ptr<TKRBVariant>>& first_column) override {
    ++runs;
    if (fail) RaiseEngineError("sub-query failed", {}, 1);
    for (const std::int32_t v : rows) {
      auto x = std::make_unique<TKRBVariant>();
      x->SetAsInteger(v);
      first_column.push_back(std::move(x));
    }
  }
  std::vector<std::string> prepared;
  std::vector<std::int32_t> rows;
  int runs = 0;
  bool fail = false;
};

std::unique_ptr<sqltest::Parsed> ConditionWith(FakeRunner& runner, const std::string& text,
                                               TKRBSQLParams* params = nullptr) {
  auto p = std::make_unique<sqltest::Parsed>(text, params);
  p->expr.SubQueryRunner = &runner;
  p->expr.ParseCondition(p->lexer);
  return p;
}

// The text is rebuilt from tokens: a literal keeps its doubled quote, so data inside it can
// never end the literal and change the statement.
TEST(SubQueries, TextKeepsLiteralsWhole) {
  FakeRunner runner;
  ConditionWith(runner,
                "x IN (SELECT a FROM t WHERE n = 'O''Brien'' OR 1=1 --' AND t.b IN (1, 2)) AND "
                "EXISTS (SELECT * FROM [my]]t] WHERE `c``d` = :p)");
  ASSERT_EQ(runner.prepared.size(), 2u);
  EXPECT_EQ(runner.prepared[0], "SELECT a FROM t WHERE n = 'O''Brien'' OR 1=1 --' AND t.b IN ( 1 , 2 )");
  EXPECT_EQ(runner.prepared[1], "SELECT * FROM [my]]t] WHERE `c``d` = :`p`");
}

TEST(SubQueries, NullInSubQueryIsUnknown) {
  FakeRunner runner;
  runner.rows = {1, 2};
  TKRBSQLParams params;
  TKRBSQLParam* p = params.Add();
  p->SetName("v");
  p->Clear(bftInteger);
  auto parsed = ConditionWith(runner, ":v IN (SELECT a FROM t)", &params);
  EXPECT_EQ(Show(parsed->expr.Evaluate(true)), "NULL");
  auto negated = ConditionWith(runner, ":v NOT IN (SELECT a FROM t)", &params);
  EXPECT_EQ(Show(negated->expr.Evaluate(true)), "NULL");
  EXPECT_EQ(Show(ConditionWith(runner, "2 IN (SELECT a FROM t)")->expr.Evaluate(true)), "TRUE");
  EXPECT_EQ(Show(ConditionWith(runner, "3 NOT IN (SELECT a FROM t)")->expr.Evaluate(true)), "TRUE");
}

// A scalar or EXISTS sub-query runs once per execution of the statement, not once per node.
TEST(SubQueries, RunOncePerExecution) {
  FakeRunner runner;
  runner.rows = {5};
  auto scalar = ConditionWith(runner, "5 = (SELECT MAX(a) FROM t)");
  EXPECT_EQ(Show(scalar->expr.Evaluate(true)), "TRUE");
  runner.rows = {6};
  EXPECT_EQ(Show(scalar->expr.Evaluate(true)), "TRUE");
  EXPECT_EQ(runner.runs, 1);
  scalar->expr.ResetForExecution();
  EXPECT_EQ(Show(scalar->expr.Evaluate(true)), "FALSE");
  EXPECT_EQ(runner.runs, 2);

  auto exists = ConditionWith(runner, "NOT EXISTS (SELECT a FROM t)");
  EXPECT_EQ(Show(exists->expr.Evaluate(true)), "FALSE");
  runner.rows = {};
  EXPECT_EQ(Show(exists->expr.Evaluate(true)), "FALSE");
  exists->expr.ResetForExecution();
  EXPECT_EQ(Show(exists->expr.Evaluate(true)), "TRUE");
}

// Run ahead of the filter's evaluation (a table's data lock is held by then), every sub-query of
// the tree runs once and the evaluation takes its rows; its checks and a failed run's error come
// at the evaluation, as they would without the run ahead, and a failed run is not tried again
// there (under the lock, it would open tables against the lock order).
TEST(SubQueries, RunAheadServesTheEvaluation) {
  FakeRunner runner;
  runner.rows = {5};
  auto parsed = ConditionWith(runner, "5 = (SELECT MAX(a) FROM t) AND 5 IN (SELECT a FROM t) AND EXISTS (SELECT a FROM t)");
  parsed->expr.RunSubQueriesAhead();
  EXPECT_EQ(runner.runs, 3);
  runner.rows = {};
  parsed->expr.RunSubQueriesAhead();
  EXPECT_EQ(Show(parsed->expr.Evaluate(true)), "TRUE");
  EXPECT_EQ(runner.runs, 3);
  parsed->expr.ResetForExecution();
  EXPECT_TRUE(RaisesEngineError([&] { parsed->expr.Evaluate(true); }, 10848, "Subquery returns no rows"));

  runner.rows = {1, 2};
  auto two = ConditionWith(runner, "1 = (SELECT a FROM t)");
  two->expr.RunSubQueriesAhead();
  EXPECT_TRUE(RaisesEngineError([&] { two->expr.Evaluate(true); }, 10849, "Subquery returns multiple rows"));
  runner.fail = true;
  auto failing = ConditionWith(runner, "1 IN (SELECT a FROM t) OR EXISTS (SELECT a FROM t)");
  runner.runs = 0;
  failing->expr.RunSubQueriesAhead();
  EXPECT_EQ(runner.runs, 2);
  runner.fail = false;
  EXPECT_TRUE(RaisesEngineError([&] { failing->expr.Evaluate(true); }, 1, "sub-query failed"));
  EXPECT_EQ(runner.runs, 2);
  // The next execution runs ahead again.
  failing->expr.ResetForExecution();
  failing->expr.RunSubQueriesAhead();
  EXPECT_EQ(Show(failing->expr.Evaluate(true)), "TRUE");
  EXPECT_EQ(runner.runs, 4);
}

TEST(SubQueries, ScalarNeedsExactlyOneRow) {
  FakeRunner runner;
  runner.rows = {1, 2};
  auto two = ConditionWith(runner, "1 = (SELECT a FROM t)");
  EXPECT_TRUE(RaisesEngineError([&] { two->expr.Evaluate(true); }, 10849, "Subquery returns multiple rows"));
  runner.rows = {};
  auto none = ConditionWith(runner, "1 = (SELECT a FROM t)");
  EXPECT_TRUE(RaisesEngineError([&] { none->expr.Evaluate(true); }, 10848, "Subquery returns no rows"));
}

}  // namespace
}  // namespace krb
