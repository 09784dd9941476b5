// TEntriesWindows: the windows of the entry form as the program creates them once, and the main
// window's button "A-Bogen" that opens the header. The header opens the animals after each save,
// and the championships and donations on its buttons; the animals open the e-mail confirmation.
#pragma once

#include <string>
#include <vector>

#include "app/core/main_window.h"
#include "app/core/sql_executor.h"
#include "app/entries/animal_window.h"
#include "app/entries/championship_window.h"
#include "app/entries/donation_window.h"
#include "app/entries/email_window.h"
#include "app/entries/header_window.h"

namespace kw {

class TEntriesWindows {
 public:
  explicit TEntriesWindows(TSqlExecutor& executor)
      : auskopf(executor),
        auspos(executor, auskopf),
        ausmstr(executor, auskopf),
        aus_stiftungen(executor, auskopf),
        email_erzeugen(executor) {}
  TEntriesWindows(const TEntriesWindows&) = delete;
  TEntriesWindows& operator=(const TEntriesWindows&) = delete;

  void Register(TFVeradirad& main) {
    auspos.ShowEMail = [this](int ausnr, const std::string& address) {
      email_erzeugen.EdAusnr.SetText(std::to_string(ausnr));
      email_erzeugen.EdEmpfaenger.SetText(address);
      email_erzeugen.ShowModal();
    };
    auskopf.ShowChampionships = [this] { ausmstr.ShowModal(); };
    auskopf.ShowDonations = [this] { aus_stiftungen.ShowModal(); };
    auskopf.ShowAnimals = [this] { auspos.ShowModal(); };
    main.SetMenuAction(main.BtnABogen, [this] { auskopf.ShowModal(); });
  }
  // The windows to hand to the application object.
  std::vector<ui::TForm*> Forms() { return {&auskopf, &auspos, &ausmstr, &aus_stiftungen, &email_erzeugen}; }

  TFAuskopf auskopf;
  TFAuspos auspos;
  TFAusmstr ausmstr;
  TFAusStiftungen aus_stiftungen;
  TFEMailErzeugen email_erzeugen;
};

}  // namespace kw
