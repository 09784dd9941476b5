/*
 * Runs the club form: field and button events become calls on book_, and errors from book_ become
 * messages. Leaving the number looks the club up and fills in its name; save and delete parse the
 * number, call book_ and, on success, empty the form through Neu. The grid reads the table by a
 * query of its own, so it has to be reopened to show a change, and a double click closes it until
 * then. The club search is reached through the global FVerein_Suchen.
 */
#include "app/masterdata/club_window.h"

#include <exception>

#include "app/connect/engine_databases.h"
#include "app/core/aliases.h"
#include "app/core/help_dialogs.h"
#include "app/core/schema_upgrade.h"
#include "app/masterdata/club_search.h"
#include "platform/db/field.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/convert.h"
#include "platform/ui/application.h"

namespace kw {

TFVerein::TFVerein(TEngineDatabases& databases) : ui::TForm("FVerein"), book_(databases.Executor()) {
  SetCaption("Verwalten der Vereine");
  SetPosition(ui::poScreenCenter);
  SetWidth(560);
  SetHeight(480);
  PnlFelder.SetAlign(ui::alTop);
  PnlFelder.SetLayoutKind(ui::lkGrid);
  LNr.SetCaption("Vereins-Nr");
  LNr.SetLayoutCell(0, 0);
  Ed_nr.SetLayoutCell(0, 1);
  Ed_nr.SetMaxLength(3);
  Ed_nr.SetWidth(50);
  LName.SetCaption("Vereins-Name");
  LName.SetLayoutCell(1, 0);
  Ed_Name.SetLayoutCell(1, 1);
  Ed_Name.SetMaxLength(30);
  Ed_Name.SetDataColumn(std::string(kAliasShow) + ":VEREINE.VER_NAME");
  Ed_Name.SetWidth(260);
  DBGrid1.SetAlign(ui::alClient);
  DBGrid1.SetReadOnly(true);
  DBGrid1.SetDataSource(&DS_Grid);
  // Every column of the club table, wide enough for its values.
  DBGrid1.Columns().push_back(ui::TColumn{"VER_NR", "", 60, true});
  DBGrid1.Columns().push_back(ui::TColumn{"VER_NAME", "", 300, true});
  DBGrid1.Columns().push_back(ui::TColumn{"GESPUNKTE", "", 90, true});
  DBGrid1.ColumnsChanged();
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  Btn_Speichern.SetCaption("&Speichern");
  Btn_Speichern.SetDefault(true);
  Btn_Loeschen.SetCaption("&Löschen");
  Btn_Abbrechen.SetCaption("&Abbruch");
  BtnVereinSuchen.SetCaption("Einen &Verein suchen");
  BtnHilfeVereine.SetCaption("Info");
  Btn_Ende.SetCaption("&Ende");
  SQL_Grid.SetDatabaseName(kAliasShow);
  SQL_Grid.SetSQL("select * from Vereine");

  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { SQL_Grid.Close(); };
  Ed_nr.OnExit = [this](ui::TObject&) { Ed_nrExit(); };
  Btn_Speichern.OnClick = [this](ui::TObject&) { Btn_SpeichernClick(); };
  Btn_Loeschen.OnClick = [this](ui::TObject&) { Btn_LoeschenClick(); };
  Btn_Abbrechen.OnClick = [this](ui::TObject&) { Btn_AbbrechenClick(); };
  DBGrid1.OnDblClick = [this](ui::TObject&) { DBGrid1DblClick(); };
  BtnVereinSuchen.OnClick = [this](ui::TObject&) { BtnVereinSuchenClick(); };
  BtnHilfeVereine.OnClick = [this](ui::TObject&) { BtnHilfeVereineClick(); };
  Btn_Ende.OnClick = [this](ui::TObject&) { Btn_EndeClick(); };
  if (!FVerein) FVerein = this;
}

TFVerein::~TFVerein() {
  if (FVerein == this) FVerein = nullptr;
  SQL_Grid.Close();
}

void TFVerein::FormShow() { Neu(); }

void TFVerein::ReopenGrid() {
  // An error is shown here and goes no further: Neu still sets the focus, and a save already
  // stored is not reported as failed because the list could not be read again.
  try {
    SQL_Grid.Close();
    SQL_Grid.Open();
    SQL_Grid.Last();
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

void TFVerein::Neu() {
  Ed_nr.Clear();
  Ed_Name.Clear();
  ReopenGrid();
  Ed_nr.SetFocus();
}

bool TFVerein::Nummer(int& nr) {
  try {
    // A failed conversion leaves `nr` untouched. The callers turn away an empty field first, so
    // each gives its own answer to it.
    nr = rtl::StrToInt(Ed_nr.Text());
    return true;
  } catch (const rtl::EConvertError& error) {
    ui::Application().HandleException(error);
    return false;
  }
}

void TFVerein::Ed_nrExit() {
  // "Abbruch" and "Ende" go through whatever the fields hold: nothing to check or look up.
  const ui::TControl* to = FocusingControl();
  if (to == &Btn_Abbrechen || to == &Btn_Ende) return;
  LookUpNumber();
}

bool TFVerein::LookUpNumber() {
  if (Ed_nr.Text().empty()) return false;
  int nr = 0;
  if (!Nummer(nr)) {
    // One message for the letters, and the focus back on them.
    Ed_nr.SetFocus();
    return true;
  }
  try {
    const auto name = book_.Find(nr);
    // A new number keeps the name already typed, and a name that already matches needs no filling
    // in. With club 3 stored as "GZV Altdorf" and "Neu" typed, Return in the number first shows
    // "GZV Altdorf" and saves nothing; a second Return finds both equal, gets false here and
    // saves.
    if (!name || *name == Ed_Name.Text()) return false;
    // Written back in plain form, so "007" becomes "7".
    Ed_nr.SetText(std::to_string(nr));
    Ed_Name.SetText(*name);
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
  return true;
}

void TFVerein::Btn_SpeichernClick() {
  if (Ed_nr.Text().empty()) {
    ui::ShowMessage("Bitte geben Sie eine Nummer ein");
    return;
  }
  // A save from the number (Return, Alt+S) runs what leaving it runs: letters are refused, and a
  // club of that number has its name filled in to be seen before anything is saved.
  if (ActiveControl() == &Ed_nr && LookUpNumber()) return;
  int nr = 0;
  if (!Nummer(nr)) return;
  try {
    book_.Save(nr, Ed_Name.Text());
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
    // The fields stay as typed for another try; just the list is read again.
    ReopenGrid();
    return;
  }
  Neu();
}

void TFVerein::Btn_LoeschenClick() {
  if (Ed_nr.Text().empty()) {
    ui::ShowMessage(kClubNotFound);
    return;
  }
  int nr = 0;
  if (!Nummer(nr)) return;
  try {
    // The number alone decides, whatever the name field holds. An unknown number gets the message
    // and then, like a delete that worked, an emptied form.
    if (!book_.Delete(nr)) ui::ShowMessage(kClubNotFound);
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
    ReopenGrid();
    return;
  }
  Neu();
}

void TFVerein::Btn_AbbrechenClick() { Neu(); }

void TFVerein::DBGrid1DblClick() {
  // The grid stays closed after a row is taken, so another double click does nothing until it is
  // reopened.
  if (!SQL_Grid.Active() || SQL_Grid.IsEmpty()) return;
  Ed_nr.SetText(SQL_Grid.FieldByName("VER_NR").AsString());
  Ed_Name.SetText(SQL_Grid.FieldByName("VER_NAME").AsString());
  // Until the next save, delete or "Abbruch" the grid shows nothing that could move under the user.
  SQL_Grid.Close();
}

void TFVerein::BtnVereinSuchenClick() {
  if (!FVerein_Suchen) return;
  FVerein_Suchen->ShowModal();
  // 0 means that nothing was chosen: the fields keep what they hold.
  if (FVerein_Suchen->FVerNr == 0) return;
  Ed_nr.SetText(std::to_string(FVerein_Suchen->FVerNr));
  // Cleared first, so that a failed read cannot leave the former club's name beside the new
  // number.
  Ed_Name.Clear();
  try {
    if (const auto name = book_.Find(FVerein_Suchen->FVerNr)) Ed_Name.SetText(*name);
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
  // An earlier double click may have closed the grid.
  ReopenGrid();
}

void TFVerein::BtnHilfeVereineClick() {
  TFHilfe_Vereine hilfe;
  hilfe.ShowModal();
}

void TFVerein::Btn_EndeClick() {
  SQL_Grid.Close();
  Close();
}

}  // namespace kw
