#include "app/setup/department_window.h"

#include <exception>
#include <string>

#include "app/core/aliases.h"
#include "app/masterdata/breed_window_support.h"
#include "app/setup/setup_window_support.h"
#include "platform/ui/application.h"

namespace kw {

TFAbteilung::TFAbteilung(TSqlExecutor& executor) : ui::TForm("FAbteilung"), store_(executor) {
  SetCaption("Verwalten der Abteilungen ");
  SetPosition(ui::poScreenCenter);
  SetWidth(640);
  SetHeight(520);
  PnlZeilen.SetAlign(ui::alTop);
  PnlZeilen.SetLayoutKind(ui::lkGrid);
  LNummer.SetCaption("Nummer der Abteilung ");
  LText.SetCaption("Text der Abteilung");
  LText.SetHint("z.B.Senioren, Jugend,");
  Place(LText, 0, 1);
  Place(LNummer, 0, 2);
  const char* meanings[9] = {"", "Zeile 2 = Volieren", "Zeile 3 = Ziergeflügel", "Zeile 4 = Stämme",
                             "Zeile 5 = Jugendgruppe", "", "", "", ""};
  // i is the line's number and its grid row, as row 0 holds the headings; the lists and meanings
  // start at 0, hence i - 1.
  for (int i = 1; i <= 9; ++i) {
    const std::string n = std::to_string(i);
    LZeile.push_back(std::make_unique<ui::TLabel>(&PnlZeilen, "LZeile" + n));
    LZeile.back()->SetCaption(n);
    EdAbtText.push_back(std::make_unique<ui::TEdit>(&PnlZeilen, "EdAbtText" + n));
    EdAbtText.back()->SetMaxLength(30);
    EdAbtText.back()->SetDataColumn(std::string(kAliasShow) + ":ABTEILUNG.TEXT");
    // The fixed lines' names are not for changing in passing.
    if (i <= 5) EdAbtText.back()->SetTabStop(false);
    EdAbtNr.push_back(std::make_unique<ui::TEdit>(&PnlZeilen, "EdAbtNr" + n));
    EdAbtNr.back()->SetMaxLength(1);
    EdAbtNr.back()->SetDataColumn(std::string(kAliasShow) + ":ABTEILUNG.ABTNR");
    LBedeutung.push_back(std::make_unique<ui::TLabel>(&PnlZeilen, "LBedeutung" + n));
    LBedeutung.back()->SetCaption(meanings[i - 1]);
    Place(*LZeile.back(), i, 0);
    Place(*EdAbtText.back(), i, 1, 260);
    Place(*EdAbtNr.back(), i, 2, 40);
    Place(*LBedeutung.back(), i, 3);
    // Refers to the edit itself, not to its place in the list, so the handlers stay valid when the
    // list grows and moves its pointers.
    ui::TEdit& number = *EdAbtNr.back();
    number.OnExit = [this, &number](ui::TObject&) { EdAbtNr1Exit(number); };
    number.OnDblClick = [this, &number](ui::TObject&) { EdAbtNr1DblClick(number); };
  }
  MHinweis.SetAlign(ui::alClient);
  YellowNote(MHinweis, {"Wenn Sie die vorgschlagene Reihenfolge der Abteilungen",
                        "ändern oder ergänzen wollen, lesen Sie bitte unbedingt in",
                        "der Beschreibung für:   Allgemeine Daten verwalten", "den Punkt   A b t e i l u n g e n !!"});
  MAuswahl.SetAlign(ui::alRight);
  MAuswahl.SetWidth(200);
  YellowNote(MAuswahl, {"zur Auswahl einer", "Abteilung machen Sie", "einen Doppelklick auf die", "Nummer der Abteilung"});
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnSpeichern.SetCaption("&Speichern");
  BtnSpeichern.SetDefault(true);
  BtnEnde.SetCaption("&Ende");
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  // The first window built takes the global pointer and a second one leaves it alone; the
  // destructor therefore clears it only for its owner.
  if (!FAbteilung) FAbteilung = this;
}

TFAbteilung::~TFAbteilung() {
  if (FAbteilung == this) FAbteilung = nullptr;
}

void TFAbteilung::FormShow() {
  // Cleared at each showing, so that a caller doesn't read the choice of an earlier one.
  FAbtNr = 0;
  MAuswahl.SetVisible(FAuswahl == 1);
  maske_fuellen();
}

void TFAbteilung::maske_fuellen() {
  try {
    const auto lines = store_.ReadDepartments();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EdAbtText[i]->SetText(lines[i].name);
      EdAbtNr[i]->SetText(lines[i].number);
    }
  } catch (const std::exception& error) {
    ShowWriteError(error);
  }
}

void TFAbteilung::EdAbtNr1Exit(ui::TEdit& field) {
  // A refused number brings the focus back, so the user can't go on to another field until it is
  // corrected.
  if (IsDepartmentNumber(field.Text())) return;
  Tell({kDepartmentDigitsOnly});
  field.SetFocus();
}

void TFAbteilung::EdAbtNr1DblClick(ui::TEdit& field) {
  // Cleared first, so a refused double click leaves no older choice behind.
  FAbtNr = 0;
  if (IsDepartmentNumber(field.Text())) {
    // Relies on the check above for a digit in first place: "7" gives 7.
    FAbtNr = field.Text()[0] - '0';
    SetModalResult(ui::mrOk);
    return;
  }
  ui::ShowMessage(kDepartmentDigitsOnly);
  field.SetFocus();
}

std::array<TDepartment, 9> TFAbteilung::Zeilen() const {
  std::array<TDepartment, 9> lines;
  // Number first, then name. Both are texts, so swapping them would still compile and store them
  // the wrong way round.
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = {EdAbtNr[i]->Text(), EdAbtText[i]->Text()};
  return lines;
}

void TFAbteilung::BtnSpeichernClick() {
  // Tells the fault and stops before the store is called, leaving the typed lines as they are.
  if (const auto fault = CheckDepartments(Zeilen())) return Tell({*fault});
  Abt_update();
}

// Returns true when the store took the lines; a failure is shown here and doesn't reach the caller
// as an exception.
bool TFAbteilung::Abt_update() {
  try {
    store_.SaveDepartments(Zeilen());
    return true;
  } catch (const std::exception& error) {
    // Nothing was written; the lines keep what was typed.
    ShowWriteError(error);
    return false;
  }
}

}  // namespace kw
