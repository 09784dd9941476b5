// TFAusstellung: "Preisrichter- und Preisrichter-Kontaktdaten verwalten", the show's contact
// person for the judges, the sender line, the letterhead, the judging day(s) and the fee rates.
#pragma once

#include <array>

#include "app/core/sql_executor.h"
#include "app/judges/show_contact.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

// The form owns its controls as direct members and passes each its parent on construction. Members
// are constructed in declaration order, so a panel has to stand before the controls placed in it.
class TFAusstellung : public ui::TForm {
 public:
  explicit TFAusstellung(TSqlExecutor& executor);
  ~TFAusstellung() override;
  const char* ClassName() const override { return "TFAusstellung"; }

  ui::TLabel LAusstellung{this, "LAusstellung"};
  ui::TPanel PnlFelder{this, "PnlFelder"};
  ui::TLabel LBewertungstag{&PnlFelder, "LBewertungstag"};
  ui::TEdit EdBewertungstag{&PnlFelder, "EdBewertungstag"};
  // Heads the contact fields and, like LAbrechnung for the rates, has no edit beside it.
  ui::TLabel LBetreuer{&PnlFelder, "LBetreuer"};
  ui::TLabel LName{&PnlFelder, "LName"};
  ui::TEdit EdName{&PnlFelder, "EdName"};
  ui::TLabel LVorname{&PnlFelder, "LVorname"};
  ui::TEdit EdVorname{&PnlFelder, "EdVorname"};
  ui::TLabel LStrasse{&PnlFelder, "LStrasse"};
  ui::TEdit EdStrasse{&PnlFelder, "EdStrasse"};
  ui::TLabel LPLZOrt{&PnlFelder, "LPLZOrt"};
  ui::TEdit EdPLZ{&PnlFelder, "EdPLZ"};
  // Has no label of its own; LPLZOrt captions both this edit and EdPLZ.
  ui::TEdit EdOrt{&PnlFelder, "EdOrt"};
  ui::TLabel LTelefon{&PnlFelder, "LTelefon"};
  ui::TEdit EdTelefon{&PnlFelder, "EdTelefon"};
  ui::TLabel LFax{&PnlFelder, "LFax"};
  ui::TEdit EdFax{&PnlFelder, "EdFax"};
  ui::TLabel LHandy{&PnlFelder, "LHandy"};
  ui::TEdit EdHandy{&PnlFelder, "EdHandy"};
  ui::TLabel LEMail{&PnlFelder, "LEMail"};
  ui::TEdit EdEMail{&PnlFelder, "EdEMail"};
  ui::TLabel LAbsender{&PnlFelder, "LAbsender"};
  ui::TEdit EdAbsender{&PnlFelder, "EdAbsender"};
  ui::TLabel LAbrechnung{&PnlFelder, "LAbrechnung"};
  ui::TLabel LEURPRPKW{&PnlFelder, "LEURPRPKW"};
  ui::TEdit EdEURPRPKW{&PnlFelder, "EdEURPRPKW"};
  ui::TLabel LEURPRMIF{&PnlFelder, "LEURPRMIF"};
  ui::TEdit EdEURPRMIF{&PnlFelder, "EdEURPRMIF"};
  ui::TLabel LEURPRTag_voll{&PnlFelder, "LEURPRTag_voll"};
  ui::TEdit EdEURPRTag_voll{&PnlFelder, "EdEURPRTag_voll"};
  ui::TLabel LEURPRTag_halb{&PnlFelder, "LEURPRTag_halb"};
  ui::TEdit EdEURPRTag_halb{&PnlFelder, "EdEURPRTag_halb"};
  ui::TLabel LEURPRUebNacht{&PnlFelder, "LEURPRUebNacht"};
  // Shown between the day rates and EdEURPRbis80, but the last element of Rates().
  ui::TEdit EdEURPRUebNacht{&PnlFelder, "EdEURPRUebNacht"};
  ui::TLabel LEURPRbis80{&PnlFelder, "LEURPRbis80"};
  ui::TEdit EdEURPRbis80{&PnlFelder, "EdEURPRbis80"};
  ui::TLabel LEURPRab81{&PnlFelder, "LEURPRab81"};
  ui::TEdit EdEURPRab81{&PnlFelder, "EdEURPRab81"};
  ui::TLabel LBriefkopf{this, "LBriefkopf"};
  // Gets no data column in the constructor, unlike the text edits; its text is only copied on load
  // and save.
  ui::TMemo MBriefkopf{this, "MBriefkopf"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSpeichern{&PnlKnoepfe, "BtnSpeichern"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  // Runs through OnShow, so the record is read afresh whenever the form is shown.
  void FormShow();
  // Reports an rtl::Exception in a message instead of passing it on, and leaves the form open
  // either way.
  void BtnSpeichernClick();

 private:
  // The seven rate edits in the order of TShowContact::rates.
  std::array<ui::TEdit*, 7> Rates();
  TShowContactStore store_;
};

// Not an owner: the constructor sets it if it is empty and the destructor of that window resets
// it, so it has to be checked for null before use.
inline TFAusstellung* FAusstellung = nullptr;

}  // namespace kw
