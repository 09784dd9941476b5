// The installer's take-over of an older show file's addresses into the new address book: 1,500
// addresses (the reference show's exhibitors) and 15,000 (a large association's book), so that
// the two sizes show how the copy grows. The copy is one transaction of the address book,
// committed with one flush.
//
// Figures of a RelWithDebInfo build on the shared 8-core machine, three runs each, load 24 to 31:
//                              1,500 addresses             15,000 addresses
//   an insert text per row     real 321-704 ms, CPU 135-171 ms   real 2.3-4.7 s, CPU 1.39-1.98 s
//   one prepared insert        real 91-168 ms, CPU 40-70 ms      real 0.58-0.80 s, CPU 0.36-0.48 s
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_short.h"
#include "bench/generated_show.h"
#include "installer/address_takeover.h"

namespace {

// A small generated show whose show file also holds an ADRESSE table of `addresses` rows, as an
// earlier version kept it.
class TOlderShow : public kwbench::TGeneratedShow {
 public:
  explicit TOlderShow(int addresses) : TGeneratedShow(10, 100), addresses_(addresses) {
    kw::TSqlExecutor& sql = Executor();
    sql.Execute(kw::kAliasShow,
                "create table ADRESSE (ID integer, NAME char(30), VORNAME char(20), STRASSE char(30), PLZ char(5), "
                "ORT char(25), LAND char(3), TELEFON char(15), FAX char(15), EMAIL varchar(40), BANKNAME char(30), "
                "BLZ char(8), KONTONR char(10), REGVETNR varchar(20), VEREIN varchar(30), VEREIN_VST char(2), "
                "KREIS char(30), KREIS_VST char(2))");
    kw::TTransactionGuard transaction(sql, kw::kAliasShow);
    const auto insert = sql.Prepare(
        kw::kAliasShow,
        "insert into ADRESSE (ID, NAME, VORNAME, STRASSE, PLZ, ORT, LAND, TELEFON, FAX, EMAIL, BANKNAME, BLZ, KONTONR, "
        "REGVETNR, VEREIN, VEREIN_VST, KREIS, KREIS_VST) values (:id, :n, 'Erna', 'Hauptstraße 1', '12345', "
        "'Musterstadt', 'D', '0123 4567', '0123 4568', 'z@example.org', 'Sparkasse', '12030000', '1234567890', "
        "'RV-9', 'GZV Musterstadt', 'NE', 'Kreis Süd', 'AE')");
    for (int id = 1; id <= addresses; ++id) insert->Execute({{"id", std::to_string(id)}, {"n", "Züchter " + std::to_string(id)}});
    transaction.Commit();
  }
  int Addresses() const { return addresses_; }

 private:
  int addresses_;
};

TOlderShow& Show(int addresses) {
  static std::unique_ptr<TOlderShow> show;
  if (!show || show->Addresses() != addresses) {
    show.reset();
    show = std::make_unique<TOlderShow>(addresses);
  }
  return *show;
}

void BM_AddressTakeOver(benchmark::State& state) {
  TOlderShow& show = Show(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    show.Executor().Execute(kw::kAliasAddresses, "delete from ADRESSE");
    state.ResumeTiming();
    const auto count = kl::AdressenUebernehmen(show.Executor(), {});
    if (!count || *count != show.Addresses()) state.SkipWithError("not every address was taken over");
  }
}
BENCHMARK(BM_AddressTakeOver)
    ->Arg(kwbench::Size(1500, 20))
    ->Arg(kwbench::Size(15000, 60))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kwbench::Size(3, 1))
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
