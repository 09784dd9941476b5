/*
 * Builds the form in code, wires its events to the handlers and lets the user insert, rename or
 * delete rows of LAND. What a save or delete does hangs on loaded_code_: a grid click sets it
 * along with both fields, and Neu empties all three. Neu also reopens the query, so it runs after
 * a successful write to bring the grid up to date. Exceptions from TCountryList are shown here and
 * leave the fields and loaded_code_ as they were.
 */
#include "app/masterdata/country_window.h"

#include <exception>

#include "app/connect/engine_databases.h"
#include "app/core/aliases.h"
#include "app/core/message_box.h"
#include "app/core/schema_upgrade.h"
#include "platform/db/field.h"
#include "platform/ui/application.h"

namespace kw {
// The executor is kept by reference in countries_, so it has to outlive the window.
TFStamm_Laender::TFStamm_Laender(TEngineDatabases& databases)
    : ui::TForm("FStamm_Laender"), countries_(databases.Executor()) {
  SetCaption("Verwalten der Länder-Kürzel und Länder-Name für die Postanschrift");
  SetPosition(ui::poScreenCenter);
  SetWidth(600);
  SetHeight(560);
  LAuswahl.SetCaption("zur Auswahl in die entsprechende Zeile klicken");
  LAuswahl.SetAlign(ui::alTop);
  DBGrid1.SetAlign(ui::alClient);
  DBGrid1.SetReadOnly(true);
  DBGrid1.SetDataSource(&DSLAN_L);
  DBGrid1.Columns().push_back(ui::TColumn{"LAN_KUERZEL", "Kürzel", 60, true});
  DBGrid1.Columns().push_back(ui::TColumn{"LAN_NAME", "Land", 320, true});
  DBGrid1.ColumnsChanged();
  PnlFelder.SetAlign(ui::alBottom);
  PnlFelder.SetLayoutKind(ui::lkGrid);
  LLanKurz.SetCaption("Länder-Kürzel");
  LLanKurz.SetLayoutCell(0, 0);
  EdLanKurz.SetLayoutCell(0, 1);
  EdLanKurz.SetMaxLength(3);
  EdLanKurz.SetDataColumn(std::string(kAliasAddresses) + ":LAND.LAN_KUERZEL");
  EdLanKurz.SetWidth(50);
  // Typed letters become capitals, so "d" meets the stored "D" in the duplicate lookup of Insert.
  EdLanKurz.SetCharCase(ui::ecUpperCase);
  LLanName.SetCaption("Länder-Name");
  LLanName.SetLayoutCell(1, 0);
  EdLanName.SetLayoutCell(1, 1);
  EdLanName.SetMaxLength(40);
  EdLanName.SetDataColumn(std::string(kAliasAddresses) + ":LAND.LAN_NAME");
  EdLanName.SetWidth(320);
  EdLanName.SetCharCase(ui::ecUpperCase);
  Memo1.SetAlign(ui::alBottom);
  Memo1.SetReadOnly(true);
  Memo1.SetTabStop(false);
  Memo1.SetColor(ui::clYellow);
  Memo1.SetHeight(95);
  for (const char* line : {"Viele Länder sind bereits angelegt. Zusätzliche können angelegt ",
                           "werden. Bitte beachten, dass die Namen der Länder in ",
                           "GROSSBUCHSTABEN erfasst werden, damit die postalischen ",
                           "Anforderungen erfüllt sind. Gedruckt werden die Landnamen im ",
                           "Adressfeld der Formulare unterhalb des Ortsnamens."})
    Memo1.Lines().Add(line);
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  // Tab goes from the grid through the fields to the buttons, whatever the alignment of the panels
  // on the form.
  DBGrid1.SetTabOrder(0);
  PnlFelder.SetTabOrder(1);
  PnlKnoepfe.SetTabOrder(2);
  BtnSpeichern.SetCaption("&Speichern");
  // Return pressed in one of the fields therefore saves.
  BtnSpeichern.SetDefault(true);
  BtnLoeschen.SetCaption("Eintrag löschen");
  BtnAbbrechen.SetCaption("&Abbrechen");
  BtnEnde.SetCaption("&Ende");
  SQLLAN_L.SetDatabaseName(kAliasAddresses);
  SQLLAN_L.SetSQL("select * from LAND\norder by LAN_NAME");

  OnShow = [this](ui::TObject&) { FormShow(); };
  // Only the query is closed; the fields stay filled, because the caller reads the choice from
  // them afterwards.
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { SQLLAN_L.Close(); };
  DBGrid1.OnCellClick = [this](ui::TColumn&) { DBGrid1CellClick(); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  BtnAbbrechen.OnClick = [this](ui::TObject&) { BtnAbbrechenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  // The first window alive takes the global pointer; a further one leaves it alone, and the
  // destructor clears it only for its owner.
  if (!FStamm_Laender) FStamm_Laender = this;
}

TFStamm_Laender::~TFStamm_Laender() {
  if (FStamm_Laender == this) FStamm_Laender = nullptr;
  SQLLAN_L.Close();
}

void TFStamm_Laender::FormShow() {
  Neu();
}

// Puts the form into the mode for a new country. The fields and loaded_code_ are emptied before
// the query is touched, so a failing reopen is shown but still leaves no old country loaded.
void TFStamm_Laender::Neu() {
  EdLanKurz.Clear();
  EdLanName.Clear();
  loaded_code_.clear();
  try {
    SQLLAN_L.Close();
    SQLLAN_L.Open();
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

void TFStamm_Laender::DBGrid1CellClick() {
  // After a failed reopen the query is inactive, and an empty table has no record to read; in both
  // cases the click changes nothing.
  if (!SQLLAN_L.Active() || SQLLAN_L.IsEmpty()) return;
  loaded_code_ = SQLLAN_L.FieldByName("LAN_KUERZEL").AsString();
  EdLanKurz.SetText(loaded_code_);
  EdLanName.SetText(SQLLAN_L.FieldByName("LAN_NAME").AsString());
}

void TFStamm_Laender::BtnSpeichernClick() {
  // Only the code is required; an empty name is passed on to the write.
  if (EdLanKurz.Text().empty()) {
    ShowNR({"Bitte ein Länder-Kürzel eingeben"});
    EdLanKurz.SetFocus();
    return;
  }
  try {
    // The clicked country is renamed only while its code is the one shown; a code typed over it
    // is the country the save stores.
    if (!loaded_code_.empty() && EdLanKurz.Text() == loaded_code_)
      countries_.Rename(loaded_code_, EdLanName.Text());
    else
      countries_.Insert(EdLanKurz.Text(), EdLanName.Text());
  } catch (const std::exception& error) {
    // A code the file refuses (one it holds already) is corrected where it was typed, whichever
    // way the save was reached.
    ui::Application().HandleException(error);
    EdLanKurz.SetFocus();
    return;
  }
  // With the fields emptied here, a second save straight afterwards stops at the check for an
  // empty code instead of writing again.
  Neu();
  EdLanKurz.SetFocus();
}

void TFStamm_Laender::BtnLoeschenClick() {
  // Only a country clicked in the grid is deleted: a typed code alone chooses nothing.
  if (EdLanKurz.Text().empty() || loaded_code_.empty()) {
    ShowNR({"Bitte erst ein Land anklicken und dann löschen"});
    return;
  }
  if (!ShowNR({"Wollen Sie diesen Eintrag wirklich löschen ?"}, ui::clBtnFace, true)) return;
  try {
    // Deletes by loaded_code_, not by the field: with A clicked and XX typed over it, A is the
    // country that goes.
    countries_.Delete(loaded_code_);
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
    return;
  }
  Neu();
}

void TFStamm_Laender::BtnAbbrechenClick() {
  Neu();
}

void TFStamm_Laender::BtnEndeClick() {
  Close();
}

}  // namespace kw
