/*
 * Turns rows of the prize table into TDonation values and writes them back through the executor
 * given to the store. The reads of donations share Select and differ in condition and order.
 * Insert and Update ask DonationProblem first and throw its message before a transaction opens,
 * then take their common parameters from EditedFields. A 0 in ABWPREISNRVON marks a donation
 * without a number: RemoveNumbers sets it, NumberDonations picks its rows by it. The club register
 * is read under another alias than the show's own tables.
 */
#include "app/setup/donation_store.h"

#include "app/core/donated_prize_row.h"
#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// The set-up shows the texts without their stored blanks and the use as one key.
TDonation DonationOf(const TDonatedPrizeRow& row) {
  TDonation d;
  d.id = row.id;
  // A column holding nothing but blanks comes out as an empty string.
  d.short_name = rtl::TrimRight(row.designation);
  d.pieces = row.count;
  d.value = row.value;
  d.number_from = row.number_from;
  d.number_to = row.number_to;
  d.exhibitor = row.exhibitor;
  d.club = row.club;
  d.text = rtl::TrimRight(row.text);
  d.name = rtl::TrimRight(row.donor);
  d.given = row.given;
  d.department = rtl::TrimRight(row.department);
  // SplitUseKey gets one string without separators, so blanks left at the end of the group or
  // breed would push the parts behind them out of place.
  d.use = SplitUseKey(rtl::TrimRight(row.group) + rtl::TrimRight(row.breed) + rtl::TrimRight(row.colour));
  d.primary_breed = rtl::TrimRight(row.primary_breed);
  return d;
}

std::string Str(int value) { return std::to_string(value); }

// Every field a save writes besides the donor kind and the use.
TSqlParams EditedFields(const TDonation& d) {
  // These names are the placeholders in the statements of both Insert and Update; renaming one
  // means changing both. The id is read here, so it must be final before the call.
  return {{"id", Str(d.id)},          {"bez", d.short_name},          {"anz", Str(d.pieces)},
          {"wert", SqlNumber(d.value)}, {"von", Str(d.number_from)}, {"bis", Str(d.number_to)},
          {"name", d.name}};
}

}  // namespace

// Looks at the count alone, and 0 pieces pass. A donation that gives nothing passes too:
// GivesNothing is a separate test that the store does not call.
std::optional<std::string> DonationProblem(const TDonation& donation) {
  // A negative count would give a range that runs backwards, and the next donation would get
  // numbers already given.
  if (donation.pieces < 0) return std::string("Die Anzahl darf nicht kleiner als 0 sein");
  return std::nullopt;
}

// All three must be missing. A value of 0 with the short name "E" is still a donation, as is one
// with only a use chosen.
bool GivesNothing(double value, const std::string& short_name, bool use_chosen) {
  return value == 0 && short_name.empty() && !use_chosen;
}

// The condition is fixed text from the callers below; their values travel as parameters. The order
// of the rows is kept.
std::vector<TDonation> TDonationStore::Select(const std::string& where_and_order, const TSqlParams& params) {
  std::vector<TDonation> donations;
  for (const TDonatedPrizeRow& row : ReadDonatedPrizes(executor_, where_and_order, params))
    donations.push_back(DonationOf(row));
  return donations;
}

std::optional<TDonation> TDonationStore::Find(int id) {
  const auto rows = Select("where ABWID = :id", {{"id", Str(id)}});
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::vector<TDonation> TDonationStore::GeneralDonations(bool with_exhibitors, bool by_name) {
  // Insert hands out rising ids, so descending ABWID puts the last entered first. By name, ABWID
  // settles the order between donations of the same donor.
  return Select(std::string("where ABWSOVNR = 0") + (with_exhibitors ? "" : " and ABWAUSNR = 0") +
                    (by_name ? " order by ABWNAME, ABWID" : " order by ABWID desc"),
                {});
}

std::vector<TDonation> TDonationStore::ExhibitorDonations(int ausnr) {
  return Select("where ABWAUSNR = :a order by ABWID", {{"a", Str(ausnr)}});
}

std::vector<TDonation> TDonationStore::ClubDonations(int club) {
  return Select("where ABWSOVNR = :c order by ABWBEZ, ABWGRUPPE, ABWRASSE, ABWFARBE, ABWID", {{"c", Str(club)}});
}

int TDonationStore::Insert(TDonation donation) {
  if (const auto problem = DonationProblem(donation)) throw rtl::Exception(*problem);
  // Opened before the greatest id is read, so that reading it and inserting the row belong to one
  // transaction.
  TTransactionGuard transaction(executor_, kAliasShow);
  // max() answers one row even for an empty table, so front() is valid; its null becomes 0 and the
  // first id is 1. With ids 1, 2 and 5 the new one is 6; once 5 is deleted, the next is 3.
  donation.id = cells::Int(executor_.Query(kAliasShow, "select max(ABWID) from ABWPREISGELD").front(), 0) + 1;
  // Must follow the line above, since the parameters copy the id. `donation` is a by-value copy,
  // so the caller learns the new id only from the return value.
  TSqlParams params = EditedFields(donation);
  const TSqlParams rest = {{"aus", Str(donation.exhibitor)}, {"sov", Str(donation.club)},
                           {"text", donation.text},          {"abt", donation.department},
                           {"g", donation.use.group},        {"r", donation.use.breed},
                           {"f", donation.use.colour},       {"prim", donation.primary_breed}};
  params.insert(params.end(), rest.begin(), rest.end());
  // ABWVERGEBEN starts at a literal 0, whatever donation.given holds.
  executor_.Execute(kAliasShow,
                    "insert into ABWPREISGELD (ABWID, ABWBEZ, ABWANZAHL, ABWWERT, ABWPREISNRVON, ABWPREISNRBIS, "
                    "ABWAUSNR, ABWSOVNR, ABWTEXT, ABWNAME, ABWABT, ABWGRUPPE, ABWRASSE, ABWFARBE, ABWPRIMAERRASSE, "
                    "ABWDRUFO, ABWVERGEBEN) values (:id, :bez, :anz, cast(:wert as float), :von, :bis, :aus, :sov, :text, :name, "
                    ":abt, :g, :r, :f, :prim, 0, 0)",
                    params);
  transaction.Commit();
  return donation.id;
}

// The pieces given, the exhibitor, the club and the primary breed stay as stored, even with
// `with_use`; changes to them in `donation` are not written.
void TDonationStore::Update(const TDonation& donation, bool with_use) {
  if (const auto problem = DonationProblem(donation)) throw rtl::Exception(*problem);
  TSqlParams params = EditedFields(donation);
  std::string sql =
      "update ABWPREISGELD set ABWBEZ = :bez, ABWANZAHL = :anz, ABWWERT = :wert, ABWPREISNRVON = :von, "
      "ABWPREISNRBIS = :bis, ABWNAME = :name";
  // Columns and parameters are added together, so the parameter list never names something the
  // statement lacks.
  if (with_use) {
    sql += ", ABWTEXT = :text, ABWABT = :abt, ABWGRUPPE = :g, ABWRASSE = :r, ABWFARBE = :f";
    const TSqlParams use = {{"text", donation.text},
                            {"abt", donation.department},
                            {"g", donation.use.group},
                            {"r", donation.use.breed},
                            {"f", donation.use.colour}};
    params.insert(params.end(), use.begin(), use.end());
  }
  TTransactionGuard transaction(executor_, kAliasShow);
  executor_.Execute(kAliasShow, sql + " where ABWID = :id", params);
  transaction.Commit();
}

// The other donations keep their numbers. With ranges 1-3, 4-5 and 6-6, deleting the middle one
// leaves a gap and the next number stays 7; deleting the last one makes it 6.
void TDonationStore::Delete(int id) {
  TTransactionGuard transaction(executor_, kAliasShow);
  executor_.Execute(kAliasShow, "delete from ABWPREISGELD where ABWID = :id", {{"id", Str(id)}});
  transaction.Commit();
}

int TDonationStore::NextPrizeNumber() {
  const auto rows = executor_.Query(kAliasShow, "select max(ABWPREISNRBIS) from ABWPREISGELD");
  // With no donations the maximum is null, with none numbered it is 0; both give 1.
  return cells::Int(rows.front(), 0) + 1;
}

// `next` is taken as it comes and not compared with the numbers already stored, so the caller must
// pass a free one, such as NextPrizeNumber answers. With nothing to number it is returned
// unchanged.
int TDonationStore::NumberDonations(int next, bool only_in_kind, const std::function<void(int)>& progress) {
  // The walk is over the selection as it stood, so numbering a row neither drops it nor
  // disturbs the order; ABWID makes the order within equal keys the same at every run.
  const auto rows = executor_.Query(
      kAliasShow, std::string("select ABWID, ABWANZAHL from ABWPREISGELD where ABWPREISNRVON = 0") +
                      (only_in_kind ? " and ABWWERT = 0" : "") + " order by ABWSOVNR, ABWAUSNR, ABWID");
  TTransactionGuard transaction(executor_, kAliasShow);
  for (const TSqlRow& row : rows) {
    const TPrizeRange range = NumberDonation(next, cells::Int(row, 1));
    executor_.Execute(kAliasShow, "update ABWPREISGELD set ABWPREISNRVON = :von, ABWPREISNRBIS = :bis where ABWID = :id",
                      {{"von", Str(range.from)}, {"bis", Str(range.to)}, {"id", rtl::Trim(row.at(0))}});
    // Carries the end of this range over to the next donation, so the ranges follow each other in
    // the order of the walk.
    next = range.next;
    // Called while the transaction is still open: an exception thrown by `progress` skips the
    // Commit and undoes the whole numbering. The test is needed because calling an empty
    // std::function throws.
    if (progress) progress(next);
  }
  transaction.Commit();
  return next;
}

void TDonationStore::RemoveNumbers() {
  TTransactionGuard transaction(executor_, kAliasShow);
  // Without a condition this reaches every donation, so NextPrizeNumber answers 1 afterwards and
  // NumberDonations sees all of them as unnumbered.
  executor_.Execute(kAliasShow, "update ABWPREISGELD set ABWPREISNRVON = 0, ABWPREISNRBIS = 0");
  transaction.Commit();
}

std::optional<TSpecialClub> TDonationStore::FindClub(int id) {
  const auto rows = executor_.Query(
      kAliasJudges, "select SOV_ID, SOV_VEREINNAME, SOV_PRIMAERRASSE from SONDERVEREIN where SOV_ID = :id",
      {{"id", Str(id)}});
  if (rows.empty()) return std::nullopt;
  return TSpecialClub{cells::Int(rows.front(), 0), cells::Text(rows.front(), 1), cells::Text(rows.front(), 2)};
}

std::optional<std::string> TDonationStore::SpecialShowKind(int club) {
  const auto rows =
      executor_.Query(kAliasShow, "select HSS_SCHAUART from SONDERSCHAUEN where HSS_SOVID = :id", {{"id", Str(club)}});
  // No value means the club has no row; a kind stored as an empty text is still answered as a
  // value.
  if (rows.empty()) return std::nullopt;
  return cells::Text(rows.front(), 0);
}

void TDonationStore::SaveSpecialShow(const TSpecialClub& club, const std::string& kind) {
  TTransactionGuard transaction(executor_, kAliasShow);
  // One set of parameters serves both statements below. Name and primary breed are copied from the
  // register, so each save also refreshes them in the show's row.
  const TSqlParams params = {
      {"id", Str(club.id)}, {"art", kind}, {"name", club.name}, {"prim", club.primary_breed}};
  if (executor_.Query(kAliasShow, "select HSS_SOVID from SONDERSCHAUEN where HSS_SOVID = :id", {{"id", Str(club.id)}})
          .empty())
    executor_.Execute(kAliasShow,
                      "insert into SONDERSCHAUEN (HSS_SOVID, HSS_SCHAUART, HSS_VEREINNAME, HSS_PRIMAERRASSE) "
                      "values (:id, :art, :name, :prim)",
                      params);
  else
    executor_.Execute(kAliasShow,
                      "update SONDERSCHAUEN set HSS_SCHAUART = :art, HSS_VEREINNAME = :name, HSS_PRIMAERRASSE = :prim "
                      "where HSS_SOVID = :id",
                      params);
  transaction.Commit();
}

}  // namespace kw
