/*
 * Runs the modal entry of donations for one special club at a time: a club is searched, its
 * donations fill the grid, and a donation is either started by picking a use or taken up by
 * clicking a grid row. The save then inserts or updates, depending on whether FAbwID is 0 or holds
 * the id of the clicked donation. FAbwID, stored_ and use_ together describe the donation in hand
 * and are reset together, while club_ and rows_ outlast it. After each write the grid is read
 * again from the store, so it shows what was stored.
 */
#include "app/setup/special_club_donation_window.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/core/field_routines.h"
#include "app/masterdata/breed_window_support.h"
#include "app/masterdata/special_club_search.h"
#include "app/setup/setup_window_support.h"
#include "platform/rtl/float_format.h"

namespace kw {
namespace {

constexpr const char* kChooseClub = "Bitte zuerst einen Sonderverein suchen";

}  // namespace

TFAbwPreisgeldSV::TFAbwPreisgeldSV(TSqlExecutor& executor)
    : ui::TForm("FAbwPreisgeldSV"), setup_(executor), store_(executor) {
  SetCaption("Preise der SV verwalten");
  SetPosition(ui::poScreenCenter);
  SetWidth(900);
  SetHeight(620);
  PnlVerein.SetAlign(ui::alTop);
  PnlVerein.SetLayoutKind(ui::lkRow);
  BtnSVSuchen.SetCaption("&Sonderverein suchen");
  BtnSVSuchen.SetTabStop(false);
  EdSVName.SetReadOnly(true);
  EdSVName.SetMaxLength(60);
  EdSVName.SetWidth(420);
  CBHSS.SetCaption("HSS");
  CBSS.SetCaption("SS");
  PnlFelder.SetAlign(ui::alTop);
  PnlFelder.SetLayoutKind(ui::lkGrid);
  LAbwText.SetCaption("Verwendung");
  EdAbwText.SetMaxLength(40);
  EdAbwText.SetDataColumn(std::string(kAliasShow) + ":ABWPREISGELD.ABWTEXT");
  BtnStiftVW.SetCaption("&auswählen");
  LAbwBez.SetCaption("SE/SZ usw.");
  LNummer.SetCaption("Nummer von bis");
  LAbwWert.SetCaption("Wert");
  LAbwAnzahl.SetCaption("Anzahl");
  fields_.Prepare();
  Place(LAbwText, 0, 0);
  Place(EdAbwText, 0, 1, 320, 2);
  Place(BtnStiftVW, 0, 3);
  Place(LSchluessel, 0, 4, 100);
  Place(LAbwBez, 1, 0);
  Place(EdAbwBez, 1, 1, 60);
  Place(LNummer, 2, 0);
  Place(EdAbwPreisNrvon, 2, 1, 60);
  Place(EdAbwPreisnrbis, 2, 2, 60);
  Place(LAbwWert, 3, 0);
  Place(EdAbwWert, 3, 1, 60);
  Place(LAbwAnzahl, 4, 0);
  Place(EdAbwAnzahl, 4, 1, 50);
  PrepareDonationControls(DBGrid1, PnlKnoepfe, BtnSpeichern, BtnLoeschen, BtnEnde);

  BtnSVSuchen.OnClick = [this](ui::TObject&) { BtnSVSuchenClick(); };
  CBHSS.OnClick = [this](ui::TObject&) { CBHSSClick(); };
  CBSS.OnClick = [this](ui::TObject&) { CBSSClick(); };
  BtnStiftVW.OnClick = [this](ui::TObject&) { BtnStiftVWClick(); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  DBGrid1.OnClick = [this](ui::TObject&) { DBGrid1CellClick(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  // The first window built becomes the global one; a later one leaves it alone, and the destructor
  // clears the pointer only for the window it names.
  if (!FAbwPreisgeldSV) FAbwPreisgeldSV = this;
}

TFAbwPreisgeldSV::~TFAbwPreisgeldSV() {
  if (FAbwPreisgeldSV == this) FAbwPreisgeldSV = nullptr;
}

// Drops the donation in hand but keeps the club, the boxes and the grid. With FAbwID back at 0 the
// next save inserts.
void TFAbwPreisgeldSV::Leeren() {
  FAbwID = 0;
  stored_.reset();
  use_ = {};
  EdAbwText.Clear();
  LSchluessel.SetCaption("");
  fields_.Reset();
}

void TFAbwPreisgeldSV::Boxes(bool main_show, bool special_show) {
  // Set here, the boxes say what is stored; only the user's clicks write.
  setting_boxes_ = true;
  CBHSS.SetChecked(main_show);
  CBSS.SetChecked(special_show);
  setting_boxes_ = false;
}

// The rows are emptied first, so that without a club, or after a failed read, the grid ends up
// empty instead of showing another club's donations.
void TFAbwPreisgeldSV::Laden() {
  rows_.clear();
  try {
    if (club_.id != 0) rows_ = store_.ClubDonations(club_.id);
  } catch (const std::exception& error) {
    ShowWriteError(error);
  }
  FillDonationGrid(DBGrid1, DonationGridColumns(false), rows_);
}

void TFAbwPreisgeldSV::FormShow() {
  club_ = {};
  EdSVName.Clear();
  Boxes(false, false);
  Leeren();
  fields_.ReadTable(setup_);
  Laden();
  BtnLoeschen.SetEnabled(false);
  // A use picked in an earlier showing and left unsaved is gone: nothing holds "Ende" back.
  BtnEnde.SetEnabled(true);
}

// The old club is dropped before the search opens: leaving the search without a choice (id 0), or
// choosing one the store does not find, ends with no club and an empty grid.
void TFAbwPreisgeldSV::BtnSVSuchenClick() {
  club_ = {};
  EdSVName.Clear();
  Boxes(false, false);
  Leeren();
  Laden();
  if (!FStamm_VereinSuchen) return;
  FStamm_VereinSuchen->ShowModal();
  const int id = FStamm_VereinSuchen->FSovId;
  if (id == 0) return;
  try {
    const auto club = store_.FindClub(id);
    if (!club) return;
    club_ = *club;
    EdSVName.SetText(club_.name);
    // A club without a stored kind gives "", which matches neither name and leaves both boxes
    // unticked.
    const std::string kind = store_.SpecialShowKind(club_.id).value_or("");
    Boxes(kind == "Hauptsonderschau", kind == "Sonderschau");
  } catch (const std::exception& error) {
    club_ = {};
    return ShowWriteError(error);
  }
  Laden();
  EdAbwBez.SetFocus();
}

// Writes the ticked kind at once, without waiting for the save button. Without a club, or while
// Boxes sets the ticks, nothing is written.
void TFAbwPreisgeldSV::Schauart() {
  if (setting_boxes_ || club_.id == 0) return;
  try {
    const std::string stored = store_.SpecialShowKind(club_.id).value_or("");
    store_.SaveSpecialShow(club_, SpecialShowKind(CBHSS.Checked(), CBSS.Checked(), stored));
  } catch (const std::exception& error) {
    ShowWriteError(error);
  }
}

void TFAbwPreisgeldSV::BtnStiftVWClick() {
  if (!use_.Pick()) return;
  SetTextWithin(EdAbwText, use_.text);  // a breed and colour can be longer
  LSchluessel.SetCaption(use_.key);
  // From here until a save succeeds, finds its club gone, or the window is shown again, "Ende"
  // stays disabled.
  BtnLoeschen.SetEnabled(false);
  BtnEnde.SetEnabled(false);
  EdAbwBez.SetFocus();
}

// The checks run from club to kind of show to use to field values, and the first refusal ends the
// save with nothing written. A database error also returns early, so the input stays for another
// try.
void TFAbwPreisgeldSV::BtnSpeichernClick() {
  fields_.LeaveForSave(ActiveControl());
  try {
    // Only a club chosen in this showing and still in the register takes donations.
    if (club_.id == 0 || !store_.FindClub(club_.id)) {
      club_ = {};
      EdSVName.Clear();
      Boxes(false, false);
      Leeren();
      Laden();
      BtnEnde.SetEnabled(true);
      Tell({kChooseClub});
      return BtnSVSuchen.SetFocus();
    }
    if (!CBHSS.Checked() && !CBSS.Checked()) return Tell({"bitte HSS oder SS anklicken"});
    // Only a new donation needs a pick; a clicked one already has its use.
    if (FAbwID == 0 && !use_.picked) {
      Tell({"bitte Verwendung auswählen"});
      return BtnStiftVW.SetFocus();
    }
    // A changed donation starts from its stored use, so that a save without a pick keeps it.
    TDonation d = FAbwID > 0 && stored_ ? *stored_ : TDonation{};
    d.id = FAbwID;
    fields_.Read(d);
    if (fields_.Refuses(d, use_.picked)) return;
    d.name = club_.name;
    d.club = club_.id;
    d.primary_breed = club_.primary_breed;
    // The text is taken from the field, not from the pick, so what is stored is what the user
    // sees.
    d.text = EdAbwText.Text();
    use_.ApplyTo(d);
    if (FAbwID == 0)
      store_.Insert(d);
    else
      store_.Update(d, use_.Changes(d, stored_));
  } catch (const std::exception& error) {
    return ShowWriteError(error);
  }
  // Reading again comes before clearing; FAbwID then is 0, so pressing save once more does not
  // update the same donation again.
  Laden();
  Leeren();
  EdAbwBez.SetFocus();
  BtnEnde.SetEnabled(true);
}

// A click that hits no donation changes nothing. Otherwise a use picked before is discarded, and
// the donation is read through the store instead of being taken from the grid's row.
void TFAbwPreisgeldSV::DBGrid1CellClick() {
  if (!CurrentDonationId(DBGrid1, rows_)) return;
  use_ = {};
  stored_ = ClickedDonation(store_, DBGrid1, rows_);
  const std::optional<TDonation>& d = stored_;
  // A donation no longer found, or now belonging to another club, is not taken up: with FAbwID at
  // 0 it can't be updated from here.
  if (!d || d->club != club_.id) {
    FAbwID = 0;
    stored_.reset();
    return EdAbwWert.SetFocus();
  }
  FAbwID = d->id;
  EdAbwText.SetText(d->text);
  LSchluessel.SetCaption(d->use.Joined());
  fields_.Show(*d);
  BtnLoeschen.SetEnabled(true);
  BtnSpeichern.SetFocus();
}

void TFAbwPreisgeldSV::BtnLoeschenClick() {
  // Unless the deletion reports success, the grid and the fields stay as they are.
  if (!DeleteDonation(store_, FAbwID)) return;
  Laden();
  Leeren();
}

}  // namespace kw
