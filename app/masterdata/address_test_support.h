// What the address, club and country tests share: one data folder per test suite, and a second
// session of the same file that holds a table in a transaction, so that the windows' writes fail
// the way they fail when another workplace is in the middle of a write.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/core/column_width_check.h"
#include "app/masterdata/test_master_data.h"
#include "engine/components/database_component.h"
#include "engine/components/query_component.h"
#include "platform/testing/window_checks.h"

namespace kwtest {

// A test suite with one data folder for all its tests (the upgrade takes about a second), made
// before its first test and removed after its last, so that suites of other windows in the same
// test program can have theirs; while it runs, every window drawn is held to its columns' widths.
class TMasterDataSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TMasterDataFolder();
    WindowChecks().push_back(
        [](const ui::TForm& form) { return EditsLongerThanTheirColumns(form, folder_->databases.Executor()); });
  }
  static void TearDownTestSuite() {
    if (!WindowChecks().empty()) WindowChecks().pop_back();
    delete folder_;
    folder_ = nullptr;
  }
  static TMasterDataFolder& Data() { return *folder_; }

 private:
  inline static TMasterDataFolder* folder_ = nullptr;
};

// Lets a connection give up on a lock after a few quick retries (reconnects it).
inline void UseQuickLockRetries(kw::TEngineDatabases& databases, const std::string& alias) {
  krb::TKRBDatabase& d = databases.Database(alias);
  d.CloseDataSets();
  if (d.Connected()) d.Close();
  d.LockParams.SetRetryCount(3);
  d.LockParams.SetDelay(1);
  d.Open();
}

// A second workplace: its own session on the file of `alias`, with a transaction that has
// written `sql` and stays open until the object goes.
class TOtherWorkplace {
 public:
  TOtherWorkplace(kw::TEngineDatabases& databases, const std::string& alias, const std::string& sql) {
    database_.SetDatabaseName(alias + "_ANDERER_PLATZ");
    database_.SetDatabaseFileName(databases.FilePath(alias));
    database_.LockParams.SetRetryCount(3);
    database_.LockParams.SetDelay(1);
    database_.Open();
    database_.StartTransaction();
    krb::TKRBQuery q;
    q.SetDatabaseName(alias + "_ANDERER_PLATZ");
    q.SetSQL(sql);
    q.ExecSQL();
  }
  ~TOtherWorkplace() {
    database_.Rollback();
    database_.Close();
  }

 private:
  krb::TKRBDatabase database_;
};

}  // namespace kwtest
