// The lists of the points passes: the club championship list (TFQRVereinsmeister) and the proposal
// list for grand prizes (TFGrossePreise); both read the points window's controls while they print.
#pragma once

#include <functional>
#include <string>

#include "app/judging/judging_cards.h"

namespace kw {

// The club championship list: a page per club in the order of the totals, its N animals, the
// note and five reserves.
class TFQRVereinsmeister : public TJudgingReport {
 public:
  TFQRVereinsmeister();
  bool Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  int FAnzahl = 0, FGrenze = 0, FPlatz = 0, FGedruckt = 0;
  std::string club_;
  bool counted_ = false;
};

// "Vorschlagsliste für Grosse Preise ": a line per PUNKTE row with its counts.
class TFGrossePreise : public TJudgingReport {
 public:
  TFGrossePreise();
  bool Ausgeben(int minimum, bool by_group, rpt::TReportOutput output, const std::function<void()>& on_empty);
};

inline TFQRVereinsmeister* FQRVereinsmeister = nullptr;
inline TFGrossePreise* FGrossePreise = nullptr;

}  // namespace kw
