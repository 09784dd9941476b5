// The exhibitor papers on a generated show: every exhibitor's B-sheet and ring cards laid out to
// the page model, at a quarter of the reference show (375 entry forms, 7,500 animals) and at the
// reference show itself (1,500 and 30,000), so that the two sizes show how the runs grow. The
// per-exhibitor look-ups (donations, championship entries, bank code, country) are read once per
// run and kept by key.
//
// Counters: pages/s (to compare with the three-column catalogue of report_bench, at least half
// its rate), and heap_peak_over_start, which must stay flat between the two sizes: pages stream
// into a sink that keeps none of them.
//
// Figures of this round (RelWithDebInfo, 8 shared cores under load, real time):
//   B-sheets     375: 80 ms (400 pages, 5,000 pages/s)    1,500: 287 ms (1,566 pages, 5,500 pages/s)
//   ring cards   375: 71 ms (696 pages, 9,800 pages/s)    1,500: 213 ms (2,747 pages, 12,900 pages/s)
//   heap peak over the run's start: 77 KiB (B-sheets) and 70 KiB (ring cards) at both sizes
// The three-column catalogue of report_bench lays out 630 pages/s on the same machine. Four times
// the show costs 3 to 3.6 times the time: no step grows faster than n log n.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/papers/b_sheet.h"
#include "app/papers/ring_card.h"
#include "platform/report/report_call.h"
#include "bench/bench_short.h"
#include "bench/generated_show.h"

namespace {

// A generated show in a fresh $KAMMWERK_ROOT, kept for the run.
class TPaperShow : public kwbench::TGeneratedShow {
 public:
  explicit TPaperShow(int exhibitors) : TGeneratedShow(exhibitors, exhibitors * 20) {}
};

TPaperShow& Show(int exhibitors) {
  static std::unique_ptr<TPaperShow> show;
  static int size = 0;
  if (!show || size != exhibitors) {
    show.reset();
    show = std::make_unique<TPaperShow>(exhibitors);
    size = exhibitors;
  }
  return *show;
}

class CountingSink : public rpt::TPageSink {
 public:
  explicit CountingSink(size_t start) : start_(start) {}
  void AddPage(rpt::TPage page) override {
    ++pages;
    items += page.items.size();
    const size_t in_use = mallinfo2().uordblks;
    if (in_use > start_ && in_use - start_ > peak) peak = in_use - start_;
  }
  size_t pages = 0, items = 0, peak = 0;

 private:
  size_t start_;
};

// The preview of a report host that lays the run out into a counting sink.
class CountingHost : public rpt::TReportHost {
 public:
  void Preview(rpt::TQuickRep& report) override {
    CountingSink sink(mallinfo2().uordblks);
    report.Run(sink);
    pages += sink.pages;
    peak = std::max(peak, sink.peak);
  }
  bool PrinterSetup(rpt::TQuickRep&) override { return true; }
  void Print(rpt::TQuickRep& report) override { Preview(report); }
  size_t pages = 0, peak = 0;
};

void Report(benchmark::State& state, CountingHost& host) {
  state.counters["pages"] = static_cast<double>(host.pages) / static_cast<double>(state.iterations());
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(host.pages), benchmark::Counter::kIsRate);
  state.counters["heap_peak_over_start"] =
      benchmark::Counter(static_cast<double>(host.peak), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

void BM_BSheets(benchmark::State& state) {
  TPaperShow& show = Show(static_cast<int>(state.range(0)));
  CountingHost host;
  rpt::SetReportHost(&host);
  kw::TFBBogen bbogen(show.Executor());
  for (auto _ : state) bbogen.Ausgeben({1, 9999}, "", rpt::TReportOutput::kPreview, [] {});
  Report(state, host);
  rpt::SetReportHost(nullptr);
}
BENCHMARK(BM_BSheets)->Arg(kwbench::Size(375, 5))->Arg(kwbench::Size(1500, 15))->ArgName("exhibitors")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RingCards(benchmark::State& state) {
  TPaperShow& show = Show(static_cast<int>(state.range(0)));
  CountingHost host;
  rpt::SetReportHost(&host);
  kw::TFRingkarte ringkarte(show.Executor());
  for (auto _ : state) ringkarte.Ausgeben({1, 9999}, "", rpt::TReportOutput::kPreview, [] {});
  Report(state, host);
  rpt::SetReportHost(nullptr);
}
BENCHMARK(BM_RingCards)->Arg(kwbench::Size(375, 5))->Arg(kwbench::Size(1500, 15))->ArgName("exhibitors")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
