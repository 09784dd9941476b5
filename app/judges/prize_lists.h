// The prize papers per judge: TFQR_PRPreise (QRPRPreise), the sheet of the prizes a judge has to
// award with his breeds and colours, and TFQR_PRPVListe (QRPRPVListe), the distribution list on
// which he documents which cage received which prize, with its variant TFQR_PRPVListeKolmsee.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/judges/print_rules.h"
#include "app/judges/prize_store.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"
#include "platform/report/report_controls.h"

namespace kw {

// The show's name as the main window shows it (empty without one).
std::string ShowTitle();

class TFQR_PRPreise {
 public:
  explicit TFQR_PRPreise(TSqlExecutor& executor);
  ~TFQR_PRPreise();
  TFQR_PRPreise(const TFQR_PRPreise&) = delete;
  TFQR_PRPreise& operator=(const TFQR_PRPreise&) = delete;

  krb::TKRBQuery SQLPRP_L;
  rpt::TQuickRep QRPRPreise{"QRPRPreise"};

  // The sheets of the judges in the settings' name range; the note when none has prizes.
  bool Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output);

 private:
  TSqlExecutor& executor_;
  std::map<int, std::vector<TJudgeBreed>> breeds_;  // read once per run
  rpt::TQRLabel *show_, *total_, *number_, *bis_, *number_to_;
  rpt::TQRMemo* breeds_memo_;
};

inline TFQR_PRPreise* FQR_PRPreise = nullptr;

class TFQR_PRPVListe {
 public:
  explicit TFQR_PRPVListe(TSqlExecutor& executor);
  ~TFQR_PRPVListe();
  TFQR_PRPVListe(const TFQR_PRPVListe&) = delete;
  TFQR_PRPVListe& operator=(const TFQR_PRPVListe&) = delete;

  krb::TKRBQuery SQLPRV_L;
  rpt::TQuickRep QRPRPVListe{"QRPRPVListe"};

  // The lists of the committed judges in the settings' name range.
  bool Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output);

 private:
  // One page layout: GP slots (12 on the judge's band and 12 on the continuation, or 24 on a
  // further page) and the 51 detail slots.
  struct TSlots {
    std::vector<rpt::TQRLabel*> general, detail;
  };
  void AddGeneralBlock(rpt::TQRCustomBand& band, std::vector<rpt::TQRLabel*>& slots, int first, double top_mm);
  void AddDetailBlock(rpt::TQRCustomBand& band, std::vector<rpt::TQRLabel*>& slots, const std::string& prefix,
                      double top_mm);
  // Adds further-page bands until `pages` pages fit.
  void EnsurePages(std::size_t pages);
  static void Fill(std::vector<rpt::TQRLabel*>& slots, const std::string* texts, std::size_t count);

  TSqlExecutor& executor_;
  std::map<int, std::vector<TPrizeSlot>> lines_;  // every judge's designated lines, read once per run
  std::vector<TDistributionPage> pages_;
  std::vector<rpt::TQRLabel*> first_general_, continuation_general_, first_detail_;
  std::vector<TSlots> further_;
  std::size_t started_page_ = 0;  // the judge's page whose first band has printed
  rpt::TQRCustomBand* last_band_ = nullptr;
  rpt::TQRLabel* judge_label_ = nullptr;
};

inline TFQR_PRPVListe* FQR_PRPVListe = nullptr;

class TFQR_PRPVListeKolmsee {
 public:
  explicit TFQR_PRPVListeKolmsee(TSqlExecutor& executor);
  ~TFQR_PRPVListeKolmsee();
  TFQR_PRPVListeKolmsee(const TFQR_PRPVListeKolmsee&) = delete;
  TFQR_PRPVListeKolmsee& operator=(const TFQR_PRPVListeKolmsee&) = delete;

  krb::TKRBQuery SQLPRV_L;
  rpt::TQuickRep QRPRPVListeKolmsee{"QRPRPVListeKolmsee"};

  // The lists of the committed judges in the settings' name range; prizes beyond a block's slots
  // continue on further pages.
  bool Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output);

 private:
  // The slots of one page: the general block and the E and Z blocks.
  struct TSlots {
    std::array<rpt::TQRLabel*, 7> general{}, general_text{};
    std::array<rpt::TQRLabel*, 10> honour{};
    std::array<rpt::TQRLabel*, 20> extra{};
    void Fill(const TDistributionVariant& page) const;
  };
  static void AddGeneralBlock(rpt::TQRCustomBand& band, TSlots& slots, const std::string& prefix, double top_mm);
  static void AddPrizeBlock(rpt::TQRCustomBand& band, TSlots& slots, const std::string& prefix, double top_mm);
  // Adds further-page bands until `pages` pages fit.
  void EnsurePages(std::size_t pages);

  TSqlExecutor& executor_;
  std::map<int, std::vector<TJudgeBreed>> breeds_;
  std::map<int, std::vector<TPrizeSlot>> lines_;  // read once per run
  std::vector<TDistributionVariant> pages_;        // the current judge's
  rpt::TQRLabel* total_;
  rpt::TQRMemo* breeds_memo_;
  TSlots first_;
  std::vector<TSlots> further_;
  rpt::TQRCustomBand* last_band_ = nullptr;
};

inline TFQR_PRPVListeKolmsee* FQR_PRPVListeKolmsee = nullptr;

}  // namespace kw
