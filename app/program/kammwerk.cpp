// Kammwerk's main(): the application object, every window of the program once (the main window
// first), and the Qt event loop until the main window closes.
#include "app/connect/engine_databases.h"
#include "app/core/field_routines.h"
#include "app/core/help_dialogs.h"
#include "app/core/main_window.h"
#include "app/core/message_box.h"
#include "app/core/restore_window.h"
#include "app/core/splash_window.h"
#include "app/core/wait_window.h"
#include "app/masterdata/breed_directory.h"
#include "app/masterdata/email_settings.h"
#include "app/masterdata/master_data_menu.h"
#include "platform/qt/front_end.h"
#include "platform/qt/report_host.h"
#include "platform/ui/application.h"

int main() {
  qtfe::TQtFrontEnd front_end;
  qtfe::InstallQtReports();
  ui::Application().SetTitle("zrwgef");

  kw::TEngineDatabases databases;
  kw::TFVeradirad main_window(databases);
  kw::TFDatenherstellen datenherstellen(databases);
  kw::TFNR nr;
  kw::TFFn fn;
  kw::TFNRInfo nr_info;
  kw::TFLogoHaupt logo;
  kw::TFHilfe_Tauschen hilfe_tauschen;
  kw::TFHilfe_Manuell hilfe_manuell;
  kw::TFHilfe_Reihenfg hilfe_reihenfg;
  kw::TFHilfe_Vereine hilfe_vereine;
  kw::TFHilfe_Rasse hilfe_rasse;
  kw::TFHilfe_Pruefsumme hilfe_pruefsumme;
  kw::TFHilfe_Spalte hilfe_spalte;
  kw::TFHilfe_Konda2 hilfe_konda2;
  kw::TFHilfe_AusNr hilfe_ausnr;
  kw::TFHilfe_RasseSuchen hilfe_rasse_suchen;
  kw::TFHilfe_Konda1AusNr hilfe_konda1_ausnr;
  kw::TFHilfe_Stiftung hilfe_stiftung;
  kw::TFStammdaten stammdaten;
  kw::TFStamm_EMail stamm_email(databases);
  kw::TFRasseVerz rasse_verz;
  main_window.SetMenuAction(main_window.BtnStammdaten, [&] { stammdaten.ShowModal(); });

  ui::Application().CreateForm(main_window);
  if (!main_window.Started()) return 0;
  for (ui::TForm* form : std::initializer_list<ui::TForm*>{
           &datenherstellen, &nr, &fn, &nr_info, &logo, &hilfe_tauschen, &hilfe_manuell, &hilfe_reihenfg, &hilfe_vereine, &hilfe_rasse,
           &hilfe_pruefsumme, &hilfe_spalte, &hilfe_konda2, &hilfe_ausnr, &hilfe_rasse_suchen, &hilfe_konda1_ausnr,
           &hilfe_stiftung, &stammdaten, &stamm_email})
    ui::Application().CreateForm(*form);
  return front_end.Run(main_window);
}
