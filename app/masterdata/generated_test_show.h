// A generated show in a test's data folder, as the installation medium ships the sample show.
#pragma once

#include <filesystem>

#include "app/core/aliases.h"
#include "app/core/schema_upgrade.h"
#include "app/masterdata/test_master_data.h"
#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "app/schema/show_generator.h"
#include "platform/rtl/exceptions.h"

namespace kwtest {

// Replaces the folder's show file by the scripts' empty show with the generator's show of the
// sample breeds on top, upgraded as at the program's start.
inline void UseGeneratedShow(TMasterDataFolder& folder, const kw::TShowShape& shape) {
  krb::TKRBDatabase& show = folder.databases.Database(kw::kAliasShow);
  show.Close();
  std::filesystem::remove(folder.databases.FilePath(kw::kAliasShow));
  show.CreateDatabase();
  kw::TSqlExecutor& executor = folder.databases.Executor();
  executor.Execute(kw::kAliasShow, kw::ReadSchemaScript(KW_SCHEMA_DIR, "daten.sql"));
  kw::schema::TSchemaModel breeds;
  breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen.sql"));
  breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen_beispiel.sql"));
  executor.Execute(kw::kAliasShow, kw::GenerateShowSql(shape, kw::BreedColours(breeds)));
  kw::TUpgradeHooks hooks;
  const kw::TUpgradeResult result = kw::TSchemaUpgrade(executor, hooks).Run();
  if (!result.ok) throw rtl::Exception("schema upgrade failed: " + result.Message());
}

}  // namespace kwtest
