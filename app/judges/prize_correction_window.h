// TFPRPreisVerteilung: "zur Bewertung zugeteilte Rassen", one judge's 30 prize slots to correct,
// with his breeds and the open donated prizes to copy in. Loading writes nothing; "Speichern"
// checks all rows and writes them in one transaction; closing with a judge loaded asks to save.
#pragma once

#include <vector>

#include "app/core/sql_executor.h"
#include "app/judges/prize_correction.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

class TFPRPreisVerteilung : public ui::TForm {
 public:
  explicit TFPRPreisVerteilung(TSqlExecutor& executor);
  ~TFPRPreisVerteilung() override;
  const char* ClassName() const override { return "TFPRPreisVerteilung"; }

  ui::TPanel PnlKopf{this, "PnlKopf"};
  ui::TEdit EdName{&PnlKopf, "EdName"};
  ui::TButton BtnSuchen{&PnlKopf, "BtnSuchen"};
  ui::TLabel LPRName{&PnlKopf, "LPRName"};
  ui::TLabel LPRID{&PnlKopf, "LPRID"};
  ui::TLabel LPRAdresse{&PnlKopf, "LPRAdresse"};
  ui::TPanel PnlTiere{this, "PnlTiere"};
  ui::TLabel LAnzTiereText{&PnlTiere, "LAnzTiereText"};
  ui::TLabel LAnzTiere{&PnlTiere, "LAnzTiere"};
  ui::TLabel LHinweis{&PnlTiere, "LHinweis"};
  // Row r is slot r: " ->", "Bez.", "Anz.", "Nr.", "bis", "Verwendung", "ID".
  ui::TStringGrid SGrdPreise{this, "SGrdPreise"};
  ui::TPanel PnlListen{this, "PnlListen"};
  // The open donated prizes: "Abt", "Verwendung", "Anz.", "verg", "Bez.", "Wert", "Nr.".
  ui::TStringGrid DBGridABW{&PnlListen, "DBGridABW"};
  // The judge's breeds: "Rasse / Farbe", "Anzahl", "Gesamt".
  ui::TStringGrid DBGridPRB{&PnlListen, "DBGridPRB"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSpeichern{&PnlKnoepfe, "BtnSpeichern"};
  ui::TButton BtnLoeschen{&PnlKnoepfe, "BtnLoeschen"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  int FPRID = 0;

  void FormShow();
  void BtnSuchenClick();
  void DBGridABWCellClick();
  void BtnSpeichernClick();
  void BtnLoeschenClick();
  void FormCloseQuery(bool& can_close);

  // The grid's 30 rows as slot cells, and back.
  TSlotGrid Grid() const;
  void SetGrid(const TSlotGrid& grid);

 private:
  void GitterLeeren();
  void ClearLists();
  void FillOpenPrizes();
  void Idle();
  bool Speichern();

  TSqlExecutor& executor_;
  TPrizeCorrection correction_;
  std::vector<TDonatedPrize> open_;
};

inline TFPRPreisVerteilung* FPRPreisVerteilung = nullptr;

}  // namespace kw
