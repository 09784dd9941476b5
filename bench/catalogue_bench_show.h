// The generated show of the catalogue benchmarks: a fresh $KAMMWERK_ROOT with the six database
// files and a show of `animals`, upgraded as at the program's start; one at a time, since the
// connections' aliases are the engine's.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/connect/engine_databases.h"
#include "app/core/schema_upgrade.h"
#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "app/schema/show_generator.h"

namespace kwbench {

class TCatalogueBenchShow {
 public:
  explicit TCatalogueBenchShow(int animals) : animals_(animals) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kwbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
    ::setenv("KAMMWERK_ROOT", path_.c_str(), 1);
    kw::CreateDatabaseFiles(KW_SCHEMA_DIR);
    databases_ = std::make_unique<kw::TEngineDatabases>();
    kw::schema::TSchemaModel breeds;
    breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen.sql"));
    breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen_beispiel.sql"));
    kw::TShowShape shape;
    shape.name = "Bundesschau";
    shape.exhibitors = animals / 20;
    shape.animals = animals;
    databases_->Executor().Execute(kw::kAliasShow, kw::GenerateShowSql(shape, kw::BreedColours(breeds)));
    kw::TUpgradeHooks hooks;
    const kw::TUpgradeResult result = kw::TSchemaUpgrade(databases_->Executor(), hooks).Run();
    if (!result.ok) throw std::runtime_error(result.Message());
  }
  virtual ~TCatalogueBenchShow() {
    databases_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TCatalogueBenchShow(const TCatalogueBenchShow&) = delete;
  TCatalogueBenchShow& operator=(const TCatalogueBenchShow&) = delete;
  int Animals() const { return animals_; }
  kw::TSqlExecutor& Executor() { return databases_->Executor(); }

 private:
  int animals_;
  std::string path_;
  std::unique_ptr<kw::TEngineDatabases> databases_;
};

}  // namespace kwbench
