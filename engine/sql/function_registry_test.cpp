#include "engine/sql/function_registry.h"

#include <gtest/gtest.h>

#include "engine/sql/expression_test_util.h"

namespace krb {
namespace {

TEST(FunctionRegistry, NamesAndTokensFindTheirEntries) {
  ASSERT_NE(FindFunction("ceiling"), nullptr);
  EXPECT_EQ(FindFunction("ceiling"), FindFunction("CEILING"));
  EXPECT_EQ(FindFunction("CEILING")->Kind, ekCeil);
  EXPECT_EQ(FindFunction("no_such_function"), nullptr);
  sqltest::Parsed words("Upper name ,");
  TToken t;
  words.lexer.GetToken(t);
  EXPECT_EQ(FindFunction(t), FindFunction("UPPER"));
  words.lexer.GetNextToken(t);
  EXPECT_EQ(FindFunction(t), nullptr);  // a plain word
  words.lexer.GetNextToken(t);
  EXPECT_EQ(FindFunction(t), nullptr);  // no word at all
}

TEST(FunctionRegistry, KindsKeepTheNamesTheirMessagesShow) {
  // Names come from the entries; functions whose messages never had one still read "unknown".
  const std::pair<std::uint8_t, const char*> cases[] = {
      {ekSum, "SUM"},       {ekCountAll, "COUNT(*)"}, {ekGroupConcat, "GROUP_CONCAT"}, {ekUpper, "UPPER"},
      {ekCumSum, "CUMSUM"}, {ekAbs, "unknown"},       {ekSubstring, "unknown"},        {ekAdd, "+"},
      {ekFunction, "unknown"}};
  for (const auto& [kind, name] : cases) EXPECT_EQ(ExprKindName(kind), name) << int(kind);
}

TEST(FunctionRegistry, EveryNamedEntryParsesWhereItStands) {
  // One call of each family at each place of the grammar, read to its end.
  const char* const calls[] = {"ABS(-2)", "ROUND(2.5, 0)", "RANDOM", "UPPER('a') || 'b'", "POSITION('a' IN 'ba') + 1",
                               "TOBLOB('41', HEX)", "EXTRACT(YEAR FROM NOW)", "TOSTRING(NOW, 'yyyy')",
                               "SUBSTRING('abc' FROM 2 FOR 1)", "COUNT(*)", "GROUP_CONCAT(DISTINCT 'a', ';')"};
  for (const char* call : calls) {
    auto parsed = sqltest::Value(call);
    EXPECT_NE(parsed->expr.Root, nullptr) << call;
    EXPECT_EQ(parsed->Rest(), "") << call;
  }
}

}  // namespace
}  // namespace krb
