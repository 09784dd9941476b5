// TDonationStore: the donated prizes (ABWPREISGELD) with their numbering, the special clubs'
// shows (SONDERSCHAUEN) and the special clubs' register (SONDERVEREIN, read only).
//
// Every write runs in one transaction, rolled back whole on failure, so that a numbering that
// fails numbers nothing and a save that fails stores nothing; the engine's error reaches the
// caller, which shows it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/setup/setup_rules.h"

namespace kw {

struct TDonation {
  int id = 0;
  std::string short_name;  // ABWBEZ
  int pieces = 1;          // ABWANZAHL
  double value = 0;        // ABWWERT, one piece
  int number_from = 0;     // ABWPREISNRVON
  int number_to = 0;       // ABWPREISNRBIS
  int exhibitor = 0;       // ABWAUSNR
  int club = 0;            // ABWSOVNR
  std::string text;        // ABWTEXT, the use text
  std::string name;        // ABWNAME, the donor
  int given = 0;           // ABWVERGEBEN
  std::string department = "S";  // ABWABT
  TUseKey use;             // ABWGRUPPE, ABWRASSE, ABWFARBE
  std::string primary_breed;  // ABWPRIMAERRASSE
};

// The message of a donation that cannot be stored; nothing when it can.
std::optional<std::string> DonationProblem(const TDonation& donation);

// A donation that gives nothing: no value, no short name, and no use chosen for it (picked, or
// typed as its text where the window has the text emptied for each donation). The donation
// windows never store it: the prize numbering would number it and the prize lists count it.
bool GivesNothing(double value, const std::string& short_name, bool use_chosen);
inline constexpr const char* kGivesNothing = "Bitte eine Auswahl treffen oder den Preis eingeben";

struct TSpecialClub {
  int id = 0;
  std::string name;
  std::string primary_breed;
};

class TDonationStore {
 public:
  explicit TDonationStore(TSqlExecutor& executor) : executor_(executor) {}

  std::optional<TDonation> Find(int id);
  // The general donations (no club), with the exhibitors' ones when asked; last entered first,
  // or by donor name.
  std::vector<TDonation> GeneralDonations(bool with_exhibitors, bool by_name);
  // The donations of an exhibitor's entry form, in the order they were entered.
  std::vector<TDonation> ExhibitorDonations(int ausnr);
  // A club's donations by short name and use key.
  std::vector<TDonation> ClubDonations(int club);

  // Inserts the donation under the greatest id + 1 and answers that id.
  int Insert(TDonation donation);
  // Writes the edited fields of a stored donation; its use (youth flag, key and use text) only
  // when `with_use`. Donor kind (exhibitor, club) stays as stored.
  void Update(const TDonation& donation, bool with_use);
  void Delete(int id);

  // The greatest ABWPREISNRBIS + 1; 1 when there is none.
  int NextPrizeNumber();
  // Numbers every donation without a number (only prizes in kind when asked) from `next` on,
  // general ones first, then by exhibitor, then by club; all or nothing. `progress` sees the
  // next number after each donation. Answers the next free number.
  int NumberDonations(int next, bool only_in_kind, const std::function<void(int)>& progress = {});
  // Sets every donation's numbers back to 0.
  void RemoveNumbers();

  // The club from the special clubs' register; nothing when it is not there.
  std::optional<TSpecialClub> FindClub(int id);
  // The stored kind of the club's show; nothing when it has no row.
  std::optional<std::string> SpecialShowKind(int club);
  // Inserts or updates the club's SONDERSCHAUEN row with the kind.
  void SaveSpecialShow(const TSpecialClub& club, const std::string& kind);

 private:
  std::vector<TDonation> Select(const std::string& where_and_order, const TSqlParams& params);
  TSqlExecutor& executor_;
};

}  // namespace kw
