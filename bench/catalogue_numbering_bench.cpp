// The catalogue's passes on the generated show in a show file, at 3,000 and 30,000 animals: the
// numbering pass (one transaction, a prepared update per row; the first one and once more), the mixing, the re-keying of
// a department, the show layout's run and the run check. Every step should grow no faster than
// n log n: each 30,000 figure at most 13 times its 3,000 figure. CPU time is what counts (the
// commit's flush waits on the disk, not the processor).
//
// CPU time on the shared 8-core build machine (loaded), 3,000 / 30,000 animals:
//   first numbering pass   85 ms / 5,775 ms   (68 x: the engine's index upkeep, below)
//   numbering again        41 ms /   524 ms   (12.8 x)
//   mixing, two tiers      46 ms /   605 ms   (13.1 x, within the noise of the loaded machine)
//   re-keying department   30 ms /   341 ms   (11.4 x)
//   show layout run        21 ms /   240 ms   (11.2 x)
//   run check               6 ms /    80 ms   (12.5 x)
// Where the first pass goes: before the first numbering every row carries cage 0 and judge " ",
// so AUSPOS_KAEFIG and AUSPOS_PRNAME each hold one run of 30,000 equal keys, and the engine
// finds the entry of a changed row by walking that run from its start (the B-tree's Delete over
// the children that hold the key). The pass writes the rows in AUSPOS_KAEFIG's own order, which
// finds them at the front of that index (9 s before); AUSPOS_PRNAME's run still costs about 5 s.
// Later round: equal keys of an index stand in record ID order and a changed row's entry is found
// by one descent of (key, record ID): first numbering pass 83 ms / 5,196 ms before, 47-72 ms /
// 608-632 ms after (two runs; 8.4-13 x, same machine, loaded).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/catalogue/cage_numbering.h"
#include "app/catalogue/mixing.h"
#include "app/catalogue/order_changes.h"
#include "app/catalogue/run_check.h"
#include "app/catalogue/show_layout_report.h"
#include "bench/bench_short.h"
#include "bench/catalogue_bench_show.h"
#include "platform/report/headless_report_host.h"

namespace {

using TBenchShow = kwbench::TCatalogueBenchShow;

kw::TSqlExecutor& Show(int animals) {
  static std::unique_ptr<TBenchShow> show;
  if (!show || show->Animals() != animals) {
    show.reset();
    show = std::make_unique<TBenchShow>(animals);
  }
  return show->Executor();
}

void Finish(benchmark::State& state) {
  state.counters["animals"] = static_cast<double>(state.range(0));
}

// The show's first numbering (every row still at cage 0) and a numbering again over numbered cages.
void BM_NumberingPass(benchmark::State& state) {
  kw::TSqlExecutor& executor = Show(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    kw::TCageNumbering numbering(executor);
    const kw::TNumberingPlan plan = numbering.Plan(kw::TNumberingRange{}, 1);
    numbering.Write(plan);
    if (static_cast<int>(plan.rows.size()) + plan.left_out != state.range(0)) state.SkipWithError("rows missing");
  }
  Finish(state);
}

void BM_Mixing(benchmark::State& state) {
  kw::TSqlExecutor& executor = Show(static_cast<int>(state.range(0)));
  for (auto _ : state) kw::TMixing(executor).Run(2, {});
  Finish(state);
}

void BM_RekeyingADepartment(benchmark::State& state) {
  kw::TSqlExecutor& executor = Show(static_cast<int>(state.range(0)));
  for (auto _ : state) kw::TRekeying(executor).Rekey({"1", "", "", ""}, {"1", "", "", ""});
  Finish(state);
}

void BM_ShowLayout(benchmark::State& state) {
  kw::TSqlExecutor& executor = Show(static_cast<int>(state.range(0)));
  rpt::THeadlessReportHost host;
  kw::TFSAS report(executor);
  for (auto _ : state)
    if (!report.Ausgeben(rpt::TReportOutput::kPreview, [] {})) state.SkipWithError("empty show");
  Finish(state);
}

void BM_RunCheck(benchmark::State& state) {
  kw::TSqlExecutor& executor = Show(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kw::RunCheck(kw::ReadRunRows(executor)));
  Finish(state);
}

// Registered size by size, so that each show is built once.
void Register() {
  for (int animals : {kwbench::Size(3000, 100), kwbench::Size(30000, 300)})
    for (auto [name, function] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_FirstNumberingPass", BM_NumberingPass},
             {"BM_NumberingAgain", BM_NumberingPass},
             {"BM_Mixing", BM_Mixing},
             {"BM_RekeyingADepartment", BM_RekeyingADepartment},
             {"BM_ShowLayout", BM_ShowLayout},
             {"BM_RunCheck", BM_RunCheck}})
      benchmark::RegisterBenchmark(name, function)
          ->Arg(animals)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(std::string(name) == "BM_FirstNumberingPass" ? 1 : kwbench::Size(3, 1));
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
