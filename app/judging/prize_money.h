// Prize money and sale proceeds: the money value of a prize (donated prize, object prize, prize
// table, in this order), the sale proceeds after commission, the total in German words, and the
// calculation that writes every animal's PREISGELD and every exhibitor's totals.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"

namespace kw {

struct TPrizeMoneyDonation {
  std::string name;  // ABWBEZ
  int from = 0;      // ABWPREISNRVON, ABWPREISNRBIS
  int to = 0;
  float value = 0;  // ABWWERT
};

// The values the calculation reads once: KONDA2's twenty names and values with the object-prize
// range, and the donated prizes in key order. Values are held at single precision.
struct TPrizeValues {
  std::array<std::string, 20> names;
  std::array<float, 20> values{};
  int object_from = 0;
  int object_to = 0;
  std::vector<TPrizeMoneyDonation> donated;

  // The first rule that applies: an empty name is worth 0; a non-zero number inside a donated
  // prize's range under that name gives its value; a number inside a non-zero object range is an
  // object prize worth 0; the first equal name of the table gives its value; else 0.
  float ValueOf(const std::string& prize, int prize_number) const;
};

// The proceeds of a sale: price less the commission in per cent.
double SaleProceeds(int price, double commission_percent);

// The whole euros of a total in capitals without blanks ("EINHUNDERTFÜNFUNDVIERZIG"), after
// rounding to the cent; empty above 999 euros.
std::string AmountInWords(double total);

struct TExhibitorMoney {
  int ausnr = 0;
  double prize_money = 0;
  double sale_proceeds = 0;
  double total = 0;
  std::string words;
  std::string award;  // SACHESTATTE afterwards
};

struct TPrizeMoneyRun {
  int exhibitors = 0;               // exhibitors stored (none after a failure)
  std::optional<int> failed_ausnr;  // the exhibitor whose write failed, if the failure was his
  std::string reason;               // the engine's text of a failure; empty when all is stored

  bool Failed() const { return !reason.empty(); }
};

class TPrizeMoney {
 public:
  explicit TPrizeMoney(TSqlExecutor& executor) : executor_(executor) {}

  TPrizeValues LoadValues() const;
  double Commission() const;  // KONDA1.PROV_TVK
  // The sum of the stored AUSKOPF.PREISGELD (0 before any calculation).
  double StoredPrizeMoney() const;
  // Every exhibitor in number order: his animals' prize values (and the one "E" replaced by "HM"
  // or "BB-VJ" for the award "J" or "B") and his AUSKOPF totals, all in one transaction committed
  // with flush. The first failure stops the run and rolls the whole of it back; the result names
  // the exhibitor and the reason. `progress` gets each exhibitor's number.
  TPrizeMoneyRun Run(const std::function<void(int)>& progress = {});

 private:
  struct TWrites;
  TExhibitorMoney Calculate(int ausnr, const std::string& award, const TPrizeValues& values, double commission,
                            TWrites& writes);

  TSqlExecutor& executor_;
};

// A float value as an SQL literal that reads back as the same double (program values only).
std::string FloatLiteral(double value);

}  // namespace kw
