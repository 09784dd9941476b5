// TCatalogueWindows: the windows and reports of the catalogue as the program creates them once
// (the hub, the partial range, the preparation with its order changes, the corrections after
// numbering, the print window and its layouts), and the main window's button "Katalog".
#pragma once

#include <functional>
#include <utility>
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
#include "app/core/main_window.h"
#include "app/core/sql_executor.h"

namespace kw {

class TCatalogueWindows {
 public:
  explicit TCatalogueWindows(TSqlExecutor& executor)
      : katalog(executor),
        katalog_vorarbeiten(executor),
        reihenfg_komfort(executor),
        reihenfg(executor),
        sas(executor),
        katalog_nacharbeiten(executor),
        tauschen(executor),
        manuell(executor),
        mehrals3(executor),
        katalog_druck_aufruf(executor),
        kat_din_a4(executor),
        kat_din_a5_1(executor),
        kat_din_a4_1(executor),
        kat_din_a5_2(executor),
        kat_din_a4_2(executor),
        kat_schmal(executor),
        inhalt_verz(executor),
        kat_ueb(executor) {}
  TCatalogueWindows(const TCatalogueWindows&) = delete;
  TCatalogueWindows& operator=(const TCatalogueWindows&) = delete;

  // The fee window that the hub offers when a catalogued show is to be catalogued again belongs
  // to the set-up: the program hands it in.
  void Register(TFVeradirad& main, std::function<void()> show_fees) {
    TFKatalog::FKonda1Zeigen = std::move(show_fees);
    TFKatalog::FKatalogDruckAufrufZeigen = [this] { katalog_druck_aufruf.ShowModal(); };
    main.SetMenuAction(main.BtnKatalog, [this] { katalog.ShowModal(); });
  }
  // The windows to hand to the application object.
  std::vector<ui::TForm*> Forms() {
    return {&katalog, &katalogisieren, &katalog_vorarbeiten, &reihenfg_komfort, &reihenfg, &katalog_nacharbeiten,
            &tauschen, &manuell};
  }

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
};

}  // namespace kw
