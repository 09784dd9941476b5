/*
 * Reads and rewrites the cage columns of AUSPOS for corrections made by hand. Both writers follow
 * one path: open a transaction, describe the new state as a list of TCagePlace, have CheckFree
 * compare it with the table, run the updates, then commit. CheckFree must come before the first
 * update, because it judges the table as it stood before the move. An exception on the way leaves
 * the transaction uncommitted, so the rows keep their old cages.
 */
#include "app/catalogue/cage_corrections.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

namespace {

// One list serves both the select and TRowReader, so a column read by name below has to stand in
// it.
constexpr TColumnList kCageColumns(
    "KEY1_AUSNR, KEY1_POSNR, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, NAME, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, PR_NAME");
constexpr TColumnList kManualColumns(
    "KEY1_POSNR, GRUPPE, RASSE, FARBE, KEY2_GESCHLECHT, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, NAME");

}  // namespace

// Finds a conflict in two places: among the new places themselves, and in the table among animals
// that are not part of the move. An empty list passes.
void TCageRegister::CheckFree(const std::vector<TCagePlace>& places) {
  // Rows with these keys do not count as holders. Without this, positions 2 and 3 exchanging cages
  // 11 and 12 would block each other.
  std::set<TRowKey> moving;
  for (const TCagePlace& place : places) moving.insert(place.key);
  for (auto place = places.begin(); place != places.end(); ++place) {
    if (place->kaefignr == 0) continue;
    // Compares with earlier entries only, so a place does not meet itself; of two equal places the
    // second one is refused.
    bool taken = std::any_of(places.begin(), place, [&](const TCagePlace& other) {
      return other.kaefignr == place->kaefignr && other.alpha == place->alpha;
    });
    // An animal that moves leaves its cage: a swap puts each animal into the other's.
    for (const TSqlRow& row : executor_.Query(
             kAliasShow, "select KEY1_AUSNR, KEY1_POSNR, KEY3_KAEFIGALPHA from AUSPOS where KEY3_KAEFIGNR = :nr",
             {{"nr", std::to_string(place->kaefignr)}}))
      if (cells::Text(row, 2) == place->alpha && !moving.count({cells::Int(row, 0), cells::Int(row, 1)})) taken = true;
    // Places are tested in list order, so the message names the first conflicting one.
    if (taken)
      throw ECageTaken("Käfig-Nummer " + CageName(place->kaefignr, place->alpha) + " ist bereits vergeben");
  }
}

std::optional<TCageAnimal> TCageSwap::Load(int kaefignr) {
  const auto rows = executor_.Query(
      kAliasShow,
      kCageColumns.Select("AUSPOS where KEY3_KAEFIGNR = :nr order by KEY3_KAEFIGALPHA, KEY1_AUSNR, KEY1_POSNR"),
      {{"nr", std::to_string(kaefignr)}});
  if (rows.empty()) return std::nullopt;
  const auto letter = [](const TSqlRow& row) { return TRowReader(kCageColumns, row).Text("KEY3_KAEFIGALPHA"); };
  std::string alpha = letter(rows.front());
  // Looks at all rows, so the choice of the animal without a letter does not depend on where the
  // database sorts blank letters.
  if (std::any_of(rows.begin(), rows.end(), [&](const TSqlRow& row) { return letter(row).empty(); })) alpha.clear();
  // The animals of that letter: more than one, and which of them moves cannot be told.
  std::vector<TSqlRow> holding;
  // At least one row matches, since alpha was taken from these rows: with 12 and 12a present,
  // alpha is empty and 12a is dropped.
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(holding),
               [&](const TSqlRow& row) { return letter(row) == alpha; });
  const TRowReader r(kCageColumns, *TheAnimalOfCage(holding, kaefignr, alpha));
  return TCageAnimal{{r.Int("KEY1_AUSNR"), r.Int("KEY1_POSNR")},
                     r.Int("KEY3_KAEFIGNR"),
                     r.Text("KEY3_KAEFIGALPHA"),
                     r.Text("NAME"),
                     r.Text("KEY2_RASSE"),
                     r.Text("KEY2_FARBE"),
                     r.Text("KEY2_GESCHLECHT"),
                     r.Raw("PR_NAME")};
}

// Swap does not ask this itself; the caller has to do so first.
bool TCageSwap::Compatible(const TCageAnimal& first, const TCageAnimal& second) {
  return first.rasse == second.rasse && first.farbe == second.farbe && first.geschlecht == second.geschlecht;
}

void TCageSwap::Swap(const TCageAnimal& first, const TCageAnimal& second) {
  TTransactionGuard transaction(executor_, kAliasShow);
  {
    // The letters stay with the animals: 12a swapped with 15 becomes 15a, which may be taken.
    TCageRegister(executor_).CheckFree(
        {{first.key, second.kaefignr, first.alpha}, {second.key, first.kaefignr, second.alpha}});
    // KEY3_KAEFIGALPHA is missing from the set list, which is what leaves the letter with the
    // animal.
    const auto update = executor_.Prepare(
        kAliasShow, "update AUSPOS set KEY3_KAEFIGNR = :nr, PR_NAME = :pr where KEY1_AUSNR = :ausnr and KEY1_POSNR = :posnr");
    // The new values come from the two loaded animals, not from the table, so the second update is
    // unaffected by the first and no temporary number is needed.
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

// Runs over the whole show, so numbers typed by hand count too: once a 900 is written, it is at
// least 900.
int TManualNumbers::HighestCage() {
  const auto rows = executor_.Query(kAliasShow, "select max(KEY3_KAEFIGNR) as KAEFIGNR_MAX from AUSPOS");
  return rows.empty() ? 0 : cells::Int(rows.front(), 0);
}

// A form without animals gives an empty name and no rows.
TManualForm TManualNumbers::Load(int ausnr) {
  TManualForm form;
  for (const TSqlRow& row : executor_.Query(
           kAliasShow, kManualColumns.Select("AUSPOS where KEY1_AUSNR = :dbausnr order by KEY1_POSNR"),
           {{"dbausnr", std::to_string(ausnr)}})) {
    const TRowReader r(kManualColumns, row);
    form.rows.push_back({r.Int("KEY1_POSNR"), r.Text("GRUPPE"), r.Text("RASSE"), r.Text("FARBE"),
                         r.Text("KEY2_GESCHLECHT"), r.Int("KEY3_KAEFIGNR"), r.Text("KEY3_KAEFIGALPHA")});
    // Each row overwrites the name, so the one at the highest position stands.
    form.name = r.Text("NAME");
  }
  return form;
}

void TManualNumbers::Write(int ausnr, const std::vector<TManualEntry>& entries) {
  TTransactionGuard transaction(executor_, kAliasShow);
  {
    // Entries are matched with the form's present rows, which supply the letter when none was
    // typed. An entry for a missing position yields no place, and its update below matches no row.
    // A typed blank is not empty: it becomes "no letter" here, so 13 with " " is checked as plain
    // 13.
    std::vector<TCagePlace> places;
    for (const TManualRow& row : Load(ausnr).rows)
      for (const TManualEntry& e : entries)
        if (e.posnr == row.posnr)
          places.push_back({{ausnr, row.posnr}, e.kaefignr, e.alpha.empty() ? row.alpha : rtl::TrimRight(e.alpha)});
    TCageRegister(executor_).CheckFree(places);
    const std::string where = " where KEY1_AUSNR = :ausnr and KEY1_POSNR = :posnr";
    const auto number_only = executor_.Prepare(kAliasShow, "update AUSPOS set KEY3_KAEFIGNR = :nr" + where);
    const auto with_letter =
        executor_.Prepare(kAliasShow, "update AUSPOS set KEY3_KAEFIGNR = :nr, KEY3_KAEFIGALPHA = :alpha" + where);
    for (const TManualEntry& e : entries) {
      TSqlParams params = {{"nr", std::to_string(e.kaefignr)},
                           {"ausnr", std::to_string(ausnr)},
                           {"posnr", std::to_string(e.posnr)}};
      // The same test as in building the places, so the letter that was checked is the one the row
      // ends up with.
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
