// The lists of the donated prizes, started from the prize table window ("Vorschau", "Druck"):
// TFQR_Spendlist, one list of all donations in a chosen order (optionally only those not yet
// given out in full, with their counts); TFQR_SpendlistSOV, the special clubs' donations grouped
// by club; TFQR_SpendlistAussteller, the donations of one kind of donor grouped by donor, used for
// the institutions and patrons and for the exhibitors. The two donor lists run in two columns.
//
// Every page of every list carries "Seite n", counted from 1 in each run; the exhibitors' list
// heads each initial letter once per run, and a donor without a name gets no letter heading.
#pragma once

#include <functional>
#include <string>

#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

class TFQR_Spendlist {
 public:
  TFQR_Spendlist();
  ~TFQR_Spendlist();
  TFQR_Spendlist(const TFQR_Spendlist&) = delete;
  TFQR_Spendlist& operator=(const TFQR_Spendlist&) = delete;

  krb::TKRBQuery QSpendlist;
  krb::TKRBQuery QHoechsteNr;
  rpt::TQuickRep QRSpendlist{"QRSpendlist"};
  // Show the counts under each donation ("nur die noch nicht vergebenen").
  bool FNichtVergeben = false;

  // Runs the list over `select`; `on_empty` when it finds nothing. True when shown or printed.
  bool Ausgeben(const std::string& select, rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  void BuildBands();
  bool show_numbers_ = true;
};

class TFQR_SpendlistSOV {
 public:
  TFQR_SpendlistSOV();
  ~TFQR_SpendlistSOV();
  TFQR_SpendlistSOV(const TFQR_SpendlistSOV&) = delete;
  TFQR_SpendlistSOV& operator=(const TFQR_SpendlistSOV&) = delete;

  krb::TKRBQuery QSpendlistSOV;
  rpt::TQuickRep QRSpendlistSOV{"QRSpendlistSOV"};

  bool Ausgeben(bool by_club_number, rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  void BuildBands();
};

class TFQR_SpendlistAussteller {
 public:
  TFQR_SpendlistAussteller();
  ~TFQR_SpendlistAussteller();
  TFQR_SpendlistAussteller(const TFQR_SpendlistAussteller&) = delete;
  TFQR_SpendlistAussteller& operator=(const TFQR_SpendlistAussteller&) = delete;

  krb::TKRBQuery QSpendlistAussteller;
  krb::TKRBQuery QAuskopf;
  rpt::TQuickRep QRSpendlistAussteller{"QRSpendlistAussteller"};
  // The heading, set before each run.
  std::string FUeberschrift;

  // The patrons' list (exhibitors == false) or the exhibitors' list.
  bool Ausgeben(bool exhibitors, rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  void BuildBands();
  bool exhibitors_ = false;
  std::string letter_;
};

inline TFQR_Spendlist* FQR_Spendlist = nullptr;
inline TFQR_SpendlistSOV* FQR_SpendlistSOV = nullptr;
inline TFQR_SpendlistAussteller* FQR_SpendlistAussteller = nullptr;

enum class TDonationOrder { kName, kNumber, kExhibitor, kText };

struct TDonationListChoice {
  rpt::TReportOutput output = rpt::TReportOutput::kPreview;
  TDonationOrder order = TDonationOrder::kName;
  // The three lists by kind of donor instead of the one list.
  bool by_donor_kind = false;
  bool only_open = false;
  bool clubs_by_number = false;
};

// Runs the one list or the three lists, each by itself; `tell` shows an empty list's message
// and the run goes on with the next list.
void RunDonationLists(const TDonationListChoice& choice, const std::function<void(const std::string&)>& tell);

}  // namespace kw
