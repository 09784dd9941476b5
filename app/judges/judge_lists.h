// The lists over all judges: TFPRAnzTiere (QRPRAnzTiere), the animals and prizes per judge
// with the animals per breed, and TFPRVerzeichnis (QRPRVerzeichnis), the directory of the
// committed judges, which also writes the directory file "Schriftverkehr\PRVpfl.txt".
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "app/core/sql_executor.h"
#include "app/judges/judge_register.h"
#include "app/judges/print_rules.h"
#include "app/judges/prize_store.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"
#include "platform/report/report_controls.h"

namespace kw {

class TFPRAnzTiere {
 public:
  explicit TFPRAnzTiere(TSqlExecutor& executor);
  ~TFPRAnzTiere();
  TFPRAnzTiere(const TFPRAnzTiere&) = delete;
  TFPRAnzTiere& operator=(const TFPRAnzTiere&) = delete;

  krb::TKRBQuery SQLPRAnzTiere_L;
  rpt::TQuickRep QRPRAnzTiere{"QRPRAnzTiere"};

  // All judges; "keine Daten vorhanden" when the catalogue is empty.
  bool Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output);

 private:
  void JudgeBeforePrint();
  TSqlExecutor& executor_;
  bool without_breeds_ = false;
  int judge_ = 0, animals_ = 0, prizes_ = 0, breed_animals_ = 0;
  std::string prize_text_;
  // The judge's breeds by department, group and breed; every judge's slots and breeds, read once per run.
  std::set<std::tuple<std::string, std::string, std::string>> judged_breeds_;
  std::map<int, std::vector<TPrizeSlot>> slots_;
  std::map<int, std::vector<TJudgeBreed>> breeds_;
  std::unique_ptr<TAssignedJudgeIds> judge_ids_;  // prepared for the run
  rpt::TQRLabel *id_, *department_, *breed_count_, *animals_label_, *prizes_label_, *share_, *prize_text_label_;
};

inline TFPRAnzTiere* FPRAnzTiere = nullptr;

// The line of the directory file for a judge: eight fields, each followed by ";"; a field with
// ";", a double quote or a line break in double quotes with inner quotes doubled.
std::string DirectoryFileLine(const TJudge& judge, bool with_phone);

class TFPRVerzeichnis {
 public:
  explicit TFPRVerzeichnis(TSqlExecutor& executor);
  ~TFPRVerzeichnis();
  TFPRVerzeichnis(const TFPRVerzeichnis&) = delete;
  TFPRVerzeichnis& operator=(const TFPRVerzeichnis&) = delete;

  static constexpr const char* kFile = "C:\\ZRW\\Veradirad\\Schriftverkehr\\PRVpfl.txt";

  krb::TKRBQuery SQLPRV_L;
  rpt::TQuickRep QRPRVerzeichnis{"QRPRVerzeichnis"};

  // The committed judges by name or by animal count; "keine Daten vorhanden" when there are none.
  // The directory file is replaced when the run completes; a file that cannot be written gives a
  // message and leaves the older file as it was.
  bool Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output);

 private:
  void DetailBeforePrint();
  void WriteFile();
  TSqlExecutor& executor_;
  TJudgePrintSettings settings_;
  int number_ = 0;
  std::string file_;  // cp1252 lines of the run
  rpt::TQRLabel *number_label_, *line_, *count_, *blocks_, *title_number_, *title_count_;
  rpt::TQRChildBand* blocks_band_ = nullptr;
};

inline TFPRVerzeichnis* FPRVerzeichnis = nullptr;

}  // namespace kw
