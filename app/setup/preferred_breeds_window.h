// TFKonda3: "Rassen zur bevorzugten Erfassung verwalten", the breeds that the animal entry offers
// at once (KONDA3). A breed is found through the breed pick list and added once; a row clicked in
// the list can be deleted after a question.
#pragma once

#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/masterdata/breed_store.h"
#include "app/setup/setup_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

class TFKonda3 : public ui::TForm {
 public:
  explicit TFKonda3(TSqlExecutor& executor);
  ~TFKonda3() override;
  const char* ClassName() const override { return "TFKonda3"; }

  // Top down: the note, the search, the list; bottom up: the buttons and the two notes above them.
  ui::TMemo MHinweis{this, "MHinweis"};
  ui::TPanel PnlSuche{this, "PnlSuche"};
  ui::TEdit EdRassetext{&PnlSuche, "EdRassetext"};
  ui::TButton BtnSuchenBeginn{&PnlSuche, "BtnSuchenBeginn"};
  ui::TButton BtnSuchenTeil{&PnlSuche, "BtnSuchenTeil"};
  ui::TStringGrid GrdRassen{this, "GrdRassen"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnLoeschen{&PnlKnoepfe, "BtnLoeschen"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};
  ui::TLabel LLoeschen{this, "LLoeschen"};
  ui::TLabel LAuswahl{this, "LAuswahl"};

  // The keys of the breed last chosen or clicked.
  std::string FGruppe;
  std::string FRasse;

  void FormShow();
  void BtnSuchenBeginnClick() { Suchen(0); }
  void BtnSuchenTeilClick() { Suchen(1); }
  void GrdRassenClick();
  void BtnLoeschenClick();
  void BtnEndeClick() { Close(); }

 private:
  void Suchen(int art);
  void Laden();
  TShowSetupStore store_;
  TBreedReader breeds_;
  std::vector<TPreferredBreed> rows_;
  // The name of the breed clicked in the list, while "Löschen" is for it.
  std::string clicked_name_;
};

inline TFKonda3* FKonda3 = nullptr;

}  // namespace kw
