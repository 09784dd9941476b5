// TEntryHeaderStore: the reads and writes of an entry form's header (AUSKOPF of the show file,
// "DB") and of the exhibitor's address-book row (ADRESSE of the address file, "DBADR").
//
// Every write is one transaction on its file, committed with flush and rolled back whole when
// any statement fails; the engine's error then reaches the caller, which shows it. Saving a form
// writes the address and the header, two files, as one unit: both transactions are open until
// the header is committed, so that a header that cannot be saved leaves no address behind.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/core/number_param.h"
#include "app/core/sql_executor.h"
#include "app/entries/entry_fees.h"

namespace kw {

struct TEntryAddress {
  std::string name, vorname, strasse, land, plz, ort, telefon, email, bankname, iban, regvetnr;
  // Read from the address book only (the IBAN of an old address is computed from them).
  std::string blz, kontonr;
};

// The header as typed: numbers still as text, so that saving can refuse them before writing.
struct TEntryHeader {
  int ausnr = 0;
  std::string abtnr;
  TEntryAddress address;
  std::string kontoinhaber, katalog, unkosten, zahlart, sachestatte;
  std::string standgeld = "0";
  std::string ver_nr = "0";
  std::array<std::string, 5> divk{"0", "0", "0", "0", "0"};
};

// A stored header as the window shows it.
struct TStoredHeader {
  TEntryHeader header;
  int adrnr = 0;
  float stiftdm1 = 0;
  std::string stiftrasse1;
};

// A department as the form uses it: its number, name and line (ZEILE 1 to 9; line 5 is the
// youth group).
struct TFormDepartment {
  std::string abtnr;
  std::string text;
  int zeile = 0;
};

// The values of a header that passed the checks.
struct THeaderNumbers {
  float standgeld = 0;
  int ver_nr = 0;
  std::array<int, 5> divk{};
};

// The longest street AUSKOPF.STRASSE holds.
constexpr std::size_t kStreetWidth = 30;

// Checks what saving would otherwise fail on half-way: the counts, the declared total, the club
// number and the street's length. The message to show, or the numbers.
std::optional<std::string> CheckHeader(const TEntryHeader& header, THeaderNumbers& numbers);

// What saving a form wrote: the header's computed part and the address-book row's ID.
struct TSavedForm {
  THeaderCharge charge;
  int adrnr = 0;
};

class TEntryHeaderStore {
 public:
  explicit TEntryHeaderStore(TSqlExecutor& executor) : executor_(executor) {}

  std::optional<TStoredHeader> Find(int ausnr);
  // The header's computed part, stored with the header. Raises on a failed write (rolled back)
  // and rtl::Exception with CheckHeader's message before writing anything. An update keeps the
  // form's address number; a form that names none (ADRNR empty or 0) takes `adrnr`.
  THeaderCharge Save(const TEntryHeader& header, bool new_form, int adrnr, const TGebuehren& fees,
                     bool jugend, float stift_summe);
  // The form's address-book row (the row `adrnr`, or a new one without it or when it is 0, as
  // UpdateAddress and InsertAddress write it) and its header (as Save), as one unit. A new form
  // whose number another workplace has saved meanwhile is refused with a message that says so.
  TSavedForm SaveForm(const TEntryHeader& header, bool new_form, std::optional<int> adrnr, const std::string& year,
                      const TGebuehren& fees, bool jugend, float stift_summe);
  // Any position of the form carries a grade.
  bool HasGradedPosition(int ausnr);
  // The header, its positions, championship entries and donations; the address-book row stays.
  void Delete(int ausnr);

  // The address book.
  std::optional<TEntryAddress> ReadAddress(int id);
  // The IDs of the addresses of exactly this name and first name.
  std::vector<int> FindAddresses(const std::string& name, const std::string& vorname);
  // A new row with the next ID, KREIS = `year`, KREIS_VST "NE": its ID.
  int InsertAddress(const TEntryAddress& address, const std::string& year);
  // KREIS = `year`, KREIS_VST "AE" unless the row still holds "NE"; BLZ and KONTONR stay.
  void UpdateAddress(int id, const TEntryAddress& address, const std::string& year);

  // The show's departments in ZEILE order (nine rows; missing ones empty) and one by number.
  std::array<std::string, 9> Departments();
  std::optional<TFormDepartment> Department(const std::string& abtnr);
  std::string ClubName(int ver_nr);
  std::optional<std::string> CountryName(const std::string& code);
  // KONDA4's show name and organiser.
  std::pair<std::string, std::string> ShowNames();
  // ABWWERT x ABWANZAHL over the form's donations.
  float DonationTotal(int ausnr);
  bool HasDonations(int ausnr);

 private:
  // The writes without a transaction of their own.
  THeaderCharge WriteHeader(const TEntryHeader& header, bool new_form, int adrnr, const TGebuehren& fees,
                            bool jugend, float stift_summe);
  int WriteNewAddress(const TEntryAddress& address, const std::string& year);
  void WriteAddress(int id, const TEntryAddress& address, const std::string& year);

  TSqlExecutor& executor_;
};

}  // namespace kw
