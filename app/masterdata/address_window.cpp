#include "app/masterdata/address_window.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/masterdata/address_search.h"
#include "app/masterdata/breed_window_support.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/flag_scope.h"
#include "platform/ui/application.h"

namespace kw {

TFAdresse::TFAdresse(TEngineDatabases& databases) : ui::TForm("FAdresse"), book_(databases) {
  SetCaption("Verwalten der Adressen");
  SetPosition(ui::poScreenCenter);
  SetWidth(560);
  SetHeight(560);
  PnlFelder.SetLayoutKind(ui::lkGrid);
  struct TRow {
    ui::TLabel* label;
    const char* caption;
    ui::TEdit* edit;
    int max_length;
    int width;
    const char* column;  // of the address book's ADRESSE
  };
  const TRow rows[] = {
      {&LName, "Name", &EdName, 30, 220, "NAME"},
      {&LVorname, "Vorname", &EdVorname, 30, 220, "VORNAME"},
      {&LStrasse, "Straße", &EdStrasse, 40, 290, "STRASSE"},
      {&LPLZ, "PLZ", &EdPLZ, 5, 60, "PLZ"},
      {&LOrt, "Ort", &EdOrt, 25, 200, "ORT"},
      {&LTelefon, "Telefon", &EdTelefon, 15, 130, "TELEFON"},
      {&LEMail, "E-Mail", &EdEMail, 40, 290, "EMAIL"},
      {&LBankname, "Bankname", &EdBankname, 30, 220, "BANKNAME"},
      {&LIBAN, "IBAN", &EdIBAN, 22, 200, "IBAN"},
      {&LRegVetNr, "Registrierungs-Nr (Veterinäramt)", &EdRegVetNr, 12, 110, "REGVETNR"},
      {&LLand, "Land", &EdLand, 3, 40, "LAND"},
  };
  int row = 0;
  for (const TRow& r : rows) {
    r.label->SetCaption(r.caption);
    r.label->SetLayoutCell(row, 0);
    r.edit->SetLayoutCell(row, 1);
    r.edit->SetMaxLength(r.max_length);
    r.edit->SetWidth(r.width);
    r.edit->SetDataColumn(std::string(kAliasAddresses) + ":ADRESSE." + r.column);
    ++row;
  }
  EdLand.SetCharCase(ui::ecUpperCase);
  EdLand.SetTabStop(false);
  Memo1.SetReadOnly(true);
  Memo1.SetTabStop(false);
  Memo1.SetColor(ui::clYellow);
  Memo1.SetHeight(120);
  for (const char* line : {"Beim Erfassen der Meldebögen werden die hier angezeigten Informationen zum ",
                           "Aussteller automatisch gespeichert bzw. geändert.",
                           "Die Adressen der Aussteller müssen also nicht extra erfasst werden. Mit dieser ",
                           "Funktion können aber die Daten aller Aussteller, die schon mal erfasst wurden, ",
                           "angezeigt und bearbeitet werden.",
                           "Wenn der Vorname nicht bekannt ist, bitte mit einem zusammenhängenden Teil des ",
                           "(Nach-)Namens suchen. Groß-/Kleinschreibung muss beachtet werden."})
    Memo1.Lines().Add(line);
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnSuchen.SetCaption("S&uchen");
  BtnSpeichern.SetCaption("&Speichern");
  BtnSpeichern.SetDefault(true);
  BtnLoeschen.SetCaption("&Löschen");
  BtnAbbruch.SetCaption("&Abbruch");
  BtnEnde.SetCaption("&Ende");

  OnShow = [this](ui::TObject&) { FormShow(); };
  EdVorname.OnExit = [this](ui::TObject&) { EdVornameExit(); };
  EdPLZ.OnKeyPress = [this](ui::TObject&, char32_t& key) { EdPLZKeyPress(key); };
  EdPLZ.OnExit = [this](ui::TObject&) { EdPLZExit(); };
  BtnSuchen.OnClick = [this](ui::TObject&) { BtnSuchenClick(); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  BtnAbbruch.OnClick = [this](ui::TObject&) { BtnAbbruchClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  if (!FAdresse) FAdresse = this;
}

TFAdresse::~TFAdresse() {
  if (FAdresse == this) FAdresse = nullptr;
}

int TFAdresse::NaechsteAdrNr() { return book_.NaechsteAdrNr(); }

void TFAdresse::FormShow() { Neu(); }

void TFAdresse::Neu() {
  const rtl::FlagScope clearing(clearing_);
  for (ui::TEdit* e : {&EdName, &EdVorname, &EdStrasse, &EdPLZ, &EdOrt, &EdTelefon, &EdEMail, &EdBankname, &EdIBAN,
                       &EdRegVetNr, &EdLand})
    e->Clear();
  loaded_ = 0;
  EdName.SetFocus();
}

TAddress TFAdresse::FromFields() const {
  TAddress a;
  a.Name = EdName.Text();
  a.Vorname = EdVorname.Text();
  a.Strasse = EdStrasse.Text();
  a.PLZ = EdPLZ.Text();
  a.Ort = EdOrt.Text();
  a.Telefon = EdTelefon.Text();
  a.EMail = EdEMail.Text();
  a.Bankname = EdBankname.Text();
  a.IBAN = EdIBAN.Text();
  a.RegVetNr = EdRegVetNr.Text();
  a.Land = EdLand.Text();
  return a;
}

bool TFAdresse::Laden(int id) {
  std::optional<TAddress> a;
  try {
    a = book_.Load(id);
  } catch (const std::exception& error) {
    ShowError(error);
    return false;
  }
  if (!a) return false;
  EdName.SetText(a->Name);
  EdVorname.SetText(a->Vorname);
  EdStrasse.SetText(a->Strasse);
  EdPLZ.SetText(a->PLZ);
  EdOrt.SetText(a->Ort);
  EdTelefon.SetText(a->Telefon);
  EdEMail.SetText(a->EMail);
  EdBankname.SetText(a->Bankname);
  EdIBAN.SetText(a->IBAN.empty() ? ProposeIban(fn_, a->BLZ, a->KontoNr) : a->IBAN);
  EdRegVetNr.SetText(a->RegVetNr);
  EdLand.SetText(a->Land);
  loaded_ = id;
  if (FAdrSuch) FAdrSuch->FAdrNr = id;
  BtnSpeichern.SetFocus();
  return true;
}

bool TFAdresse::Leaving() const {
  const ui::TControl* to = FocusingControl();
  return to == &BtnAbbruch || to == &BtnEnde;
}

bool TFAdresse::LoadKnownName() {
  std::vector<int> ids;
  try {
    ids = book_.FindExact(EdName.Text(), EdVorname.Text());
  } catch (const std::exception& error) {
    ShowError(error);
    return true;
  }
  if (ids.empty()) return false;
  // A loaded address takes the focus (and a button's click with it): the user sees what was
  // loaded before anything acts on it. Several addresses of this name: the user chooses.
  if (Laden(ids.front()) && ids.size() > 1) BtnSuchenClick();
  return true;
}

void TFAdresse::EdVornameExit() {
  // Moving the focus from here leaves this field once more: that second exit has nothing to do.
  // Nothing is looked up for "Abbruch" or "Ende", which go through whatever the fields hold.
  // Nor is anything looked up while the window empties itself and puts the focus on "Name".
  if (loaded_ != 0 || leaving_vorname_ || clearing_ || Leaving()) return;
  const rtl::FlagScope leaving(leaving_vorname_);
  if (LoadKnownName()) return;
  // On to the street, unless the user is clicking a button: that click goes through.
  if (!dynamic_cast<ui::TButton*>(FocusingControl())) EdStrasse.SetFocus();
}

void TFAdresse::EdPLZKeyPress(char32_t& key) {
  // A full postcode sends the next character on to the town.
  ui::PassOnWhenFull(EdPLZ, EdOrt, key);
}

void TFAdresse::EdPLZExit() {
  if (Leaving() || !PostcodeIncomplete(EdPLZ.Text())) return;
  ui::ShowMessage(kPostcodeMessage);
  EdPLZ.SetFocus();
}

void TFAdresse::BtnSuchenClick() {
  if (EdName.Text().empty()) {
    EdName.SetFocus();
    return;
  }
  if (!FAdrSuch) return;
  FAdrSuch->FName = EdName.Text();
  FAdrSuch->FVorname = EdVorname.Text();
  FAdrSuch->FMitVorname = false;
  FAdrSuch->ShowModal();
  if (FAdrSuch->FAdrNr != 0) {
    Laden(FAdrSuch->FAdrNr);
  } else if (FAdrSuch->FKeiner) {
    loaded_ = 0;
    EdStrasse.SetFocus();
  }
}

void TFAdresse::BtnSpeichernClick() {
  // A save from any field (Alt+S, Return) runs what leaving it runs: an incomplete postcode is
  // refused, and a new address whose name the book holds is loaded to be seen first.
  if (PostcodeIncomplete(EdPLZ.Text())) {
    ui::ShowMessage(kPostcodeMessage);
    EdPLZ.SetFocus();
    return;
  }
  if (ActiveControl() == &EdVorname && loaded_ == 0 && LoadKnownName()) return;
  const TAddress a = FromFields();
  try {
    if (loaded_ != 0) {
      book_.Update(loaded_, a);
    } else {
      const int id = book_.Insert(a);
      if (FAdrSuch) FAdrSuch->FAdrNr = id;
    }
  } catch (const std::exception& error) {
    // Nothing was written: the fields keep what the user typed.
    return ShowError(error);
  }
  Neu();
}

void TFAdresse::BtnLoeschenClick() {
  if (loaded_ == 0) return;
  try {
    book_.Delete(loaded_);
  } catch (const std::exception& error) {
    return ShowError(error);
  }
  Neu();
}

void TFAdresse::BtnAbbruchClick() { Neu(); }

void TFAdresse::BtnEndeClick() { Close(); }

}  // namespace kw
