// TFKonda2: "Verwalten der gestifteten Preise", the show's prize desk: the twenty prize kinds of
// KONDA2, the numbering of the donated prizes and its removal, the doors to the donation windows,
// and the lists of the donated prizes.
//
// Numbering runs in one transaction: when it fails nothing is numbered and the failure is shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/setup/donation_store.h"
#include "app/setup/setup_store.h"
#include "platform/report/report_call.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFKonda2 : public ui::TForm {
 public:
  explicit TFKonda2(TSqlExecutor& executor);
  ~TFKonda2() override;
  const char* ClassName() const override { return "TFKonda2"; }

  ui::TGroupBox GBPreise{this, "GBPreise"};
  ui::TLabel LBezeichnung{&GBPreise, "LBezeichnung"};
  ui::TLabel LWert{&GBPreise, "LWert"};
  // Line i (1 to 20): EdBez[i-1] and EdWert[i-1] (named EdBez1, EdWert1 ...).
  std::vector<std::unique_ptr<ui::TLabel>> LPreis;
  std::vector<std::unique_ptr<ui::TEdit>> EdBez;
  std::vector<std::unique_ptr<ui::TEdit>> EdWert;
  ui::TPanel PnlRechts{this, "PnlRechts"};
  ui::TGroupBox GBNummerieren{&PnlRechts, "GBNummerieren"};
  ui::TEdit EdBeginnNr{&GBNummerieren, "EdBeginnNr"};
  ui::TLabel LBeginnNr{&GBNummerieren, "LBeginnNr"};
  ui::TCheckBox CBnurSachpreise{&GBNummerieren, "CBnurSachpreise"};
  ui::TButton BtnAUSNum{&GBNummerieren, "BtnAUSNum"};
  ui::TButton BtnAbwNull{&GBNummerieren, "BtnAbwNull"};
  ui::TGroupBox GBSpenden{&PnlRechts, "GBSpenden"};
  ui::TLabel LSpenden{&GBSpenden, "LSpenden"};
  ui::TButton BtnAbwPreisgeld{&GBSpenden, "BtnAbwPreisgeld"};
  ui::TGroupBox GBSV{&PnlRechts, "GBSV"};
  ui::TButton BtnAbwPreisgeldSV{&GBSV, "BtnAbwPreisgeldSV"};
  ui::TGroupBox GBListe{&PnlRechts, "GBListe"};
  ui::TLabel LSortiert{&GBListe, "LSortiert"};
  ui::TRadioButton RBName{&GBListe, "RBName"};
  ui::TRadioButton RBNummer{&GBListe, "RBNummer"};
  ui::TRadioButton RBAusNr{&GBListe, "RBAusNr"};
  ui::TRadioButton RBText{&GBListe, "RBText"};
  ui::TRadioButton RB2spaltig{&GBListe, "RB2spaltig"};
  ui::TLabel LInstitutionen{&GBListe, "LInstitutionen"};
  ui::TLabel LSondervereine{&GBListe, "LSondervereine"};
  ui::TCheckBox CBnichtvergeben{&GBListe, "CBnichtvergeben"};
  ui::TCheckBox CBSVNr{&GBListe, "CBSVNr"};
  ui::TButton BtnSpendListVorschau{&GBListe, "BtnSpendListVorschau"};
  ui::TButton BtnSpendListDruck{&GBListe, "BtnSpendListDruck"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSpeichern{&PnlKnoepfe, "BtnSpeichern"};
  ui::TButton BtnHilfe{&PnlKnoepfe, "BtnHilfe"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  // The next prize number to give out.
  int FNaechstePreisNr = 1;
  // The output of a list run: "V" preview, "D" print; empty between runs.
  std::string FAusgabe;

  void FormShow();
  void BtnSpeichernClick();
  void EdBeginnNrExit();
  void BtnAUSNumClick();
  void BtnAbwNullClick();
  void BtnAbwPreisgeldClick();
  void BtnAbwPreisgeldSVClick();
  void BtnHilfeClick();
  void BtnSpendListVorschauClick();
  void BtnSpendListDruckClick();

 private:
  TShowSetupStore store_;
  TDonationStore donations_;
};

inline TFKonda2* FKonda2 = nullptr;

}  // namespace kw
