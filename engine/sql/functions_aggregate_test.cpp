#include "engine/sql/functions_aggregate.h"

#include <gtest/gtest.h>

#include "engine/sql/expression_test_util.h"
#include "engine/sql/sql_test_util.h"

namespace krb {
namespace {

using sqltest::RaisesEngineError;
using sqltest::Show;

std::unique_ptr<TKRBVariant> I(std::int32_t v) {
  auto x = std::make_unique<TKRBVariant>();
  x->SetAsInteger(v);
  return x;
}
std::unique_ptr<TKRBVariant> D(double v) {
  auto x = std::make_unique<TKRBVariant>();
  x->SetAsDouble(v);
  return x;
}
std::unique_ptr<TKRBVariant> S(const char* v) {
  auto x = std::make_unique<TKRBVariant>(bftString);
  x->SetAsString(v);
  return x;
}
std::unique_ptr<TKRBVariant> L(std::int64_t v) {
  auto x = std::make_unique<TKRBVariant>();
  x->SetAsLargeInt(v);
  return x;
}
std::unique_ptr<TKRBVariant> W(const char16_t* v) {
  auto x = std::make_unique<TKRBVariant>(bftWideString);
  x->SetAsWideString(v);
  return x;
}
std::unique_ptr<TKRBVariant> N(std::uint8_t type = bftInteger) {
  auto x = std::make_unique<TKRBVariant>();
  x->Clear(type);
  return x;
}

// Runs one group of the aggregate text over the values, which :v takes row by row.
class Group {
 public:
  explicit Group(const std::string& text, std::uint8_t type = bftInteger) {
    TKRBSQLParam* v = params_.Add();
    v->SetName("v");
    v->Clear(type);
    parsed_ = sqltest::Value(text, &params_);
    parsed_->expr.CollectParameterConstants(constants_);
  }
  std::string Run(const std::vector<std::unique_ptr<TKRBVariant>>& values) {
    parsed_->expr.InitAggregates();
    for (const auto& v : values) {
      for (TKRBExprNodeConst* c : constants_) c->AssignParameterValue(*v);
      parsed_->expr.AccumulateAggregates(1);
    }
    return Show(parsed_->expr.Evaluate(true));
  }
  TKRBSQLExpression& Expr() { return parsed_->expr; }

 private:
  TKRBSQLParams params_;
  std::unique_ptr<sqltest::Parsed> parsed_;
  std::vector<TKRBExprNodeConst*> constants_;
};

template <typename... T>
std::vector<std::unique_ptr<TKRBVariant>> Values(T... v) {
  std::vector<std::unique_ptr<TKRBVariant>> out;
  (out.push_back(std::move(v)), ...);
  return out;
}

TEST(Aggregates, OverValueLists) {
  // Sums of integers are LargeInt from the first row on, so they pass 2^31 (NULL first or not).
  EXPECT_EQ(Group("SUM(:v)").Run(Values(I(1), N(), I(2))), "3:Int64");
  EXPECT_EQ(Group("SUM(:v)").Run(Values(I(2147483647), I(1))), "2147483648:Int64");
  try {
    Group("SUM(:v)").Run(Values(L(INT64_MAX), L(1)));
    ADD_FAILURE() << "no overflow";
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 30124);
  }
  EXPECT_EQ(Group("SUM(:v)").Run(Values(N(), N())), "0:Int64");  // SUM of only NULLs is 0
  EXPECT_EQ(Group("SUM(:v)").Run(Values()), "NULL");
  EXPECT_EQ(Group("SUM(DISTINCT :v)").Run(Values(I(2), I(2), I(3))), "5:Int64");
  EXPECT_EQ(Group("COUNT(:v)").Run(Values(I(1), N(), I(2))), "2:Integer");
  EXPECT_EQ(Group("COUNT(*)").Run(Values(I(1), N(), I(2))), "3:Integer");
  EXPECT_EQ(Group("COUNT(DISTINCT :v)").Run(Values(I(1), I(1), I(2), N())), "2:Integer");
  // AVG is declared Double and is the exact quotient, for integers too.
  EXPECT_EQ(Group("AVG(:v)").Run(Values(I(1), I(2), N())), "1,5:Double");
  EXPECT_EQ(Group("AVG(:v)", bftDouble).Run(Values(D(1.0), D(2.0))), "1,5:Double");
  EXPECT_EQ(Group("AVG(DISTINCT :v)").Run(Values(I(1), I(1), I(4))), "2,5:Double");
  EXPECT_EQ(Group("AVG(:v)").Run(Values(N())), "NULL");
  // MIN and MAX ignore case; an equal later value does not replace the first.
  EXPECT_EQ(Group("MIN(:v)", bftString).Run(Values(S("b"), S("A"), S("a"))), "A:String");
  EXPECT_EQ(Group("MAX(:v)", bftString).Run(Values(S("a"), S("B"), S("b"))), "B:String");
  EXPECT_EQ(Group("MAX(:v) * 2").Run(Values(I(3), I(7), N())), "14:Integer");
  // GROUP_CONCAT comes out sorted by value.
  EXPECT_EQ(Group("GROUP_CONCAT(:v)", bftString).Run(Values(S("b"), S("a"), S("b"))), "a,b,b:String");
  EXPECT_EQ(Group("GROUP_CONCAT(DISTINCT :v)", bftString).Run(Values(S("b"), S("a"), S("b"))), "a,b:String");
  EXPECT_EQ(Group("GROUP_CONCAT(DESC :v, '; ')", bftString).Run(Values(S("b"), S("a"), N(bftString), S("b"))),
            "b; b; a:String");
  EXPECT_EQ(Group("GROUP_CONCAT(:v)", bftString).Run(Values(N(bftString))), "NULL");
}

TEST(Aggregates, GroupsStartAfresh) {
  Group distinct("COUNT(DISTINCT :v)");
  EXPECT_EQ(distinct.Run(Values(I(1), I(2))), "2:Integer");
  EXPECT_EQ(distinct.Run(Values(I(1))), "1:Integer");
  Group concat("GROUP_CONCAT(:v, '-')", bftString);
  EXPECT_EQ(concat.Run(Values(S("x"), S("y"))), "x-y:String");
  EXPECT_EQ(concat.Run(Values(S("z"))), "z:String");
}

// DISTINCT holds values equal as Compare does: an Int and a LargeInt of one value are one, texts
// the collation holds equal are one (an ignorable control character), case still counts; a value
// of another kind (a Double, a wide text) after hashed ones is compared with them by value.
TEST(Aggregates, DistinctValuesAreOneWhenCompareHoldsThemEqual) {
  EXPECT_EQ(Group("COUNT(DISTINCT :v)").Run(Values(I(1), L(1), I(2), L(3))), "3:Integer");
  EXPECT_EQ(Group("COUNT(DISTINCT :v)", bftString).Run(Values(S("a"), S("a\x01"), S("A"), S("b"))), "3:Integer");
  EXPECT_EQ(Group("COUNT(DISTINCT :v)").Run(Values(I(1), L(1), I(2), D(2.0), D(2.5), I(3), L(2))), "4:Integer");
  EXPECT_EQ(Group("COUNT(DISTINCT :v)", bftString).Run(Values(S("a"), S("b"), W(u"b"), W(u"c"), S("c"))),
            "3:Integer");
  EXPECT_EQ(Group("SUM(DISTINCT :v)").Run(Values(I(4), L(4), I(5), D(5.0), D(0.5))), "9,5:Double");
}

// The states of several groups taken in turns stay apart, and a group's GROUP_CONCAT text is
// built for that group.
TEST(Aggregates, GroupsKeepTheirOwnState) {
  for (const char* text : {"COUNT(DISTINCT :v)", "GROUP_CONCAT(:v)", "SUM(:v)"}) {
    Group g(text);
    TKRBSQLExpression& e = g.Expr();
    std::vector<TKRBExprNodeConst*> constants;
    e.CollectParameterConstants(constants);
    e.InitAggregates();
    const int rows[][2] = {{0, 1}, {1, 1}, {0, 2}, {2, 7}, {1, 1}, {0, 2}};
    for (const auto& row : rows) {
      e.SelectAggregateGroup(static_cast<std::size_t>(row[0]));
      for (TKRBExprNodeConst* c : constants) c->AssignParameterValue(*I(row[1]));
      e.AccumulateAggregates(1);
    }
    std::vector<std::string> results;
    for (std::size_t group : {0, 1, 2, 0}) {
      e.SelectAggregateGroup(group);
      results.push_back(Show(e.Evaluate(true)));
    }
    const std::string expected = std::string(text) == "SUM(:v)" ? "5:Int64|2:Int64|7:Int64|5:Int64"
                                 : text[0] == 'C'                 ? "2:Integer|1:Integer|1:Integer|2:Integer"
                                                                  : "1,2,2:WideString|1,1:WideString|7:WideString|1,2,2:WideString";
    EXPECT_EQ(results[0] + "|" + results[1] + "|" + results[2] + "|" + results[3], expected) << text;
  }
}

TEST(Aggregates, TypesAndErrors) {
  struct Case {
    const char* text;
    std::uint8_t type;
    std::uint8_t result;
  } cases[] = {
      {"SUM(:v)", bftInteger, aftLargeInt},        {"SUM(:v)", bftDouble, aftDouble},
      {"AVG(:v)", bftInteger, aftDouble},          {"COUNT(:v)", bftInteger, aftInteger},
      {"MIN(:v)", bftString, aftVarchar},          {"GROUP_CONCAT(:v)", bftInteger, aftWideChar},
      {"GROUP_CONCAT(:v)", bftString, aftVarchar},
  };
  for (const auto& c : cases) EXPECT_EQ(Group(c.text, c.type).Expr().GetDataType(), c.result) << c.text;
  EXPECT_TRUE(Group("COUNT(*)").Expr().IsCountAll());
  EXPECT_TRUE(Group("COUNT(*) + 1").Expr().ContainsCountAll());
  EXPECT_TRUE(Group("1 + SUM(:v)").Expr().ContainsAggregate());
  EXPECT_FALSE(Group(":v + 1").Expr().ContainsAggregate());
  EXPECT_TRUE(RaisesEngineError([] { Group("SUM(:v)", bftString).Run(Values(S("a"))); }, 30132));
  EXPECT_TRUE(RaisesEngineError([] { Group("AVG(:v)", bftString).Run(Values(S("a"))); }, 30133));
}

// Counts are 64-bit: a whole table's count handed over at once does not overflow.
TEST(Aggregates, CountsBeyond32Bits) {
  Group all("COUNT(*)");
  all.Expr().InitAggregates();
  all.Expr().AccumulateAggregates(3'000'000'000LL);
  all.Expr().AccumulateAggregates(1);
  EXPECT_EQ(Show(all.Expr().Evaluate(true)), "3000000001:Int64");
}

}  // namespace
}  // namespace krb
