/*
 * Reads, numbers, charges and deletes the championship rows of one form in AUSMSTR. Insert and
 * Finish each write under a transaction guard that is committed last, so an exception on the way
 * leaves the stored rows as they were. Finish returns the total of the fees it has just stored,
 * for the caller to add to its own sums.
 */
#include "app/entries/championship_store.h"

#include <map>

#include "app/core/aliases.h"
#include "app/core/row_reader.h"
#include "app/entries/header_store.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// Serves both the select and the by-name reading of each row, so a column read in Load must be
// listed here.
constexpr TColumnList kEntryColumns("POSNR, ART, GRUPPE, RASSE, FARBE, AMRASSETEXT, AMFARBETEXT");

}  // namespace

std::vector<TChampionshipEntry> TChampionshipStore::Load(int ausnr) {
  std::vector<TChampionshipEntry> entries;
  for (const TSqlRow& row :
       executor_.Query(kAliasShow, kEntryColumns.Select("AUSMSTR where AUSNR = :a order by POSNR"),
                       {{"a", std::to_string(ausnr)}})) {
    const TRowReader r(kEntryColumns, row);
    entries.push_back({r.Int("POSNR"), r.Text("ART"), r.Text("GRUPPE"), r.Text("RASSE"),
                       r.Text("FARBE"), r.Text("AMRASSETEXT"), r.Text("AMFARBETEXT")});
  }
  return entries;
}

// The highest number is read inside the same transaction that inserts. With 2 and 3 stored the new
// entry gets 4; with no rows it gets 1. The number in the entry passed in is ignored.
int TChampionshipStore::Insert(int ausnr, const TChampionshipEntry& e, float fee) {
  TTransactionGuard transaction(executor_, kAliasShow);
  const auto last =
      executor_.Query(kAliasShow, "select max (POSNR) as LETZTE from AUSMSTR where AUSNR = :a",
                      {{"a", std::to_string(ausnr)}});
  const int posnr = (last.empty() ? 0 : cells::Int(last.front(), 0)) + 1;
  executor_.Execute(kAliasShow,
                    "insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE, AMRASSETEXT, "
                    "AMFARBETEXT, MSTR_DM) "
                    "values (:a, :p, :art, :g, :r, :f, :rt, :ft, cast(:fee as float))",
                    {{"a", std::to_string(ausnr)},
                     {"p", std::to_string(posnr)},
                     {"art", e.art},
                     {"g", e.group},
                     {"r", e.breed},
                     {"f", e.colour},
                     {"rt", e.breed_text},
                     {"ft", e.colour_text},
                     {"fee", NumberParam(fee)}});
  transaction.Commit();
  return posnr;
}

// Fees stored so far are fetched first, as a fallback and to know which numbers exist. Flagged
// rows are deleted before that check, and the others are updated and summed.
float TChampionshipStore::Finish(int ausnr, const std::vector<TChampionshipRow>& rows,
                                 const TGebuehren& fees) {
  const std::string a = std::to_string(ausnr);
  std::map<int, float> stored_fee;
  for (const TSqlRow& r :
       executor_.Query(kAliasShow, "select POSNR, MSTR_DM from AUSMSTR where AUSNR = :a", {{"a", a}})) {
    stored_fee[cells::Int(r, 0)] = cells::Float(r, 1);
  }
  float total = 0;
  TTransactionGuard transaction(executor_, kAliasShow);
  for (const TChampionshipRow& row : rows) {
    const TSqlParams key = {{"a", a}, {"p", std::to_string(row.posnr)}};
    if (row.delete_flag) {
      executor_.Execute(kAliasShow, "delete from AUSMSTR where AUSNR = :a and POSNR = :p", key);
      continue;
    }
    const auto it = stored_fee.find(row.posnr);
    if (it == stored_fee.end()) continue;  // nothing stored under this number: nothing to charge
    // Example: "JM" takes the current 0,50 even if the row was stored as "LM" with 1,00. A kind
    // without a fee of its own falls back to the stored amount.
    const float fee = ChampionshipFee(fees, row.art).value_or(it->second);
    total += fee;
    TSqlParams p = key;
    p.insert(p.end(), {{"art", row.art}, {"fee", NumberParam(fee)}});
    executor_.Execute(kAliasShow,
                      "update AUSMSTR set ART = :art, MSTR_DM = cast(:fee as float) where AUSNR = "
                      ":a and POSNR = :p",
                      p);
  }
  // The total is returned only after the commit, so a caller never adds fees that were not stored.
  transaction.Commit();
  return total;
}

}  // namespace kw
