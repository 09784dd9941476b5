// What the two donation windows share: the fields of one donation (short name, value, pieces,
// prize numbers) with their checks on leaving, the value looked up by short name in the prize
// table, and the grid of donations.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/setup/donation_store.h"
#include "app/setup/setup_store.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

class TDonationFields {
 public:
  TDonationFields(ui::TEdit& bez, ui::TEdit& wert, ui::TEdit& anzahl, ui::TEdit& von, ui::TEdit& bis);

  // The short name (upper case, 5), value (5), pieces (3) and numbers (4 each), with the field
  // routines on leaving and the prize-table lookup on leaving the short name.
  void Prepare();
  // Short name empty, value "0", pieces "1", numbers "0".
  void Reset();
  void Show(const TDonation& donation);
  // A save asked at the keyboard (Return, Alt+S) from the field `focused` leaves it first, as a
  // click on "Speichern" does: the short name's lookup or the number's check runs. A number that
  // cannot be read is left as typed, for the save to refuse with its message.
  void LeaveForSave(const ui::TControl* focused);
  // Reads the fields into `donation`; raises the platform's conversion error for a bad number.
  void Read(TDonation& donation) const;
  // Shows what keeps the donation from being stored and goes where it is mended: to the short name
  // when it gives nothing (no use picked for it: the use text stays from the donation before),
  // else (DonationProblem) to the pieces; true when there is such a problem.
  bool Refuses(const TDonation& donation, bool use_picked);
  // Reads the prize table from the show's set-up; a failed read is shown and keeps the table.
  void ReadTable(TShowSetupStore& setup);
  // The prize table the short name is looked up in.
  TPrizeTable table;

 private:
  ui::TEdit& bez_;
  ui::TEdit& wert_;
  ui::TEdit& anzahl_;
  ui::TEdit& von_;
  ui::TEdit& bis_;
};

// One column of a donations grid: its heading and what it shows of a donation.
struct TDonationColumn {
  const char* heading;
  std::string (*text)(const TDonation&);
};
// Shows the donations in the grid under a heading row.
void FillDonationGrid(ui::TStringGrid& grid, const std::vector<TDonationColumn>& columns,
                      const std::vector<TDonation>& rows);
// The donation of the grid's current row; nothing on the heading or past the rows.
std::optional<int> CurrentDonationId(const ui::TStringGrid& grid, const std::vector<TDonation>& rows);

// The columns of a donations grid: with the donor first ("Name und Ort des Spenders",
// "Spendentext") or, for one club's donations, the use first ("Rasse / Farbe oder Text").
std::vector<TDonationColumn> DonationGridColumns(bool with_donor);

std::string ValueText(double value);

// The grid and the button row of a donation window: the grid read-only by rows, "&Speichern" the
// default button, "&Löschen" without a tab stop, "&Ende".
void PrepareDonationControls(ui::TStringGrid& grid, ui::TPanel& buttons, ui::TButton& speichern, ui::TButton& loeschen,
                             ui::TButton& ende);
// The donation of the grid's current row read again; nothing (a failed read shown) when the grid
// is on no row or the donation is gone.
std::optional<TDonation> ClickedDonation(TDonationStore& store, const ui::TStringGrid& grid,
                                         const std::vector<TDonation>& rows);
// Deletes the donation (nothing for id 0); false, with the failure shown, when it fails.
bool DeleteDonation(TDonationStore& store, int id);

// The use picked through the use picker for the donation in the edits.
struct TPickedUse {
  bool picked = false;
  std::string department;
  std::string key;
  std::string text;
  // Shows the picker; true, with the use taken over, when a use was picked.
  bool Pick();
  // Gives the donation the picked use (youth flag, key and text together); nothing without a pick.
  void ApplyTo(TDonation& donation) const;
  // Whether the save of a changed donation writes its use: a use picked, or its text typed over.
  bool Changes(const TDonation& edited, const std::optional<TDonation>& stored) const;
};

}  // namespace kw
