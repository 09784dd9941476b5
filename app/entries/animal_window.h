// TFAuspos: "Erfassen der A-Bögen -Tierdaten-", the animals of one entry form. The user picks a
// breed and colour, types the code ("Spalte") and a count and takes the positions over: all of
// them in one transaction, or none. "&Bogen ist fertig" (and any other close) checks the grid,
// saves its corrections, deletions and renumbering together with the header's totals in one
// transaction, and compares the computed total with the declared one.
//
// A check-pass refusal or a failed saving pass keeps the window open (on the refused cell).
#pragma once

#include <functional>
#include <string>

#include "app/entries/header_window.h"
#include "app/entries/position_store.h"
#include "app/masterdata/breed_store.h"
#include "app/setup/setup_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

class TFAuspos : public ui::TForm {
 public:
  TFAuspos(TSqlExecutor& executor, TFAuskopf& header);
  ~TFAuspos() override;
  const char* ClassName() const override { return "TFAuspos"; }

  ui::TPanel PnlKopf{this, "PnlKopf"};
  ui::TLabel LName{&PnlKopf, "LName"};
  ui::TEdit EdName{&PnlKopf, "EdName"};
  ui::TEdit EdVorname{&PnlKopf, "EdVorname"};
  ui::TLabel LAusnr{&PnlKopf, "LAusnr"};
  ui::TEdit EdAusnr{&PnlKopf, "EdAusnr"};
  ui::TPanel PnlRasse{this, "PnlRasse"};
  ui::TLabel LSuchRasse{&PnlRasse, "LSuchRasse"};
  ui::TEdit EdSuchRasse_Text{&PnlRasse, "EdSuchRasse_Text"};
  ui::TButton BtnRasseSuchen{&PnlRasse, "BtnRasseSuchen"};
  ui::TButton BtnRasseFragmentSuchen{&PnlRasse, "BtnRasseFragmentSuchen"};
  ui::TButton BtnHilfeRasseSuchen{&PnlRasse, "BtnHilfeRasseSuchen"};
  ui::TLabel LFarbe{&PnlRasse, "LFarbe"};
  ui::TEdit EdFarbe_Text{&PnlRasse, "EdFarbe_Text"};
  ui::TButton BtnFarbeSuchen{&PnlRasse, "BtnFarbeSuchen"};
  ui::TEdit EdSuchGruppe{&PnlRasse, "EdSuchGruppe"};
  ui::TEdit EdSuchRasse{&PnlRasse, "EdSuchRasse"};
  ui::TEdit EdSuchFarbe{&PnlRasse, "EdSuchFarbe"};
  ui::TButton BtnDirektSuchen{&PnlRasse, "BtnDirektSuchen"};
  // The show's preferred breeds (KONDA3): name, group, breed.
  ui::TStringGrid DBGrid_Rasse{this, "DBGrid_Rasse"};
  ui::TPanel PnlSpalte{this, "PnlSpalte"};
  ui::TLabel LSpalte{&PnlSpalte, "LSpalte"};
  ui::TEdit EdSpalte{&PnlSpalte, "EdSpalte"};
  ui::TLabel LAnzahl{&PnlSpalte, "LAnzahl"};
  ui::TEdit EdAnzahl{&PnlSpalte, "EdAnzahl"};
  ui::TButton BtnHilfeSpalte{&PnlSpalte, "BtnHilfeSpalte"};
  ui::TButton BtnUebernehmen{&PnlSpalte, "BtnUebernehmen"};
  ui::TPanel PnlHinweis{this, "PnlHinweis"};
  ui::TLabel LHinweis1{&PnlHinweis, "LHinweis1"};
  ui::TLabel LHinweis2{&PnlHinweis, "LHinweis2"};
  ui::TStringGrid SGrdAuspos{this, "SGrdAuspos"};
  ui::TButton BtnFertig{this, "BtnFertig"};

  // The exhibitor's e-mail address, set by the header window.
  std::string FEMail;
  // The confirmation e-mail, shown when FEMail is not empty (entry number, address).
  std::function<void(int, const std::string&)> ShowEMail;

  void FormShow();
  bool FormCloseQuery();
  void BtnRasseSuchenClick(int such_art);
  void BtnFarbeSuchenClick();
  void DBGrid_RasseCellClick(int row);
  void BtnDirektSuchenClick();
  void EdSpalteKeyPress(char32_t& key);
  void BtnUebernehmenClick();
  void BtnFertigClick();

 private:
  // Shows the colour pick list for the breed in hand; true when a colour was chosen.
  bool PickColour();
  void OfferPreferredBreeds();
  // Grid row `r` shows the stored position `p`.
  void ShowStoredPosition(int r, const TStoredPosition& p);
  bool LookUpBreed();
  bool LookUpColour();
  bool BogenSpeichern();

  TSqlExecutor& executor_;
  TFAuskopf& header_;
  TPositionStore store_;
  TBreedReader breeds_;
  std::string group_text_, cage_size_;
  bool finished_ = false;
  std::string such_modus_ = "2";  // "1" keys typed (maker mode), "2" breed searched by name
  bool preferred_in_use_ = false;
  std::vector<TPreferredBreed> preferred_;
};

inline TFAuspos* FAuspos = nullptr;

}  // namespace kw
