// TFMeisterschaft: "Gruppen ermitteln, Tabelle AUSMSTR ergänzen, Auswertedatei (txt)  erstellen".
// The older breed championships: groups of breed and colour classes, the entries' counts and
// best five, the championship list (TFQR_Meisterschaft), the group list (TFQR_MeisterGruppen)
// and the text file "Meister.txt". The judging menu's button for it stays hidden.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/judging/championship_groups.h"
#include "app/judging/championship_lists.h"
#include "app/judging/judging_cards.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFMeisterschaft : public ui::TForm {
 public:
  explicit TFMeisterschaft(TSqlExecutor& executor);
  ~TFMeisterschaft() override;
  const char* ClassName() const override { return "TFMeisterschaft"; }

  ui::TPanel PanelRegeln{this, "PanelRegeln"};
  std::vector<std::unique_ptr<ui::TLabel>> LRegeln;  // the rules as static texts
  ui::TMemo MAnpassungen{this, "MAnpassungen"};
  ui::TPanel PanelKnoepfe{this, "PanelKnoepfe"};
  ui::TButton BtnMstrgrpermitteln{&PanelKnoepfe, "BtnMstrgrpermitteln"};
  ui::TButton BtnAusmstrVersorgen{&PanelKnoepfe, "BtnAusmstrVersorgen"};
  ui::TButton BtnMeisterliste{&PanelKnoepfe, "BtnMeisterliste"};
  ui::TButton BtnMeisterGruppen{&PanelKnoepfe, "BtnMeisterGruppen"};
  ui::TButton Button1{&PanelKnoepfe, "Button1"};
  ui::TButton BtnEnde{&PanelKnoepfe, "BtnEnde"};
  ui::TEdit EdAnzeige_Aufbau{&PanelKnoepfe, "EdAnzeige_Aufbau"};
  ui::TEdit EdAnzeige_Schl{&PanelKnoepfe, "EdAnzeige_Schl"};
  ui::TEdit EdAnzeige_Text{&PanelKnoepfe, "EdAnzeige_Text"};
  ui::TSaveDialog SDMeister{"SDMeister"};

  void BtnMstrgrpermittelnClick();
  void BtnAusmstrVersorgenClick();
  void BtnMeisterlisteClick();
  void BtnMeisterGruppenClick();
  void Button1Click();

 private:
  TChampionshipGroups groups_;
};

inline TFMeisterschaft* FMeisterschaft = nullptr;

}  // namespace kw
