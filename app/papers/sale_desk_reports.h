// The two papers of the sale desk, printed at once without preview or printer dialog:
// TFTvkDirektBelegeA4, the certificate of ownership with its tear-off sale slip (A4 landscape,
// two like halves), and TFTvkDirektBelegeAL, the settlement receipt of one buyer for the show
// management (A4 portrait) with the commission per animal.
#pragma once

#include <functional>
#include <string>

#include "app/papers/sale_store.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

class TFTvkDirektBelegeA4 {
 public:
  TFTvkDirektBelegeA4();
  ~TFTvkDirektBelegeA4();
  TFTvkDirektBelegeA4(const TFTvkDirektBelegeA4&) = delete;
  TFTvkDirektBelegeA4& operator=(const TFTvkDirektBelegeA4&) = delete;

  krb::TKRBQuery SQLAP_L;
  krb::TKRBQuery SQLKonda4;
  rpt::TQuickRep QRTvkDirektBelegeA4{"QRTvkDirektBelegeA4"};

  // Prints the certificate of the cage; `on_empty` when the cage has no row.
  bool Drucken(const TCage& cage, const std::function<void()>& on_empty);

 private:
  void BuildBands();
  std::string show_[3];  // show name, organiser and period, read at the start of each run
};

class TFTvkDirektBelegeAL {
 public:
  TFTvkDirektBelegeAL();
  ~TFTvkDirektBelegeAL();
  TFTvkDirektBelegeAL(const TFTvkDirektBelegeAL&) = delete;
  TFTvkDirektBelegeAL& operator=(const TFTvkDirektBelegeAL&) = delete;

  krb::TKRBQuery SQLTvkBelege;
  krb::TKRBQuery SQLKonda1;
  rpt::TQuickRep QRTvkDirektBelegeAL{"QRTvkDirektBelegeAL"};

  // Prints the receipt of the buyer's animals not yet on a receipt; `on_empty` when none.
  bool Drucken(int buyer_number, const std::function<void()>& on_empty);

  // The totals of the last run: prices and net prices, unrounded.
  double FSumme = 0;
  double FSummeNetto = 0;

 private:
  void BuildBands();
  double rate_ = 0;
};

inline TFTvkDirektBelegeA4* FTvkDirektBelegeA4 = nullptr;
inline TFTvkDirektBelegeAL* FTvkDirektBelegeAL = nullptr;

}  // namespace kw
