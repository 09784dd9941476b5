/*
 * Pins the lexer's observable behaviour: how text splits into tokens and commands, which errors it
 * raises, how parameters get their values, and how a caller moves through a command. The table
 * tests go through Dump, which reads a whole text and flattens it into one string for exact
 * comparison. The later tests drive a lexer directly, because they depend on the order of moves
 * and on what stays in a token after a move fails. Keyword ids appear as literal numbers, so a
 * renumbered keyword table shows up here.
 */
#include "engine/sql/lexer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/sql/sql_params.h"
#include "engine/sql/sql_test_util.h"

namespace krb {
namespace {

using sqltest::RaisesEngineError;

// Every token of every command as "kind text line:column", keywords with their id, commands
// separated by " | ".
std::string Dump(const std::string& sql, TKRBSQLParams* params = nullptr) {
  // Reading happens inside NextCommand, so a lexing error leaves Dump as an exception; the error
  // tests rely on that. Tokens are printed before the next call replaces them and their values.
  TKRBLexer lexer(sql, params);
  std::ostringstream out;
  bool first_command = true;
  while (lexer.NextCommand()) {
    if (!first_command) out << " | ";
    first_command = false;
    bool first = true;
    for (const TToken& t : lexer.Tokens()) {
      if (!first) out << ' ';
      first = false;
      // Adding 3 skips the "tkt" that begins each kind name, so tktInt prints as "Int".
      out << TokenKindName(t.Kind) + 3 << '[' << t.Text << ']';
      if (t.Kind == tktReservedWord) out << '#' << t.KeywordID;
      // Three outcomes stay apart: no "=" when no value is attached, "=null" for an attached null,
      // otherwise the value as text.
      if (t.Value != nullptr) out << '=' << (t.Value->IsNull() ? "null" : t.Value->AsString());
      out << '@' << t.Line << ':' << t.Column;
    }
  }
  return out.str();
}

// Columns count source characters, not token text: 'O''Brien' yields seven characters but fills
// columns 1 to 10, so "q" stands at 12. After a ";" counting restarts at 1:1, which puts the y of
// "x;\r\n y" at 2:2.
TEST(Lexer, TokenTable) {
  struct Case {
    const char* sql;
    const char* tokens;
  } cases[] = {
      {"SELECT a FROM t", "ReservedWord[SELECT]#184@1:1 String[a]@1:8 ReservedWord[FROM]#90@1:10 String[t]@1:15"},
      {"select x", "ReservedWord[select]#184@1:1 String[x]@1:8"},
      // Position 0 of the keyword table never matches.
      {"absolute", "String[absolute]@1:1"},
      {"a != b", "String[a]@1:1 String[!=]@1:3 String[b]@1:6"},
      {"a!=b", "String[a!]@1:1 String[=]@1:3 String[b]@1:4"},
      {"a==b", "String[a]@1:1 String[==]@1:2 String[b]@1:4"},
      {"a<>b", "String[a]@1:1 String[<>]@1:2 String[b]@1:4"},
      {"a<5 b>=6", "String[a]@1:1 String[<]@1:2 Int[5]@1:3 String[b]@1:5 String[>=]@1:6 Int[6]@1:8"},
      {"a||b", "String[a]@1:1 String[||]@1:2 String[b]@1:4"},
      {"x<<2", "String[x]@1:1 String[<<]@1:2 Int[2]@1:4"},
      {"a&b #c", "String[a&b]@1:1 String[#c]@1:5"},
      {"$FF $1E 0x10", "Int[255]@1:1 Float[30]@1:5 Int[16]@1:9"},
      {"1.5 2E+3 .5 7", "Float[1.5]@1:1 Float[2E+3]@1:5 Float[.5]@1:10 Int[7]@1:13"},
      {"a-1 2-3", "String[a]@1:1 String[-]@1:2 Int[1]@1:3 Int[2]@1:5 String[-]@1:6 Int[3]@1:7"},
      {"t.a", "String[t]@1:1 Dot[.]@1:2 String[a]@1:3"},
      {"f(1,2)", "String[f]@1:1 LeftParenthesis[(]@1:2 Int[1]@1:3 Comma[,]@1:4 Int[2]@1:5 RightParenthesis[)]@1:6"},
      {"'O''Brien' \"q\" `b``q` [x]]y]",
       "QuotedString[O'Brien]@1:1 QuotedString[q]@1:12 BackQuotedString[b`q]@1:16 BracketedString[x]y]@1:23"},
      {"'a\nb' c", "QuotedString[a\nb]@1:1 String[c]@2:4"},
      {":p :'quoted name' :`b` :[n]",
       "Parameter[p]@1:1 Parameter[quoted name]@1:4 Parameter[b]@1:19 BracketedString[:n]@1:24"},
      {"a -- note\n b", "String[a]@1:1 String[b]@2:2"},
      {"a/* x */b c", "String[ab]@1:1 String[c]@1:11"},
      {"a /* open", "String[a]@1:1"},
      {"x;\r\n y ; ; z", "String[x]@1:1 | String[y]@2:2 | String[z]@1:2"},  // an empty command is skipped
      {"  -- only\n /* comments */ ", ""},
      {"a*b/c", "String[a]@1:1 String[*]@1:2 String[b]@1:3 String[/]@1:4 String[c]@1:5"},
      {"~a !b", "String[~]@1:1 String[a]@1:2 String[!]@1:4 String[b]@1:5"},
      {"1e5", "Float[1e5]@1:1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(c.sql), c.tokens) << c.sql;
}

TEST(Lexer, ErrorsCarryCodeAndPosition) {
  struct Case {
    const char* sql;
    int code;
    const char* message;
  } cases[] = {
      {"f((a)", 30059, "Missing symbol ')' at line 1, column 3"},
      {"a)\n)b", 30060, "Unexpected symbol ')' found at line 2, column 1"},
      {"x = 'abc", 30061, "Unterminated string at line 1, column 5"},
      {"a;\n  \"xy", 30061, "Unterminated string at line 2, column 3"},
      {"12g", 30062, "Invalid numeric symbol 'g' at line 1, column 3"},
      {"a = 1_", 30062, "Invalid numeric symbol '_' at line 1, column 6"},
      {"(a = 'b", 30059, "Missing symbol ')' at line 1, column 1"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(RaisesEngineError([&] { Dump(c.sql); }, c.code, c.message)) << c.sql;
}

// Names match regardless of case, while the token keeps the spelling of the SQL text: the list
// holds paAusnr, the token reads PAAUSNR.
TEST(Lexer, ParametersTakeTheirValuesFromTheList) {
  TKRBSQLParams params;
  TKRBSQLParam* p = params.Add();
  p->SetName("paAusnr");
  p->SetAsInteger(42);
  // Named but never given a value, so it resolves to null; only a name absent from the list raises
  // 30358.
  params.Add()->SetName("leer");
  EXPECT_EQ(Dump("a = :PAAUSNR or b = :leer", &params),
            "String[a]@1:1 String[=]@1:3 Parameter[PAAUSNR]=42@1:5 ReservedWord[or]#155@1:14 String[b]@1:17 "
            "String[=]@1:19 Parameter[leer]=null@1:21");
  EXPECT_TRUE(RaisesEngineError([&] { Dump("x = :fehlt", &params); }, 30358, "Value for parameter 'fehlt' not found"));
  // Without a list the token is a parameter without value.
  EXPECT_EQ(Dump(":fehlt"), "Parameter[fehlt]@1:1");
}

TEST(Lexer, NavigationAndTokenCount) {
  TKRBLexer lexer("a b c; d", nullptr);
  ASSERT_TRUE(lexer.NextCommand());
  TToken t;
  ASSERT_TRUE(lexer.GetToken(t));
  EXPECT_EQ(t.Text, "a");
  ASSERT_TRUE(lexer.PeekNextToken(t));
  EXPECT_EQ(t.Text, "b");
  EXPECT_EQ(lexer.GetPosition(), 0);
  ASSERT_TRUE(lexer.GetNextToken(t));
  ASSERT_TRUE(lexer.GetNextToken(t));
  EXPECT_EQ(t.Text, "c");
  // A marker to show that the failed move below changes Kind alone and leaves the caller's text.
  t.Text = "kept";
  EXPECT_FALSE(lexer.GetNextToken(t));
  EXPECT_EQ(t.Kind, tktNone);
  EXPECT_EQ(t.Text, "kept");
  // Positions are absolute, so a lexer that has run past the end can be brought back.
  EXPECT_TRUE(lexer.SetPosition(1, t));
  EXPECT_EQ(t.Text, "b");
  // Drops b and c and moves the position from 1 back to 0.
  lexer.SetTokenCount(1);
  EXPECT_EQ(lexer.TokenCount(), 1);
  EXPECT_EQ(lexer.GetPosition(), 0);
  // Cutting the tokens does not affect where reading resumes: the next command is still "d".
  ASSERT_TRUE(lexer.NextCommand());
  EXPECT_EQ(lexer.CommandIndex(), 1);
  EXPECT_FALSE(lexer.NextCommand());
  // Asking again after the end must stay false.
  EXPECT_FALSE(lexer.NextCommand());
}

// A parser's token read in place: past the end it keeps the last token's text and place (an
// error at the end names them), and a copy taken there stands on its own end token.
TEST(Lexer, CurrentTokenReadInPlace) {
  TKRBLexer lexer("a b\n  c", nullptr);
  ASSERT_TRUE(lexer.NextCommand());
  TKRBCurrentToken t;
  ASSERT_TRUE(lexer.GetToken(t));
  // Equal addresses prove that the token is read in place, not copied.
  EXPECT_EQ(&t.Get(), &lexer.Tokens()[0]);
  EXPECT_EQ(lexer.PeekNext().Text, "b");
  ASSERT_TRUE(lexer.SetPosition(2, t));
  EXPECT_EQ(lexer.PeekNext().Kind, tktNone);
  EXPECT_EQ(lexer.PeekNext().Text, "");
  EXPECT_FALSE(lexer.GetNextToken(t));
  // A second step past the end finds the token already on its own end token, which must keep "c"
  // rather than be refilled.
  EXPECT_FALSE(lexer.GetNextToken(t));
  EXPECT_EQ(t.Get().Kind, tktNone);
  EXPECT_EQ(t.Get().Text, "c");
  EXPECT_EQ(t.Get().Line, 2u);
  EXPECT_EQ(t.Get().Column, 3u);
  EXPECT_EQ(lexer.Tokens()[2].Kind, tktString);  // the command's own token is left as read
  // The copy must point at its own end token. If it pointed at the one inside t, the moves below
  // would turn its text into "a".
  TKRBCurrentToken copy = t;
  ASSERT_TRUE(lexer.SetPosition(0, t));
  // Leaving from position 0 refills the end token from "a", the token read last, not from the
  // command's final token.
  EXPECT_FALSE(lexer.SetPosition(5, t));
  EXPECT_EQ(t.Get().Text, "a");
  EXPECT_EQ(copy.Get().Text, "c");
  EXPECT_EQ(copy.Get().Kind, tktNone);
  EXPECT_EQ(lexer.TokenAt(3), nullptr);
  EXPECT_EQ(lexer.TokenAt(-1), nullptr);
}

TEST(Lexer, KeywordAndEmptyStringTests) {
  TKRBLexer lexer("select ''", nullptr);
  ASSERT_TRUE(lexer.NextCommand());
  EXPECT_TRUE(IsKeywordToken(lexer.Tokens()[0], 184));
  EXPECT_TRUE(IsKeywordToken(lexer.Tokens()[0], AnyKeyword));
  EXPECT_FALSE(IsKeywordToken(lexer.Tokens()[0], 90));
  EXPECT_TRUE(IsEmptyStringToken(lexer.Tokens()[1]));
  // A token that is no keyword carries AnyKeyword as its KeywordID, so comparing ids alone would
  // accept this string; the kind has to decide.
  EXPECT_FALSE(IsKeywordToken(lexer.Tokens()[1], AnyKeyword));
}

}  // namespace
}  // namespace krb
