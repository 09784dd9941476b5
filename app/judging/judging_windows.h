// TJudgingWindows: the windows and reports of judging and results as the program creates them
// once, and the main window's button "Bewertung" that opens the judging menu.
#pragma once

#include <vector>

#include "app/core/main_window.h"
#include "app/core/sql_executor.h"
#include "app/judging/championship_window.h"
#include "app/judging/judging_cards.h"
#include "app/judging/judging_menu.h"
#include "app/judging/points_window.h"
#include "app/judging/prize_money_window.h"
#include "app/judging/score_entry_window.h"

namespace kw {

class TJudgingWindows {
 public:
  explicit TJudgingWindows(TSqlExecutor& executor)
      : bewert(executor), bew_erf(executor), vereinsmeister(executor), bewert_pg(executor), meisterschaft(executor) {}
  TJudgingWindows(const TJudgingWindows&) = delete;
  TJudgingWindows& operator=(const TJudgingWindows&) = delete;

  void Register(TFVeradirad& main) {
    main.SetMenuAction(main.BtnBewertung, [this] { bewert.ShowModal(); });
  }
  // The windows to hand to the application object.
  std::vector<ui::TForm*> Forms() { return {&bewert, &bew_erf, &vereinsmeister, &bewert_pg, &meisterschaft}; }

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
};

}  // namespace kw
