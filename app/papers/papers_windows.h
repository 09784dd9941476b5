// TPapersWindows: the windows and reports of the exhibitor papers, the payments, the sales, the
// export and the serial letters as the program creates them once, and their places in the main
// window ("Ausstellerformulare" opens the papers menu; "SEPA", "Tierverkauf", "Export", "Info")
// and in the master-data menu (the address book's labels and the label formats).
#pragma once

#include <vector>

#include "app/core/main_window.h"
#include "app/core/sql_executor.h"
#include "app/masterdata/master_data_menu.h"
#include "app/papers/address_labels.h"
#include "app/papers/b_sheet.h"
#include "app/papers/championship_card.h"
#include "app/papers/directory.h"
#include "app/papers/export_window.h"
#include "app/papers/fee_list.h"
#include "app/papers/label_formats.h"
#include "app/papers/papers_menu.h"
#include "app/papers/ring_card.h"
#include "app/papers/sale_desk.h"
#include "app/papers/sale_recording.h"
#include "app/papers/sale_slips.h"
#include "app/papers/sales_menu.h"
#include "app/papers/sepa_window.h"
#include "app/papers/serial_letter_report.h"
#include "app/papers/serial_letter_windows.h"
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
        ringkarte_mstr(executor),
        sepa(executor),
        tvk_belege_neutral(true),
        tvk_direkt(executor),
        tvk_erf(executor),
        tierverkauf(executor),
        exportieren(executor),
        qr_serienbrief(executor),
        serienbrief(executor) {}
  TPapersWindows(const TPapersWindows&) = delete;
  TPapersWindows& operator=(const TPapersWindows&) = delete;

  void Register(TFVeradirad& main, TFStammdaten& stammdaten) {
    main.SetMenuAction(main.BtnAusPapiere, [this] { aus_formulare.ShowModal(); });
    aus_formulare.OnSerienbrief = [this] { serienbrief.ShowModal(); };
    main.SetMenuAction(main.BtnSEPA, [this] { sepa.ShowModal(); });
    main.SetMenuAction(main.BtnTierverkauf, [this] { tierverkauf.ShowModal(); });
    main.SetMenuAction(main.BtnExport, [this] { exportieren.ShowModal(); });
    main.SetMenuAction(main.BtnInfo, [this] {
      textdatei_erzeugen.FAufrufer = "FGef";
      textdatei_erzeugen.ShowModal();
    });
    stammdaten.OnAdrAufklFormat = [this] { adr_aufkl_format.ShowModal(); };
    stammdaten.OnAdrAufkl = [this](rpt::TReportOutput output) {
      try {
        adr_aufkl_stamm.Ausgeben(nullptr, output, [] { ui::ShowMessage(kNoExhibitorFound); });
      } catch (const std::exception& error) {
        ui::Application().HandleException(error);
      }
    };
  }
  std::vector<ui::TForm*> Forms() {
    return {&aus_formulare, &tb_aus_formulare, &adr_aufkl_format, &sepa,          &tvk_direkt,
            &tvk_erf,       &tierverkauf,      &exportieren,      &betreff_anrede, &formkopfdatei_erzeugen,
            &textdatei_erzeugen, &serienbrief};
  }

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
  // The payments, sales and export.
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
