/*
 * Checks the front end of the SQL processor: telling a command's kind from its first tokens, the
 * shared name parsers, and the dispatch of a parsed statement to the function installed for its
 * class. Each lexer must be moved to its command with NextCommand before anything is read. The
 * parser tests then load the first token through a minimal command object over a stub query, and
 * check both the parsed names and the token on which parsing stopped.
 */
#include "engine/sql/sql_command.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/keywords.h"
#include "engine/sql/sql_database_statements.h"
#include "engine/sql/sql_statement_executor.h"
#include "engine/sql/sql_test_util.h"

namespace krb {
namespace {

using sqltest::RaisesEngineError;

// The kw constants are indexes into SQLKeywords, so a word inserted into the table without
// renumbering would make the parsers take one keyword for another.
TEST(SQLCommand, KeywordIdsAreThoseOfTheKeywordTable) {
  const std::pair<const char*, std::int16_t> ids[] = {
      {"ALL", kw::All}, {"ALTER", kw::Alter}, {"AS", kw::As}, {"ASC", kw::Asc}, {"BY", kw::By},
      {"COMMIT", kw::Commit}, {"CREATE", kw::Create}, {"CROSS", kw::Cross}, {"DELETE", kw::Delete},
      {"DESC", kw::Desc}, {"DISTINCT", kw::Distinct}, {"DROP", kw::Drop}, {"FROM", kw::From},
      {"FULL", kw::Full}, {"GROUP", kw::Group}, {"HAVING", kw::Having}, {"INNER", kw::Inner},
      {"INSERT", kw::Insert}, {"INTO", kw::Into}, {"JOIN", kw::Join}, {"LEFT", kw::Left},
      {"MEMORY", kw::Memory}, {"NATURAL", kw::Natural}, {"ON", kw::On}, {"ORDER", kw::Order},
      {"OUTER", kw::Outer}, {"RIGHT", kw::Right}, {"ROLLBACK", kw::Rollback}, {"SELECT", kw::Select},
      {"START", kw::Start}, {"TABLE", kw::Table}, {"TOP", kw::Top}, {"UNIQUE", kw::Unique},
      {"UPDATE", kw::Update}, {"USING", kw::Using}, {"WHERE", kw::Where}, {"PASSWORD", kw::Password},
      {"INDEX", kw::Index}, {"NOCASE", kw::NoCase}, {"RENAME", kw::Rename}, {"DATABASE", kw::Database}};
  // `at` throws for an id outside the table instead of reading past its end.
  for (const auto& [word, id] : ids) EXPECT_EQ(SQLKeywords.at(static_cast<std::size_t>(id)), word) << word;
}

TEST(SQLCommand, CommandKindsByTheirFirstTokens) {
  struct Case {
    const char* text;
    const char* kind;
    // The token the lexer must be left on, because the statement's parser begins there. "create
    // unique index" stops on "unique", so that the index parser can still see the word, while both
    // forms of RENAME stop on the table name.
    const char* parser_starts_on;
  };
  const Case cases[] = {
      {"select * from t", "SELECT", "select"},
      {"(select * from t)", "SELECT", "("},
      {"insert into t values (1)", "INSERT", "insert"},
      {"update t set a = 1", "UPDATE", "update"},
      {"delete from t", "DELETE", "delete"},
      {"create table t (a int)", "CREATE TABLE", "table"},
      {"create unique index i on t (a)", "CREATE INDEX", "unique"},
      {"create index i on t (a)", "CREATE INDEX", "index"},
      {"create database 'x.vlt'", "CREATE DATABASE", "database"},
      {"drop table t", "DROP TABLE", "table"},
      {"drop index t.i", "DROP INDEX", "index"},
      {"drop database 'x.vlt'", "DROP DATABASE", "database"},
      {"alter table t add b int", "ALTER TABLE", "table"},
      {"rename table t to u", "RENAME TABLE", "t"},
      {"rename t to u", "RENAME TABLE", "t"},
      {"start transaction", "START TRANSACTION", "start"},
      {"commit", "COMMIT", "commit"},
      {"rollback", "ROLLBACK", "rollback"},
  };
  for (const Case& c : cases) {
    TKRBLexer lexer(c.text, nullptr);
    ASSERT_TRUE(lexer.NextCommand()) << c.text;
    EXPECT_EQ(ClassifyCommand(lexer).Name, c.kind) << c.text;
    TToken token;
    // Reads the token at the lexer's current position without advancing, which shows where
    // ClassifyCommand stopped.
    lexer.GetToken(token);
    EXPECT_EQ(token.Text, c.parser_starts_on) << c.text;
  }
}

TEST(SQLCommand, UnknownCommandForms) {
  struct Case {
    const char* text;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"12 select", 30154, "SQL token expected, but '12' found at line 1, column 1"},
      {"values (1)", 30153, "SQL token expected, but 'values' found at line 1, column 1"},
      {"create view v", 30147, "Object type keyword expected, but 'view' found at line 1, column 8"},
      {"create", 30148, "Unexpected end of SQL command found at line 1, column 1"},
      {"drop column", 30149, ""},
      {"drop", 30150, "Unexpected end of SQL command found at line 1, column 1"},
      {"alter index", 30151, ""},
      {"\n  alter", 30152, "Unexpected end of SQL command found at line 2, column 3"},
      {"rename table", 30353, ""},
      {"rename", 30353, ""},
  };
  for (const Case& c : cases) {
    TKRBLexer lexer(c.text, nullptr);
    ASSERT_TRUE(lexer.NextCommand()) << c.text;
    EXPECT_TRUE(RaisesEngineError([&] { ClassifyCommand(lexer); }, c.code, c.message)) << c.text;
  }
}

// Gives the name parsers the two settings they read, the database and the memory flag. Asking for
// data sets or expressions aborts the test program, since parsing a name needs neither.
class StubQuery : public TKRBSQLQueryContext {
 public:
  std::string DatabaseName() override { return database; }
  std::string SessionName() override { return ""; }
  bool InMemory() override { return in_memory; }
  bool RequestLive() override { return false; }
  const TKRBSQLParams* Params() override { return nullptr; }
  TKRBAODataSetFactory& DataSets() override { std::abort(); }
  TKRBExpressionReader& Expressions() override { std::abort(); }
  std::string database = "SHOW";
  bool in_memory = false;
};

// The smallest concrete command: it inherits the constructor and the token helpers, and has an
// empty Execute only because the base declares it pure virtual.
class NameReader : public TKRBSQLCommand {
 public:
  using TKRBSQLCommand::TKRBSQLCommand;
  void Execute(bool, bool&, bool) override {}
};

TEST(SQLCommand, TableNamesWithDatabaseAndMemory) {
  struct Case {
    const char* text;
    bool query_in_memory;
    const char* database;
    const char* table;
    bool in_memory;
    const char* next;
  };
  // The two "memory T1" rows differ only in the query's own flag: the query's database name is
  // filled in when the query is in memory too, and stays empty otherwise. The row "[Table] ."
  // checks that a dot with no name after it is left unread.
  const Case cases[] = {
      {"AUSPOS where", false, "SHOW", "AUSPOS", false, "where"},
      {"other.AUSPOS x", false, "other", "AUSPOS", false, "x"},
      {"memory T1", false, "", "T1", true, ""},
      {"memory T1", true, "SHOW", "T1", true, ""},
      {"[Table] .", false, "SHOW", "Table", false, "."},
      {"select", false, "SHOW", "select", false, ""},  // a keyword is a table name here
  };
  for (const Case& c : cases) {
    StubQuery query;
    query.in_memory = c.query_in_memory;
    TKRBLexer lexer(c.text, nullptr);
    lexer.NextCommand();
    NameReader reader(lexer, query);
    // Constructing a command loads no token, and ParseTableName starts from the current one, so
    // this call has to come first.
    reader.GetToken();
    reader.ParseTableName();
    EXPECT_EQ(reader.DatabaseName, c.database) << c.text;
    EXPECT_EQ(reader.TableName, c.table) << c.text;
    EXPECT_EQ(reader.InMemory, c.in_memory) << c.text;
    TToken token;
    // Asks the lexer and not the reader, so the test covers the position from which the next
    // parser would continue.
    lexer.GetToken(token);
    EXPECT_EQ(token.Text, c.next) << c.text;
  }
  StubQuery query;
  // MEMORY is accepted and the error is about what follows it, so the column is 8, where the "5"
  // stands.
  TKRBLexer lexer("memory 5", nullptr);
  lexer.NextCommand();
  NameReader reader(lexer, query);
  reader.GetToken();
  EXPECT_TRUE(RaisesEngineError([&] { reader.ParseTableName(); }, 30231,
                                "Table name expected, but '5' found at line 1, column 8"));
}

TEST(SQLCommand, NameLists) {
  StubQuery query;
  TKRBLexer lexer("a, [b c], d = x", nullptr);
  lexer.NextCommand();
  NameReader reader(lexer, query);
  reader.GetToken();
  std::vector<std::string> names;
  reader.ParseNameList(names);
  // A bracketed name comes without its brackets and may contain a space. The list ends at the
  // first token that is not a comma, here "=", which stays current.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b c", "d"}));
  EXPECT_EQ(reader.Token().Text, "=");

  TKRBLexer bad("a, 5", nullptr);
  bad.NextCommand();
  NameReader bad_reader(bad, query);
  bad_reader.GetToken();
  names.clear();
  // The name before the comma is read first, and the error then points at the "5" in column 4.
  EXPECT_TRUE(RaisesEngineError([&] { bad_reader.ParseNameList(names); }, 10406,
                                "Unexpected token '5' found at line 1, column 4"));
}

// A statement runs through the function installed for its class, and without one raises 30440
// (this test program links no components, which install the real ones).
TEST(SQLCommand, StatementsRunThroughTheFunctionOfTheirClass) {
  StubQuery query;
  // A list, because its elements never move: each statement holds a pointer to its lexer, which
  // further calls of statement_of must not invalidate. Declared before the statements, it also
  // outlives them.
  std::list<TKRBLexer> lexers;  // a statement keeps its lexer
  auto statement_of = [&](const char* text) {
    TKRBLexer& lexer = lexers.emplace_back(text, nullptr);
    lexer.NextCommand();
    return ClassifyCommand(lexer).Create(lexer, query);
  };
  bool read_only = true;
  std::unique_ptr<TKRBSQLCommand> commit = statement_of("commit work noflush");
  EXPECT_TRUE(RaisesEngineError([&] { commit->Execute(true, read_only, false); }, 30440,
                                "SQL statement executor is not registered"));

  // Static, because the installed function is a plain pointer made from a lambda without captures,
  // which can reach no local variable. The clear makes the test repeatable within one process.
  static std::vector<std::string> runs;
  runs.clear();
  // The unary plus turns the lambda into a function pointer, from whose parameter type the
  // statement class is deduced.
  InstallStatementRun(+[](TKRBTransactionStatement& s) {
    runs.push_back(std::to_string(static_cast<int>(s.Action)) + (s.Flush ? " flush" : " no flush"));
  });
  // The same object that failed above now runs, so the function is looked up at each Execute and
  // not fixed when the statement is parsed.
  commit->Execute(true, read_only, false);
  statement_of("start transaction")->Execute(true, read_only, false);
  // Removes the function so that it does not stay installed for other tests. The class is named
  // because nullptr gives nothing to deduce it from.
  InstallStatementRun<TKRBTransactionStatement>(nullptr);
  // COMMIT with NOFLUSH reports action 1 without a flush, and START TRANSACTION reports action 0
  // with Flush set.
  EXPECT_EQ(runs, (std::vector<std::string>{"1 no flush", "0 flush"}));
  // Another class has its own function: none is installed for it.
  std::unique_ptr<TKRBSQLCommand> drop = statement_of("drop database memory x");
  EXPECT_TRUE(RaisesEngineError([&] { drop->Execute(true, read_only, false); }, 30440, ""));
}

}  // namespace
}  // namespace krb
