// Runs the SQL test files of the statements that change data and structure
// (engine/sql/testdata/statements/*.test, format: engine/sql/sql_test_file.h) through the query
// component, once on an in-memory database and once on a database file. Files whose names start
// with "disk_" run on the database file only, "memory_" in memory only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/components/component_errors.h"
#include "engine/components/component_test_support.h"
#include "engine/components/query_component.h"
#include "engine/components/sql_statement_execution.h"
#include "engine/components/sql_test_target.h"
#include "engine/disk/disk_database.h"
#include "engine/disk/disk_test_util.h"
#include "engine/sql/sql_expression.h"

namespace krb {
namespace {

using componenttest::TestDatabase;

// The query component's test target (fresh database per file), with the database and its
// component at hand for the checks of the tests below.
class ComponentTarget : public sqltest::QueryTarget {
 public:
  using sqltest::QueryTarget::QueryTarget;
  // Statement files build their tables with CREATE TABLE.
  void CreateTable(const std::string& name, const sqltest::SQLTestRecord&) override {
    throw std::runtime_error("table records are not used in statement files: " + name);
  }
};

// Runs `sql` through a query component on the target's database; its rows affected.
int ExecSQL(ComponentTarget& target, const std::string& sql,
            const std::vector<std::pair<std::string, db::Variant>>& params = {}) {
  TKRBQuery q;
  q.SetDatabaseName(target.Database().Alias());
  q.SQL().SetText(sql);
  for (const auto& [name, value] : params) q.ParamByName(name).SetValue(value);
  q.ExecSQL();
  return q.RowsAffected();
}

// Runs `fn` with the name of another session on a thread of its own (the memory database, where
// a session's closed cursors keep what they read of a table), or with "" (the target's own
// session) on the database file.
template <typename Fn>
void FromAnotherSession(bool disk, Fn fn) {
  if (disk) {
    fn(std::string());
    return;
  }
  std::thread([&] {
    TKRBSession other(componenttest::Fresh("OTHER"));
    fn(other.SessionName());
  }).join();
}

// Runs `sql` in the session `session` names ("" for the default one) on the target's database.
void ExecIn(ComponentTarget& target, const std::string& session, const std::string& sql) {
  TKRBQuery q;
  if (!session.empty()) q.SetSessionName(session);
  q.SetDatabaseName(target.Database().Alias());
  q.SQL().SetText(sql);
  EXPECT_NO_THROW(q.ExecSQL()) << sql;
}

// Prepares `q` with `sql` on the target's database.
void PrepareOn(ComponentTarget& target, TKRBQuery& q, const std::string& sql) {
  q.SetDatabaseName(target.Database().Alias());
  q.SQL().SetText(sql);
  q.Prepare();
}

// A folder of the source tree, found from the components' test data folder.
std::string SourceFolder(const std::string& relative) {
  const char* data = std::getenv("KW_TEST_DATA");  // engine/components/testdata
  if (data == nullptr) return {};
  return (std::filesystem::path(data) / ".." / ".." / ".." / relative).lexically_normal().string();
}

std::string StatementFolder() { return SourceFolder("engine/sql/testdata/statements"); }

class SQLStatementFiles : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    RegisterSQLExpressions();
    RegisterSQLStatementExecutor();
  }
};

TEST_P(SQLStatementFiles, EveryFileRuns) {
  const std::vector<std::string> files = sqltest::CollectSQLTestFiles(StatementFolder(), nullptr);
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    // Files named disk_* show what holds only where there are transactions, memory_* what
    // holds only where there are none.
    const std::string name = std::filesystem::path(file).filename().string();
    if (name.rfind(GetParam() ? "memory_" : "disk_", 0) == 0) continue;
    SCOPED_TRACE(file);
    ComponentTarget target(GetParam());
    std::vector<std::string> failures;
    try {
      failures = sqltest::RunSQLTestRecords(sqltest::ParseSQLTestText(sqltest::ReadTextFile(file), file), target, file);
    } catch (const std::exception& e) {
      failures.push_back(e.what());
    }
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
  }
}

// The program's own DDL texts: the schema scripts of a fresh installation (with their sample
// rows), then every statement of the schema upgrade.
TEST_P(SQLStatementFiles, ProgramSchemaScriptsAndUpgradeRun) {
  ComponentTarget target(GetParam());
  const std::string schema = SourceFolder("app/schema");
  for (const char* script : {"adressen", "daten", "rassen", "prdaten", "rbbdaten", "email_daten", "prdaten_beispiel",
                             "rassen_beispiel", "rbbdaten_beispiel"}) {
    SCOPED_TRACE(script);
    const std::string text = sqltest::ReadTextFile(schema + "/" + script + ".sql");
    ASSERT_FALSE(text.empty());
    EXPECT_NO_THROW(target.Execute(text));
  }
  for (const char* name : {"schema_upgrade.test", "program_statements.test"}) {
    const std::string file = SourceFolder("engine/sql/testdata/program/") + name;
    for (const std::string& failure :
         sqltest::RunSQLTestRecords(sqltest::ParseSQLTestText(sqltest::ReadTextFile(file), file), target, file))
      ADD_FAILURE() << failure;
  }
  // The entry form's DELETEs of one exhibitor, with its parameter.
  for (const auto& [sql, rows] : std::vector<std::pair<std::string, int>>{
           {"delete from abwpreisgeld where abwausnr = :dbausnr", 1},
           {"delete from ausmstr where ausnr = :dbausnr", 1},
           {"delete from auspos where key1_ausnr = :dbausnr", 2}}) {
    SCOPED_TRACE(sql);
    int affected = -1;
    EXPECT_NO_THROW(affected = ExecSQL(target, sql, {{"dbausnr", db::Variant(1)}}));
    EXPECT_EQ(affected, rows);
  }
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select KEY1_AUSNR from AUSPOS", columns)), ::testing::ElementsAre("2"));
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, SQLStatementFiles, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Disk" : "Memory"; });

class SQLStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDiskDatabaseEngine();
    RegisterSQLExpressions();
    RegisterSQLStatementExecutor();
  }
  // The index definitions of a table of the target's database, "name:fields" each.
  static std::vector<std::string> IndexesOf(const ComponentTarget& target, const std::string& table) {
    TKRBTable t;
    t.SetInMemory(true);
    t.SetDatabaseName(target.Database().Alias());
    t.SetTableName(table);
    t.Open();
    static_cast<TKRBDataSet&>(t).ReadIndexDefs(*t.Cursor());
    std::vector<std::string> out;
    for (int i = 0; i < t.IndexDefs().Count(); ++i)
      out.push_back(t.IndexDefs()[i].Name() + ":" + t.IndexDefs()[i].Fields());
    return out;
  }
};

// The names of primary and unique indexes are stored in the files: "C_PK$" with the key's column
// names joined by "$", "C_Unique$" with the column's name, or the constraint's own name.
TEST_F(SQLStatements, KeyIndexesAreNamedFromTheirColumns) {
  ComponentTarget target(false);
  target.Execute(
      "create table P (A integer, B char(3) unique, C integer, primary key (A, B));"
      "create table Q (X integer primary key, Y integer primary key desc);"
      "create table R (X integer, primary key PK_R (X))");
  using ::testing::UnorderedElementsAre;
  EXPECT_THAT(IndexesOf(target, "P"), UnorderedElementsAre("C_PK$A$B:A;B", "C_Unique$B:B"));
  EXPECT_THAT(IndexesOf(target, "Q"), UnorderedElementsAre("C_PK$X$Y:X;Y"));
  EXPECT_THAT(IndexesOf(target, "R"), UnorderedElementsAre("PK_R:X"));
}

// CREATE DATABASE never replaces a file; DROP DATABASE deletes only a database file.
TEST_F(SQLStatements, DatabaseFilesAreNeverOverwrittenAndOnlyDatabasesDropped) {
  kwtest::ScopedTempFolder dir;
  const std::string file = dir.File("NEU.vlt");
  ComponentTarget target(false);
  target.Execute("create database file '" + file + "' pagesize 8192 maxsessionscount 4");
  ASSERT_TRUE(std::filesystem::exists(file));
  {
    TKRBDatabase check;
    check.SetDatabaseName("SQLNEU");
    check.SetDatabaseFileName(file);
    check.Open();
    EXPECT_EQ(check.Options.PageSize(), 8192);
    EXPECT_EQ(check.Options.MaxSessionCount(), 4);
    check.Close();
  }
  const auto size = std::filesystem::file_size(file);
  EXPECT_ENGINE_ERROR(target.Execute("create database file '" + file + "' pagesize abc"), 30443);
  EXPECT_EQ(std::filesystem::file_size(file), size);

  const std::string letter = dir.File("brief.txt");
  std::ofstream(letter) << "Sehr geehrte Damen und Herren";
  EXPECT_ENGINE_ERROR(target.Execute("drop database file '" + letter + "'"),
                      static_cast<int>(TKRBComponentError::NotADatabaseFile));
  EXPECT_TRUE(std::filesystem::exists(letter));
  EXPECT_NE(componenttest::NativeCodeOf([&] { target.Execute("drop database file '" + dir.File("none.vlt") + "'"); }),
            0);

  {
    // Not while a session has the file open.
    TKRBDatabase user;
    user.SetDatabaseName("SQLNEU");
    user.SetDatabaseFileName(file);
    user.Open();
    EXPECT_ENGINE_ERROR(target.Execute("drop database file '" + file + "'"),
                        static_cast<int>(TKRBComponentError::DatabaseUsedByOthers));
    EXPECT_TRUE(std::filesystem::exists(file));
    user.Close();
  }
  target.Execute("drop database file '" + file + "'");
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Rows affected, and a prepared UPDATE with parameters run again with new values.
TEST_F(SQLStatements, RowsAffectedAndPreparedParameters) {
  ComponentTarget target(false);
  target.Execute("create table T (K integer, N char(5)); insert into T values (1, 'a'); insert into T values (2, 'b');"
                 "insert into T values (3, 'c')");
  EXPECT_EQ(ExecSQL(target, "update T set N = 'z' where K > 1"), 2);
  EXPECT_EQ(ExecSQL(target, "update T set K = K + 10 where K < 3; delete from T where K = 12"), 3);

  TKRBQuery prepared;
  PrepareOn(target, prepared, "update T set N = :n where K = :k");
  prepared.ParamByName("n").SetAsString("first");
  prepared.ParamByName("k").SetAsInteger(11);
  prepared.ExecSQL();
  EXPECT_EQ(prepared.RowsAffected(), 1);
  prepared.ParamByName("n").SetAsString("zwei");
  prepared.ParamByName("k").SetAsInteger(3);
  prepared.ExecSQL();
  EXPECT_EQ(prepared.RowsAffected(), 1);
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select K, N from T", columns)),
              ::testing::ElementsAre("11\tfirst", "3\tzwei"));
}

// A prepared INSERT, UPDATE or DELETE run again takes each run's values, also when a value turns
// null, changes its type, or when the text holds several statements.
TEST_F(SQLStatements, PreparedStatementsTakeEachRunsValues) {
  ComponentTarget target(false);
  target.Execute("create table P (K integer, N varchar(10), D float)");
  TKRBQuery insert;
  PrepareOn(target, insert, "insert into P values (:k, :n, :d)");
  struct Row {
    db::Variant k, n;
  };
  const std::vector<Row> rows = {{1, "eins"}, {2, "zwei"}, {3, db::Variant()}, {4, "vier"}, {5, 55}, {"6", "sechs"}};
  for (const Row& row : rows) {
    insert.ParamByName("k").SetValue(row.k);
    insert.ParamByName("n").SetValue(row.n);
    insert.ParamByName("d").SetAsFloat(static_cast<double>(&row - rows.data() + 1) * 1.5);
    insert.ExecSQL();
    EXPECT_EQ(insert.RowsAffected(), 1);
  }
  TKRBQuery change;
  PrepareOn(target, change, "update P set N = :n where K = :k; delete from P where K = :k + 1");
  for (const auto& [k, n] : std::vector<std::pair<int, db::Variant>>{{1, "x"}, {3, "y"}, {5, db::Variant()}}) {
    change.ParamByName("k").SetAsInteger(k);
    change.ParamByName("n").SetValue(n);
    change.ExecSQL();
    EXPECT_EQ(change.RowsAffected(), 2);
  }
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select K, N, D from P order by K", columns)),
              ::testing::ElementsAre("1\tx\t1.5", "3\ty\t4.5", "5\tNULL\t7.5"));
}

class SQLStatementsOnBoth : public SQLStatements, public ::testing::WithParamInterface<bool> {};

// Runs a prepared statement with the parameter k; the rows it changed.
std::int32_t RunWithK(TKRBQuery& q, int k) {
  q.ParamByName("k").SetAsInteger(k);
  q.ExecSQL();
  return q.RowsAffected();
}

// A prepared statement run again keeps its table closed between runs: SQL DDL on the table runs
// while the query stays prepared, here or on another thread, and the next run sees the table as
// the DDL left it.
TEST_P(SQLStatementsOnBoth, PreparedStatementsLeaveTheTableToDDL) {
  ComponentTarget target(GetParam());
  target.Execute("create table Q (K integer, N varchar(10))");
  TKRBQuery insert, update;
  PrepareOn(target, insert, "insert into Q (K, N) values (:k, 'n')");
  PrepareOn(target, update, "update Q set N = 'u' where K = :k");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(RunWithK(insert, k), 1);
  EXPECT_EQ(RunWithK(update, 2), 1);
  EXPECT_EQ(RunWithK(update, 3), 1);
  std::thread([&] { EXPECT_NO_THROW(target.Execute("alter table Q add (X integer)")); }).join();
  target.Execute("create index Q_K on Q (K)");
  EXPECT_EQ(RunWithK(insert, 4), 1);
  EXPECT_EQ(RunWithK(update, 4), 1);
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select K, N, X from Q order by K", columns)),
              ::testing::ElementsAre("1\tn\tNULL", "2\tu\tNULL", "3\tu\tNULL", "4\tu\tNULL"));
  target.Execute("drop table Q");
  EXPECT_ANY_THROW(RunWithK(insert, 5));
}

// The tables kept by prepared INSERT and UPDATE statements belong to the query's session: a
// change of the table through a table component (emptied, a field renamed) finds them closed,
// also after a run on another thread, and their next runs see the table as the change left it.
TEST_P(SQLStatementsOnBoth, KeptTablesLeaveTheTableToAComponentsChange) {
  ComponentTarget target(GetParam());
  target.Execute("create table E (K integer, N varchar(10))");
  TKRBQuery insert, update;
  PrepareOn(target, insert, "insert into E (K, N) values (:k, 'n')");
  PrepareOn(target, update, "update E set N = 'u' where K = :k");
  TKRBTable table;
  componenttest::UseTable(table, target.Database().Alias(), "E");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(RunWithK(insert, k), 1);
  EXPECT_EQ(RunWithK(update, 1), 1);
  EXPECT_EQ(RunWithK(update, 2), 1);
  EXPECT_NO_THROW(table.EmptyTable());
  std::thread([&] {
    EXPECT_EQ(RunWithK(insert, 4), 1);
    EXPECT_EQ(RunWithK(update, 4), 1);
  }).join();
  EXPECT_EQ(RunWithK(insert, 5), 1);
  EXPECT_EQ(RunWithK(update, 5), 1);
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select K, N from E order by K", columns)),
              ::testing::ElementsAre("4\tu", "5\tu"));
  // The texts name a field that is gone: their next runs fail as fresh statements would.
  EXPECT_NO_THROW(table.RenameField("N", "M"));
  EXPECT_ANY_THROW(RunWithK(insert, 6));
  EXPECT_ANY_THROW(RunWithK(update, 4));
  EXPECT_THAT(sqltest::JoinRows(target.Query("select K, M from E order by K", columns)),
              ::testing::ElementsAre("4\tu", "5\tu"));
}

// The kept table follows a rolled-back transaction and a database closed and opened again.
TEST_P(SQLStatementsOnBoth, PreparedInsertAfterRollbackAndReconnect) {
  const bool disk = GetParam();
  ComponentTarget target(disk);
  target.Execute("create table R (K integer, primary key (K))");
  TKRBQuery insert;
  PrepareOn(target, insert, "insert into R values (:k)");
  auto run = [&](int k) {
    insert.ParamByName("k").SetAsInteger(k);
    insert.ExecSQL();
  };
  run(1);
  run(2);
  if (disk) {
    target.Component().StartTransaction();
    run(3);
    run(4);
    target.Component().Rollback();
  }
  run(5);
  EXPECT_ANY_THROW(run(2));  // the key is taken; the statements are parsed again
  target.Reopen();
  run(6);
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select K from R order by K", columns)),
              ::testing::ElementsAre("1", "2", "5", "6"));
}

// A prepared INSERT that keeps its parse puts each run's values into every place that names
// them (a parameter used twice, inside an expression); a value of another type or a NULL parses
// the statement again, and the runs after it take their values as well.
TEST_P(SQLStatementsOnBoth, PreparedInsertPutsEveryRunsValuesWhereTheyAreNamed) {
  ComponentTarget target(GetParam());
  target.Execute("create table V (K integer, T varchar(10), D integer, primary key (K))");
  TKRBQuery insert;
  PrepareOn(target, insert, "insert into V values (:k, :t, :k * 10 + :d)");
  auto run = [&](int k, const char* t, int d) {
    insert.ParamByName("k").SetAsInteger(k);
    if (t != nullptr)
      insert.ParamByName("t").SetAsString(t);
    else
      insert.ParamByName("t").Clear();
    insert.ParamByName("d").SetAsInteger(d);
    insert.ExecSQL();
    EXPECT_EQ(insert.RowsAffected(), 1);
  };
  run(1, "a", 1);
  run(2, "b", 2);
  run(3, "c", 3);
  run(4, nullptr, 4);
  run(5, nullptr, 5);
  run(6, "f", 6);
  insert.ParamByName("k").SetAsFloat(7);
  insert.ParamByName("t").SetAsString("g");
  insert.ExecSQL();
  run(8, "h", 8);
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select K, T, D from V order by K", columns)),
              ::testing::ElementsAre("1\ta\t11", "2\tb\t22", "3\tc\t33", "4\tNULL\t44", "5\tNULL\t55",
                                     "6\tf\t66", "7\tg\t76", "8\th\t88"));
}

// Each one-shot statement opens its table again and works with the definitions that open read:
// a column added or dropped and a unique index created or dropped by the statement before show in
// the next statement's values, checks and result, and a dropped table is gone.
TEST_P(SQLStatementsOnBoth, EachStatementSeesTheDefinitionsTheLastDDLLeft) {
  ComponentTarget target(GetParam());
  target.Execute("create table W (K integer, N varchar(5), primary key (K))");
  target.Execute("insert into W values (1, 'a')");
  target.Execute("alter table W add (X integer)");
  target.Execute("insert into W values (2, 'b', 20)");
  target.Execute("create unique index W_N on W (N)");
  EXPECT_ANY_THROW(target.Execute("insert into W values (3, 'b', 30)"));
  {
    TKRBTable t;  // a table component has the open's definitions at hand
    t.SetDatabaseName(target.Database().Alias());
    t.SetTableName("W");
    t.Open();
    EXPECT_EQ(t.FieldCount(), 3);
    EXPECT_GE(t.IndexDefs().IndexOf("W_N"), 0);
  }
  target.Execute("drop index W.W_N");
  target.Execute("insert into W values (3, 'b', 30)");
  target.Execute("alter table W drop X");
  EXPECT_ANY_THROW(target.Execute("insert into W values (4, 'd', 40)"));
  target.Execute("insert into W values (4, 'd')");
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select * from W order by K", columns)),
              ::testing::ElementsAre("1\ta", "2\tb", "3\tb", "4\td"));
  EXPECT_EQ(columns, 2);
  target.Execute("drop table W");
  EXPECT_ANY_THROW(target.Execute("insert into W values (5, 'e')"));
}

// One-shot INSERTs in turn in one session follow what happens to their table between them: a
// column and a unique index another session adds on its own thread (the memory database; the
// session of the INSERTs on the database file), record events set and cleared, and a read-only
// database.
TEST_P(SQLStatementsOnBoth, OneShotInsertsFollowChangesBetweenThem) {
  const bool disk = GetParam();
  ComponentTarget target(disk);
  target.Execute("create table Q (K integer, N varchar(5), primary key (K))");
  EXPECT_EQ(ExecSQL(target, "insert into Q values (1, 'a')"), 1);
  EXPECT_EQ(ExecSQL(target, "insert into Q values (2, 'b')"), 1);
  const std::vector<std::string> changes = {"alter table Q add (X integer default 3)", "create unique index Q_N on Q (N)"};
  FromAnotherSession(disk, [&](const std::string& session) {
    for (const std::string& sql : changes) ExecIn(target, session, sql);
  });
  EXPECT_THROW(ExecSQL(target, "insert into Q values (3, 'b')"), rtl::Exception);
  EXPECT_EQ(ExecSQL(target, "insert into Q values (3, 'c', 30)"), 1);
  EXPECT_EQ(ExecSQL(target, "insert into Q (N, K) values ('d', 4)"), 1);
  std::vector<std::string> events;
  target.Component().BeforeInsertRecord = [&](TKRBDataSet&, const std::string& table, const TKRBArrayOfTKRBVariant&,
                                              bool&) { events.push_back(table); };
  EXPECT_EQ(ExecSQL(target, "insert into Q (K, N) values (5, 'e')"), 1);
  target.Component().BeforeInsertRecord = nullptr;
  EXPECT_EQ(ExecSQL(target, "insert into Q (K, N) values (6, 'f')"), 1);
  EXPECT_THAT(events, ::testing::ElementsAre("Q"));
  target.Component().ReadOnly = true;
  EXPECT_THROW(ExecSQL(target, "insert into Q (K, N) values (7, 'g')"), rtl::Exception);
  target.Component().ReadOnly = false;
  EXPECT_EQ(ExecSQL(target, "insert into Q (K, N) values (8, 'h')"), 1);
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select K, N, X from Q order by K", columns)),
              ::testing::ElementsAre("1\ta\t3", "2\tb\t3", "3\tc\t30", "4\td\t3", "5\te\t3", "6\tf\t3",
                                     "8\th\t3"));
}

// One-shot SELECTs in one session read the table as it stands after each change another session
// makes between them (on its own thread; the memory database keeps the session's closed cursors
// with the definitions they read): an index made and dropped, a field renamed by a table
// component, a column and a primary key added, the table dropped and made again with other
// columns. On the database file the one
// session makes the changes.
TEST_P(SQLStatementsOnBoth, OneShotSelectsFollowChangesBetweenThem) {
  const bool disk = GetParam();
  ComponentTarget target(disk);
  target.Execute("create table S (K integer, N varchar(5)); insert into S values (1, 'a'); insert into S values (2, 'b')");
  const auto change = [&](const std::string& sql) {
    FromAnotherSession(disk, [&](const std::string& session) { ExecIn(target, session, sql); });
  };
  const auto rows = [&](const std::string& sql) {
    int columns = 0;
    return sqltest::JoinRows(target.Query(sql, columns));
  };
  change("create index S_N on S (N)");
  EXPECT_THAT(rows("select K from S where N = 'b'"), ::testing::ElementsAre("2"));
  change("drop index S.S_N");
  EXPECT_THAT(rows("select K from S where N = 'a'"), ::testing::ElementsAre("1"));
  change("create index S_NK on S (N, K)");
  EXPECT_THAT(rows("select K from S where N = 'b' and K = 2"), ::testing::ElementsAre("2"));
  const auto rename = [&](const std::string& from, const std::string& to) {
    FromAnotherSession(disk, [&](const std::string& session) {
      TKRBTable table;
      if (!session.empty()) table.SetSessionName(session);
      componenttest::UseTable(table, target.Database().Alias(), "S");
      EXPECT_NO_THROW(table.RenameField(from, to));
    });
  };
  change("drop index S.S_NK");
  rename("N", "M");
  EXPECT_THAT(rows("select K, M from S where K = 2"), ::testing::ElementsAre("2\tb"));
  EXPECT_ANY_THROW(rows("select N from S"));
  rename("M", "N");
  change("alter table S add (X integer default 3)");
  EXPECT_THAT(rows("select * from S where K > 1"), ::testing::ElementsAre("2\tb\t3"));
  change("alter table S add primary key (K)");
  EXPECT_THAT(rows("select N, X from S where K = 2"), ::testing::ElementsAre("b\t3"));
  change("drop table S");
  change("create table S (M integer, K integer, T varchar(3)); insert into S values (7, 70, 'x')");
  EXPECT_THAT(rows("select * from S"), ::testing::ElementsAre("7\t70\tx"));
  EXPECT_THAT(rows("select K from S where M = 7"), ::testing::ElementsAre("70"));
}

// A prepared row-by-row UPDATE that fails at a row keeps its condition for the next run: that run
// changes exactly the rows its own values select. A memory table keeps the rows changed before
// the failure; on a database file the statement is undone as a whole.
TEST_P(SQLStatementsOnBoth, PreparedRowByRowUpdateAfterAFailedRun) {
  const bool disk = GetParam();
  ComponentTarget target(disk);
  target.Execute("create table U (K integer, N varchar(5), primary key (K)); insert into U values (1, 'a');"
                 "insert into U values (2, 'b'); insert into U values (3, 'c'); insert into U values (5, 'e')");
  TKRBQuery update;
  PrepareOn(target, update, "update U set K = K + :d where K > :m");
  auto run = [&](int d, int m) {
    update.ParamByName("d").SetAsInteger(d);
    update.ParamByName("m").SetAsInteger(m);
    update.ExecSQL();
    return update.RowsAffected();
  };
  // 2 becomes 4; 3 would become 5, which is taken.
  EXPECT_THAT([&] { run(2, 1); }, ::testing::ThrowsMessage<rtl::Exception>(::testing::HasSubstr("Primary Key")));
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select K, N from U order by K", columns)),
              disk ? ::testing::ElementsAre("1\ta", "2\tb", "3\tc", "5\te")
                   : ::testing::ElementsAre("1\ta", "3\tc", "4\tb", "5\te"));
  EXPECT_EQ(run(10, 3), disk ? 1 : 2);
  EXPECT_THAT(sqltest::JoinRows(target.Query("select K, N from U order by K", columns)),
              disk ? ::testing::ElementsAre("1\ta", "2\tb", "3\tc", "15\te")
                   : ::testing::ElementsAre("1\ta", "3\tc", "14\tb", "15\te"));
}

// The rows of a two-column SELECT on the database `alias`, the values of a row joined by a tab.
std::vector<std::string> TwoColumnRows(const std::string& alias, const std::string& select) {
  TKRBQuery q;
  q.SetDatabaseName(alias);
  q.SQL().SetText(select);
  q.Open();
  std::vector<std::string> out;
  for (; !q.Eof(); q.Next()) out.push_back(q.Fields()[0].AsString() + "\t" + q.Fields()[1].AsString());
  return out;
}

// Another process on the target's database file: it runs `script` and commits, and once
// Finish is called it reads `select`, which must give `expected` (Finish returns 0 then).
class OtherProcessOnFile {
 public:
  OtherProcessOnFile(ComponentTarget& target, const std::string& script, const std::string& select,
                     const std::vector<std::string>& expected)
      : child_(disktest::StartChild([&] {
          TKRBDatabase d;
          const std::string other = target.Database().OpenAsAnotherProcess(d);
          TKRBQuery q;
          q.SetDatabaseName(other);
          q.SQL().SetText(script);
          q.ExecSQL();
          to_parent_.Send('c');
          if (to_child_.Receive() != 'n') return 1;
          return TwoColumnRows(other, select) == expected ? 0 : 2;
        })) {}
  // Whether the script has been committed.
  bool Committed() { return to_parent_.Receive() == 'c'; }
  int Finish() {
    to_child_.Send('n');
    return child_.Wait();
  }

 private:
  disktest::Pipe to_child_;
  disktest::Pipe to_parent_;
  disktest::ChildGuard child_;
};

// A prepared row-by-row UPDATE on a database file reads each row as another process last
// committed it, and what it writes is there for that process at once.
TEST_F(SQLStatements, RowByRowUpdateOnAFileSeesAnotherProcessAndIsSeenByIt) {
  ComponentTarget target(true);
  target.Execute("create table V (K integer, P integer, primary key (K)); insert into V values (1, 90);"
                 "insert into V values (2, 95); insert into V values (3, 96)");
  TKRBQuery update;
  PrepareOn(target, update, "update V set P = P + 1 where P > :m");
  update.ParamByName("m").SetAsInteger(93);
  update.ExecSQL();
  EXPECT_EQ(update.RowsAffected(), 2);
  const std::vector<std::string> expected = {"1\t95", "2\t97", "3\t98", "4\t100"};
  const std::string select = "select K, P from V order by K";
  OtherProcessOnFile other(target, "update V set P = 94 where K = 1; insert into V values (4, 99)", select, expected);
  ASSERT_TRUE(other.Committed());
  update.ExecSQL();
  EXPECT_EQ(update.RowsAffected(), 4);
  EXPECT_EQ(TwoColumnRows(target.Database().Alias(), select), expected);
  EXPECT_EQ(other.Finish(), 0);
}

// Once a kept prepared INSERT has posted a row through the table component, its runs whose
// values have their columns' own types write through the table's cursor: the rows are those the
// component writes (a text cut to its column, an omitted column's default), record events set
// between runs see every later row, and a null or a value of another type still converts.
TEST_P(SQLStatementsOnBoth, PreparedInsertRowsAreTheComponentsRows) {
  ComponentTarget target(GetParam());
  target.Execute("create table I (K integer, T varchar(4), S integer, D integer default 7, primary key (K))");
  TKRBQuery insert;
  PrepareOn(target, insert, "insert into I (K, T, S) values (:k, :t, :s)");
  // Record events watch the fourth row only.
  struct Row {
    db::Variant k, t, s;
    bool watched;
  };
  const std::vector<Row> rows = {{1, "eins", 11, false},  {2, "zwei", 12, false},         {3, "dritte", 13, false},
                                 {4, "vier", 14, true},   {5, "fuenf", 15, false},        {6, db::Variant(), 16, false},
                                 {"7", 77, 17, false}};
  std::vector<std::string> events;
  for (const Row& row : rows) {
    if (row.watched)
      target.Component().BeforeInsertRecord = [&](TKRBDataSet&, const std::string& table,
                                                  const TKRBArrayOfTKRBVariant&, bool&) { events.push_back(table); };
    else
      target.Component().BeforeInsertRecord = nullptr;
    insert.ParamByName("k").SetValue(row.k);
    insert.ParamByName("t").SetValue(row.t);
    insert.ParamByName("s").SetValue(row.s);
    insert.ExecSQL();
    EXPECT_EQ(insert.RowsAffected(), 1);
  }
  EXPECT_EQ(events.size(), 1u);
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select K, T, S, D from I order by K", columns)),
              ::testing::ElementsAre("1\teins\t11\t7", "2\tzwei\t12\t7", "3\tdrit\t13\t7", "4\tvier\t14\t7",
                                     "5\tfuen\t15\t7", "6\tNULL\t16\t7", "7\t77\t17\t7"));
}

// A prepared INSERT on a database file that writes through the table's cursor sees the key
// another process committed between its runs (the run fails as a whole and leaves the table as
// it was, in and outside a transaction), and what it writes is there for that process at once.
TEST_F(SQLStatements, PreparedInsertOnAFileSeesAnotherProcessAndIsSeenByIt) {
  ComponentTarget target(true);
  target.Execute("create table N (K integer, T varchar(5), primary key (K))");
  TKRBQuery insert;
  PrepareOn(target, insert, "insert into N values (:k, 'p')");
  auto run = [&](int k) {
    insert.ParamByName("k").SetAsInteger(k);
    insert.ExecSQL();
  };
  for (int k = 1; k <= 3; ++k) run(k);
  std::vector<std::string> expected;
  for (int k = 1; k <= 12; ++k) expected.push_back(std::to_string(k) + (k == 4 || k == 9 ? "\tc" : "\tp"));
  const std::string select = "select K, T from N order by K";
  OtherProcessOnFile other(target, "insert into N values (4, 'c'); insert into N values (9, 'c')", select, expected);
  ASSERT_TRUE(other.Committed());
  EXPECT_THAT([&] { run(4); }, ::testing::ThrowsMessage<rtl::Exception>(::testing::HasSubstr("Primary Key")));
  for (int k = 5; k <= 7; ++k) run(k);
  target.Component().StartTransaction();
  run(8);
  EXPECT_THAT([&] { run(9); }, ::testing::ThrowsMessage<rtl::Exception>(::testing::HasSubstr("Primary Key")));
  for (int k = 10; k <= 12; ++k) run(k);
  target.Component().Commit(false);
  EXPECT_EQ(TwoColumnRows(target.Database().Alias(), select), expected);
  EXPECT_EQ(other.Finish(), 0);
}

// Prepared INSERT, UPDATE and DELETE statements that have run several times, alone and in a
// transaction, hold their table no more than unprepared ones between their runs: another process
// adds a column and an index to it, and their next runs write the changed table.
TEST_F(SQLStatements, PreparedChangesLeaveTheirTableToAnotherProcessesDDL) {
  ComponentTarget target(true);
  target.Execute("create table V (K integer, P integer, primary key (K))");
  TKRBQuery insert;
  TKRBQuery update;
  TKRBQuery remove;
  PrepareOn(target, insert, "insert into V (K, P) values (:k, 90)");
  PrepareOn(target, update, "update V set P = P + 1 where K = :k");
  PrepareOn(target, remove, "delete from V where K = :k");
  auto run = [](TKRBQuery& q, int k) {
    q.ParamByName("k").SetAsInteger(k);
    q.ExecSQL();
  };
  // Runs in a transaction as well: its end lets their table go.
  for (int k = 1; k <= 2; ++k) run(insert, k);
  target.Component().StartTransaction();
  for (int k = 3; k <= 4; ++k) run(insert, k);
  for (int k = 1; k <= 2; ++k) run(update, k);
  target.Component().Commit(false);
  for (int k = 3; k <= 4; ++k) run(remove, k);
  const std::vector<std::string> expected = {"1\t92", "2\t91", "5\t91"};
  OtherProcessOnFile other(target, "alter table V add (NR integer); create index BY_P on V (P)",
                           "select K, P from V order by K", expected);
  ASSERT_TRUE(other.Committed());
  run(insert, 5);
  run(insert, 6);
  run(update, 1);
  run(update, 5);
  run(remove, 6);
  EXPECT_EQ(other.Finish(), 0);
}

// A parameter's number that does not fit its integer column is refused by prepared INSERT and
// UPDATE, run after run, as a literal is: each column takes its bounds and refuses one step past
// them, whether the number is given as a number, as a text or as a platform variant of 64 bits
// (set on a parameter whose type an earlier run fixed), and a parameter of a narrow kind given a
// wider number (a SmallInt parameter set to 70000) is taken as that number.
TEST_P(SQLStatementsOnBoth, PreparedStatementsRefuseParametersBeyondTheColumnsRange) {
  ComponentTarget target(GetParam());
  target.Execute(
      "create table R (ID integer, H shortint, S smallint, I integer, B byte, W word, C cardinal, "
      "primary key (ID))");
  struct Column {
    const char* name;
    std::int64_t min, max;
  };
  const Column columns[] = {{"H", -128, 127}, {"S", -32768, 32767}, {"I", INT32_MIN, INT32_MAX},
                            {"B", 0, 255},    {"W", 0, 65535},      {"C", 0, 4294967295LL}};
  struct Way {
    const char* what;
    std::function<void(TKRBQuery&, std::int64_t)> set;
  };
  const Way ways[] = {
      {"number",
       [](TKRBQuery& q, std::int64_t v) {
         if (v >= INT32_MIN && v <= INT32_MAX)
           q.ParamByName("v").SetAsInteger(static_cast<int>(v));
         else
           q.ParamByName("v").SetAsLargeInt(v);
       }},
      {"text", [](TKRBQuery& q, std::int64_t v) { q.ParamByName("v").SetAsString(std::to_string(v)); }},
      {"64-bit variant", [](TKRBQuery& q, std::int64_t v) { q.ParamByName("v").SetValue(db::Variant(v)); }},
  };
  const auto refused = ::testing::ThrowsMessage<rtl::Exception>(
      ::testing::HasSubstr("is not a valid value for field"));
  int id = 0;
  for (const Way& way : ways) {
    for (const Column& c : columns) {
      SCOPED_TRACE(std::string(c.name) + " given as " + way.what);
      TKRBQuery insert, update;
      PrepareOn(target, insert, std::string("insert into R (ID, ") + c.name + ") values (:id, :v)");
      PrepareOn(target, update, std::string("update R set ") + c.name + " = :v where ID = :id");
      // A first run of each with a small number fixes the parameter's type.
      const int row = ++id;
      insert.ParamByName("id").SetAsInteger(row);
      insert.ParamByName("v").SetAsInteger(0);
      insert.ExecSQL();
      update.ParamByName("id").SetAsInteger(row);
      update.ParamByName("v").SetAsInteger(0);
      update.ExecSQL();
      for (const std::int64_t v : {c.min, c.max}) {
        way.set(insert, v);
        insert.ParamByName("id").SetAsInteger(++id);
        EXPECT_NO_THROW(insert.ExecSQL()) << v;
        way.set(update, v);
        EXPECT_NO_THROW(update.ExecSQL()) << v;
        int n = 0;
        EXPECT_THAT(sqltest::JoinRows(target.Query(std::string("select ") + c.name + " from R where ID in (" +
                                                       std::to_string(row) + ", " + std::to_string(id) + ")",
                                                   n)),
                    ::testing::ElementsAre(std::to_string(v), std::to_string(v)));
      }
      for (const std::int64_t v : {c.min - 1, c.max + 1}) {
        way.set(insert, v);
        insert.ParamByName("id").SetAsInteger(++id);
        EXPECT_THAT([&] { insert.ExecSQL(); }, refused) << v;
        way.set(update, v);
        EXPECT_THAT([&] { update.ExecSQL(); }, refused) << v;
      }
      int n = 0;
      EXPECT_THAT(
          sqltest::JoinRows(target.Query(
              std::string("select ") + c.name + " from R where ID = " + std::to_string(row), n)),
          ::testing::ElementsAre(std::to_string(c.max)));
    }
  }
  TKRBQuery update;
  PrepareOn(target, update, "update R set W = :v where ID = :id");
  update.ParamByName("id").SetAsInteger(1);
  update.ParamByName("v").SetAsSmallInt(70000);
  EXPECT_THAT([&] { update.ExecSQL(); }, refused);
  int n = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select count(*) from R where W = 4464", n)),
              ::testing::ElementsAre("0"));
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, SQLStatementsOnBoth, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Disk" : "Memory"; });

// The record events of INSERT, UPDATE and DELETE name the query component as their Sender.
TEST_F(SQLStatements, RecordEventsNameTheQueryComponent) {
  ComponentTarget target(false);
  std::vector<TKRBDataSet*> senders;
  target.Component().BeforeInsertRecord = [&](TKRBDataSet& sender, const std::string&,
                                              const TKRBArrayOfTKRBVariant&, bool&) { senders.push_back(&sender); };
  target.Component().AfterDeleteRecord = [&](TKRBDataSet& sender, const std::string&,
                                             const TKRBArrayOfTKRBVariant&) { senders.push_back(&sender); };
  target.Execute("create table E (A integer)");
  TKRBQuery q;
  q.SetDatabaseName(target.Database().Alias());
  q.SQL().SetText("insert into E values (1); insert into E values (2); delete from E");
  q.ExecSQL();
  EXPECT_THAT(senders, ::testing::ElementsAre(&q, &q, &q, &q));
}

// DROP DATABASE of the query's own database disconnects the query's database component first;
// dropping another database leaves that component connected.
TEST_F(SQLStatements, DropDatabaseDisconnectsOnlyItsOwnComponent) {
  ComponentTarget target(false);
  ExecSQL(target, "create database memory SQLDROPX; drop database memory SQLDROPX");
  EXPECT_TRUE(target.Component().Connected());
  ExecSQL(target, "drop database memory " + target.Database().Alias());
  EXPECT_FALSE(target.Component().Connected());
  EXPECT_EQ(target.Component().DatabaseName(), target.Database().Alias());
}

// A password written into SQL text is refused, and the message never repeats it.
TEST_F(SQLStatements, PasswordClausesAreRefusedWithoutRepeatingThePassword) {
  ComponentTarget target(false);
  target.Execute("create table T (K integer); create index T_K on T (K)");
  for (const std::string sql : {"create index X on T (K, password 'geheim')", "drop index T.T_K password 'geheim'",
                                "create index X on T (password 'geheim', K)"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(componenttest::NativeCodeOf([&] { target.Execute(sql); }), 30178);
    const std::string message = componenttest::MessageOf([&] { target.Execute(sql); });
    EXPECT_NE(message.find("not supported"), std::string::npos);
    EXPECT_EQ(message.find("geheim"), std::string::npos);
  }
}

// A parameter takes part in an expression of a VALUES list and of an UPDATE's SET like any
// other operand.
TEST_F(SQLStatements, ParametersInsideValueExpressions) {
  ComponentTarget target(false);
  target.Execute("create table E (K integer, D float)");
  TKRBQuery insert;
  PrepareOn(target, insert, "insert into E values (:k, :k * 1.5)");
  for (int k : {2, 4}) {
    insert.ParamByName("k").SetAsInteger(k);
    insert.ExecSQL();
  }
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select K, D from E order by K", columns)),
              ::testing::ElementsAre("2\t3", "4\t6"));
}

// A parameter inside an arithmetic value of VALUES, run once and again as a prepared statement.
TEST_F(SQLStatements, ParameterInsideAnArithmeticValue) {
  ComponentTarget target(false);
  target.Execute("create table A (X float, Y integer)");
  EXPECT_EQ(ExecSQL(target, "insert into A values (:k * 1.5, :k + 1)", {{"k", db::Variant(2)}}), 1);
  // A truth value is a value like any other there (true * 1.5 is true, stored as 1).
  EXPECT_EQ(ExecSQL(target, "insert into A values (:k * 1.5, 0)", {{"k", db::Variant(true)}}), 1);
  EXPECT_EQ(ExecSQL(target, "insert into A values (:k * 1.5, 0)", {{"k", db::Variant()}}), 1);
  EXPECT_EQ(ExecSQL(target, "delete from A where Y = 0"), 2);
  TKRBQuery prepared;
  PrepareOn(target, prepared, "insert into A values (:k * 1.5, (:k))");
  prepared.ParamByName("k").SetAsInteger(4);
  prepared.ExecSQL();
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select X, Y from A", columns)), ::testing::ElementsAre("3\t3", "6\t4"));
}

}  // namespace
}  // namespace krb
