// The judges' work on a generated show: 30,000 animals with their cages numbered in catalogue
// order and 70 judges of three blocks each, and twice that. Measured: the rebuild that closing the
// assignment window runs, the pre-fill of every judge's prize slots, and one give of an
// "ohne Zuordnung" prize with the prize list and the judges' list made anew.
//
// Figures of a RelWithDebInfo build on a shared 8-core machine (load about 14), real time:
//   rebuild   30,000 / 70 judges   540-610 ms   60,000 / 140 judges   740 ms (1.2 x)
//   pre-fill  30,000 / 70 judges   130-170 ms   60,000 / 140 judges   155-180 ms (2,100 and 4,200 slots)
//   one give  30,000 / 70 judges    14-27 ms    60,000 / 140 judges    13-30 ms
// The rebuild reads the catalogue once in cage order and counts each range as a slice of it; it
// writes every catalogue row once (the cages outside every range are blanked by range, not all
// of them first). Its time is the engine's range UPDATEs; the pre-fill's is its 30 inserts per judge.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/connect/engine_databases.h"
#include "app/core/schema_upgrade.h"
#include "app/judges/assignment_store.h"
#include "app/judges/prize_distribution.h"
#include "app/judges/prize_prefill.h"
#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "app/schema/show_generator.h"
#include "platform/rtl/exceptions.h"

namespace {

constexpr const char* DB = kw::kAliasShow;

// A show of `animals` animals in a fresh $KAMMWERK_ROOT, numbered, with `judges` judges of three
// blocks each and a donated prize without a breed of its own; removed again at the end.
class TJudgesShow {
 public:
  TJudgesShow(int animals, int judges) : animals_(animals), judges_(judges) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kwbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
    ::setenv("KAMMWERK_ROOT", path_.c_str(), 1);
    kw::CreateDatabaseFiles(KW_SCHEMA_DIR);
    databases_ = std::make_unique<kw::TEngineDatabases>();
    kw::TSqlExecutor& sql = databases_->Executor();
    kw::schema::TSchemaModel breeds;
    breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen.sql"));
    breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen_beispiel.sql"));
    kw::TShowShape shape;
    shape.name = "Bundesschau";
    shape.exhibitors = animals / 20;
    shape.animals = animals;
    sql.Execute(DB, kw::GenerateShowSql(shape, kw::BreedColours(breeds)));
    kw::TUpgradeHooks hooks;
    const kw::TUpgradeResult upgraded = kw::TSchemaUpgrade(sql, hooks).Run();
    if (!upgraded.ok) throw rtl::Exception(upgraded.Message());

    // Cages in catalogue order.
    const auto rows = sql.Query(DB,
                                "select KEY1_AUSNR, KEY1_POSNR from AUSPOS order by KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE,"
                                " KEY2_FARBE, KEY2_GESCHLECHT, KEY2_FOLGE, KEY1_AUSNR, KEY1_POSNR");
    kw::TTransactionGuard numbering(sql, DB);
    int cage = 0;
    for (const kw::TSqlRow& row : rows)
      sql.Execute(DB, "update AUSPOS set KEY3_KAEFIGNR = :k where KEY1_AUSNR = :a and KEY1_POSNR = :p",
                  {{"k", std::to_string(++cage)}, {"a", row[0]}, {"p", row[1]}});
    numbering.Commit();

    // Judge j takes blocks j, j + judges and j + 2 × judges of the 3 × judges equal blocks.
    kw::TAssignmentStore(sql).PrepareTables();
    const int blocks = 3 * judges;
    kw::TTransactionGuard assignment(sql, DB);
    for (int b = 0; b < blocks; ++b) {
      const int judge = b % judges + 1;
      const int first = static_cast<int>(static_cast<long long>(cage) * b / blocks) + 1;
      const int last = static_cast<int>(static_cast<long long>(cage) * (b + 1) / blocks);
      sql.Execute(DB, "insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values (:n, :v, :b, :p)",
                  {{"n", "Richter " + std::to_string(judge)}, {"v", std::to_string(first)}, {"b", std::to_string(last)},
                   {"p", std::to_string(judge)}});
    }
    sql.Execute(DB,
                "insert into ABWPREISGELD (ABWID, ABWBEZ, ABWANZAHL, ABWPREISNRVON, ABWPREISNRBIS, ABWTEXT, ABWWERT, ABWABT,"
                " ABWGRUPPE, ABWRASSE, ABWFARBE, ABWPRIMAERRASSE, ABWVERGEBEN, ABWDRUFO) values (1, 'SE', 100000, 0, 0,"
                " 'frei verwendbar', 10, 'N', '000', '000', '000', '', 0, 0)");
    assignment.Commit();
  }
  ~TJudgesShow() {
    databases_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  kw::TSqlExecutor& Sql() { return databases_->Executor(); }
  int Animals() const { return animals_; }
  int Judges() const { return judges_; }

 private:
  std::string path_;
  std::unique_ptr<kw::TEngineDatabases> databases_;
  int animals_, judges_;
};

// One show at a time: the benchmarks of one size run one after the other.
TJudgesShow& Show(int animals, int judges) {
  static std::unique_ptr<TJudgesShow> show;
  if (!show || show->Animals() != animals || show->Judges() != judges) {
    show.reset();
    show = std::make_unique<TJudgesShow>(animals, judges);
  }
  return *show;
}

void BM_RebuildOnClosingTheAssignment(benchmark::State& state) {
  TJudgesShow& show = Show(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) kw::TAssignmentStore(show.Sql()).Rebuild();
  state.counters["animals"] = static_cast<double>(state.range(0));
}

void BM_PrefillOfEveryJudge(benchmark::State& state) {
  TJudgesShow& show = Show(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  kw::TAssignmentStore(show.Sql()).Rebuild();
  kw::TPrefillInput input{"5", "8", {}};
  input.lines[0] = {"VDTB", "VDT-Band", "1"};
  for (auto _ : state) {
    const kw::TPrefillResult result = kw::TPrizePrefill(show.Sql()).Run(input);
    if (!result.ok || result.judges != show.Judges()) state.SkipWithError("the pre-fill did not reach every judge");
  }
}

void BM_GiveOfAPrizeWithoutBreed(benchmark::State& state) {
  TJudgesShow& show = Show(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  kw::TAssignmentStore(show.Sql()).Rebuild();
  kw::TPrizePrefill(show.Sql()).Run({"5", "8", {}});
  kw::TPrizeDistribution distribution(show.Sql());
  int judge = 0;
  for (auto _ : state) {
    const kw::TGiveResult give = distribution.Give(1, judge % show.Judges() + 1, 1);
    const auto open = distribution.OpenPrizes(kw::TPrizeKind::kWithout);
    if (open.empty()) {
      state.SkipWithError("no prize open");
      break;
    }
    const kw::TEligibleList list = distribution.Eligible(kw::TPrizeKind::kWithout, open.front(), false);
    benchmark::DoNotOptimize(list.total);
    // A judge's ten E slots fill up: take the line back so the next give finds room.
    state.PauseTiming();
    if (give.given) {
      const auto slot = show.Sql().Query(DB, "select TOP 1 PRP_ID from PRPREISE where PRP_ABWID = 1");
      if (!slot.empty()) distribution.RemoveSlot(slot.front()[0]);
    }
    ++judge;
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_RebuildOnClosingTheAssignment)->Args({30000, 70})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PrefillOfEveryJudge)->Args({30000, 70})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GiveOfAPrizeWithoutBreed)->Args({30000, 70})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_RebuildOnClosingTheAssignment)->Args({60000, 140})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PrefillOfEveryJudge)->Args({60000, 140})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GiveOfAPrizeWithoutBreed)->Args({60000, 140})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_MAIN();
