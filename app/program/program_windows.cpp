#include "app/program/program_windows.h"

namespace kw {

TProgramWindows::TProgramWindows(TEngineDatabases& databases, TFVeradirad& main)
    : datenherstellen(databases),
      adresse(databases),
      verein(databases),
      stamm_laender(databases),
      rasse_farbe(databases.Executor()),
      rasse(databases.Executor()),
      rasse_latein(databases.Executor()),
      codieren(databases.Executor()),
      stamm_email(databases),
      setup(databases.Executor()) {
  main.SetMenuAction(main.BtnStammdaten, [this] { stammdaten.ShowModal(); });
  setup.Register(main);
}

std::vector<ui::TForm*> TProgramWindows::Forms() {
  std::vector<ui::TForm*> forms = {
      &datenherstellen, &nr,         &fn,          &nr_info,         &logo,          &hilfe_tauschen,
      &hilfe_manuell,   &hilfe_reihenfg, &hilfe_vereine, &hilfe_rasse, &hilfe_pruefsumme, &hilfe_spalte,
      &hilfe_konda2,    &hilfe_ausnr, &hilfe_rasse_suchen, &hilfe_konda1_ausnr, &hilfe_stiftung, &rassuch,
      &farbsuch,        &gruppen_anz, &adr_such,    &verein_suchen,   &stamm_verein_suchen, &adresse,
      &verein,          &stamm_laender, &rasse_farbe, &rasse,         &rasse_latein,  &codieren,
      &stammdaten,      &stamm_email};
  for (ui::TForm* form : setup.Forms()) forms.push_back(form);
  return forms;
}

}  // namespace kw
