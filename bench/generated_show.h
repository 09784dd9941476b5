// The generated show the program's benchmarks start from: a fresh $KAMMWERK_ROOT with the six
// database files and a show of `exhibitors` exhibitors with `animals` animals of the sample
// breeds' colours, upgraded as at the program's start; the folder goes with the object. One at a
// time, since the connections' aliases are the engine's.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "app/connect/engine_databases.h"
#include "app/core/schema_upgrade.h"
#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "app/schema/show_generator.h"

namespace kwbench {

class TGeneratedShow {
 public:
  TGeneratedShow(int exhibitors, int animals, std::string name = "Bundesschau") {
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
    shape.name = std::move(name);
    shape.exhibitors = exhibitors;
    shape.animals = animals;
    Executor().Execute(kw::kAliasShow, kw::GenerateShowSql(shape, kw::BreedColours(breeds)));
    kw::TUpgradeHooks hooks;
    const kw::TUpgradeResult upgraded = kw::TSchemaUpgrade(Executor(), hooks).Run();
    if (!upgraded.ok) throw std::runtime_error(upgraded.Message());
  }
  virtual ~TGeneratedShow() {
    databases_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TGeneratedShow(const TGeneratedShow&) = delete;
  TGeneratedShow& operator=(const TGeneratedShow&) = delete;

  kw::TSqlExecutor& Executor() { return databases_->Executor(); }
  kw::TEngineDatabases& Databases() { return *databases_; }

 private:
  std::string path_;
  std::unique_ptr<kw::TEngineDatabases> databases_;
};

}  // namespace kwbench
