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

// Inside a transaction of a database file a refused statement is not rolled back on its own (the
// rollback is the whole transaction's): what a key action refuses down its cascade leaves the
// rows as they were before the statement, and the transaction's earlier statements stay.
TEST(SQLScriptsInTransaction, RefusedCascadeLeavesTheEarlierStatements) {
  const std::string text = R"(statement ok
create table P (ID integer not null, primary key (ID))

statement ok
create table C1 (ID integer not null, PID integer, primary key (ID), foreign key (PID) references P on delete cascade)

statement ok
create table C2 (ID integer not null, PID integer, primary key (ID), foreign key (PID) references P)

statement ok
insert into P (ID) values (1);
insert into P (ID) values (2);
insert into P (ID) values (3);
insert into C1 (ID, PID) values (1, 1);
insert into C1 (ID, PID) values (2, 2);
insert into C1 (ID, PID) values (3, 3);
insert into C2 (ID, PID) values (3, 3)

statement ok
start transaction

statement ok
insert into P (ID) values (4)

statement ok
delete from P where ID = 1

statement error 11455
delete from P

statement error 11455
delete from P where ID = 3

query 2
select (select count(*) from P), (select count(*) from C1) from P where ID = 4
----
3	2

statement ok
commit

query 2
select (select count(*) from P), (select count(*) from C1) from P where ID = 4
----
3	2
)";
  QueryTarget target(true);
  for (const std::string& failure : RunSQLTestRecords(ParseSQLTestText(text, "transaction"), target, "transaction"))
    ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, SQLScripts, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

}  // namespace
}  // namespace krb::sqltest
