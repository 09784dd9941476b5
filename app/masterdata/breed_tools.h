// TFRasse: "Komplette Rasse kopieren / Farbreihenfolge verändern". Copies a whole breed with its
// colours under a new key, renumbers a breed's colours in an order the user drags them into,
// or deletes a whole breed.
//
// Nothing is written before "Kopieren", "Speichern" or "Rasse löschen", so leaving the window
// between "erzeugen" and "Speichern" keeps the stored colours. Each of the three writes is one
// transaction of the breed file: a failure leaves the breed as it was.
#pragma once

#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/masterdata/breed_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

class TFRasse : public ui::TForm {
 public:
  explicit TFRasse(TSqlExecutor& executor);
  ~TFRasse() override;
  const char* ClassName() const override { return "TFRasse"; }

  ui::TGroupBox GBRasse{this, "GBRasse"};
  ui::TLabel LSuchRasse{&GBRasse, "LSuchRasse"};
  ui::TEdit EdSuchRasse_Text{&GBRasse, "EdSuchRasse_Text"};
  ui::TButton BtnRasseSuchen{&GBRasse, "BtnRasseSuchen"};
  ui::TLabel LRasse{&GBRasse, "LRasse"};
  ui::TEdit EdRasse{&GBRasse, "EdRasse"};
  ui::TLabel LGruppe{&GBRasse, "LGruppe"};
  ui::TEdit EdGruppe{&GBRasse, "EdGruppe"};
  ui::TEdit EdGruppeText{&GBRasse, "EdGruppeText"};
  ui::TLabel LKaefiggroesse{&GBRasse, "LKaefiggroesse"};
  ui::TEdit EdKaefiggroesse{&GBRasse, "EdKaefiggroesse"};

  ui::TGroupBox GBKopie{this, "GBKopie"};
  ui::TLabel LKopieGruppe{&GBKopie, "LKopieGruppe"};
  ui::TEdit EdKopieGruppe{&GBKopie, "EdKopieGruppe"};
  ui::TEdit EdKopieGruppeText{&GBKopie, "EdKopieGruppeText"};
  ui::TLabel LKopieRasse{&GBKopie, "LKopieRasse"};
  ui::TEdit EdKopieRasse{&GBKopie, "EdKopieRasse"};
  ui::TEdit EdKopieRasse_Text{&GBKopie, "EdKopieRasse_Text"};
  ui::TLabel LKopieKaefiggroesse{&GBKopie, "LKopieKaefiggroesse"};
  ui::TEdit EdKopieKaefiggroesse{&GBKopie, "EdKopieKaefiggroesse"};
  ui::TButton BtnKopieren{&GBKopie, "BtnKopieren"};

  ui::TGroupBox GBReihenfolge{this, "GBReihenfolge"};
  ui::TLabel LSchritt{&GBReihenfolge, "LSchritt"};
  ui::TEdit EdSchritt{&GBReihenfolge, "EdSchritt"};
  ui::TLabel LSchrittHinweis{&GBReihenfolge, "LSchrittHinweis"};
  ui::TButton BtnSchluesselLoeschen{&GBReihenfolge, "BtnSchluesselLoeschen"};
  ui::TButton BtnErzeugen{&GBReihenfolge, "BtnErzeugen"};
  ui::TButton BtnSpeichern{&GBReihenfolge, "BtnSpeichern"};
  ui::TMemo MHinweis{&GBReihenfolge, "MHinweis"};
  ui::TStringGrid SGrdFarbe{&GBReihenfolge, "SGrdFarbe"};

  ui::TPanel PanelKnoepfe{this, "PanelKnoepfe"};
  ui::TButton BtnRasseLoeschen{&PanelKnoepfe, "BtnRasseLoeschen"};
  ui::TButton BtnAllesAbbrechen{&PanelKnoepfe, "BtnAllesAbbrechen"};
  ui::TButton BtnEnde{&PanelKnoepfe, "BtnEnde"};

  // The chosen breed's keys; empty while none is chosen.
  std::string FGruppe;
  std::string FRasse;

  void FormShow();
  void BtnRasseSuchenClick();
  void EdKopieRasseKeyPress();
  void EdKopieRasse_TextKeyPress();
  void BtnKopierenClick();
  void SGrdFarbeRowMoved();
  void BtnSchluesselLoeschenClick();
  void BtnErzeugenClick();
  void BtnSpeichernClick();
  void EdSchrittExit();
  void BtnRasseLoeschenClick();
  void BtnAllesAbbrechenClick();
  void BtnEndeClick();

  // The grid's rows (without the heading row) as name, key and the key the colour was loaded with.
  std::vector<TColourRow> GridRows() const;

 private:
  void Reset();
  void FillGrid(const std::vector<TColour>& colours);
  void ClearKeys();

  TBreedStore store_;
  // The stored key of each grid row's colour (by grid row, the heading row included); moved with
  // the rows.
  std::vector<std::string> stored_keys_;
};

inline TFRasse* FRasse = nullptr;

}  // namespace kw
