// TFKonst: "Verwalten der für diese Ausstellung allgemein gültigen Daten", the set-up menu: the
// general show data, the departments, the fees and control data, the prize table with the
// donated prizes, and the preferred breeds, each opened modally.
#pragma once

#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFKonst : public ui::TForm {
 public:
  TFKonst();
  ~TFKonst() override;
  const char* ClassName() const override { return "TFKonst"; }

  ui::TLabel LVerwalten{this, "LVerwalten"};
  ui::TButton BtnKonda4{this, "BtnKonda4"};
  ui::TButton BtnAbteilung{this, "BtnAbteilung"};
  ui::TButton BtnKonda1{this, "BtnKonda1"};
  ui::TButton BtnKonda2{this, "BtnKonda2"};
  ui::TLabel LKonda2{this, "LKonda2"};
  ui::TButton BtnKonda3{this, "BtnKonda3"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  void BtnKonda4Click();
  void BtnAbteilungClick();
  void BtnKonda1Click();
  void BtnKonda2Click();
  void BtnKonda3Click();
};

inline TFKonst* FKonst = nullptr;

}  // namespace kw
