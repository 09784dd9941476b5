#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/components/component_errors.h"
#include "engine/components/component_test_support.h"
#include "engine/components/query_component.h"
#include "platform/db/data_source.h"
#include "engine/components/session_component.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/temp_engine.h"
#include "platform/db/database_error.h"
#include "platform/db/field_types.h"

namespace krb::componenttest {
namespace {

// An ANIMALS table (Kiki 93, Bella 95, Hansi 90) and a query on its database.
class QueryTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    component = db.Component();
    component->Open();
    CreateAnimals(db.Alias(), name);
    TKRBTable t;
    t.SetDatabaseName(db.Alias());
    t.SetTableName(name);
    t.Open();
    AddAnimal(t, "Kiki", 93);
    AddAnimal(t, "Bella", 95);
    AddAnimal(t, "Hansi", 90);
    t.Close();
    q.SetDatabaseName(db.Alias());
  }
  void TearDown() override {
    q.Close();
    component.reset();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (q.First(); !q.Eof(); q.Next()) names.push_back(q.FieldByName("NAME").AsString());
    return names;
  }

  TestDatabase db{GetParam()};
  std::unique_ptr<TKRBDatabase> component;
  std::string name = Fresh("ANIMALS");
  TKRBQuery q;
};

TEST_P(QueryTest, ADetailQueryFollowsItsMastersRecord) {
  // The master: the animals by name; the detail: the animals with the master's points.
  TKRBQuery master;
  master.SetDatabaseName(db.Alias());
  master.SQL().Add("select NAME, POINTS from " + name + " order by NAME");
  master.Open();
  db::TDataSource source(&master);
  q.SQL().Add("select NAME from " + name + " where POINTS >= :POINTS order by NAME");
  q.SetDataSource(&source);
  q.Open();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Bella"}));  // Bella 95
  master.Next();  // Hansi 90
  EXPECT_EQ(Names(), (std::vector<std::string>{"Bella", "Hansi", "Kiki"}));
  master.Next();  // Kiki 93
  EXPECT_EQ(Names(), (std::vector<std::string>{"Bella", "Kiki"}));
  // A value the program sets itself stays.
  q.ParamByName("POINTS").SetAsInteger(94);
  q.Close();
  q.Open();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Bella"}));
  master.Prior();  // Hansi 90
  EXPECT_EQ(Names(), (std::vector<std::string>{"Bella"}));
  db::TDataSource own(&q);
  EXPECT_THROW(q.SetDataSource(&own), rtl::Exception);
  q.SetDataSource(nullptr);
  master.Close();
}

// Counts what a grid is told while the result is walked.
class CountingLink : public db::TDataLink {
 public:
  void CheckBrowseMode() override { ++checks; }
  void DataSetScrolled(int /*distance*/) override { ++scrolls; }
  void DataSetChanged() override { ++changes; }
  int checks = 0, scrolls = 0, changes = 0;
};

TEST_P(QueryTest, AResultWalksTheSameWithAndWithoutAGridAttached) {
  q.SQL().Add("select NAME, POINTS from " + name + " order by POINTS");
  q.Open();
  // One step's view of the dataset: name, record number, and where it stands.
  auto walk = [&] {
    std::vector<std::string> seen;
    q.First();
    for (;;) {
      seen.push_back(q.FieldByName("NAME").AsString() + " " + std::to_string(q.RecNo()) + (q.Bof() ? " bof" : "") +
                     (q.Eof() ? " eof" : ""));
      if (q.Eof()) break;
      q.Next();
    }
    for (q.Prior(); !q.Bof(); q.Prior()) seen.push_back(q.FieldByName("NAME").AsString());
    return seen;
  };
  const std::vector<std::string> alone = walk();
  EXPECT_EQ(alone, (std::vector<std::string>{"Hansi 1 bof", "Kiki 2", "Bella 3", "Bella 3 eof", "Kiki", "Hansi"}));
  // Grids of one, two and three rows: the window scrolls by a buffer swap or by a rotation.
  for (int rows : {1, 2, 3}) {
    SCOPED_TRACE(rows);
    db::TDataSource source(&q);
    CountingLink grid;
    grid.SetBufferCount(rows);
    grid.SetDataSource(&source);
    grid.checks = grid.scrolls = grid.changes = 0;
    EXPECT_EQ(walk(), alone);
    // First; three Next (the last finds the end); Prior to Hansi and once more onto the start.
    EXPECT_EQ(grid.changes, 1);
    EXPECT_EQ(grid.scrolls, 6);
    EXPECT_EQ(grid.checks, 7);
    grid.SetDataSource(nullptr);
  }
  EXPECT_EQ(walk(), alone);
}

// Each step forward stands the query's cursor on the row shown: its own buffer holds the row (what
// the engine reads through the cursor) and its position is the row's, so a bookmark of it leads back.
TEST_P(QueryTest, AResultReadForwardLeavesTheCursorOnEachRow) {
  q.SQL().Add("select NAME, POINTS from " + name + " order by POINTS");
  q.Open();
  TKRBLocalCursor* cursor = AsLocalCursor(q.Cursor());
  ASSERT_NE(cursor, nullptr);
  std::vector<std::string> through_cursor;
  db::TBookmark kiki;
  for (q.First(); !q.Eof(); q.Next()) {
    TKRBVariant value;
    cursor->GetField("NAME", value);
    through_cursor.push_back(value.AsString() + " " + std::to_string(q.RecNo()));
    EXPECT_EQ(value.AsString(), q.FieldByName("NAME").AsString());
    if (q.RecNo() == 2) kiki = q.GetBookmark();
  }
  EXPECT_EQ(through_cursor, (std::vector<std::string>{"Hansi 1", "Kiki 2", "Bella 3"}));
  q.GotoBookmark(kiki);
  EXPECT_EQ(q.FieldByName("NAME").AsString(), "Kiki");
  q.Next();
  EXPECT_EQ(q.FieldByName("NAME").AsString(), "Bella");
}

TEST_P(QueryTest, QuestionMarksBecomeNamedParameters) {
  q.SQL().Add("select NAME from " + name + " where POINTS > ? and NAME <> '?' and POINTS < ?");
  EXPECT_NE(q.SQL().Text().find(":KRB_MS_Param0"), std::string::npos) << q.SQL().Text();
  // A "?" inside a literal stays text.
  EXPECT_NE(q.SQL().Text().find("\"?\""), std::string::npos) << q.SQL().Text();
  ASSERT_EQ(q.Params().Count(), 2);
  EXPECT_EQ(q.Params()[1].Name(), "KRB_MS_Param1");
  q.Params()[0].SetAsInteger(92);
  q.Params()[1].SetAsInteger(95);
  q.Open();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Kiki"}));
}

TEST_P(QueryTest, LiteralsInTheTextAreTheProgramsUtf8) {
  q.SQL().Add("insert into " + name + " (NAME, POINTS) values ('Nachzügler', 91)");
  q.ExecSQL();
  q.SQL().Clear();
  q.SQL().Add("select NAME from " + name + " where NAME = 'Nachzügler'");
  q.Open();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Nachzügler"}));
}

TEST_P(QueryTest, ATextTheLexerCannotReadFailsWhenItRuns) {
  q.SQL().Add("select NAME from " + name + " where POINTS > ? and (NAME = 'x'");
  EXPECT_EQ(q.SQL().Count(), 1);
  EXPECT_ENGINE_ERROR(q.Open(), 30059);
  EXPECT_FALSE(q.Active());
}

TEST_P(QueryTest, ALineChangeClosesAndUnpreparesAndKeepsParameterValues) {
  q.SQL().Add("select NAME from " + name);
  q.SQL().Add("where POINTS > :P");
  q.ParamByName("P").SetAsInteger(92);
  q.Prepare();
  q.Open();
  EXPECT_EQ(Names().size(), 2u);
  q.SQL().Set(1, "where POINTS > :P order by NAME");
  EXPECT_FALSE(q.Active());
  EXPECT_FALSE(q.Prepared());
  ASSERT_EQ(q.Params().Count(), 1);
  EXPECT_EQ(q.Params()[0].AsInteger(), 92);
  q.Open();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Bella", "Kiki"}));
}

TEST_P(QueryTest, APreparedQueryTakesNewParameterValues) {
  q.SQL().Add("select NAME from " + name + " where POINTS >= :P order by POINTS");
  q.Prepare();
  q.ParamByName("P").SetAsInteger(93);
  q.Open();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Kiki", "Bella"}));
  q.Close();
  EXPECT_TRUE(q.Prepared());
  q.ParamByName("P").SetAsInteger(95);
  q.Open();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Bella"}));
}

// A prepared query's result table is emptied and filled again on each run: every run shows
// exactly the rows of its own parameter values and of the table as it is then.
TEST_P(QueryTest, APreparedQueryRerunShowsOnlyItsOwnRows) {
  q.SQL().Add("select NAME, POINTS from " + name + " where POINTS >= :P");
  q.Prepare();
  const auto run = [&](int points) {
    q.ParamByName("P").SetAsInteger(points);
    q.Open();
    std::vector<std::string> names = Names();
    q.Close();
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(run(93), (std::vector<std::string>{"Bella", "Kiki"}));
  EXPECT_EQ(run(99), std::vector<std::string>{});
  EXPECT_EQ(run(90), (std::vector<std::string>{"Bella", "Hansi", "Kiki"}));
  {
    TKRBTable t;
    t.SetDatabaseName(db.Alias());
    t.SetTableName(name);
    t.Open();
    AddAnimal(t, "Rudi", 97);
  }
  EXPECT_EQ(run(95), (std::vector<std::string>{"Bella", "Rudi"}));
  // A filter set on the shown result does not survive into the next run.
  q.ParamByName("P").SetAsInteger(90);
  q.Open();
  q.SetFilter("NAME = 'Kiki'");
  q.SetFiltered(true);
  EXPECT_EQ(Names(), std::vector<std::string>{"Kiki"});
  q.Close();
  q.SetFiltered(false);
  EXPECT_EQ(run(90), (std::vector<std::string>{"Bella", "Hansi", "Kiki", "Rudi"}));
  EXPECT_TRUE(q.Prepared());
}

// A prepared query keeps its default fields and record buffers from a close to the next open of
// the same columns. Each reopen still shows fields as a fresh open makes them, whatever was set on
// those of the last run; a closed query shows none; other columns (another text, a table changed
// between the runs) give fields of their own; the values are always the new run's.
TEST_P(QueryTest, AReopenedQueryShowsFreshFieldsOfItsOwnColumns) {
  q.SQL().Add("select NAME, POINTS from " + name + " where POINTS >= :P order by POINTS");
  q.Prepare();
  q.ParamByName("P").SetAsInteger(95);
  q.Open();
  const int name_size = q.FieldByName("NAME").Size();
  const std::vector<std::function<void(db::TField&)>> changes = {
      [](db::TField&) {},
      [](db::TField& f) { f.SetDisplayLabel("Name"); },
      [](db::TField& f) { f.SetReadOnly(true); },
      [](db::TField& f) { f.SetRequired(true); },
      [](db::TField& f) { f.SetSize(3); },
      [](db::TField& f) { f.SetFieldKind(db::fkCalculated); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    changes[i](q.FieldByName("NAME"));
    q.Close();
    EXPECT_EQ(q.FieldCount(), 0);
    EXPECT_EQ(q.FindField("NAME"), nullptr);
    EXPECT_THROW(q.FieldByName("POINTS"), db::EDatabaseError);
    q.ParamByName("P").SetAsInteger(i % 2 == 0 ? 90 : 95);
    q.Open();
    ASSERT_EQ(q.FieldCount(), 2);
    const db::TField& f = q.FieldByName("NAME");
    EXPECT_EQ(f.DisplayLabel(), "NAME");
    EXPECT_FALSE(f.ReadOnly());
    EXPECT_FALSE(f.Required());
    EXPECT_EQ(f.Size(), name_size);
    EXPECT_EQ(f.FieldKind(), db::fkData);
    EXPECT_EQ(f.FieldNo(), 1);
    EXPECT_EQ(q.FieldByName("POINTS").FieldNo(), 2);
    EXPECT_EQ(f.AsString(), i % 2 == 0 ? "Hansi" : "Bella");
    EXPECT_EQ(Names(), i % 2 == 0 ? (std::vector<std::string>{"Hansi", "Kiki", "Bella"})
                                  : std::vector<std::string>{"Bella"});
  }

  // Another text: the fields of its columns, also where there are enough of them to be looked up
  // by name through an index, and also with a grid of three rows attached.
  const auto many = [&](const char* suffix) {
    std::string columns = "ID, NAME, CLASS, POINTS, BORN";
    for (const char* column : {"ID", "NAME", "CLASS", "POINTS", "BORN"})
      columns += std::string(", ") + column + " as " + column + suffix;
    return "select " + columns + " from " + name + " where POINTS >= :P order by POINTS";
  };
  db::TDataSource source(&q);
  CountingLink grid;
  grid.SetBufferCount(3);
  // The second run closes with the grid attached (a window of four buffers), which leaves before
  // the third run opens with two.
  int run = 0;
  for (const char* suffix : {"_A", "_A", "_B", "_B"}) {
    SCOPED_TRACE(suffix);
    q.Close();
    grid.SetDataSource(nullptr);
    if (q.SQL().Text().find(std::string(suffix) + " ") == std::string::npos) {
      q.SQL().Clear();
      q.SQL().Add(many(suffix));
    }
    q.ParamByName("P").SetAsInteger(93);
    q.Open();
    grid.SetDataSource(&source);
    ASSERT_EQ(q.FieldCount(), 10);
    EXPECT_EQ(q.FindField(std::string("NAME") + (suffix[1] == 'A' ? "_B" : "_A")), nullptr);
    EXPECT_EQ(q.FieldByName(std::string("NAME") + suffix).AsString(), "Kiki");
    EXPECT_EQ(q.FieldByName(std::string("points") + suffix).AsInteger(), 93);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Kiki", "Bella"}));
    if (run++ != 1) grid.SetDataSource(nullptr);
  }
  grid.SetDataSource(nullptr);

  // The table changes between a close and the next open of the same text: the new run's columns.
  q.Close();
  q.SQL().Clear();
  q.SQL().Add("select * from " + name + " where POINTS >= :P order by POINTS");
  q.ParamByName("P").SetAsInteger(95);
  q.Open();
  EXPECT_EQ(q.FieldCount(), 5);
  q.Close();
  TKRBQuery alter;
  alter.SetDatabaseName(db.Alias());
  alter.SQL().Add("alter table " + name + " add (RING char(40) default 'AB 12')");
  alter.ExecSQL();
  q.Open();
  ASSERT_EQ(q.FieldCount(), 6);
  EXPECT_EQ(q.FieldByName("NAME").AsString(), "Bella");
  EXPECT_EQ(q.FieldByName("RING").Size(), 40);
  EXPECT_EQ(q.FieldByName("POINTS").AsInteger(), 95);
}

// One query runs texts whose column of one name is of another type or size each time (and the
// same again): each open shows the definition and field a fresh query shows for its text.
TEST_P(QueryTest, AReopenWithAColumnOfAnotherTypeOrSizeShowsItsOwn) {
  const std::vector<std::string> columns = {"NAME", "CLASS", "NAME", "ID", "POINTS", "POINTS", "BORN", "CLASS"};
  for (const std::string& column : columns) {
    SCOPED_TRACE(column);
    const std::string text = "select " + column + " as V from " + name + " where POINTS >= :P order by POINTS";
    TKRBQuery fresh;
    fresh.SetDatabaseName(db.Alias());
    fresh.SQL().Add(text);
    fresh.ParamByName("P").SetAsInteger(93);
    fresh.Open();
    q.Close();
    q.SetSQL(text);
    q.ParamByName("P").SetAsInteger(93);
    q.Open();
    ASSERT_EQ(q.FieldCount(), 1);
    const db::TField& v = q.FieldByName("V");
    EXPECT_EQ(v.DataType(), fresh.FieldByName("V").DataType());
    EXPECT_EQ(v.Size(), fresh.FieldByName("V").Size());
    EXPECT_EQ(q.FieldDefs()[0].DataType(), fresh.FieldDefs()[0].DataType());
    EXPECT_EQ(q.FieldDefs()[0].Size(), fresh.FieldDefs()[0].Size());
    EXPECT_EQ(v.AsString(), fresh.FieldByName("V").AsString());
  }
}

// Persistent fields stay as they were set over a close and an open.
TEST_P(QueryTest, PersistentFieldsKeepTheirSettingsOverAReopen) {
  q.SQL().Add("select NAME, POINTS from " + name + " where POINTS >= :P order by POINTS");
  db::TField& points = q.AddField<db::TIntegerField>("POINTS");
  points.SetDisplayLabel("Punkte");
  q.ParamByName("P").SetAsInteger(93);
  for (int run = 0; run < 3; ++run) {
    q.Open();
    ASSERT_EQ(q.FieldCount(), 1);
    EXPECT_EQ(&q.Fields()[0], &points);
    EXPECT_EQ(points.DisplayLabel(), "Punkte");
    EXPECT_EQ(points.AsInteger(), 93);
    EXPECT_EQ(q.FindField("NAME"), nullptr);
    q.Close();
    EXPECT_EQ(q.FieldCount(), 1);
  }
}

// A prepared query reads each run into the record buffers of the last one: a run shows only its
// own values, whatever the last run's row held (a longer text, a value where this row has NULL, a
// calculated value that this row does not get), and an empty run shows none.
TEST_P(QueryTest, AReopenInTheLastRunsBuffersShowsOnlyItsOwnValues) {
  {
    TKRBTable t;
    t.SetDatabaseName(db.Alias());
    t.SetTableName(name);
    t.Open();
    t.Append();
    t.FieldByName("NAME").SetAsString("Bo");
    t.Post();
  }
  q.SQL().Add("select NAME, POINTS from " + name + " where NAME = :N");
  q.AddField<db::TStringField>("NAME", 20);
  q.AddField<db::TIntegerField>("POINTS");
  db::TField& tag = q.AddField<db::TStringField>("TAG", 8);
  tag.SetFieldKind(db::fkCalculated);
  q.OnCalcFields = [](db::TDataSet& d) {
    if (d.FieldByName("NAME").AsString() == "Hansi") d.FieldByName("TAG").SetAsString("top");
  };
  q.Prepare();
  struct Run {
    const char* name;
    const char* shown;  // nullptr: no row
    bool points_null;
    const char* tag;
  };
  for (const Run& run : {Run{"Hansi", "Hansi", false, "top"}, Run{"Bo", "Bo", true, ""}, Run{"Hansi", "Hansi", false, "top"},
                         Run{"Kiki", "Kiki", false, ""}, Run{"Nobody", nullptr, true, ""}, Run{"Bo", "Bo", true, ""}}) {
    SCOPED_TRACE(run.name);
    q.ParamByName("N").SetAsString(run.name);
    q.Open();
    EXPECT_EQ(q.IsEmpty(), run.shown == nullptr);
    EXPECT_EQ(q.FieldByName("NAME").AsString(), run.shown == nullptr ? "" : run.shown);
    EXPECT_EQ(q.FieldByName("POINTS").IsNull(), run.points_null);
    EXPECT_EQ(tag.AsString(), run.tag);
    EXPECT_EQ(tag.IsNull(), run.tag[0] == 0);
    q.Close();
  }
}

TEST_P(QueryTest, RowsAffectedAndMissingText) {
  EXPECT_ENGINE_ERROR(q.Open(), 20034);
  EXPECT_FALSE(q.Active());
  q.SQL().Add("select * from " + name);
  q.Open();
  EXPECT_EQ(q.RowsAffected(), 0);
  q.Close();
  EXPECT_EQ(q.RowsAffected(), -1);
  q.ExecSQL();
  EXPECT_FALSE(q.Active());
  q.Open();
  EXPECT_THROW(q.ExecSQL(), db::EDatabaseError);
}

TEST_P(QueryTest, OpenOfAStatementWithoutRowsRaises20001AfterRunningIt) {
  q.SQL().Add("update " + name + " set POINTS = 80 where NAME = 'Hansi'");
  EXPECT_ENGINE_ERROR(q.Open(), 20001);
  EXPECT_FALSE(q.Active());
  q.SQL().Clear();
  q.SQL().Add("select POINTS from " + name + " where NAME = 'Hansi'");
  q.Open();
  EXPECT_EQ(q.FieldByName("POINTS").AsInteger(), 80);
  q.Close();
  q.SQL().Clear();
  q.SQL().Add("update " + name + " set POINTS = 81 where POINTS > 90");
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 2);
}

TEST_P(QueryTest, BeforeExecuteSQLCanRefuse) {
  int runs = 0;
  component->BeforeExecuteSQL = [&](TKRBDataSet&, bool& abort) { abort = ++runs == 1; };
  q.SQL().Add("select * from " + name);
  EXPECT_EQ(MessageOf([&] { q.Open(); }), "Execute SQL script is blocked by database event");
  EXPECT_FALSE(q.Active());
  q.Open();
  EXPECT_EQ(q.RecordCount(), 3);
}

TEST_P(QueryTest, AFailedOpenLeavesTheQueryClosedAndTheConnectionUsable) {
  q.SQL().Add("select NOPE from " + name);
  EXPECT_ENGINE_ERROR(q.Open(), 10305);
  EXPECT_FALSE(q.Active());
  EXPECT_FALSE(q.Prepared());
  q.SQL().Clear();
  q.SQL().Add("select NAME from " + name + " where POINTS = 90");
  q.Open();
  EXPECT_EQ(Names(), std::vector<std::string>{"Hansi"});
}

TEST_P(QueryTest, ALiveResultIsEditedInsideATransaction) {
  q.SetRequestLive(true);
  q.SQL().Add("select NAME, POINTS from " + name + " where POINTS > 91 order by ID");
  q.Open();
  EXPECT_FALSE(q.ReadOnly());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Kiki", "Bella"}));
  // Transactions are for disk databases; a memory table is edited directly.
  if (db.OnDisk()) component->StartTransaction();
  q.First();
  q.Edit();
  q.FieldByName("POINTS").SetAsInteger(96);
  q.Post();
  if (db.OnDisk()) component->Commit(true);
  q.Close();

  TKRBQuery check;
  check.SetDatabaseName(db.Alias());
  check.SQL().Add("select POINTS from " + name + " where NAME = 'Kiki'");
  check.Open();
  EXPECT_EQ(check.FieldByName("POINTS").AsInteger(), 96);
}

TEST_P(QueryTest, AResultTableIsReadOnlyAndClashingNamesAreNumbered) {
  q.SetRequestLive(true);
  q.SQL().Add("select NAME, NAME, NAME, POINTS + 1 as NAME from " + name + " order by POINTS");
  q.Open();
  EXPECT_TRUE(q.ReadOnly());
  ASSERT_EQ(q.FieldDefs().Count(), 4);
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) names.push_back(q.FieldDefs()[i].Name());
  EXPECT_EQ(names, (std::vector<std::string>{"NAME", "NAME_1", "NAME_2", "NAME_3"}));
  EXPECT_EQ(q.FieldByName("NAME_3").AsInteger(), 91);
}

// A result ordered without a serving index is sorted in its result table after the rows are in,
// ties in the order the rows came; a result table whose rows spilled to its file takes the sort
// index instead (which leaves the order of ties open).
TEST_P(QueryTest, ASortedResultIsInOrderAlsoWhenItsRowsSpillToTheTemporaryFile) {
  TKRBTable t;
  t.SetDatabaseName(db.Alias());
  t.SetTableName(name);
  t.Open();
  for (int i = 0; i < 40; ++i) AddAnimal(t, "A" + std::to_string(i), 90 + (i * 7) % 11);
  t.Close();
  auto* temp = dynamic_cast<TKRBTemporaryDatabaseData*>(FindDatabaseData(false, true, "TEMP", {}));
  ASSERT_NE(temp, nullptr);
  const std::int64_t saved_limit = temp->MemoryLimit;
  std::vector<std::vector<std::string>> names;
  for (const std::int64_t limit : {saved_limit, std::int64_t{1}}) {
    temp->MemoryLimit = limit;
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("select NAME, POINTS from " + name + " order by POINTS desc");
    q.Open();
    std::vector<int> points;
    names.emplace_back();
    for (q.First(); !q.Eof(); q.Next()) {
      names.back().push_back(q.FieldByName("NAME").AsString());
      points.push_back(q.FieldByName("POINTS").AsInteger());
    }
    EXPECT_TRUE(std::is_sorted(points.rbegin(), points.rend())) << limit;
  }
  temp->MemoryLimit = saved_limit;
  ASSERT_EQ(names[0].size(), 43u);
  EXPECT_EQ(std::vector<std::string>(names[0].begin(), names[0].begin() + 4),
            (std::vector<std::string>{"A3", "A14", "A25", "A36"}));
  std::sort(names[0].begin(), names[0].end());
  std::sort(names[1].begin(), names[1].end());
  EXPECT_EQ(names[0], names[1]);
}

// A join's rows are copied into its result table as they are made and read back one after the
// other: across the table's first block of rows in memory, and across its file when the rows
// spill, each row comes in its place walked forward, back and forward again, with NULL where the
// outer join found nothing; run again after the joined table changed, the result shows it.
TEST_P(QueryTest, AJoinResultWalksBothWaysAcrossItsMemoryBlocksAndItsFile) {
  struct Row {
    std::string name;
    int points;
  };
  std::vector<Row> animals{{"Kiki", 93}, {"Bella", 95}, {"Hansi", 90}};
  TKRBTable t;
  t.SetDatabaseName(db.Alias());
  t.SetTableName(name);
  t.Open();
  for (int i = 0; i < 1300; ++i) {
    animals.push_back({"A" + std::to_string(i), 90 + (i * 5) % 7});
    AddAnimal(t, animals.back().name, animals.back().points);
  }
  t.Close();
  const std::string marks = Fresh("MARKS");
  CreateAnimals(db.Alias(), marks);
  std::vector<int> marked{91, 93, 95};
  t.SetTableName(marks);
  t.Open();
  for (int points : marked) AddAnimal(t, "p" + std::to_string(points), points);
  t.Close();
  auto expected = [&] {
    std::vector<std::string> rows;
    for (const Row& a : animals) {
      const bool found = std::find(marked.begin(), marked.end(), a.points) != marked.end();
      rows.push_back(a.name + " " + std::to_string(a.points) + " " + (found ? "p" + std::to_string(a.points) : "NULL"));
    }
    return rows;
  };
  auto row = [&] {
    const db::TField& mark = q.FieldByName("MARK");
    return q.FieldByName("NAME").AsString() + " " + std::to_string(q.FieldByName("POINTS").AsInteger()) + " " +
           (mark.IsNull() ? std::string("NULL") : mark.AsString());
  };
  auto* temp = dynamic_cast<TKRBTemporaryDatabaseData*>(FindDatabaseData(false, true, "TEMP", {}));
  ASSERT_NE(temp, nullptr);
  const std::int64_t saved_limit = temp->MemoryLimit;
  for (const std::int64_t limit : {saved_limit, std::int64_t{3000}}) {
    SCOPED_TRACE(limit);
    temp->MemoryLimit = limit;
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      q.Close();
      q.SQL().Clear();
      q.SQL().Add("select A.NAME, A.POINTS, M.NAME as MARK from " + name + " A left join " + marks +
                  " M on M.POINTS = A.POINTS");
      q.Open();
      const std::vector<std::string> want = expected();
      std::vector<std::string> forward;
      for (q.First(); !q.Eof(); q.Next()) forward.push_back(row());
      EXPECT_EQ(forward, want);
      std::vector<std::string> back;
      for (q.Last(); !q.Bof(); q.Prior()) back.push_back(row());
      EXPECT_EQ(std::vector<std::string>(back.rbegin(), back.rend()), want);
      // From the middle on, with steps back in between.
      q.First();
      q.MoveBy(700);
      std::vector<std::string> again{row()};
      for (q.Prior(); !q.Eof(); q.Next()) again.push_back(row());
      ASSERT_EQ(again.size(), want.size() - 699 + 1);
      EXPECT_EQ(again[0], want[700]);
      EXPECT_EQ(std::vector<std::string>(again.begin() + 1, again.end()),
                std::vector<std::string>(want.begin() + 699, want.end()));
      if (run == 0) {
        t.Open();
        AddAnimal(t, "p90", 90);
        t.Close();
        marked.push_back(90);
      } else {
        TKRBQuery change;
        change.SetDatabaseName(db.Alias());
        change.SQL().Add("delete from " + marks + " where POINTS = 90");
        change.ExecSQL();
        marked.pop_back();
      }
    }
  }
  temp->MemoryLimit = saved_limit;
}

// A finished query's result table serves the session's next statement whose columns have the
// same types: it shows that statement's names and rows only. A query still open keeps its own.
TEST_P(QueryTest, AResultTableServesTheSessionsNextStatementUnderItsNames) {
  auto result_table = [](TKRBQuery& query) { return query.Cursor() != nullptr ? query.Cursor()->TableName : ""; };
  q.SQL().Add("select count(*) from " + name);
  q.Open();
  EXPECT_EQ(q.Fields()[0].AsInteger(), 3);
  const std::string first = result_table(q);
  q.Close();

  TKRBQuery best;
  best.SetDatabaseName(db.Alias());
  best.SQL().Add("select max(POINTS) as BEST from " + name);
  best.Open();
  EXPECT_EQ(result_table(best), first);
  ASSERT_EQ(best.FieldDefs().Count(), 1);
  EXPECT_EQ(best.FieldDefs()[0].Name(), "BEST");
  EXPECT_EQ(best.FieldByName("BEST").AsInteger(), 95);
  EXPECT_EQ(best.RecordCount(), 1);

  q.Open();
  EXPECT_NE(result_table(q), first);
  EXPECT_EQ(q.Fields()[0].AsInteger(), 3);
  EXPECT_EQ(best.FieldByName("BEST").AsInteger(), 95);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, QueryTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

// The result table a finished query leaves to its session goes when the session closes.
TEST(SessionResultTables, ASessionDropsItsPooledResultTablesWhenItCloses) {
  TKRBSession session(Fresh("S"));
  const std::string table = Fresh("T");
  CreateAnimals("MEMORY", table);
  TKRBDatabaseData* temp = FindDatabaseData(false, true, "TEMP", {});
  ASSERT_NE(temp, nullptr);
  auto temp_tables = [&] {
    std::lock_guard<std::recursive_mutex> guard(DatabaseDataList().Mutex);
    return std::count_if(temp->Tables.begin(), temp->Tables.end(), [](TKRBTableData* t) { return t != nullptr; });
  };
  const auto before = temp_tables();
  {
    TKRBQuery q;
    q.SetSessionName(session.SessionName());
    q.SetDatabaseName("MEMORY");
    q.SQL().Add("select count(*) from " + table);
    q.Open();
    EXPECT_EQ(q.Fields()[0].AsInteger(), 0);
  }
  EXPECT_EQ(temp_tables(), before + 1);
  session.SetActive(false);
  EXPECT_EQ(temp_tables(), before);
  EXPECT_TRUE(session.Databases().empty());
}

}  // namespace
}  // namespace krb::componenttest
