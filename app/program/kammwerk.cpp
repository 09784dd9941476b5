// Kammwerk's main(): the application object, every window of the program once (the main window
// first), and the Qt event loop until the main window closes. A start without a show file first
// sets the data folder up through the installer beside the program (the package's kammlader).
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

// first), and the Qt event loop until the main window closes.
#include "app/catalogue/catalogue_hub.h"
#include "app/catalogue/catalogue_layout.h"
#include "app/catalogue/catalogue_members.h"
#include "app/catalogue/catalogue_print_window.h"
#include "app/catalogue/contents_list.h"
#include "app/catalogue/heading_window.h"
#include "app/catalogue/order_move_window.h"
#include "app/catalogue/post_numbering_menu.h"
#include "app/catalogue/preparation_window.h"
#include "app/catalogue/rekeying_window.h"
#include "app/catalogue/run_check_report.h"
#include "app/catalogue/show_layout_report.h"
#include "app/connect/engine_databases.h"
#include "app/core/field_routines.h"
#include "app/core/help_dialogs.h"
#include "app/core/main_window.h"
#include "app/core/message_box.h"
#include "app/core/restore_window.h"
#include "app/core/splash_window.h"
#include "app/core/wait_window.h"
#include "app/judges/assignment_report.h"
#include "app/judges/assignment_window.h"
#include "app/judges/commitment_letter.h"
#include "app/judges/commitments_window.h"
#include "app/judges/judge_search.h"
#include "app/judges/judges_menu.h"
#include "app/judges/prize_correction_window.h"
#include "app/judges/prize_dialogs.h"
#include "app/judges/prize_distribution_window.h"
#include "app/judges/prize_prefill_window.h"
#include "app/judges/register_window.h"
#include "app/judges/show_contact_window.h"
#include "app/judging/championship_window.h"
#include "app/judging/judging_cards.h"
#include "app/judging/judging_menu.h"
#include "app/judging/points_window.h"
#include "app/judging/prize_money_window.h"
#include "app/judging/score_entry_window.h"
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
#include "app/setup/setup_windows.h"
#include "platform/qt/front_end.h"
#include "platform/qt/report_host.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"

namespace {

void SetUpMissingDataFolder() {
  if (rtl::FileExists(rtl::MapPath("C:\\ZRW\\Veradirad\\Daten.vlt"))) return;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  const std::string installer = (self.parent_path() / "kammlader").string();
  if (::access(installer.c_str(), X_OK) != 0) return;
  const std::string root = std::filesystem::absolute(rtl::DriveRoot(), ec).string();
  const pid_t child = ::fork();
  if (child == 0) {
    // Started in "/", the installer takes the medium installed beside it, never the user's folder.
    ::setenv("KAMMWERK_ROOT", root.c_str(), 1);
    if (::chdir("/") == 0) ::execl(installer.c_str(), "kammlader", "--ohne-fenster", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

int main() {
  SetUpMissingDataFolder();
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
  // The master data: the pick lists first, which the windows after them reach through their globals.
  kw::TFRassuch rassuch;
  kw::TFFarbsuch farbsuch;
  kw::TFGruppenAnz gruppen_anz;
  kw::TFAdrSuch adr_such;
  kw::TFVerein_Suchen verein_suchen;
  kw::TFStamm_VereinSuchen stamm_verein_suchen;
  kw::TFAdresse adresse(databases);
  kw::TFVerein verein(databases);
  kw::TFStamm_Laender stamm_laender(databases);
  kw::TFRasseFarbe rasse_farbe(databases.Executor());
  kw::TFRasse rasse(databases.Executor());
  kw::TFRasse_Latein rasse_latein(databases.Executor());
  kw::TFCodieren codieren(databases.Executor());
  kw::TFStammdaten stammdaten;
  kw::TFStamm_EMail stamm_email(databases);
  kw::TFRasseVerz rasse_verz;
  // The catalogue: the hub, the partial range, the preparation with its order changes, the
  // corrections after numbering and their reports.
  kw::TFKatalog katalog(databases.Executor());
  kw::TFKatalogisieren katalogisieren;
  kw::TFKatalogVorarbeiten katalog_vorarbeiten(databases.Executor());
  kw::TFReihenfgKomfort reihenfg_komfort(databases.Executor());
  kw::TFReihenfg reihenfg(databases.Executor());
  kw::TFSAS sas(databases.Executor());
  kw::TFKatalogNacharbeiten katalog_nacharbeiten(databases.Executor());
  kw::TFTauschen tauschen(databases.Executor());
  kw::TFManuell manuell(databases.Executor());
  kw::TFMehrals3inFolge mehrals3(databases.Executor());
  // The catalogue print window and its layouts.
  kw::TFKatalogDruckAufruf katalog_druck_aufruf(databases.Executor());
  kw::TFKatDinA4 kat_din_a4(databases.Executor());
  kw::TFKatDinA51spaltig kat_din_a5_1(databases.Executor());
  kw::TFKatDinA41spaltig kat_din_a4_1(databases.Executor());
  kw::TFKatDinA52spaltig kat_din_a5_2(databases.Executor());
  kw::TFKatDinA42spaltig kat_din_a4_2(databases.Executor());
  kw::TFKatSchmal kat_schmal(databases.Executor());
  kw::TFInhaltVerz inhalt_verz(databases.Executor());
  kw::TFQR_InhaltverzFarbe inhaltverz_farbe;
  kw::TFKatUeb kat_ueb(databases.Executor());
  kw::TFKatalog::FKatalogDruckAufrufZeigen = [&] { katalog_druck_aufruf.ShowModal(); };
  main_window.SetMenuAction(main_window.BtnStammdaten, [&] { stammdaten.ShowModal(); });
  // The show set-up, behind "Allgemeine Daten verwalten".
  kw::TSetupWindows setup(databases.Executor());
  setup.Register(main_window);
  kw::TFKatalog::FKonda1Zeigen = [&] { setup.konda1.ShowModal(); };
  // The judges: the search and the dialogs first, which the windows after them reach through their globals.
  kw::TFStamm_PRRSuchen stamm_prr_suchen(databases.Executor());
  kw::TFPreintSuch preint_such(databases.Executor());
  kw::TFEingaben eingaben;
  kw::TFHilfe_Preisrichter hilfe_preisrichter;
  kw::TFPRPruef pr_pruef;
  kw::TFQR_Vvpfl qr_vvpfl(databases.Executor());
  kw::TFStamm_PRR stamm_prr(databases.Executor());
  kw::TFAusstellung ausstellung(databases.Executor());
  kw::TFVorverpflichtung vorverpflichtung(databases.Executor());
  kw::TFPreint preint(databases.Executor());
  kw::TFPRPreisVorbelegung pr_preis_vorbelegung(databases.Executor());
  kw::TFPRPreisVerteilung pr_preis_verteilung(databases.Executor());
  kw::TFPRPreisverStiftung pr_preisver_stiftung(databases.Executor());
  kw::TFPreisrichter preisrichter(databases.Executor());
  main_window.SetMenuAction(main_window.BtnPreisrichter, [&] { preisrichter.ShowModal(); });
  // Judging and results: the menu, its windows and their reports.
  kw::TFBewert bewert(databases.Executor());
  kw::TFBewErf bew_erf(databases.Executor());
  kw::TFVereinsmeister vereinsmeister(databases.Executor());
  kw::TFBewertPG bewert_pg(databases.Executor());
  kw::TFMeisterschaft meisterschaft(databases.Executor());
  kw::TFBewKartA4 bew_kart_a4;
  kw::TFBewKart bew_kart;
  kw::TFBewKartNeutralA4 bew_kart_neutral_a4;
  kw::TFBewKartNeutral bew_kart_neutral;
  kw::TFBewKartAufkl bew_kart_aufkl;
  kw::TFVTiere v_tiere;
  kw::TFQRVereinsmeister qr_vereinsmeister;
  kw::TFGrossePreise grosse_preise;
  kw::TFPreisgeld preisgeld;
  kw::TFPreisgeldList preisgeld_list;
  kw::TFPreisAnzahl preis_anzahl;
  kw::TFQR_Meisterschaft qr_meisterschaft;
  kw::TFQR_MeisterGruppen qr_meister_gruppen;
  main_window.SetMenuAction(main_window.BtnBewertung, [&] { bewert.ShowModal(); });
  main_window.SetMenuAction(main_window.BtnKatalog, [&] { katalog.ShowModal(); });

  ui::Application().CreateForm(main_window);
  if (!main_window.Started()) return 0;
  for (ui::TForm* form : std::initializer_list<ui::TForm*>{
           &datenherstellen, &nr, &fn, &nr_info, &logo, &hilfe_tauschen, &hilfe_manuell, &hilfe_reihenfg, &hilfe_vereine, &hilfe_rasse,
           &hilfe_pruefsumme, &hilfe_spalte, &hilfe_konda2, &hilfe_ausnr, &hilfe_rasse_suchen, &hilfe_konda1_ausnr,
           &hilfe_stiftung, &rassuch, &farbsuch, &gruppen_anz, &adr_such, &verein_suchen, &stamm_verein_suchen,
           &adresse, &verein, &stamm_laender, &rasse_farbe, &rasse, &rasse_latein, &codieren, &stammdaten, &stamm_email,
           &stamm_prr_suchen, &preint_such, &eingaben, &hilfe_preisrichter, &stamm_prr, &ausstellung, &vorverpflichtung,
           &preint, &pr_preis_vorbelegung, &pr_preis_verteilung, &pr_preisver_stiftung, &preisrichter})
    ui::Application().CreateForm(*form);
  // Judging and results.
  for (ui::TForm* form : std::initializer_list<ui::TForm*>{&bewert, &bew_erf, &vereinsmeister, &bewert_pg, &meisterschaft})
    ui::Application().CreateForm(*form);
  // The catalogue.
  for (ui::TForm* form : std::initializer_list<ui::TForm*>{&katalog, &katalogisieren, &katalog_vorarbeiten, &reihenfg_komfort,
                                                           &reihenfg, &katalog_nacharbeiten, &tauschen, &manuell})
    ui::Application().CreateForm(*form);
  for (ui::TForm* form : setup.Forms()) ui::Application().CreateForm(*form);
  return front_end.Run(main_window);
}
