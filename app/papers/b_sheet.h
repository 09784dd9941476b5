// TFBBogen: "Druck des B-Bogens", the exhibitor's statement after the catalogue is made: one A4
// page per exhibitor (more when the animals need them) with address and bank data, every entered
// animal with position, cage, sex or kind, breed and colour, stand fee and sale price, the
// judging result when asked, the fees with the end sum, the use of the exhibitor's donations,
// the championship entries, the closing text and the catalogue voucher to cut off.
//
// While printing it reads the papers menu's CBBankdaten, CBmitIBAN, CBBewertung, CBVarText and
// CBGutschein. Amounts print exact to the cent; the end sum is summed in cents. The donations
// are read by the exhibitor's number, so an exhibitor without animals gets them listed too.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/papers/papers_rules.h"
#include "app/papers/papers_store.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

inline constexpr const char* kTextBlockBBogen = "C:\\ZRW\\Veradirad\\Vorlagen\\TBBBogen.txt";

class TFBBogen {
 public:
  explicit TFBBogen(TSqlExecutor& executor);
  ~TFBBogen();
  TFBBogen(const TFBBogen&) = delete;
  TFBBogen& operator=(const TFBBogen&) = delete;

  // One row per entered animal of each exhibitor of :paausnr_von to :paausnr_bis (an exhibitor
  // without animals gives one row with empty animal columns). Line 28 is the condition line.
  krb::TKRBQuery SQLBBogen;
  rpt::TQuickRep QRBBogen{"QRBBogen"};
  static constexpr int kConditionLine = 28;

  // The sheets of the range with `condition` in line 28; `on_empty` when nobody is found. The
  // closing text is loaded first when the menu asks for it, so a missing file raises the
  // platform's file error before anything is shown. True when shown or printed.
  bool Ausgeben(const TExhibitorRange& range, const std::string& condition, rpt::TReportOutput output,
                const std::function<void()>& on_empty);

  // The sex or kind text of the current animal.
  std::string FGeschlecht;

 private:
  void BuildBands();
  void Kopf();
  std::string Field(const std::string& name);

  TPapersStore store_;
  TPaperShowTexts texts_;
  std::map<int, std::vector<std::string>> donations_;
  std::map<int, std::vector<std::string>> championships_;
  int FSeite = 0;
  // The exhibitor's head is due: the page now starting is his first.
  bool kopf_offen_ = false;
  std::int64_t stand_fee_cents_ = 0;
  double FEndsumme = 0;
  int FSummePunkte = 0;
  bool FOhneRasse = false;
  std::string name_line_, iban_text_, bic_, country_;
  bool bank_data_ = true, with_iban_ = false, judged_ = false, closing_text_ = false, voucher_ = false;
};

inline TFBBogen* FBBogen = nullptr;

}  // namespace kw
