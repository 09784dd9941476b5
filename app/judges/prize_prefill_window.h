// TFPRPreisVorbelegung: "Preise je PR vorbelegen". Gives every committed judge his 30 prize slots
// anew: up to five prizes every judge receives, and E and Z in proportion to his numbers.
#pragma once

#include <array>

#include "app/core/sql_executor.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

// Holds its controls as members, so they live exactly as long as the form. Events are handled by
// the public methods, which reach the five entry lines through Lines().
class TFPRPreisVorbelegung : public ui::TForm {
 public:
  explicit TFPRPreisVorbelegung(TSqlExecutor& executor);
  ~TFPRPreisVorbelegung() override;
  const char* ClassName() const override { return "TFPRPreisVorbelegung"; }

  ui::TMemo MHinweis{this, "MHinweis"};
  // A panel must be declared before the controls that name it as parent, because members are
  // constructed in order of declaration and destroyed in reverse.
  ui::TPanel PnlAnzahl{this, "PnlAnzahl"};
  ui::TLabel LAnzahl{&PnlAnzahl, "LAnzahl"};
  ui::TLabel LE{&PnlAnzahl, "LE"};
  ui::TEdit EdAnzahlEje80{&PnlAnzahl, "EdAnzahlEje80"};
  ui::TLabel LZ{&PnlAnzahl, "LZ"};
  ui::TEdit EdAnzahlZje80{&PnlAnzahl, "EdAnzahlZje80"};
  ui::TPanel PnlPreise{this, "PnlPreise"};
  ui::TLabel LBezeichnung{&PnlPreise, "LBezeichnung"};
  ui::TLabel LErklaerung{&PnlPreise, "LErklaerung"};
  ui::TLabel LPreisAnzahl{&PnlPreise, "LPreisAnzahl"};
  // The digits 1 to 5 in these names match the indexes 0 to 4 of Lines(); a further line needs an
  // entry there too.
  ui::TEdit EdPrBez1{&PnlPreise, "EdPrBez1"}, EdPrErkl1{&PnlPreise, "EdPrErkl1"}, EdPrAnz1{&PnlPreise, "EdPrAnz1"};
  ui::TEdit EdPrBez2{&PnlPreise, "EdPrBez2"}, EdPrErkl2{&PnlPreise, "EdPrErkl2"}, EdPrAnz2{&PnlPreise, "EdPrAnz2"};
  ui::TEdit EdPrBez3{&PnlPreise, "EdPrBez3"}, EdPrErkl3{&PnlPreise, "EdPrErkl3"}, EdPrAnz3{&PnlPreise, "EdPrAnz3"};
  ui::TEdit EdPrBez4{&PnlPreise, "EdPrBez4"}, EdPrErkl4{&PnlPreise, "EdPrErkl4"}, EdPrAnz4{&PnlPreise, "EdPrAnz4"};
  ui::TEdit EdPrBez5{&PnlPreise, "EdPrBez5"}, EdPrErkl5{&PnlPreise, "EdPrErkl5"}, EdPrAnz5{&PnlPreise, "EdPrAnz5"};
  ui::TLabel LAnzeige{this, "LAnzeige"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnPRPreiseAL{&PnlKnoepfe, "BtnPRPreiseAL"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  void FormShow();
  // `line` counts from 0 and is not range-checked.
  void EdPrBezExit(int line);
  void BtnPRPreiseALClick();

 private:
  // One entry line as pointers to the form's edits; it owns nothing.
  struct TLine {
    ui::TEdit* designation;
    ui::TEdit* explanation;
    ui::TEdit* count;
  };
  std::array<TLine, 5> Lines();
  // Kept by reference, so the executor must outlive the window.
  TSqlExecutor& executor_;
};

// Set by the constructor when still null and cleared by that instance's destructor, so test it
// before use.
inline TFPRPreisVorbelegung* FPRPreisVorbelegung = nullptr;

}  // namespace kw
