// The judging of a generated show (cages numbered in catalogue order) at 3,000 and at the
// reference size of 30,000 animals: the score entry through its rule class in lists of 60, one
// transaction per cage (the cost per cage, and the cost of one empty committed transaction, which
// is the flush); the prize-money calculation against the same edits made by prepared UPDATEs in
// the same transactions; the three points passes, the club totals and the stack numbering.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/connect/engine_databases.h"
#include "app/core/schema_upgrade.h"
#include "app/judging/points_evaluation.h"
#include "app/judging/prize_money.h"
#include "app/judging/score_entry.h"
#include "app/judging/stack_numbering.h"
#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "app/schema/show_generator.h"
#include "bench/bench_short.h"
#include "engine/components/database_component.h"
#include "engine/components/query_component.h"

namespace {

using Clock = std::chrono::steady_clock;

// A show of `animals` animals in a fresh $KAMMWERK_ROOT, upgraded, its cages numbered in
// catalogue order, every fifth animal with an "E"; kept for all benchmarks of that size.
class TBenchShow {
 public:
  explicit TBenchShow(int animals) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kwbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
    ::setenv("KAMMWERK_ROOT", path_.c_str(), 1);
    kw::CreateDatabaseFiles(KW_SCHEMA_DIR);
    databases = std::make_unique<kw::TEngineDatabases>();
    kw::TSqlExecutor& sql = databases->Executor();
    kw::schema::TSchemaModel breeds;
    breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen.sql"));
    breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen_beispiel.sql"));
    kw::TShowShape shape;
    shape.exhibitors = animals / 20;
    shape.animals = animals;
    sql.Execute(kw::kAliasShow, kw::GenerateShowSql(shape, kw::BreedColours(breeds)));
    kw::TUpgradeHooks hooks;
    kw::TSchemaUpgrade(sql, hooks).Run();
    const auto rows = sql.Query(kw::kAliasShow,
                                "select KEY1_AUSNR, KEY1_POSNR from AUSPOS order by KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, "
                                "KEY2_FARBE, KEY2_GESCHLECHT, KEY2_FOLGE, KEY1_AUSNR, KEY1_POSNR");
    kw::TTransactionGuard transaction(sql, kw::kAliasShow);
    for (std::size_t i = 0; i < rows.size(); ++i)
      sql.Execute(kw::kAliasShow,
                  "update AUSPOS set KEY3_KAEFIGNR = :k, MSTR_FARBE = FARBE, PREIS = :p where KEY1_AUSNR = :a and "
                  "KEY1_POSNR = :n",
                  {{"k", std::to_string(i + 1)}, {"p", i % 5 == 0 ? "E" : " "}, {"a", rows[i][0]}, {"n", rows[i][1]}});
    transaction.Commit();
    sql.Execute(kw::kAliasShow, "update KONDA2 set WERT1 = 3, WERT2 = 2");
    sql.Execute(kw::kAliasShow, "update KONDA1 set PROV_TVK = 10");
    this->animals = static_cast<int>(rows.size());
  }
  ~TBenchShow() {
    databases.reset();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  kw::TSqlExecutor& Sql() { return databases->Executor(); }

  std::unique_ptr<kw::TEngineDatabases> databases;
  int animals = 0;

 private:
  std::string path_;
};

TBenchShow& Show(int animals) {
  static std::map<int, std::unique_ptr<TBenchShow>> shows;
  if (!shows.count(animals)) {
    shows.clear();  // one show file at a time
    shows[animals] = std::make_unique<TBenchShow>(animals);
  }
  return *shows.at(animals);
}

// Ten lists of 60 cages spread over the show, each cage judged in its own transaction.
void BM_ScoreEntryPerCage(benchmark::State& state) {
  TBenchShow& show = Show(static_cast<int>(state.range(0)));
  kw::TScoreStore store(show.Sql());
  int cages = 0;
  double flush_seconds = 0;
  const int lists = kwbench::Size(10, 2), flushes = kwbench::Size(600, 60);
  for (auto _ : state) {
    for (int list = 0; list < lists; ++list) {
      const int first = 1 + list * (show.animals / 10);
      const auto rows = store.LoadList(first, first + 59);
      for (const kw::TCageRow& row : rows) {
        store.Save({row.cage, row.letter, 95, "sg", "E", 0, " "});
        ++cages;
      }
    }
    state.PauseTiming();
    // The flush: one empty transaction committed, as often as cages were written.
    const auto start = Clock::now();
    for (int i = 0; i < flushes; ++i) {
      show.Sql().StartTransaction(kw::kAliasShow);
      show.Sql().Commit(kw::kAliasShow);
    }
    flush_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    state.ResumeTiming();
  }
  state.counters["cage"] = benchmark::Counter(cages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["flush"] = benchmark::Counter(flush_seconds / (static_cast<double>(flushes) * state.iterations()));
}
BENCHMARK(BM_ScoreEntryPerCage)->Arg(kwbench::Size(3000, 100))->Arg(kwbench::Size(30000, 300))->Unit(benchmark::kMillisecond)->Iterations(kwbench::Size(3, 1))->UseRealTime();

void BM_PrizeMoneyCalculation(benchmark::State& state) {
  TBenchShow& show = Show(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const kw::TPrizeMoneyRun run = kw::TPrizeMoney(show.Sql()).Run();
    if (run.failed_ausnr) state.SkipWithError(run.reason.c_str());
  }
}
BENCHMARK(BM_PrizeMoneyCalculation)->Arg(kwbench::Size(30000, 300))->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The baseline: the same reads and edits by prepared statements, one transaction per exhibitor.
void BM_PrizeMoneyAsPreparedUpdates(benchmark::State& state) {
  TBenchShow& show = Show(static_cast<int>(state.range(0)));
  kw::TEngineDatabases& databases = *show.databases;
  for (auto _ : state) {
    krb::TKRBQuery exhibitors, animals, animal, totals;
    for (krb::TKRBQuery* q : {&exhibitors, &animals, &animal, &totals}) q->SetDatabaseName(kw::kAliasShow);
    exhibitors.SetSQL("select AUSNR, SACHESTATTE from AUSKOPF order by AUSNR");
    animals.SetSQL("select KEY1_POSNR, PREIS, PREISNR, VK_PREIS, VERKAUFT from AUSPOS where KEY1_AUSNR = :a");
    animal.SetSQL("update AUSPOS set PREISGELD = :g where KEY1_AUSNR = :a and KEY1_POSNR = :p");
    totals.SetSQL(
        "update AUSKOPF set PREISGELD = :g, TVKGELD = :t, PREISUNDTVKGELD = :s, BETRAGALPHA = :w, SACHESTATTE = :e "
        "where AUSNR = :a");
    animals.Prepare();
    animal.Prepare();
    totals.Prepare();
    krb::TKRBDatabase& db = databases.Database(kw::kAliasShow);
    exhibitors.Open();
    for (exhibitors.First(); !exhibitors.Eof(); exhibitors.Next()) {
      const int ausnr = exhibitors.FieldByName("AUSNR").AsInteger();
      db.StartTransaction();
      animals.ParamByName("a").SetAsInteger(ausnr);
      animals.Open();
      double sum = 0;
      for (animals.First(); !animals.Eof(); animals.Next()) {
        const double value = animals.FieldByName("PREIS").AsString() == "E" ? 3.0 : 0.0;
        sum += value;
        animal.ParamByName("g").SetAsFloat(value);
        animal.ParamByName("a").SetAsInteger(ausnr);
        animal.ParamByName("p").SetAsInteger(animals.FieldByName("KEY1_POSNR").AsInteger());
        animal.ExecSQL();
      }
      animals.Close();
      totals.ParamByName("g").SetAsFloat(sum);
      totals.ParamByName("t").SetAsFloat(0);
      totals.ParamByName("s").SetAsFloat(sum);
      totals.ParamByName("w").SetAsString("NULL");
      totals.ParamByName("e").SetAsString("N");
      totals.ParamByName("a").SetAsInteger(ausnr);
      totals.ExecSQL();
      db.Commit();
    }
    exhibitors.Close();
  }
}
BENCHMARK(BM_PrizeMoneyAsPreparedUpdates)->Arg(kwbench::Size(30000, 300))->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PointsPass(benchmark::State& state) {
  TBenchShow& show = Show(kwbench::Size(30000, 300));
  kw::TPointsSettings settings;
  settings.n = 4;
  settings.young_only = false;
  settings.with_aviaries = settings.with_groups = true;
  const auto pass = static_cast<kw::TPointsPass>(state.range(0));
  for (auto _ : state) kw::TPointsEvaluation(show.Sql()).Run(pass, settings);
}
BENCHMARK(BM_PointsPass)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ClubChampionship(benchmark::State& state) {
  TBenchShow& show = Show(kwbench::Size(30000, 300));
  for (auto _ : state) kw::TClubChampionship(show.Sql()).Run(0, 9999, 30, true);
}
BENCHMARK(BM_ClubChampionship)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_StackNumbering(benchmark::State& state) {
  TBenchShow& show = Show(static_cast<int>(state.range(0)));
  for (auto _ : state) kw::TStackNumbering(show.Sql()).Build();
}
BENCHMARK(BM_StackNumbering)->Arg(kwbench::Size(30000, 300))->Arg(kwbench::Size(3000, 100))->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
