// TFStamm_VereinSuchen: "Sonder-Verein suchen", the pick list of the special clubs (table
// SONDERVEREIN of the judges' file), listed in full as it opens; see club_search.h.
#pragma once

#include "app/masterdata/club_search.h"

namespace kw {

class TFStamm_VereinSuchen : public TClubSearchWindow {
 public:
  TFStamm_VereinSuchen();
  ~TFStamm_VereinSuchen() override;
  const char* ClassName() const override { return "TFStamm_VereinSuchen"; }

  // The chosen SOV_ID; 0 after "Abbrechen".
  int FSovId = 0;

 protected:
  void SetResult(int number) override { FSovId = number; }
};

inline TFStamm_VereinSuchen* FStamm_VereinSuchen = nullptr;

}  // namespace kw
