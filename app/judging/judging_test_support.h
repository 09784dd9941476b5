// Test support of the judging windows: one show data folder per suite (made from the schema
// scripts and upgraded as at the program's start), small fixtures of numbered animals, and the
// executor that fails at a chosen statement.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/aliases.h"
#include "app/judging/judging_cards.h"
#include "app/judging/judging_menu.h"
#include "app/masterdata/show_test_suite.h"

namespace kwtest {

// One animal of a fixture; the unset columns take the values the entry writes.
struct TAnimal {
  int ausnr = 1;
  int posnr = 1;
  int cage = 0;
  std::string letter = " ";
  std::string code = "1";  // KEY2_GESCHLECHT
  int points = 0;
  std::string note = " ";
  std::string prize = " ";
  int prize_number = 0;
  std::string flag = " ";
  std::string group = "040", breed = "010", colour = "010";
  std::string abt = "1";
  int sale_price = 0;
  std::string sold = "N";
  std::string judge = "Huber Hans";
};

class TJudgingSuite : public TShowSuite {
 protected:
  void SetUp() override { Empty(); }

  // Empties the show's tables that the judging reads and writes.
  void Empty() {
    for (const char* table : {"AUSPOS", "AUSKOPF", "AUSMSTR", "PUNKTE", "MSTRGRUPPE", "VEREINE", "ABWPREISGELD"})
      Run(std::string("delete from ") + table);
    Run("update KONDA2 set BEZ1 = 'E', BEZ2 = 'Z', BEZ3 = NULL, SACHPRNR_VON = 0, SACHPRNR_BIS = 0");
    Run("update KONDA1 set PROV_TVK = 0");
  }
  void Add(const TAnimal& a) {
    Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, "
        "KEY2_FOLGE, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, ABT, GRUPPE, RASSE, FARBE, MSTR_FARBE, RASSETEXT, FARBETEXT, "
        "NAME, VORNAME, VK_PREIS, PREISNR, PUNKTE, PREISGELD, PR_NAME, NOTE, PREIS, F_KLASSE, VERKAUFT, LFDNR_TVK) "
        "values (" + std::to_string(a.ausnr) + ", " + std::to_string(a.posnr) + ", '" + a.abt + "', '" + a.group +
        "', '" + a.breed + "', '" + a.colour + "', '" + a.code + "', '10', " + std::to_string(a.cage) + ", '" +
        a.letter + "', '" + a.abt + "', '" + a.group + "', '" + a.breed + "', '" + a.colour + "', '" + a.colour +
        "', 'Rasse " + a.breed + "', 'Farbe " + a.colour + "', 'Name" + std::to_string(a.ausnr) + "', 'Vorname', " +
        std::to_string(a.sale_price) + ", " + std::to_string(a.prize_number) + ", " + std::to_string(a.points) +
        ", 0, '" + a.judge + "', '" + a.note + "', '" + a.prize + "', '" + a.flag + "', '" + a.sold + "', 0)");
  }
  void AddExhibitor(int ausnr, int club = 0, const std::string& award = "N", const std::string& pay = "B") {
    Run("insert into AUSKOPF (AUSNR, NAME, VORNAME, STRASSE, PLZ, ORT, VER_NR, SACHESTATTE, ZAHLART, STANDGELD_ERR) "
        "values (" + std::to_string(ausnr) + ", 'Name" + std::to_string(ausnr) + "', 'Vorname', 'Weg 1', '12345', "
        "'Ort', " + std::to_string(club) + ", '" + award + "', '" + pay + "', 10)");
  }
  // Cages 1 ... n of one exhibitor each.
  void AddCages(int n, int first = 1) {
    for (int i = 0; i < n; ++i) {
      TAnimal a;
      a.ausnr = 1;
      a.posnr = first + i;
      a.cage = first + i;
      Add(a);
    }
  }
};

// A suite whose tests drive judging windows headless: the driver, the report host, the program's
// message box and field routines, and the checks that nothing unexpected was left behind.
class TJudgingWindowSuite : public TWindowSuite<TJudgingSuite> {
 protected:
  // Shows `window` modally and runs `act` in it; `close` ends the showing afterwards.
  void InWindow(ui::TForm& window, ui::TControl& close, const std::function<void()>& act) {
    driver.ExpectWindow(window.ClassName(), [&](ui::TForm&) {
      act();
      driver.Click(close);
    });
    window.ShowModal();
  }
};

// The judging menu with the cards, stickers and the V-animal list it prints.
class TJudgingMenuSuite : public TJudgingWindowSuite {
 protected:
  kw::TFBewert menu{Executor()};
  kw::TFBewKartA4 a4;
  kw::TFBewKart continuous;
  kw::TFBewKartNeutralA4 neutral_a4;
  kw::TFBewKartNeutral neutral;
  kw::TFBewKartAufkl stickers;
  kw::TFVTiere list;
};

}  // namespace kwtest
