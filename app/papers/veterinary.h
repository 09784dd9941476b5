// TFVeterinaer: the veterinary certificate ("Tierärztliche Bescheinigung", report
// QRVeterinaerBesch): one page per exhibitor with the number of males and females per breed and
// colour (VetCount) and the total, for the veterinarian to stamp and sign. While printing it
// reads the papers menu's EdVetName1 to EdVetName4, EdVetDatum and EdAusstOrt.
#pragma once

#include <functional>
#include <string>

#include "app/papers/papers_rules.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

class TFVeterinaer {
 public:
  TFVeterinaer();
  ~TFVeterinaer();
  TFVeterinaer(const TFVeterinaer&) = delete;
  TFVeterinaer& operator=(const TFVeterinaer&) = delete;

  krb::TKRBQuery SQLVetBesch;
  rpt::TQuickRep QRVeterinaerBesch{"QRVeterinaerBesch"};

  bool Ausgeben(const TExhibitorRange& range, rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  void BuildBands();
  std::string Field(const std::string& name);
  std::string MenuText(int which);

  int FAnzahl10 = 0;
  int FAnzahl01 = 0;
  int FAnzahlGesamt = 0;
};

inline TFVeterinaer* FVeterinaer = nullptr;

}  // namespace kw
