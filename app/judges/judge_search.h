// TFStamm_PRRSuchen: "Adresse suchen", finds a judge of the register by a connected part of the
// surname (case-sensitive) and hands back his number in FPRID (0 = none). Callers set FPRID to 0
// or leave it, show the dialog modally and read the register row of the number themselves.
#pragma once

#include <vector>

#include "app/core/sql_executor.h"
#include "app/judges/judge_register.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

class TFStamm_PRRSuchen : public ui::TForm {
 public:
  explicit TFStamm_PRRSuchen(TSqlExecutor& executor);
  ~TFStamm_PRRSuchen() override;
  const char* ClassName() const override { return "TFStamm_PRRSuchen"; }

  ui::TPanel PnlSuche{this, "PnlSuche"};
  ui::TEdit EdName{&PnlSuche, "EdName"};
  ui::TButton BtnPRSuchen{&PnlSuche, "BtnPRSuchen"};
  ui::TLabel LHinweis1{this, "LHinweis1"};
  ui::TLabel LHinweis2{this, "LHinweis2"};
  ui::TLabel LHinweis3{this, "LHinweis3"};
  // The found judges: PRID, LV, Name, Vorname, Straße, PLZ, Ort; row 0 holds the headings.
  ui::TStringGrid DBGrid1{this, "DBGrid1"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnOK{&PnlKnoepfe, "BtnOK"};
  ui::TButton BtnAbbrechen{&PnlKnoepfe, "BtnAbbrechen"};

  int FPRID = 0;

  void FormShow();
  void BtnPRSuchenClick();
  void BtnOKClick();
  void BtnAbbrechenClick();
  // The judges the list holds.
  const std::vector<TJudge>& Found() const { return found_; }

 private:
  void Fill(const std::vector<TJudge>& judges);
  TJudgeRegister register_;
  std::vector<TJudge> found_;
};

inline TFStamm_PRRSuchen* FStamm_PRRSuchen = nullptr;

// Shows the search with an empty text and the result set to 0; the chosen number or 0.
int SearchJudge();

}  // namespace kw
