// Test support of the judges: one data folder per test suite (the schema upgrade takes about a
// second) with the show tables emptied before each test, an executor that fails at a chosen
// statement, and helpers that write catalogue rows, judges and donated prizes as fixture rows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/aliases.h"
#include "app/judges/assignment_store.h"
#include "app/judges/prize_prefill.h"
#include "app/masterdata/show_test_suite.h"

namespace kwtest {

class TJudgesSuite : public TShowSuite {
 protected:
  void SetUp() override {
    for (const char* table : {"AUSPOS", "PREINT", "PRPREISE", "ABWPREISGELD", "PRVORVERPFLICHTET", "PROHNEAUFTRAG",
                              "AUSSTELLUNG"})
      Run(std::string("delete from ") + table);
    for (const char* table : {"PRVERPFLICHTET", "PRBRASSEN"})
      if (Engine().Probe(kw::kAliasShow, std::string("select * from ") + table)) Run(std::string("delete from ") + table);
    Run("delete from PREISRICHTER", kw::kAliasJudges);
  }

  // A catalogue row: cage (with letter), department, breed key, texts and exhibitor's name.
  void Animal(int ausnr, int posnr, int cage, const std::string& alpha, const std::string& key,
              const std::string& exhibitor = "Aussteller Anton") {
    // key: "1 010 020 030" = department, group, breed, colour.
    const std::string abt = key.substr(0, 1), gr = key.substr(2, 3), ra = key.substr(6, 3), fa = key.substr(10, 3);
    const auto blank = exhibitor.find(' ');
    Engine().Execute(
        kw::kAliasShow,
        "insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY3_KAEFIGNR,\n"
        " KEY3_KAEFIGALPHA, ABT, GRUPPE, RASSE, FARBE, RASSETEXT, FARBETEXT, NAME, VORNAME, PR_NAME)\n"
        "values (:a, :p, :abt, :gr, :ra, :fa, :k, :al, :abt, :gr, :ra, :fa, :rt, :ft, :n, :v, ' ')",
        {{"a", std::to_string(ausnr)}, {"p", std::to_string(posnr)}, {"abt", abt}, {"gr", gr}, {"ra", ra},
         {"fa", fa}, {"k", std::to_string(cage)}, {"al", alpha}, {"rt", "Rasse" + ra}, {"ft", "Farbe" + fa},
         {"n", exhibitor.substr(0, blank)}, {"v", blank == std::string::npos ? "" : exhibitor.substr(blank + 1)}});
  }
  // Cages first..last, each one animal of `key`.
  void Animals(int first, int last, const std::string& key) {
    for (int cage = first; cage <= last; ++cage) Animal(cage, 1, cage, "", key);
  }
  void Judge(int id, const std::string& surname, const std::string& first_name, int association = 0) {
    Engine().Execute(
        kw::kAliasJudges, "insert into PREISRICHTER (PRR_ID, PRR_LVNR, PRR_NAME, PRR_VORNAME) values (:i, :l, :n, :v)",
        {{"i", std::to_string(id)}, {"l", std::to_string(association)}, {"n", surname}, {"v", first_name}});
  }
  // Cages 1..split of the breed 010 020 030 and split+1..last of 011 001 001; Adler Anton judges
  // 1..split, Berg Berta berg_from..last; the slots prefilled with 8 prizes each, prize money 5
  // and 3.
  void JudgesOnTwoBreeds(int split, int last, int berg_from) {
    kw::TAssignmentStore store(Executor());
    store.PrepareTables();
    Animals(1, split, "1 010 020 030");
    Animals(split + 1, last, "1 011 001 001");
    Judge(1, "Adler", "Anton");
    Judge(2, "Berg", "Berta");
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Adler Anton', 1, " +
        std::to_string(split) + ", 1)");
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Berg Berta', " +
        std::to_string(berg_from) + ", " + std::to_string(last) + ", 2)");
    store.Rebuild();
    kw::TPrizePrefill(Executor()).Run({"8", "8", {}});
    Run("update KONDA2 set WERT1 = 5, WERT2 = 3");
  }
  // A donated prize: id, designation, count, numbers from (0: none), breed key "grp ras far".
  void Donated(int id, const std::string& designation, int count, int number_from = 0,
               const std::string& key = "000 000 000", int given = 0, int last_judge = 0) {
    Engine().Execute(
        kw::kAliasShow,
        "insert into ABWPREISGELD (ABWID, ABWBEZ, ABWANZAHL, ABWPREISNRVON, ABWPREISNRBIS, ABWTEXT, ABWWERT,\n"
        " ABWABT, ABWGRUPPE, ABWRASSE, ABWFARBE, ABWPRIMAERRASSE, ABWVERGEBEN, ABWDRUFO)\n"
        "values (:i, :b, :n, :v, :bis, :t, 0, 'N', :g, :r, :f, '', :vg, :d)",
        {{"i", std::to_string(id)}, {"b", designation}, {"n", std::to_string(count)},
         {"v", std::to_string(number_from)}, {"bis", std::to_string(number_from ? number_from + count - 1 : 0)},
         {"t", "Stiftung " + std::to_string(id)}, {"g", key.substr(0, 3)}, {"r", key.substr(4, 3)},
         {"f", key.substr(8, 3)}, {"vg", std::to_string(given)}, {"d", std::to_string(last_judge)}});
  }
};

}  // namespace kwtest

#include <filesystem>

#include "app/judges/judges_windows.h"

namespace kwtest {

// The column of a grid under a heading, as the user finds it on the screen.
inline int ColumnUnder(const ui::TStringGrid& grid, const std::string& heading) {
  for (int c = 0; c < grid.ColCount(); ++c)
    if (grid.Cells(c, 0) == heading) return c;
  ADD_FAILURE() << "no column under " << heading;
  return 0;
}

// The judges' windows, each once as in the program, on the suite's failing executor, driven
// headless with the program's message box.
class TJudgesWindowSuite : public TWindowSuite<TJudgesSuite> {
 protected:
  // The search dialog finds `part` and takes its first judge (or is cancelled for an empty part).
  void ExpectSearch(const std::string& part, int row = 1) {
    driver.ExpectWindow("TFStamm_PRRSuchen", [this, part, row](ui::TForm&) {
      if (part.empty()) {
        driver.Click(search.BtnAbbrechen);
        return;
      }
      driver.Type(search.EdName, part);
      driver.Click(search.BtnPRSuchen);
      driver.SelectCell(search.DBGrid1, 2, row);
    });
  }
  // The print programs' tables, no maker mode, and neither text blocks, logo nor signature yet.
  void PreparePrinting() {
    kw::TAssignmentStore(Executor()).PrepareTables();
    Run("update KONDA1 set POSERFKEY1 = 'N'");
    for (const std::string& file :
         {kw::JudgeLetterTextPath(1), kw::JudgeLetterTextPath(2), kw::JudgeLetterLogoPath(), kw::SignaturePath()})
      std::filesystem::remove(file);
  }

  kw::TJudgesWindows windows{Executor()};
  kw::TFStamm_PRRSuchen& search = windows.stamm_prr_suchen;
  kw::TFPreint& preint = windows.preint;
  kw::TFPRPruef& check = windows.pr_pruef;
  kw::TFHilfe_Preisrichter& help = windows.hilfe_preisrichter;
  kw::TFStamm_PRR& register_window = windows.stamm_prr;
  kw::TFAusstellung& contact = windows.ausstellung;
  kw::TFQR_Vvpfl& letter = windows.qr_vvpfl;
  kw::TFVorverpflichtung& commitments = windows.vorverpflichtung;
  kw::TFPRPreisVorbelegung& prefill = windows.pr_preis_vorbelegung;
  kw::TFPreintSuch& preint_search = windows.preint_such;
  kw::TFEingaben& count_dialog = windows.eingaben;
  kw::TFPRPreisVerteilung& correction = windows.pr_preis_verteilung;
  kw::TFPRPreisverStiftung& distribution = windows.pr_preisver_stiftung;
  kw::TFPRListA4& list_a4 = windows.pr_list_a4;
  kw::TFPRList& list_12 = windows.pr_list;
  kw::TFPRAnzTiere& counts = windows.pr_anz_tiere;
  kw::TFPRVerzeichnis& directory = windows.pr_verzeichnis;
  kw::TFPRAnzRasseFarbe& judge_letter = windows.pr_anz_rasse_farbe;
  kw::TFTBVpflPR& text_blocks = windows.tb_vpfl_pr;
  kw::TFQR_PRPreise& prize_sheet = windows.qr_pr_preise;
  kw::TFQR_PRPVListe& distribution_list = windows.qr_prpv_liste;
  kw::TFQR_PRPVListeKolmsee& distribution_variant = windows.qr_prpv_liste_kolmsee;
  kw::TFQR_Sonderschauen& special_shows = windows.qr_sonderschauen;
  kw::TFQR_SSGemeldet& special_shows_2 = windows.qr_ss_gemeldet;
  kw::TFPRDruckProgramme& print_menu = windows.pr_druck_programme;
  kw::TFPreisrichter& menu = windows.preisrichter;
};

}  // namespace kwtest
