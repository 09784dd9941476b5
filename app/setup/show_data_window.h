// TFKonda4: "Allgemeine Ausstellungsdaten", the single row of KONDA4: the show's name (the key to
// the whole program and the name of its archive folder), organiser, dates and place, the judging
// card's heading, the bank and SEPA data, and the texts of the B-sheet. The sender and the five
// complaint lines are also kept in AUSSTELLUNG of the address file, which outlives the show.
//
// "&Speichern + Beenden" saves only a name the archive can use as a folder name. Should the
// address file refuse the lines after the show's row was written, the window says so and stays
// open. Closing it any other way saves nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/setup/setup_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFKonda4 : public ui::TForm {
 public:
  explicit TFKonda4(TSqlExecutor& executor);
  ~TFKonda4() override;
  const char* ClassName() const override { return "TFKonda4"; }

  ui::TPanel PnlAusstellung{this, "PnlAusstellung"};
  ui::TLabel LAusstellung{&PnlAusstellung, "LAusstellung"};
  ui::TEdit EdAusstellung{&PnlAusstellung, "EdAusstellung"};
  ui::TButton BtnHilfeAusName{&PnlAusstellung, "BtnHilfeAusName"};
  ui::TLabel LVeranstalter{&PnlAusstellung, "LVeranstalter"};
  ui::TEdit EdVeranstalter{&PnlAusstellung, "EdVeranstalter"};
  ui::TLabel LTermin{&PnlAusstellung, "LTermin"};
  ui::TEdit EdTerminvon{&PnlAusstellung, "EdTerminvon"};
  ui::TEdit EdTerminbis{&PnlAusstellung, "EdTerminbis"};
  ui::TLabel LAusstellungsort{&PnlAusstellung, "LAusstellungsort"};
  ui::TEdit EdAusstellungsort{&PnlAusstellung, "EdAusstellungsort"};
  ui::TLabel LBewKText{&PnlAusstellung, "LBewKText"};
  ui::TEdit EdBewKText{&PnlAusstellung, "EdBewKText"};
  ui::TGroupBox GBBank{this, "GBBank"};
  ui::TLabel LIBAN{&GBBank, "LIBAN"};
  ui::TEdit EdIBAN{&GBBank, "EdIBAN"};
  ui::TLabel LBIC{&GBBank, "LBIC"};
  ui::TEdit EdBIC{&GBBank, "EdBIC"};
  ui::TLabel LGlaeubID{&GBBank, "LGlaeubID"};
  ui::TEdit EdGlaeubID{&GBBank, "EdGlaeubID"};
  ui::TLabel LAuftraggeber{&GBBank, "LAuftraggeber"};
  ui::TEdit EdAuftraggeber{&GBBank, "EdAuftraggeber"};
  ui::TLabel LVerwendungszweck{&GBBank, "LVerwendungszweck"};
  ui::TEdit EdVerwendungszweck{&GBBank, "EdVerwendungszweck"};
  ui::TMemo MBank{&GBBank, "MBank"};
  ui::TGroupBox GBBBogen{this, "GBBBogen"};
  ui::TLabel LAbsender{&GBBBogen, "LAbsender"};
  ui::TEdit EdAbsender{&GBBBogen, "EdAbsender"};
  ui::TLabel LReklamation{&GBBBogen, "LReklamation"};
  // EdRekltext1 ... EdRekltext5 and EdText1 ... EdText10.
  std::vector<std::unique_ptr<ui::TEdit>> EdRekltext;
  std::vector<std::unique_ptr<ui::TEdit>> EdText;
  ui::TButton BtnOK{this, "BtnOK"};

  // True while the name is usable.
  bool FNameOK = false;

  void FormShow();
  void FormClose();
  void BtnOKClick();
  void EdAusstellungExit();
  void EdIBANExit();
  void EdTerminvonExit();
  void EdTerminbisExit();
  void BtnHilfeAusNameClick();

 private:
  // Field of each KONDA4 column but ZEITRAUM.
  std::vector<std::pair<std::string, ui::TEdit*>> Fields();
  // The fields whose leaving checks the show's name.
  std::vector<ui::TEdit*> NameChecked();
  TShowSetupStore store_;
  bool warning_ = false;
};

inline TFKonda4* FKonda4 = nullptr;

}  // namespace kw
