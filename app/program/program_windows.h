// TProgramWindows: every window of the program, created once beside the main window, and the
// main window's buttons wired to them. kammwerk's main() and the registration test build the
// program the same way through it.
#pragma once

#include <vector>

#include "app/catalogue/catalogue_windows.h"
#include "app/connect/engine_databases.h"
#include "app/core/field_routines.h"
#include "app/core/help_dialogs.h"
#include "app/core/main_window.h"
#include "app/core/message_box.h"
#include "app/core/restore_window.h"
#include "app/core/splash_window.h"
#include "app/core/wait_window.h"
#include "app/entries/entries_windows.h"
#include "app/judges/judges_windows.h"
#include "app/judging/judging_windows.h"
#include "app/masterdata/address_search.h"
#include "app/masterdata/address_window.h"
#include "app/masterdata/breed_directory.h"
#include "app/masterdata/breed_editor.h"
#include "app/masterdata/breed_latin.h"
#include "app/masterdata/breed_quick_search.h"
#include "app/masterdata/breed_search.h"
#include "app/masterdata/breed_tools.h"
#include "app/masterdata/club_search.h"
#include "app/masterdata/club_window.h"
#include "app/masterdata/country_window.h"
#include "app/masterdata/email_settings.h"
#include "app/masterdata/master_data_menu.h"
#include "app/masterdata/special_club_search.h"
#include "app/papers/papers_windows.h"
#include "app/setup/setup_windows.h"

namespace kw {

class TProgramWindows {
 public:
  // Creates the windows and wires the main window's buttons to them.
  TProgramWindows(TEngineDatabases& databases, TFVeradirad& main);
  TProgramWindows(const TProgramWindows&) = delete;
  TProgramWindows& operator=(const TProgramWindows&) = delete;

  // The windows to hand to the application object once the main window has started.
  std::vector<ui::TForm*> Forms();

  TFDatenherstellen datenherstellen;
  TFNR nr;
  TFFn fn;
  TFNRInfo nr_info;
  TFLogoHaupt logo;
  TFHilfe_Tauschen hilfe_tauschen;
  TFHilfe_Manuell hilfe_manuell;
  TFHilfe_Reihenfg hilfe_reihenfg;
  TFHilfe_Vereine hilfe_vereine;
  TFHilfe_Rasse hilfe_rasse;
  TFHilfe_Pruefsumme hilfe_pruefsumme;
  TFHilfe_Spalte hilfe_spalte;
  TFHilfe_Konda2 hilfe_konda2;
  TFHilfe_AusNr hilfe_ausnr;
  TFHilfe_RasseSuchen hilfe_rasse_suchen;
  TFHilfe_Konda1AusNr hilfe_konda1_ausnr;
  TFHilfe_Stiftung hilfe_stiftung;
  // The master data: the pick lists first, which the windows after them reach through their globals.
  TFRassuch rassuch;
  TFFarbsuch farbsuch;
  TFGruppenAnz gruppen_anz;
  TFAdrSuch adr_such;
  TFVerein_Suchen verein_suchen;
  TFStamm_VereinSuchen stamm_verein_suchen;
  TFAdresse adresse;
  TFVerein verein;
  TFStamm_Laender stamm_laender;
  TFRasseFarbe rasse_farbe;
  TFRasse rasse;
  TFRasse_Latein rasse_latein;
  TFCodieren codieren;
  TFStammdaten stammdaten;
  TFStamm_EMail stamm_email;
  TFRasseVerz rasse_verz;
  // The catalogue, its print window and its layouts.
  TCatalogueWindows catalogue;
  // The show set-up, behind "Allgemeine Daten verwalten".
  TSetupWindows setup;
  TJudgesWindows judges;
  // Judging and results: the menu, its windows and their reports.
  TJudgingWindows judging;
  // The entry form: the header opens the animal window after each save.
  TEntriesWindows entries;
  // The exhibitor papers, behind "Ausstellerformulare" and the master data's label buttons, the
  // payments, sales, export and serial letters.
  TPapersWindows papers;
};

}  // namespace kw
