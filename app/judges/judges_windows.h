// TJudgesWindows: the windows and reports of the judges as the program creates them once, and the
// main window's button "Preisrichter" that opens the judges' menu. The search and the dialogs come
// first: the windows after them reach them through their globals.
#pragma once

#include <vector>

#include "app/core/main_window.h"
#include "app/core/sql_executor.h"
#include "app/judges/assignment_report.h"
#include "app/judges/assignment_window.h"
#include "app/judges/commitment_letter.h"
#include "app/judges/commitments_window.h"
#include "app/judges/judge_letter.h"
#include "app/judges/judge_lists.h"
#include "app/judges/judge_search.h"
#include "app/judges/judges_menu.h"
#include "app/judges/judging_list.h"
#include "app/judges/print_menu.h"
#include "app/judges/prize_correction_window.h"
#include "app/judges/prize_dialogs.h"
#include "app/judges/prize_distribution_window.h"
#include "app/judges/prize_lists.h"
#include "app/judges/prize_prefill_window.h"
#include "app/judges/register_window.h"
#include "app/judges/show_contact_window.h"
#include "app/judges/special_show_lists.h"

namespace kw {

// Owns every window and report of the judges as a direct member, so they are created together and
// live exactly as long as this object. Register and Forms give out access to the members without
// giving up ownership, which ties their receivers to this object's lifetime.
class TJudgesWindows {
 public:
  // Members are built in the order of their declaration below, whatever the order of this list;
  // the two are kept alike so that the list shows the real sequence. Members missing here take no
  // executor and are default-constructed in their place in that sequence.
  explicit TJudgesWindows(TSqlExecutor& executor)
      : stamm_prr_suchen(executor),
        preint_such(executor),
        qr_vvpfl(executor),
        stamm_prr(executor),
        ausstellung(executor),
        vorverpflichtung(executor),
        preint(executor),
        pr_preis_vorbelegung(executor),
        pr_preis_verteilung(executor),
        pr_preisver_stiftung(executor),
        pr_anz_tiere(executor),
        pr_verzeichnis(executor),
        pr_anz_rasse_farbe(executor),
        qr_pr_preise(executor),
        qr_prpv_liste(executor),
        qr_prpv_liste_kolmsee(executor),
        qr_sonderschauen(executor),
        qr_ss_gemeldet(executor),
        pr_druck_programme(executor),
        preisrichter(executor) {}
  // The button's action and the pointers from Forms refer to this one object, and a copy would
  // bring a second set of windows. Declaring these also rules out moving.
  TJudgesWindows(const TJudgesWindows&) = delete;
  TJudgesWindows& operator=(const TJudgesWindows&) = delete;

  // The action captures this object, so it must outlive the last click on the main window's
  // button.
  void Register(TFVeradirad& main) {
    main.SetMenuAction(main.BtnPreisrichter, [this] { preisrichter.ShowModal(); });
  }
  // The windows to hand to the application object.
  std::vector<ui::TForm*> Forms() {
    // The pointers stay owned by this object. A window added as a member is not handed over until
    // it is listed here too.
    return {&stamm_prr_suchen, &preint_such, &eingaben, &hilfe_preisrichter, &stamm_prr, &ausstellung,
            &vorverpflichtung, &preint, &pr_preis_vorbelegung, &pr_preis_verteilung, &pr_preisver_stiftung,
            &preisrichter};
  }

  // Moving a declaration changes when the window is built: one that needs another's global during
  // construction must stand after it.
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
  // The print programs, reached from the judges' menu.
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
  // Declared last, so it is built when all the others exist and destroyed before them.
  TFPreisrichter preisrichter;
};

}  // namespace kw
