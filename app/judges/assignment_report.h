// TFPRPruef: "Prüfen der Preisrichter-Einteilung auf Lücken und doppelte Einteilung", the list of
// every cage range of the assignment in order of its first and last cage, with "* * *" beside each
// range that leaves a gap or overlaps the ranges before it (or does not start the show at cage 1).
#pragma once

#include "app/judges/assignment_check.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"

namespace kw {

class TFPRPruef {
 public:
  TFPRPruef();
  ~TFPRPruef();
  TFPRPruef(const TFPRPruef&) = delete;
  TFPRPruef& operator=(const TFPRPruef&) = delete;

  krb::TKRBQuery SQLPRPruef;
  rpt::TQuickRep QRPrPruef{"QRPrPruef"};

  // Previews the report; with no range assigned, the information message instead.
  void Zeigen();

 private:
  TGapCheck check_;
  rpt::TQRLabel* stars_ = nullptr;
};

inline TFPRPruef* FPRPruef = nullptr;

}  // namespace kw
