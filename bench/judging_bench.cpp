// The judging of a generated show (cages numbered in catalogue order) at 3,000 and at the
// reference size of 30,000 animals: the score entry through its rule class in lists of 60, one
// transaction per cage (the cost per cage as in use, and without the commit's flush); the
// prize-money calculation (one transaction for all exhibitors) against the same edits made by
// prepared UPDATEs in one transaction per exhibitor, as the calculation was once committed; the
// three points passes, the club totals and the stack numbering.
//
// Figures of a RelWithDebInfo build on the shared 8-core machine (under load), CPU time, the
// range of two runs:
//                                     3,000 animals   30,000 animals
//   score entry per cage, as in use   0.78-0.96 ms     0.89-0.99 ms
//   the same without the flush        0.11-0.17 ms     0.14-0.19 ms
//   stack numbering                       42 ms            0.5 s
// The flush (the commit's fsync) is the rest: about 0.85 ms of kernel time per cage, and most
// of the real time (10 to 20 ms per cage on a busy disk). Before the cage's look-up and write
// were prepared statements the entry took 0.25 and 0.28 ms per cage without the flush; before
// the stack numbering's UPDATE was prepared it took 340 ms and 2.8 s.
//
// The prize money at 30,000 animals (1,500 exhibitors), three runs each, machine load 18 to 36:
//   one flushed transaction per exhibitor   real 54.9-73.6 s   CPU 9.0-11.7 s
//   one transaction, prepared statements    real 1.5-2.2 s     CPU 1.21-1.24 s
//   and animals without a prize unwritten   real 1.8-3.6 s     CPU 0.53-0.66 s
// What is left of the real time is the commit's wait for the disk: the run rewrites most pages
// of AUSPOS, and the journal writes each of them twice.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/connect/engine_databases.h"
#include "app/judging/points_evaluation.h"
#include "app/judging/prize_money.h"
#include "app/judging/score_entry.h"
#include "app/judging/stack_numbering.h"
#include "bench/bench_short.h"
#include "bench/generated_show.h"
#include "engine/components/database_component.h"
#include "engine/components/query_component.h"

namespace {

using Clock = std::chrono::steady_clock;

// A show of `animals` animals in a fresh $KAMMWERK_ROOT, upgraded, its cages numbered in
// catalogue order, every fifth animal with an "E"; kept for all benchmarks of that size.
class TBenchShow : public kwbench::TGeneratedShow {
 public:
  explicit TBenchShow(int animals) : TGeneratedShow(animals / 20, animals, "Musterschau") {
    kw::TSqlExecutor& sql = Executor();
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
  kw::TSqlExecutor& Sql() { return Executor(); }

  int animals = 0;
};

TBenchShow& Show(int animals) {
  static std::map<int, std::unique_ptr<TBenchShow>> shows;
  if (!shows.count(animals)) {
    shows.clear();  // one show file at a time
    shows[animals] = std::make_unique<TBenchShow>(animals);
  }
  return *shows.at(animals);
}

// The executor of the show with commits that write their pages without the flush: the score
// entry's cost besides the flush.
class TUnflushedExecutor : public kw::TSqlExecutor {
 public:
  explicit TUnflushedExecutor(kw::TEngineDatabases& databases) : databases_(databases), engine_(databases.Executor()) {}
  void Execute(const std::string& alias, const std::string& sql, const kw::TSqlParams& params) override {
    engine_.Execute(alias, sql, params);
  }
  bool Probe(const std::string& alias, const std::string& select) override { return engine_.Probe(alias, select); }
  std::optional<std::vector<kw::TColumnInfo>> Columns(const std::string& alias, const std::string& table) override {
    return engine_.Columns(alias, table);
  }
  std::vector<kw::TSqlRow> Query(const std::string& alias, const std::string& select,
                                 const kw::TSqlParams& params) override {
    return engine_.Query(alias, select, params);
  }
  std::unique_ptr<kw::TSqlStatement> Prepare(const std::string& alias, const std::string& sql) override {
    return engine_.Prepare(alias, sql);
  }
  void StartTransaction(const std::string& alias) override { engine_.StartTransaction(alias); }
  void Commit(const std::string& alias) override { databases_.Database(alias).Commit(false); }
  void Rollback(const std::string& alias) override { engine_.Rollback(alias); }

 private:
  kw::TEngineDatabases& databases_;
  kw::TSqlExecutor& engine_;
};

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Ten lists of 60 cages spread over the show, each cage judged in its own transaction: as in use
// (committed with flush), and with commits that skip the flush. Counters per cage: "cage" real
// time, "cage_cpu" CPU time (the engine's flush is mostly kernel time, so it counts as CPU too).
// The judged count is taken once when the window shows, not per list; each save tells how it
// changes.
void ScoreEntry(benchmark::State& state, bool flush) {
  TBenchShow& show = Show(static_cast<int>(state.range(0)));
  TUnflushedExecutor unflushed(show.Databases());
  kw::TScoreStore store(flush ? show.Sql() : unflushed);
  int cages = 0;
  double cpu = 0;
  const int lists = kwbench::Size(10, 2);
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    for (int list = 0; list < lists; ++list) {
      const int first = 1 + list * (show.animals / 10);
      const auto rows = store.LoadList(first, first + 59);
      for (const kw::TCageRow& row : rows) {
        store.Save({row.cage, row.letter, 95, "sg", "E", 0, " "});
        ++cages;
      }
    }
    cpu += ThreadCpuSeconds() - start;
  }
  state.counters["cage"] = benchmark::Counter(cages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["cage_cpu"] = benchmark::Counter(cpu / cages);
}
void BM_ScoreEntryPerCage(benchmark::State& state) { ScoreEntry(state, true); }
void BM_ScoreEntryPerCageWithoutFlush(benchmark::State& state) { ScoreEntry(state, false); }
// Both forms at one size after the other: the show is made once per size.
#define KW_SCORE_BENCH(name, animals, short_animals) \
  BENCHMARK(name)->Arg(kwbench::Size(animals, short_animals))->Unit(benchmark::kMillisecond)->Iterations(kwbench::Size(3, 1))->UseRealTime()
KW_SCORE_BENCH(BM_ScoreEntryPerCage, 3000, 100);
KW_SCORE_BENCH(BM_ScoreEntryPerCageWithoutFlush, 3000, 100);
KW_SCORE_BENCH(BM_ScoreEntryPerCage, 30000, 300);
KW_SCORE_BENCH(BM_ScoreEntryPerCageWithoutFlush, 30000, 300);

void BM_PrizeMoneyCalculation(benchmark::State& state) {
  TBenchShow& show = Show(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const kw::TPrizeMoneyRun run = kw::TPrizeMoney(show.Sql()).Run();
    if (run.Failed()) state.SkipWithError(run.reason.c_str());
  }
}
BENCHMARK(BM_PrizeMoneyCalculation)->Arg(kwbench::Size(30000, 300))->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The baseline: the same reads and edits by prepared statements, one transaction per exhibitor.
void BM_PrizeMoneyAsPreparedUpdates(benchmark::State& state) {
  TBenchShow& show = Show(static_cast<int>(state.range(0)));
  kw::TEngineDatabases& databases = show.Databases();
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
