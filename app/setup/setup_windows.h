// TSetupWindows: the windows of the show set-up as the program creates them once, and their
// place in the main window: "Allgemeine Daten verwalten" opens the set-up menu TFKonst.
//
// The entry forms reach the department picker (FAbteilung, FAuswahl = 1) and the use picker
// (FAbwPreisgeldVW) through their globals; the catalogue and the papers open FKonda1 and FKonda2.
#pragma once

#include <vector>

#include "app/core/main_window.h"
#include "app/core/sql_executor.h"
#include "app/setup/department_window.h"
#include "app/setup/donation_lists.h"
#include "app/setup/donation_window.h"
#include "app/setup/fees_window.h"
#include "app/setup/preferred_breeds_window.h"
#include "app/setup/prize_table_window.h"
#include "app/setup/setup_menu.h"
#include "app/setup/show_data_window.h"
#include "app/setup/special_club_donation_window.h"
#include "app/setup/use_picker.h"

namespace kw {

class TSetupWindows {
 public:
  explicit TSetupWindows(TSqlExecutor& executor)
      : konda1(executor),
        konda2(executor),
        konda3(executor),
        konda4(executor),
        abteilung(executor),
        abw_preisgeld(executor),
        abw_preisgeld_sv(executor) {}

  // Wires the main window's button to the set-up menu.
  void Register(TFVeradirad& main) {
    main.SetMenuAction(main.BtnKonst, [this] { konst.ShowModal(); });
  }
  // The windows to hand to the application object.
  std::vector<ui::TForm*> Forms() {
    return {&konst, &konda1, &konda2, &konda3, &konda4, &abteilung, &abw_preisgeld_vw, &abw_preisgeld,
            &abw_preisgeld_sv};
  }

  TFKonst konst;
  TFKonda1 konda1;
  TFKonda2 konda2;
  TFKonda3 konda3;
  TFKonda4 konda4;
  TFAbteilung abteilung;
  TFAbwPreisgeldVW abw_preisgeld_vw;
  TFAbwPreisgeld abw_preisgeld;
  TFAbwPreisgeldSV abw_preisgeld_sv;
  TFQR_Spendlist qr_spendlist;
  TFQR_SpendlistSOV qr_spendlist_sov;
  TFQR_SpendlistAussteller qr_spendlist_aussteller;
};

}  // namespace kw
