/*
 * Lets the user view and edit the show's contact record: text fields, a letterhead memo and seven
 * fee rates. The constructor lays the controls out from one table and wires the events. Showing
 * the form resets the controls and then loads the record through the store; the save button
 * gathers the controls back into a record and hands it to the store. In between, the controls
 * themselves hold the data, so a field added to the window has to be handled in the layout, the
 * load and the save.
 */
#include "app/judges/show_contact_window.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/core/main_window.h"
#include "app/judges/judge_messages.h"
#include "platform/rtl/exceptions.h"

namespace kw {

TFAusstellung::TFAusstellung(TSqlExecutor& executor) : ui::TForm("FAusstellung"), store_(executor) {
  SetCaption("Preisrichter- und Preisrichter-Kontaktdaten verwalten");
  SetPosition(ui::poScreenCenter);
  SetWidth(680);
  SetHeight(720);
  LAusstellung.SetAlign(ui::alTop);
  LAusstellung.SetFontBold(true);
  PnlFelder.SetAlign(ui::alTop);
  PnlFelder.SetLayoutKind(ui::lkGrid);
  struct Field {
    ui::TLabel* label;
    ui::TEdit* edit;
    const char* caption;
    int length;
    const char* column;  // the text column of AUSSTELLUNG; none for the rates, saved as numbers
  };
  // One entry is one grid row, with the label in column 0 and the edit in column 1. An entry
  // without an edit is a heading, and EdOrt, which has no label, takes the row below the postcode
  // under the shared caption "PLZ / Ort".
  const Field fields[] = {{&LBewertungstag, &EdBewertungstag, "Tag(e) der Bewertung", 50, "AUS_BEWERTUNGSTAG"},
                          {&LBetreuer, nullptr, "Betreuer:", 0, nullptr},
                          {&LName, &EdName, "Name", 20, "AUS_NAME"},
                          {&LVorname, &EdVorname, "Vorname", 20, "AUS_VORNAME"},
                          {&LStrasse, &EdStrasse, "Straße", 40, "AUS_STRASSE"},
                          {&LPLZOrt, &EdPLZ, "PLZ / Ort", 5, "AUS_PLZ"},
                          {nullptr, &EdOrt, "", 25, "AUS_ORT"},
                          {&LTelefon, &EdTelefon, "Telefon", 15, "AUS_TELEFON"},
                          {&LFax, &EdFax, "Fax", 15, "AUS_FAX"},
                          {&LHandy, &EdHandy, "Mobil", 15, "AUS_HANDY"},
                          {&LEMail, &EdEMail, "E-Mail", 50, "AUS_EMAIL"},
                          {&LAbsender, &EdAbsender, "Absender Fenster Briefumschlag:", 60, "AUS_ABSENDER"},
                          {&LAbrechnung, nullptr, "Preisrichter-Abrechnung (alle Preise in €)", 0, nullptr},
                          {&LEURPRPKW, &EdEURPRPKW, "Fahrtkosten mit PKW je km:", 5, nullptr},
                          {&LEURPRMIF, &EdEURPRMIF, "Fahrtkosten Mitfahrer:", 5, nullptr},
                          {&LEURPRTag_voll, &EdEURPRTag_voll, "Tagegeld ganzer Tag:", 5, nullptr},
                          {&LEURPRTag_halb, &EdEURPRTag_halb, "Tagegeld halber Tag:", 5, nullptr},
                          {&LEURPRUebNacht, &EdEURPRUebNacht, "Übernachtung", 5, nullptr},
                          {&LEURPRbis80, &EdEURPRbis80, "Bewertungsauftrag je PR bis 80 Nummern:", 5, nullptr},
                          {&LEURPRab81, &EdEURPRab81, "je Übernummer:", 5, nullptr}};
  int row = 0;
  for (const Field& f : fields) {
    if (f.label) {
      f.label->SetCaption(f.caption);
      f.label->SetLayoutCell(row, 0);
    }
    if (f.edit) {
      f.edit->SetLayoutCell(row, 1);
      f.edit->SetMaxLength(f.length);
      // The width follows the length limit: 40 gives 380, 15 gives 200 and 5 gives 70.
      f.edit->SetWidth(f.length > 25 ? 380 : f.length > 5 ? 200 : 70);
      if (f.column) f.edit->SetDataColumn(std::string(kAliasShow) + ":AUSSTELLUNG." + f.column);
    }
    ++row;
  }
  LBriefkopf.SetAlign(ui::alTop);
  LBriefkopf.SetCaption("Briefkopf immer 2 Zeilen wegen Druckbild");
  MBriefkopf.SetAlign(ui::alTop);
  MBriefkopf.SetHeight(60);
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnSpeichern.SetCaption("&Speichern");
  BtnSpeichern.SetDefault(true);
  BtnEnde.SetCaption("&Ende");
  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // A window registers itself only while the pointer is empty, and the destructor clears it only
  // if it is its own, so destroying a second window leaves the first one reachable.
  if (!FAusstellung) FAusstellung = this;
}

TFAusstellung::~TFAusstellung() {
  if (FAusstellung == this) FAusstellung = nullptr;
}

// This order must match TShowContact::rates, as loading and saving pair edits and rates by index
// alone. It differs from the screen: the overnight rate is last here but stands before
// EdEURPRbis80 in the grid.
std::array<ui::TEdit*, 7> TFAusstellung::Rates() {
  return {&EdEURPRPKW,  &EdEURPRMIF,  &EdEURPRTag_voll, &EdEURPRTag_halb,
          &EdEURPRbis80, &EdEURPRab81, &EdEURPRUebNacht};
}

void TFAusstellung::FormShow() {
  LAusstellung.SetCaption(FVeradirad ? FVeradirad->LAusstellung.Caption() : std::string());
  // Everything is reset before loading, so that a missing record or a failed load does not leave
  // the values of an earlier showing on screen.
  MBriefkopf.Clear();
  for (ui::TEdit* e : {&EdBewertungstag, &EdName, &EdVorname, &EdStrasse, &EdPLZ, &EdOrt, &EdTelefon, &EdFax, &EdHandy,
                       &EdEMail, &EdAbsender})
    e->Clear();
  for (ui::TEdit* e : Rates()) e->SetText("0");
  // Stays empty both when Load returns nothing and when it throws; either way the method ends with
  // the reset controls.
  std::optional<TShowContact> contact;
  try {
    contact = store_.Load();
  } catch (const rtl::Exception& e) {
    ShowLines({"die Kontaktdaten konnten nicht gelesen werden:", ErrorText(e)});
  }
  if (!contact) return;
  EdBewertungstag.SetText(contact->judging_days);
  EdName.SetText(contact->surname);
  EdVorname.SetText(contact->first_name);
  EdStrasse.SetText(contact->street);
  EdPLZ.SetText(contact->postcode);
  EdOrt.SetText(contact->town);
  EdTelefon.SetText(contact->telephone);
  EdFax.SetText(contact->fax);
  EdHandy.SetText(contact->mobile);
  EdEMail.SetText(contact->email);
  EdAbsender.SetText(contact->sender);
  MBriefkopf.SetText(contact->letterhead);
  for (std::size_t i = 0; i < contact->rates.size(); ++i) Rates()[i]->SetText(FormatRate(contact->rates[i]));
}

void TFAusstellung::BtnSpeichernClick() {
  TShowContact contact;
  try {
    // The rates are parsed first, as they are the only input turned from text into numbers here;
    // an exception from ParseRates ends the save before the store is touched.
    std::array<std::string, 7> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = Rates()[i]->Text();
    contact.rates = ParseRates(texts);
  } catch (const rtl::Exception& e) {
    ShowLines({ErrorText(e), "es wurde nichts gespeichert"});
    return;
  }
  contact.judging_days = EdBewertungstag.Text();
  contact.surname = EdName.Text();
  contact.first_name = EdVorname.Text();
  contact.street = EdStrasse.Text();
  contact.postcode = EdPLZ.Text();
  contact.town = EdOrt.Text();
  contact.telephone = EdTelefon.Text();
  contact.fax = EdFax.Text();
  contact.mobile = EdHandy.Text();
  contact.email = EdEMail.Text();
  contact.sender = EdAbsender.Text();
  contact.letterhead = MBriefkopf.Text();
  try {
    store_.Save(contact);
  } catch (const rtl::Exception& e) {
    // The window stays open with the entered values, so saving can be tried again.
    ShowLines({"die Kontaktdaten wurden nicht gespeichert:", ErrorText(e)});
  }
}

}  // namespace kw
