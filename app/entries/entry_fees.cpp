/*
 * Loads the fee table of the show and works out what an entry owes from it. ReadFees fetches the
 * amounts once into a TGebuehren, and the charge functions then compute from that struct and their
 * arguments alone, without touching the database. HeaderCharge adds up the header amounts, while
 * CageFee and ChampionshipFee each pick a single fee. Cents brings an amount to two decimals.
 */
#include "app/entries/entry_fees.h"

#include "app/core/row_reader.h"
#include "app/setup/setup_rules.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/format.h"

namespace kw {
namespace {

constexpr TColumnList kFeeColumns(
    "KAEFIG_DM, VOLIERE_DM, ZIERGEF_DM, NEUZUCHT_DM, UNKOSTEN_DM, KATALOG_DM, STAMM_DM, EIER_DM, "
    "JUG_KAEFIG_DM, JUG_UNKOSTEN_DM, JUG_KATALOG_DM, DIVK1_DM, DIVK2_DM, DIVK3_DM, DIVK4_DM, "
    "DIVK5_DM, DEUTSCHM_DM, LANDM_DM, JUGM_DM, DIVK1_TEXT, DIVK2_TEXT, DIVK3_TEXT, DIVK4_TEXT, "
    "DIVK5_TEXT");

}  // namespace

TGebuehren ReadFees(TSqlExecutor& executor) {
  TGebuehren fees;
  const auto rows = executor.Query("DB", kFeeColumns.Select("KONDA1"));
  // Without a row the fees stay as constructed; with several, only the first counts.
  if (rows.empty()) return fees;
  const TRowReader r(kFeeColumns, rows.front());
  fees.KAEFIG_DM = r.Float("KAEFIG_DM");
  fees.VOLIERE_DM = r.Float("VOLIERE_DM");
  fees.ZIERGEF_DM = r.Float("ZIERGEF_DM");
  fees.NEUZUCHT_DM = r.Float("NEUZUCHT_DM");
  fees.UNKOSTEN_DM = r.Float("UNKOSTEN_DM");
  fees.KATALOG_DM = r.Float("KATALOG_DM");
  fees.STAMM_DM = r.Float("STAMM_DM");
  fees.EIER_DM = r.Float("EIER_DM");
  fees.JUG_KAEFIG_DM = r.Float("JUG_KAEFIG_DM");
  fees.JUG_UNKOSTEN_DM = r.Float("JUG_UNKOSTEN_DM");
  fees.JUG_KATALOG_DM = r.Float("JUG_KATALOG_DM");
  // The array counts from 0 and the columns from 1, so DIVK_DM[0] comes from DIVK1_DM.
  for (std::size_t i = 0; i < fees.DIVK_DM.size(); ++i) {
    const std::string divk = "DIVK" + std::to_string(i + 1);
    fees.DIVK_DM[i] = r.Float(divk + "_DM");
    fees.DIVK_TEXT[i] = r.Raw(divk + "_TEXT");
  }
  fees.DEUTSCHM_DM = r.Float("DEUTSCHM_DM");
  fees.LANDM_DM = r.Float("LANDM_DM");
  fees.JUGM_DM = r.Float("JUGM_DM");
  return fees;
}

// With fees 1.00 and 1.50, counts 2 and 1 give 3.50; donations of 10 make 13.50, and youth rates
// of 3.00 and 4.00 under "J" bring the total to 20.50.
THeaderCharge HeaderCharge(const TGebuehren& fees, bool jugend, const std::string& unkosten,
                           const std::string& katalog, const std::array<int, 5>& divk,
                           float stift_summe) {
  THeaderCharge charge;
  charge.total = 0;
  for (std::size_t i = 0; i < divk.size(); ++i) {
    charge.divk_dm[i] = static_cast<float>(divk[i]) * fees.DIVK_DM[i];
    charge.total += charge.divk_dm[i];
  }
  charge.total += stift_summe;
  // "H" charges a flat 10 for youth and adults alike; only "J" uses the fee table.
  if (unkosten == "J")
    charge.unkosten_dm = jugend ? fees.JUG_UNKOSTEN_DM : fees.UNKOSTEN_DM;
  else if (unkosten == "H")
    charge.unkosten_dm = 10.0f;
  charge.total += charge.unkosten_dm;
  if (katalog == "J") charge.katalog_dm = jugend ? fees.JUG_KATALOG_DM : fees.KATALOG_DM;
  charge.total += charge.katalog_dm;
  return charge;
}

bool IsNewBreedGroup(int group) {
  return group == 7 || group == 15 || group == 25 || group == 35 || group == 45 ||
         (group >= 70 && group <= 80);
}

float CageFee(const TGebuehren& fees, int group, const std::string& first_sign, bool jugend,
              std::optional<float> typed) {
  // A typed fee overrides every rule below, even when it is 0.
  if (typed) return *typed;
  // The group is tested as three-digit text, 7 becoming "007", hence the range limit. This
  // precedes the signs, so a new breed with sign "V" pays NEUZUCHT_DM, not VOLIERE_DM.
  if (group >= 0 && group <= 999 && IsNewBreedGroup(rtl::Format("%3.3d", {group})))
    return fees.NEUZUCHT_DM;
  if (first_sign == "V") return fees.VOLIERE_DM;
  if (first_sign == "Z") return fees.ZIERGEF_DM;
  if (first_sign == "S" || first_sign == "P" || first_sign == "L" || first_sign == "A")
    return fees.STAMM_DM;
  if (first_sign == "E") return fees.EIER_DM;
  // Youth rates apply only here, after no group or sign has matched.
  return jugend ? fees.JUG_KAEFIG_DM : fees.KAEFIG_DM;
}

std::optional<float> ChampionshipFee(const TGebuehren& fees, const std::string& art) {
  if (art == "DM" || art == "SM") return fees.DEUTSCHM_DM;
  if (art == "LM") return fees.LANDM_DM;
  if (art == "JM") return fees.JUGM_DM;
  // No value means an unknown kind, which differs from a fee of 0.
  return std::nullopt;
}

// A float 0.1 widened to double is about 0.1000000015; the text "0.10" turns it back into 0.1.
double Cents(double amount) {
  // Through the decimal form, as the field routines round.
  return rtl::StrToFloat(rtl::FloatToStrF(amount, rtl::ffFixed, 15, 2));
}

}  // namespace kw
