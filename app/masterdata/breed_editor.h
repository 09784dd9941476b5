// TFRasseFarbe: "Rassen und Farbenschläge direkt pflegen (einzelne Datensätze)". A form worked
// from top to bottom: the group (from the group list or a breed search), the breed (key, name,
// remark, cage size) and its colours one at a time, with a grid of the breed's colours.
//
// A breed that is stored without a colour cannot be left: every breed needs at least one.
// A proposed colour key never names an existing colour. Every write is one transaction of the
// breed file (TBreedStore); a failure is shown and leaves nothing half-written.
#pragma once

#include <string>

#include "app/core/sql_executor.h"
#include "app/masterdata/breed_store.h"
#include "engine/components/query_component.h"
#include "platform/db/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFRasseFarbe : public ui::TForm {
 public:
  explicit TFRasseFarbe(TSqlExecutor& executor);
  ~TFRasseFarbe() override;
  const char* ClassName() const override { return "TFRasseFarbe"; }

  // The breed's colours, declared first so that they outlive the grid.
  krb::TKRBQuery QFarbe;
  db::TDataSource DSFarbe{&QFarbe};

  ui::TGroupBox GBGruppe{this, "GBGruppe"};
  ui::TLabel LGruppe{&GBGruppe, "LGruppe"};
  ui::TEdit EdGruppe{&GBGruppe, "EdGruppe"};
  ui::TEdit EdGruppetext{&GBGruppe, "EdGruppetext"};
  ui::TButton BtnGruppenAnz{&GBGruppe, "BtnGruppenAnz"};
  ui::TButton BtnRassenDerGruppe{&GBGruppe, "BtnRassenDerGruppe"};

  ui::TGroupBox GBRasse{this, "GBRasse"};
  ui::TLabel LRasse{&GBRasse, "LRasse"};
  ui::TEdit EdRasse{&GBRasse, "EdRasse"};
  ui::TEdit EdRassetext{&GBRasse, "EdRassetext"};
  ui::TButton BtnRasseSuchen{&GBRasse, "BtnRasseSuchen"};
  ui::TLabel LRassebemerkung{&GBRasse, "LRassebemerkung"};
  ui::TEdit EdRassebemerkung{&GBRasse, "EdRassebemerkung"};
  ui::TLabel LKaefiggroesse{&GBRasse, "LKaefiggroesse"};
  ui::TEdit EdKaefiggroesse{&GBRasse, "EdKaefiggroesse"};
  ui::TButton BtnRasseSpeichern{&GBRasse, "BtnRasseSpeichern"};
  ui::TButton BtnRasseLoeschen{&GBRasse, "BtnRasseLoeschen"};

  ui::TGroupBox GBFarbe{this, "GBFarbe"};
  ui::TLabel LFarbe{&GBFarbe, "LFarbe"};
  ui::TEdit EdFarbe{&GBFarbe, "EdFarbe"};
  ui::TEdit EdFarbetext{&GBFarbe, "EdFarbetext"};
  ui::TLabel LFarbebemerkung{&GBFarbe, "LFarbebemerkung"};
  ui::TEdit EdFarbebemerkung{&GBFarbe, "EdFarbebemerkung"};
  ui::TButton BtnFarbeSpeichern{&GBFarbe, "BtnFarbeSpeichern"};
  ui::TButton BtnFarbeLoeschen{&GBFarbe, "BtnFarbeLoeschen"};
  ui::TDBGrid DBGrdFarbe{&GBFarbe, "DBGrdFarbe"};

  ui::TPanel PanelKnoepfe{this, "PanelKnoepfe"};
  ui::TButton BtnNeueGruppe{&PanelKnoepfe, "BtnNeueGruppe"};
  ui::TButton BtnNeueRasse{&PanelKnoepfe, "BtnNeueRasse"};
  ui::TButton BtnAbbrechen{&PanelKnoepfe, "BtnAbbrechen"};
  ui::TButton BtnEnde{&PanelKnoepfe, "BtnEnde"};

  void FormShow();
  void FormCloseQuery(bool& can_close);
  void BtnGruppenAnzClick();
  void BtnRassenDerGruppeClick();
  void BtnRasseSuchenClick();
  void EdRasseExit();
  void EdFarbeExit();
  void EdKaefiggroesseExit();
  void EdRassetextKeyUp();
  void DBGrdFarbeCellClick();
  void BtnRasseSpeichernClick();
  void BtnRasseLoeschenClick();
  void BtnFarbeSpeichernClick();
  void BtnFarbeLoeschenClick();
  void BtnNeueGruppeClick();
  void BtnNeueRasseClick();
  void BtnAbbrechenClick();
  void BtnEndeClick();

 private:
  void SetGroup(const std::string& group);
  void TakeChosenBreed();
  // Load what the key fields name; `focus_next` moves the focus on to the field to fill next.
  void LoadBreed(bool focus_next = true);
  void LoadColour(bool focus_next = true);
  void ProposeColourKey(const std::string& locate = {});
  void ResetColour();
  void ResetBreed();
  void ResetAll();
  // False (after telling the user) while a stored breed has no colour.
  bool BreedHasColour();
  // Leaving a key field: digits (else a beep) and three of them (else `too_short`).
  bool KeyFieldOk(ui::TEdit& field, const char* too_short);

  TBreedStore store_;
};

inline TFRasseFarbe* FRasseFarbe = nullptr;

}  // namespace kw
