// The pick lists of the breed standard: TFRassuch ("Auswahl einer Rasse") finds a breed by the
// beginning or a part of its name, optionally within one group; TFFarbsuch lists the colours of
// one breed; TFGruppenAnz lists all groups. The caller sets the inputs, shows the list modally
// and reads the outputs.
//
// Each showing starts from the "nothing chosen" outputs ("000" keys, empty name), so a list
// closed without a choice never hands back the choice of an earlier showing. Choosing on an
// empty list returns empty keys and an empty name.
#pragma once

#include <string>

#include "engine/components/query_component.h"
#include "platform/db/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFRassuch : public ui::TForm {
 public:
  TFRassuch();
  ~TFRassuch() override;
  const char* ClassName() const override { return "TFRassuch"; }

  // The list's query on the breed file, declared first so that it outlives the grid.
  krb::TKRBQuery QRassuch;
  db::TDataSource DSRassuch{&QRassuch};


  ui::TPanel PanelSuche{this, "PanelSuche"};
  ui::TEdit EdRassetext{&PanelSuche, "EdRassetext"};
  ui::TButton BtnSuchenBeginn{&PanelSuche, "BtnSuchenBeginn"};
  ui::TButton BtnSuchenTeil{&PanelSuche, "BtnSuchenTeil"};
  ui::TButton BtnHilfe{&PanelSuche, "BtnHilfe"};
  ui::TDBGrid DBGrdRasse{this, "DBGrdRasse"};
  ui::TLabel LHinweis{this, "LHinweis"};
  ui::TPanel PanelKnoepfe{this, "PanelKnoepfe"};
  ui::TButton BtnOK{&PanelKnoepfe, "BtnOK"};
  ui::TButton BtnAbbrechen{&PanelKnoepfe, "BtnAbbrechen"};

  // In: the search text. Out: the chosen breed's name, empty when none was chosen.
  std::string FRasseText;
  // 0 = names from the search text on, 1 = names containing it; kept between showings.
  int FSuchArt = 0;
  // In: when not empty, only this group's breeds are listed (all of them, whatever the text).
  // Emptied when the list closes.
  std::string FGruppeFilter;
  // Out: the chosen breed's keys; "000" when none was chosen.
  std::string FGruppe = "000";
  std::string FRasse = "000";

  void FormShow();
  void FormClose();
  void BtnSuchenBeginnClick();
  void BtnSuchenTeilClick();
  void BtnHilfeClick();
  void Auswahl();
  void BtnAbbrechenClick();

 private:
  void Suchen();
};

class TFFarbsuch : public ui::TForm {
 public:
  TFFarbsuch();
  ~TFFarbsuch() override;
  const char* ClassName() const override { return "TFFarbsuch"; }

  // The list's query on the breed file, declared first so that it outlives the grid.
  krb::TKRBQuery QFarbsuch;
  db::TDataSource DSFarbsuch{&QFarbsuch};


  ui::TPanel PanelRasse{this, "PanelRasse"};
  ui::TLabel LRasse{&PanelRasse, "LRasse"};
  ui::TEdit Rasse_Text{&PanelRasse, "Rasse_Text"};
  ui::TEdit EdBemerkung{&PanelRasse, "EdBemerkung"};
  ui::TLabel LSchluessel{this, "LSchluessel"};
  ui::TDBGrid DBGrdFarbe{this, "DBGrdFarbe"};
  ui::TLabel LHinweis{this, "LHinweis"};
  ui::TPanel PanelKnoepfe{this, "PanelKnoepfe"};
  ui::TButton BtnOK{&PanelKnoepfe, "BtnOK"};
  ui::TButton BtnAbbrechen{&PanelKnoepfe, "BtnAbbrechen"};

  // In: the breed whose colours are listed.
  std::string FGruppe;
  std::string FRasse;
  // Out: the chosen colour; "000" and empty when none was chosen.
  std::string FFarbe = "000";
  std::string FFarbeText;

  void FormShow();
  void Auswahl();
  void BtnAbbrechenClick();

};

class TFGruppenAnz : public ui::TForm {
 public:
  TFGruppenAnz();
  ~TFGruppenAnz() override;
  const char* ClassName() const override { return "TFGruppenAnz"; }

  // The list's query on the breed file, declared first so that it outlives the grid.
  krb::TKRBQuery QGruppe;
  db::TDataSource DSGruppe{&QGruppe};


  ui::TDBGrid DBGrdGruppe{this, "DBGrdGruppe"};
  ui::TPanel PanelKnoepfe{this, "PanelKnoepfe"};
  ui::TButton BtnOK{&PanelKnoepfe, "BtnOK"};

  // Out: the chosen group key; "000" when the list was closed without a choice.
  std::string FGruppe = "000";

  void FormShow();
  void Auswahl();

};

inline TFRassuch* FRassuch = nullptr;
inline TFFarbsuch* FFarbsuch = nullptr;
inline TFGruppenAnz* FGruppenAnz = nullptr;

}  // namespace kw
