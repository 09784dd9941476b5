/*
 * Checks the SELECT parser on its own and then whole SQL texts run by the local processor against
 * a stub query. The parse tests build a statement through ParseSelect and read its public fields,
 * with no table behind it. The processor tests share a fixture holding table T, and Run turns a
 * result into rows of text that compare in one line. Error cases compare engine error codes, with
 * the message and its position where a row gives them.
 */
#include "engine/sql/sql_select.h"

#include <gtest/gtest.h>

#include "engine/sql/sql_processor.h"
#include "engine/sql/sql_test_util.h"
#include "engine/sql/statement_test_support.h"

namespace krb {
namespace {

using aotest::Col;
using sqltest::RaisesEngineError;

// The lexer goes out through a parameter because the statement is constructed on a reference to it
// and the caller has to keep it alive. A further call with the same variable destroys the previous
// lexer, so read an earlier statement's fields but do not parse on with it.
std::unique_ptr<TKRBSQLSelect> ParseSelect(aotest::StubQuery& query, const std::string& text,
                                           std::unique_ptr<TKRBLexer>& lexer) {
  lexer = std::make_unique<TKRBLexer>(text, nullptr);
  // The constructor parses from the current token, so the lexer has to be moved onto the command
  // first.
  lexer->NextCommand();
  return std::make_unique<TKRBSQLSelect>(*lexer, query);
}

TEST(SQLSelectParse, ClausesAsTheProgramWritesThem) {
  aotest::StubQuery query;
  std::unique_ptr<TKRBLexer> lexer;
  auto s = ParseSelect(query,
                       "select distinct top 5, 11 a.x, max_id MAXID, 'k' as K from AUSPOS a where x = 1 "
                       "group by a.x, y order by 2 desc nocase, a.x nocase",
                       lexer);
  EXPECT_TRUE(s->Distinct);
  // In "top 5, 11" the first number is the row count and the second the first row; the select list
  // then starts without a comma.
  EXPECT_EQ(s->TopCount, 5);
  EXPECT_EQ(s->TopFirstRow, 11);
  ASSERT_EQ(s->SelectList.size(), 3u);
  EXPECT_EQ(s->SelectList[0].TableName, "a");
  EXPECT_EQ(s->SelectList[0].FieldName, "x");
  EXPECT_EQ(s->SelectList[1].Alias, "MAXID");  // an alias directly after the item
  EXPECT_TRUE(s->SelectList[2].IsExpression);
  EXPECT_EQ(s->SelectList[2].Alias, "K");
  ASSERT_EQ(s->From.size(), 1u);
  EXPECT_EQ(s->From[0]->TableName, "AUSPOS");
  EXPECT_EQ(s->From[0]->Alias, "a");
  // The text names no database, yet the parse leaves one on the reference.
  EXPECT_EQ(s->From[0]->DatabaseName, "SHOW");
  EXPECT_NE(s->WhereCondition, nullptr);
  ASSERT_EQ(s->GroupByFields.Count(), 2);
  EXPECT_EQ(s->GroupByFields.Items[0].TableName, "a");
  ASSERT_EQ(s->SortSpecifications.size(), 2u);
  // Ordering by position keeps the 2 as a column number, while "a.x" in the second item is kept by
  // name.
  EXPECT_EQ(s->SortSpecifications[0].ColumnNumber, 2);
  EXPECT_TRUE(s->SortSpecifications[0].Descending);
  EXPECT_TRUE(s->SortSpecifications[0].NoCase);
  EXPECT_EQ(s->SortSpecifications[1].TableName, "a");
  EXPECT_TRUE(s->SortSpecifications[1].NoCase);

  auto by_index = ParseSelect(query, "select * from t order by index ix_a", lexer);
  EXPECT_TRUE(by_index->SelectAll);
  EXPECT_EQ(by_index->OrderByIndexName, "ix_a");
  // Without TOP the count stays at -1, which sets it apart from a written number.
  EXPECT_EQ(by_index->TopCount, -1);

  auto into = ParseSelect(query, "select a into memory R from t", lexer);
  EXPECT_EQ(into->IntoTableName, "R");
  EXPECT_TRUE(into->IntoInMemory);
}

TEST(SQLSelectParse, JoinsNestToTheLeftAndSubQueriesKeepTheirText) {
  aotest::StubQuery query;
  std::unique_ptr<TKRBLexer> lexer;
  auto s = ParseSelect(query,
                       "select * from FARBE f left join RASSE r on f.RAS = r.RAS left outer join GRUPPE g "
                       "on r.GRP = g.GRP, (select a from t where b = 'it''s') s",
                       lexer);
  ASSERT_EQ(s->From.size(), 2u);
  // Two joins in a row give ((f, r), g): the last join is the outer node, with GRUPPE on its right
  // and the first join on its left. The comma starts a second FROM item.
  const TKRBTableReference& outer = *s->From[0];
  EXPECT_EQ(outer.Kind, TKRBTableReference::kJoin);
  EXPECT_EQ(outer.JoinKind, TKRBTableReference::kLeft);
  EXPECT_EQ(outer.Right->TableName, "GRUPPE");
  EXPECT_EQ(outer.Left->Kind, TKRBTableReference::kJoin);
  EXPECT_EQ(outer.Left->Left->Alias, "f");
  EXPECT_EQ(outer.Left->Right->Alias, "r");
  EXPECT_EQ(outer.TableName, "FARBE");
  const TKRBTableReference& sub = *s->From[1];
  EXPECT_EQ(sub.Kind, TKRBTableReference::kSubQuery);
  // The sub-query is kept as text for a later parse: SELECT appears in capitals whatever the input
  // had, and the doubled quote must survive or the literal would end early.
  EXPECT_EQ(sub.SubQuerySQL, "SELECT a from t where b = 'it''s'");
  EXPECT_EQ(sub.Alias, "s");
}

TEST(SQLSelectParse, Errors) {
  struct Case {
    const char* text;
    int code;
    const char* message;
  };
  // Columns count from 1: in "select *, a" the comma is the ninth character. Rows with an empty
  // message state no wording. The PASSWORD row also pins that the message leaves out the password.
  const Case cases[] = {
      {"select *, a from t", 30184, "Token 'FROM' expected, but ',' found at line 1, column 9"},
      {"select top x a from t", 30158, "Integer expected, but 'x' found at line 1, column 12"},
      {"select top 1, y a from t", 30159, ""},
      {"select a as 5 from t", 30162, ""},
      {"select a from t into u", 11337, "INTO clause should be before FROM, line 1, column 17"},
      {"select a from", 30161, ""},
      {"select a from t group x", 30185, ""},
      {"select a from t order x", 30188, ""},
      {"select a from t order by index", 30161, ""},
      {"select a from t order by a, 1.5", 30189, ""},
      {"select a from t left t2", 30171, "Unexpected token 't2' found at line 1, column 22"},
      {"select a from t left outer where", 30175, ""},
      {"select a from t join", 30176, ""},
      {"select a from t join u using a", 30167, ""},
      {"select a from (select b from t)", 11658, ""},
      {"select a from t, ", 30161, ""},
      {"select a from t x password 'secret'", 30178, "PASSWORD clause is not supported, line 1, column 19"},
  };
  for (const Case& c : cases) {
    // A new query and lexer per row keep a parse that broke off from affecting the next one.
    aotest::StubQuery query;
    std::unique_ptr<TKRBLexer> lexer;
    EXPECT_TRUE(RaisesEngineError([&] { ParseSelect(query, c.text, lexer); }, c.code, c.message)) << c.text;
  }
}

class ProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rows are stored out of order (2, 1, 3), so a sorted result differs from storage order,
    // and the index covers A alone.
    query.factory.AddTable("T", {Col("A", aftInteger, 4), Col("B")}, {{"2", "x"}, {"1", "y"}, {"3", "NULL"}})
        .AddIndex("IX_A", {{"A"}, {false}, {false}});
  }
  std::vector<std::string> Run(const std::string& sql) {
    // A new processor per call means that what a test reads from it afterwards belongs to the last
    // text run.
    processor = std::make_unique<TKRBLocalSQLProcessor>(query);
    processor->SQL = sql;
    processor->RequestLive = query.request_live;
    TKRBAODataSet* result = processor->Execute();
    std::vector<std::string> rows;
    if (result == nullptr) return rows;
    TKRBVariant v;
    for (; !result->Eof(); result->Next()) {
      std::string line;
      for (std::int32_t i = 0; i < result->FieldCount(); ++i) {
        result->GetFieldValue(v, i);
        line += (i ? "|" : "") + aotest::AsText(v);
      }
      rows.push_back(line);
    }
    return rows;
  }
  aotest::StubQuery query;
  std::unique_ptr<TKRBLocalSQLProcessor> processor;
};

using Rows = std::vector<std::string>;

TEST_F(ProcessorTest, RunsEveryCommandAndReturnsTheLastResult) {
  // A > 1 keeps rows 2 and 3, and descending order puts 3, whose B is null, first. The rows of the
  // first SELECT do not appear.
  EXPECT_EQ(Run("select A from T where B = 'x'; select B from T where A > 1 order by A desc"), (Rows{"NULL", "x"}));
  EXPECT_EQ(processor->RowsAffected, 0);
  EXPECT_TRUE(processor->ReadOnly);
  EXPECT_EQ(Run("/* nothing */"), Rows{});
}

TEST_F(ProcessorTest, ResultIsEditableOnlyWhenLiveOnItsBaseTable) {
  query.request_live = true;
  // The null in row 3 makes the comparison not true, so that row drops out.
  EXPECT_EQ(Run("select * from T where B <> ''"), (Rows{"2|x", "1|y"}));
  EXPECT_FALSE(processor->ReadOnly);
  EXPECT_EQ(Run("select A, B from T order by A"), (Rows{"1|y", "2|x", "3|NULL"}));
  EXPECT_FALSE(processor->ReadOnly);
  // B has no index in the fixture, unlike A above, and this sorted result is read-only; nulls sort
  // first.
  EXPECT_EQ(Run("select B from T order by B"), (Rows{"NULL", "x", "y"}));
  EXPECT_TRUE(processor->ReadOnly);
  EXPECT_EQ(Run("select top 1 A from T"), (Rows{"2"}));
  EXPECT_TRUE(processor->ReadOnly);
}

TEST_F(ProcessorTest, FailedCommandEndsTheTextAndTheNextRunParsesAgain) {
  // The first command is valid, but 12 starts no statement, so the run fails and NeedsParse stays
  // set.
  EXPECT_TRUE(RaisesEngineError([&] { Run("select A from T; 12"); }, 30154));
  EXPECT_TRUE(processor->NeedsParse);
  EXPECT_TRUE(RaisesEngineError([&] { Run("select Z from T"); }, 10305, "Cannot find field Z"));
  EXPECT_TRUE(RaisesEngineError([&] { Run("select A from MISSING"); }, 10303));
}

TEST_F(ProcessorTest, TextWithParametersRunsAgainWithNewValues) {
  processor = std::make_unique<TKRBLocalSQLProcessor>(query);
  processor->SQL = "select B from T where A = :pa";
  processor->Params.Add()->SetName("pa");
  processor->Params.GetItem(0)->SetAsInteger(1);
  auto first_value = [&] {
    TKRBAODataSet* result = processor->Execute();
    TKRBVariant v;
    result->GetFieldValue(v, 0);
    return aotest::AsText(v);
  };
  EXPECT_EQ(first_value(), "y");
  EXPECT_FALSE(processor->NeedsParse);
  // A repeat with the same value shows that the first run did not use up the parsed condition.
  EXPECT_EQ(first_value(), "y");
  // A new value takes effect without a new parse: A = 2 finds the row with "x".
  processor->Params.GetItem(0)->SetAsInteger(2);
  EXPECT_EQ(first_value(), "x");
}

}  // namespace
}  // namespace krb
