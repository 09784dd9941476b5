/*
 * Reads, checks and writes the header row of an entry form in the show database and the matching
 * address in the address book, which is a second database. A save runs the typed text through
 * CheckHeader, prices the resulting numbers with HeaderCharge and stores both the counts and the
 * amounts. WriteHeader, WriteAddress and WriteNewAddress open no transaction themselves, so that
 * SaveForm can combine them; whoever calls them must hold one on the right database. The remaining
 * methods are lookups that report a missing row through an empty result instead of an error.
 */
#include "app/entries/header_store.h"

#include "app/core/aliases.h"
#include "app/core/field_routines.h"
#include "app/core/row_reader.h"
#include "app/setup/setup_store.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

constexpr const char* ADR = kAliasAddresses;

// Find reads its cells by column name through this list, so a column it asks for has to be listed
// here as well.
constexpr TColumnList kHeaderColumns(
    "ABTJUG, NAME, VORNAME, STRASSE, PLZ, LAND, ORT, TELEFON, EMAIL, BANKNAME, IBAN, "
    "KONTOINHABER, REGVETNR, KATALOG, UNKOSTEN, SACHESTATTE, ZAHLART, STANDGELD, VER_NR, DIVK1, "
    "DIVK2, DIVK3, DIVK4, DIVK5, STIFTDM1, ADRNR, STIFTRASSE1");
constexpr TColumnList kAddressColumns(
    "NAME, VORNAME, STRASSE, LAND, PLZ, ORT, TELEFON, EMAIL, BANKNAME, IBAN, REGVETNR, BLZ, "
    "KONTONR");

// The address as the header and the address book both hold it; the bank code and account number
// only the address book has.
TEntryAddress AddressOf(const TRowReader& r) {
  // Both column lists must contain every name read here, because Find and ReadAddress share this
  // function. The bank code and account number stay empty until ReadAddress fills them.
  TEntryAddress a;
  a.name = r.Text("NAME");
  a.vorname = r.Text("VORNAME");
  a.strasse = r.Text("STRASSE");
  a.land = r.Text("LAND");
  a.plz = r.Text("PLZ");
  a.ort = r.Text("ORT");
  a.telefon = r.Text("TELEFON");
  a.email = r.Text("EMAIL");
  a.bankname = r.Text("BANKNAME");
  a.iban = r.Text("IBAN");
  a.regvetnr = r.Text("REGVETNR");
  return a;
}

// The parameter names are shared by the insert and update statements of AUSKOPF and ADRESSE. The
// bank code and account number are left out, so saving an address leaves those two columns of the
// address book as they are.
TSqlParams AddressParams(const TEntryAddress& a) {
  return {{"name", a.name},       {"vorname", a.vorname},  {"strasse", a.strasse},
          {"land", a.land},       {"plz", a.plz},          {"ort", a.ort},
          {"telefon", a.telefon}, {"email", a.email},      {"bankname", a.bankname},
          {"iban", a.iban},       {"regvetnr", a.regvetnr}};
}

}  // namespace

// Returns the text of the first problem found, or nothing when the header can be saved. The
// numbers are filled in along the way, so after a refusal they may be only partly set and must not
// be used.
std::optional<std::string> CheckHeader(const TEntryHeader& header, THeaderNumbers& numbers) {
  double standgeld = 0;
  // Unlike the club number and the counts below, an empty amount is not taken as 0 but refused as
  // not being a number.
  if (!rtl::TryStrToFloat(rtl::Trim(header.standgeld), standgeld))
    return "Der Gesamtbetrag laut A-Bogen ist keine Zahl";
  // The range is checked on the double, before the value is narrowed to the float that gets
  // stored.
  if (std::string problem = AmountProblem("Der Gesamtbetrag laut A-Bogen", standgeld); !problem.empty())
    return problem;
  numbers.standgeld = static_cast<float>(standgeld);
  const std::string ver_nr = rtl::Trim(header.ver_nr);
  if (ver_nr.empty())
    numbers.ver_nr = 0;
  else if (!rtl::TryStrToInt(ver_nr, numbers.ver_nr))
    return "Die Verein-Nummer ist keine ganze Zahl";
  for (std::size_t i = 0; i < header.divk.size(); ++i) {
    const std::string count = rtl::Trim(header.divk[i]);
    // An empty count means 0. It is set explicitly because the caller's struct may hold an older
    // value and the loop moves on without parsing.
    numbers.divk[i] = 0;
    if (count.empty()) continue;
    const std::string which = "Die Anzahl bei diverse Kosten " + std::to_string(i + 1);
    if (!rtl::TryStrToInt(count, numbers.divk[i])) return which + " ist keine ganze Zahl";
    // The count is multiplied by its fee, so -2 at a fee of 1.50 would take 3.00 off the form's
    // total.
    if (numbers.divk[i] < 0) return which + " darf nicht kleiner als 0 sein";
  }
  // The limit is in characters, not bytes: an "ß" or an umlaut takes two bytes in UTF-8 but counts
  // once.
  if (rtl::Utf8Length(header.address.strasse) > kStreetWidth)
    return "Die Straße darf höchstens " + std::to_string(kStreetWidth) + " Zeichen lang sein";
  return std::nullopt;
}

// Gives the stored form as the text its edit fields show, or nothing when the number has no row.
// Donation sum, address number and STIFTRASSE1 stand beside the header: the first two are handed
// to a save as separate arguments, and STIFTRASSE1 is not written by the saves here.
std::optional<TStoredHeader> TEntryHeaderStore::Find(int ausnr) {
  const auto rows = executor_.Query(kAliasShow, kHeaderColumns.Select("AUSKOPF where AUSNR = :a"),
                                    {{"a", std::to_string(ausnr)}});
  if (rows.empty()) return std::nullopt;
  const TRowReader r(kHeaderColumns, rows.front());
  TStoredHeader s;
  TEntryHeader& h = s.header;
  h.ausnr = ausnr;
  h.abtnr = r.Text("ABTJUG");
  h.address = AddressOf(r);
  h.kontoinhaber = r.Text("KONTOINHABER");
  h.katalog = r.Text("KATALOG");
  h.unkosten = r.Text("UNKOSTEN");
  h.sachestatte = r.Text("SACHESTATTE");
  h.zahlart = r.Text("ZAHLART");
  // Fixed format with two decimals, so a stored 12.5 appears with both cents digits, in a form
  // CheckHeader can parse again on the next save.
  h.standgeld = rtl::FloatToStrF(r.Float("STANDGELD"), rtl::ffFixed, 6, 2);
  h.ver_nr = std::to_string(r.Int("VER_NR"));
  // The columns count from 1 and the array from 0: DIVK1 goes to divk[0].
  for (std::size_t i = 0; i < 5; ++i)
    h.divk[i] = std::to_string(r.Int("DIVK" + std::to_string(i + 1)));
  s.stiftdm1 = r.Float("STIFTDM1");
  s.adrnr = r.Int("ADRNR");
  s.stiftrasse1 = r.Text("STIFTRASSE1");
  return s;
}

// Saves the header alone and leaves the address book untouched. The address number is written for
// a new form; a stored form takes it only if it has none yet.
THeaderCharge TEntryHeaderStore::Save(const TEntryHeader& h, bool new_form, int adrnr,
                                      const TGebuehren& fees, bool jugend, float stift_summe) {
  TTransactionGuard transaction(executor_, kAliasShow);
  const THeaderCharge charge = WriteHeader(h, new_form, adrnr, fees, jugend, stift_summe);
  transaction.Commit();
  return charge;
}

// Saves address and header together. No address number, or 0, means the exhibitor is not in the
// address book yet: a new address is made and its number goes into the header and back to the
// caller.
TSavedForm TEntryHeaderStore::SaveForm(const TEntryHeader& h, bool new_form, std::optional<int> adrnr,
                                       const std::string& year, const TGebuehren& fees, bool jugend,
                                       float stift_summe) {
  // The header is committed before the address: a failure before either commit takes both back.
  TTransactionGuard addresses(executor_, ADR);
  TSavedForm saved;
  if (adrnr && *adrnr != 0) {
    // The address comes first because the header needs its number, which for a new address exists
    // only after the insert. Its transaction stays open until the header is committed.
    WriteAddress(*adrnr, h.address, year);
    saved.adrnr = *adrnr;
  } else {
    saved.adrnr = WriteNewAddress(h.address, year);
  }
  TTransactionGuard show(executor_, kAliasShow);
  saved.charge = WriteHeader(h, new_form, saved.adrnr, fees, jugend, stift_summe);
  show.Commit();
  addresses.Commit();
  return saved;
}

// Needs an open transaction on the show database, since a stored form takes two updates. The
// returned charge is the one written to the row, so the caller can show the same amounts.
THeaderCharge TEntryHeaderStore::WriteHeader(const TEntryHeader& h, bool new_form, int adrnr,
                                             const TGebuehren& fees, bool jugend, float stift_summe) {
  THeaderNumbers n;
  // The check is repeated here for its parsed numbers and so that no caller can store an unchecked
  // header. In SaveForm the address has already been written at this point, so the exception also
  // has to undo that through its guard.
  if (const auto refusal = CheckHeader(h, n)) throw rtl::Exception(*refusal);
  const THeaderCharge charge =
      HeaderCharge(fees, jugend, h.unkosten, h.katalog, n.divk, stift_summe);
  TSqlParams p = AddressParams(h.address);
  p.insert(p.end(), {{"ausnr", std::to_string(h.ausnr)},
                     {"abt", h.abtnr},
                     {"inhaber", h.kontoinhaber},
                     {"katalog", h.katalog},
                     {"unkosten", h.unkosten},
                     {"zahlart", h.zahlart},
                     {"sache", h.sachestatte},
                     {"standgeld", NumberParam(n.standgeld)},
                     {"vernr", std::to_string(n.ver_nr)},
                     {"katalogdm", NumberParam(charge.katalog_dm)},
                     {"unkostendm", NumberParam(charge.unkosten_dm)},
                     {"stift", NumberParam(stift_summe)}});
  // Count and amount are stored side by side: 3 pieces of the second fee at 1.50 bind d2 as 3 and
  // dm2 as 4.5. The amounts stay in the row, so a later change of the fees does not alter a form
  // until it is saved again.
  for (std::size_t i = 0; i < 5; ++i) {
    p.emplace_back("d" + std::to_string(i + 1), std::to_string(n.divk[i]));
    p.emplace_back("dm" + std::to_string(i + 1), NumberParam(charge.divk_dm[i]));
  }
  if (new_form) {
    // Bound only for the insert; the large update below has no :adrnr, and the small one after it
    // brings its own parameters.
    p.emplace_back("adrnr", std::to_string(adrnr));
    // Another workplace may have saved a form of this number since the mask looked it up.
    const auto taken = [&] {
      return !executor_.Query(kAliasShow, "select AUSNR from AUSKOPF where AUSNR = :a", {{"a", std::to_string(h.ausnr)}})
                  .empty();
    };
    const std::string taken_text = "Die Melde-Nr. " + std::to_string(h.ausnr) +
                                   " wurde inzwischen an einem anderen Arbeitsplatz gespeichert. Bitte die Melde-Nr. "
                                   "noch einmal eingeben: der gespeicherte Bogen wird dann angezeigt.";
    if (taken()) throw rtl::Exception(taken_text);
    // Another workplace can still insert the number between the check above and this statement.
    // After a failure the number is looked up again: if it exists now, the user gets the clear
    // message, otherwise the engine's own error is passed on unchanged.
    try {
      executor_.Execute(
        kAliasShow,
        "insert into AUSKOPF (AUSNR, ADRNR, ABTJUG, NAME, VORNAME, STRASSE, LAND, PLZ, ORT, "
        "TELEFON, EMAIL, "
        "BANKNAME, IBAN, KONTOINHABER, REGVETNR, KATALOG, UNKOSTEN, ZAHLART, SACHESTATTE, "
        "STANDGELD, VER_NR, "
        "DIVK1, DIVK2, DIVK3, DIVK4, DIVK5, DIVK1_DM, DIVK2_DM, DIVK3_DM, DIVK4_DM, DIVK5_DM, "
        "KATALOG_DM, "
        "UNKOSTEN_DM, STIFTDM1, MEISTER, MEISTER_DM, STIFTDM2, STIFTDM3, PREISGELD, TVKGELD, "
        "PREISUNDTVKGELD, "
        "TIERVERKAUFT, DIVK6, DIVK7, DIVK8, DIVK9, DIVK10, DIVK6_DM, DIVK7_DM, DIVK8_DM, DIVK9_DM, "
        "DIVK10_DM) "
        "values (:ausnr, :adrnr, :abt, :name, :vorname, :strasse, :land, :plz, :ort, :telefon, "
        ":email, "
        ":bankname, :iban, :inhaber, :regvetnr, :katalog, :unkosten, :zahlart, :sache, "
        "cast(:standgeld as float), :vernr, "
        ":d1, :d2, :d3, :d4, :d5, cast(:dm1 as float), cast(:dm2 as float), cast(:dm3 as float), "
        "cast(:dm4 as float), cast(:dm5 as float), cast(:katalogdm as float), cast(:unkostendm as "
        "float), cast(:stift as float), 0, 0, 0, 0, "
        "0, 0, 0, ' ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
        p);
    } catch (const std::exception&) {
      if (taken()) throw rtl::Exception(taken_text);
      throw;
    }
  } else {
    // Prize money, sale and the other columns that the insert sets to 0 or blank but that are not
    // named here keep their values. BLZ and KONTONR are emptied and MEISTER and MEISTER_DM go back
    // to 0 on each save of a stored form.
    executor_.Execute(
        kAliasShow,
        "update AUSKOPF set ABTJUG = :abt, NAME = :name, VORNAME = :vorname, STRASSE = :strasse, "
        "LAND = :land, "
        "PLZ = :plz, ORT = :ort, TELEFON = :telefon, EMAIL = :email, BANKNAME = :bankname, IBAN = "
        ":iban, "
        "KONTOINHABER = :inhaber, REGVETNR = :regvetnr, KATALOG = :katalog, UNKOSTEN = :unkosten, "
        "ZAHLART = :zahlart, SACHESTATTE = :sache, BLZ = '', KONTONR = '', STANDGELD = "
        "cast(:standgeld as float), "
        "VER_NR = :vernr, DIVK1 = :d1, DIVK2 = :d2, DIVK3 = :d3, DIVK4 = :d4, DIVK5 = :d5, "
        "DIVK1_DM = cast(:dm1 as float), "
        "DIVK2_DM = cast(:dm2 as float), DIVK3_DM = cast(:dm3 as float), DIVK4_DM = cast(:dm4 as "
        "float), DIVK5_DM = cast(:dm5 as float), KATALOG_DM = cast(:katalogdm as float), "
        "UNKOSTEN_DM = cast(:unkostendm as float), STIFTDM1 = cast(:stift as float), MEISTER = 0, "
        "MEISTER_DM = 0 where AUSNR = :ausnr",
        p);
    // A form that names no address gets the one its save made; a form's address number stays.
    executor_.Execute(kAliasShow,
                      "update AUSKOPF set ADRNR = :adrnr where AUSNR = :ausnr and (ADRNR is null or ADRNR = 0)",
                      {{"adrnr", std::to_string(adrnr)}, {"ausnr", std::to_string(h.ausnr)}});
  }
  return charge;
}

// A grade of null, empty or a single blank counts as not graded: comparing null with <> is not
// true in SQL, so such rows drop out without a test of their own.
bool TEntryHeaderStore::HasGradedPosition(int ausnr) {
  return !executor_
              .Query(kAliasShow,
                     "select KEY1_POSNR from AUSPOS where KEY1_AUSNR = :a and NOTE <> ' ' and NOTE "
                     "<> ''",
                     {{"a", std::to_string(ausnr)}})
              .empty();
}

// Removes the form with its positions, championship entries and donations in one transaction, so a
// failure cannot leave rows without their header. The exhibitor's address stays in the address
// book. A number without a form deletes nothing and raises no error.
void TEntryHeaderStore::Delete(int ausnr) {
  const TSqlParams p = {{"a", std::to_string(ausnr)}};
  TTransactionGuard transaction(executor_, kAliasShow);
  executor_.Execute(kAliasShow, "delete from AUSKOPF where AUSNR = :a", p);
  executor_.Execute(kAliasShow, "delete from AUSPOS where KEY1_AUSNR = :a", p);
  executor_.Execute(kAliasShow, "delete from AUSMSTR where AUSNR = :a", p);
  executor_.Execute(kAliasShow, "delete from ABWPREISGELD where ABWAUSNR = :a", p);
  transaction.Commit();
}

std::optional<TEntryAddress> TEntryHeaderStore::ReadAddress(int id) {
  const auto rows = executor_.Query(ADR, kAddressColumns.Select("ADRESSE where ID = :id"),
                                    {{"id", std::to_string(id)}});
  if (rows.empty()) return std::nullopt;
  const TRowReader r(kAddressColumns, rows.front());
  TEntryAddress address = AddressOf(r);
  address.blz = r.Text("BLZ");
  address.kontonr = r.Text("KONTONR");
  return address;
}

// Both names must match as given. The list is empty for an unknown person and holds several
// numbers, lowest first, when the address book has the name more than once.
std::vector<int> TEntryHeaderStore::FindAddresses(const std::string& name,
                                                  const std::string& vorname) {
  std::vector<int> ids;
  for (const TSqlRow& r :
       executor_.Query(ADR, "select ID from ADRESSE where NAME = :n and VORNAME = :v order by ID",
                       {{"n", name}, {"v", vorname}}))
    ids.push_back(cells::Int(r, 0));
  return ids;
}

// For an address saved by itself; SaveForm calls WriteNewAddress directly to keep the insert
// inside its own transaction.
int TEntryHeaderStore::InsertAddress(const TEntryAddress& address, const std::string& year) {
  TTransactionGuard transaction(executor_, ADR);
  const int id = WriteNewAddress(address, year);
  transaction.Commit();
  return id;
}

int TEntryHeaderStore::WriteNewAddress(const TEntryAddress& address, const std::string& year) {
  // On an empty table max still returns one row, with a null that reads as empty text, so the
  // first address gets 1. Otherwise it is the highest number plus one, 41 giving 42; gaps left by
  // deleted addresses below it are not filled.
  const auto last = executor_.Query(ADR, "select max (ID) as LETZTEADRNR from ADRESSE");
  const int id =
      last.empty() || rtl::Trim(last.front().at(0)).empty() ? 1 : cells::Int(last.front(), 0) + 1;
  TSqlParams p = AddressParams(address);
  p.insert(p.end(), {{"id", std::to_string(id)}, {"kreis", year}});
  executor_.Execute(
      ADR,
      "insert into ADRESSE (ID, NAME, VORNAME, STRASSE, LAND, PLZ, ORT, TELEFON, EMAIL, BANKNAME, "
      "IBAN, REGVETNR, KREIS, KREIS_VST) values (:id, :name, :vorname, :strasse, :land, :plz, "
      ":ort, "
      ":telefon, :email, :bankname, :iban, :regvetnr, :kreis, 'NE')",
      p);
  return id;
}

// The transaction covers both updates of WriteAddress, so the address and its KREIS_VST mark
// change together.
void TEntryHeaderStore::UpdateAddress(int id, const TEntryAddress& address,
                                      const std::string& year) {
  TTransactionGuard transaction(executor_, ADR);
  WriteAddress(id, address, year);
  transaction.Commit();
}

// An id that is not in the address book updates no row and raises no error.
void TEntryHeaderStore::WriteAddress(int id, const TEntryAddress& address, const std::string& year) {
  TSqlParams p = AddressParams(address);
  p.insert(p.end(), {{"id", std::to_string(id)}, {"kreis", year}});
  executor_.Execute(
      ADR,
      "update ADRESSE set NAME = :name, VORNAME = :vorname, STRASSE = :strasse, LAND = :land, "
      "PLZ = :plz, ORT = :ort, TELEFON = :telefon, EMAIL = :email, BANKNAME = :bankname, IBAN = "
      ":iban, "
      "REGVETNR = :regvetnr, KREIS = :kreis where ID = :id",
      p);
  // An address still marked 'NE' by its insert keeps that mark when it is changed; one with
  // another mark, or an empty one, becomes 'AE'.
  executor_.Execute(ADR,
                    "update ADRESSE set KREIS_VST = 'AE' where ID = :id and (KREIS_VST <> 'NE' or "
                    "KREIS_VST = '')",
                    {{"id", std::to_string(id)}});
}

// The index is the position of the line in the show's set-up, and positions without a line stay
// empty strings. The array has room for nine lines.
std::array<std::string, 9> TEntryHeaderStore::Departments() {
  std::array<std::string, 9> departments;
  const auto lines = TShowSetupStore(executor_).ReadDepartments();
  for (std::size_t i = 0; i < lines.size(); ++i) departments[i] = lines[i].number;
  return departments;
}

std::optional<TFormDepartment> TEntryHeaderStore::Department(const std::string& abtnr) {
  // Without this test an empty number would match a set-up line that has no number.
  if (abtnr.empty()) return std::nullopt;
  const auto lines = TShowSetupStore(executor_).ReadDepartments();
  // The first matching line wins, and its position is returned counted from 1: a match at index 2
  // gives 3.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].number == abtnr)
      return TFormDepartment{lines[i].number, lines[i].name, static_cast<int>(i) + 1};
  return std::nullopt;
}

// An unknown club gives an empty name, the same result as a club stored without one.
std::string TEntryHeaderStore::ClubName(int ver_nr) {
  const auto rows = executor_.Query(kAliasShow, "select VER_NAME from VEREINE where VER_NR = :n",
                                    {{"n", std::to_string(ver_nr)}});
  return rows.empty() ? std::string() : cells::Text(rows.front(), 0);
}

// Here an unknown code is told apart from a country whose name is empty: nothing for the first, an
// empty string for the second.
std::optional<std::string> TEntryHeaderStore::CountryName(const std::string& code) {
  const auto rows =
      executor_.Query(ADR, "select LAN_NAME from LAND where LAN_KUERZEL = :k", {{"k", code}});
  if (rows.empty()) return std::nullopt;
  return cells::Text(rows.front(), 0);
}

// Only the first row of KONDA4 is used; without a row both names are empty.
std::pair<std::string, std::string> TEntryHeaderStore::ShowNames() {
  const auto rows = executor_.Query(kAliasShow, "select AUSSTELLUNG, VERANSTALER from KONDA4");
  if (rows.empty()) return {};
  return {cells::Text(rows.front(), 0), cells::Text(rows.front(), 1)};
}

// Adds value times count over the form's donation rows: 2 at 5.00 and 1 at 2.50 give 12.50. It
// reads the rows themselves, not the STIFTDM1 of the header, which holds the sum as of the last
// save. No rows give 0.
float TEntryHeaderStore::DonationTotal(int ausnr) {
  float total = 0;
  for (const TSqlRow& r :
       executor_.Query(kAliasShow, "select ABWWERT, ABWANZAHL from ABWPREISGELD where ABWAUSNR = :a",
                       {{"a", std::to_string(ausnr)}}))
    total += cells::Float(r, 0) * static_cast<float>(cells::Int(r, 1));
  return total;
}

// Asks for rows, not for money: donations whose total is 0 still count.
bool TEntryHeaderStore::HasDonations(int ausnr) {
  return !executor_
              .Query(kAliasShow, "select ABWID from ABWPREISGELD where ABWAUSNR = :a",
                     {{"a", std::to_string(ausnr)}})
              .empty();
}

}  // namespace kw
