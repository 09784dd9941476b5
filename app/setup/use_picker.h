// TFAbwPreisgeldVW: "Stiftungsverwendung", the picker of a donation's use that every donation
// window shares: for the youth group or not, and for any animal, a group, a breed (any colour)
// or one colour of a breed, chosen through the breed and colour pick lists.
//
// How to use it: call Choose() (or show it modally and read FGewaehlt). When it answers
// true, FAbt ("S" or "J"), FSchluessel (nine digits GGGRRRFFF) and FVerwendungstext hold the
// use picked in this showing. Closing it any other way, or cancelling the breed or colour pick
// list, picks nothing: the caller keeps the donation's stored use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFAbwPreisgeldVW : public ui::TForm {
 public:
  TFAbwPreisgeldVW();
  ~TFAbwPreisgeldVW() override;
  const char* ClassName() const override { return "TFAbwPreisgeldVW"; }

  ui::TLabel LAuswahl{this, "LAuswahl"};
  ui::TGroupBox GBJugend{this, "GBJugend"};
  ui::TRadioButton RBSenioren{&GBJugend, "RBSenioren"};
  ui::TRadioButton RBJugend{&GBJugend, "RBJugend"};
  ui::TGroupBox GBBestimmte{this, "GBBestimmte"};
  ui::TButton BtnFarbe{&GBBestimmte, "BtnFarbe"};
  ui::TButton BtnRasse{&GBBestimmte, "BtnRasse"};
  ui::TLabel LOder{&GBBestimmte, "LOder"};
  ui::TLabel LGruppen{&GBBestimmte, "LGruppen"};
  ui::TGroupBox GBTauben{this, "GBTauben"};
  // One button per row of UseButtons(), named as there (BtnHuehner, BtnFreieVerfuegung ...).
  std::vector<std::unique_ptr<ui::TButton>> GruppenKnoepfe;

  // Results (see the file's head).
  std::string FAbt = "S";
  std::string FSchluessel;
  std::string FVerwendungstext;
  bool FGewaehlt = false;

  // Shows the picker; true when a use was picked.
  bool Choose();
  // The group button of this name; nullptr when there is none.
  ui::TButton* Knopf(const std::string& name);

  void FormShow();
  void BtnRasseClick();
  void BtnFarbeClick();

 private:
  void Gewaehlt(const std::string& key, const std::string& text);
  // The breed from the breed pick list; false when it was cancelled or is a new breed.
  bool PickBreed(ui::TButton& button, std::string& group, std::string& breed, std::string& name);
};

inline TFAbwPreisgeldVW* FAbwPreisgeldVW = nullptr;

}  // namespace kw
