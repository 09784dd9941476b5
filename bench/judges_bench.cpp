// The judges' work on a generated show: 30,000 animals with their cages numbered in catalogue
// order and 70 judges of three blocks each, and twice that. Measured: the rebuild that closing the
// assignment window runs, the pre-fill of every judge's prize slots, and one give of an
// "ohne Zuordnung" prize with the prize list and the judges' list made anew.
//
// Figures of a RelWithDebInfo build on a shared 8-core machine (load about 14), real time:
//   rebuild   30,000 / 70 judges   540-610 ms   60,000 / 140 judges   740 ms (1.2 x)
//   pre-fill  30,000 / 70 judges   130-170 ms   60,000 / 140 judges   155-180 ms (2,100 and 4,200 slots)
//   one give  30,000 / 70 judges    14-27 ms    60,000 / 140 judges    13-30 ms
// The rebuild is measured as at the first closing of the assignment: every catalogue row takes
// a new name. It reads the catalogue once and counts each range as a slice of it.
//
// Later round, CPU time of three runs (the machine at a load of 18 to 35, so real time is mostly
// the wait for the disk):
//   names by cage range, catalogue read by the cage index
//     30,000: 349-415 ms   60,000: 826-1,021 ms   2.2 to 2.7 x
//   names row by row in key order, only where they change, catalogue read in stored order
//     30,000: 555-712 ms   60,000: 1,218-1,534 ms   2.15 to 2.2 x
// At 60,000 animals the show file (77 MB, 30,000: 38 MB) outgrows the engine's page cache of
// 16,384 pages: reading or updating the rows in cage order fetches the table's pages at random,
// again and again, and that part grew 3 x for twice the show. In key order the writes walk the
// pages once. A closing that changes a few ranges now writes only their rows.
#include <benchmark/benchmark.h>

#include "app/judges/prize_distribution.h"
#include "app/judges/prize_prefill.h"
#include "bench/bench_short.h"
#include "bench/judges_show.h"

namespace {

using kwbench::DB;
using kwbench::Show;
using kwbench::TJudgesShow;

void BM_RebuildOnClosingTheAssignment(benchmark::State& state) {
  TJudgesShow& show = Show(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    // Every catalogue row takes a new name, as at the first closing of the assignment.
    state.PauseTiming();
    show.Sql().Execute(DB, "update AUSPOS set PR_NAME = 'vorher'");
    state.ResumeTiming();
    kw::TAssignmentStore(show.Sql()).Rebuild();
  }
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

BENCHMARK(BM_RebuildOnClosingTheAssignment)->Args({kwbench::Size(30000, 300), kwbench::Size(70, 5)})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kwbench::Size(3, 1));
BENCHMARK(BM_PrefillOfEveryJudge)->Args({kwbench::Size(30000, 300), kwbench::Size(70, 5)})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kwbench::Size(3, 1));
BENCHMARK(BM_GiveOfAPrizeWithoutBreed)->Args({kwbench::Size(30000, 300), kwbench::Size(70, 5)})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kwbench::Size(20, 1));
BENCHMARK(BM_RebuildOnClosingTheAssignment)->Args({kwbench::Size(60000, 600), kwbench::Size(140, 10)})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kwbench::Size(3, 1));
BENCHMARK(BM_PrefillOfEveryJudge)->Args({kwbench::Size(60000, 600), kwbench::Size(140, 10)})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kwbench::Size(3, 1));
BENCHMARK(BM_GiveOfAPrizeWithoutBreed)->Args({kwbench::Size(60000, 600), kwbench::Size(140, 10)})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kwbench::Size(20, 1));
BENCHMARK_MAIN();
