// TFStamm_PRR: "Verwalten der Preisrichter-Adressen", the register of judges: search a judge,
// edit and save him (a new judge gets the next number), delete him. The association is picked
// from its list only.
#pragma once

#include "app/core/sql_executor.h"
#include "app/judges/judge_register.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

// The window owns its controls as plain members and its database access as register_; it sends no
// SQL itself. The constructor sets up captions, limits and events, and the handlers below are
// public so that they can also be called directly.
class TFStamm_PRR : public ui::TForm {
 public:
  explicit TFStamm_PRR(TSqlExecutor& executor);
  // Takes the window out of FStamm_PRR if it is the one registered there.
  ~TFStamm_PRR() override;
  const char* ClassName() const override { return "TFStamm_PRR"; }

  // Members are constructed in the order they are declared, so each panel has to stand before the
  // controls that receive its address.
  ui::TPanel PnlFelder{this, "PnlFelder"};
  ui::TLabel LAnrede{&PnlFelder, "LAnrede"};
  ui::TEdit EdAnrede{&PnlFelder, "EdAnrede"};
  ui::TLabel LTitel{&PnlFelder, "LTitel"};
  ui::TEdit EdTitel{&PnlFelder, "EdTitel"};
  ui::TLabel LName{&PnlFelder, "LName"};
  ui::TEdit EdName{&PnlFelder, "EdName"};
  ui::TLabel LVorname{&PnlFelder, "LVorname"};
  ui::TEdit EdVorname{&PnlFelder, "EdVorname"};
  ui::TLabel LStrasse{&PnlFelder, "LStrasse"};
  ui::TEdit EdStrasse{&PnlFelder, "EdStrasse"};
  ui::TLabel LPLZ{&PnlFelder, "LPLZ"};
  ui::TEdit EdPLZ{&PnlFelder, "EdPLZ"};
  ui::TLabel LOrt{&PnlFelder, "LOrt"};
  ui::TEdit EdOrt{&PnlFelder, "EdOrt"};
  ui::TLabel LLand{&PnlFelder, "LLand"};
  ui::TEdit EdLand{&PnlFelder, "EdLand"};
  ui::TLabel LPV{&PnlFelder, "LPV"};
  // Filled from JudgeAssociations; typed characters are turned away by CBPVKeyPress, while setting
  // the text from code, as loading a judge does, is not affected.
  ui::TComboBox CBPV{&PnlFelder, "CBPV"};
  ui::TLabel LTelefon{&PnlFelder, "LTelefon"};
  ui::TEdit EdTelefon{&PnlFelder, "EdTelefon"};
  ui::TLabel LFax{&PnlFelder, "LFax"};
  ui::TEdit EdFax{&PnlFelder, "EdFax"};
  ui::TLabel LHandy{&PnlFelder, "LHandy"};
  ui::TEdit EdHandy{&PnlFelder, "EdHandy"};
  ui::TLabel LEMail{&PnlFelder, "LEMail"};
  ui::TEdit EdEMail{&PnlFelder, "EdEMail"};
  ui::TLabel LHTTPWWW{&PnlFelder, "LHTTPWWW"};
  ui::TEdit EdHTTPWWW{&PnlFelder, "EdHTTPWWW"};
  ui::TLabel LBankname{&PnlFelder, "LBankname"};
  ui::TEdit EdBankname{&PnlFelder, "EdBankname"};
  ui::TLabel LIBAN{&PnlFelder, "LIBAN"};
  ui::TEdit EdIBAN{&PnlFelder, "EdIBAN"};
  ui::TLabel LBIC{&PnlFelder, "LBIC"};
  ui::TEdit EdBIC{&PnlFelder, "EdBIC"};
  ui::TLabel LGruppen{&PnlFelder, "LGruppen"};
  ui::TEdit EdGruppen{&PnlFelder, "EdGruppen"};
  ui::TLabel LSR{&PnlFelder, "LSR"};
  // The one field without a length limit and without a data column assigned.
  ui::TMemo MSR{&PnlFelder, "MSR"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSuchen{&PnlKnoepfe, "BtnSuchen"};
  ui::TButton BtnSpeichern{&PnlKnoepfe, "BtnSpeichern"};
  ui::TButton BtnLoeschen{&PnlKnoepfe, "BtnLoeschen"};
  ui::TButton BtnAbbrechen{&PnlKnoepfe, "BtnAbbrechen"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  // Id of the judge being edited, 0 while none is loaded. Saving takes it over into the record and
  // deleting does nothing at 0.
  int FPRID = 0;

  void FormShow() { MaskeLeeren(); }
  void BtnSuchenClick();
  void BtnSpeichernClick();
  void BtnLoeschenClick();
  // The key is passed by reference so that the handler can change or swallow it before the field
  // sees it.
  void EdPLZKeyPress(char32_t& key);
  void CBPVKeyPress(char32_t& key);

 private:
  // Empties the fields, resets FPRID and focuses the name.
  void MaskeLeeren();
  // Reads the judge named by FPRID, which must be set beforehand.
  void PreisrichterLaden();
  TJudgeRegister register_;
};

// One pointer for the whole program, since it is inline. It doesn't own the window: the
// constructor sets it when it is null and the destructor clears it again.
inline TFStamm_PRR* FStamm_PRR = nullptr;

}  // namespace kw
