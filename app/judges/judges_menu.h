// TFPreisrichter: "Menü Preisrichter / Sonderschauen", the column of buttons that opens each
// window of the judges modally, and TFHilfe_Preisrichter, its help text. In the maker mode
// (KONDA1.POSERFKEY1 = "J") the commitments button and the assignment window's "ersetzen durch"
// are shown.
#pragma once

#include "app/core/sql_executor.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFHilfe_Preisrichter : public ui::TForm {
 public:
  TFHilfe_Preisrichter();
  ~TFHilfe_Preisrichter() override;
  const char* ClassName() const override { return "TFHilfe_Preisrichter"; }

  ui::TMemo MHilfe{this, "MHilfe"};
  ui::TPanel Panel1{this, "Panel1"};
  ui::TButton BtnEnde{&Panel1, "BtnEnde"};
};

inline TFHilfe_Preisrichter* FHilfe_Preisrichter = nullptr;

class TFPreisrichter : public ui::TForm {
 public:
  explicit TFPreisrichter(TSqlExecutor& executor);
  ~TFPreisrichter() override;
  const char* ClassName() const override { return "TFPreisrichter"; }

  ui::TButton BtnHilfeBewerf{this, "BtnHilfeBewerf"};
  ui::TButton BtnPRStammdaten{this, "BtnPRStammdaten"};
  ui::TButton BtnPRAllgemein{this, "BtnPRAllgemein"};
  ui::TButton BtnZusage{this, "BtnZusage"};
  ui::TButton BtnPreint{this, "BtnPreint"};
  ui::TButton BtnPRPruef{this, "BtnPRPruef"};
  ui::TButton BtnPRPreiseAL{this, "BtnPRPreiseAL"};
  ui::TButton BtnPreisverteilungStiftung{this, "BtnPreisverteilungStiftung"};
  ui::TButton BtnPreisverteilung{this, "BtnPreisverteilung"};
  ui::TButton BtnDruckProgramme{this, "BtnDruckProgramme"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  void FormShow();
  void BtnPreintClick();
  void BtnPRPruefClick();

 private:
  TSqlExecutor& executor_;
};

inline TFPreisrichter* FPreisrichter = nullptr;

}  // namespace kw
