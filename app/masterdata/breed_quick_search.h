// TFCodieren: "Schnellsuche Rassen- / Farbbezeichnungen". Finds a breed by the beginning or a
// part of its name and lists its colours, so that the user can read off the keys. It writes
// nothing.
#pragma once

#include "app/masterdata/breed_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFCodieren : public ui::TForm {
 public:
  // Reads the chosen breed through `executor` (alias "DBRAS").
  explicit TFCodieren(TSqlExecutor& executor);
  ~TFCodieren() override;
  const char* ClassName() const override { return "TFCodieren"; }

  ui::TPanel PanelSuche{this, "PanelSuche"};
  ui::TLabel LSuchRasse{&PanelSuche, "LSuchRasse"};
  ui::TEdit EdSuchRasse_Text{&PanelSuche, "EdSuchRasse_Text"};
  ui::TButton BtnSuchenBeginn{&PanelSuche, "BtnSuchenBeginn"};
  ui::TButton BtnSuchenTeil{&PanelSuche, "BtnSuchenTeil"};
  ui::TPanel PanelKnoepfe{this, "PanelKnoepfe"};
  ui::TButton BtnEnde{&PanelKnoepfe, "BtnEnde"};

  void FormShow();
  void BtnSuchenBeginnClick() { Suchen(0); }
  void BtnSuchenTeilClick() { Suchen(1); }
  void BtnEndeClick() { Close(); }

 private:
  void Suchen(int mode);
  TBreedReader reader_;
};

inline TFCodieren* FCodieren = nullptr;

}  // namespace kw
