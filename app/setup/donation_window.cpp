/*
 * Enters, changes and deletes general donations. A click in the grid loads the stored donation
 * into stored_ and its id into FAbwID, the use picker fills use_, and a save merges stored row,
 * edits and pick into one TDonation, inserted when FAbwID is 0 and updated otherwise. Laden
 * refills the grid and Neu empties the editing state; both follow a successful save or delete, so
 * the next entry counts as a new donation.
 */
#include "app/setup/donation_window.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/core/field_routines.h"
#include "app/masterdata/breed_window_support.h"
#include "app/setup/setup_window_support.h"
#include "platform/rtl/float_format.h"

namespace kw {
TFAbwPreisgeld::TFAbwPreisgeld(TSqlExecutor& executor)
    : ui::TForm("FAbwPreisgeld"), setup_(executor), store_(executor) {
  SetCaption("Erfassen der SE, SZ, EP, ZP usw.");
  SetPosition(ui::poScreenCenter);
  SetWidth(980);
  SetHeight(640);
  PnlFelder.SetAlign(ui::alTop);
  PnlFelder.SetLayoutKind(ui::lkGrid);
  LAbwName.SetCaption("Name des Spenders oder der Instituition");
  EdAbwName.SetMaxLength(30);
  EdAbwName.SetDataColumn(std::string(kAliasShow) + ":ABWPREISGELD.ABWNAME");
  LAbwText.SetCaption("Verwendung");
  // The use text column holds 40 characters too; a picked breed and colour of 52 characters is cut
  // to its first 40 when it is put here.
  EdAbwText.SetMaxLength(40);
  EdAbwText.SetDataColumn(std::string(kAliasShow) + ":ABWPREISGELD.ABWTEXT");
  BtnStiftVW.SetCaption("&auswählen");
  LSpendentext.SetCaption("Spendentext kann eingegeben werden");
  LAbwBez.SetCaption("SE/SZ usw.");
  LAbwWert.SetCaption("Wert");
  LAbwAnzahl.SetCaption("Anzahl");
  LNummer.SetCaption("Nummer von bis");
  fields_.Prepare();
  Place(LAbwName, 0, 0);
  Place(EdAbwName, 0, 1, 260, 2);
  Place(LAbwText, 1, 0);
  Place(EdAbwText, 1, 1, 320, 2);
  Place(BtnStiftVW, 1, 3);
  Place(LSpendentext, 1, 4);
  Place(LAbwBez, 2, 0);
  Place(EdAbwBez, 2, 1, 60);
  Place(LAbwWert, 3, 0);
  Place(EdAbwWert, 3, 1, 60);
  Place(LAbwAnzahl, 4, 0);
  Place(EdAbwAnzahl, 4, 1, 50);
  Place(LNummer, 5, 0);
  Place(EdAbwPreisNrvon, 5, 1, 60);
  Place(EdAbwPreisNrbis, 5, 2, 60);
  PnlAnzeige.SetAlign(ui::alTop);
  PnlAnzeige.SetLayoutKind(ui::lkRow);
  RBAnzIDdesc.SetCaption("Anzeige nach Erfassung  (letzte zuerst)");
  // Set before the OnClick handlers are attached below, so that choosing the default cannot start
  // a load while the window is being built.
  RBAnzIDdesc.SetChecked(true);
  RBAnzAbwName.SetCaption("oder nach Namen aufsteigend");
  CBmitAusstellern.SetCaption("auch die Spenden der Aussteller");
  PrepareDonationControls(DBGrid1, PnlKnoepfe, BtnSpeichern, BtnLoeschen, BtnEnde);
  BtnHilfeVereine.SetCaption("Info");

  BtnStiftVW.OnClick = [this](ui::TObject&) { BtnStiftVWClick(); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  BtnHilfeVereine.OnClick = [this](ui::TObject&) { BtnHilfeVereineClick(); };
  DBGrid1.OnClick = [this](ui::TObject&) { DBGrid1CellClick(); };
  EdAbwName.OnEnter = [this](ui::TObject&) { EdAbwNameEnter(); };
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&RBAnzIDdesc, &RBAnzAbwName, &CBmitAusstellern})
    c->OnClick = [this](ui::TObject&) { Laden(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  // The first window built owns the global pointer; a later one leaves it alone, and the
  // destructor clears it only for its owner.
  if (!FAbwPreisgeld) FAbwPreisgeld = this;
}

TFAbwPreisgeld::~TFAbwPreisgeld() {
  if (FAbwPreisgeld == this) FAbwPreisgeld = nullptr;
}

// Leaves the donor's name and the use text standing, so that a further piece of the same donor can
// follow. The pick has to go, or it would be applied to the next donation as well.
void TFAbwPreisgeld::Neu() {
  FAbwID = 0;
  stored_.reset();
  use_ = {};
  fields_.Reset();
}

void TFAbwPreisgeld::Laden() {
  try {
    rows_ = store_.GeneralDonations(CBmitAusstellern.Checked(), RBAnzAbwName.Checked());
  } catch (const std::exception& error) {
    // An empty list keeps the grid from showing rows that do not match the chosen order and
    // filter.
    rows_.clear();
    ShowWriteError(error);
  }
  // Grid and rows_ must change together: a click is resolved to a donation through both.
  FillDonationGrid(DBGrid1, DonationGridColumns(true), rows_);
  clicked_ = false;
}

void TFAbwPreisgeld::FormShow() {
  EdAbwName.Clear();
  EdAbwText.Clear();
  Neu();
  // Read at each showing rather than in the constructor, so that a prize table changed in between
  // is used.
  fields_.ReadTable(setup_);
  Laden();
  BtnLoeschen.SetEnabled(false);
  // A use picked in an earlier showing and left unsaved is gone: nothing holds "Ende" back.
  BtnEnde.SetEnabled(true);
  EdAbwName.SetFocus();
}

void TFAbwPreisgeld::EdAbwNameEnter() {
  // A new donor starts blank; an edited donation keeps its texts.
  if (clicked_) return;
  EdAbwName.Clear();
  EdAbwText.Clear();
}

void TFAbwPreisgeld::BtnStiftVWClick() {
  // Without a pick the text, the buttons and the focus stay as they are.
  if (!use_.Pick()) return;
  SetTextWithin(EdAbwText, use_.text);  // a breed and colour can be longer
  // A picked use is to be saved first. "Ende" comes back with a successful save or the next
  // showing, the delete button with a click that loads a donation.
  BtnLoeschen.SetEnabled(false);
  BtnEnde.SetEnabled(false);
  EdAbwBez.SetFocus();
}

void TFAbwPreisgeld::BtnSpeichernClick() {
  // A save asked at the keyboard leaves the focus in its edit, whose exit handler has not run
  // then; this has to come before the fields are read.
  fields_.LeaveForSave(ActiveControl());
  try {
    // A changed donation starts from its stored use, so that a save without a pick keeps it.
    TDonation d = FAbwID > 0 && stored_ ? *stored_ : TDonation{};
    d.id = FAbwID;
    // The edits overwrite the stored copy, and what has no edit survives: an exhibitor's donation
    // whose count goes from 1 to 3 keeps its exhibitor number 17.
    fields_.Read(d);
    d.name = EdAbwName.Text();
    d.text = EdAbwText.Text();
    use_.ApplyTo(d);
    // A refusal leaves edits, id and pick for correction; a count of -1 typed over a stored 4 ends
    // here and the row keeps 4.
    if (fields_.Refuses(d, use_.picked)) return;
    if (FAbwID == 0)
      store_.Insert(d);
    else
      store_.Update(d, use_.Changes(d, stored_));
  } catch (const std::exception& error) {
    // Nothing was stored; the edits stay for another try.
    return ShowWriteError(error);
  }
  // Reached only after a successful write, so after a failure FAbwID still points to the same
  // donation.
  Laden();
  Neu();
  BtnEnde.SetEnabled(true);
}

void TFAbwPreisgeld::DBGrid1CellClick() {
  if (!CurrentDonationId(DBGrid1, rows_)) return;
  clicked_ = true;
  // A pick made for the previous entry must not pass to the donation clicked now.
  use_ = {};
  stored_ = ClickedDonation(store_, DBGrid1, rows_);
  const std::optional<TDonation>& d = stored_;
  if (!d) {
    // The id of the donation edited before must not remain, or a save would go to that row.
    FAbwID = 0;
    return EdAbwWert.SetFocus();
  }
  FAbwID = d->id;
  EdAbwName.SetText(d->name);
  EdAbwText.SetText(d->text);
  fields_.Show(*d);
  BtnLoeschen.SetEnabled(true);
  BtnSpeichern.SetFocus();
}

void TFAbwPreisgeld::BtnLoeschenClick() {
  if (!DeleteDonation(store_, FAbwID)) return;
  Laden();
  // Laden has reset clicked_, so moving into the name field below blanks the donor's name too.
  EdAbwText.Clear();
  Neu();
  EdAbwName.SetFocus();
}

void TFAbwPreisgeld::BtnHilfeVereineClick() {
  Tell({"Wenn keine Standard-Verwendung ausgewählt wird, muss im Feld Verwendung ein Eintrag erfolgen.",
        "Eine Unterstützung für die automatische Preisvergabe an die PR ist dann nicht möglich."});
}

}  // namespace kw
