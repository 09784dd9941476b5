// The dataset an operator reads and writes a table through.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/components/component_test_support.h"
#include "engine/components/query_component.h"
#include "engine/components/sql_table_dataset.h"
#include "engine/foundation/variant.h"

namespace krb::componenttest {
namespace {

class SQLTableDataSetTest : public ::testing::TestWithParam<bool> {
 protected:
  TestDatabase db{GetParam()};
  std::unique_ptr<TKRBDatabase> component = db.Component();
  std::string name = Fresh("NOTES");
};

// A BLOB written through a projection that shows the table's fields in another order lands in
// its own field, and the row reads back whole.
TEST_P(SQLTableDataSetTest, ABlobWrittenThroughAProjectionGoesToItsOwnField) {
  component->Open();
  TKRBTable create;
  CreateTestTable(create, db.Alias(), name, {{"NR", aftInteger}, {"TEXT", aftMemo}, {"PAGE", aftInteger}});
  {
    auto table = std::make_unique<TKRBTable>();
    UseTable(*table, db.Alias(), name);
    table->Open();
    TKRBSQLTableDataSet rows(std::move(table));
    rows.ApplyProjection({"TEXT", "PAGE", "NR"}, {"TEXT", "PAGE", "NR"});
    rows.Append();
    TKRBVariant text;
    text.SetAsString("Zuchtbuch Seite 3");
    rows.SetFieldValue(text, 0);
    TKRBVariant page;
    page.SetAsInteger(3);
    rows.SetFieldValue(page, 1);
    TKRBVariant nr;
    nr.SetAsInteger(7);
    rows.SetFieldValue(nr, 2);
    rows.Post();
  }
  TKRBTable read;
  UseTable(read, db.Alias(), name);
  read.Open();
  read.First();
  ASSERT_FALSE(read.Eof());
  EXPECT_EQ(read.FieldByName("NR").AsInteger(), 7);
  EXPECT_EQ(read.FieldByName("TEXT").AsString(), "Zuchtbuch Seite 3");
  EXPECT_EQ(read.FieldByName("PAGE").AsInteger(), 3);
}

// A statement that showed a table's fields through a projection (a live result) leaves no
// projection on the cursor the session keeps for the table: the next statement shows every field.
TEST_P(SQLTableDataSetTest, TheNextStatementSeesNoProjectionOfTheLast) {
  component->Open();
  TKRBTable create;
  CreateTestTable(create, db.Alias(), name, {{"NR", aftInteger}, {"NAME", aftChar, 12}, {"PAGE", aftInteger}});
  create.Open();
  create.Append();
  create.FieldByName("NR").SetAsInteger(1);
  create.FieldByName("NAME").SetAsString("Erna");
  create.FieldByName("PAGE").SetAsInteger(4);
  create.Post();
  create.Close();
  const auto shown = [&](const std::string& sql, bool live) {
    TKRBQuery q;
    q.SetDatabaseName(db.Alias());
    q.SetRequestLive(live);
    q.SQL().Add(sql);
    q.Open();
    std::string text;
    for (int i = 0; i < q.FieldCount(); ++i)
      text += q.Fields()[i].FieldName() + "=" + q.Fields()[i].AsString() + " ";
    return text;
  };
  EXPECT_EQ(shown("select PAGE, NAME from " + name, true), "PAGE=4 NAME=Erna ");
  EXPECT_EQ(shown("select * from " + name, false), "NR=1 NAME=Erna PAGE=4 ");
  EXPECT_EQ(shown("select * from " + name, true), "NR=1 NAME=Erna PAGE=4 ");
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, SQLTableDataSetTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

}  // namespace
}  // namespace krb::componenttest
