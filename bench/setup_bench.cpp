// The show set-up's donations on the reference show (1,500 entry forms, 30,000 animals): numbering
// every donation, and laying out each of the three donation lists, at 500 and at 5,000 generated
// donations (a third general, a third of exhibitors, a third of special clubs), so that the two
// sizes show how each step grows.
//
// Figures of this round (RelWithDebInfo, 8 shared cores under load, real time):
//   numbering every donation    500: 52 ms     5,000: 283 ms   (goal: under 0.5 s at 5,000)
//   the one list                500: 1.3 ms    5,000: 16 ms    (95 pages)
//   the special clubs' list     500: 0.6 ms    5,000: 5.3 ms   (14 pages)
//   the exhibitors' list        500: 8.7 ms    5,000: 117 ms   (30 pages; each donor line reads AUSKOPF by key)
// Ten times the donations cost 5 to 13.4 times the time: no step grows faster than n log n.
// Numbering is one transaction with one keyed UPDATE per donation.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/setup/donation_lists.h"
#include "app/setup/donation_store.h"
#include "platform/report/headless_report_host.h"
#include "bench/bench_short.h"
#include "bench/generated_show.h"

namespace {

const int kAnimals = kwbench::Size(30000, 300);
const int kExhibitors = kwbench::Size(1500, 15);

// The reference show with `donations` donations in a fresh $KAMMWERK_ROOT, kept for the run.
class TDonationShow : public kwbench::TGeneratedShow {
 public:
  explicit TDonationShow(int donations) : TGeneratedShow(kExhibitors, kAnimals) {
    std::string sql;
    for (int id = 1; id <= donations; ++id) {
      const int kind = id % 3;
      const int exhibitor = kind == 1 ? 1 + (id * 7919) % kExhibitors : 0;
      const int club = kind == 2 ? 101 + id % 2 : 0;
      const std::string name = kind == 2 ? (club == 101 ? "SV der Italienerzüchter" : "SV der Modeneserzüchter")
                                         : "Spender " + std::to_string((id * 104729) % donations);
      sql += "insert into ABWPREISGELD (ABWID, ABWBEZ, ABWANZAHL, ABWWERT, ABWPREISNRVON, ABWPREISNRBIS, ABWAUSNR, "
             "ABWSOVNR, ABWTEXT, ABWNAME, ABWVERGEBEN, ABWDRUFO, ABWABT, ABWGRUPPE, ABWRASSE, ABWFARBE, "
             "ABWPRIMAERRASSE) values (" +
             std::to_string(id) + ", 'SE', " + std::to_string(1 + id % 3) + ", " + std::to_string(id % 4 * 5) +
             ", 0, 0, " + std::to_string(exhibitor) + ", " + std::to_string(club) + ", 'Hühner', '" + name +
             "', 0, 0, 'S', '030', '000', '000', '030010');\n";
    }
    Executor().Execute(kw::kAliasShow, sql);
  }
};

// One show per size for the whole run: generating the reference show takes seconds.
TDonationShow& Show(int donations) {
  static std::unique_ptr<TDonationShow> show;
  static int size = 0;
  if (!show || size != donations) {
    show.reset();  // one data folder at a time
    show = std::make_unique<TDonationShow>(donations);
    size = donations;
  }
  return *show;
}

void BM_NumberAllDonations(benchmark::State& state) {
  kw::TDonationStore store(Show(static_cast<int>(state.range(0))).Executor());
  for (auto _ : state) {
    state.PauseTiming();
    store.RemoveNumbers();
    state.ResumeTiming();
    const int next = store.NumberDonations(1, false);
    benchmark::DoNotOptimize(next);
  }
  state.counters["donations"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_NumberAllDonations)->Arg(kwbench::Size(500, 20))->Arg(kwbench::Size(5000, 60))->Unit(benchmark::kMillisecond)->UseRealTime();

// Lays out one list; `which` 0 = the one list, 1 = the special clubs', 2 = the exhibitors'.
void BM_DonationList(benchmark::State& state) {
  Show(static_cast<int>(state.range(0)));
  rpt::THeadlessReportHost host;
  kw::TFQR_Spendlist one;
  kw::TFQR_SpendlistSOV clubs;
  kw::TFQR_SpendlistAussteller donors;
  std::size_t pages = 0;
  for (auto _ : state) {
    switch (state.range(1)) {
      case 0:
        one.Ausgeben("select * from ABWPREISGELD order by ABWNAME, ABWID", rpt::TReportOutput::kPreview, [] {});
        break;
      case 1:
        clubs.Ausgeben(false, rpt::TReportOutput::kPreview, [] {});
        break;
      default:
        donors.Ausgeben(true, rpt::TReportOutput::kPreview, [] {});
    }
    pages = host.Pages().size();
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_DonationList)
    ->ArgsProduct({{kwbench::Size(500, 20), kwbench::Size(5000, 60)}, {0, 1, 2}})
    ->ArgNames({"donations", "list"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
