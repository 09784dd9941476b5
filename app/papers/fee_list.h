// TFEinzahlListe: "Liste der errechneten Gebühren, sortiert nach Melde-Nr. oder Name", the
// organiser's control list of what each exhibitor owes (A4 landscape): one line per exhibitor
// with account, stand fees, catalogue, cost contribution, donations, championship, various fees,
// the computed and the declared total, and the column sums at the end.
//
// While printing it reads the papers menu's CBZahlart (payment filter by its first letter,
// compared exactly) and CBDiverse (the various fees broken down on a second line). Amounts and
// sums are exact to the cent; a line left out by the filter adds nothing to the sums.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/papers/papers_rules.h"
#include "app/papers/papers_store.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

class TFEinzahlListe {
 public:
  explicit TFEinzahlListe(TSqlExecutor& executor);
  ~TFEinzahlListe();
  TFEinzahlListe(const TFEinzahlListe&) = delete;
  TFEinzahlListe& operator=(const TFEinzahlListe&) = delete;

  krb::TKRBQuery SQLEinzahlListe;
  rpt::TQuickRep QREinzahlListe{"QREinzahlListe"};
  static constexpr int kOrderLine = 13;

  // The list of the range in the order of `order_line`; `on_empty` when nobody is found.
  bool Ausgeben(const TExhibitorRange& range, const std::string& order_line, rpt::TReportOutput output,
                const std::function<void()>& on_empty);

 private:
  void BuildBands();
  std::int64_t Cents(const std::string& field);
  std::int64_t VariousCents();

  TPapersStore store_;
  TPaperShowTexts texts_;
  std::string filter_ = "A";
  bool broken_down_ = false;
  bool line_printed_ = false;
  // Stand fees, catalogue, cost contribution, donations, championship, various, computed total.
  std::array<std::int64_t, 7> sums_{};
};

inline TFEinzahlListe* FEinzahlListe = nullptr;

}  // namespace kw
