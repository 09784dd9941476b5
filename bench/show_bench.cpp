// The program's show at the reference size (30,000 animals from 1,500 exhibitors): how long the
// generator takes to write it into a new show file (generating the SQL and running it on the
// engine), how long the schema upgrade of a base-layout show of that size takes, and how long
// the start's whole read of the show (before the upgrade) takes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/bench_short.h"
#include "app/connect/engine_databases.h"
#include "app/core/schema_upgrade.h"
#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "app/schema/show_generator.h"

namespace {

const int kAnimals = kwbench::Size(30000, 300);
const int kExhibitors = kwbench::Size(1500, 15);

// A fresh $KAMMWERK_ROOT with the six database files, removed again at the end.
class TBenchRoot {
 public:
  TBenchRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kwbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
    ::setenv("KAMMWERK_ROOT", path_.c_str(), 1);
    kw::CreateDatabaseFiles(KW_SCHEMA_DIR);
  }
  ~TBenchRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::string path_;
};

std::string ReferenceShowSql() {
  kw::schema::TSchemaModel breeds;
  breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen.sql"));
  breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen_beispiel.sql"));
  kw::TShowShape shape;
  shape.name = "Bundesschau";
  shape.exhibitors = kExhibitors;
  shape.animals = kAnimals;
  return kw::GenerateShowSql(shape, kw::BreedColours(breeds));
}

void BM_GeneratorWritesTheReferenceShow(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TBenchRoot root;
    kw::TEngineDatabases databases;
    state.ResumeTiming();
    databases.Executor().Execute(kw::kAliasShow, ReferenceShowSql());
    state.PauseTiming();
    const auto rows = databases.Executor().Query(kw::kAliasShow, "select count(*) from AUSPOS");
    if (rows.empty() || rows[0][0] != std::to_string(kAnimals)) state.SkipWithError("the show is incomplete");
    state.ResumeTiming();
  }
  state.counters["animals/s"] = benchmark::Counter(kAnimals, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GeneratorWritesTheReferenceShow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_UpgradeOfABaseShowOfReferenceSize(benchmark::State& state) {
  const std::string sql = ReferenceShowSql();
  for (auto _ : state) {
    state.PauseTiming();
    TBenchRoot root;
    kw::TEngineDatabases databases;
    databases.Executor().Execute(kw::kAliasShow, sql);
    kw::TUpgradeHooks hooks;
    state.ResumeTiming();
    const kw::TUpgradeResult result = kw::TSchemaUpgrade(databases.Executor(), hooks).Run();
    if (!result.ok) state.SkipWithError(result.Message().c_str());
  }
}
BENCHMARK(BM_UpgradeOfABaseShowOfReferenceSize)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_WholeReadOfTheReferenceShowAtStart(benchmark::State& state) {
  TBenchRoot root;
  kw::TEngineDatabases databases;
  databases.Executor().Execute(kw::kAliasShow, ReferenceShowSql());
  for (auto _ : state) {
    const std::string damage = databases.ReadWholeDatabase(kw::kAliasShow, {"KONDA4"});
    if (!damage.empty()) state.SkipWithError(damage.c_str());
  }
  state.counters["animals/s"] = benchmark::Counter(kAnimals, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WholeReadOfTheReferenceShowAtStart)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
