/*
 * Drives the score entry window through the headless driver and compares its fields, its grid and
 * the stored AUSPOS rows with what was typed. A test first adds cages, then hands its steps to In,
 * which runs them while the window is open; Range calls up a list, Result fills the edit line, and
 * Stored reads the outcome back from the database. A note or message has to be announced before
 * the step that raises it. The step lists end with BtnEnde, whose notes report how many cages are
 * still open.
 */
#include "app/judging/score_entry_window.h"

#include <gtest/gtest.h>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/judging/judging_test_support.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

class ScoreEntryWindowTest : public kwtest::TJudgingWindowSuite {
 protected:
  // ShowModal blocks until the window is closed, so the steps are registered first and run from
  // inside it; they must close the window themselves.
  void In(const std::function<void()>& act) {
    driver.ExpectWindow("TFBewErf", [&](ui::TForm&) { act(); });
    window.ShowModal();
  }
  void Range(int from, int to) {
    driver.Type(window.EdVonKaefig, std::to_string(from));
    driver.Type(window.EdBisKaefig, std::to_string(to));
    driver.Click(window.BtnSuchen);
  }
  // Types a result into the edit line and saves it with Enter.
  void Result(const std::string& points, const std::string& prize = "", const std::string& flag = "") {
    // An empty prize or flag leaves its field untouched, so Enter then saves from wherever the
    // points key has moved the focus.
    driver.Type(window.EdPunkte, points);
    if (!prize.empty()) driver.Type(window.EdPreis, prize);
    if (!flag.empty()) {
      driver.Type(window.EdFKl, flag);
      driver.Tab(window);  // on to "OK", which Enter then clicks
    }
    driver.Enter(window);
  }
  // Gives one row per animal with this cage number, so a number shared through letters gives
  // several.
  std::vector<TSqlRow> Stored(int cage) {
    return Rows("select NOTE, PUNKTE, PREIS, PREISNR, F_KLASSE from AUSPOS where KEY3_KAEFIGNR = " +
                std::to_string(cage));
  }

  // Built before a test body adds cages or changes the prize table, so the values checked on
  // opening have to be read when the window is shown.
  TFBewErf window{Executor()};
};

TEST_F(ScoreEntryWindowTest, AListIsTypedCageByCage) {
  AddCages(60);
  Run("update KONDA2 set BEZ3 = 'BAND'");
  In([&] {
    EXPECT_EQ(window.EdErfasst.Text(), "0");
    EXPECT_EQ(window.EdPreise[2]->Text(), "BAND");
    // 60 numbers are refused, nothing is loaded.
    ExpectNote({"Es können maximal 60 Postitionen (Käfig-Nummern) in einem Durchgang erfasst werden.",
                "Damit Korrekturen (Zeile ausgelassen oder doppelt erfasst) übersichtlich bleiben, sollte jede "
                "Spalte der PR-Liste einzeln aufgerufen werden"});
    // This is 61 numbers, one above the limit; the range 1 to 60 below just fits.
    Range(1, 61);
    EXPECT_EQ(window.SGrdBewErf.Cells(0, 1), "");
    EXPECT_EQ(window.ActiveControl(), &window.EdVonKaefig);
    Range(1, 60);
    EXPECT_EQ(window.LPRName.Caption(), "Huber Hans");
    // Blocks are 7 columns by 20 rows: column 7 starts the second block with cage 21, and column
    // 14, row 20 holds 2 * 20 + 20 = 60.
    EXPECT_EQ(window.SGrdBewErf.Cells(7, 1), "21");
    EXPECT_EQ(window.SGrdBewErf.Cells(14, 20), "60");
    EXPECT_EQ(window.EdKaefig.Text(), "1");
    EXPECT_EQ(window.ActiveControl(), &window.EdPunkte);
    // "5", "5", Enter.
    driver.Type(window.EdPunkte, "5");
    // One key is enough: 5 stands for 95 points, fills in the grade sg and moves the focus to the
    // prize, where 5 becomes E.
    EXPECT_EQ(window.EdNote.Text(), "sg");
    EXPECT_EQ(window.ActiveControl(), &window.EdPreis);
    driver.Type(window.EdPreis, "5");
    EXPECT_EQ(window.EdPreis.Text(), "E");
    EXPECT_EQ(window.ActiveControl(), &window.EdPreisNr);
    driver.Enter(window);
    EXPECT_EQ(Stored(1), (std::vector<TSqlRow>{{"sg", "95", "E", "0", " "}}));
    EXPECT_EQ(window.EdKaefig.Text(), "2");
    EXPECT_EQ(window.EdErfasst.Text(), "1");
    // A wrong key, a wrong flag, the wrong class.
    driver.ExpectMessage("Punkte verkehrt");
    driver.Type(window.EdPunkte, "9");
    EXPECT_EQ(window.EdPunkte.Text(), "");
    ExpectNote({"Im Feld f.Kl. sind nur folgende Eingaben erlaubt:", "\"k\"  für fK (falsche Klasse)",
                "\"r\"  für f.R. (falscher Ring)", "\"g\"  für gek. (gekennzeichnet)", "oder keine Eingabe"});
    // The note comes when Tab leaves the flag field; x is dropped and the line still saves with a
    // blank flag. The key u stores 0 points, and its grade is padded to two characters.
    Result("u", "", "x");
    EXPECT_EQ(Stored(2), (std::vector<TSqlRow>{{"u ", "0", " ", "0", " "}}));
    Result("7", "BAND", "k");
    // The flag has two forms: k shows as fK in the grid but is stored as f.Kl.
    EXPECT_EQ(window.SGrdBewErf.Cells(6, 3), "fK");
    EXPECT_EQ(Stored(3), (std::vector<TSqlRow>{{"v ", "97", "BAND", "0", "f.Kl."}}));
    // A prize not in the table: "Nein" keeps the line, "Ja" stores it.
    ExpectNote({"Dieser Preis ist nicht hinterlegt - soll er trotzdem übernommen werden?"}, "Nein");
    Result("6", "KRUG");
    EXPECT_EQ(window.EdKaefig.Text(), "4");
    EXPECT_EQ(window.ActiveControl(), &window.EdPreis);
    ExpectNote({"Dieser Preis ist nicht hinterlegt - soll er trotzdem übernommen werden?"}, "Ja");
    // Only Enter is repeated: after "Nein" the points and prize are still in the line, so the same
    // question returns.
    driver.Enter(window);
    EXPECT_EQ(Stored(4), (std::vector<TSqlRow>{{"hv", "96", "KRUG", "0", " "}}));
    // An injected write failure: shown, nothing stored, the line stays on the cage.
    Executor().FailAt(1);
    ExpectNote({"Die Bewertung für Käfig-Nr. 5 wurde nicht gespeichert:",
                "Error inserting record: injected engine failure"});
    Result("4", "8");
    Executor().FailAt(0);
    EXPECT_EQ(Stored(5), (std::vector<TSqlRow>{{" ", "0", " ", "0", " "}}));
    EXPECT_EQ(window.EdKaefig.Text(), "5");
    // Row 5 still shows 0 points, so the grid does not run ahead of a failed write.
    EXPECT_EQ(window.SGrdBewErf.Cells(2, 5), "0");
    // The rest of the list, row 21 on in the second block; after row 60 the list is complete.
    for (int cage = 5; cage <= 60; ++cage) Result("3");
    EXPECT_EQ(window.SGrdBewErf.Cells(7 + 2, 1), "93");
    EXPECT_EQ(window.EdKaefig.Text(), "");
    EXPECT_EQ(window.BtnFertig.Caption(), "Liste ist komplett erfasst");
    EXPECT_EQ(window.ActiveControl(), &window.BtnFertig);
    EXPECT_EQ(window.EdErfasst.Text(), "60");
    driver.Click(window.BtnFertig);
    EXPECT_EQ(window.SGrdBewErf.Cells(0, 1), "");
    // "e" and "Ja" restore the not-judged state of cage 1.
    Range(1, 1);
    driver.Type(window.EdPunkte, "e");
    ExpectNote({"Dieser Preis ist nicht hinterlegt - soll er trotzdem übernommen werden?"}, "Ja");
    driver.Enter(window);
    EXPECT_EQ(Stored(1), (std::vector<TSqlRow>{{" ", "0", " ", "0", " "}}));
    EXPECT_EQ(window.EdErfasst.Text(), "59");
    ExpectNote({"Für 1 Nummern sind noch keine Bewertungen erfasst", "Sollen die Nummern angezeigt werden?"}, "Ja");
    // Number, letter and judge are listed; a blank letter leaves the three spaces.
    ExpectNote({"1   Huber Hans"});
    driver.Click(window.BtnEnde);
  });
}

// Forms 15 and 16 given cage 59 both, before cages were checked: a list over it is refused by the
// cage's name, so no line is typed for either animal; a list beside it is typed as ever.
TEST_F(ScoreEntryWindowTest, AListWithACageTwoAnimalsShareIsRefused) {
  AddCages(3, 58);
  kwtest::TAnimal other;
  // The second form gives cage 59 again without a letter, while 58 and 60 stay unique.
  other.ausnr = 16;
  other.cage = 59;
  Add(other);
  In([&] {
    ExpectNote({"Käfig-Nummer 59 ist mehrfach vergeben",
                "Gleiche Käfig-Nummern müssen mit zusätzlichen Buchstaben wie a, b, c usw. eindeutig gemacht werden "
                "(Katalogisieren: Meldung nachträglich katalogisieren)"});
    Range(58, 60);
    EXPECT_EQ(window.SGrdBewErf.Cells(0, 1), "");
    EXPECT_EQ(window.EdKaefig.Text(), "");
    EXPECT_EQ(window.ActiveControl(), &window.EdVonKaefig);
    // Accepted, because only the called range is checked for shared numbers.
    Range(60, 60);
    Result("5", "5");
    // Open entries are counted per animal: 58 and both animals in 59 make 3.
    ExpectNote({"Für 3 Nummern sind noch keine Bewertungen erfasst", "Sollen die Nummern angezeigt werden?"}, "Nein");
    driver.Click(window.BtnEnde);
  });
  EXPECT_EQ(Rows("select KEY3_KAEFIGNR, NOTE, PREIS from AUSPOS order by KEY3_KAEFIGNR, KEY1_AUSNR"),
            (std::vector<TSqlRow>{{"58", " ", " "}, {"59", " ", " "}, {"59", " ", " "}, {"60", "sg", "E"}}));
}

TEST_F(ScoreEntryWindowTest, TheJudgedCountIsWhatIsStored) {
  AddCages(3);
  // A grade alone makes a cage count as judged; the points are not touched.
  Run("update AUSPOS set NOTE = 'sg' where KEY3_KAEFIGNR = 3");
  In([&] {
    EXPECT_EQ(window.EdErfasst.Text(), "1");
    Range(1, 1);
    // Cage 2 is judged elsewhere while cage 1 is typed here.
    Run("update AUSPOS set NOTE = 'g ' where KEY3_KAEFIGNR = 2");
    Result("5");
    // Adding one per saved line would show 2; the 3 comes from counting the stored grades again
    // after the save.
    EXPECT_EQ(window.EdErfasst.Text(), "3");
    Run("delete from AUSPOS where KEY3_KAEFIGNR = 3");
    // BtnFertig counts again too: without cage 3 two remain, both judged, so BtnEnde finds nothing
    // open.
    driver.Click(window.BtnFertig);
    EXPECT_EQ(window.EdErfasst.Text(), "2");
    ExpectNote({"Für alle Käfig-Nummern sind die Bewertungen erfasst"});
    driver.Click(window.BtnEnde);
  });
}

TEST_F(ScoreEntryWindowTest, LettersThatOverfillARangeAreRefusedAndEndListsOpenCages) {
  AddCages(59);
  kwtest::TAnimal a;
  for (const char* letter : {"a", "b"}) {
    // The letter's character code keeps the two positions apart: 197 for a, 198 for b.
    a.posnr = 100 + letter[0];
    a.cage = 7;
    a.letter = letter;
    a.judge = "Meier Max";
    Add(a);
  }
  In([&] {
    ExpectNote({"Es können maximal 60 Postitionen (Käfig-Nummern) in einem Durchgang erfasst werden.",
                "Damit Korrekturen (Zeile ausgelassen oder doppelt erfasst) übersichtlich bleiben, sollte jede "
                "Spalte der PR-Liste einzeln aufgerufen werden"});
    // The range spans only 59 numbers, but 7 a and 7 b raise the list to 61 lines, so the limit
    // applies to the animals found as well.
    Range(1, 59);
    EXPECT_EQ(window.SGrdBewErf.Cells(0, 1), "");
    Range(7, 8);
    EXPECT_EQ(window.SGrdBewErf.Cells(1, 2), "a");
    driver.Click(window.BtnFertig);
    Range(7, 7);
    // Both results go to number 7: the first to the animal without a letter, the second to a,
    // which leaves b open.
    Result("1");
    Result("2");
    EXPECT_EQ(Rows("select KEY3_KAEFIGALPHA, PUNKTE from AUSPOS where KEY3_KAEFIGNR = 7 order by KEY3_KAEFIGALPHA"),
              (std::vector<TSqlRow>{{" ", "91"}, {"a", "92"}, {"b", "0"}}));
    // 59 + 2 animals less the 2 just judged leaves 59.
    ExpectNote({"Für 59 Nummern sind noch keine Bewertungen erfasst", "Sollen die Nummern angezeigt werden?"},
               "Nein");
    driver.Click(window.BtnEnde);
  });
  // Three open cages listed, each with letter and judge.
  Run("update AUSPOS set NOTE = 'sg' where KEY3_KAEFIGNR > 2");
  Run("update AUSPOS set NOTE = ' ' where KEY3_KAEFIGNR = 7 and KEY3_KAEFIGALPHA = 'b'");
  In([&] {
    ExpectNote({"Für 3 Nummern sind noch keine Bewertungen erfasst", "Sollen die Nummern angezeigt werden?"}, "Ja");
    ExpectNote({"1   Huber Hans", "2   Huber Hans", "7 b Meier Max"});
    driver.Click(window.BtnEnde);
  });
}

}  // namespace
}  // namespace kw
