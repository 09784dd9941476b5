// TFMehrals3inFolge: "Suchen: > 3 Tiere in Folge, obwohl mindestens 3 Aussteller beim gleichen
// Geschlecht " (A4 portrait, one line per cage that the run check flags: cage number, group,
// breed, colour and the exhibitor's name). The rule lives in run_check.h; the detail band
// prints the rows it flags, in cage order.
#pragma once

#include <functional>
#include <vector>

#include "app/catalogue/run_check.h"
#include "app/core/sql_executor.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

class TFMehrals3inFolge {
 public:
  explicit TFMehrals3inFolge(TSqlExecutor& executor);
  ~TFMehrals3inFolge();
  TFMehrals3inFolge(const TFMehrals3inFolge&) = delete;
  TFMehrals3inFolge& operator=(const TFMehrals3inFolge&) = delete;

  krb::TKRBQuery SQLAuspos;
  rpt::TQuickRep QRMehrals3inFolge{"QRMehrals3inFolge"};

  bool Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  TSqlExecutor& executor_;
  std::vector<bool> prints_;
  std::size_t row_ = 0;
};

inline TFMehrals3inFolge* FMehrals3inFolge = nullptr;

}  // namespace kw
