// The payment files and the CSV export on a generated show: 30,000 animals of 1,500 exhibitors,
// every one paying by bank with a valid IBAN of the sample bank codes, a stand fee and a payout;
// and a tenth of that, to see how each step grows with the show's size.
//
// Measured: both SEPA files with the BIC pass of each (the debit's and the transfer's), and both
// CSV files with every column ticked.
//
// Figures of a RelWithDebInfo build on a shared 8-core machine (load about 14), real time:
//   both SEPA files, BIC passes included   3,000 animals  42 ms    30,000 animals  270 ms (3,000 transactions)
//   both CSV files                          3,000 animals  56 ms    30,000 animals  157 ms
// Ten times the show costs less than ten times the time: the BIC pass reads each bank code once
// and commits once, and the export reads its look-up tables once each and keeps them by key.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/core/field_routines.h"
#include "app/papers/export_csv.h"
#include "app/papers/sepa_payments.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "bench/bench_short.h"
#include "bench/generated_show.h"

namespace {

constexpr const char* DB = kw::kAliasShow;

std::string GermanIban(const std::string& bank_code, int account) {
  const std::string number = rtl::Format("%10.10d", {account});
  const int check = 98 - kw::Mod97(bank_code + number + "131400");
  return "DE" + rtl::Format("%2.2d", {check}) + bank_code + number;
}

class TPapersShow : public kwbench::TGeneratedShow {
 public:
  explicit TPapersShow(int animals) : TGeneratedShow(animals / 20, animals), animals_(animals) {
    kw::TSqlExecutor& sql = Executor();
    const char* codes[] = {"10000000", "10050000", "10070000", "12030000", "20050550", "37040044",
                           "37050198", "43060967", "50010517", "50070010", "70020270"};
    kw::TTransactionGuard guard(sql, DB);
    for (const kw::TSqlRow& row : sql.Query(DB, "select AUSNR from AUSKOPF")) {
      const int ausnr = std::stoi(row[0]);
      sql.Execute(DB,
                  "update AUSKOPF set ZAHLART = 'B', IBAN = :i, BIC = '', STANDGELD_ERR = 12.5, PREISUNDTVKGELD = 33.75 "
                  "where AUSNR = :a",
                  {{"i", GermanIban(codes[ausnr % 11], 1000000 + ausnr)}, {"a", row[0]}});
    }
    sql.Execute(DB,
                "update KONDA4 set AUFTRAGGEBER = 'GZV Schauort', IBAN = 'DE89370400440532013000', BIC = 'COBADEFFXXX', "
                "GLAEUBID = 'DE98ZZZ09999999999'");
    guard.Commit();
  }
  kw::TSqlExecutor& Sql() { return Executor(); }
  int Animals() const { return animals_; }

 private:
  int animals_;
};

TPapersShow& Show(int animals) {
  static std::unique_ptr<TPapersShow> show;
  if (!show || show->Animals() != animals) {
    show.reset();
    show = std::make_unique<TPapersShow>(animals);
  }
  return *show;
}

void BM_BothSepaFilesWithTheirBicPasses(benchmark::State& state) {
  TPapersShow& show = Show(static_cast<int>(state.range(0)));
  kw::TSepaPayments payments(show.Sql());
  int written = 0;
  for (auto _ : state) {
    // Each pass stores the BICs again, as a run after changed IBANs would.
    show.Sql().Execute(DB, "update AUSKOPF set BIC = ''");
    const kw::TSepaShow account = payments.Show();
    payments.LookUpBics();
    const kw::TSepaFile debit =
        payments.WriteDebit(account, {false, "2026-06-20", "2026-06-01", "Standgeld fuer"}, 1, 99999, rtl::Now());
    payments.LookUpBics();
    const kw::TSepaFile transfer =
        payments.WriteTransfer(account, {"2026-06-20", "Bundesschau", "Preisgeld und Tierverkauf"}, 1, 99999, rtl::Now());
    written = debit.count + transfer.count;
  }
  state.counters["transactions"] = written;
}

void BM_BothCsvFiles(benchmark::State& state) {
  TPapersShow& show = Show(static_cast<int>(state.range(0)));
  kw::TCsvExport csv(show.Sql());
  kw::TExhibitorExport exhibitors;
  exhibitors.ausnr = exhibitors.name = exhibitors.street = exhibitors.postcode = exhibitors.town = exhibitors.country =
      exhibitors.telephone = exhibitors.email = exhibitors.bank = exhibitors.regvet = exhibitors.club = true;
  kw::TAnimalExport animals;
  animals.department = animals.ausnr = animals.cage = animals.exhibitor = animals.address = animals.sex =
      animals.breed = animals.price = animals.points = animals.note = true;
  for (auto _ : state) {
    csv.WriteExhibitors(exhibitors);
    csv.WriteAnimals(animals);
  }
  state.counters["animals"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_BothSepaFilesWithTheirBicPasses)->Arg(kwbench::Size(3000, 100))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kwbench::Size(3, 1));
BENCHMARK(BM_BothCsvFiles)->Arg(kwbench::Size(3000, 100))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kwbench::Size(3, 1));
BENCHMARK(BM_BothSepaFilesWithTheirBicPasses)->Arg(kwbench::Size(30000, 300))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kwbench::Size(3, 1));
BENCHMARK(BM_BothCsvFiles)->Arg(kwbench::Size(30000, 300))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kwbench::Size(3, 1));
BENCHMARK_MAIN();
