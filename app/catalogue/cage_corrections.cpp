#include "app/catalogue/cage_corrections.h"

#include "app/core/schema_upgrade.h"

namespace kw {

std::optional<TCageAnimal> TCageSwap::Load(int kaefignr) {
  const auto rows = executor_.Query(kAliasShow,
                                    "select KEY1_AUSNR, KEY1_POSNR, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, NAME, KEY2_RASSE, "
                                    "KEY2_FARBE, KEY2_GESCHLECHT, PR_NAME from AUSPOS where KEY3_KAEFIGNR = :nr "
                                    "order by KEY3_KAEFIGALPHA, KEY1_AUSNR, KEY1_POSNR",
                                    {{"nr", std::to_string(kaefignr)}});
  if (rows.empty()) return std::nullopt;
  const TSqlRow* chosen = &rows.front();
  for (const TSqlRow& r : rows)
    if (TextCell(r, 3).empty()) {
      chosen = &r;
      break;
    }
  const TSqlRow& r = *chosen;
  return TCageAnimal{{IntCell(r, 0), IntCell(r, 1)}, IntCell(r, 2),  TextCell(r, 3), TextCell(r, 4),
                     TextCell(r, 5),                 TextCell(r, 6), TextCell(r, 7), r.at(8)};
}

bool TCageSwap::Compatible(const TCageAnimal& first, const TCageAnimal& second) {
  return first.rasse == second.rasse && first.farbe == second.farbe && first.geschlecht == second.geschlecht;
}

void TCageSwap::Swap(const TCageAnimal& first, const TCageAnimal& second) {
  TTransactionGuard transaction(executor_, kAliasShow);
  {
    const auto update = executor_.Prepare(
        kAliasShow, "update AUSPOS set KEY3_KAEFIGNR = :nr, PR_NAME = :pr where KEY1_AUSNR = :ausnr and KEY1_POSNR = :posnr");
    update->Execute({{"nr", std::to_string(second.kaefignr)},
                     {"pr", second.pr_name},
                     {"ausnr", std::to_string(first.key.ausnr)},
                     {"posnr", std::to_string(first.key.posnr)}});
    update->Execute({{"nr", std::to_string(first.kaefignr)},
                     {"pr", first.pr_name},
                     {"ausnr", std::to_string(second.key.ausnr)},
                     {"posnr", std::to_string(second.key.posnr)}});
    transaction.Commit();
  }
}

int TManualNumbers::HighestCage() {
  const auto rows = executor_.Query(kAliasShow, "select max(KEY3_KAEFIGNR) as KAEFIGNR_MAX from AUSPOS");
  return rows.empty() ? 0 : IntCell(rows.front(), 0);
}

TManualForm TManualNumbers::Load(int ausnr) {
  TManualForm form;
  for (const TSqlRow& r : executor_.Query(kAliasShow,
                                          "select KEY1_POSNR, GRUPPE, RASSE, FARBE, KEY2_GESCHLECHT, KEY3_KAEFIGNR, "
                                          "KEY3_KAEFIGALPHA, NAME from AUSPOS where KEY1_AUSNR = :dbausnr order by KEY1_POSNR",
                                          {{"dbausnr", std::to_string(ausnr)}})) {
    form.rows.push_back({IntCell(r, 0), TextCell(r, 1), TextCell(r, 2), TextCell(r, 3), TextCell(r, 4), IntCell(r, 5),
                         TextCell(r, 6)});
    form.name = TextCell(r, 7);
  }
  return form;
}

void TManualNumbers::Write(int ausnr, const std::vector<TManualEntry>& entries) {
  TTransactionGuard transaction(executor_, kAliasShow);
  {
    const std::string where = " where KEY1_AUSNR = :ausnr and KEY1_POSNR = :posnr";
    const auto number_only = executor_.Prepare(kAliasShow, "update AUSPOS set KEY3_KAEFIGNR = :nr" + where);
    const auto with_letter =
        executor_.Prepare(kAliasShow, "update AUSPOS set KEY3_KAEFIGNR = :nr, KEY3_KAEFIGALPHA = :alpha" + where);
    for (const TManualEntry& e : entries) {
      TSqlParams params = {{"nr", std::to_string(e.kaefignr)},
                           {"ausnr", std::to_string(ausnr)},
                           {"posnr", std::to_string(e.posnr)}};
      if (e.alpha.empty()) {
        number_only->Execute(params);
      } else {
        params.push_back({"alpha", e.alpha});
        with_letter->Execute(params);
      }
    }
    transaction.Commit();
  }
}

}  // namespace kw
