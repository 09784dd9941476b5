// The judges' print programs on the generated show: 30,000 animals, 70 judges of three blocks
// each with their prize slots pre-filled, and twice that. Each run opens its query and lays the
// whole report into a page sink that only counts (no rendering), as the print menu does for a
// preview of all judges.
//
// Counters: pages, pages/s, heap_peak_over_start (the most heap in use while pages stream out,
// above what was in use when the run began).
//
// Figures of a RelWithDebInfo build on a shared 8-core machine (load about 20), real time per run,
// 30,000 animals / 70 judges and 60,000 / 140:
//   judging lists A4          165 ms  420 pages, 2,540 pages/s     322 ms  840 pages, 2,600 pages/s
//   judging lists 12 inch     165 ms  420 pages, 2,540 pages/s     335 ms  840 pages, 2,500 pages/s
//   letters                    48 ms   70 pages, 1,450 pages/s     130 ms  140 pages, 1,080 pages/s
//   prize sheets                4 ms   70 pages, 16,700 pages/s     12 ms  140 pages, 11,500 pages/s
//   distribution lists          7 ms  140 pages, 21,000 pages/s     19 ms  280 pages, 15,000 pages/s
//   animals and prizes         56 ms                                122 ms
//   directory with its file    22 ms                                 30 ms
//   special-show lists          1 ms                                  1 ms
// (letters and animals and prizes: CPU time, the better of two runs; before their queries were
// reshaped and their look-ups per judge prepared once per run they took 100 and 75 ms at 30,000
// animals and 205 and 237 ms at 60,000.)
// The heap above the run's start stays under 100 KiB for every run but the animals and prizes
// per judge (under 1 MiB: every judge's prize lines and breeds, read once per run). The lists
// read every judge's prize lines and breeds once per run, not once per judge.
// What grew faster than the show was the engine's page cache: with 2,000 pages AUSPOS of 30,000
// animals stayed in it between runs, AUSPOS of 60,000 did not, so that a read in the order of an
// index (the letters' range of judges over AUSPOS_PRNAME) read a page back from the file for
// nearly every row. With 16,384 pages, on an idle machine (real time, 30,000/70 -> 60,000/140):
// letters 47 -> 149 ms before, 39 -> 81-83 ms after (2.1x); judging lists A4 69 -> 144 before,
// 56 -> 120 after (2.1x); animals and prizes 32 -> 74 before, 27 -> 58 after (2.2x).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/core/aliases.h"
#include "app/judges/judge_letter.h"
#include "app/judges/judge_lists.h"
#include "app/judges/judging_list.h"
#include "app/judges/prize_lists.h"
#include "app/judges/prize_prefill.h"
#include "app/judges/special_show_lists.h"
#include "bench/bench_short.h"
#include "bench/counting_sink.h"
#include "bench/judges_show.h"
#include "platform/report/report_call.h"

namespace {

using kwbench::DB;

using kwbench::CountingSink;

// The report host of the runs: every preview is laid out into a counting sink.
class CountingHost : public rpt::TReportHost {
 public:
  CountingHost() { rpt::SetReportHost(this); }
  ~CountingHost() override { rpt::SetReportHost(nullptr); }
  void Preview(rpt::TQuickRep& report) override {
    CountingSink sink(mallinfo2().uordblks);
    report.Run(sink);
    pages += sink.pages;
    peak = std::max(peak, sink.peak);
  }
  bool PrinterSetup(rpt::TQuickRep&) override { return true; }
  void Print(rpt::TQuickRep& report) override { Preview(report); }
  size_t pages = 0;
  size_t peak = 0;
};

// The show of the judges' benchmark with the judges in the register, the prize slots pre-filled,
// the letter's text blocks and two special shows.
kwbench::TJudgesShow& PrintShow(int animals, int judges) {
  static std::pair<int, int> prepared;
  kwbench::TJudgesShow& show = kwbench::Show(animals, judges);
  if (prepared == std::make_pair(animals, judges)) return show;
  kw::TSqlExecutor& sql = show.Sql();
  kw::TAssignmentStore(sql).Rebuild();
  kw::TPrefillInput input{"5", "8", {}};
  input.lines[0] = {"VDTB", "VDT-Band", "1"};
  kw::TPrizePrefill(sql).Run(input);
  sql.Execute(kw::kAliasJudges, "delete from PREISRICHTER");
  for (int judge = 1; judge <= judges; ++judge)
    sql.Execute(kw::kAliasJudges,
                "insert into PREISRICHTER (PRR_ID, PRR_LVNR, PRR_NAME, PRR_VORNAME, PRR_STRASSE, PRR_PLZ, PRR_ORT, PRR_EMAIL)"
                " values (:i, 0, 'Richter', :v, 'Weg 1', '12345', 'Ort', 'pr@example.org')",
                {{"i", std::to_string(judge)}, {"v", std::to_string(judge)}});
  sql.Execute(kw::kAliasShow, "delete from SONDERSCHAUEN");
  for (const kw::TSqlRow& club : sql.Query(kw::kAliasJudges, "select TOP 2 SOV_ID from SONDERVEREIN order by SOV_ID"))
    sql.Execute(kw::kAliasShow, "insert into SONDERSCHAUEN (HSS_SOVID, HSS_SCHAUART, HSS_VEREINNAME) values (:i, 'Sonderschau', 'SV')",
                {{"i", club[0]}});
  std::filesystem::create_directories(std::filesystem::path(kw::JudgeLetterTextPath(1)).parent_path());
  std::ofstream(kw::JudgeLetterTextPath(1)) << "Wir danken Ihnen für Ihre Zusage.";
  std::ofstream(kw::JudgeLetterTextPath(2)) << "Die Unterlagen liegen am Richttag bereit.";
  prepared = {animals, judges};
  return show;
}

void Measure(benchmark::State& state, const std::function<void(kw::TSqlExecutor&, const kw::TJudgePrintSettings&)>& run) {
  kwbench::TJudgesShow& show = PrintShow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  CountingHost host;
  kw::TJudgePrintSettings settings;
  for (auto _ : state) run(show.Sql(), settings);
  state.counters["pages"] = static_cast<double>(host.pages) / static_cast<double>(state.iterations());
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(host.pages), benchmark::Counter::kIsRate);
  state.counters["heap_peak_over_start"] =
      benchmark::Counter(static_cast<double>(host.peak), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

void BM_JudgingListsA4(benchmark::State& state) {
  kw::TFPRListA4 list;
  Measure(state, [&](kw::TSqlExecutor&, const kw::TJudgePrintSettings& s) { list.Ausgeben(s, rpt::TReportOutput::kPreview); });
}
void BM_JudgingListsContinuous(benchmark::State& state) {
  kw::TFPRList list;
  Measure(state, [&](kw::TSqlExecutor&, const kw::TJudgePrintSettings& s) { list.Ausgeben(s, rpt::TReportOutput::kPreview); });
}
void BM_Letters(benchmark::State& state) {
  std::unique_ptr<kw::TFPRAnzRasseFarbe> letter;
  Measure(state, [&](kw::TSqlExecutor& sql, const kw::TJudgePrintSettings& s) {
    if (!letter) letter = std::make_unique<kw::TFPRAnzRasseFarbe>(sql);
    letter->Ausgeben(s, rpt::TReportOutput::kPreview);
  });
}
void BM_PrizeSheets(benchmark::State& state) {
  std::unique_ptr<kw::TFQR_PRPreise> sheet;
  Measure(state, [&](kw::TSqlExecutor& sql, const kw::TJudgePrintSettings& s) {
    if (!sheet) sheet = std::make_unique<kw::TFQR_PRPreise>(sql);
    sheet->Ausgeben(s, rpt::TReportOutput::kPreview);
  });
}
void BM_DistributionLists(benchmark::State& state) {
  std::unique_ptr<kw::TFQR_PRPVListe> list;
  Measure(state, [&](kw::TSqlExecutor& sql, const kw::TJudgePrintSettings& s) {
    if (!list) list = std::make_unique<kw::TFQR_PRPVListe>(sql);
    list->Ausgeben(s, rpt::TReportOutput::kPreview);
  });
}
void BM_AnimalsAndPrizesPerJudge(benchmark::State& state) {
  std::unique_ptr<kw::TFPRAnzTiere> counts;
  Measure(state, [&](kw::TSqlExecutor& sql, const kw::TJudgePrintSettings& s) {
    if (!counts) counts = std::make_unique<kw::TFPRAnzTiere>(sql);
    counts->Ausgeben(s, rpt::TReportOutput::kPreview);
  });
}
void BM_DirectoryWithFile(benchmark::State& state) {
  std::unique_ptr<kw::TFPRVerzeichnis> directory;
  Measure(state, [&](kw::TSqlExecutor& sql, kw::TJudgePrintSettings s) {
    if (!directory) directory = std::make_unique<kw::TFPRVerzeichnis>(sql);
    s.with_blocks = s.with_phone_mail = true;
    directory->Ausgeben(s, rpt::TReportOutput::kPreview);
  });
}
void BM_SpecialShowLists(benchmark::State& state) {
  std::unique_ptr<kw::TFQR_Sonderschauen> one;
  std::unique_ptr<kw::TFQR_SSGemeldet> two;
  Measure(state, [&](kw::TSqlExecutor& sql, kw::TJudgePrintSettings s) {
    if (!one) {
      one = std::make_unique<kw::TFQR_Sonderschauen>(sql);
      two = std::make_unique<kw::TFQR_SSGemeldet>(sql);
    }
    s.with_address = true;
    one->Ausgeben(s, rpt::TReportOutput::kPreview);
    two->Ausgeben(s, rpt::TReportOutput::kPreview);
  });
}

}  // namespace

#define KW_PRINT_BENCH(name, animals, judges) \
  BENCHMARK(name)->Args({kwbench::Size(animals, animals / 100), kwbench::Size(judges, judges / 14)})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kwbench::Size(3, 1))
// All runs of one size after another: the show is made once per size.
KW_PRINT_BENCH(BM_JudgingListsA4, 30000, 70);
KW_PRINT_BENCH(BM_JudgingListsContinuous, 30000, 70);
KW_PRINT_BENCH(BM_Letters, 30000, 70);
KW_PRINT_BENCH(BM_PrizeSheets, 30000, 70);
KW_PRINT_BENCH(BM_DistributionLists, 30000, 70);
KW_PRINT_BENCH(BM_AnimalsAndPrizesPerJudge, 30000, 70);
KW_PRINT_BENCH(BM_DirectoryWithFile, 30000, 70);
KW_PRINT_BENCH(BM_SpecialShowLists, 30000, 70);
KW_PRINT_BENCH(BM_JudgingListsA4, 60000, 140);
KW_PRINT_BENCH(BM_JudgingListsContinuous, 60000, 140);
KW_PRINT_BENCH(BM_Letters, 60000, 140);
KW_PRINT_BENCH(BM_PrizeSheets, 60000, 140);
KW_PRINT_BENCH(BM_DistributionLists, 60000, 140);
KW_PRINT_BENCH(BM_AnimalsAndPrizesPerJudge, 60000, 140);
KW_PRINT_BENCH(BM_DirectoryWithFile, 60000, 140);
KW_PRINT_BENCH(BM_SpecialShowLists, 60000, 140);
BENCHMARK_MAIN();
