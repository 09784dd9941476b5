// The program's show at the reference size (30,000 animals from 1,500 exhibitors): how long the
// generator takes to write it into a new show file (generating the SQL and running it on the
// engine), how long the schema upgrade of a base-layout show of that size takes, and what the
// start's whole read of the show costs: a fresh process opens the upgraded show as the start
// does, with and without the whole read, in turns. Run it on one core, as the start runs:
//   taskset -c 2 build/bench/show_bench --benchmark_filter=Start
// KW_BENCH_ANIMALS=100000 measures a larger show.
//
// 2026-12-18, the start's whole read ("ganz") counted with callgrind on copies of one generated
// show each, the process of one start (instructions, M): at 100,000 animals the engine of
// 13f4537 1,341.6, with the item pages' directory memo of one page 2,701.4, now 1,234.2; at
// 30,000 animals 398.4, 236.9, now 239.7. The memo of one page was made again on 72% of AUSPOS's
// text reads at 100,000 animals: the rows' texts lie on the pages that had room as they were
// written, and a walk in stored order goes from page to page (500,000 text reads over 7,972
// pages, 329,000 of them on another page than the read before), each page read again within
// 16 reads of its last read in nine cases of ten. A memo is now kept for 64 pages at once (the
// slot of the page's number), and made only for a page read again while its slot still names it:
// a page read once is walked up to its item, as before the memo. Without the whole read the
// start is 7.7M instructions at 100,000 animals: the read is nearly all of the engine's part of
// the start there, the windows (not in this benchmark) the rest of the program's.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_short.h"
#include "bench/generated_show.h"
#include "app/connect/engine_databases.h"
#include "app/core/schema_upgrade.h"
#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "app/schema/show_generator.h"

namespace {

// KW_BENCH_ANIMALS=n measures a show of n animals instead (one exhibitor for every 20 of them).
int AnimalsOfTheShow() {
  const char* animals = std::getenv("KW_BENCH_ANIMALS");
  return animals != nullptr && std::atoi(animals) > 0 ? std::atoi(animals) : 30000;
}
const int kAnimals = kwbench::Size(AnimalsOfTheShow(), 300);
const int kExhibitors = kwbench::Size(std::max(kAnimals / 20, 1), 15);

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

// The argument that makes this program the fresh process of a start: the connections of the
// start on the show of $KAMMWERK_ROOT, with the whole read of the start's files and the check of
// their tables after the upgrade ("ganz") or without them ("ohne"), the show's name and the
// upgrade, which has nothing left to do. It writes its peak memory in kB to
// its standard output (the peak that wait4 reports of a forked child includes its parent's).
constexpr const char* kStartArgument = "--start-der-schau";

int StartOfTheShow(const std::string& mode) {
  kw::TEngineDatabases databases;
  std::string failure;
  const bool whole = mode == "ganz";
  if (databases.Connect(kw::kAliasShow, failure) && databases.Connect(kw::kAliasAddresses, failure))
    if (const auto unusable = whole ? kw::ReadStartFilesWhole(databases) : std::nullopt) failure = unusable->reason;
  if (failure.empty()) {
    databases.Executor().Query(kw::kAliasShow, "select AUSSTELLUNG from KONDA4");
    kw::TUpgradeHooks hooks;
    failure = kw::TSchemaUpgrade(databases.Executor(), hooks).Run().Message();
  }
  if (failure.empty() && whole)
    if (const auto unusable = kw::CheckUpgradedFiles(databases)) failure = unusable->reason;
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  databases.CloseAll();
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) std::printf("%ld\n", std::strtol(line.c_str() + 6, nullptr, 10));
  return 0;
}

struct TStartRun {
  double seconds = 0;      // from the fork to the end of the process
  double cpu_seconds = 0;  // user and system
  double peak_mb = 0;
  bool ok = false;
};

// One start in a process of its own (this program again, with kStartArgument and `mode`).
TStartRun RunStart(const char* mode) {
  TStartRun run;
  int out[2];
  if (::pipe(out) != 0) return run;
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    char self[] = "/proc/self/exe";
    char* const args[] = {self, const_cast<char*>(kStartArgument), const_cast<char*>(mode), nullptr};
    ::execv(self, args);
    ::_exit(127);
  }
  ::close(out[1]);
  std::string peak;
  char buffer[64];
  for (ssize_t n; pid > 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) peak.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  run.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peak_mb = std::strtod(peak.c_str(), nullptr) / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The median of one figure of the runs.
double Median(const std::vector<TStartRun>& runs, double TStartRun::*figure) {
  std::vector<double> values;
  for (const TStartRun& run : runs) values.push_back(run.*figure);
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The upgraded reference show, written and closed by this process; each iteration starts on it
// in two fresh processes, first without the whole read, then with it. An iteration's time is the
// start with the read; the counters are the medians of both: time, processor time and peak memory.
void BM_StartOfTheUpgradedReferenceShow(benchmark::State& state) {
  kwbench::TGeneratedShow show(kExhibitors, kAnimals);
  show.Databases().CloseAll();
  std::vector<TStartRun> without, with;
  for (auto _ : state) {
    without.push_back(RunStart("ohne"));
    with.push_back(RunStart("ganz"));
    if (!without.back().ok || !with.back().ok) {
      state.SkipWithError("the start in a fresh process failed");
      break;
    }
    state.SetIterationTime(with.back().seconds);
  }
  for (const auto& [runs, suffix] : {std::pair{&without, "ohne"}, std::pair{&with, "ganz"}}) {
    state.counters[std::string("s_") + suffix] = Median(*runs, &TStartRun::seconds);
    state.counters[std::string("cpu_s_") + suffix] = Median(*runs, &TStartRun::cpu_seconds);
    state.counters[std::string("peak_MB_") + suffix] = Median(*runs, &TStartRun::peak_mb);
  }
}
BENCHMARK(BM_StartOfTheUpgradedReferenceShow)->Unit(benchmark::kMillisecond)->Iterations(8)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kStartArgument) == 0) return StartOfTheShow(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
