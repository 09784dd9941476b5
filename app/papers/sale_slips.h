// The sales menu's reports (A4 portrait): TFTvkBelege, one sale slip per animal for sale with
// its receipt part; TFTVKBelegeNeutral, blank slips, one per animal in the cage range; and
// TFTvkListe, the list of animals for sale or sold with an optional sum line.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

// The cage range of the slip buttons: "bis" 0 takes "von"; "von" 0 means every cage.
// Raises rtl::EConvertError for a text that is no integer.
std::pair<int, int> SlipRange(const std::string& von, const std::string& bis);

class TFTvkBelege {
 public:
  // `neutral`: the blank slips (every animal in the range, nothing but the show filled in).
  explicit TFTvkBelege(bool neutral = false);
  ~TFTvkBelege();
  TFTvkBelege(const TFTvkBelege&) = delete;
  TFTvkBelege& operator=(const TFTvkBelege&) = delete;

  krb::TKRBQuery SQLTvkBelege;
  krb::TKRBQuery SQLKonda1;
  krb::TKRBQuery SQLKonda4;
  rpt::TQuickRep QRTvkBelege;

  bool Ausgeben(std::pair<int, int> range, rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  void BuildBands();
  bool neutral_;
  double rate_ = 0;
  std::string show_[3];
};

class TFTvkListe {
 public:
  TFTvkListe();
  ~TFTvkListe();
  TFTvkListe(const TFTvkListe&) = delete;
  TFTvkListe& operator=(const TFTvkListe&) = delete;

  krb::TKRBQuery SQLTvkListe;
  krb::TKRBQuery SQLKonda1;
  krb::TKRBQuery SQLKonda4;
  rpt::TQuickRep QRTvkListe{"QRTvkListe"};

  struct TOptions {
    bool sold_only = false;
    bool by_breed = false;    // else by cage
    bool with_sum = false;
    bool with_cage = false;
  };
  bool Ausgeben(const TOptions& options, rpt::TReportOutput output, const std::function<void()>& on_empty);

  // The totals of the last run, unrounded.
  double FSumme = 0, FProvision = 0, FNetto = 0;

 private:
  void BuildBands();
  TOptions options_;
  double rate_ = 0;
  int running_ = 0;
  std::string show_[3];
};

inline TFTvkBelege* FTvkBelege = nullptr;
inline TFTvkBelege* FTVKBelegeNeutral = nullptr;
inline TFTvkListe* FTvkListe = nullptr;

}  // namespace kw
