// TFAbteilung: "Verwalten der Abteilungen ", the nine fixed lines of the show's departments, and
// the department picker of the entry form.
//
// Pick mode: set FAuswahl = 1, show it modally, read FAbtNr (0 = nothing chosen). A double click
// on a number field chooses that line's number and closes the window.
//
// "&Speichern" checks the nine lines and writes all of them or none; a failed write is shown.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/setup/setup_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFAbteilung : public ui::TForm {
 public:
  explicit TFAbteilung(TSqlExecutor& executor);
  ~TFAbteilung() override;
  const char* ClassName() const override { return "TFAbteilung"; }

  ui::TPanel PnlZeilen{this, "PnlZeilen"};
  ui::TLabel LNummer{&PnlZeilen, "LNummer"};
  ui::TLabel LText{&PnlZeilen, "LText"};
  // Line i (1 to 9) is LZeile[i-1], EdAbtText[i-1] (the name) and EdAbtNr[i-1] (the number).
  std::vector<std::unique_ptr<ui::TLabel>> LZeile;
  std::vector<std::unique_ptr<ui::TEdit>> EdAbtText;
  std::vector<std::unique_ptr<ui::TEdit>> EdAbtNr;
  std::vector<std::unique_ptr<ui::TLabel>> LBedeutung;
  ui::TMemo MHinweis{this, "MHinweis"};
  ui::TMemo MAuswahl{this, "MAuswahl"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSpeichern{&PnlKnoepfe, "BtnSpeichern"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  // In: 1 = pick mode, 0 = maintenance.
  int FAuswahl = 0;
  // Out: the department number chosen by a double click; 0 = none.
  int FAbtNr = 0;

  void FormShow();
  void EdAbtNr1Exit(ui::TEdit& field);
  void EdAbtNr1DblClick(ui::TEdit& field);
  void BtnSpeichernClick();
  void BtnEndeClick() { Close(); }
  void maske_fuellen();
  bool Abt_update();

 private:
  std::array<TDepartment, 9> Zeilen() const;
  TShowSetupStore store_;
};

inline TFAbteilung* FAbteilung = nullptr;

}  // namespace kw
