// Layout speed and memory of a long report: the three-column A4 catalogue over up to
// 30,000 rows, a group header with a picture (loaded from its JPEG file) per breed.
//
// Counters: pages/s, and heap_peak_over_start, the most heap in use while pages stream
// out, above what was in use when the run began (the dataset itself is outside it). It
// must stay flat from 3,000 to 30,000 rows: the run holds one page at a time. The
// process's peak resident size is given too (it includes the in-memory dataset).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "bench/counting_sink.h"
#include "platform/report/jpeg_test_support.h"
#include "platform/report/sample_catalogue.h"

namespace {

using kwbench::CountingSink;

void BM_ThreeColumnCatalogue(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "kw_report_bench";
  std::filesystem::create_directories(dir);
  const std::string picture = (dir / "Rasse.jpg").string();
  std::ofstream(picture, std::ios::binary) << rpt::testing::MakeJpeg(460, 202);
  rpt::testing::SampleCatalogue sample(static_cast<int>(state.range(0)), 20, picture);
  size_t pages = 0;
  size_t peak = 0;
  for (auto _ : state) {
    CountingSink sink(mallinfo2().uordblks);
    sample.report.Run(sink);
    pages += sink.pages;
    peak = std::max(peak, sink.peak);
    benchmark::DoNotOptimize(sink.items);
  }
  state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["heap_peak_over_start"] = benchmark::Counter(static_cast<double>(peak),
                                                              benchmark::Counter::kDefaults,
                                                              benchmark::Counter::kIs1024);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["process_max_rss"] = benchmark::Counter(static_cast<double>(usage.ru_maxrss) * 1024,
                                                         benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ThreeColumnCatalogue)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
