// TFRasseVerz: "Rasseverzeichnis drucken", the directory of groups, breeds and colours (A4
// portrait). The master-data menu chooses the group range and whether the colour lines print,
// and asks for the preview or the printout.
//
// Bands: the page header "Rasse-Verzeichnis" with the page number and the column "Käfiggröße";
// a header per group (name and key); a header per breed (name, cage size, breed key); a line per
// colour (name and the three keys), left out when only the breeds are wanted.
#pragma once

#include <functional>
#include <string>

#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

class TFRasseVerz {
 public:
  TFRasseVerz();
  ~TFRasseVerz();
  TFRasseVerz(const TFRasseVerz&) = delete;
  TFRasseVerz& operator=(const TFRasseVerz&) = delete;

  // Every colour whose group lies between :pagruppe_von and :pagruppe_bis, with its breed and
  // group, by group, breed and colour key (on the breed file, DBRAS).
  krb::TKRBQuery QRasseVerz;
  rpt::TQuickRep QRRasseVerz{"QRRasseVerz"};

  // True: the directory lists groups and breeds only.
  bool FNurRasse = false;

  // Opens the directory of the groups `von` to `bis` and previews or prints it; with no row
  // `on_empty` runs and nothing is shown. The query is closed afterwards. Raises the engine's
  // error; true when the report was shown or printed.
  bool Ausgeben(const std::string& von, const std::string& bis, rpt::TReportOutput output,
                const std::function<void()>& on_empty);

 private:
  void BuildBands();
};

inline TFRasseVerz* FRasseVerz = nullptr;

}  // namespace kw
