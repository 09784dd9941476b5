/*
 * Hands the special clubs' table and columns to the shared club search, and keeps the global
 * pointer on the first window until that one goes.
 */
#include "app/masterdata/special_club_search.h"

#include "app/core/schema_upgrade.h"

namespace kw {

TFStamm_VereinSuchen::TFStamm_VereinSuchen()
    : TClubSearchWindow("FStamm_VereinSuchen", "Sonder-Verein suchen",
                        {kAliasJudges, "SONDERVEREIN", "SOV_ID", "SOV_VEREINNAME", true, true}) {
  if (!FStamm_VereinSuchen) FStamm_VereinSuchen = this;
}

TFStamm_VereinSuchen::~TFStamm_VereinSuchen() {
  if (FStamm_VereinSuchen == this) FStamm_VereinSuchen = nullptr;
}

}  // namespace kw
