// Evaluation of parsed expressions: the dialect's NULL and empty-text rules, three-valued
// logic and every function. Parameters stand in for field values.
#include <gtest/gtest.h>

#include "engine/foundation/date_routines.h"
#include "engine/sql/expression_test_util.h"
#include "engine/sql/sql_test_util.h"

namespace krb {
namespace {

using sqltest::EvalCondition;
using sqltest::EvalValue;
using sqltest::RaisesEngineError;
using sqltest::Show;

// :n a NULL without type, :ni a NULL Integer, :e the empty text, :s one blank, :b the Byte 255,
// :sun Sunday 15.12.2024, :mon Monday 16.12.2024 10:20:30.
class ExpressionEval : public ::testing::Test {
 protected:
  ExpressionEval() {
    Add("n");
    Add("ni")->Clear(bftInteger);
    Add("e")->SetAsString("");
    Add("s")->SetAsString(" ");
    Add("b")->SetAsByte(255);
    Add("sun")->SetDateAsDateTime(45641);  // 15.12.2024
    Add("mon")->SetTimeStampAsDateTime(45642 + (10 * 3600 + 20 * 60 + 30) / 86400.0);
  }
  TKRBSQLParam* Add(const std::string& name) {
    TKRBSQLParam* p = params.Add();
    p->SetName(name);
    return p;
  }
  std::string Cond(const std::string& text) { return EvalCondition(text, &params); }
  std::string Val(const std::string& text) { return EvalValue(text, &params); }

  TKRBSQLParams params;
};

// The dialect's NULL and empty-text rules, as the program relies on them.
TEST_F(ExpressionEval, NullAndEmptyTextRules) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {":e IS NULL", "TRUE"},          // '' is NULL
      {":n = ''", "TRUE"},             // x = '' means IS NULL
      {":s = ''", "FALSE"},            // ' ' is a value
      {":s <> ''", "TRUE"},
      {":s = ' '", "TRUE"},
      {":ni = 5", "FALSE"},            // a comparison with NULL is FALSE
      {":ni < 5", "FALSE"},
      {":ni >= 5", "FALSE"},
      {":ni <> 5", "TRUE"},            // ... and <> with NULL TRUE
      {":ni = :ni", "FALSE"},
      {"'a' || :n || 'b' = 'ab'", "TRUE"},  // concatenation reads NULL as ''
      {"'x ' = 'x'", "FALSE"},         // trailing blanks count
      {"'abc' = 'ABC'", "FALSE"},      // "=" is case-sensitive
      {"'abc' BETWEEN 'ABA' AND 'ABD'", "TRUE"},  // BETWEEN is not
      {"'b' IN ('B', 'c')", "FALSE"},
      {"'abc' LIKE 'A%'", "FALSE"},
      {"'Äpfel' < 'Birnen'", "TRUE"},  // the collator, not the bytes
  };
  for (const auto& c : cases) EXPECT_EQ(Cond(c.text), c.result) << c.text;
  EXPECT_EQ(Val(":ni + 5"), "5:Integer");  // NULL + 5 = 5
  EXPECT_EQ(Val("5 + :ni"), "NULL");       // but 5 + NULL is NULL
  EXPECT_EQ(Val(":n || :e"), "NULL");
}

TEST_F(ExpressionEval, ThreeValuedLogic) {
  // One source of each truth value for every predicate kind.
  const char* unknown[] = {":ni IN (1, 2)", ":ni BETWEEN 1 AND 2", ":n LIKE 'a%'", "2 BETWEEN :ni AND 3"};
  const char* truth[] = {"3 IN (1, NULL, 3)", "2 BETWEEN 1 AND 3", "'abc' LIKE 'a%'", ":n IS NULL"};
  const char* falsity[] = {"2 IN (1, NULL)", "5 BETWEEN 1 AND 3", "'abc' LIKE 'b%'", ":n IS NOT NULL"};
  for (int i = 0; i < 4; ++i) {
    const std::string u = unknown[i], t = truth[i], f = falsity[i];
    EXPECT_EQ(Cond(u), "NULL") << u;
    EXPECT_EQ(Cond(t), "TRUE") << t;
    EXPECT_EQ(Cond(f), "FALSE") << f;
    struct Row {
      std::string text;
      const char* result;
    } rows[] = {
        {u + " AND " + f, "FALSE"}, {f + " AND " + u, "FALSE"}, {u + " AND " + t, "NULL"},
        {t + " AND " + t, "TRUE"},  {u + " OR " + t, "TRUE"},   {t + " OR " + u, "TRUE"},
        {u + " OR " + f, "NULL"},   {f + " OR " + f, "FALSE"},  {"NOT (" + u + ")", "NULL"},
        {"NOT " + t, "FALSE"},      {"NOT " + f, "TRUE"},       {"(" + u + ") IS UNKNOWN", "TRUE"},
        {"(" + u + ") IS NOT TRUE", "NULL"},
    };
    for (const auto& r : rows) EXPECT_EQ(Cond(r.text), r.result) << r.text;
  }
  EXPECT_EQ(Cond(":n NOT LIKE 'a%'"), "NULL");
  EXPECT_EQ(Cond(":ni NOT IN (1)"), "NULL");
  EXPECT_EQ(Cond("2 NOT IN (1, NULL)"), "TRUE");
  // An UNKNOWN condition is not met.
  auto p = sqltest::Condition(":ni IN (1)", &params);
  EXPECT_FALSE(p->expr.GetBooleanResult());
  EXPECT_EQ(Show(p->expr.Evaluate(false)), "FALSE");
}

TEST_F(ExpressionEval, ArithmeticAndCast) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"7 MOD 3", "1:Int64"},
      {"7 % 3", "1:Int64"},
      {"MOD(7, NULL)", "NULL"},
      {"2 + 3 * 4", "14:Integer"},
      {"10 - 4 - 3", "3:Integer"},
      {"7 / 2", "3:Integer"},
      {"ABS(-3)", "3:Integer"},
      {"POWER(2, 10)", "1024:Int64"},
      {"6 & 3", "2:Integer"},
      {"6 | 3", "7:Integer"},
      {"6 XOR 3", "5:Integer"},
      {"1 SHL 4", "16:Integer"},
      {"HEX(:b)", "FF:FixedChar"},
      {"HEX(:b, 1)", "$FF:FixedChar"},
      {"HEX(:b, 2)", "0xff:FixedChar"},
      {"HEX(255)", "000000FF:FixedChar"},
      {"CAST('12' AS INTEGER) + 1", "13:Integer"},
  };
  for (const auto& c : cases) EXPECT_EQ(Val(c.text), c.result) << c.text;

  auto cast_null = sqltest::Value("CAST(NULL AS INTEGER)");
  TKRBVariant* v = cast_null->expr.Evaluate(true);
  EXPECT_TRUE(v->IsNull());
  EXPECT_EQ(v->DataType(), bftInteger);
  EXPECT_TRUE(RaisesEngineError([&] { Val("CAST('x' AS INTEGER)"); }, 30051));

  struct TypeCase {
    const char* text;
    std::uint8_t type;
    std::int32_t size;
  } types[] = {
      {"ROUND(1.5)", aftLargeInt, 0},  {"ROUND(1.5, 2)", aftExtended, 0}, {"TRUNC(1.5)", aftLargeInt, 0},
      {"RANDOM", aftExtended, 0},      {"RANDOM(10)", aftInteger, 0},     {"7 MOD 2", aftLargeInt, 0},
      {"HEX(:b)", aftChar, 3},         {"HEX(:b, 2)", aftChar, 5},        {"HEX(1)", aftChar, 9},
      {"CEIL(1.5)", aftInteger, 0},    {"POWER(2.0, 2)", aftExtended, 0}, {"CAST(1 AS CHAR)", aftChar, 1024},
  };
  for (const auto& t : types) {
    auto p = sqltest::Value(t.text, &params);
    EXPECT_EQ(p->expr.GetDataType(), t.type) << t.text;
    EXPECT_EQ(p->expr.GetDataSize(), t.size) << t.text;
  }
}

// CUMSUM and CUMPROD keep their total from row to row: the same tree evaluated with new values.
TEST_F(ExpressionEval, RunningTotals) {
  struct Case {
    const char* text;
    std::vector<const char*> inputs;  // nullptr is NULL
    std::vector<const char*> results;
  } cases[] = {
      {"CUMSUM(:v)", {"1", nullptr, "2"}, {"1:Integer", "1:Integer", "3:Integer"}},
      {"CUMSUM(:v)", {nullptr, "4"}, {"0:Int64", "4:Int64"}},
      {"CUMPROD(:v)", {"2", "3"}, {"2:Integer", "6:Integer"}},
  };
  for (const auto& c : cases) {
    TKRBSQLParams ps;
    TKRBSQLParam* v = ps.Add();
    v->SetName("v");
    v->Clear(bftInteger);
    auto p = sqltest::Value(c.text, &ps);
    std::vector<TKRBExprNodeConst*> constants;
    p->expr.CollectParameterConstants(constants);
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
      TKRBVariant in(bftInteger);
      if (c.inputs[i] != nullptr) in.SetAsInteger(std::stoi(c.inputs[i]));
      else in.Clear(bftInteger);
      constants[0]->AssignParameterValue(in);
      EXPECT_EQ(Show(p->expr.Evaluate(true)), c.results[i]) << c.text << " row " << i;
    }
  }
  EXPECT_TRUE(RaisesEngineError([&] { Val("CUMSUM('a')"); }, 11765));
}

TEST_F(ExpressionEval, StringFunctions) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"UPPER(NULL)", "NULL"},
      {"UPPER(:n)", "NULL"},
      {"UPPER('äbc')", "ÄBC:String"},
      {"LOWER('ÄBC')", "äbc:String"},
      {"TRIM('  a  ')", "a:String"},
      {"LTRIM('  a  ')", "a  :String"},
      {"RTRIM('a  ')", "a:String"},
      {"'a' || NULL || 'b'", "ab:String"},
      {"NULL || NULL", "NULL"},
      {"LENGTH(NULL)", "0:Integer"},
      {"LENGTH('')", "0:Integer"},
      {"LENGTH(12345)", "5:Integer"},
      {"LENGTH('abc') + 1", "4:Integer"},
      {"POSITION('b' IN 'abc')", "2:Integer"},
      {"POS('x', 'abc')", "0:Integer"},
      {"POSITION(:n IN 'abc')", "0:Integer"},
      {"SUBSTRING('abcdef' FROM 2 FOR 3)", "bcd:String"},
      {"SUBSTRING('abcdef', 3)", "cdef:String"},
      {"SUBSTRING('abc', 0, 2)", "ab:String"},
      {"SUBSTRING('abc', -5, 2)", "ab:String"},
      {"SUBSTRING('abc', 9, 2)", "NULL"},
      {"SUBSTRING(:n, 1, 2)", "NULL"},
  };
  for (const auto& c : cases) EXPECT_EQ(Val(c.text), c.result) << c.text;
}

TEST_F(ExpressionEval, DateAndBlobFunctions) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"TOSTRING(TODATE('31.12.2024', 'DD.MM.YYYY'), 'YYYY-MM-DD')", "2024-12-31:String"},
      {"TOSTRING(:mon, 'DD.MM.YY HH24:NN')", "16.12.24 10:20:String"},
      {"YEAR(:mon)", "2024:Word"},
      {"EXTRACT(QUARTER FROM TODATE('15.08.2024', 'DD.MM.YYYY'))", "3:Word"},
      {"MONTH(:mon)", "12:Word"},
      {"DAY(:mon)", "16:Word"},
      {"WEEKDAY(:sun)", "1:Word"},
      {"DAYOFWEEK(:sun)", "7:Word"},
      {"WEEKDAY(:mon)", "2:Word"},
      {"DAYOFWEEK(:mon)", "1:Word"},
      {"DAYNAME(:mon)", "Monday:String"},
      {"MONTHNAME(:mon)", "December:String"},
      {"HOUR(:mon)", "10:Word"},
      {"EXTRACT(MINUTE, :mon)", "20:Word"},
      {"SECOND(:mon)", "30:Word"},
      {"YEAR(:n)", "NULL"},
      {"TOBLOB('414243', HEX)", "ABC:BLOB"},
      {"TOBLOB('QUJD')", "ABC:BLOB"},
      {"TOBLOB('QUJD', MIME64)", "ABC:BLOB"},
      {"TOBLOB('')", "NULL"},
  };
  for (const auto& c : cases) EXPECT_EQ(Val(c.text), c.result) << c.text;

  struct TypeCase {
    const char* text;
    std::uint8_t base_type;
  } types[] = {
      {"TODATE('31.12.2024', 'DD.MM.YYYY')", bftDate},
      {"TODATE('12:30', 'HH24:NN')", bftTime},
      {"TODATE('31.12.2024 12:30', 'DD.MM.YYYY HH24:NN')", bftDateTime},
      {"TODATE('31.12.29', 'DD.MM.YY')", bftDate},
  };
  for (const auto& t : types) {
    auto p = sqltest::Value(t.text);
    EXPECT_EQ(p->expr.Evaluate(true)->DataType(), t.base_type) << t.text;
  }
  EXPECT_EQ(Val("YEAR(TODATE('31.12.29', 'DD.MM.YY'))"), "2029:Word");  // pivot year 30
  EXPECT_EQ(Val("YEAR(TODATE('31.12.30', 'DD.MM.YY'))"), "1930:Word");
  auto name = sqltest::Value("DAYNAME(:mon)", &params);
  EXPECT_EQ(name->expr.GetDataType(), aftVarchar);
  EXPECT_EQ(name->expr.GetDataSize(), 9);
}

TEST_F(ExpressionEval, IsNullFunction) {
  EXPECT_EQ(Val("ISNULL(:ni, 0)"), "0:Integer");
  EXPECT_EQ(Val("ISNULL(7, 0)"), "7:Integer");
  EXPECT_EQ(Cond("ISNULL(:ni)"), "TRUE");
  EXPECT_EQ(Cond("5 < ISNULL(:ni, 7)"), "TRUE");
  TKRBSQLParams ps;
  TKRBSQLParam* d = ps.Add();
  d->SetName("d");
  d->Clear(bftDate);
  auto p = sqltest::Value("ISNULL(:d, '24.12.2024')", &ps);
  TKRBVariant* v = p->expr.Evaluate(true);
  EXPECT_EQ(v->DataType(), bftDate);
  EXPECT_EQ(v->DateAsDateTime(), 45650);
}

}  // namespace
}  // namespace krb
