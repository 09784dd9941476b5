// Runs the SQL test files (format: engine/sql/sql_test_file.h) through the query component, once
// on an in-memory database and once on a database file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/components/sql_test_target.h"

namespace krb::sqltest {
namespace {

class SQLScripts : public ::testing::TestWithParam<bool> {};

TEST_P(SQLScripts, EveryFileRuns) {
  const char* data = std::getenv("KW_TEST_DATA");
  // The files live with the SQL layer: engine/sql/testdata/sql beside this folder's testdata.
  std::string folder;
  if (data != nullptr) {
    folder = data;
    const std::size_t at = folder.rfind("/components/testdata");
    folder = at == std::string::npos ? std::string() : folder.substr(0, at) + "/sql/testdata/sql";
  }
  const std::vector<std::string> files = CollectSQLTestFiles(folder, std::getenv("KRB_SQL_TEST_PATH"));
  EXPECT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::vector<std::string> failures;
    try {
      QueryTarget target(GetParam());
      failures = RunSQLTestRecords(ParseSQLTestText(ReadTextFile(file), file), target, file);
    } catch (const std::exception& e) {
      failures.push_back(e.what());
    }
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
  }
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, SQLScripts, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

}  // namespace
}  // namespace krb::sqltest
