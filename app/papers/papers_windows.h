// TPapersWindows: the windows and reports of the exhibitor papers as the program creates them
// once, and their places in the main window ("Ausstellerformulare" opens the papers menu) and
// in the master-data menu (the address book's labels and the label formats).
#pragma once

#include <vector>

#include "app/core/main_window.h"
#include "app/core/sql_executor.h"
#include "app/masterdata/master_data_menu.h"
#include "app/papers/address_labels.h"
#include "app/papers/b_sheet.h"
#include "app/papers/championship_card.h"
#include "app/papers/directory.h"
#include "app/papers/fee_list.h"
#include "app/papers/label_formats.h"
#include "app/papers/papers_menu.h"
#include "app/papers/ring_card.h"
#include "app/papers/text_blocks.h"
#include "app/papers/veterinary.h"
#include "platform/ui/application.h"

namespace kw {

class TPapersWindows {
 public:
  explicit TPapersWindows(TSqlExecutor& executor)
      : aus_formulare(executor),
        adr_aufkl_format(executor),
        bbogen(executor),
        einzahl_liste(executor),
        ausver(executor),
        ausver2spaltig(executor),
        ringkarte(executor),
        ringkarte_mstr(executor) {}

  void Register(TFVeradirad& main, TFStammdaten& stammdaten) {
    main.SetMenuAction(main.BtnAusPapiere, [this] { aus_formulare.ShowModal(); });
    stammdaten.OnAdrAufklFormat = [this] { adr_aufkl_format.ShowModal(); };
    stammdaten.OnAdrAufkl = [this](rpt::TReportOutput output) {
      try {
        adr_aufkl_stamm.Ausgeben(nullptr, output, [] { ui::ShowMessage(kNoExhibitorFound); });
      } catch (const std::exception& error) {
        ui::Application().HandleException(error);
      }
    };
  }
  std::vector<ui::TForm*> Forms() { return {&aus_formulare, &tb_aus_formulare, &adr_aufkl_format}; }

  TFAusFormulare aus_formulare;
  TFTBAusFormulare tb_aus_formulare;
  TFAdrAufklFormat adr_aufkl_format;
  TFBBogen bbogen;
  TFEinzahlListe einzahl_liste;
  TFAusver ausver;
  TFAusver2spaltig ausver2spaltig;
  TFRingkarte ringkarte;
  TFRingkarteMstr ringkarte_mstr;
  TFVeterinaer veterinaer;
  TFAdrAufkl adr_aufkl;
  TFAdrAufkl_Endlos adr_aufkl_endlos;
  TFAdrAufklStamm adr_aufkl_stamm;
  TFAdrAufklSachPreise adr_aufkl_sach_preise;
};

}  // namespace kw
