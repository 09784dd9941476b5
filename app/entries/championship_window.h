// TFAusmstr: "Erfassen der A-Bögen -Meisterdaten-", the championship entries of one entry form.
// An entry is stored the moment it is taken over, numbered after the form's highest; "&Meister
// fertig" and the close box both run the pass that deletes the flagged entries, rewrites the
// kinds and charges the kept entries' fees to the header's totals, in one transaction.
#pragma once

#include <string>

#include "app/entries/championship_store.h"
#include "app/entries/header_window.h"
#include "app/masterdata/breed_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

class TFAusmstr : public ui::TForm {
 public:
  TFAusmstr(TSqlExecutor& executor, TFAuskopf& header);
  ~TFAusmstr() override;
  const char* ClassName() const override { return "TFAusmstr"; }

  ui::TPanel PnlKopf{this, "PnlKopf"};
  ui::TLabel LName{&PnlKopf, "LName"};
  ui::TEdit EdName{&PnlKopf, "EdName"};
  ui::TLabel LAusnr{&PnlKopf, "LAusnr"};
  ui::TEdit EdAusnr{&PnlKopf, "EdAusnr"};
  ui::TPanel PnlRasse{this, "PnlRasse"};
  ui::TLabel LRasse{&PnlRasse, "LRasse"};
  ui::TEdit EdSuchRasse_Text{&PnlRasse, "EdSuchRasse_Text"};
  ui::TButton BtnRasseSuchen{&PnlRasse, "BtnRasseSuchen"};
  ui::TButton BtnFarbeSuchen{&PnlRasse, "BtnFarbeSuchen"};
  ui::TEdit EdFarbe_Text{&PnlRasse, "EdFarbe_Text"};
  ui::TLabel LGRF{&PnlRasse, "LGRF"};
  ui::TEdit EdSuchGruppe{&PnlRasse, "EdSuchGruppe"};
  ui::TEdit EdSuchRasse{&PnlRasse, "EdSuchRasse"};
  ui::TEdit EdSuchFarbe{&PnlRasse, "EdSuchFarbe"};
  ui::TButton BtnDirektSuchen{&PnlRasse, "BtnDirektSuchen"};
  ui::TPanel PnlArt{this, "PnlArt"};
  ui::TLabel LArt{&PnlArt, "LArt"};
  ui::TEdit EdArt{&PnlArt, "EdArt"};
  ui::TButton BtnUebernehmen{&PnlArt, "BtnUebernehmen"};
  ui::TStringGrid SGrdAusmstr{this, "SGrdAusmstr"};
  ui::TButton BtnFertig{this, "BtnFertig"};

  void FormShow();
  bool FormCloseQuery();
  void BtnRasseSuchenClick();
  void BtnFarbeSuchenClick();
  void BtnDirektSuchenClick();
  void EdArtKeyPress(char32_t& key);
  void EdArtExit();
  void BtnUebernehmenClick();
  void BtnFertigClick();

  static constexpr int kRows = 49;

 private:
  bool LookUpBreed();
  bool LookUpColour();
  void PickColour();
  bool MeisterFertig();

  TFAuskopf& header_;
  TChampionshipStore store_;
  TBreedReader breeds_;
  bool finished_ = false;
};

inline TFAusmstr* FAusmstr = nullptr;

}  // namespace kw
