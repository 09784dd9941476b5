// TFSAS: "Schauaufstellung drucken", the show layout (A4 portrait). For each department (each on
// a new page) its groups, breeds with their cage size, and colours with the cage numbers they
// occupy and their counts, optionally broken down by sex; a department footer with the animals
// of each kind; and a summary page with the cages needed per size and the show's animals.
//
// The detail band never prints: the group headers and footers carry the texts and counts that
// the band events gather while the rows pass. Before the report reads its rows the cage sizes
// are filled from the breed standard where the show has none yet, so they show in the same run.
#pragma once

#include <functional>
#include <string>

#include "app/catalogue/show_layout_counts.h"
#include "app/core/sql_executor.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

class TFSAS {
 public:
  explicit TFSAS(TSqlExecutor& executor);
  ~TFSAS();
  TFSAS(const TFSAS&) = delete;
  TFSAS& operator=(const TFSAS&) = delete;

  krb::TKRBQuery SQLSAS;
  rpt::TQuickRep QRSAS{"QRSAS"};
  // "Ja": the colours are broken down by sex; "Nein": not. Set by the caller.
  std::string FGeschlecht = "Nein";

  // Fills the cage sizes, opens SQLSAS and previews or prints; with no row `on_empty` runs.
  // True when the report was shown or printed.
  bool Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  void BuildBands();
  std::string Field(const char* name);
  int IntField(const char* name);

  TSqlExecutor& executor_;
  TShowLayoutCounts counts_;
  std::string size_text_;  // of the current breed
  int range_start_ = 0;
  bool colour_range_ = true;
  // Labels the events fill.
  rpt::TQRLabel* page_breed_ = nullptr;
  rpt::TQRCustomLabel* page_department_ = nullptr;
};

inline TFSAS* FSAS = nullptr;

// The windows' show layout buttons: sets the sex breakdown, previews or prints FSAS, and says
// "keine Ausstellungsdaten vorhanden" for an empty show; errors are shown.
void SchauaufstellungAusgeben(bool geschlecht, rpt::TReportOutput output);

}  // namespace kw
