/*
 * Checks SQL test files from text to verdict without an engine. ParseSQLTestText turns a text into
 * records, RunSQLTestRecords plays them on a target and returns a text for each mismatch, and
 * ScriptedTarget logs what it is asked and answers from a fixed script. Two of the tests share
 * kFile, so a line added or removed there shifts the record indexes or line numbers they expect.
 */
#include "engine/sql/sql_test_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/base/krb_exception.h"

namespace krb::sqltest {
namespace {

// Answers from a table of texts: an SQL text raises the listed code, or returns the rows.
class ScriptedTarget : public SQLTestTarget {
 public:
  void Execute(const std::string& sql) override {
    // Logged before the error is raised, so a failing statement still takes its place in
    // `executed`.
    executed.push_back(sql);
    // The count comes first because errors[sql] alone would insert a 0 for an unlisted text. The
    // message holds "does not exist" whatever the code, which is what the drop record in kFile
    // looks for.
    if (errors.count(sql)) throw EKRBException("Table 'T' does not exist", errors[sql]);
  }
  std::vector<std::vector<std::string>> Query(const std::string& sql, int& columns) override {
    Execute(sql);
    columns = 2;
    // Row 2 comes before row 1, so kFile's rowsort query matches and the same query without
    // rowsort does not.
    return {{"2", "b"}, {"1", "NULL"}};
  }
  void Reopen() override { executed.push_back("<reopen>"); }
  void CreateTable(const std::string& name, const SQLTestRecord& record) override {
    executed.push_back("<table " + name + ": " + record.SQL + " / " + std::to_string(record.Rows.size()) + ">");
  }
  std::vector<std::string> executed;
  std::map<std::string, int> errors;
};

const char* const kFile =
    "# a comment\n"
    "statement ok\n"
    "create table t\n"
    "  (a integer)\n"
    "\n"
    "statement error 11505\n"
    "select * from t\n"
    "\n"
    "statement error does not exist\n"
    "drop table t\n"
    "\n"
    "reopen\n"
    "query 2 rowsort\n"
    "select a, b from t\n"
    "----\n"
    "1\tNULL\n"
    "2\tb\n"
    "\n"
    "query 2\n"
    "select a, b from t\n"
    "----\n"
    "1\tNULL\n"
    "2\tb\n"
    "\n"
    "table T\n"
    "A Integer\n"
    "index IX A\n"
    "----\n"
    "1\n";

TEST(SQLTestFile, RecordsOfEveryKind) {
  const auto records = ParseSQLTestText(kFile, "f.test");
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[0].SQL, "create table t\n  (a integer)");
  EXPECT_EQ(records[0].Line, 2);
  EXPECT_EQ(records[1].ExpectedCode, 11505);
  EXPECT_EQ(records[2].ExpectedMessagePart, "does not exist");
  EXPECT_EQ(records[3].RecordKind, SQLTestRecord::Reopen);
  EXPECT_TRUE(records[4].RowSort);
  EXPECT_EQ(records[4].Rows, (std::vector<std::string>{"1\tNULL", "2\tb"}));
  EXPECT_FALSE(records[5].RowSort);
  EXPECT_EQ(records[6].RecordKind, SQLTestRecord::Table);
  EXPECT_EQ(records[6].TableName, "T");
  EXPECT_EQ(records[6].SQL, "A Integer\nindex IX A");
  EXPECT_EQ(records[6].Rows, std::vector<std::string>{"1"});
}

TEST(SQLTestFile, RunReportsEachMismatchWithItsLine) {
  ScriptedTarget target;
  target.errors["select * from t"] = 11505;
  target.errors["drop table t"] = 10000;
  const auto failures = RunSQLTestRecords(ParseSQLTestText(kFile, "f.test"), target, "f.test");
  // Only the unsorted query differs: its rows come in another order.
  ASSERT_EQ(failures.size(), 1u);
  // rfind from position 0 tests for a prefix; 19 is the line of the second query's header in
  // kFile.
  EXPECT_EQ(failures[0].rfind("f.test:19: rows differ", 0), 0u) << failures[0];
  // Entries 0 to 2 are the three statements, the two that fail included.
  EXPECT_EQ(target.executed[3], "<reopen>");

  ScriptedTarget wrong;
  wrong.errors["select * from t"] = 11506;
  const auto more = RunSQLTestRecords(ParseSQLTestText(kFile, "f.test"), wrong, "f.test");
  // The wrong code 11506, the drop that now succeeds, and the unsorted query as before.
  ASSERT_EQ(more.size(), 3u);
  EXPECT_NE(more[0].find("expected error 11505"), std::string::npos);
  EXPECT_NE(more[1].find("expected an error, the statement ran"), std::string::npos);
}

TEST(SQLTestFile, MalformedRecordsNameTheirLine) {
  for (const char* text : {"statement maybe\nselect 1\n", "query x\nselect 1\n", "query 1 sorted\nselect 1\n",
                           "statement ok\n\n", "statement ok\nselect 1\n----\n1\n", "select 1\n"}) {
    EXPECT_THROW(ParseSQLTestText(text, "bad.test"), std::runtime_error) << text;
  }
}

TEST(SQLTestFile, ValueTexts) {
  EXPECT_EQ(FormatSQLTestValue(TKRBVariant()), "NULL");
  // Worked values: day 46000 counted from 1899-12-30 is 2025-12-09, and 3723000 ms are 3600000 +
  // 120000 + 3000, so 01:02:03.
  const std::pair<std::function<void(TKRBVariant&)>, const char*> cases[] = {
      {[](TKRBVariant& v) { v.SetAsInteger(-12); }, "-12"},
      {[](TKRBVariant& v) { v.SetAsDouble(2.5); }, "2.5"},
      {[](TKRBVariant& v) { v.SetAsBoolean(true); }, "true"},
      {[](TKRBVariant& v) { v.SetDateAsDateTime(46000.0); }, "2025-12-09"},
      {[](TKRBVariant& v) { v.SetAsTime(3723000); }, "01:02:03"},
      {[](TKRBVariant& v) { v.SetAsString("Zwerg"); }, "Zwerg"},
      // The engine's cp1252 and UTF-16 texts read as the files' UTF-8.
      {[](TKRBVariant& v) { v.SetAsString("M\xFCller"); }, "M\xC3\xBCller"},
      {[](TKRBVariant& v) { v.SetAsWideString(u"\u03A9mega"); }, "\xCE\xA9mega"},
  };
  for (const auto& [set, text] : cases) {
    TKRBVariant v;
    set(v);
    EXPECT_EQ(FormatSQLTestValue(v), text);
  }
}

}  // namespace
}  // namespace krb::sqltest
