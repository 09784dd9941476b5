// The printed catalogue on the generated show, numbered, with the headings window's department
// rows and a JPEG per breed ("mit Bildern"), at 3,000 and 30,000 animals: the three-column
// catalogue from opening its query to the last page (pages per CPU second, and the heap's peak
// above the run's start, which must stay flat: pages stream out), the five other layouts, the
// contents build with its report, and the count per breed and colour. Every step should grow no
// faster than n log n: each 30,000 figure at most 13 times its 3,000 figure.
//
// CPU time on the shared 8-core build machine (loaded), 3,000 / 30,000 animals:
//   three columns        15.5 ms / 129 ms  (8.3 x), 16 / 133 pages, 1,030 pages per CPU second,
//                        heap peak above the run's start 166 kB / 166 kB
//   A5 one column        17.1 ms / 123 ms  (7.2 x)    A4 one column   16.7 ms / 121 ms (7.2 x)
//   A5 two columns       15.1 ms / 123 ms  (8.1 x)    A4 two columns  13.0 ms / 120 ms (9.2 x)
//   narrow               11.9 ms / 118 ms  (9.9 x)    (every member's heap peak flat, 58-160 kB)
//   contents build + report  9.0 ms / 94.7 ms (10.5 x)
//   count per breed and colour  5.6 ms / 66.0 ms (11.8 x)
//   three columns into the PDF writer (Qt metrics, 300 dpi)  111 ms / 1,469 ms (13.2 x: the
//                        30,000 run has 8.3 x the pages, 144 / 91 pages per CPU second; the
//                        machine ran at a load of 35 on 8 cores)
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "app/catalogue/cage_numbering.h"
#include "app/catalogue/catalogue_layout.h"
#include "app/catalogue/catalogue_members.h"
#include "app/catalogue/catalogue_print_window.h"
#include "app/catalogue/contents_list.h"
#include "app/catalogue/heading_window.h"
#include "app/core/aliases.h"
#include "bench/bench_short.h"
#include "bench/catalogue_bench_show.h"
#include "platform/report/jpeg_test_support.h"
#include "platform/report/report_call.h"
#include "platform/rtl/paths.h"

#ifdef KW_HAVE_QT
#include "platform/qt/front_end.h"
#include "platform/qt/pdf_writer.h"
#include "platform/qt/report_font_metrics.h"
#endif

namespace {

class TBenchShow : public kwbench::TCatalogueBenchShow {
 public:
  explicit TBenchShow(int animals) : kwbench::TCatalogueBenchShow(animals) {
    kw::TCageNumbering numbering(Executor());
    numbering.Write(numbering.Plan(kw::TNumberingRange{}, 1));
    kw::TFKatUeb headings(Executor());
    headings.FormShow();
    // A picture per breed.
    const std::filesystem::path bilder = rtl::MapPath("C:\\ZRW\\Veradirad\\Bilder");
    const std::filesystem::path zg = rtl::MapPath("C:\\ZRW\\Veradirad\\ZGBilder");
    std::filesystem::create_directories(bilder);
    std::filesystem::create_directories(zg);
    const std::string jpeg = rpt::testing::MakeJpeg(230, 100, 0x996633);
    for (const kw::TSqlRow& r : Executor().Query(kw::kAliasShow, "select distinct GRUPPE, RASSETEXT from AUSPOS"))
      if (kw::KatalogBildnameErlaubt(r.at(1)))
        std::ofstream((r.at(0) > "600" ? zg : bilder) / (r.at(1) + ".jpg"), std::ios::binary) << jpeg;
    window_ = std::make_unique<kw::TFKatalogDruckAufruf>(Executor());
    window_->FormShow();
    window_->CBmitBildern.SetChecked(true);
    window_->EdBeginnmitSeite.SetText("1");
  }
  ~TBenchShow() override { window_.reset(); }

 private:
  std::unique_ptr<kw::TFKatalogDruckAufruf> window_;
};

kw::TSqlExecutor& Show(int animals) {
  static std::unique_ptr<TBenchShow> show;
  if (!show || show->Animals() != animals) {
    show.reset();
    show = std::make_unique<TBenchShow>(animals);
  }
  return show->Executor();
}

// Counts the pages and lets each go; samples the heap in use at every page.
class TCountingHost : public rpt::TReportHost, public rpt::TPageSink {
 public:
  TCountingHost() { rpt::SetReportHost(this); }
  ~TCountingHost() override { rpt::SetReportHost(nullptr); }
  void Preview(rpt::TQuickRep& report) override {
    start_ = InUse();
    peak_ = 0;
    pages_ = 0;
    report.Run(*this);
  }
  bool PrinterSetup(rpt::TQuickRep&) override { return true; }
  void Print(rpt::TQuickRep& report) override { Preview(report); }
  void AddPage(rpt::TPage) override {
    ++pages_;
    peak_ = std::max(peak_, static_cast<double>(InUse()) - static_cast<double>(start_));
  }
  int pages_ = 0;
  double peak_ = 0;

 private:
  static std::size_t InUse() { return mallinfo2().uordblks; }
  std::size_t start_ = 0;
};

void Finish(benchmark::State& state, const TCountingHost& host) {
  state.counters["animals"] = static_cast<double>(state.range(0));
  state.counters["pages"] = host.pages_;
  state.counters["pages_per_s"] = benchmark::Counter(host.pages_ * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
  state.counters["heap_peak_kB"] = host.peak_ / 1024;
}

void Layout(benchmark::State& state, kw::TKatalogLayout layout) {
  kw::TSqlExecutor& executor = Show(static_cast<int>(state.range(0)));
  TCountingHost host;
  kw::TFKatDinA4 a4(executor);
  kw::TFKatDinA51spaltig a51(executor);
  kw::TFKatDinA41spaltig a41(executor);
  kw::TFKatDinA52spaltig a52(executor);
  kw::TFKatDinA42spaltig a42(executor);
  kw::TFKatSchmal schmal(executor);
  for (auto _ : state)
    if (!kw::FKatalogDruckAufruf->PrintCatalogue(layout, rpt::TReportOutput::kPreview))
      state.SkipWithError("no catalogue");
  Finish(state, host);
}

void BM_KatDinA4(benchmark::State& s) { Layout(s, kw::TKatalogLayout::kDinA4); }
void BM_KatDinA51spaltig(benchmark::State& s) { Layout(s, kw::TKatalogLayout::kDinA51spaltig); }
void BM_KatDinA41spaltig(benchmark::State& s) { Layout(s, kw::TKatalogLayout::kDinA41spaltig); }
void BM_KatDinA52spaltig(benchmark::State& s) { Layout(s, kw::TKatalogLayout::kDinA52spaltig); }
void BM_KatDinA42spaltig(benchmark::State& s) { Layout(s, kw::TKatalogLayout::kDinA42spaltig); }
void BM_KatSchmal(benchmark::State& s) { Layout(s, kw::TKatalogLayout::kSchmal); }

#ifdef KW_HAVE_QT
// The three-column catalogue laid out with Qt's font metrics and written by the PDF writer.
void BM_KatDinA4Pdf(benchmark::State& state) {
  kw::TSqlExecutor& executor = Show(static_cast<int>(state.range(0)));
  static qtfe::TQtFrontEnd* front_end = new qtfe::TQtFrontEnd;  // one application for the program
  (void)front_end;
  kw::TFKatDinA4 a4(executor);
  a4.QRKatDinA4.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  int pages = 0;
  for (auto _ : state) {
    a4.SQLKatDruck.Close();
    a4.SQLKatDruck.ParamByName("pakaefignr_von").SetAsInteger(1);
    a4.SQLKatDruck.ParamByName("pakaefignr_bis").SetAsInteger(999999);
    a4.SQLKatDruck.Open();
    a4.QRKatDinA4.SetDataSet(&a4.SQLKatDruck);
    qtfe::TPdfSink sink("C:\\ZRW\\Veradirad\\Schriftverkehr\\Katalog.pdf", 300);
    pages = a4.QRKatDinA4.Run(sink);
    a4.SQLKatDruck.Close();
  }
  state.counters["animals"] = static_cast<double>(state.range(0));
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] =
      benchmark::Counter(pages * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
#endif

void BM_ContentsBuildAndReport(benchmark::State& state) {
  kw::TSqlExecutor& executor = Show(static_cast<int>(state.range(0)));
  TCountingHost host;
  kw::TFInhaltVerz report(executor);
  for (auto _ : state) {
    kw::InhaltverzAufbauen(executor, {});
    if (!report.Ausgeben(false, rpt::TReportOutput::kPreview, [] {})) state.SkipWithError("no contents");
  }
  Finish(state, host);
}

void BM_CountPerBreedAndColour(benchmark::State& state) {
  Show(static_cast<int>(state.range(0)));
  TCountingHost host;
  kw::TFQR_InhaltverzFarbe report;
  for (auto _ : state)
    if (!report.Ausgeben(rpt::TReportOutput::kPreview, [] {})) state.SkipWithError("empty show");
  Finish(state, host);
}

void Register() {
  for (int animals : {kwbench::Size(3000, 100), kwbench::Size(30000, 300)})
    for (auto [name, function] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_KatDinA4", BM_KatDinA4},
             {"BM_KatDinA51spaltig", BM_KatDinA51spaltig},
             {"BM_KatDinA41spaltig", BM_KatDinA41spaltig},
             {"BM_KatDinA52spaltig", BM_KatDinA52spaltig},
             {"BM_KatDinA42spaltig", BM_KatDinA42spaltig},
             {"BM_KatSchmal", BM_KatSchmal},
             {"BM_ContentsBuildAndReport", BM_ContentsBuildAndReport},
             {"BM_CountPerBreedAndColour", BM_CountPerBreedAndColour},
#ifdef KW_HAVE_QT
             {"BM_KatDinA4Pdf", BM_KatDinA4Pdf},
#endif
         })
      benchmark::RegisterBenchmark(name, function)->Arg(animals)->Unit(benchmark::kMillisecond)->Iterations(kwbench::Size(3, 1));
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
