/*
 * Sorts animals into kinds and cage sizes, keeps the running counts of the show layout and fills
 * missing cage sizes. Row feeds all counters at once, and the group code and the size text are
 * classified independently of each other. FillCageSizes works on the table itself and does not
 * touch the counters.
 */
#include "app/catalogue/show_layout_counts.h"

#include <utility>

#include "app/catalogue/catalogue_order.h"
#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"

namespace kw {

// Codes are compared as text, which suits three-digit codes with leading zeros. "050" to "080" are
// Tauben, "600" has no kind and "601" is Ziergeflügel.
TKind KindOfGroup(const std::string& g) {
  if (g == "005" || g == "007") return kGrossgefluegel;
  if (g == "010" || g == "015") return kGaense;
  if (g == "020" || g == "025") return kEnten;
  if (g == "030" || g == "035") return kHuehner;
  if (g == "040" || g == "045") return kZwerghuehner;
  if (g > "049" && g < "081") return kTauben;
  if (g > "600") return kZiergefluegel;
  return kNoKind;
}

std::string CageSizeText(const std::string& kaefiggroesse, const std::string& first_sex) {
  if (first_sex == "V") return "Voliere";
  if (first_sex == "S" || first_sex == "P" || first_sex == "L" || first_sex == "A") return "Stamm";
  return kaefiggroesse;
}

TCageSize CageSizeOf(const std::string& t) {
  // The order must follow TCageSize, since the index becomes the enum value: "080" stands at 4,
  // which is k080.
  static const std::array<const char*, kSizes> texts = {"Voliere", "Stamm", "200", "100", "080",
                                                        "070",     "060",   "050", "040"};
  for (int i = 0; i < kSizes; ++i)
    if (t == texts[static_cast<std::size_t>(i)]) return static_cast<TCageSize>(i);
  return kNoSize;
}

void TShowLayoutCounts::Row(const std::string& gruppe, const std::string& sex, const std::string& size_text) {
  // Eggs leave here, so they enter neither the footers' counts nor cages_.
  if (sex == "E") {
    ++department_.eggs;
    ++show_.eggs;
    return;
  }
  ++sex_group_, ++colour_, ++breed_, ++group_;
  const TKind kind = KindOfGroup(gruppe);
  // An animal of no kind is missing from the totals but still counts in the footers and in cages_.
  if (kind != kNoKind) {
    ++department_.kinds[kind], ++show_.kinds[kind];
    ++department_.total, ++show_.total;
  }
  const TCageSize size = CageSizeOf(size_text);
  if (size != kNoSize) ++sizes_[size];
  ++cages_;
}

int FillCageSizes(TSqlExecutor& executor) {
  const auto first = executor.Query(kAliasShow, "select KAEFIGGROESSE from AUSPOS order by KEY1_AUSNR, KEY1_POSNR");
  // Only the first row decides; an empty table also returns 0.
  if (first.empty() || !cells::Text(first.front(), 0).empty()) return 0;
  const auto breeds = executor.Query(kAliasShow, "select distinct GRUPPE, RASSE from AUSPOS");
  std::vector<std::pair<TSqlRow, std::string>> sizes;
  for (const TSqlRow& b : breeds) {
    const auto found = executor.Query(
        kAliasBreeds, "select RASSE_KAEFIGGROESSE from RASSE where RASSE_KEY1_GRUPPE = :pagruppe and RASSE_KEY1_RASSE = :parasse",
        {{"pagruppe", b.at(0)}, {"parasse", b.at(1)}});
    // A breed without a standard gets an empty size.
    sizes.push_back({b, found.empty() ? std::string() : cells::Text(found.front(), 0)});
  }
  TTransactionGuard transaction(executor, kAliasShow);
  {
    const auto update =
        executor.Prepare(kAliasShow, "update AUSPOS set KAEFIGGROESSE = :k where GRUPPE = :g and RASSE = :r");
    for (const auto& [breed, size] : sizes) update->Execute({{"k", size}, {"g", breed.at(0)}, {"r", breed.at(1)}});
    transaction.Commit();
  }
  return static_cast<int>(sizes.size());
}

}  // namespace kw
