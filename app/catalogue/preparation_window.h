// TFKatalogVorarbeiten: "Vorarbeiten für Katalogisierung". Before the cages are numbered: the
// order changes (TFReihenfgKomfort) and their undo, the mixing of the exhibitors' animals within
// each class for one or two tiers of cages, and the show layout. In the maker mode a condition
// restricts the rows mixed; it is read by the program (see mixing_condition.h) and stays for
// later runs.
#pragma once

#include <string>

#include "app/core/sql_executor.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFKatalogVorarbeiten : public ui::TForm {
 public:
  explicit TFKatalogVorarbeiten(TSqlExecutor& executor);
  ~TFKatalogVorarbeiten() override;
  const char* ClassName() const override { return "TFKatalogVorarbeiten"; }

  ui::TGroupBox GBVorKat{this, "GBVorKat"};
  ui::TButton BtnReihenfolge{&GBVorKat, "BtnReihenfolge"};
  ui::TButton BtnReihenfolgeRueck{&GBVorKat, "BtnReihenfolgeRueck"};
  ui::TGroupBox GBMischen{this, "GBMischen"};
  ui::TLabel LMischen1{&GBMischen, "LMischen1"};
  ui::TLabel LMischen2{&GBMischen, "LMischen2"};
  ui::TEdit EdMischen{&GBMischen, "EdMischen"};
  ui::TButton BtnMischen{&GBMischen, "BtnMischen"};
  ui::TLabel LMischenfertig{&GBMischen, "LMischenfertig"};
  ui::TEdit EdMischenAnzeige{&GBMischen, "EdMischenAnzeige"};
  ui::TButton BtnMischenOK{&GBMischen, "BtnMischenOK"};
  ui::TEdit EdSQLAUPMischenWhere{&GBMischen, "EdSQLAUPMischenWhere"};
  ui::TGroupBox GBSAS{this, "GBSAS"};
  ui::TLabel LGeschlecht{&GBSAS, "LGeschlecht"};
  ui::TRadioButton RBGeschlechtJa{&GBSAS, "RBGeschlechtJa"};
  ui::TRadioButton RBGeschlechtNein{&GBSAS, "RBGeschlechtNein"};
  ui::TButton BtnSASVorschau{&GBSAS, "BtnSASVorschau"};
  ui::TButton BtNSASDruck{&GBSAS, "BtNSASDruck"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  int FAufbau = 0;

  void FormShow();
  void BtnReihenfolgeClick();
  void BtnReihenfolgeRueckClick();
  void BtnMischenClick();
  void BtnMischenOKClick();
  void BtnSASVorschauClick();
  void BtNSASDruckClick();

 private:
  void Schauaufstellung(bool print);
  TSqlExecutor& executor_;
};

inline TFKatalogVorarbeiten* FKatalogVorarbeiten = nullptr;

}  // namespace kw
