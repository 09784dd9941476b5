// The prize money lists: all positions per exhibitor (TFPreisgeld), the totals per exhibitor
// (TFPreisgeldList) and the prize overview (TFPreisAnzahl); they read the prize money window's
// choices while they print.
#pragma once

#include <functional>
#include <string>

#include "app/judging/judging_cards.h"

namespace kw {

// "Preisgeldliste A4 ": every prized or sold position, one exhibitor per page, with the sums.
class TFPreisgeld : public TJudgingReport {
 public:
  TFPreisgeld();
  bool Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  double FProvision = 0, FSummePreisgeld = 0, FSummeTvk = 0, FSummeGesamt = 0, FStandgeld = 0, FAuszahlung = 0;
  double FEndPreisgeld = 0, FEndTvk = 0, FEndGesamt = 0;
};

// One line per exhibitor with the stored totals and bank data.
class TFPreisgeldList : public TJudgingReport {
 public:
  TFPreisgeldList();
  // `payment`: "A" all, "B" bank transfer only, "N" all others; `by_name`: ordered by name.
  bool Ausgeben(int from, int to, const std::string& payment, bool by_name, rpt::TReportOutput output,
                const std::function<void()>& on_empty);

 private:
  double sums_[3] = {0, 0, 0};
};

// "Preisspiegel": per prize the animals that got it and the donated prizes of that name.
class TFPreisAnzahl : public TJudgingReport {
 public:
  TFPreisAnzahl();
  bool Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  krb::TKRBQuery donated_;
  int count_ = 0;
};

inline TFPreisgeld* FPreisgeld = nullptr;
inline TFPreisgeldList* FPreisgeldList = nullptr;
inline TFPreisAnzahl* FPreisAnzahl = nullptr;

}  // namespace kw
