/*
 * Handles the window in which an old key and a new key are typed and the animals of the old key
 * are moved. Leaving an old field looks up its name, OK leads on to the new department, and
 * Umstellen checks both departments, hands the two keys to TRekeying and shows the count. FAnzahl
 * carries that count between the handlers and starts again at 0 when the old department is left.
 * Both Abbrechen and a successful rekeying end in EingabenLeeren, which puts the focus back in the
 * old department.
 */
#include "app/catalogue/rekeying_window.h"

#include <exception>

#include "app/catalogue/catalogue_messages.h"
#include "app/catalogue/catalogue_order.h"
#include "app/catalogue/order_changes.h"
#include "app/core/aliases.h"
#include "app/core/help_dialogs.h"
#include "app/core/key_names.h"
#include "app/core/schema_upgrade.h"
#include "platform/ui/application.h"

namespace kw {

TFReihenfg::TFReihenfg(TSqlExecutor& executor) : ui::TForm("FReihenfg"), executor_(executor) {
  SetCaption("Katalog-Reihenfolge durch Eingabe der Schlüssel verändern");
  SetPosition(ui::poScreenCenter);
  SetWidth(640);
  SetHeight(520);
  GBAlt.SetCaption("bestehende Reihenfolge");
  GBAlt.SetLayoutKind(ui::lkGrid);
  LAlt.SetCaption("Bitte bestehende Schlüssel eingeben");
  GBNeu.SetCaption("neue Reihenfolge festlegen ");
  GBNeu.SetLayoutKind(ui::lkGrid);
  LNeu.SetCaption("Bitte neue Schlüssel eingeben");
  LAlt.SetLayoutCell(0, 0, 3);
  LNeu.SetLayoutCell(0, 0, 2);
  struct TRow {
    ui::TLabel& alt_label;
    ui::TEdit& alt;
    ui::TEdit& text;
    ui::TLabel& neu_label;
    ui::TEdit& neu;
    const char* caption;
    int length;
    const char* order_column;  // where the new key is written
  } rows[] = {
      {LAbtalt, EdAbtalt, EdAbtaltText, LAbtneu, EdAbtneu, "Abteilung 1-stellig", 1, "KEY2_ABT"},
      {LGruppealt, EdGruppealt, EdGruppealtText, LGruppeneu, EdGruppeneu, "Gruppe     3-stellig", 3, "KEY2_GRUPPE"},
      {LRassealt, EdRassealt, EdRassealtText, LRasseneu, EdRasseneu, "Rasse       3-stellig", 3, "KEY2_RASSE"},
      {LFarbealt, EdFarbealt, EdFarbealtText, LFarbeneu, EdFarbeneu, "Farbe         3-stellig", 3, "KEY2_FARBE"}};
  // Row 0 of both grids holds the heading, so the key parts start at row 1. An old field and its
  // new counterpart share the row number.
  int line = 1;
  for (TRow& r : rows) {
    r.alt_label.SetCaption(r.caption);
    r.neu_label.SetCaption(r.caption);
    r.alt.SetMaxLength(r.length);
    r.neu.SetMaxLength(r.length);
    r.neu.SetDataColumn(std::string(kAliasShow) + ":AUSPOS." + r.order_column);
    r.alt.SetWidth(50);
    r.neu.SetWidth(50);
    r.text.SetReadOnly(true);
    // The looked-up names take no typing, so Tab passes over them to the next key field.
    r.text.SetTabStop(false);
    r.text.SetWidth(220);
    r.alt_label.SetLayoutCell(line, 0);
    r.alt.SetLayoutCell(line, 1);
    r.text.SetLayoutCell(line, 2);
    r.neu_label.SetLayoutCell(line, 0);
    r.neu.SetLayoutCell(line, 1);
    ++line;
  }
  PAnzeige.SetLayoutKind(ui::lkRow);
  LAnzahlText.SetCaption("Anzahl umgestellte Tiere");
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnOK.SetCaption("&OK");
  BtnUmstellen.SetCaption("&Umstellen");
  BtnAbbruch.SetCaption("&Abbrechen");
  BtnHilfe.SetCaption("Info und Hillfe");
  BtnEnde.SetCaption("&Ende");

  EdAbtalt.OnExit = [this](ui::TObject&) { EdAbtaltExit(); };
  EdGruppealt.OnExit = [this](ui::TObject&) { EdGruppealtExit(); };
  EdRassealt.OnExit = [this](ui::TObject&) { EdRassealtExit(); };
  EdFarbealt.OnExit = [this](ui::TObject&) { EdFarbealtExit(); };
  EdFarbeneu.OnExit = [this](ui::TObject&) { BtnUmstellen.SetFocus(); };
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  BtnUmstellen.OnClick = [this](ui::TObject&) { BtnUmstellenClick(); };
  BtnAbbruch.OnClick = [this](ui::TObject&) { EingabenLeeren(); };
  BtnHilfe.OnClick = [this](ui::TObject&) { BtnHilfeClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  // The first window registers itself. A second one leaves the pointer alone, and the destructor
  // clears it only when it points to the window being destroyed.
  if (!FReihenfg) FReihenfg = this;
}

TFReihenfg::~TFReihenfg() {
  if (FReihenfg == this) FReihenfg = nullptr;
}

// An engine error goes to the application's handler and the result is "", so the caller empties
// its name field instead of keeping the name of an earlier key.
std::string TFReihenfg::Lookup(const std::function<std::optional<std::string>(TKeyNames&)>& read) {
  try {
    TKeyNames names(executor_);
    return read(names).value_or("");
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
    return {};
  }
}

void TFReihenfg::EdAbtaltExit() {
  EdAbtaltText.SetText(Lookup([&](TKeyNames& names) { return names.Department(EdAbtalt.Text()); }));
  FAnzahl = 0;
}

void TFReihenfg::EdGruppealtExit() {
  EdGruppealtText.SetText(Lookup([&](TKeyNames& names) { return names.Group(EdGruppealt.Text()); }));
}

// A breed code is looked up together with the old group, and a colour code with both group and
// breed, so those fields need to be filled first.
void TFReihenfg::EdRassealtExit() {
  EdRassealtText.SetText(
      Lookup([&](TKeyNames& names) { return names.Breed(EdGruppealt.Text(), EdRassealt.Text()); }));
}

void TFReihenfg::EdFarbealtExit() {
  EdFarbealtText.SetText(Lookup(
      [&](TKeyNames& names) { return names.Colour(EdGruppealt.Text(), EdRassealt.Text(), EdFarbealt.Text()); }));
  BtnOK.SetFocus();
}

void TFReihenfg::BtnOKClick() {
  if (EdAbtalt.Text().empty()) {
    ui::ShowMessage("Abteilung muss erfasst werden");
    EdAbtalt.SetFocus();
    return;
  }
  EdAbtneu.SetFocus();
}

void TFReihenfg::BtnUmstellenClick() {
  // The old department is checked before the new one and the first empty one ends the click. With
  // old "1" and new "" the message appears once, the focus goes to EdAbtneu and no row is touched.
  for (ui::TEdit* department : {&EdAbtalt, &EdAbtneu})
    if (department->Text().empty()) {
      ui::ShowMessage("Abteilung muss erfasst werden");
      department->SetFocus();
      return;
    }
  // The lower parts count only below a given one, as the walks are chosen.
  TOrderKey standard{EdAbtalt.Text(), EdGruppealt.Text(), EdRassealt.Text(), EdFarbealt.Text()};
  // The order of these two lines matters. With group "", breed "012" and colour "003", the breed
  // is cleared first and its emptiness then clears the colour, leaving the department alone as the
  // key. Swapped, the colour would survive without a breed.
  if (standard.gruppe.empty()) standard.rasse.clear();
  if (standard.rasse.empty()) standard.farbe.clear();
  const TOrderKey target{EdAbtneu.Text(), EdGruppeneu.Text(), EdRasseneu.Text(), EdFarbeneu.Text()};
  // While the walk runs the window's other actions wait.
  PnlKnoepfe.SetEnabled(false);
  try {
    // When Rekey throws, the addition does not take place. FAnzahl keeps its value and the typed
    // keys stay in their fields for another try.
    FAnzahl += TRekeying(executor_).Rekey(standard, target, ShowProgressIn(LAnzeige, FAnzahl));
  } catch (const std::exception& error) {
    PnlKnoepfe.SetEnabled(true);
    return ShowStepFailed("Die Umstellung ist nicht erfolgt, es wurde nichts geändert.", error);
  }
  PnlKnoepfe.SetEnabled(true);
  LAnzeige.SetCaption(std::to_string(FAnzahl));
  EingabenLeeren();
}

// The names are cleared along with the codes. LAnzeige is not, so the count of the last rekeying
// stays readable.
void TFReihenfg::EingabenLeeren() {
  for (ui::TEdit* e : {&EdAbtalt, &EdGruppealt, &EdRassealt, &EdFarbealt, &EdAbtaltText, &EdGruppealtText,
                       &EdRassealtText, &EdFarbealtText, &EdAbtneu, &EdGruppeneu, &EdRasseneu, &EdFarbeneu})
    e->Clear();
  EdAbtalt.SetFocus();
}

void TFReihenfg::BtnHilfeClick() {
  TFHilfe_Reihenfg hilfe;
  hilfe.ShowModal();
}

void TFReihenfg::BtnEndeClick() {
  // The note comes on every click, whether or not FAnzahl shows a rekeying.
  ShowNote({{"Wenn Tiere umgestellt wurden, muss neu katalogisiert werden"}, 12, ui::clYellow});
  Close();
}

}  // namespace kw
