// A TShowDatabases for tests: models of the shipped base files of the show, address and breed
// databases behind a counting executor.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "app/core/schema_upgrade.h"
#include "app/core/show_databases.h"
#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"

namespace kw {

class FakeDatabases : public TShowDatabases {
 public:
  FakeDatabases() {
    show.Run(ReadSchemaScript(KW_SCHEMA_DIR, "daten.sql"));
    addresses.Run(ReadSchemaScript(KW_SCHEMA_DIR, "adressen.sql"));
    breeds.Run(ReadSchemaScript(KW_SCHEMA_DIR, "rassen.sql"));
    executor.Attach(kAliasShow, show);
    executor.Attach(kAliasAddresses, addresses);
    executor.Attach(kAliasBreeds, breeds);
  }
  bool Available() const override { return true; }
  bool Connect(const std::string& alias, std::string& reason) override {
    connected.push_back(alias);
    if (!failing.count(alias)) return true;
    reason = "Cannot open database '" + alias + "'";
    return false;
  }
  TSqlExecutor& Executor() override { return executor; }
  void KeepAddressCopy() override { ++copies_kept; }
  void DropAddressCopy() override { ++copies_dropped; }

  schema::TSchemaModel show, addresses, breeds;
  schema::TModelExecutor executor;
  std::vector<std::string> connected;
  std::set<std::string> failing;
  int copies_kept = 0;
  int copies_dropped = 0;
};

}  // namespace kw
