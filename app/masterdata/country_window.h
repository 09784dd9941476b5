// TFStamm_Laender: "Verwalten der Länder-Kürzel und Länder-Name für die Postanschrift". It keeps
// the countries and is the entry form's country picker: the code and name standing in its fields
// when it closes are the choice ("Abbrechen" empties them first).
//
// A click on a row loads that country; "Speichern" then renames it (its code stays), otherwise it
// inserts the typed country. "Eintrag löschen" deletes only the country that was clicked, and only
// after "Ja". A failed write is shown and rolled back, and the fields keep what they show.
#pragma once

#include <string>

#include "app/masterdata/country_list.h"
#include "engine/components/query_component.h"
#include "platform/db/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TEngineDatabases;

class TFStamm_Laender : public ui::TForm {
 public:
  explicit TFStamm_Laender(TEngineDatabases& databases);
  ~TFStamm_Laender() override;
  const char* ClassName() const override { return "TFStamm_Laender"; }

  ui::TLabel LAuswahl{this, "LAuswahl"};
  ui::TDBGrid DBGrid1{this, "DBGrid1"};
  // Below the grid, bottom up: the memo, the buttons, the fields (tabbed through fields first).
  ui::TMemo Memo1{this, "Memo1"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSpeichern{&PnlKnoepfe, "BtnSpeichern"};
  ui::TButton BtnLoeschen{&PnlKnoepfe, "BtnLoeschen"};
  ui::TButton BtnAbbrechen{&PnlKnoepfe, "BtnAbbrechen"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};
  ui::TPanel PnlFelder{this, "PnlFelder"};
  ui::TLabel LLanKurz{&PnlFelder, "LLanKurz"};
  ui::TEdit EdLanKurz{&PnlFelder, "EdLanKurz"};
  ui::TLabel LLanName{&PnlFelder, "LLanName"};
  ui::TEdit EdLanName{&PnlFelder, "EdLanName"};

  // Every country, ordered by name.
  krb::TKRBQuery SQLLAN_L;
  db::TDataSource DSLAN_L{&SQLLAN_L};

  // The code of the country clicked in the grid; empty in mode new.
  const std::string& LoadedCode() const { return loaded_code_; }

  void FormShow();
  void DBGrid1CellClick();
  void BtnSpeichernClick();
  void BtnLoeschenClick();
  void BtnAbbrechenClick();
  void BtnEndeClick();

 private:
  void Neu();
  TCountryList countries_;
  std::string loaded_code_;
};

inline TFStamm_Laender* FStamm_Laender = nullptr;

}  // namespace kw
