// The contents list of the catalogue: INHALTVERZ built from the cages in number order (one entry
// per run of consecutive cages of one department, group and breed), the report TFInhaltVerz
// ("Inhaltverzeichnis nach Rassen") that prints it and writes "Schriftverkehr\Inhaltverz.txt"
// for the word processor, and the count of positions per breed and colour TFQR_InhaltverzFarbe.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

// One entry of the contents list.
struct TInhaltverzEintrag {
  int zaehler = 0;
  std::string rassetext, kaefiggroesse;
  int kaefig_von = 0, kaefig_bis = 0, anzahl = 0;
};

// Deletes and refills INHALTVERZ in one transaction (a failure keeps the previous list and
// raises); adds IHV_KAEFIGGROESSE when the table lacks it. `progress` learns each entry's breed
// text as it is written. Returns the entries written.
std::vector<TInhaltverzEintrag> InhaltverzAufbauen(TSqlExecutor& executor,
                                                   const std::function<void(const std::string&)>& progress);

// A text file written in cp1252 with CR LF under a temporary name beside its target and renamed
// over it by Fertig(); until then the previous file stays whole, and a writer given up removes
// its temporary file.
class TAnsiTextDatei {
 public:
  TAnsiTextDatei() = default;
  ~TAnsiTextDatei();
  TAnsiTextDatei(const TAnsiTextDatei&) = delete;
  TAnsiTextDatei& operator=(const TAnsiTextDatei&) = delete;

  // `path` is a program path ("C:\ZRW\..."). Raises rtl::Exception naming the file when it
  // cannot be created or written.
  void Oeffnen(const std::string& path);
  void Zeile(const std::string& utf8);
  void Fertig();
  void Aufgeben();
  bool Offen() const { return file_ != nullptr; }

 private:
  void Fehler();
  std::FILE* file_ = nullptr;
  std::string target_, temp_;
};

// A field of the contents file: enclosed in double quotes, inner quotes doubled, when it holds
// ";" or a double quote; otherwise as it stands.
std::string InhaltverzFeld(const std::string& text);

class TFInhaltVerz {
 public:
  explicit TFInhaltVerz(TSqlExecutor& executor);
  ~TFInhaltVerz();
  TFInhaltVerz(const TFInhaltVerz&) = delete;
  TFInhaltVerz& operator=(const TFInhaltVerz&) = delete;

  static constexpr const char* kCaption = "Inhaltverzeichnis nach Rassen";
  static constexpr const char* kDatei = "C:\\ZRW\\Veradirad\\Schriftverkehr\\Inhaltverz.txt";

  krb::TKRBQuery SQLInhaltVerz;
  rpt::TQuickRep QRInhaltVerz{"QRInhaltVerz"};

  // By breed name (or by cage number), previews or prints; with no row `on_empty` runs.
  bool Ausgeben(bool nach_kaefig, rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  void BuildBands();
  TAnsiTextDatei FDatei;
  int FSeite = 0;
  std::string beginn_;
};

class TFQR_InhaltverzFarbe {
 public:
  TFQR_InhaltverzFarbe();
  ~TFQR_InhaltverzFarbe();
  TFQR_InhaltverzFarbe(const TFQR_InhaltverzFarbe&) = delete;
  TFQR_InhaltverzFarbe& operator=(const TFQR_InhaltverzFarbe&) = delete;

  krb::TKRBQuery SQLAUP_L;
  rpt::TQuickRep QRInhaltverzFarbe{"QRInhaltverzFarbe"};

  bool Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  void BuildBands();
  int breed_count_ = 0, colour_count_ = 0;
  bool nur_rasse_ = false;
};

inline TFInhaltVerz* FInhaltVerz = nullptr;
inline TFQR_InhaltverzFarbe* FQR_InhaltverzFarbe = nullptr;

}  // namespace kw
