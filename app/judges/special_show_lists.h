// The lists of the special shows held at the show (maker mode): TFQR_Sonderschauen
// (QRSonderschauen), one column without addresses by breed, and TFQR_SSGemeldet (QRSSGemeldet),
// two columns with the chairman's address and the club number when asked for.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/core/sql_executor.h"
#include "app/judges/print_rules.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"
#include "platform/report/report_controls.h"

namespace kw {

// The kind and club name of a special club's SONDERSCHAUEN row; nothing without one.
std::optional<std::pair<std::string, std::string>> SpecialShowOf(TSqlExecutor& executor, int club);
// "HSS" for "Hauptsonderschau", "SS" for "Sonderschau", empty for any other kind.
std::string SpecialShowShortKind(const std::string& kind);

class TFQR_Sonderschauen {
 public:
  explicit TFQR_Sonderschauen(TSqlExecutor& executor);
  ~TFQR_Sonderschauen();
  TFQR_Sonderschauen(const TFQR_Sonderschauen&) = delete;
  TFQR_Sonderschauen& operator=(const TFQR_Sonderschauen&) = delete;

  krb::TKRBQuery SQLSOV_L;
  rpt::TQuickRep QRSonderschauen{"QRSonderschauen"};

  bool Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output);

 private:
  TSqlExecutor& executor_;
  rpt::TQRLabel *kind_, *club_;
};

inline TFQR_Sonderschauen* FQR_Sonderschauen = nullptr;

class TFQR_SSGemeldet {
 public:
  explicit TFQR_SSGemeldet(TSqlExecutor& executor);
  ~TFQR_SSGemeldet();
  TFQR_SSGemeldet(const TFQR_SSGemeldet&) = delete;
  TFQR_SSGemeldet& operator=(const TFQR_SSGemeldet&) = delete;

  krb::TKRBQuery SQLSOV_L;
  rpt::TQuickRep QRSSGemeldet{"QRSSGemeldet"};

  bool Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output);

 private:
  TSqlExecutor& executor_;
  TJudgePrintSettings settings_;
  bool printed_ = false;
  rpt::TQRLabel *club_, *kind_, *name_, *town_, *number_;
};

inline TFQR_SSGemeldet* FQR_SSGemeldet = nullptr;

// True when at least one special club of the judges' file has a SONDERSCHAUEN row.
bool AnySpecialShow(TSqlExecutor& executor);

}  // namespace kw
