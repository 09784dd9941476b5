/*
 * Ties five edits to the fields of a TDonation and supplies the grid, button, delete and
 * use-picker helpers that go with them. Prepare installs the exit handlers, and they read the
 * public prize table at the moment a field is left. For a save from the keyboard, LeaveForSave
 * runs the focused field's handler first, then Read converts the texts and Refuses judges the
 * result. The grid helpers depend on one list of rows: the list that filled the grid must also be
 * the one used to turn its current row back into an id.
 */
#include "app/setup/donation_fields.h"

#include <algorithm>

#include "app/core/aliases.h"
#include "app/core/field_routines.h"
#include "app/setup/setup_rules.h"
#include "app/setup/setup_window_support.h"
#include "app/setup/use_picker.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/float_format.h"

namespace kw {

// Gives two fixed decimals, so 2.5 shows with a trailing zero. Fields and grid both use it and so
// agree.
std::string ValueText(double value) { return rtl::FloatToStrF(value, rtl::ffFixed, 15, 2); }

TDonationFields::TDonationFields(ui::TEdit& bez, ui::TEdit& wert, ui::TEdit& anzahl, ui::TEdit& von, ui::TEdit& bis)
    : bez_(bez), wert_(wert), anzahl_(anzahl), von_(von), bis_(bis) {}

void TDonationFields::Prepare() {
  bez_.SetMaxLength(5);
  bez_.SetDataColumn(std::string(kAliasShow) + ":ABWPREISGELD.ABWBEZ");
  bez_.SetCharCase(ui::ecUpperCase);
  bez_.SetHint("SE/SZ usw.");
  wert_.SetMaxLength(5);
  anzahl_.SetMaxLength(3);
  von_.SetMaxLength(4);
  bis_.SetMaxLength(4);
  // The lookup happens when the field is left, so a table read after Prepare is used. An unknown
  // short name leaves the typed value alone. The handler holds this object's address, so the
  // object must stay in place as long as the edits can fire.
  bez_.OnExit = [this](ui::TObject&) {
    if (const auto value = PrizeValueFor(table, bez_.Text())) wert_.SetText(ValueText(*value));
  };
  wert_.OnExit = [this](ui::TObject&) {
    if (FFn) FFn->BetragPruefen(wert_);
  };
  // Each handler captures its own copy of the pointer e and therefore checks its own edit, not the
  // last one of the loop.
  for (ui::TEdit* e : {&anzahl_, &von_, &bis_})
    e->OnExit = [e](ui::TObject&) {
      if (FFn) FFn->GanzzahlPruefen(*e);
    };
}

void TDonationFields::Reset() {
  bez_.Clear();
  wert_.SetText("0");
  anzahl_.SetText("1");
  von_.SetText("0");
  bis_.SetText("0");
}

void TDonationFields::Show(const TDonation& donation) {
  bez_.SetText(donation.short_name);
  wert_.SetText(ValueText(donation.value));
  anzahl_.SetText(rtl::IntToStr(donation.pieces));
  von_.SetText(rtl::IntToStr(donation.number_from));
  bis_.SetText(rtl::IntToStr(donation.number_to));
}

void TDonationFields::LeaveForSave(const ui::TControl* focused) {
  double amount = 0;
  int whole = 0;
  // The parsed results are thrown away; only whether parsing succeeds matters. With "x" in the
  // pieces the exit handler is skipped and the conversion in Read raises instead. An empty field
  // counts as readable.
  const auto readable = [&](const ui::TEdit& e) {
    if (&e == &bez_ || e.Text().empty()) return true;
    return &e == &wert_ ? rtl::TryStrToFloat(e.Text(), amount) : rtl::TryStrToInt(e.Text(), whole);
  };
  for (ui::TEdit* e : {&bez_, &wert_, &anzahl_, &von_, &bis_})
    if (e == focused && e->OnExit && readable(*e)) e->OnExit(*e);
}

void TDonationFields::Read(TDonation& donation) const {
  // An empty number field reads as 0 and does not raise. Fields are assigned one by one, so when
  // the last number raises, the donation already holds the new short name, value, pieces and first
  // number; the caller must not store it then.
  const auto whole = [](const ui::TEdit& e) { return e.Text().empty() ? 0 : rtl::StrToInt(e.Text()); };
  donation.short_name = bez_.Text();
  donation.value = AmountOfField(wert_.Text());
  donation.pieces = whole(anzahl_);
  donation.number_from = whole(von_);
  donation.number_to = whole(bis_);
}

bool TDonationFields::Refuses(const TDonation& donation, bool use_picked) {
  // This test comes first, so a donation with both problems shows one message and puts the focus
  // on the short name.
  if (GivesNothing(donation.value, donation.short_name, use_picked)) {
    Tell({kGivesNothing});
    bez_.SetFocus();
    return true;
  }
  const std::optional<std::string> problem = DonationProblem(donation);
  if (!problem) return false;
  Tell({*problem});
  anzahl_.SetFocus();
  return true;
}

void TDonationFields::ReadTable(TShowSetupStore& setup) {
  try {
    // The assignment happens after the read has returned, which is why an exception leaves the
    // previous table in use.
    table = setup.ReadPrizeTable();
  } catch (const std::exception& error) {
    ShowWriteError(error);
  }
}

void FillDonationGrid(ui::TStringGrid& grid, const std::vector<TDonationColumn>& columns,
                      const std::vector<TDonation>& rows) {
  grid.SetColCount(static_cast<int>(columns.size()));
  // Three donations give four rows and none gives two.
  grid.SetFixedCols(0);
  // A grid keeps one row below its heading, empty when there is nothing to show.
  grid.SetRowCount(std::max<int>(static_cast<int>(rows.size()), 1) + 1);
  grid.SetFixedRows(1);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // The texts get room; the numbers keep the grid's default width.
    if (c < columns.size() - 6) grid.SetColWidths(static_cast<int>(c), 230);
    grid.SetCells(static_cast<int>(c), 0, columns[c].heading);
    // Clears the first row below the heading, so an empty list does not keshowing the donation
    // that stood there before.
    grid.SetCells(static_cast<int>(c), 1, "");
    for (std::size_t r = 0; r < rows.size(); ++r)
      grid.SetCells(static_cast<int>(c), static_cast<int>(r) + 1, columns[c].text(rows[r]));
  }
}

std::optional<int> CurrentDonationId(const ui::TStringGrid& grid, const std::vector<TDonation>& rows) {
  // Grid row 0 is the heading, so grid row 1 is rows[0]. On an empty list the blank row 1 gives
  // index 0, which is not below size 0, and nothing is returned.
  const int row = grid.Row() - 1;
  if (row < 0 || row >= static_cast<int>(rows.size())) return std::nullopt;
  return rows[row].id;
}

}  // namespace kw

namespace kw {

std::vector<TDonationColumn> DonationGridColumns(bool with_donor) {
  std::vector<TDonationColumn> columns;
  if (with_donor) {
    columns.push_back({"Name und Ort des Spenders", [](const TDonation& d) { return d.name; }});
    columns.push_back({"Spendentext", [](const TDonation& d) { return d.text; }});
  } else {
    columns.push_back({"Rasse / Farbe oder Text", [](const TDonation& d) { return d.text; }});
  }
  // FillDonationGrid counts these six from the end to find the columns it does not widen; adding
  // or removing one means changing the 6 there.
  const std::vector<TDonationColumn> tail = {
      {"Bez", [](const TDonation& d) { return d.short_name; }},
      {"Wert", [](const TDonation& d) { return ValueText(d.value); }},
      {"Anzahl", [](const TDonation& d) { return rtl::IntToStr(d.pieces); }},
      {"Nr. von", [](const TDonation& d) { return rtl::IntToStr(d.number_from); }},
      {"Nr. bis", [](const TDonation& d) { return rtl::IntToStr(d.number_to); }},
      {"S/J", [](const TDonation& d) { return d.department; }},
  };
  columns.insert(columns.end(), tail.begin(), tail.end());
  return columns;
}

bool TPickedUse::Pick() {
  // A cancelled picker returns before anything is assigned, so an earlier pick stays in force.
  if (!FAbwPreisgeldVW || !FAbwPreisgeldVW->Choose()) return false;
  picked = true;
  department = FAbwPreisgeldVW->FAbt;
  key = FAbwPreisgeldVW->FSchluessel;
  text = FAbwPreisgeldVW->FVerwendungstext;
  return true;
}

void TPickedUse::ApplyTo(TDonation& donation) const {
  if (!picked) return;
  donation.department = department;
  donation.use = SplitUseKey(key);
}

bool TPickedUse::Changes(const TDonation& edited, const std::optional<TDonation>& stored) const {
  // For a new donation there is no stored text to compare with, so a pick alone decides.
  return picked || (stored && edited.text != stored->text);
}

}  // namespace kw

namespace kw {

void PrepareDonationControls(ui::TStringGrid& grid, ui::TPanel& buttons, ui::TButton& speichern, ui::TButton& loeschen,
                             ui::TButton& ende) {
  grid.SetAlign(ui::alClient);
  grid.Options().RowSelect = true;
  buttons.SetAlign(ui::alBottom);
  buttons.SetLayoutKind(ui::lkRow);
  speichern.SetCaption("&Speichern");
  // As the default button it answers Return while an edit still has the focus, the case
  // LeaveForSave handles.
  speichern.SetDefault(true);
  loeschen.SetCaption("&Löschen");
  loeschen.SetTabStop(false);
  ende.SetCaption("&Ende");
}

std::optional<TDonation> ClickedDonation(TDonationStore& store, const ui::TStringGrid& grid,
                                         const std::vector<TDonation>& rows) {
  const auto id = CurrentDonationId(grid, rows);
  if (!id) return std::nullopt;
  try {
    // Reads by id from the store because rows is a copy from the last fill and may be out of date.
    return store.Find(*id);
  } catch (const std::exception& error) {
    ShowWriteError(error);
    return std::nullopt;
  }
}

bool DeleteDonation(TDonationStore& store, int id) {
  try {
    // A donation not yet stored has no positive id; this counts as success, so the caller can go
    // on as after a real delete.
    if (id > 0) store.Delete(id);
    return true;
  } catch (const std::exception& error) {
    ShowWriteError(error);
    return false;
  }
}

}  // namespace kw
