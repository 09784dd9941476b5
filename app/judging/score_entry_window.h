// TFBewErf: "Bewertungen erfassen ". The show office types the judges' results cage by cage:
// a list is called up by its first and last cage number, a single edit line walks through its
// cages, and each Enter writes one cage. TFHilfe_Bewerf explains the procedure.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/core/help_dialog.h"
#include "app/core/sql_executor.h"
#include "app/judging/score_entry.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

class TFHilfe_Bewerf : public THilfeDialog {
 public:
  TFHilfe_Bewerf();
  const char* ClassName() const override { return "TFHilfe_Bewerf"; }
  ui::TPanel PanelHinweis{this, "PanelHinweis"};
  ui::TEdit EdHinweis1{&PanelHinweis, "EdHinweis1"};
  ui::TEdit EdHinweis2{&PanelHinweis, "EdHinweis2"};
  ui::TEdit EdHinweis3{&PanelHinweis, "EdHinweis3"};
};

class TFBewErf : public ui::TForm {
 public:
  explicit TFBewErf(TSqlExecutor& executor);
  ~TFBewErf() override;
  const char* ClassName() const override { return "TFBewErf"; }

  ui::TPanel PanelBereich{this, "PanelBereich"};
  ui::TLabel LBitte{&PanelBereich, "LBitte"};
  ui::TLabel LVon{&PanelBereich, "LVon"};
  ui::TEdit EdVonKaefig{&PanelBereich, "EdVonKaefig"};
  ui::TLabel LBis{&PanelBereich, "LBis"};
  ui::TEdit EdBisKaefig{&PanelBereich, "EdBisKaefig"};
  ui::TButton BtnSuchen{&PanelBereich, "BtnSuchen"};
  ui::TLabel LPRName{&PanelBereich, "LPRName"};
  ui::TLabel LErfasst{&PanelBereich, "LErfasst"};
  ui::TEdit EdErfasst{&PanelBereich, "EdErfasst"};
  ui::TLabel LHinweisHilfe{&PanelBereich, "LHinweisHilfe"};
  ui::TButton BtnHilfeBewerf{&PanelBereich, "BtnHilfeBewerf"};

  ui::TPanel PanelZeile{this, "PanelZeile"};
  ui::TLabel LKaefig{&PanelZeile, "LKaefig"};
  ui::TLabel LPunkte{&PanelZeile, "LPunkte"};
  ui::TLabel LNote{&PanelZeile, "LNote"};
  ui::TLabel LPreis{&PanelZeile, "LPreis"};
  ui::TLabel LPreisNr{&PanelZeile, "LPreisNr"};
  ui::TLabel LFKl{&PanelZeile, "LFKl"};
  ui::TEdit EdKaefig{&PanelZeile, "EdKaefig"};
  ui::TEdit EdKaefigAlpha{&PanelZeile, "EdKaefigAlpha"};
  ui::TEdit EdPunkte{&PanelZeile, "EdPunkte"};
  ui::TButton BtnHilfePunkte{&PanelZeile, "BtnHilfePunkte"};
  ui::TEdit EdNote{&PanelZeile, "EdNote"};
  ui::TEdit EdPreis{&PanelZeile, "EdPreis"};
  ui::TEdit EdPreisNr{&PanelZeile, "EdPreisNr"};
  ui::TEdit EdFKl{&PanelZeile, "EdFKl"};
  ui::TButton BtnHilfeFKl{&PanelZeile, "BtnHilfeFKl"};
  ui::TButton BtnOK{&PanelZeile, "BtnOK"};
  ui::TButton BtnFertig{&PanelZeile, "BtnFertig"};

  ui::TStringGrid SGrdBewErf{this, "SGrdBewErf"};

  ui::TPanel PanelPreise{this, "PanelPreise"};
  ui::TLabel LAngelegt{&PanelPreise, "LAngelegt"};
  std::array<std::unique_ptr<ui::TEdit>, 20> EdPreise;  // Edit1 ... Edit20
  std::unique_ptr<ui::TLabel> LMausklick;  // below the twenty fields

  ui::TPanel PanelKnoepfe{this, "PanelKnoepfe"};
  ui::TButton BtnEnde{&PanelKnoepfe, "BtnEnde"};

  void FormShow();
  void EdVonKaefigExit();
  void EdBisKaefigExit();
  // "Anzeigen": the range's numbers checked, then its list shown.
  void BtnSuchenClick();
  void EdPunkteKeyPress(char32_t& key);
  void EdNoteEnter();
  void EdPreisKeyUp();
  void EdFKlExit();
  void EditClick(int index);
  void BtnOKClick();
  void BtnFertigClick();
  void BtnEndeClick();
  void BtnHilfeBewerfClick();
  void BtnHilfePunkteClick();
  void BtnHilfeFKlClick();

  void ListeLaden(const std::vector<TCageRow>& rows);
  void ZeileAnzeigen();
  bool PreisPruefen() const { return prizes_.Accepts(EdPreis.Text(), FPreisNr); }
  bool BewertungSchreiben();
  void ZeileInsGitter();
  void MaskeLeeren();
  void PreiseLaden();

  int FZeile = 0;
  int FSpalte = 0;
  int FPunkte = 0;
  int FPreisNr = 0;
  bool FPreisOK = false;

 private:
  bool Ending() const;
  int ListIndex() const { return FSpalte / kScoreBlockColumns * kScoreBlockRows + FZeile - 1; }
  void Advance();
  void ShowJudgedCount();
  void ListeAnzeigen();

  TScoreStore store_;
  TScorePrizeTable prizes_;
  std::vector<TCageRow> rows_;  // the list as loaded, for the letters as stored
  bool showing_ = false;        // a list is being looked up and shown
  TFHilfe_Bewerf help_;
};

inline TFBewErf* FBewErf = nullptr;

}  // namespace kw
