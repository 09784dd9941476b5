// TProgramWindows: every window of the program, created once beside the main window, and the
// main window's buttons wired to them. kammwerk's main() and the registration test build the
// program the same way through it.
#pragma once

#include <vector>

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
#include "app/entries/animal_window.h"
#include "app/entries/championship_window.h"
#include "app/entries/donation_window.h"
#include "app/entries/email_window.h"
#include "app/entries/header_window.h"
#include "app/judges/assignment_report.h"
#include "app/judges/assignment_window.h"
#include "app/judges/commitment_letter.h"
#include "app/judges/commitments_window.h"
#include "app/judges/judge_search.h"
#include "app/judges/judge_letter.h"
#include "app/judges/judge_lists.h"
#include "app/judges/judges_menu.h"
#include "app/judges/judging_list.h"
#include "app/judges/print_menu.h"
#include "app/judges/prize_lists.h"
#include "app/judges/special_show_lists.h"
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
#include "app/papers/export_window.h"
#include "app/papers/papers_windows.h"
#include "app/papers/sale_desk.h"
#include "app/papers/sale_recording.h"
#include "app/papers/sale_slips.h"
#include "app/papers/sales_menu.h"
#include "app/papers/sepa_window.h"
#include "app/papers/serial_letter_report.h"
#include "app/papers/serial_letter_windows.h"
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
  // The catalogue: the hub, the partial range, the preparation with its order changes, the
  // corrections after numbering and their reports.
  TFKatalog katalog;
  TFKatalogisieren katalogisieren;
  TFKatalogVorarbeiten katalog_vorarbeiten;
  TFReihenfgKomfort reihenfg_komfort;
  TFReihenfg reihenfg;
  TFSAS sas;
  TFKatalogNacharbeiten katalog_nacharbeiten;
  TFTauschen tauschen;
  TFManuell manuell;
  TFMehrals3inFolge mehrals3;
  // The catalogue print window and its layouts.
  TFKatalogDruckAufruf katalog_druck_aufruf;
  TFKatDinA4 kat_din_a4;
  TFKatDinA51spaltig kat_din_a5_1;
  TFKatDinA41spaltig kat_din_a4_1;
  TFKatDinA52spaltig kat_din_a5_2;
  TFKatDinA42spaltig kat_din_a4_2;
  TFKatSchmal kat_schmal;
  TFInhaltVerz inhalt_verz;
  TFQR_InhaltverzFarbe inhaltverz_farbe;
  TFKatUeb kat_ueb;
  // The show set-up, behind "Allgemeine Daten verwalten".
  TSetupWindows setup;
  // The judges: the search and the dialogs first, which the windows after them reach through their globals.
  TFStamm_PRRSuchen stamm_prr_suchen;
  TFPreintSuch preint_such;
  TFEingaben eingaben;
  TFHilfe_Preisrichter hilfe_preisrichter;
  TFPRPruef pr_pruef;
  TFQR_Vvpfl qr_vvpfl;
  TFStamm_PRR stamm_prr;
  TFAusstellung ausstellung;
  TFVorverpflichtung vorverpflichtung;
  TFPreint preint;
  TFPRPreisVorbelegung pr_preis_vorbelegung;
  TFPRPreisVerteilung pr_preis_verteilung;
  TFPRPreisverStiftung pr_preisver_stiftung;
  // The judges' print programs, reached from the judges' menu.
  TFPRListA4 pr_list_a4;
  TFPRList pr_list;
  TFPRAnzTiere pr_anz_tiere;
  TFPRVerzeichnis pr_verzeichnis;
  TFPRAnzRasseFarbe pr_anz_rasse_farbe;
  TFTBVpflPR tb_vpfl_pr;
  TFQR_PRPreise qr_pr_preise;
  TFQR_PRPVListe qr_prpv_liste;
  TFQR_PRPVListeKolmsee qr_prpv_liste_kolmsee;
  TFQR_Sonderschauen qr_sonderschauen;
  TFQR_SSGemeldet qr_ss_gemeldet;
  TFPRDruckProgramme pr_druck_programme;
  TFPreisrichter preisrichter;
  // Judging and results: the menu, its windows and their reports.
  TFBewert bewert;
  TFBewErf bew_erf;
  TFVereinsmeister vereinsmeister;
  TFBewertPG bewert_pg;
  TFMeisterschaft meisterschaft;
  TFBewKartA4 bew_kart_a4;
  TFBewKart bew_kart;
  TFBewKartNeutralA4 bew_kart_neutral_a4;
  TFBewKartNeutral bew_kart_neutral;
  TFBewKartAufkl bew_kart_aufkl;
  TFVTiere v_tiere;
  TFQRVereinsmeister qr_vereinsmeister;
  TFGrossePreise grosse_preise;
  TFPreisgeld preisgeld;
  TFPreisgeldList preisgeld_list;
  TFPreisAnzahl preis_anzahl;
  TFQR_Meisterschaft qr_meisterschaft;
  TFQR_MeisterGruppen qr_meister_gruppen;
  // The entry form: the header opens the animal window after each save.
  TFAuskopf auskopf;
  TFAuspos auspos;
  TFAusmstr ausmstr;
  TFAusStiftungen aus_stiftungen;
  TFEMailErzeugen email_erzeugen;
  // The exhibitor papers, behind "Ausstellerformulare" and the master data's label buttons.
  TPapersWindows papers;
  // The payments, sales, export and serial letters.
  TFSEPA sepa;
  TFTvkDirektBelegeA4 tvk_direkt_belege_a4;
  TFTvkDirektBelegeAL tvk_direkt_belege_al;
  TFTvkBelege tvk_belege;
  TFTvkBelege tvk_belege_neutral;
  TFTvkListe tvk_liste;
  TFTvkDirekt tvk_direkt;
  TFTvkErf tvk_erf;
  TFTierverkauf tierverkauf;
  TFExportieren exportieren;
  // The serial letter (reached from the papers menu in the maker mode) and the document viewer.
  TFQR_Serienbrief qr_serienbrief;
  TFBetreffAnrede betreff_anrede;
  TFFormkopfdatei_erzeugen formkopfdatei_erzeugen;
  TFTextdatei_erzeugen textdatei_erzeugen;
  TFSerienbrief serienbrief;
};

}  // namespace kw
