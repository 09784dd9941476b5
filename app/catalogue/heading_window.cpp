/*
 * Lets the user pick a department, and optionally one of its breeds, and edit the heading and
 * break stored for that choice. A click or key in a grid copies the row's key into FAbt, FGruppe
 * and FRasse, and saving, deleting and loading all build their store key from these fields, not
 * from the grid's current row. "0" in FAbt means that no department is chosen. After a save or a
 * delete the choice is cleared, so the next one starts from the department grid again.
 */
#include "app/catalogue/heading_window.h"

#include "app/catalogue/catalogue_messages.h"
#include "app/core/aliases.h"
#include "platform/db/field.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// Gives an empty string when the query is closed or has no current row, so callers can test for
// "no row" by the value alone. Trailing blanks are cut because the results are compared with the
// key fields and stored in them.
std::string Value(krb::TKRBQuery& q, const char* field) {
  if (!q.Active() || q.Eof()) return {};
  return rtl::TrimRight(q.FieldByName(field).AsString());
}

}  // namespace

TFKatUeb::TFKatUeb(TSqlExecutor& executor) : ui::TForm("FKatUeb"), store_(executor) {
  SetCaption("FKatUeb");
  SetPosition(ui::poScreenCenter);
  SetWidth(640);
  SetHeight(560);
  for (ui::TLabel* l : {&LHinweis1, &LHinweis2, &LHinweis3}) {
    l->SetColor(ui::clYellow);
    l->SetWordWrap(true);
    l->SetWidth(600);
  }
  LHinweis1.SetCaption(
      "Wird eine Abteilung und eine Rasse ausgewählt, dann wird der Überschrift-Text oberhalb der "
      "Rassebezeichnung gedruckt");
  LHinweis2.SetCaption(
      "Wird nur eine Abteilung ausgewählt, dann wird der Überschrift-Text unterhalb der Abteilungsbezeichnung "
      "gedruckt");
  LHinweis3.SetCaption("Die Auswahl erfolgt durch Anklicken der gewünschten Abteilung und evtl. der Rasse");
  SQLAbteilung.SetDatabaseName(kAliasShow);
  SQLAbteilung.SetSQL(
      "select distinct KEY2_ABT, ABTNR, TEXT from AUSPOS join ABTEILUNG on (ABTEILUNG.ABTNR = AUSPOS.KEY2_ABT) "
      "order by KEY2_ABT");
  SQLRasse.SetDatabaseName(kAliasShow);
  // GRUPPE and RASSE are not shown in the grid, but the breed click takes its key from them. The
  // query can be opened only after :dbabt has been set from the chosen department.
  SQLRasse.SetSQL(
      "select distinct KEY2_RASSE, GRUPPE, RASSE, RASSETEXT from AUSPOS where KEY2_ABT = :dbabt order by GRUPPE, "
      "RASSE");
  DBGridAbteilung.SetDataSource(&DSAbteilung);
  DBGridAbteilung.Columns() = {{"KEY2_ABT", "Abt.", 40, true}, {"TEXT", "Bezeichnung", 200, true}};
  DBGridRasse.SetDataSource(&DSRasse);
  DBGridRasse.Columns() = {{"KEY2_RASSE", "Schl.", 40, true}, {"RASSETEXT", "Rasse", 200, true}};
  for (ui::TDBGrid* g : {&DBGridAbteilung, &DBGridRasse}) {
    g->SetReadOnly(true);
    g->SetWidth(280);
    g->SetHeight(220);
  }
  EdUebschr.SetMaxLength(80);
  EdUebschr.SetDataColumn(std::string(kAliasShow) + ":KATUEBSCHR.KUTEXT");
  EdUebschr.SetWidth(560);
  LUmbruch.SetCaption("vor dieser ausgewählten Abteilung oder Rasse mit");
  CBSpalte.SetCaption("neuer Spalte beginnen");
  CBSeite.SetCaption("neuer Seite    beginnen");
  BtnSpeichern.SetCaption("Speichern");
  BtnLoeschen.SetCaption("Löschen");
  BtnEnde.SetCaption("&Ende");
  // Escape presses this button too, so it closes the window just as Alt+E does.
  BtnEnde.SetCancel(true);

  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { FormClose(); };
  DBGridAbteilung.OnCellClick = [this](ui::TColumn&) { DBGridAbteilungCellClick(); };
  DBGridRasse.OnCellClick = [this](ui::TColumn&) { DBGridRasseCellClick(); };
  // A row reached with the keyboard (the arrows, the page keys) is chosen as a click chooses it:
  // what is saved is the row the grid shows.
  DBGridAbteilung.OnKeyUp = [this](ui::TObject&, std::uint16_t&, ui::TShiftState) {
    // Only a changed row is loaded. Without the comparison, releasing any key in the grid would
    // read the heading again and overwrite text or ticks not saved yet.
    if (SQLAbteilung.Active() && !SQLAbteilung.Eof() && Value(SQLAbteilung, "ABTNR") != FAbt)
      DBGridAbteilungCellClick();
  };
  DBGridRasse.OnKeyUp = [this](ui::TObject&, std::uint16_t&, ui::TShiftState) {
    // Both parts are compared because a breed number is unique only together with its group.
    if (SQLRasse.Active() && !SQLRasse.Eof() &&
        (Value(SQLRasse, "GRUPPE") != FGruppe || Value(SQLRasse, "RASSE") != FRasse))
      DBGridRasseCellClick();
  };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first window built is the one registered globally; a further one leaves the pointer alone,
  // and the destructor clears it only for the registered window.
  if (!FKatUeb) FKatUeb = this;
}

TFKatUeb::~TFKatUeb() {
  if (FKatUeb == this) FKatUeb = nullptr;
}

void TFKatUeb::FormShow() {
  // The choice is reset before anything that can throw, so a window shown again never saves under
  // the key chosen last time.
  FAbt = "0", FGruppe = FRasse = FFarbe = "000";
  EdUebschr.SetText("");
  try {
    SQLRasse.Close();
    SQLAbteilung.Close();
    // Every department in use gets its row (its name, a new column) when it has none.
    store_.AddMissingDepartments();
    // If adding the rows fails, this is not reached and the department list stays closed; a click
    // in the grid then finds an empty number and chooses nothing.
    SQLAbteilung.Open();
    SQLAbteilung.First();
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

void TFKatUeb::FormClose() {
  SQLRasse.Close();
  SQLAbteilung.Close();
}

THeadingKey TFKatUeb::Key() const { return {FAbt, FGruppe, FRasse, FFarbe}; }

// Loads the heading for the current key. With no stored row it returns without touching the
// controls, so callers clear beforehand what must not carry over from the previous choice.
void TFKatUeb::ShowRow() {
  const std::optional<THeading> heading = store_.Read(Key());
  if (!heading) return;
  EdUebschr.SetText(heading->text);
  const std::string npc = rtl::Trim(heading->npc);
  // The two boxes are set from one stored letter, so at most one is ticked after loading; a blank
  // leaves both off.
  CBSpalte.SetChecked(npc == "C");
  CBSeite.SetChecked(npc == "P");
}

void TFKatUeb::DBGridAbteilungCellClick() {
  const std::string abt = Value(SQLAbteilung, "ABTNR");
  if (abt.empty()) return;
  // "0" cannot be chosen because FAbt uses it for "nothing chosen". The earlier choice stays in
  // force after the message.
  if (abt == "0") {
    ShowNote({{"Abteilung Nummer 0 ist nicht erlaubt"}, 12, ui::clRed});
    return;
  }
  // Clearing the breed parts makes the key name the department's own row: after breed 030/005 in
  // department 1, a click on department 2 gives 2/000/000/000.
  FAbt = abt, FGruppe = FRasse = FFarbe = "000";
  try {
    // The breed query is closed before its parameter changes and opened again to list the new
    // department's breeds.
    SQLRasse.Close();
    SQLRasse.ParamByName("dbabt").SetAsString(FAbt);
    SQLRasse.Open();
    CBSpalte.SetChecked(false);
    CBSeite.SetChecked(false);
    ShowRow();
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

void TFKatUeb::DBGridRasseCellClick() {
  if (!SQLRasse.Active() || SQLRasse.Eof()) return;
  // A breed often has no row yet, and ShowRow would then leave the department's text and ticks
  // standing, to be saved for the breed.
  EdUebschr.SetText("");
  CBSpalte.SetChecked(false);
  CBSeite.SetChecked(false);
  // The breed's standard key, which every layout looks the row up by.
  FGruppe = Value(SQLRasse, "GRUPPE");
  FRasse = Value(SQLRasse, "RASSE");
  try {
    ShowRow();
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

// Returns true after showing the message, so callers only have to leave.
bool TFKatUeb::NoDepartment() {
  if (FAbt != "0" && !FAbt.empty()) return false;
  ShowNote({{"Abteilung Nummer 0 ist nicht erlaubt"}, 12, ui::clRed});
  return true;
}

void TFKatUeb::BtnSpeichernClick() {
  if (NoDepartment()) return;
  try {
    // The text is passed on as typed, and an empty one is stored as well. With neither box ticked
    // the store keeps the break it has.
    store_.Save(Key(), EdUebschr.Text(), CBSpalte.Checked(), CBSeite.Checked());
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
  Reset();
}

// Deleting a department's own row lasts until the window is next shown: FormShow then adds it
// again with the department's name and "C" if the department still has animals.
void TFKatUeb::BtnLoeschenClick() {
  if (NoDepartment()) return;
  try {
    store_.Remove(Key());
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
  Reset();
}

void TFKatUeb::Reset() {
  // With FAbt back at "0", a second click on save or delete without a new choice gets the message
  // and writes nothing.
  FAbt = "0", FGruppe = FRasse = FFarbe = "000";
  CBSpalte.SetChecked(false);
  CBSeite.SetChecked(false);
  SQLRasse.Close();
  SQLAbteilung.Close();
  EdUebschr.SetText("");
  try {
    // Only the departments are opened again; the breed grid stays empty until one is chosen.
    SQLAbteilung.Open();
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

}  // namespace kw
