// The two small dialogs of the prize windows: TFPreintSuch ("verpflichteten PR suchen") picks a
// judge among those of the assignment, TFEingaben ("Eingaben") asks for a number of prizes.
#pragma once

#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/judges/assignment_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

namespace kw {

class TFPreintSuch : public ui::TForm {
 public:
  explicit TFPreintSuch(TSqlExecutor& executor);
  ~TFPreintSuch() override;
  const char* ClassName() const override { return "TFPreintSuch"; }

  ui::TPanel PnlSuche{this, "PnlSuche"};
  ui::TEdit EdName{&PnlSuche, "EdName"};
  ui::TButton BtnSuchen{&PnlSuche, "BtnSuchen"};
  ui::TMemo MHinweis{this, "MHinweis"};
  // "Name", "von Käfig-Nr", "bis Käfig-Nr": one line per range; row 0 the headings.
  ui::TStringGrid DBGrid1{this, "DBGrid1"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnOK{&PnlKnoepfe, "BtnOK"};
  ui::TButton BtnKeiner{&PnlKnoepfe, "BtnKeiner"};

  int FPRID = 0;

  void FormShow();
  void BtnSuchenClick();
  void BtnOKClick();
  void BtnKeinerClick();

 private:
  void Fill();
  // Takes the list's current line (its judge and name) and closes; nothing with the list empty.
  void TakeRow();
  TAssignmentStore store_;
  std::vector<TAssignmentRow> rows_;
  // The name the list was filled from.
  std::string listed_from_;
};

inline TFPreintSuch* FPreintSuch = nullptr;

class TFEingaben : public ui::TForm {
 public:
  TFEingaben();
  ~TFEingaben() override;
  const char* ClassName() const override { return "TFEingaben"; }

  ui::TLabel LText{this, "LText"};
  ui::TPanel PnlAnzahl{this, "PnlAnzahl"};
  ui::TLabel LAnzahl{&PnlAnzahl, "LAnzahl"};
  ui::TEdit EdAnzahl{&PnlAnzahl, "EdAnzahl"};
  ui::TButton BtnOK{this, "BtnOK"};

  // The number confirmed with "OK"; 0 when the dialog was closed otherwise.
  int FAnzahl = 0;

  void FormShow();
  void EdAnzahlExit();
  void BtnOKClick();

 private:
  int typed_ = 0;
};

inline TFEingaben* FEingaben = nullptr;

// Asks for the number of prizes; 0 when nothing was given.
int AskPrizeCount();

}  // namespace kw
