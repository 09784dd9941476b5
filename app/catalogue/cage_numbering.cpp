#include "app/catalogue/cage_numbering.h"

#include <algorithm>
#include <set>

#include "app/core/schema_upgrade.h"

namespace kw {

bool TCageRange::IsWholeShow() const {
  const TCageRange whole;
  return abt_von == whole.abt_von && abt_bis == whole.abt_bis && gruppe_von == whole.gruppe_von &&
         gruppe_bis == whole.gruppe_bis && rasse_von == whole.rasse_von && rasse_bis == whole.rasse_bis &&
         farbe_von == whole.farbe_von && farbe_bis == whole.farbe_bis;
}

bool TCageNumbering::IsNumbered() {
  const auto rows = executor_.Query(kAliasShow, "select KATALOGISIERT from KONDA1");
  return !rows.empty() && TextCell(rows.front(), 0) == "J";
}

TNumberingPlan TCageNumbering::Plan(const TCageRange& range, int start) {
  TNumberingPlan plan;
  plan.start = start;
  plan.whole_show = range.IsWholeShow();
  const TSqlParams box = {{"paabt_von", range.abt_von},       {"paabt_bis", range.abt_bis},
                          {"pagruppe_von", range.gruppe_von}, {"pagruppe_bis", range.gruppe_bis},
                          {"parasse_von", range.rasse_von},   {"parasse_bis", range.rasse_bis},
                          {"pafarbe_von", range.farbe_von},   {"pafarbe_bis", range.farbe_bis},
                          {"pageschlecht_von", "1"},          {"pageschlecht_bis", "Z"}};
  const auto rows = executor_.Query(
      kAliasShow,
      std::string("select KEY1_AUSNR, KEY1_POSNR from AUSPOS where KEY2_ABT >= :paabt_von and KEY2_GRUPPE >= "
                  ":pagruppe_von and KEY2_RASSE >= :parasse_von and KEY2_FARBE >= :pafarbe_von and "
                  "KEY2_GESCHLECHT >= :pageschlecht_von and KEY2_ABT <= :paabt_bis and KEY2_GRUPPE <= "
                  ":pagruppe_bis and KEY2_RASSE <= :parasse_bis and KEY2_FARBE <= :pafarbe_bis and "
                  "KEY2_GESCHLECHT <= :pageschlecht_bis order by ") +
          kCatalogueOrder,
      box);
  plan.rows.reserve(rows.size());
  for (const TSqlRow& r : rows) plan.rows.push_back({IntCell(r, 0), IntCell(r, 1)});

  const auto total = executor_.Query(kAliasShow, "select count(*) as ANZAHL from AUSPOS");
  plan.left_out = (total.empty() ? 0 : IntCell(total.front(), 0)) - static_cast<int>(plan.rows.size());
  if (!plan.rows.empty()) {
    const int last = start - 1 + static_cast<int>(plan.rows.size());
    const std::set<TRowKey> inside(plan.rows.begin(), plan.rows.end());
    for (const TSqlRow& r :
         executor_.Query(kAliasShow,
                         "select KEY1_AUSNR, KEY1_POSNR from AUSPOS where KEY3_KAEFIGNR between :von and :bis",
                         {{"von", std::to_string(start)}, {"bis", std::to_string(last)}}))
      if (!inside.count({IntCell(r, 0), IntCell(r, 1)})) ++plan.collisions;
  }
  return plan;
}

void TCageNumbering::Write(const TNumberingPlan& plan, const TProgress::TSink& progress) {
  TProgress shown(progress);
  TTransactionGuard transaction(executor_, kAliasShow);
  {
    const auto update = executor_.Prepare(
        kAliasShow,
        "update AUSPOS set KEY3_KAEFIGNR = :nr, KEY3_KAEFIGALPHA = ' ' where KEY1_AUSNR = :ausnr and KEY1_POSNR = :posnr");
    int number = plan.start - 1;
    for (const TRowKey& row : plan.rows) {
      ++number;
      update->Execute({{"nr", std::to_string(number)},
                       {"ausnr", std::to_string(row.ausnr)},
                       {"posnr", std::to_string(row.posnr)}});
      shown.Step([&] { return std::to_string(number); });
    }
    executor_.Execute(kAliasShow, "update KONDA1 set KATALOGISIERT = 'J'");
    transaction.Commit();
    if (!plan.rows.empty()) shown.Finish(std::to_string(number));
  }
}

}  // namespace kw
