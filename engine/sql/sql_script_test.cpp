// Runs the SQL test files (format: sql_test_file.h) against the SQL processor.
//
// Until the query component and the statements that create tables are in place, the files run
// over the fixture tables that this runner provides (see Fixture below), and expressions are
// read by the statement tests' stand-in reader.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/sql/sql_processor.h"
#include "engine/sql/sql_test_file.h"
#include "engine/sql/statement_test_support.h"

namespace krb::sqltest {
namespace {

using aotest::Col;

// T (A Integer indexed, B VarChar(20)) and U (A Integer, C VarChar(20)).
void Fixture(aotest::Factory& factory) {
  factory.AddTable("T", {Col("A", aftInteger, 4), Col("B")},
                   {{"1", "x"}, {"2", "Y"}, {"3", "y"}, {"4", "NULL"}, {"5", " "}})
      .AddIndex("IX_A", {{"A"}, {false}, {false}});
  factory.AddTable("U", {Col("A", aftInteger, 4), Col("C")}, {{"1", "k"}, {"1", "k"}, {"NULL", "m"}});
}

class ProcessorTarget : public SQLTestTarget {
 public:
  ProcessorTarget() { Fixture(query_.factory); }
  void Execute(const std::string& sql) override { Run(sql); }
  std::vector<std::vector<std::string>> Query(const std::string& sql, int& columns) override {
    TKRBAODataSet* result = Run(sql);
    std::vector<std::vector<std::string>> rows;
    columns = result != nullptr ? result->FieldCount() : 0;
    if (result == nullptr) return rows;
    TKRBVariant value;
    for (; !result->Eof(); result->Next()) {
      std::vector<std::string> row;
      for (int i = 0; i < columns; ++i) {
        result->GetFieldValue(value, i);
        row.push_back(FormatSQLTestValue(value));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }
  void Reopen() override { processor_.reset(); }

 private:
  TKRBAODataSet* Run(const std::string& sql) {
    processor_ = std::make_unique<TKRBLocalSQLProcessor>(query_);
    processor_->SQL = sql;
    return processor_->Execute();
  }
  aotest::StubQuery query_;
  std::unique_ptr<TKRBLocalSQLProcessor> processor_;
};

TEST(SQLScripts, EveryFileRuns) {
  const char* data = std::getenv("KW_TEST_DATA");
  const std::string folder = data != nullptr ? std::string(data) + "/sql" : "";
  const std::vector<std::string> files = CollectSQLTestFiles(folder, std::getenv("KRB_SQL_TEST_PATH"));
  EXPECT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ProcessorTarget target;
    std::vector<std::string> failures;
    try {
      failures = RunSQLTestRecords(ParseSQLTestText(ReadTextFile(file), file), target, file);
    } catch (const std::exception& e) {
      failures.push_back(e.what());
    }
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
  }
}

}  // namespace
}  // namespace krb::sqltest
