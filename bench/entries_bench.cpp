// The entry forms on a generated show: saving one 40-animal form and computing the fees of every
// exhibitor, each at 3,000 and at 30,000 animals (150 and 1,500 exhibitors), so that the growth
// with the show's size shows.
//
// Saving a form: a header with a new address, five take-overs of eight animals, two
// championship entries, "Meister fertig", and "Bogen ist fertig" with one deletion: ten user
// actions. For each kind of action the counters give its CPU time and its commits (each one
// flushed); for the form its real and CPU time and its commits. Every action is one commit, never
// one per animal, except the header with a new address: the address book and the show are two
// database files, so the address is committed first and the header after it (two flushes).
// BM_OneFlushedCommit measures the cost of one flushed commit on the same disk on its own, so the
// real time of an action reads as its CPU time plus its flushes times that cost.
//
// The fees of all exhibitors: the header's part by the fee-code table, the cage fee of every
// position and the championship fees, from four reads of the show (one per table), so the work
// grows with n log n of the show.
//
// Figures (RelWithDebInfo, three runs of 10 forms / 10 fee runs / 200 commits, on the shared
// 8-core machine at a load average of 21 to 25, other programs writing to the same disk):
//   one flushed commit (a one-row update): 0.9 to 1.2 ms CPU, 7 to 19 ms waiting for the disk
//     (the engine's commit syncs the journal, the directory and the data file)
//   CPU per action, 3,000 / 30,000 animals: header with a new address 2.5-3.0 / 2.6-3.4 ms
//     (2 flushes), take-over of 8 animals 1.5-1.8 / 1.6-2.1 ms, championship entry 1.3-1.5 /
//     1.2-1.6 ms, "Meister fertig" 1.4-1.6 / 1.4-1.8 ms, "Bogen ist fertig" 2.8-3.5 / 3.4-4.0 ms
//     (1 flush each); the slowest single action 3.4-5.5 ms CPU
//   form: 17.0-19.4 ms CPU at 3,000 animals, 17.8-22.6 ms at 30,000 (1.0x to 1.16x), 11 flushes;
//     real time 132 to 307 ms, which is the CPU time plus 11 flushes of 10 to 26 ms each; the
//     slowest single action 40 to 112 ms real, as one or two flushes of a busy disk
//   fees of all exhibitors: 150 in 2.8-3.4 ms CPU (3.3-13.6 ms real), 1,500 in 30.7-34.4 ms CPU
//     (38.5-152 ms real): 10.0x to 11.7x CPU for ten times the show; most of it is reading the
//     30,000 positions.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>

#include "app/core/aliases.h"
#include "app/core/row_reader.h"
#include "app/entries/championship_store.h"
#include "app/entries/header_store.h"
#include "app/entries/position_store.h"
#include "bench/bench_short.h"
#include "bench/generated_show.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the commits that pass through to the engine.
class TCountingExecutor : public kw::TSqlExecutor {
 public:
  explicit TCountingExecutor(kw::TSqlExecutor& engine) : engine_(engine) {}
  int commits = 0;
  void Execute(const std::string& a, const std::string& s, const kw::TSqlParams& p) override {
    engine_.Execute(a, s, p);
  }
  bool Probe(const std::string& a, const std::string& s) override { return engine_.Probe(a, s); }
  std::optional<std::vector<kw::TColumnInfo>> Columns(const std::string& a,
                                                      const std::string& t) override {
    return engine_.Columns(a, t);
  }
  std::vector<kw::TSqlRow> Query(const std::string& a, const std::string& s,
                                 const kw::TSqlParams& p) override {
    return engine_.Query(a, s, p);
  }
  std::unique_ptr<kw::TSqlStatement> Prepare(const std::string& a, const std::string& s) override {
    return engine_.Prepare(a, s);
  }
  void StartTransaction(const std::string& a) override { engine_.StartTransaction(a); }
  void Commit(const std::string& a) override {
    ++commits;
    engine_.Commit(a);
  }
  void Rollback(const std::string& a) override { engine_.Rollback(a); }

 private:
  kw::TSqlExecutor& engine_;
};

// A fresh $KAMMWERK_ROOT with a generated show of `animals` animals (20 per exhibitor), upgraded
// as at the program's start, with a championship entry for every third exhibitor and a donation
// for every fifth.
class TBenchShow : public kwbench::TGeneratedShow {
 public:
  explicit TBenchShow(int animals) : TGeneratedShow(animals / 20, animals, "Musterschau"), exhibitors(animals / 20) {
    Executor().Execute(
        kw::kAliasShow,
        "update KONDA1 set KAEFIG_DM = 3, JUG_KAEFIG_DM = 2, VOLIERE_DM = 8, STAMM_DM = 9, "
        "NEUZUCHT_DM = 5, UNKOSTEN_DM = 5, KATALOG_DM = 7.5, DEUTSCHM_DM = 2, LANDM_DM = 1, "
        "JUGM_DM = 0.5");
    std::string sql;
    for (int e = 1; e <= exhibitors; ++e) {
      if (e % 3 == 0)
        sql += "insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE, MSTR_DM) values (" +
               std::to_string(e) + ", 1, 'DM', '030', '010', '010', 2);\n";
      if (e % 5 == 0)
        sql +=
            "insert into ABWPREISGELD (ABWID, ABWAUSNR, ABWBEZ, ABWWERT, ABWANZAHL, ABWABT) values "
            "(" +
            std::to_string(e) + ", " + std::to_string(e) + ", 'SE', 5, 2, 'S');\n";
    }
    Executor().Execute(kw::kAliasShow, sql);
  }
  int exhibitors = 0;
};

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The process's CPU time in milliseconds (the benchmark runs on one thread).
double CpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// What one kind of action took, summed over the forms.
struct TActionFigures {
  double real_ms = 0, cpu_ms = 0, slowest_real_ms = 0, slowest_cpu_ms = 0;
  int runs = 0, flushes = 0;
};

void BM_SaveAFortyAnimalForm(benchmark::State& state) {
  TBenchShow show(static_cast<int>(state.range(0)));
  TCountingExecutor executor(show.Executor());
  const kw::TGebuehren fees = kw::ReadFees(executor);
  kw::TEntryHeaderStore headers(executor);
  kw::TPositionStore positions(executor);
  kw::TChampionshipStore championships(executor);
  const auto departments = headers.Departments();
  int ausnr = 900000;
  double form_real = 0, form_cpu = 0;
  int commits = 0, most_flushes = 0;
  std::map<std::string, TActionFigures> figures;
  for (auto _ : state) {
    ++ausnr;
    executor.commits = 0;
    const auto form_start = Clock::now();
    const double form_cpu_start = CpuMs();
    // One user action: a click that writes, with the commits (each one flushed) it makes.
    auto action = [&](const std::string& name, auto&& run) {
      const int commits_before = executor.commits;
      const double cpu_start = CpuMs();
      const auto start = Clock::now();
      run();
      const double real = Ms(start), cpu = CpuMs() - cpu_start;
      TActionFigures& f = figures[name];
      f.real_ms += real;
      f.cpu_ms += cpu;
      f.slowest_real_ms = std::max(f.slowest_real_ms, real);
      f.slowest_cpu_ms = std::max(f.slowest_cpu_ms, cpu);
      f.flushes = executor.commits - commits_before;
      most_flushes = std::max(most_flushes, f.flushes);
      ++f.runs;
    };
    kw::TEntryHeader h;
    h.ausnr = ausnr;
    h.abtnr = "1";
    h.address = {"Bench", "Berta", "Benchweg 1", "D", "12345", "Benchstadt", "", "",
                 "",      "",      "",           "",  ""};
    h.katalog = h.unkosten = "J";
    h.standgeld = "150";
    kw::THeaderCharge charge;
    action("header", [&] {
      const int adrnr = headers.InsertAddress(h.address, "2026");
      charge = headers.Save(h, true, adrnr, fees, false, 0);
    });
    for (int batch = 0; batch < 5; ++batch)
      action("take-over", [&] {
        kw::TTakeOver t;
        t.ausnr = ausnr;
        t.first_row = batch * 8 + 1;
        t.count = 8;
        t.code = batch == 4 ? "V" : "1";
        t.department = kw::PositionDepartment(t.code, "1", departments);
        t.group = "030";
        t.breed = "010";
        t.colour = "010";
        t.breed_text = "Italiener";
        t.fee = kw::CageFee(fees, 30, t.code == "V" ? "V" : "", false);
        positions.TakeOver(t);
      });
    float meister = 0;
    action("championship", [&] {
      championships.Insert(ausnr, {0, "DM", "030", "010", "010", "Italiener", ""}, 2);
    });
    action("championship", [&] {
      championships.Insert(ausnr, {0, "JM", "030", "010", "010", "Italiener", ""}, 0.5f);
    });
    action("championships finished", [&] {
      meister = championships.Finish(ausnr, {{1, false, "DM"}, {2, false, "JM"}}, fees);
    });
    action("form finished", [&] {
      std::vector<kw::TPositionCells> grid(40);
      for (int r = 0; r < 40; ++r) {
        grid[r][kw::kPos] = std::to_string(r + 1);
        grid[r][kw::kSign1] = r >= 32 ? "V" : "X";
      }
      grid[6][kw::kLkz] = "L";
      const kw::TGridCheck check = kw::CheckPositionGrid(grid);
      positions.Finish({ausnr, "Bench", "Berta", false, charge.total + meister, meister},
                       check.positions, fees);
    });
    form_real += Ms(form_start);
    form_cpu += CpuMs() - form_cpu_start;
    commits = executor.commits;
  }
  const double forms = static_cast<double>(state.iterations());
  double slowest_real = 0, slowest_cpu = 0;
  for (const auto& [name, f] : figures) {
    state.counters[name + " cpu ms"] = f.cpu_ms / f.runs;
    state.counters[name + " flushes"] = f.flushes;
    slowest_real = std::max(slowest_real, f.slowest_real_ms);
    slowest_cpu = std::max(slowest_cpu, f.slowest_cpu_ms);
  }
  state.counters["slowest action ms"] = slowest_real;
  state.counters["slowest action cpu ms"] = slowest_cpu;
  state.counters["form ms"] = form_real / forms;
  state.counters["form cpu ms"] = form_cpu / forms;
  state.counters["flushes per form"] = commits;
  state.counters["most flushes per action"] = most_flushes;
}
BENCHMARK(BM_SaveAFortyAnimalForm)
    ->Arg(kwbench::Size(3000, 100))
    ->Arg(kwbench::Size(30000, 300))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kwbench::Size(10, 1))
    ->UseRealTime();

// What one flushed commit costs on this disk, apart from the work of the statements: a loop of
// commits of a one-row update of the show file and of the address file. Real time minus CPU time
// per commit is the wait for the flush.
void BM_OneFlushedCommit(benchmark::State& state) {
  TBenchShow show(kwbench::Size(3000, 100));
  kw::TSqlExecutor& executor = show.Executor();
  const std::string alias = state.range(0) == 0 ? kw::kAliasShow : kw::kAliasAddresses;
  if (alias == kw::kAliasAddresses)
    executor.Execute(alias, "insert into ADRESSE (ID, NAME, KREIS_VST) values (1, 'Bench', 'NE')");
  const std::string update = alias == kw::kAliasShow ? "update KONDA4 set VERANSTALER = :v"
                                           : "update ADRESSE set VORNAME = :v where ID = 1";
  int n = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double cpu_start = CpuMs();
    kw::TTransactionGuard transaction(executor, alias);
    executor.Execute(alias, update, {{"v", "Bench " + std::to_string(++n % 2)}});
    transaction.Commit();
    cpu += CpuMs() - cpu_start;
  }
  state.SetLabel(alias);
  state.counters["cpu ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OneFlushedCommit)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kwbench::Size(200, 20))
    ->UseRealTime();

// The fees of every exhibitor as the finishing pass computes them, from one read per table.
void BM_FeesOfAllExhibitors(benchmark::State& state) {
  TBenchShow show(static_cast<int>(state.range(0)));
  kw::TSqlExecutor& executor = show.Executor();
  double total = 0;
  for (auto _ : state) {
    const kw::TGebuehren fees = kw::ReadFees(executor);
    std::unordered_map<int, float> donations;
    for (const auto& r :
         executor.Query(kw::kAliasShow, "select ABWAUSNR, ABWWERT, ABWANZAHL from ABWPREISGELD", {}))
      donations[kw::cells::Int(r, 0)] +=
          kw::cells::Float(r, 1) * static_cast<float>(kw::cells::Int(r, 2));
    std::unordered_map<int, float> sums;
    std::unordered_map<int, bool> youth;
    std::map<std::string, int> zeile;
    for (const auto& r : executor.Query(kw::kAliasShow, "select ABTNR, ZEILE from ABTEILUNG", {}))
      zeile[kw::cells::Text(r, 0)] = kw::cells::Int(r, 1);
    for (const auto& r : executor.Query(
             kw::kAliasShow,
             "select AUSNR, ABTJUG, UNKOSTEN, KATALOG, DIVK1, DIVK2, DIVK3, DIVK4, DIVK5 "
             "from AUSKOPF",
             {})) {
      const int ausnr = kw::cells::Int(r, 0);
      const bool jugend = zeile[kw::cells::Text(r, 1)] == 5;
      youth[ausnr] = jugend;
      const std::array<int, 5> divk = {kw::cells::Int(r, 4), kw::cells::Int(r, 5),
                                       kw::cells::Int(r, 6), kw::cells::Int(r, 7),
                                       kw::cells::Int(r, 8)};
      sums[ausnr] = kw::HeaderCharge(fees, jugend, kw::cells::Text(r, 2), kw::cells::Text(r, 3),
                                     divk, donations[ausnr])
                        .total;
    }
    for (const auto& r : executor.Query(kw::kAliasShow, "select AUSNR, ART from AUSMSTR", {}))
      sums[kw::cells::Int(r, 0)] += kw::ChampionshipFee(fees, kw::cells::Text(r, 1)).value_or(0);
    for (const auto& r :
         executor.Query(kw::kAliasShow, "select KEY1_AUSNR, KEY2_GRUPPE, KEY2_GESCHLECHT from AUSPOS", {})) {
      const int ausnr = kw::cells::Int(r, 0);
      const std::string code = kw::cells::Text(r, 2);
      sums[ausnr] += kw::CageFee(fees, kw::cells::Int(r, 1), code <= "4" ? "" : code, youth[ausnr]);
    }
    total = 0;
    for (const auto& [ausnr, sum] : sums) total += kw::Cents(sum);
    benchmark::DoNotOptimize(total);
  }
  state.counters["exhibitors"] = show.exhibitors;
}
BENCHMARK(BM_FeesOfAllExhibitors)
    ->Arg(kwbench::Size(3000, 100))
    ->Arg(kwbench::Size(30000, 300))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kwbench::Size(10, 1))
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
