// The data folder of the master-data tests: a temporary $KAMMWERK_ROOT with the program's six
// database files made from the schema scripts (as the installation medium holds them), the
// connections on the engine, and the schema upgrade run once, as at the program's start. The
// windows reach the files through the connections' aliases ("DB", "DBADR", "DBRAS", ...).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/connect/engine_databases.h"
#include "app/core/schema_upgrade.h"
#include "platform/rtl/exceptions.h"
#include "platform/testing/temp_folder.h"

namespace kwtest {

class TMasterDataFolder {
 public:
  TMasterDataFolder() {
    kw::TUpgradeHooks hooks;
    const kw::TUpgradeResult result = kw::TSchemaUpgrade(databases.Executor(), hooks).Run();
    if (!result.ok) throw rtl::Exception("schema upgrade failed: " + result.Message());
  }

  // Rows of a select on a connection, as text (NULL reads as the empty text).
  std::vector<kw::TSqlRow> Rows(const std::string& alias, const std::string& select) {
    return databases.Executor().Query(alias, select);
  }
  void Execute(const std::string& alias, const std::string& sql) { databases.Executor().Execute(alias, sql); }

 private:
  struct TFiles {
    TFiles() { kw::CreateDatabaseFiles(KW_SCHEMA_DIR); }
  };
  ScopedKammwerkRoot root_;
  TFiles files_;

 public:
  kw::TEngineDatabases databases;
  std::string Root() const { return root_.Path(); }
};

}  // namespace kwtest
