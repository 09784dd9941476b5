// TFReihenfg: "Katalog-Reihenfolge durch Eingabe der Schlüssel verändern". Every animal of a
// typed standard key (department, and optionally group, breed, colour as entered) gets the typed
// new order key; an empty new group, breed or colour leaves that part, an empty new department
// is refused. The count of animals re-keyed shows in LAnzeige.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/core/key_names.h"
#include "app/core/sql_executor.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFReihenfg : public ui::TForm {
 public:
  explicit TFReihenfg(TSqlExecutor& executor);
  ~TFReihenfg() override;
  const char* ClassName() const override { return "TFReihenfg"; }

  ui::TGroupBox GBAlt{this, "GBAlt"};
  ui::TLabel LAlt{&GBAlt, "LAlt"};
  ui::TLabel LAbtalt{&GBAlt, "LAbtalt"};
  ui::TEdit EdAbtalt{&GBAlt, "EdAbtalt"};
  ui::TEdit EdAbtaltText{&GBAlt, "EdAbtaltText"};
  ui::TLabel LGruppealt{&GBAlt, "LGruppealt"};
  ui::TEdit EdGruppealt{&GBAlt, "EdGruppealt"};
  ui::TEdit EdGruppealtText{&GBAlt, "EdGruppealtText"};
  ui::TLabel LRassealt{&GBAlt, "LRassealt"};
  ui::TEdit EdRassealt{&GBAlt, "EdRassealt"};
  ui::TEdit EdRassealtText{&GBAlt, "EdRassealtText"};
  ui::TLabel LFarbealt{&GBAlt, "LFarbealt"};
  ui::TEdit EdFarbealt{&GBAlt, "EdFarbealt"};
  ui::TEdit EdFarbealtText{&GBAlt, "EdFarbealtText"};
  ui::TGroupBox GBNeu{this, "GBNeu"};
  ui::TLabel LNeu{&GBNeu, "LNeu"};
  ui::TLabel LAbtneu{&GBNeu, "LAbtneu"};
  ui::TEdit EdAbtneu{&GBNeu, "EdAbtneu"};
  ui::TLabel LGruppeneu{&GBNeu, "LGruppeneu"};
  ui::TEdit EdGruppeneu{&GBNeu, "EdGruppeneu"};
  ui::TLabel LRasseneu{&GBNeu, "LRasseneu"};
  ui::TEdit EdRasseneu{&GBNeu, "EdRasseneu"};
  ui::TLabel LFarbeneu{&GBNeu, "LFarbeneu"};
  ui::TEdit EdFarbeneu{&GBNeu, "EdFarbeneu"};
  ui::TPanel PAnzeige{this, "PAnzeige"};
  ui::TLabel LAnzahlText{&PAnzeige, "LAnzahlText"};
  ui::TLabel LAnzeige{&PAnzeige, "LAnzeige"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnOK{&PnlKnoepfe, "BtnOK"};
  ui::TButton BtnUmstellen{&PnlKnoepfe, "BtnUmstellen"};
  ui::TButton BtnAbbruch{&PnlKnoepfe, "BtnAbbruch"};
  ui::TButton BtnHilfe{&PnlKnoepfe, "BtnHilfe"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  int FAnzahl = 0;

  void EdAbtaltExit();
  void EdGruppealtExit();
  void EdRassealtExit();
  void EdFarbealtExit();
  void BtnOKClick();
  void BtnUmstellenClick();
  void EingabenLeeren();
  void BtnHilfeClick();
  void BtnEndeClick();

 private:
  // The name `read` finds, "" when there is none; an engine error is shown.
  std::string Lookup(const std::function<std::optional<std::string>(TKeyNames&)>& read);
  TSqlExecutor& executor_;
};

inline TFReihenfg* FReihenfg = nullptr;

}  // namespace kw
