/*
 * Reads and writes donations as rows of ABWPREISGELD through the shared SQL executor. The
 * nine-digit key of a TDonation has no column of its own: reading joins it from the group, breed
 * and colour columns, and writing cuts it into three again. Both queries go through the same row
 * mapping, and both writes of a whole donation through the same parameter set.
 */
#include "app/entries/donation_store.h"

#include "app/entries/header_store.h"
#include "app/entries/row_cells.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

constexpr const char* DB = "DB";
// DonationOf reads these columns by position, so a new or moved column must change there too. The
// space at the end lets a where clause be appended directly.
constexpr const char* kColumns =
    "select ABWID, ABWBEZ, ABWWERT, ABWANZAHL, ABWTEXT, ABWABT, ABWGRUPPE, ABWRASSE, ABWFARBE from "
    "ABWPREISGELD ";

// An empty part becomes "000" so that the parts behind it keep their place in the joined key:
// "030", "" and "020" give "030000020".
std::string Key(const std::string& part) {
  return part.empty() ? "000" : part;
}

TDonation DonationOf(const TSqlRow& r) {
  TDonation d;
  d.abwid = cells::Int(r, 0);
  d.bez = cells::Text(r, 1);
  d.wert = cells::Float(r, 2);
  d.anzahl = cells::Int(r, 3);
  d.text = cells::Text(r, 4);
  d.abt = cells::Text(r, 5);
  d.schluessel = Key(cells::Text(r, 6)) + Key(cells::Text(r, 7)) + Key(cells::Text(r, 8));
  return d;
}

// Serves the insert and the update alike, so the names here must match the placeholders in both
// statements. The key is padded with zeros and cut to nine digits first, which keeps each substr
// in range: "030010" becomes "030010000" and is stored as "030", "010" and "000".
TSqlParams Params(int ausnr, const std::string& abwname, const TDonation& d) {
  const std::string key = (d.schluessel + "000000000").substr(0, 9);
  return {{"id", std::to_string(d.abwid)},
          {"a", std::to_string(ausnr)},
          {"name", abwname},
          {"bez", d.bez},
          {"wert", NumberParam(d.wert)},
          {"anz", std::to_string(d.anzahl)},
          {"text", d.text},
          {"abt", d.abt},
          {"g", key.substr(0, 3)},
          {"r", key.substr(3, 3)},
          {"f", key.substr(6, 3)}};
}

}  // namespace

std::vector<TDonation> TDonationStore::List(int ausnr) {
  std::vector<TDonation> list;
  for (const TSqlRow& r :
       executor_.Query(DB, std::string(kColumns) + "where ABWAUSNR = :a order by ABWID",
                       {{"a", std::to_string(ausnr)}}))
    list.push_back(DonationOf(r));
  return list;
}

std::optional<TDonation> TDonationStore::Read(int abwid) {
  const auto rows = executor_.Query(DB, std::string(kColumns) + "where ABWID = :id",
                                    {{"id", std::to_string(abwid)}});
  if (rows.empty()) return std::nullopt;
  return DonationOf(rows.front());
}

int TDonationStore::Insert(int ausnr, const std::string& abwname, const TDonation& donation) {
  // The guard opens before the highest number is read, so that the read and the insert belong to
  // one transaction.
  TTransactionGuard transaction(executor_, DB);
  const auto last = executor_.Query(DB, "Select max (ABWID) MAXID from ABWPREISGELD");
  // The new number goes into a copy; an abwid set by the caller is ignored.
  TDonation d = donation;
  d.abwid = (last.empty() ? 0 : cells::Int(last.front(), 0)) + 1;
  executor_.Execute(DB,
                    "insert into ABWPREISGELD (ABWID, ABWAUSNR, ABWNAME, ABWBEZ, ABWWERT, "
                    "ABWANZAHL, ABWTEXT, ABWABT, "
                    "ABWGRUPPE, ABWRASSE, ABWFARBE, ABWSOVNR, ABWPREISNRVON, ABWPREISNRBIS, "
                    "ABWVERGEBEN, ABWDRUFO) "
                    "values (:id, :a, :name, :bez, cast(:wert as float), :anz, :text, :abt, :g, "
                    ":r, :f, 0, 0, 0, 0, 0)",
                    Params(ausnr, abwname, d));
  transaction.Commit();
  return d.abwid;
}

// ABWID only selects the row. The columns that Insert fills with 0, such as ABWSOVNR, are not
// touched here.
void TDonationStore::Update(int ausnr, const std::string& abwname, const TDonation& donation) {
  TTransactionGuard transaction(executor_, DB);
  executor_.Execute(DB,
                    "update ABWPREISGELD set ABWAUSNR = :a, ABWNAME = :name, ABWWERT = cast(:wert "
                    "as float), ABWBEZ = :bez, "
                    "ABWANZAHL = :anz, ABWTEXT = :text, ABWABT = :abt, ABWGRUPPE = :g, ABWRASSE = "
                    ":r, ABWFARBE = :f "
                    "where ABWID = :id",
                    Params(ausnr, abwname, donation));
  transaction.Commit();
}

void TDonationStore::Delete(int abwid) {
  TTransactionGuard transaction(executor_, DB);
  executor_.Execute(DB, "delete from ABWPREISGELD where ABWID = :id",
                    {{"id", std::to_string(abwid)}});
  transaction.Commit();
}

}  // namespace kw
