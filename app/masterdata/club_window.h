// TFVerein: "Verwalten der Vereine", the clubs of the current show. The user types a club's
// number (an existing club fills in its name) and a name, and saves or deletes; the grid lists
// every club, and a double click on a row or the club search fills in that club.
//
// A failed save or delete is shown with the window's text and the engine's; its transaction is
// rolled back and the fields keep what the user typed.
#pragma once

#include "app/masterdata/club_book.h"
#include "engine/components/query_component.h"
#include "platform/db/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TEngineDatabases;

class TFVerein : public ui::TForm {
 public:
  explicit TFVerein(TEngineDatabases& databases);
  ~TFVerein() override;
  const char* ClassName() const override { return "TFVerein"; }

  ui::TPanel PnlFelder{this, "PnlFelder"};
  ui::TLabel LNr{&PnlFelder, "LNr"};
  ui::TEdit Ed_nr{&PnlFelder, "Ed_nr"};
  ui::TLabel LName{&PnlFelder, "LName"};
  ui::TEdit Ed_Name{&PnlFelder, "Ed_Name"};
  ui::TDBGrid DBGrid1{this, "DBGrid1"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton Btn_Speichern{&PnlKnoepfe, "Btn_Speichern"};
  ui::TButton Btn_Loeschen{&PnlKnoepfe, "Btn_Loeschen"};
  ui::TButton Btn_Abbrechen{&PnlKnoepfe, "Btn_Abbrechen"};
  ui::TButton BtnVereinSuchen{&PnlKnoepfe, "BtnVereinSuchen"};
  ui::TButton BtnHilfeVereine{&PnlKnoepfe, "BtnHilfeVereine"};
  ui::TButton Btn_Ende{&PnlKnoepfe, "Btn_Ende"};

  // Every club of the show, shown from the last row.
  krb::TKRBQuery SQL_Grid;
  db::TDataSource DS_Grid{&SQL_Grid};

  void FormShow();
  void Ed_nrExit();
  void Btn_SpeichernClick();
  void Btn_LoeschenClick();
  void Btn_AbbrechenClick();
  void DBGrid1DblClick();
  void BtnVereinSuchenClick();
  void BtnHilfeVereineClick();
  void Btn_EndeClick();

 private:
  // Empties the fields, reopens the grid at its last row and focuses the number.
  void Neu();
  void ReopenGrid();
  // The number in Ed_nr; nothing (after telling the user) when it is empty or not a number.
  bool Nummer(int& nr);
  // The check of leaving the number: true when it refused letters (with the message) or filled
  // in the name of the club of that number (or failed to read it), false when nothing changed.
  bool LookUpNumber();

  TClubBook book_;
};

inline TFVerein* FVerein = nullptr;

}  // namespace kw
