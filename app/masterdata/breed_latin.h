// TFRasse_Latein: "Rassebezeichnungen in latainischer Sprache verwalten". Keeps the Latin name
// of a breed chosen through the breed pick list; future entries copy it into the catalogue.
#pragma once

#include <string>

#include "app/core/sql_executor.h"
#include "app/masterdata/breed_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFRasse_Latein : public ui::TForm {
 public:
  explicit TFRasse_Latein(TSqlExecutor& executor);
  ~TFRasse_Latein() override;
  const char* ClassName() const override { return "TFRasse_Latein"; }

  ui::TPanel PanelFelder{this, "PanelFelder"};
  ui::TLabel LRassetext{&PanelFelder, "LRassetext"};
  ui::TEdit EdRassetext{&PanelFelder, "EdRassetext"};
  ui::TButton BtnRasseSuchen{&PanelFelder, "BtnRasseSuchen"};
  ui::TLabel LLateintext{&PanelFelder, "LLateintext"};
  ui::TEdit EdLateintext{&PanelFelder, "EdLateintext"};
  ui::TButton BtnSpeichern{&PanelFelder, "BtnSpeichern"};
  ui::TMemo MHinweis{this, "MHinweis"};
  ui::TPanel PanelKnoepfe{this, "PanelKnoepfe"};
  ui::TButton BtnEnde{&PanelKnoepfe, "BtnEnde"};

  // The chosen breed's keys; empty while none is chosen.
  std::string FGruppe;
  std::string FRasse;

  void FormShow();
  void BtnRasseSuchenClick();
  void BtnSpeichernClick();
  void BtnEndeClick() { Close(); }

 private:
  void Leeren();
  TBreedStore store_;
  // The name of the breed chosen, as the search gave it.
  std::string chosen_name_;
};

inline TFRasse_Latein* FRasse_Latein = nullptr;

}  // namespace kw
