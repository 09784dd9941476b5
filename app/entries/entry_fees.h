// The show's fees (the single KONDA1 row) and what an entry form is charged by them: the
// header's part (cost contribution, catalogue, the five counted further fees and the
// donations), the cage fee of a position and the fee of a championship entry.
//
// Amounts are single-precision euros, as the show file keeps them; totals are compared
// after rounding to cents.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/core/sql_executor.h"

namespace kw {

struct TGebuehren {
  float KAEFIG_DM = 0, VOLIERE_DM = 0, ZIERGEF_DM = 0, NEUZUCHT_DM = 0, UNKOSTEN_DM = 0,
        KATALOG_DM = 0, STAMM_DM = 0, EIER_DM = 0, JUG_KAEFIG_DM = 0, JUG_UNKOSTEN_DM = 0,
        JUG_KATALOG_DM = 0;
  std::array<float, 5> DIVK_DM{};
  float DEUTSCHM_DM = 0, LANDM_DM = 0, JUGM_DM = 0;
  // The captions of the five further fees (DIVK1_TEXT ... DIVK5_TEXT).
  std::array<std::string, 5> DIVK_TEXT;

  // The show charges championship fees: the championship window is part of a form.
  bool MitMeisterschaft() const { return DEUTSCHM_DM != 0 || LANDM_DM != 0 || JUGM_DM != 0; }
};

// The fees of the show file's KONDA1 row (all 0 without a row). Raises the engine's error.
TGebuehren ReadFees(TSqlExecutor& executor);

// What the header charges, by the fee-code table of the form.
struct THeaderCharge {
  float unkosten_dm = 0;
  float katalog_dm = 0;
  std::array<float, 5> divk_dm{};
  // Further fees, donations, cost contribution and catalogue: the header's part of the computed
  // total.
  float total = 0;
};

// `jugend`: the form's department is the youth group. `unkosten` and `katalog` are "J", "N" or "H".
THeaderCharge HeaderCharge(const TGebuehren& fees, bool jugend, const std::string& unkosten,
                           const std::string& katalog, const std::array<int, 5>& divk,
                           float stift_summe);

// The cage fee of a position: `typed` when the grid holds a fee, else by group (a group of new
// breeds, IsNewBreedGroup of the set-up's rules, pays the new-breed fee whatever its unit) and by
// the sign of the grid's "1,0j" column ("V", "Z", "S"/"P"/"L"/"A", "E"; "X" or empty for a single
// animal).
float CageFee(const TGebuehren& fees, int group, const std::string& first_sign, bool jugend,
              std::optional<float> typed = std::nullopt);

// The fee of a championship kind ("DM", "SM", "LM", "JM"); nothing for any other text.
std::optional<float> ChampionshipFee(const TGebuehren& fees, const std::string& art);

// The amount rounded to cents, a half away from zero (as the field routines round).
double Cents(double amount);

}  // namespace kw
