/*
 * Builds the form for the judges' addresses and carries one judge at a time between its fields and
 * register_, which does the reading, saving and deleting. FPRID is the state the handlers share: 0
 * stands for a judge not yet stored, another value for the one picked in the search. The search
 * sets it before PreisrichterLaden fills the fields, and saving and deleting act on it. Both end
 * in MaskeLeeren when they succeed, which puts FPRID back to 0; when they fail, the fields and the
 * id stay as they are.
 */
#include "app/judges/register_window.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/core/registered_window.h"
#include "app/judges/judge_messages.h"
#include "platform/rtl/exceptions.h"
#include "app/judges/judge_search.h"
#include "platform/ui/application.h"

namespace kw {

TFStamm_PRR::TFStamm_PRR(TSqlExecutor& executor) : ui::TForm("FStamm_PRR"), register_(executor) {
  SetCaption("Verwalten der Preisrichter-Adressen");
  SetPosition(ui::poScreenCenter);
  SetWidth(640);
  SetHeight(680);
  PnlFelder.SetAlign(ui::alClient);
  PnlFelder.SetLayoutKind(ui::lkGrid);
  struct Field {
    ui::TLabel* label;
    ui::TCustomEdit* edit;
    const char* caption;
    int length;
    const char* column;  // in PREISRICHTER; none for the memo
  };
  // The position in this list is the grid row, with the label in cell 0 and the edit in cell 1. A
  // new field needs its line here and also its own line in MaskeLeeren, PreisrichterLaden and
  // BtnSpeichernClick, which name the fields one by one.
  const Field fields[] = {
      {&LAnrede, &EdAnrede, "Anrede", 10, "PRR_ANREDE"},
      {&LTitel, &EdTitel, "Titel", 15, "PRR_TITEL"},
      {&LName, &EdName, "Name", 20, "PRR_NAME"},
      {&LVorname, &EdVorname, "Vorname", 20, "PRR_VORNAME"},
      {&LStrasse, &EdStrasse, "Strasse", 40, "PRR_STRASSE"},
      {&LPLZ, &EdPLZ, "PLZ", 5, "PRR_PLZ"},
      {&LOrt, &EdOrt, "Ort", 25, "PRR_ORT"},
      {&LLand, &EdLand, "Land-Schlüssel", 3, "PRR_LAND"},
      {&LPV, &CBPV, "PV-Bezeichnung", 30, "PRR_PV"},
      {&LTelefon, &EdTelefon, "Telefon", 15, "PRR_TELEFON"},
      {&LFax, &EdFax, "Fax", 15, "PRR_FAX"},
      {&LHandy, &EdHandy, "mobil", 15, "PRR_HANDY"},
      {&LEMail, &EdEMail, "E-Mail", 50, "PRR_EMAIL"},
      {&LHTTPWWW, &EdHTTPWWW, "Homepage", 50, "PRR_HTTPWWW"},
      {&LBankname, &EdBankname, "Bankname", 30, "PRR_BANKNAME"},
      {&LIBAN, &EdIBAN, "IBAN", 22, "PRR_IBAN"},
      {&LBIC, &EdBIC, "BIC", 30, "PRR_BIC"},
      {&LGruppen, &EdGruppen, "zugelassen für diese Gruppen:", 30, "PRR_GRUPPEN"},
      {&LSR, &MSR, "Sonderrichter für:", 0, nullptr}};
  int row = 0;
  for (const Field& f : fields) {
    f.label->SetCaption(f.caption);
    f.label->SetLayoutCell(row, 0);
    f.edit->SetLayoutCell(row, 1);
    // Fields for more than 30 characters are drawn wide: the street with 40 gets 360, the
    // association with exactly 30 gets 240.
    f.edit->SetWidth(f.length > 30 ? 360 : 240);
    // The memo's length of 0 means no limit is set on it.
    if (f.length > 0) f.edit->SetMaxLength(f.length);
    // Joins alias, table and column, so that the surname's edit gets the alias followed by
    // ":PREISRICHTER.PRR_NAME".
    if (f.column) f.edit->SetDataColumn(std::string(kAliasJudges) + ":PREISRICHTER." + f.column);
    ++row;
  }
  MSR.SetHeight(80);
  // Title and country are skipped by Tab, which goes from the salutation to the name and from the
  // town to the association; both can still be filled by clicking into them.
  EdTitel.SetTabStop(false);
  EdLand.SetTabStop(false);
  EdLand.SetCharCase(ui::ecUpperCase);
  for (const std::string& association : JudgeAssociations()) CBPV.Items().Add(association);
  CBPV.SetDropDownCount(20);
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnSuchen.SetCaption("&Preisrichter suchen");
  BtnSuchen.SetTabStop(false);
  BtnSpeichern.SetCaption("&Speichern");
  // As the default button it also answers Return pressed in an edit, so Return there saves the
  // judge.
  BtnSpeichern.SetDefault(true);
  BtnLoeschen.SetCaption("&Löschen");
  BtnAbbrechen.SetCaption("&Abbrechen");
  BtnEnde.SetCaption("&Ende");

  // Showing the window starts from an empty form, whatever it held when it was last closed.
  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnSuchen.OnClick = [this](ui::TObject&) { BtnSuchenClick(); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  BtnAbbrechen.OnClick = [this](ui::TObject&) { MaskeLeeren(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  EdPLZ.OnKeyPress = [this](ui::TObject&, char32_t& key) { EdPLZKeyPress(key); };
  CBPV.OnKeyPress = [this](ui::TObject&, char32_t& key) { CBPVKeyPress(key); };
  // The first window built becomes the shared one; a further instance leaves the pointer alone.
  if (!FStamm_PRR) FStamm_PRR = this;
}

TFStamm_PRR::~TFStamm_PRR() {
  // Clears the pointer only if it is this window's, so that destroying a second instance doesn't
  // unregister the first.
  if (FStamm_PRR == this) FStamm_PRR = nullptr;
}

void TFStamm_PRR::MaskeLeeren() {
  // Without this reset the next judge typed in would be saved under the id of the previous one.
  FPRID = 0;
  for (ui::TCustomEdit* e : std::initializer_list<ui::TCustomEdit*>{
           &EdAnrede, &EdTitel, &EdName, &EdVorname, &EdStrasse, &EdPLZ, &EdOrt, &EdLand, &EdTelefon, &EdFax, &EdHandy,
           &EdEMail, &EdHTTPWWW, &EdBankname, &EdIBAN, &EdBIC, &EdGruppen, &MSR})
    e->Clear();
  CBPV.SetItemIndex(-1);
  CBPV.Clear();
  // The cursor goes to the name, not to the salutation above it, since the name is the first thing
  // a save requires.
  EdName.SetFocus();
}

void TFStamm_PRR::BtnSuchenClick() {
  TFStamm_PRRSuchen& search = Registered(FStamm_PRRSuchen, "FStamm_PRRSuchen");
  search.ShowModal();
  // ShowModal returns when the search has been closed, so its id is read only after that.
  // PreisrichterLaden looks the judge up by FPRID and so has to come last.
  FPRID = search.FPRID;
  PreisrichterLaden();
}

void TFStamm_PRR::PreisrichterLaden() {
  const std::optional<TJudge> j = register_.Find(FPRID);
  // An id without a stored judge leaves the fields untouched.
  if (!j) return;
  EdAnrede.SetText(j->salutation);
  EdTitel.SetText(j->title);
  EdName.SetText(j->surname);
  EdVorname.SetText(j->first_name);
  EdStrasse.SetText(j->street);
  EdPLZ.SetText(j->postcode);
  EdOrt.SetText(j->town);
  EdLand.SetText(j->country);
  CBPV.SetText(j->association);
  EdTelefon.SetText(j->telephone);
  EdFax.SetText(j->fax);
  EdHandy.SetText(j->mobile);
  EdEMail.SetText(j->email);
  EdHTTPWWW.SetText(j->homepage);
  EdBankname.SetText(j->bank);
  EdIBAN.SetText(j->iban);
  EdBIC.SetText(j->bic);
  EdGruppen.SetText(j->groups);
  MSR.SetText(j->special_judge);
}

// Checks the name first and the association second, and stops at the first one missing: with both
// empty only the message about the address appears, and the focus goes to the name. Nothing is
// written until both are filled.
void TFStamm_PRR::BtnSpeichernClick() {
  if (EdName.Text().empty()) {
    ShowLines({"Bitte die Adresse erfassen"});
    EdName.SetFocus();
    return;
  }
  if (CBPV.Text().empty()) {
    ShowLines({"Bitte die Preisrichter-Vereinigung erfassen"});
    CBPV.SetFocus();
    return;
  }
  TJudge j;
  // With 0 the judge is stored as a new one, otherwise the loaded judge is changed.
  j.id = FPRID;
  j.salutation = EdAnrede.Text();
  j.title = EdTitel.Text();
  j.surname = EdName.Text();
  j.first_name = EdVorname.Text();
  j.street = EdStrasse.Text();
  j.postcode = EdPLZ.Text();
  j.town = EdOrt.Text();
  j.country = EdLand.Text();
  j.association = CBPV.Text();
  j.telephone = EdTelefon.Text();
  j.fax = EdFax.Text();
  j.mobile = EdHandy.Text();
  j.email = EdEMail.Text();
  j.homepage = EdHTTPWWW.Text();
  j.bank = EdBankname.Text();
  j.iban = EdIBAN.Text();
  j.bic = EdBIC.Text();
  j.groups = EdGruppen.Text();
  j.special_judge = MSR.Text();
  try {
    register_.Save(j);
  } catch (const rtl::Exception& e) {
    ShowLines({"der Preisrichter wurde nicht gespeichert:", ErrorText(e)});
    // Returns before the form is emptied, so the user can correct the entries and save again.
    return;
  }
  // An immediate second save, such as from a Return key held down, finds the name empty and is
  // refused instead of storing the judge twice.
  MaskeLeeren();
}

void TFStamm_PRR::BtnLoeschenClick() {
  // With no judge loaded there is nothing to delete, and typed entries stay in the form.
  if (FPRID == 0) return;
  try {
    register_.Remove(FPRID);
  } catch (const rtl::Exception& e) {
    ShowLines({"der Preisrichter wurde nicht gelöscht:", ErrorText(e)});
    return;
  }
  MaskeLeeren();
}

// With "12345" in the field, whose limit is 5, a typed "B" lands in the town.
void TFStamm_PRR::EdPLZKeyPress(char32_t& key) {
  // A full postcode sends the next character on to the town.
  ui::PassOnWhenFull(EdPLZ, EdOrt, key);
}

void TFStamm_PRR::CBPVKeyPress(char32_t& key) {
  // Setting the key to 0 drops the typed character. The field is emptied as well, so a choice made
  // earlier is lost and has to be picked again before a save is accepted.
  key = 0;
  CBPV.Clear();
  ui::ShowMessage("bitte einen Eintrag auswählen");
  CBPV.SetFocus();
}

}  // namespace kw
