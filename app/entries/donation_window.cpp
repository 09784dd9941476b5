#include "app/entries/donation_window.h"

#include <algorithm>
#include <exception>

#include "app/core/aliases.h"
#include "app/core/field_routines.h"
#include "app/core/leave_for_click.h"
#include "app/core/message_box.h"
#include "app/setup/use_picker.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/float_format.h"
#include "platform/ui/application.h"

namespace kw {

std::optional<TDonationUse> PickDonationUse() {
  if (!FAbwPreisgeldVW || !FAbwPreisgeldVW->Choose()) return std::nullopt;
  return TDonationUse{FAbwPreisgeldVW->FVerwendungstext, FAbwPreisgeldVW->FAbt,
                      FAbwPreisgeldVW->FSchluessel};
}

TFAusStiftungen::TFAusStiftungen(TSqlExecutor& executor, TFAuskopf& header)
    : ui::TForm("FAusStiftungen"), executor_(executor), header_(header), store_(executor) {
  SetCaption("Stiftung(en) des Ausstellers verwalten");
  SetPosition(ui::poScreenCenter);
  SetWidth(640);
  SetHeight(480);
  PnlFelder.SetAlign(ui::alTop);
  PnlFelder.SetLayoutKind(ui::lkRow);
  LStiftBez.SetCaption("SE/SZ usw.");
  EdStiftBez.SetMaxLength(5);
  LStiftBetrag.SetCaption("Betrag");
  EdStiftBetrag.SetMaxLength(7);
  LStiftAnzahl.SetCaption("Anzahl");
  EdStiftAnzahl.SetMaxLength(3);
  LStiftText.SetCaption("Verwendung");
  EdStiftText.SetMaxLength(40);
  EdStiftText.SetEnabled(false);
  EdStiftBez.SetDataColumn(std::string(kAliasShow) + ":ABWPREISGELD.ABWBEZ");
  EdStiftText.SetDataColumn(std::string(kAliasShow) + ":ABWPREISGELD.ABWTEXT");
  BtnStiftVW.SetCaption("auswählen");
  LHinweis.SetAlign(ui::alTop);
  LHinweis.SetCaption("Durch Klick auf einen Eintrag kann dieser bearbeitet werden");
  DBGrid1.SetAlign(ui::alClient);
  DBGrid1.SetColCount(5);
  DBGrid1.SetFixedCols(0);
  DBGrid1.Options().RowSelect = true;
  const char* headings[] = {"Bez.", "Betrag", "Anz", "für:", "S/J"};
  const int widths[] = {50, 60, 40, 280, 30};
  for (int c = 0; c < 5; ++c) {
    DBGrid1.SetCells(c, 0, headings[c]);
    DBGrid1.SetColWidths(c, widths[c]);
  }
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnSpeichern.SetCaption("&Speichern");
  BtnLoeschen.SetCaption("&Löschen");
  BtnEnde.SetCaption("&Ende");

  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnStiftVW.OnClick = [this](ui::TObject&) { BtnStiftVWClick(); };
  // "Ende" is the default button only while the window shows its listed donations and nothing is
  // typed: once a field has the keyboard, Return never closes the window over what it holds.
  for (ui::TEdit* e : {&EdStiftBez, &EdStiftBetrag, &EdStiftAnzahl})
    e->OnEnter = [this](ui::TObject&) { BtnEnde.SetDefault(false); };
  EdStiftText.OnEnter = [this](ui::TObject&) {
    BtnEnde.SetDefault(false);
    EdStiftText.SetText("");
  };
  EdStiftText.OnExit = [this](ui::TObject&) { EdStiftTextExit(); };
  // "Ende" closes the window: no field it leaves is checked on the way.
  EdStiftBetrag.OnExit = [this](ui::TObject&) {
    if (FocusingControl() != &BtnEnde && FFn) FFn->BetragPruefen(EdStiftBetrag);
  };
  EdStiftAnzahl.OnExit = [this](ui::TObject&) {
    if (FocusingControl() != &BtnEnde && FFn) FFn->GanzzahlPruefen(EdStiftAnzahl);
  };
  DBGrid1.OnClick = [this](ui::TObject&) { DBGrid1CellClick(DBGrid1.Row()); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  if (!FAusStiftungen) FAusStiftungen = this;
}

TFAusStiftungen::~TFAusStiftungen() {
  if (FAusStiftungen == this) FAusStiftungen = nullptr;
}

void TFAusStiftungen::FillGrid() {
  listed_ = store_.ExhibitorDonations(header_.FAusnr);
  DBGrid1.SetRowCount(static_cast<int>(listed_.size()) + 2);
  for (int c = 0; c < 5; ++c) DBGrid1.SetCells(c, static_cast<int>(listed_.size()) + 1, "");
  for (std::size_t i = 0; i < listed_.size(); ++i) {
    const TDonation& d = listed_[i];
    const int r = static_cast<int>(i) + 1;
    DBGrid1.SetCells(0, r, d.short_name);
    DBGrid1.SetCells(1, r, rtl::FloatToStrF(d.value, rtl::ffFixed, 15, 2));
    DBGrid1.SetCells(2, r, std::to_string(d.pieces));
    DBGrid1.SetCells(3, r, d.text);
    DBGrid1.SetCells(4, r, d.department);
  }
}

void TFAusStiftungen::FormShow() {
  FillGrid();
  EdStiftBez.SetText("");
  EdStiftText.SetText("");
  EdStiftBetrag.SetText("0");
  EdStiftAnzahl.SetText("1");
  edited_.reset();
  use_abt_ = "S";
  use_key_ = "000000000";
  use_picked_ = false;
  // The default button follows what the window shows: "Ende" over a list of donations, none over
  // an empty form (a pick made in an earlier showing is gone).
  BtnSpeichern.SetDefault(false);
  BtnEnde.SetDefault(!listed_.empty());
  if (listed_.empty()) {
    EdStiftBez.SetFocus();
  } else {
    BtnEnde.SetFocus();
  }
}

void TFAusStiftungen::BtnStiftVWClick() {
  if (!PickUse) return;
  const auto use = PickUse();
  if (!use) return;
  EdStiftText.SetText(use->text);
  use_abt_ = use->abt;
  use_key_ = use->schluessel;
  use_picked_ = true;
  BtnLoeschen.SetEnabled(false);
  BtnSpeichern.SetDefault(true);
  BtnSpeichern.SetFocus();
  if (use->text == kFreeText) {
    EdStiftText.SetEnabled(true);
    EdStiftText.SetFocus();
  }
}

void TFAusStiftungen::EdStiftTextExit() {
  if (!EdStiftText.Text().empty() || FocusingControl() == &BtnEnde) {
    EdStiftText.SetEnabled(false);
    return;
  }
  ShowNR({"die Verwendung des Preises muss erfasst werden"});
  EdStiftText.SetFocus();
}

void TFAusStiftungen::DBGrid1CellClick(int row) {
  if (row < 1 || row > static_cast<int>(listed_.size())) return;
  const auto d = store_.Find(listed_[static_cast<std::size_t>(row) - 1].id);
  if (!d) return;
  EdStiftBez.SetText(d->short_name);
  EdStiftBetrag.SetText(rtl::FloatToStrF(d->value, rtl::ffFixed, 15, 2));
  EdStiftAnzahl.SetText(std::to_string(d->pieces));
  EdStiftText.SetText(d->text);
  use_abt_ = d->department;
  use_key_ = d->use.Joined();
  use_picked_ = false;
  edited_ = d;
}

void TFAusStiftungen::Zuruecksetzen() {
  edited_.reset();
  use_abt_ = "S";
  use_key_ = "000000000";
  use_picked_ = false;
  EdStiftBetrag.SetText("0");
  EdStiftBez.SetText("");
  EdStiftAnzahl.SetText("1");
  EdStiftText.SetText("");
  FillGrid();
  EdStiftBetrag.SetFocus();
  BtnLoeschen.SetEnabled(true);
  BtnEnde.SetEnabled(true);
}

void TFAusStiftungen::BtnSpeichernClick() {
  // Saved from a field (Alt+S), the field is left first, so that its check runs as on a click;
  // a check that keeps the focus in its field stops the save.
  if (!LeaveForClick(*this, BtnSpeichern)) return;
  double wert = 0;
  int anzahl = 0;
  if (!rtl::TryStrToFloat(EdStiftBetrag.Text(), wert) ||
      !rtl::TryStrToInt(EdStiftAnzahl.Text(), anzahl)) {
    ui::ShowMessage("Betrag und Anzahl müssen Zahlen sein");
    return;
  }
  if (std::string problem = AmountProblem("Der Betrag", wert); !problem.empty()) {
    ui::ShowMessage(problem);
    EdStiftBetrag.SetFocus();
    return;
  }
  if (anzahl < 0) {
    ui::ShowMessage("Die Anzahl darf nicht kleiner als 0 sein");
    EdStiftAnzahl.SetFocus();
    return;
  }
  // The use field is emptied with every donation stored: a text there was chosen for this one.
  if (GivesNothing(wert, EdStiftBez.Text(), !EdStiftText.Text().empty())) {
    ShowNR({kGivesNothing});
    Zuruecksetzen();
    return;
  }
  TDonation d = edited_.value_or(TDonation{});
  d.short_name = EdStiftBez.Text();
  d.value = wert;
  d.pieces = anzahl;
  d.text = EdStiftText.Text();
  d.exhibitor = header_.FAusnr;
  d.name = header_.EdName.Text() + " " + header_.EdVorname.Text();
  d.department = use_abt_;
  d.use = SplitUseKey(use_key_);
  try {
    if (edited_) {
      // The use text travels with the use: both are written when a use was picked, or the text
      // was typed as the free use.
      store_.Update(d, use_picked_ || d.text != edited_->text);
    } else {
      store_.Insert(d);
    }
  } catch (const std::exception& e) {
    ui::ShowMessage("Die Stiftung konnte nicht gespeichert werden\n" + std::string(e.what()));
    return;
  }
  Zuruecksetzen();
}

void TFAusStiftungen::BtnLoeschenClick() {
  if (!edited_) return;  // no listed donation chosen: nothing to delete
  try {
    store_.Delete(edited_->id);
  } catch (const std::exception& e) {
    ui::ShowMessage("Die Stiftung konnte nicht gelöscht werden\n" + std::string(e.what()));
    return;
  }
  Zuruecksetzen();
}

void TFAusStiftungen::BtnEndeClick() {
  Close();
}

}  // namespace kw
