/*
 * Works out what exhibitors are paid and stores it in the show database. Run reads the prize
 * values and the commission once, then takes the exhibitors in number order inside one
 * transaction. Calculate goes through an exhibitor's animals, prices them with ValueOf and
 * SaleProceeds, and writes the animals first and the totals last. The prepared statements and the
 * open transaction are shared by the whole run, so Calculate relies on Run having set them up.
 */
#include "app/judging/prize_money.h"

#include <cstdio>
#include <memory>

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// Blank or unreadable text counts as 0 instead of raising an error.
double FloatOf(const std::string& text) { return rtl::StrToFloatDef(rtl::Trim(text), 0.0); }

// The word tables are indexed by the digit itself, so slot 0 of the three tables below is an empty
// filler.
const char* const kOnes[] = {"NULL", "EINS", "ZWEI", "DREI", "VIER", "FÜNF", "SECHS", "SIEBEN", "ACHT", "NEUN"};
const char* const kHundreds[] = {"",            "EINHUNDERT",   "ZWEIHUNDERT",   "DREIHUNDERT",
                                 "VIERHUNDERT", "FÜNFHUNDERT",  "SECHSHUNDERT",  "SIEBENHUNDERT",
                                 "ACHTHUNDERT", "NEUNHUNDERT"};
const char* const kTens[] = {"",        "ZEHN",    "ZWANZIG", "DREISSIG", "VIERZIG",
                             "FÜNFZIG", "SECHZIG", "SIEBZIG", "ACHTZIG",  "NEUNZIG"};
const char* const kOnesAnd[] = {"",        "EINUND",   "ZWEIUND",   "DREIUND", "VIERUND",
                                "FÜNFUND", "SECHSUND", "SIEBENUND", "ACHTUND", "NEUNUND"};

// An empty result means the number follows the regular pattern. Without these cases 16 would come
// out as SECHSZEHN and 11 as EINSZEHN.
std::string Irregular(int r) {
  switch (r) {
    case 11: return "ELF";
    case 12: return "ZWÖLF";
    case 16: return "SECHZEHN";
    case 17: return "SIEBZEHN";
    default: return {};
  }
}

}  // namespace

std::string FloatLiteral(double value) {
  char text[40];
  // 17 significant digits identify any double, so 0.1 goes out as 0.10000000000000001 and reads
  // back unchanged.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

float TPrizeValues::ValueOf(const std::string& prize, int prize_number) const {
  if (rtl::Trim(prize).empty()) return 0;
  // Ranges include both ends. Where ranges under one name overlap, the first in `donated` wins,
  // and LoadValues fills that list in ABWID order.
  if (prize_number != 0)
    for (const TPrizeMoneyDonation& d : donated)
      if (d.name == prize && d.from <= prize_number && prize_number <= d.to) return d.value;
  // With an object range of 50 to 60, number 55 is worth 0 even if the table has a value for its
  // name, unless a donation matched above. A bound of 0 switches the rule off.
  if (object_from != 0 && object_to != 0 && prize_number >= object_from && prize_number <= object_to) return 0;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == prize) return values[i];
  return 0;
}

double SaleProceeds(int price, double commission_percent) {
  const long double p = price;
  // A price of 200 at 15 per cent gives 200 - 30 = 170.
  return static_cast<double>(p - p * commission_percent / 100.0L);
}

std::string AmountInWords(double total) {
  // Rounding to whole cents comes first, then the integer division drops the cents: 144.996
  // becomes 14500 cents and 145 euros, while 145.99 stays at 145.
  const std::int64_t euros = rtl::Round(total * 100) / 100;
  if (euros < 0 || euros > 999) return {};
  const int e = static_cast<int>(euros);
  if (e < 10) return kOnes[e];
  std::string words = e >= 100 ? kHundreds[e / 100] : "";
  const int r = e % 100;
  // Checked before the ones, or 100 would read EINHUNDERTNULL.
  if (r == 0) return words;
  if (r < 10) return words + kOnes[r];
  if (const std::string irregular = Irregular(r); !irregular.empty()) return words + irregular;
  // Must stand before the teens, or 10 would become NULLZEHN. 145 reaches the last line with r =
  // 45 and yields EINHUNDERT, FÜNFUND and VIERZIG.
  if (r % 10 == 0) return words + kTens[r / 10];
  if (r < 20) return words + kOnes[r % 10] + "ZEHN";
  return words + kOnesAnd[r % 10] + kTens[r / 10];
}

TPrizeValues TPrizeMoney::LoadValues() const {
  TPrizeValues v;
  std::string select = "select ";
  for (int i = 1; i <= 20; ++i) select += "BEZ" + std::to_string(i) + ", WERT" + std::to_string(i) + ", ";
  select += "SACHPRNR_VON, SACHPRNR_BIS from KONDA2";
  const auto rows = executor_.Query(kAliasShow, select);
  if (!rows.empty()) {
    const TSqlRow& r = rows.front();
    // Names and values alternate in the select and fill columns 0 to 39, so the object range
    // follows at 40 and 41. A change to the select must be matched by these indexes.
    for (int i = 0; i < 20; ++i) {
      v.names[i] = r.at(2 * i);
      v.values[i] = cells::Float(r, 2 * i + 1);
    }
    v.object_from = cells::Int(r, 40);
    v.object_to = cells::Int(r, 41);
  }
  for (const TSqlRow& r : executor_.Query(
           kAliasShow, "select ABWBEZ, ABWPREISNRVON, ABWPREISNRBIS, ABWWERT from ABWPREISGELD order by ABWID"))
    v.donated.push_back({r.at(0), cells::Int(r, 1), cells::Int(r, 2), cells::Float(r, 3)});
  return v;
}

double TPrizeMoney::Commission() const {
  const auto rows = executor_.Query(kAliasShow, "select PROV_TVK from KONDA1");
  // With no KONDA1 row the commission is 0 and the full price goes to the seller.
  return rows.empty() ? 0.0 : FloatOf(rows.front().at(0));
}

double TPrizeMoney::StoredPrizeMoney() const {
  double sum = 0;
  for (const TSqlRow& r : executor_.Query(kAliasShow, "select PREISGELD from AUSKOPF")) sum += FloatOf(r.at(0));
  return sum;
}

// The statements of a calculation, prepared once for the whole run. The money values go in as
// the shortest text that reads back as the same double.
struct TPrizeMoney::TWrites {
  explicit TWrites(TSqlExecutor& executor)
      : animals(executor.Prepare(kAliasShow,
                                 "select KEY1_POSNR, PREIS, PREISNR, VK_PREIS, VERKAUFT, PREISGELD from AUSPOS "
                                 "where KEY1_AUSNR = :a order by KEY1_POSNR")),
        animal(executor.Prepare(kAliasShow,
                                "update AUSPOS set PREISGELD = cast(:g as float) where KEY1_AUSNR = :a and "
                                "KEY1_POSNR = :p")),
        replaced_animal(executor.Prepare(kAliasShow,
                                         "update AUSPOS set PREISGELD = cast(:g as float), PREIS = :pr where "
                                         "KEY1_AUSNR = :a and KEY1_POSNR = :p")),
        totals(executor.Prepare(kAliasShow, std::string(kTotals) + " where AUSNR = :a")),
        totals_with_award(executor.Prepare(kAliasShow, std::string(kTotals) + ", SACHESTATTE = :e where AUSNR = :a")) {}
  static constexpr const char* kTotals =
      "update AUSKOPF set PREISGELD = cast(:g as float), TVKGELD = cast(:t as float), "
      "PREISUNDTVKGELD = cast(:s as float), BETRAGALPHA = :w";
  std::unique_ptr<TSqlStatement> animals, animal, replaced_animal, totals, totals_with_award;
};

TExhibitorMoney TPrizeMoney::Calculate(int ausnr, const std::string& award, const TPrizeValues& values,
                                       double commission, TWrites& writes) {
  TExhibitorMoney money;
  money.ausnr = ausnr;
  money.award = award;
  const std::string number = std::to_string(ausnr);
  const auto animals = writes.animals->Query({{"a", number}});
  for (const TSqlRow& animal : animals) {
    std::string prize = animal.at(1);
    bool replaced = false;
    // The first "E" in position order uses the award up: it turns to "N" here, so with award "J"
    // the prizes E, E become HM, E.
    if (prize == "E" && (money.award == "J" || money.award == "B")) {
      prize = money.award == "J" ? "HM" : "BB-VJ";
      money.award = "N";
      replaced = true;
    }
    // Priced after the replacement, so an "HM" put in for an "E" earns the value of "HM".
    const float value = values.ValueOf(prize, cells::Int(animal, 2));
    money.prize_money += value;
    // The order of the entries matters: the plain update takes the first three by index and leaves
    // out the prize name, for which it has no parameter.
    const TSqlParams key = {{"g", FloatLiteral(value)}, {"a", number}, {"p", animal.at(0)}, {"pr", prize}};
    // An animal whose earlier prize money has dropped to 0 is still written, since its stored text
    // is not "0"; a test on the value alone would leave the old amount standing.
    if (replaced)
      writes.replaced_animal->Execute(key);
    else if (value != 0 || rtl::Trim(animal.at(5)) != "0")  // most animals win nothing and hold 0 already
      writes.animal->Execute({key[0], key[1], key[2]});
    const int price = cells::Int(animal, 3);
    if (price > 0 && animal.at(4) == "J") money.sale_proceeds += SaleProceeds(price, commission);
  }
  money.total = money.prize_money + money.sale_proceeds;
  money.words = AmountInWords(money.total);
  // The award is written only where an "E" gave way to it: an unset one stays unset.
  TSqlParams totals = {{"g", FloatLiteral(money.prize_money)},
                       {"t", FloatLiteral(money.sale_proceeds)},
                       {"s", FloatLiteral(money.total)},
                       {"w", money.words},
                       {"a", number}};
  if (money.award != award) {
    totals.push_back({"e", money.award});
    writes.totals_with_award->Execute(totals);
  } else {
    writes.totals->Execute(totals);
  }
  return money;
}

TPrizeMoneyRun TPrizeMoney::Run(const std::function<void(int)>& progress) {
  const TPrizeValues values = LoadValues();
  const double commission = Commission();
  TPrizeMoneyRun run;
  // Declared outside the try so that the handler can still read it.
  std::optional<int> current;
  try {
    // One transaction for the whole run, committed with one flush: a failure anywhere leaves the
    // show as it was, so the calculation can simply be started again.
    TTransactionGuard transaction(executor_, kAliasShow);
    TWrites writes(executor_);
    for (const TSqlRow& exhibitor :
         executor_.Query(kAliasShow, "select AUSNR, SACHESTATTE from AUSKOPF order by AUSNR")) {
      // Set before the calculation, so that a failure inside it is put down to this exhibitor.
      current = cells::Int(exhibitor, 0);
      Calculate(*current, exhibitor.at(1), values, commission, writes);
      ++run.exhibitors;
      if (progress) progress(*current);
    }
    // From here on a failure belongs to the commit and not to the last exhibitor.
    current.reset();
    transaction.Commit();
  } catch (const std::exception& e) {
    run.exhibitors = 0;
    run.failed_ausnr = current;
    run.reason = e.what();
  }
  return run;
}

}  // namespace kw
