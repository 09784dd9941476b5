/*
 * Implements two modal dialogs that hand their answer back in a public field, where 0 means that
 * nothing was chosen. The judge search fills a list from the typed name and returns the judge of
 * the line taken. The number dialog checks its field when it is left and gives the number only
 * through its OK button. Both reset their answer when shown, so a caller reads the field after
 * ShowModal without seeing an earlier result.
 */
#include "app/judges/prize_dialogs.h"

#include "app/core/field_routines.h"
#include "app/core/leave_for_click.h"
#include "app/judges/judge_messages.h"
#include "app/judges/prize_correction.h"
#include "platform/rtl/convert.h"

namespace kw {

// The first instance registers itself as the global FPreintSuch that callers open; the destructor
// withdraws it only if it is still this one.
TFPreintSuch::TFPreintSuch(TSqlExecutor& executor) : ui::TForm("FPreintSuch"), store_(executor) {
  SetCaption("verpflichteten PR suchen");
  SetPosition(ui::poScreenCenter);
  SetWidth(520);
  SetHeight(480);
  PnlSuche.SetAlign(ui::alTop);
  PnlSuche.SetLayoutKind(ui::lkRow);
  EdName.SetWidth(240);
  EdName.SetMaxLength(20);
  BtnSuchen.SetCaption("Suchen");
  MHinweis.SetAlign(ui::alTop);
  MHinweis.SetHeight(80);
  MHinweis.SetReadOnly(true);
  MHinweis.SetColor(ui::clYellow);
  MHinweis.SetTabStop(false);
  for (const char* line : {"Nur den Nachnamen eingeben; ein Teil wie \"usterm\" findet beide Schreibweisen",
                           "eines Namens. Groß- und Kleinschreibung ist zu beachten.",
                           "Die Auswahl erfolgt mit Klick oder Doppelklick in die entsprechende Zeile."})
    MHinweis.Lines().Add(line);
  DBGrid1.SetAlign(ui::alClient);
  DBGrid1.SetColCount(3);
  DBGrid1.SetRowCount(2);
  DBGrid1.SetFixedRows(1);
  DBGrid1.SetFixedCols(0);
  const std::pair<const char*, int> columns[] = {{"Name", 200}, {"von Käfig-Nr", 100}, {"bis Käfig-Nr", 100}};
  for (int c = 0; c < 3; ++c) {
    DBGrid1.SetCells(c, 0, columns[c].first);
    DBGrid1.SetColWidths(c, columns[c].second);
  }
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnOK.SetCaption("&OK");
  BtnOK.SetDefault(true);
  BtnKeiner.SetCaption("&Keiner");
  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnSuchen.OnClick = [this](ui::TObject&) { BtnSuchenClick(); };
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  BtnKeiner.OnClick = [this](ui::TObject&) { BtnKeinerClick(); };
  // A click on a line takes the line clicked, whatever the name field holds.
  DBGrid1.OnClick = [this](ui::TObject&) {
    if (DBGrid1.Row() >= 1) TakeRow();
  };
  DBGrid1.OnDblClick = DBGrid1.OnClick;
  if (!FPreintSuch) FPreintSuch = this;
}

TFPreintSuch::~TFPreintSuch() {
  if (FPreintSuch == this) FPreintSuch = nullptr;
}

// Remembers the name searched for, which BtnOKClick compares with the field. Grid row r shows
// rows_[r - 1]; with no hits one blank line remains, which TakeRow must not accept.
void TFPreintSuch::Fill() {
  listed_from_ = EdName.Text();
  rows_ = store_.RowsFrom(listed_from_);
  DBGrid1.SetRowCount(1 + std::max<int>(1, static_cast<int>(rows_.size())));
  for (int c = 0; c < 3; ++c) DBGrid1.SetCells(c, 1, "");
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    DBGrid1.SetCells(0, r, rows_[i].name);
    DBGrid1.SetCells(1, r, std::to_string(rows_[i].first));
    DBGrid1.SetCells(2, r, std::to_string(rows_[i].last));
  }
}

// The name field is not cleared here, so a text set by the caller before ShowModal decides the
// first list.
void TFPreintSuch::FormShow() {
  FPRID = 0;
  EdName.SetFocus();
  Fill();
}

void TFPreintSuch::BtnSuchenClick() {
  FPRID = 0;
  Fill();
}

// With a changed name it thus takes two confirmations: the first refills the list and updates
// listed_from_, the second takes the current line.
void TFPreintSuch::BtnOKClick() {
  // A name typed since the list was filled is searched first: the choice is made among what it
  // finds, never from the list of the name before.
  if (EdName.Text() != listed_from_) {
    BtnSuchenClick();
    return;
  }
  TakeRow();
}

// FPRID must be set before Close(), as the caller reads it once the modal call returns. The bounds
// check rejects the heading row and the blank line of an empty list.
void TFPreintSuch::TakeRow() {
  const int row = DBGrid1.Row();
  if (rows_.empty() || row < 1 || row > static_cast<int>(rows_.size())) return;
  EdName.SetText(rows_[row - 1].name);
  FPRID = rows_[row - 1].judge;
  Close();
}

void TFPreintSuch::BtnKeinerClick() {
  FPRID = 0;
  EdName.Clear();
  Close();
}

TFEingaben::TFEingaben() : ui::TForm("FEingaben") {
  SetCaption("Eingaben");
  SetPosition(ui::poScreenCenter);
  SetWidth(320);
  SetHeight(160);
  LText.SetAlign(ui::alTop);
  LText.SetCaption("Bitte die Anzahl der Preise eingeben");
  PnlAnzahl.SetAlign(ui::alTop);
  PnlAnzahl.SetLayoutKind(ui::lkRow);
  LAnzahl.SetCaption("Anzahl:");
  EdAnzahl.SetWidth(60);
  BtnOK.SetCaption("OK");
  BtnOK.SetDefault(true);
  OnShow = [this](ui::TObject&) { FormShow(); };
  EdAnzahl.OnExit = [this](ui::TObject&) { EdAnzahlExit(); };
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  if (!FEingaben) FEingaben = this;
}

TFEingaben::~TFEingaben() {
  if (FEingaben == this) FEingaben = nullptr;
}

// typed_ is reset along with the answer, so a number from an earlier showing cannot be confirmed
// again.
void TFEingaben::FormShow() {
  FAnzahl = 0;
  typed_ = 0;
  EdAnzahl.SetText("0");
  EdAnzahl.SetFocus();
}

// The field is read after GanzzahlPruefen because that check can change its text: "x" ends up as
// "0". A number it refuses has had its message, so the early return avoids a second one. "-2"
// passes as an integer but is not above 0, so the note appears and the focus returns to the field.
void TFEingaben::EdAnzahlExit() {
  const bool refused = FFn && !FFn->GanzzahlPruefen(EdAnzahl);
  typed_ = rtl::StrToIntDef(EdAnzahl.Text(), 0);
  if (refused) return;
  if (typed_ <= 0) {
    ShowLines({kCountNotAllowed});
    EdAnzahl.SetFocus();
  }
}

void TFEingaben::BtnOKClick() {
  // Confirmed from the field (Return), the field is left first, so that the number it shows is
  // checked and given; a check that keeps the focus in the field stops the dialog.
  if (!LeaveForClick(*this, BtnOK)) return;
  // Needed for a number already refused: the dialog stays open. FAnzahl is written only after this
  // point, so closing in another way leaves it at 0.
  if (typed_ <= 0) return;
  FAnzahl = typed_;
  Close();
}

// Blocks until the dialog is closed. Without a registered dialog it returns 0, which callers treat
// like a cancelled entry.
int AskPrizeCount() {
  if (!FEingaben) return 0;
  FEingaben->ShowModal();
  return FEingaben->FAnzahl;
}

}  // namespace kw
