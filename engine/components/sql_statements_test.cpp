// Runs the SQL test files of the statements that change data and structure
// (engine/sql/testdata/statements/*.test, format: engine/sql/sql_test_file.h) through the SQL
// processor against real tables, once on an in-memory database and once on a database file.
//
// The statements run on the dataset components. Until the operator tree reads the components'
// tables itself, the `query` records read a copy of the real tables taken when the SELECT opens
// them, with the statement tests' stand-in expression reader (comparisons joined by AND).
// Files whose names start with "disk_" run on the database file only, "memory_" in memory only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/components/component_errors.h"
#include "engine/components/component_test_support.h"
#include "engine/components/sql_statement_execution.h"
#include "engine/disk/disk_database.h"
#include "engine/sql/sql_expression.h"
#include "engine/sql/sql_processor.h"
#include "engine/sql/sql_statement_executor.h"
#include "engine/sql/sql_test_file.h"
#include "engine/sql/statement_test_support.h"

namespace krb {
namespace {

using componenttest::TestDatabase;

// Hands the SELECTs of the test files a copy of a real table.
class CopyingFactory : public aotest::Factory {
 public:
  std::unique_ptr<TKRBAODataSet> OpenTable(const std::string& database_name, const std::string& session_name,
                                           const std::string& table_name, bool in_memory) override {
    TKRBTable t;
    if (in_memory) t.SetInMemory(true);
    if (!database_name.empty()) t.SetDatabaseName(database_name);
    if (!session_name.empty()) t.SetSessionName(session_name);
    t.SetTableName(table_name);
    t.Open();
    std::vector<TKRBAOColumnDef> columns;
    std::vector<bool> integer;
    for (int i = 0; i < t.FieldCount(); ++i) {
      const std::uint8_t type = t.AdvFieldDefs.Find(t.Fields()[i].FieldName())->DataType;
      const bool is_integer = IsIntegerBaseType(AdvancedToBaseType(type));
      integer.push_back(is_integer);
      columns.push_back(aotest::Col(t.Fields()[i].FieldName(), is_integer ? aftLargeInt : aftVarchar, 100));
    }
    auto copy = std::make_unique<aotest::MemTable>(table_name, columns);
    TKRBVariant value;
    for (t.First(); !t.Eof(); t.Next()) {
      aotest::Row row;
      for (int i = 0; i < t.FieldCount(); ++i) {
        t.GetFieldValue(value, i, true, false);
        row.push_back(sqltest::FormatSQLTestValue(value));
      }
      copy->AddRow(row);
    }
    return copy;
  }
};

// Every row of a result from the current one on, each value formatted for the test files.
std::vector<std::vector<std::string>> ReadRows(TKRBAODataSet* result, int& columns) {
  std::vector<std::vector<std::string>> rows;
  columns = result != nullptr ? result->FieldCount() : 0;
  if (result == nullptr) return rows;
  TKRBVariant value;
  for (; !result->Eof(); result->Next()) {
    std::vector<std::string> row;
    for (int i = 0; i < columns; ++i) {
      result->GetFieldValue(value, i);
      row.push_back(sqltest::FormatSQLTestValue(value));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

class ComponentQuery : public TKRBSQLQueryContext, public TKRBSQLQueryComponentLink {
 public:
  TKRBDataSet* QueryComponent() override { return query_component; }
  TKRBDataSet* query_component = nullptr;
  explicit ComponentQuery(const TestDatabase& db) : db_(db) {}
  std::string DatabaseName() override { return db_.Alias(); }
  std::string SessionName() override { return ""; }
  bool InMemory() override { return !db_.OnDisk(); }
  bool RequestLive() override { return false; }
  const TKRBSQLParams* Params() override { return nullptr; }
  TKRBAODataSetFactory& DataSets() override { return factory_; }
  TKRBExpressionReader& Expressions() override { return reader_; }

 private:
  const TestDatabase& db_;
  CopyingFactory factory_;
  aotest::StubExpressionReader reader_;
};

class ComponentTarget : public sqltest::SQLTestTarget {
 public:
  explicit ComponentTarget(bool on_disk) : db_(on_disk), component_(db_.Component()), query_(db_) {
    component_->Open();
  }
  ~ComponentTarget() override {
    processor_.reset();
    try {
      if (component_->InTransaction()) component_->Rollback();
      component_->Close();
    } catch (...) {
    }
  }
  void Execute(const std::string& sql) override { Run(sql); }
  const TestDatabase& Database() const { return db_; }
  TKRBDatabase& Component() { return *component_; }
  // The dataset that stands for the query component running the statements.
  void SetQueryComponent(TKRBDataSet* d) { query_.query_component = d; }
  std::vector<std::vector<std::string>> Query(const std::string& sql, int& columns) override {
    return ReadRows(Run(sql), columns);
  }
  // Statement files build their tables with CREATE TABLE.
  void CreateTable(const std::string& name, const sqltest::SQLTestRecord&) override {
    throw std::runtime_error("table records are not used in statement files: " + name);
  }
  void Reopen() override {
    processor_.reset();
    if (!db_.OnDisk()) return;  // an in-memory database lives only while it is connected
    component_->Close();
    component_->Open();
  }

  // A new processor for `sql`, kept until the next one.
  TKRBLocalSQLProcessor& NewProcessor(const std::string& sql) {
    processor_ = std::make_unique<TKRBLocalSQLProcessor>(query_);
    processor_->SQL = sql;
    return *processor_;
  }

 private:
  TKRBAODataSet* Run(const std::string& sql) { return NewProcessor(sql).Execute(); }
  TestDatabase db_;
  std::unique_ptr<TKRBDatabase> component_;
  ComponentQuery query_;
  std::unique_ptr<TKRBLocalSQLProcessor> processor_;
};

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
    TKRBLocalSQLProcessor& p = target.NewProcessor(sql);
    TKRBSQLParam* ausnr = p.Params.Add();
    ausnr->SetName("dbausnr");
    ausnr->SetAsInteger(1);
    EXPECT_NO_THROW(p.Execute());
    EXPECT_EQ(p.RowsAffected, rows);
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

// Rows affected, and a prepared UPDATE with a parameter run again with a new value.
TEST_F(SQLStatements, RowsAffectedAndPreparedParameters) {
  ComponentTarget target(false);
  target.Execute("create table T (K integer, N char(5)); insert into T values (1, 'a'); insert into T values (2, 'b');"
                 "insert into T values (3, 'c')");
  TKRBLocalSQLProcessor& p = target.NewProcessor("update T set N = 'z' where K > 1");
  p.Execute();
  EXPECT_EQ(p.RowsAffected, 2);
  TKRBLocalSQLProcessor& q = target.NewProcessor("update T set K = K + 10 where K < 3; delete from T where K = 12");
  EXPECT_EQ(q.Execute(), nullptr);
  EXPECT_EQ(q.RowsAffected, 3);

  TKRBLocalSQLProcessor& prepared = target.NewProcessor("update T set N = :n where K = :k");
  TKRBSQLParam* n = prepared.Params.Add();
  n->SetName("n");
  n->SetAsString("first");
  TKRBSQLParam* k = prepared.Params.Add();
  k->SetName("k");
  k->SetAsLargeInt(11);
  prepared.Execute();
  EXPECT_EQ(prepared.RowsAffected, 1);
  n->SetAsString("zwei");
  k->SetAsLargeInt(3);
  prepared.Execute();
  EXPECT_EQ(prepared.RowsAffected, 1);
  int columns = 0;
  EXPECT_THAT(sqltest::JoinRows(target.Query("select K, N from T", columns)),
              ::testing::ElementsAre("11\tfirst", "3\tzwei"));
}

// The record events of INSERT, UPDATE and DELETE name the query component as their Sender.
TEST_F(SQLStatements, RecordEventsNameTheQueryComponent) {
  ComponentTarget target(false);
  TKRBTable query_component;
  target.SetQueryComponent(&query_component);
  std::vector<TKRBDataSet*> senders;
  target.Component().BeforeInsertRecord = [&](TKRBDataSet& sender, const std::string&,
                                              const TKRBArrayOfTKRBVariant&, bool&) { senders.push_back(&sender); };
  target.Component().AfterDeleteRecord = [&](TKRBDataSet& sender, const std::string&,
                                             const TKRBArrayOfTKRBVariant&) { senders.push_back(&sender); };
  target.Execute("create table E (A integer); insert into E values (1); insert into E values (2); delete from E");
  EXPECT_THAT(senders, ::testing::ElementsAre(&query_component, &query_component, &query_component,
                                              &query_component));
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

}  // namespace
}  // namespace krb
