/*
 * Parses short SQL conditions and values and checks what comes out: the node tree, the token where
 * parsing stopped, flags on aggregate nodes, or the code and text of an error. Two tables drive
 * most of it. Each row picks the condition or the value entry point, and the helpers build a
 * lexer, advance it to its first command and parse at once. Nothing is evaluated here, so an
 * expected error has to arise while parsing. The last test first uses a lexer and an expression
 * directly, then follows a named parameter into the tree as a constant.
 */
#include <gtest/gtest.h>

#include "engine/sql/expression_test_util.h"
#include "engine/sql/sql_test_util.h"

namespace krb {
namespace {

using sqltest::Condition;
using sqltest::RaisesEngineError;
using sqltest::Tree;
using sqltest::Value;

// The trees show the parser's rewriting, not just its precedence. AND operands merge into one node
// even across parentheses, while OR nests to the left. Subtraction becomes addition of a negated
// operand, so "a - b * c" gives +(a,*(-(b),c)). Comparing with '' turns into a NULL test, but ' '
// stays an ordinary string.
TEST(ExpressionParser, TreeShapes) {
  struct Case {
    // True parses the text as a condition, false as a value. The choice affects where parsing
    // ends: the condition "ISNULL(a, 0) > 5" is complete after the call and leaves ">" unread.
    bool condition;
    const char* text;
    // Tree prints a kind without a name as "#" and its number, so renumbering the node kinds, or
    // naming one of these, changes the expected strings.
    const char* tree;
    // Just the next token is compared: "YEAR(d) + 1" expects "+", and the 1 behind it goes
    // unchecked.
    const char* rest;  // where the parser stopped
  } cases[] = {
      {true, "a = 1 OR b = 2 OR c = 3", "OR(OR(=(a,1:Integer),=(b,2:Integer)),=(c,3:Integer))", ""},
      {true, "a = 1 AND b = 2 && c = 3", "AND(=(a,1:Integer),=(b,2:Integer),=(c,3:Integer))", ""},
      {true, "(a = 1 AND b = 2) AND (c = 3 AND d = 4)",
       "AND(=(a,1:Integer),=(b,2:Integer),=(c,3:Integer),=(d,4:Integer))", ""},
      {true, "a = 1 OR b = 2 AND c = 3", "OR(=(a,1:Integer),AND(=(b,2:Integer),=(c,3:Integer)))", ""},
      {true, "x = ''", "IS NULL(x,NULL)", ""},
      {true, "x = NULL", "IS NULL(x,NULL)", ""},
      {true, "x <> ''", "IS NOT NULL(x,NULL)", ""},
      {true, "x = ' '", "=(x, :String)", ""},
      {true, "x IS NOT NULL", "IS NOT NULL(x)", ""},
      {true, "NOT x = 1", "NOT(=(x,1:Integer))", ""},
      {true, "(a = 1) IS NOT TRUE", "NOT(=(a,1:Integer))", ""},
      {true, "(a = 1) IS NOT FALSE", "=(a,1:Integer)", ""},
      {true, "(a = 1) IS UNKNOWN", "IS NULL(=(a,1:Integer))", ""},
      {true, "3 < (a + b)", "<(3:Integer,+(a,b))", ""},
      {true, "a NOT BETWEEN 1 AND 5", "#13(a,1:Integer,5:Integer)", ""},
      {true, "a NOT IN (1, 'x')", "#11(a,1:Integer,x:String)", ""},
      {true, "a NOT LIKE 'x%'", "NOT LIKE(a,x%:String)", ""},
      {true, "t.a != [DATE]", "<>(t.a,DATE)", ""},
      {true, "ISNULL(a, 0) > 5", "ISNULL(a,0:Integer)", ">"},
      {true, "5 < ISNULL(a, 0)", "<(5:Integer,ISNULL(a,0:Integer))", ""},
      {true, "a<5", "<(a,5:Integer)", ""},
      {true, "a = 1 b", "=(a,1:Integer)", "b"},
      {false, "a - b * c", "+(a,*(-(b),c))", ""},
      {false, "2 + 3 * 4", "+(2:Integer,*(3:Integer,4:Integer))", ""},
      {false, "~a * b", "#66(a)", "*"},
      {false, "a * b / c MOD d", "#60(/(*(a,b),c),d)", ""},
      {false, "a SHL 2 | b", "#68(#69(a,2:Integer),b)", ""},
      {false, "a + 'x'", "||(a,x:String)", ""},
      {false, "a + b", "+(a,b)", ""},
      {false, "a || b || 'c'", "||(a,b,c:String)", ""},
      {false, "YEAR(d)", "#45(d)", ""},
      {false, "EXTRACT(YEAR FROM d)", "#45(d)", ""},
      {false, "YEAR(d) + 1", "#45(d)", "+"},
      {false, "CAST(x AS INTEGER)", "#73(x)", ""},
      {false, "CAST(x, INTEGER)", "#73(x)", ""},
      {false, "COUNT(*)", "COUNT(*)()", ""},
      {false, "COUNT DISTINCT (x)", "COUNT(x)", ""},
      {false, "GROUP_CONCAT(DESC x, ';')", "GROUP_CONCAT(x,;:String)", ""},
      {false, "RANDOM", "#62()", ""},
      {false, "RANDOM(10)", "#62(10:Integer)", ""},
      {false, "ROUND(x, 2) + ABS(-y)", "+(#63(x,2:Integer),#57(-(y)))", ""},
      {false, "SUBSTRING(n FROM 2 FOR 3)", "#33(n,2:Integer,3:Integer)", ""},
      {false, "POSITION('b' IN n)", "#32(b:String,n)", ""},
      {false, "1.5E2", "150:Double", ""},
      {false, "5000000000", "5000000000:Int64", ""},
  };
  for (const auto& c : cases) {
    // The result keeps the lexer next to the expression, which lets Rest() ask the same lexer for
    // what the parser left.
    auto p = c.condition ? Condition(c.text) : Value(c.text);
    EXPECT_EQ(Tree(p->expr.Root.get()), c.tree) << c.text;
    EXPECT_EQ(p->Rest(), c.rest) << c.text;
  }
}

// Tree prints neither flag: "COUNT DISTINCT (x)" shows as COUNT(x) in the table above. The flags
// therefore have to be read from the node itself.
TEST(ExpressionParser, AggregateFlags) {
  auto distinct = Value("COUNT(DISTINCT x)");
  auto* node = dynamic_cast<TKRBExprNodeAggregated*>(distinct->expr.Root.get());
  // ASSERT ends the test here, because the next line dereferences the pointer, which is null if
  // the root is another node type.
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->Distinct);
  auto desc = Value("GROUP_CONCAT(DESC x)");
  node = dynamic_cast<TKRBExprNodeAggregated*>(desc->expr.Root.get());
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->Descending);
  // DESC and DISTINCT are separate flags; setting one must leave the other alone.
  EXPECT_FALSE(node->Distinct);
}

TEST(ExpressionParser, ErrorsCarryCodeAndPosition) {
  struct Case {
    bool condition;
    const char* text;
    int code;
    // nullptr where a row states no message; the loop turns it into an empty string.
    const char* message;
  } cases[] = {
      {true, "NOT NOT x = 1", 30066, "Boolean expression expected, but 'NOT' found at line 1, column 5"},
      {true, "(a + b) > 3", 30066, "Boolean expression expected, but 'a' found at line 1, column 2"},
      {true, "YEAR(d) + 1 > 2000", 30066, nullptr},
      {true, "DATE = 1", 30066, "Boolean expression expected, but 'DATE' found at line 1, column 1"},
      {true, "a = 1 OR", 30066, nullptr},
      {true, "a = 1 AND\n  b", 30066, "Boolean expression expected, but 'b' found at line 2, column 3"},
      {true, "(a = 1) IS MAYBE", 30067,
       "Token 'TRUE, FALSE or UNKNOWN' expected, but 'MAYBE' found at line 1, column 12"},
      {true, "(a = 1 b = 2)", 30139, "Token ')' expected, but 'b' found at line 1, column 8"},
      {true, "a IN (1 2)", 30087, "Token ')' expected, but '2' found at line 1, column 9"},
      {true, "a IN (1, )", 30072, nullptr},
      {true, "a LIKE", 30072, nullptr},
      {true, "a * = 1", 30072, nullptr},
      {true, "12abc = 1", 30143, nullptr},
      {false, "CAST(x AS VARCHAR(20))", 30076, "Token ')' expected, but '(' found at line 1, column 18"},
      {false, "CAST(x AS FOO)", 30077, "Cannot convert an expression to specified type: 'Unknown'"},
      {false, "CAST(x AS BLOB)", 30077, "Cannot convert an expression to specified type: 'BLOB'"},
      {false, "GROUP_CONCAT(x, )", 11769, "Argument expected for function 'GROUP_CONCAT' at line 1, column 17"},
      {false, "RANDOM()", 11640, "Argument expected for function 'unknown' at line 1, column 8"},
      {false, "COUNT(* x)", 30073, nullptr},
      {false, "SUM x", 30074, "Token '(' expected, but 'x' found at line 1, column 5"},
      {false, "SUM()", 30102, nullptr},
      {false, "SUM(x", 30059, nullptr},
      {false, "ABS 1", 11639, nullptr},
      {false, "MOD(1)", 11641, nullptr},
      {false, "MOD(1,)", 11642, nullptr},
      {false, "ROUND(1,)", 11643, nullptr},
      {false, "ABS(1 2)", 11644, nullptr},
      {false, "UPPER 'x'", 30090, nullptr},
      {false, "UPPER()", 30092, "String argument expected for function 'UPPER', but ')' found at line 1, column 7"},
      {false, "SUBSTRING('abc' 1)", 30100, "Token ',' or 'from' expected, but '1' found at line 1, column 17"},
      {false, "SUBSTRING('abc', 1 2)", 30103, nullptr},
      {false, "POSITION('a' 'b')", 30080, nullptr},
      {false, "LENGTH()", 30085, "Argument expected for function 'LENGTH' at line 1, column 8"},
      {false, "TOSTRING(d, 1)", 30096, nullptr},
      {false, "TODATE('1.1.2020' 'DD')", 30108, nullptr},
      {false, "ISNULL(a", 30059, nullptr},
      {false, "ISNULL(a b)", 11599, "Missing symbol ')' at line 1, column 10"},
      {false, "TOBLOB(x)", 11346, nullptr},
      {false, "TOBLOB('00', BASE)", 11347, nullptr},
      {false, "TOBLOB('zz', HEX)", 11344, "Error - cannot convert BLOB value \"zz\", format = 1"},
      {false, "EXTRACT(YEAR d)", 11602, nullptr},
      {false, "YEAR d", 11603, nullptr},
      {false, "YEAR()", 11604, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(RaisesEngineError(
        [&] {
          // The parsed result is dropped, since parsing alone must raise the error. This includes
          // the conversion of a constant, as in TOBLOB('zz', HEX).
          if (c.condition) Condition(c.text);
          else Value(c.text);
        },
        c.code, c.message ? c.message : ""))
        << c.text;
  }
}

TEST(ExpressionParser, EndOfTextAndParameters) {
  // Unlike the helpers, this does not call NextCommand, so the parser finds no token although the
  // text itself is a valid condition.
  TKRBLexer lexer("a = 1", nullptr);
  TKRBSQLExpression e;
  EXPECT_TRUE(RaisesEngineError([&] { e.ParseCondition(lexer); }, 30118));
  // Both entry points refuse to start without a token, but each with its own code.
  EXPECT_TRUE(RaisesEngineError([&] { e.ParseValue(lexer); }, 30136));
  // A parameter without value (a filter's lexer has no list) is refused.
  EXPECT_TRUE(RaisesEngineError([&] { Condition("a = :p"); }, 30358, "Value for parameter 'p' not found"));
  // Constants from parameters carry the name's hash, so a statement can give them new values.
  TKRBSQLParams params;
  TKRBSQLParam* p = params.Add();
  // The name differs in case from ":wert" in the text below, so the lookup has to ignore case.
  p->SetName("Wert");
  // The value must be set before parsing, because the parser resolves the parameter while it reads
  // the text.
  p->SetAsInteger(5);
  auto parsed = Condition("a > :wert + 1", &params);
  // Plain pointers to nodes of the parsed tree, usable while that result lives.
  std::vector<TKRBExprNodeConst*> constants;
  parsed->expr.CollectParameterConstants(constants);
  // The literal 1 is a constant too but comes from no parameter, so it must not be collected.
  ASSERT_EQ(constants.size(), 1u);
  EXPECT_EQ(constants[0]->ParamNameHash, p->NameHashValue());
}

}  // namespace
}  // namespace krb
