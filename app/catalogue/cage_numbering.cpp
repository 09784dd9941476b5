#include "app/catalogue/cage_numbering.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <unordered_map>

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace kw {

bool TNumberingRange::IsWholeShow() const {
  const TNumberingRange whole;
  return abt_von == whole.abt_von && abt_bis == whole.abt_bis && gruppe_von == whole.gruppe_von &&
         gruppe_bis == whole.gruppe_bis && rasse_von == whole.rasse_von && rasse_bis == whole.rasse_bis &&
         farbe_von == whole.farbe_von && farbe_bis == whole.farbe_bis;
}

std::optional<std::string> StartProblem(int start) {
  if (start < 1) return rtl::Format("Käfig-Nummer %d ist nicht erlaubt", {start});
  return std::nullopt;
}

std::optional<std::string> TNumberingPlan::Problem() const {
  if (auto problem = StartProblem(start)) return problem;
  if (static_cast<std::int64_t>(start) - 1 + static_cast<std::int64_t>(rows.size()) >
      std::numeric_limits<std::int32_t>::max())
    return rtl::Format("Mit Beginn bei Käfig-Nr %d wäre die letzte Käfig-Nummer zu groß", {start});
  if (!whole_show && rows.empty()) return std::string("Im ausgewählten Teil der Ausstellung liegt kein Tier");
  return std::nullopt;
}

bool TCageNumbering::IsNumbered() {
  const auto rows = executor_.Query(kAliasShow, "select KATALOGISIERT from KONDA1");
  return !rows.empty() && cells::Text(rows.front(), 0) == "J";
}

bool TCageNumbering::TakeLock() {
  TTransactionGuard transaction(executor_, kAliasShow);
  // A read inside a transaction does not keep another workplace's transaction out; its first
  // write does, until it ends. So the row is written first, unchanged, and read afterwards: a
  // workplace that pressed at the same moment waits here until the other one has committed
  // its "J", and then reads it.
  executor_.Execute(kAliasShow, "update KONDA1 set KATALOGISIERT = KATALOGISIERT");
  if (IsNumbered()) return false;
  executor_.Execute(kAliasShow, "update KONDA1 set KATALOGISIERT = 'J'");
  transaction.Commit();
  return true;
}

void TCageNumbering::GiveLockBack() {
  TTransactionGuard transaction(executor_, kAliasShow);
  executor_.Execute(kAliasShow, "update KONDA1 set KATALOGISIERT = 'N'");
  transaction.Commit();
}

TNumberingLock::~TNumberingLock() {
  if (!taken_ || kept_) return;
  try {
    numbering_.GiveLockBack();
  } catch (...) {
    // The lock stays set; the fees and control-data window sets it back by hand.
  }
}

TNumberingPlan TCageNumbering::Plan(const TNumberingRange& range, int start) {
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
  for (const TSqlRow& r : rows) plan.rows.push_back({cells::Int(r, 0), cells::Int(r, 1)});

  const auto total = executor_.Query(kAliasShow, "select count(*) as ANZAHL from AUSPOS");
  plan.left_out = (total.empty() ? 0 : cells::Int(total.front(), 0)) - static_cast<int>(plan.rows.size());
  if (!plan.rows.empty() && !plan.Problem()) {
    const int last = start - 1 + static_cast<int>(plan.rows.size());
    const std::set<TRowKey> inside(plan.rows.begin(), plan.rows.end());
    for (const TSqlRow& r :
         executor_.Query(kAliasShow,
                         "select KEY1_AUSNR, KEY1_POSNR from AUSPOS where KEY3_KAEFIGNR between :von and :bis",
                         {{"von", std::to_string(start)}, {"bis", std::to_string(last)}}))
      if (!inside.count({cells::Int(r, 0), cells::Int(r, 1)})) ++plan.collisions;
  }
  return plan;
}

void TCageNumbering::Write(const TNumberingPlan& plan, const TProgress::TSink& progress) {
  if (const auto problem = plan.Problem()) throw rtl::Exception(*problem);
  // The rows are written in their present cage order, not in catalogue order. Before the first
  // numbering every row carries cage 0, and an index entry among equal keys is found by walking
  // them from the first: taking the rows in the index's own order finds each at the front, so
  // the pass stays n log n instead of growing with the square of the show.
  std::unordered_map<std::int64_t, int> numbers;
  numbers.reserve(plan.rows.size());
  const auto id = [](int ausnr, int posnr) { return (static_cast<std::int64_t>(ausnr) << 32) | static_cast<std::uint32_t>(posnr); };
  int number = plan.start - 1;
  for (const TRowKey& row : plan.rows) numbers.emplace(id(row.ausnr, row.posnr), ++number);
  const int last = number;
  TProgress shown(progress);
  TTransactionGuard transaction(executor_, kAliasShow);
  {
    const auto rows = executor_.Query(
        kAliasShow, "select KEY1_AUSNR, KEY1_POSNR from AUSPOS order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA");
    const auto update = executor_.Prepare(
        kAliasShow,
        "update AUSPOS set KEY3_KAEFIGNR = :nr, KEY3_KAEFIGALPHA = ' ' where KEY1_AUSNR = :ausnr and KEY1_POSNR = :posnr");
    for (const TSqlRow& r : rows) {
      const int ausnr = cells::Int(r, 0), posnr = cells::Int(r, 1);
      const auto found = numbers.find(id(ausnr, posnr));
      if (found == numbers.end()) continue;
      const int cage = found->second;
      numbers.erase(found);  // a position entered twice is written once
      update->Execute(
          {{"nr", std::to_string(cage)}, {"ausnr", std::to_string(ausnr)}, {"posnr", std::to_string(posnr)}});
      shown.Step([&] { return std::to_string(cage); });
    }
    executor_.Execute(kAliasShow, "update KONDA1 set KATALOGISIERT = 'J'");
    transaction.Commit();
  }
  if (!plan.rows.empty()) shown.Finish(std::to_string(last));
}

}  // namespace kw
