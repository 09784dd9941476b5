// The judging lists ("Bewertungsliste"): per judge the cages he judges in catalogue order under
// headings for breed, colour and sex/kind, each of his assignment blocks on a new page.
// TFPRListA4 prints on A4 ("DIN-A 4 Laser / Tintendrucker"), TFPRList on the continuous 12-inch
// form ("12 Zoll Nadeldrucker Endlos"); both lay out the report QRPRList in two columns.
#pragma once

#include <string>

#include "app/judges/print_rules.h"
#include "engine/components/query_component.h"
#include "platform/report/band_writer.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"
#include "platform/report/report_controls.h"

namespace kw {

class TFPRListA4 {
 public:
  TFPRListA4() : TFPRListA4(false) {}
  virtual ~TFPRListA4();
  TFPRListA4(const TFPRListA4&) = delete;
  TFPRListA4& operator=(const TFPRListA4&) = delete;

  krb::TKRBQuery SQLPRList;
  rpt::TQuickRep QRPRList{"QRPRList"};

  // The lists of the judges in the settings' name range; "keine Daten vorhanden" when none.
  bool Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output);

 protected:
  explicit TFPRListA4(bool continuous);

 private:
  void Build(bool continuous);
  // The keys (group, breed, colour, sex/kind) of the last block start and the four heading flags.
  std::string block_keys_[4];
  bool heading_[4] = {true, true, true, true};
  rpt::TQRLabel* sex_text_ = nullptr;
};

class TFPRList : public TFPRListA4 {
 public:
  TFPRList();
  ~TFPRList() override;
};

inline TFPRListA4* FPRListA4 = nullptr;
inline TFPRList* FPRList = nullptr;

// Layout units per millimetre and points per pixel, shared by the judges' print programs.
constexpr double PrintMm(double mm) { return mm * 96.0 / 25.4; }
constexpr double PrintPx(double px) { return px * 72.0 / 96.0; }
inline constexpr const char* kPrintSans = "Liberation Sans";
inline constexpr const char* kPrintMono = "Liberation Mono";

// The band writer of the print programs: positions in mm, Liberation Sans, a text line 1.2 times its
// size in pixels high.
const rpt::TBandWriter& PrintBands();

}  // namespace kw
