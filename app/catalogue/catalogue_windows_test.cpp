// The catalogue's windows driven headless on the fixture show: what each button does, what it
// says, and that a failing step leaves the show as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/catalogue/catalogue_hub.h"
#include "app/catalogue/catalogue_test_support.h"
#include "app/catalogue/order_move_window.h"
#include "app/catalogue/post_numbering_menu.h"
#include "app/catalogue/preparation_window.h"
#include "app/catalogue/rekeying_window.h"
#include "app/catalogue/run_check_report.h"
#include "app/core/aliases.h"
#include "platform/report/headless_report_host.h"
#include "platform/rtl/utf8_string.h"
#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

using Strings = std::vector<std::string>;

// Fixture of the window tests. TCatalogueSuite puts the thirteen animals and the control flags
// back before each test, so a test may delete or rekey rows freely in AUSPOS and KONDA1; other
// tables aren't put back. Expected messages, notes and windows are registered before the click
// that raises them, because they open and are answered inside that click.
class CatalogueWindowsTest : public kwtest::TWindowSuite<kwtest::TCatalogueSuite> {
 protected:
  // Runs act while the window is shown. Close also follows when act has already left the window by
  // its own button, as the rekeying tests do with "Ende", so act needn't care which way it ends.
  void In(ui::TForm& window, const std::function<void()>& act) {
    driver.ExpectWindow(window.ClassName(), [&](ui::TForm&) {
      act();
      window.Close();
    });
    // The handler has to be registered by class name first: act runs out of this call, not after
    // it.
    window.ShowModal();
  }
};

// The whole text of the lock question, one entry per line. The two-workplace test compares it with
// NoteLines() as a whole to tell a refusal from any other note, so a change of wording in the hub
// must be made here too.
const Strings kLockQuestion = {"Die Schau ist bereits katalogisiert!",
                               "Um erneut katalogisieren zu können, muss das Kennzeichen",
                               " -bereits katalogisiert- von J (Ja) wieder auf N (Nein) gesetzt werden.",
                               "Soll dazu das Formular -Ausstellungsgebühren und Steuerungsdaten- angezeigt werden?"};

// Twelve of the thirteen animals have an order department, so a start at 501 ends at 501 + 11 =
// 512, the number the hub shows as the last one; 106-1 is the one animal reported as not numbered.
TEST_F(CatalogueWindowsTest, HubNumbersTheShowThenAsksTheLockQuestion) {
  TFKatalog hub(Engine());
  int konda1_shown = 0;
  // The callback is a static member and outlives this test, while it refers to the local counter.
  TFKatalog::FKonda1Zeigen = [&] { ++konda1_shown; };
  In(hub, [&] {
    EXPECT_FALSE(hub.BtnKatalogDruckAufruf.Enabled()) << "no print window registered";
    driver.Type(hub.EdKatBeginn_Kaefignr, "501");
    driver.Click(hub.BtnKatalog);
    EXPECT_EQ(hub.LKatfehlerfrei.Caption(), "Katalogisierung ist fertig, bitte mit OK bestätigen");
    EXPECT_EQ(hub.LNichtNummeriert.Caption(), "1 Tier konnte nicht nummeriert werden");
    EXPECT_EQ(hub.EdKaefignr.Text(), "512");
    // After a pass the preparation group stays locked until the result is confirmed with OK, which
    // also clears the finished message.
    EXPECT_FALSE(hub.GBVorKat.Enabled());
    driver.Click(hub.BtnKatOK);
    EXPECT_TRUE(hub.GBVorKat.Enabled());
    EXPECT_EQ(hub.LKatfehlerfrei.Caption(), "");
    // A second press: the lock question; "Ja" opens the fees and control data, nothing is numbered.
    Run("update AUSPOS set KEY3_KAEFIGNR = 0");
    ExpectNote(kLockQuestion, "Ja");
    driver.Click(hub.BtnKatalog);
    EXPECT_EQ(konda1_shown, 1);
    ExpectNote(kLockQuestion, "Nein");
    // Choosing the partial range asks the same lock question as the numbering button. "Nein"
    // leaves the counter at 1, so the fee window isn't opened a second time.
    driver.Click(hub.RBTeilweise);
    EXPECT_EQ(konda1_shown, 1);
  });
  // Cleared before konda1_shown goes out of scope; a later hub calling it would write to a dead
  // variable.
  TFKatalog::FKonda1Zeigen = nullptr;
  // The cages were set to 0 before the second press, so a maximum of 0 shows that the refused
  // press wrote no number; the flag is still J from the first pass.
  EXPECT_EQ(Rows("select max(KEY3_KAEFIGNR) as M from AUSPOS").at(0).at(0), "0");
  EXPECT_EQ(Flag(), "J");
}

// Each refused start must leave flag and cages untouched. The cases cover zero, text that is no
// integer, a negative number and a start whose last number would overflow: 2147483637 + 11 is
// 2147483648, one above the largest 32-bit integer.
TEST_F(CatalogueWindowsTest, HubChecksTheStartBeforeAnythingIsSet) {
  TFKatalog hub(Engine());
  In(hub, [&] {
    driver.Type(hub.EdKatBeginn_Kaefignr, "0");
    driver.ExpectMessage("Käfig-Nummer 0 ist nicht erlaubt");
    driver.Click(hub.BtnKatalog);
    driver.Type(hub.EdKatBeginn_Kaefignr, "x1");
    driver.ExpectMessage("'x1' ist kein gültiger Integerwert");
    driver.Click(hub.BtnKatalog);
    // 0 means "not numbered"; the fixture's 12 numbered animals from 2147483636 end at the
    // largest cage number, from one more they would not fit.
    const struct {
      const char* start;
      const char* message;
    } refused[] = {{"-5", "Käfig-Nummer -5 ist nicht erlaubt"},
                   {"2147483637", "Mit Beginn bei Käfig-Nr 2147483637 wäre die letzte Käfig-Nummer zu groß"}};
    for (const auto& c : refused) {
      driver.Type(hub.EdKatBeginn_Kaefignr, c.start);
      driver.ExpectMessage(c.message);
      driver.Click(hub.BtnKatalog);
      // A refusal puts the focus back on the start field, so the user can correct the number at
      // once.
      EXPECT_EQ(hub.ActiveControl(), &hub.EdKatBeginn_Kaefignr) << c.start;
    }
    EXPECT_TRUE(hub.GBVorKat.Enabled());
    EXPECT_EQ(hub.LKatfehlerfrei.Caption(), "");
  });
  EXPECT_EQ(Flag(), "N");
  EXPECT_EQ(Rows("select max(KEY3_KAEFIGNR) as M from AUSPOS").at(0).at(0), "0");
}

// An empty range is accepted by the selection window and refused only when the hub's numbering
// button is pressed. The refusal must not set the flag, otherwise the following press for the
// whole show would meet the lock question.
TEST_F(CatalogueWindowsTest, PartialRangeWithoutAnAnimalSaysSoAndLeavesTheLock) {
  TFKatalog hub(Engine());
  // The hub isn't handed this window, yet its partial-range choice opens one of this class; the
  // test keeps its own object to reach the controls.
  TFKatalogisieren range;
  In(hub, [&] {
    // Department 2 from group 150 to group 100: an end before the start takes no animal.
    driver.ExpectWindow("TFKatalogisieren", [&](ui::TForm&) {
      // Rows count from 0: row 1 of the departments is department 2, whose groups are then listed
      // as 100 in row 0 and 150 in row 1.
      driver.ClickCell(range.DBGridAbteilung, 0, 1);
      driver.ClickCell(range.DBGridGruppe, 0, 1);
      EXPECT_EQ(range.EdGruppe_von.Text(), "Gruppe 150");
      ExpectNote({"Wählen Sie nun aus, bis zu welcher Abteilung und Gruppe neu katalogisiert werden soll"});
      driver.Click(range.BtnAuswahlVon);
      driver.ClickCell(range.DBGridGruppe, 0, 0);
      EXPECT_EQ(range.EdGruppe_bis.Text(), "Gruppe 100");
      driver.Type(range.EdKatBeginn_Kaefignr, "1");
      driver.Click(range.BtnAuswahlBis);
    });
    driver.Click(hub.RBTeilweise);
    driver.ExpectMessage("Im ausgewählten Teil der Ausstellung liegt kein Tier");
    driver.Click(hub.BtnKatalog);
    EXPECT_EQ(hub.LKatfehlerfrei.Caption(), "");
    EXPECT_TRUE(hub.GBVorKat.Enabled());
    EXPECT_EQ(Flag(), "N");
    // Back to the whole show: it is numbered, the refused range is not asked again.
    driver.Click(hub.RBKomplett);
    EXPECT_EQ(hub.BtnKatalog.Caption(), "komplette Ausstellung katalogisieren (nummerieren)");
    driver.Click(hub.BtnKatalog);
    EXPECT_EQ(hub.LKatfehlerfrei.Caption(), "Katalogisierung ist fertig, bitte mit OK bestätigen");
  });
  EXPECT_EQ(Flag(), "J");
  EXPECT_EQ(Rows("select count(*) from AUSPOS where KEY3_KAEFIGNR > 0").at(0).at(0), "12");
}

// The ticked box and the button's caption decide what is numbered, not the range fields left over
// from the last partial pass. The test switches between both kinds of pass and looks at the last
// number after each.
TEST_F(CatalogueWindowsTest, HubNumbersWhatItsTickedBoxAndButtonSay) {
  const std::string komplett = "komplette Ausstellung katalogisieren (nummerieren)";
  const std::string teil = "ausgewählten Teil katalogisieren (nummerieren)";
  TFKatalog hub(Engine());
  TFKatalogisieren range;
  // Picks department 2 as a whole: with no group clicked, "von" already settles the range and only
  // the start number is still needed. The window's handler is registered before the click on
  // RBTeilweise that opens it.
  const auto choose_department_2 = [&](const char* start) {
    driver.ExpectWindow("TFKatalogisieren", [&, start](ui::TForm&) {
      driver.ClickCell(range.DBGridAbteilung, 0, 1);
      ExpectNote({"Die gesamte ausgewählte Abteilung wird neu katalogisiert"});
      driver.Click(range.BtnAuswahlVon);
      driver.Type(range.EdKatBeginn_Kaefignr, start);
      driver.Click(range.BtnAuswahlBis);
    });
    driver.Click(hub.RBTeilweise);
  };
  In(hub, [&] {
    choose_department_2("7");
    EXPECT_TRUE(hub.RBTeilweise.Checked());
    EXPECT_EQ(hub.BtnKatalog.Caption(), teil);
    driver.Click(hub.BtnKatalog);
    // Department 2 holds 104-2, 101-4 and 105-2, so a start at 7 gives 7, 8 and 9.
    EXPECT_EQ(hub.EdKaefignr.Text(), "9");
    driver.Click(hub.BtnKatOK);
    EXPECT_TRUE(hub.RBKomplett.Checked());
    EXPECT_EQ(hub.BtnKatalog.Caption(), komplett);
    // The range field still says department 2 although the box is back on the whole show. The next
    // pass therefore proves that the field alone doesn't narrow it.
    EXPECT_EQ(hub.FAbtVon, "2") << "OK keeps the range fields";
    // What the box says runs: the whole show from 100, not department 2 again.
    Run("update KONDA1 set KATALOGISIERT = 'N'");
    driver.Type(hub.EdKatBeginn_Kaefignr, "100");
    driver.Click(hub.BtnKatalog);
    // Twelve animals from 100 end at 111; had department 2 been numbered again, the last number
    // would be 102.
    EXPECT_EQ(hub.EdKaefignr.Text(), "111");
    driver.Click(hub.BtnKatOK);
    // Refused by the lock, or the partial-range window left with "Ende": nothing was handed over,
    // the whole show stays chosen.
    ExpectNote(kLockQuestion, "Nein");
    driver.Click(hub.RBTeilweise);
    EXPECT_TRUE(hub.RBKomplett.Checked());
    Run("update KONDA1 set KATALOGISIERT = 'N'");
    driver.ExpectWindow("TFKatalogisieren", [&](ui::TForm&) { driver.Click(range.BtnEnde); });
    driver.Click(hub.RBTeilweise);
    EXPECT_TRUE(hub.RBKomplett.Checked());
    EXPECT_EQ(hub.BtnKatalog.Caption(), komplett);
    // This range is chosen but never numbered. It only leaves the hub on the partial choice, so
    // that showing the window again has something to reset.
    choose_department_2("20");
    EXPECT_EQ(hub.BtnKatalog.Caption(), teil);
  });
  // Shown again: the whole show, and the button says so.
  In(hub, [&] {
    EXPECT_TRUE(hub.RBKomplett.Checked());
    EXPECT_EQ(hub.BtnKatalog.Caption(), komplett);
  });
  // Cages follow the order key, not the exhibitor number: in department 1 colour 012 takes 100 to
  // 105, colour 013 takes 106 and 107, and group 150 takes 108. In department 2 group 100 takes
  // 109 and group 150 takes 110 and 111. So 101-4 stands at 110, far from 101-3 at 102. 106-1 has
  // no order department and stays at 0.
  EXPECT_EQ(Cages(), (std::vector<std::string>{"101-1:100", "101-2:101", "101-3:102", "101-4:110", "102-1:103",
                                               "102-2:104", "102-3:106", "103-1:105", "104-1:107", "104-2:109",
                                               "105-1:108", "105-2:111", "106-1:0"}));
}

TEST_F(CatalogueWindowsTest, HubFailureRollsThePassBackAndSaysSo) {
  // The hub works on the failing executor here, so that its writes are counted.
  TFKatalog hub(Failing());
  In(hub, [&] {
    // The fifth write fails, in the middle of the pass. The cages written before it must be rolled
    // back with the rest, which the maximum of 0 and the flag N show below.
    Failing().FailAt(5);
    driver.ExpectMessage("Es ist ein Fehler beim Katalogisieren aufgetreten");
    driver.Click(hub.BtnKatalog);
    EXPECT_EQ(hub.LKatfehlerfrei.Caption(), "");
    // OK confirms a finished pass, so it stays disabled after a failed one, and the preparation
    // group remains usable.
    EXPECT_FALSE(hub.BtnKatOK.Enabled());
    EXPECT_TRUE(hub.GBVorKat.Enabled());
  });
  EXPECT_EQ(Flag(), "N");
  EXPECT_EQ(Rows("select max(KEY3_KAEFIGNR) as M from AUSPOS").at(0).at(0), "0");
}

// Two workplaces press "komplette Ausstellung katalogisieren" at the same moment, one starting at
// 1, the other at 1001: one numbers the show, the other gets the lock question, and every cage is
// the one's.
TEST_F(CatalogueWindowsTest, OfTwoWorkplacesPressingTheNumberingAtOnceOneNumbersTheOtherIsRefused) {
  // Enough animals that a pass takes a while.
  Engine().StartTransaction(kAliasShow);
  // 100 exhibitors with 4 positions each add 400 animals to the 12 that the fixture already has
  // numbered in a pass, 412 in all. The inserts share one transaction, committed before the
  // workplaces start so that both passes find all the rows.
  for (int ausnr = 201; ausnr <= 300; ++ausnr)
    for (int posnr = 1; posnr <= 4; ++posnr) AddAnimal({ausnr, posnr, "1", "030", "005", "012", "1"});
  Engine().Commit(kAliasShow);
  // The order of the values matters: the outcomes are sorted before they are compared, so one
  // winner and one refusal always read as 1, 2, whichever workplace won.
  enum { kNumbered = 1, kRefused = 2, kNeither = 3 };
  // Builds the work of one workplace. Each run creates its own hub and types its start before
  // calling meet, the meeting point of the two, so that only the press itself is left to compete.
  const auto press = [this](const char* start) {
    return [this, start](const std::function<void()>& meet) {
      TFKatalog hub(Engine());
      int outcome = kNeither;
      In(hub, [&] {
        driver.Type(hub.EdKatBeginn_Kaefignr, start);
        meet();
        // Only the refused workplace should see this note. "Nein" is clicked whatever the note
        // says, so that the window closes; a note with other text leaves the outcome at kNeither.
        driver.ExpectWindow("TFNR", [&](ui::TForm&) {
          if (NoteLines() == kLockQuestion) outcome = kRefused;
          driver.Click(box.BtnNein);
        });
        driver.Click(hub.BtnKatalog);
        // A finished message counts as numbered only if no lock question came before it. A
        // workplace that was refused and numbered all the same falls back to kNeither, and the
        // comparison below fails.
        if (!hub.LKatfehlerfrei.Caption().empty()) outcome = outcome == kNeither ? kNumbered : kNeither;
      });
      return outcome;
    };
  };
  std::vector<int> outcomes = RunAsWorkplaces({press("1"), press("1001")});
  std::sort(outcomes.begin(), outcomes.end());
  EXPECT_EQ(outcomes, (std::vector<int>{kNumbered, kRefused}));
  EXPECT_EQ(Flag(), "J");
  const TSqlRow range = Rows("select min(KEY3_KAEFIGNR), max(KEY3_KAEFIGNR), count(distinct KEY3_KAEFIGNR) from AUSPOS "
                             "where KEY3_KAEFIGNR > 0")
                            .at(0);
  const int first = std::stoi(range.at(0));
  EXPECT_TRUE(first == 1 || first == 1001) << first;
  // 412 numbers without a gap run from first to first + 411: 1 to 412, or 1001 to 1412. Together
  // with the distinct count this rules out a mixture of both passes.
  EXPECT_EQ(std::stoi(range.at(1)), first + 411);
  EXPECT_EQ(range.at(2), "412");
}

// Department 2 has three animals, so a start at 2 needs the numbers 2, 3 and 4. The old cages of
// 101-4, 104-2 and 105-2 don't count as taken, since the pass would replace them itself.
TEST_F(CatalogueWindowsTest, PartialPassAsksWhenItsNumbersAreCarriedOutside) {
  // Cages 2 to 4 are carried by 101-2, 101-3, 102-2 and 102-3 outside department 2.
  Run("update AUSPOS set KEY3_KAEFIGNR = KEY1_POSNR");
  TFKatalog hub(Engine());
  TFKatalogisieren range;
  In(hub, [&] {
    driver.ExpectWindow("TFKatalogisieren", [&](ui::TForm&) {
      driver.ClickCell(range.DBGridAbteilung, 0, 1);  // department 2
      EXPECT_EQ(range.EdAbt_von.Text(), "Volieren");
      ExpectNote({"Die gesamte ausgewählte Abteilung wird neu katalogisiert"});
      driver.Click(range.BtnAuswahlVon);
      // With a whole department chosen there is no end group to pick, so the group grid is locked.
      EXPECT_FALSE(range.DBGridGruppe.Enabled());
      driver.Type(range.EdKatBeginn_Kaefignr, "2");
      driver.Click(range.BtnAuswahlBis);
    });
    driver.Click(hub.RBTeilweise);
    EXPECT_EQ(hub.BtnKatalog.Caption(), "ausgewählten Teil katalogisieren (nummerieren)");
    EXPECT_EQ(hub.FAbtVon, "2");
    // "Nein" must stop the pass before it writes, which leaves the finished message empty and the
    // flag at N.
    ExpectNote({"Die neuen Käfig-Nummern sind bei 4 Tieren außerhalb der Auswahl schon vergeben. Trotzdem "
                "katalogisieren?"},
               "Nein");
    driver.Click(hub.BtnKatalog);
    EXPECT_EQ(hub.LKatfehlerfrei.Caption(), "");
    // Only 101-3 left carrying one of them: the question counts one animal.
    Run("update AUSPOS set KEY3_KAEFIGNR = 0 where KEY1_AUSNR = 102 or (KEY1_AUSNR = 101 and KEY1_POSNR = 2)");
    // The count also picks the wording: "1 Tier" here, "4 Tieren" above.
    ExpectNote({"Die neuen Käfig-Nummern sind bei 1 Tier außerhalb der Auswahl schon vergeben. Trotzdem "
                "katalogisieren?"},
               "Nein");
    driver.Click(hub.BtnKatalog);
  });
  EXPECT_EQ(Flag(), "N");
  EXPECT_EQ(Rows("select KEY3_KAEFIGNR from AUSPOS where KEY1_AUSNR = 104 and KEY1_POSNR = 2").at(0).at(0), "2");
}

// 106-1 has no order department, so the whole show's pass leaves it out; given cage 12 by hand
// it would keep it beside the animal numbered 12.
TEST_F(CatalogueWindowsTest, WholePassAsksWhenAnAnimalItLeavesOutCarriesOneOfItsNumbers) {
  Run("update AUSPOS set KEY3_KAEFIGNR = 12 where KEY1_AUSNR = 106");
  TFKatalog hub(Engine());
  In(hub, [&] {
    driver.Type(hub.EdKatBeginn_Kaefignr, "10");
    ExpectNote({"Die neuen Käfig-Nummern sind bei 1 nicht nummerierten Tier schon vergeben. Trotzdem "
                "katalogisieren?"},
               "Nein");
    driver.Click(hub.BtnKatalog);
    EXPECT_EQ(hub.LKatfehlerfrei.Caption(), "");
  });
  EXPECT_EQ(Flag(), "N");
  // Just one row with cage 12 means that 106-1 kept its number and no other animal received it.
  EXPECT_EQ(Rows("select count(*) as N from AUSPOS where KEY3_KAEFIGNR = 12").at(0).at(0), "1");
}

// The condition field appears only when POSERFKEY1 is J. The test goes through the input checks
// first, then through a mix limited to one colour, then through the undo.
TEST_F(CatalogueWindowsTest, PreparationMixesUndoesAndRefusesABadCondition) {
  TFKatalogVorarbeiten window(Engine());
  // Set after the window was constructed: the field's visibility follows the flag as it is when
  // the window is shown.
  Run("update KONDA1 set POSERFKEY1 = 'J'");
  In(window, [&] {
    EXPECT_TRUE(window.EdSQLAUPMischenWhere.Visible());
    ExpectNote({"bitte 1 oder 2 eingeben"});
    driver.Click(window.BtnMischen);
    driver.Type(window.EdMischen, "3");
    ExpectNote({"höchstens 2 erlaubt"});
    driver.Click(window.BtnMischen);
    driver.Type(window.EdMischen, "1");
    // A second statement behind the condition must be refused. Thirteen rows still at KEY2_FOLGE
    // 10 show that nothing was deleted and nothing was mixed.
    driver.Type(window.EdSQLAUPMischenWhere, "where KEY2_ABT = '1'; delete from AUSPOS");
    driver.ExpectMessage("Die Bedingung zum Mischen kann nicht verwendet werden");
    driver.Click(window.BtnMischen);
    EXPECT_EQ(Rows("select count(*) as N from AUSPOS where KEY2_FOLGE = '10'").at(0).at(0), "13");
    driver.Type(window.EdSQLAUPMischenWhere, "where KEY2_FARBE = '012'");
    // Each stage of the run is named while it runs.
    std::vector<std::string> stages;
    // Records the caption whenever the run lets messages through, skipping repeats, so the list
    // holds the stages in order however often each one is reported.
    driver.OnProcessMessages = [&] {
      if (stages.empty() || stages.back() != window.LMischenfertig.Caption())
        stages.push_back(window.LMischenfertig.Caption());
    };
    driver.Click(window.BtnMischen);
    // The handler refers to the local list and has to go before the list does; it also keeps
    // captions of later steps out of it.
    driver.OnProcessMessages = nullptr;
    EXPECT_EQ(stages, (std::vector<std::string>{"Tabelle Mischen wird aufgebaut", "Tiere werden gemischt"}));
    EXPECT_EQ(window.LMischenfertig.Caption(), "Mischen ist fertig, bitte mit OK bestätigen");
    EXPECT_TRUE(window.BtnMischenOK.Enabled());
    driver.Click(window.BtnMischenOK);
    EXPECT_EQ(window.LMischenfertig.Caption(), "Jetzt kann katalogisiert werden");
    // Changes the order group of every animal, so that the undo has a visible difference to take
    // back.
    Run("update AUSPOS set KEY2_GRUPPE = '029'");
    driver.ExpectMessage("Reihenfolge verändern wirklich rückgängig machen?", ui::mrYes);
    ExpectNote({"Die Standardreihenfolge wurde wieder hergestellt",
                "Wenn die Käfig-Nummern schon vergeben sind, muss neu katalogisiert werden."});
    driver.Click(window.BtnReihenfolgeRueck);
  });
  // Colour 012 is carried by seven animals, 106-1 among them, so 13 - 7 = 6 keep the value 10. The
  // undo restores the group from the standard key but leaves the mixed KEY2_FOLGE values as they
  // are.
  EXPECT_EQ(Rows("select count(*) as N from AUSPOS where KEY2_FOLGE = '10'").at(0).at(0), "6");
  EXPECT_EQ(Rows("select count(*) as N from AUSPOS where KEY2_GRUPPE = '029'").at(0).at(0), "0");
}

TEST_F(CatalogueWindowsTest, SwapWindowSwapsAndRefusesUnknownCagesAndOtherSexes) {
  // Gives every animal its own cage: 101-2 gets 10 + 2 + 0 = 12, 102-1 gets 10 + 1 + 10 = 21 and
  // 102-3 gets 23. The highest is 61 for 106-1, so 99 is free. PR_NAME records the position, which
  // shows later what moved along with the cage.
  Run("update AUSPOS set KEY3_KAEFIGNR = 10 + KEY1_POSNR + 10 * (KEY1_AUSNR - 101), PR_NAME = 'R' || KEY1_POSNR");
  TFTauschen window(Engine());
  In(window, [&] {
    driver.Type(window.EdKaefignr1, "12");  // 101-2
    driver.Click(window.BtnKaefig1);
    EXPECT_EQ(window.EdAusnr1.Text(), "101");
    driver.Type(window.EdKaefignr2, "99");
    driver.ExpectMessage("Käfig-Nummer 99 ist nicht vergeben");
    driver.Click(window.BtnKaefig2);
    EXPECT_FALSE(window.BtnOK.Enabled());
    driver.Type(window.EdKaefignr2, "21");  // 102-1
    driver.Click(window.BtnKaefig2);
    ASSERT_TRUE(window.BtnOK.Enabled());
    driver.Click(window.BtnOK);
    // A finished swap empties the form, so the next pair has to be looked up anew. Cage 21 now
    // belongs to 101-2.
    EXPECT_EQ(window.EdKaefignr1.Text(), "0");
    driver.Type(window.EdKaefignr1, "21");
    driver.Click(window.BtnKaefig1);
    driver.Type(window.EdKaefignr2, "23");  // 102-3 is 0,1 jung
    ExpectNote({"Achtung! Rasse, Farbe oder Geschlecht sind unterschiedlich",
                "deswegen können diese Käfig-Nummern nicht getauscht werden"});
    driver.Click(window.BtnKaefig2);
    EXPECT_FALSE(window.BtnOK.Enabled());
  });
  // 101-2 started with cage 12 and R2. After the swap it has both the number and the PR_NAME of
  // 102-1: the PR_NAME goes with the cage, not with the animal.
  EXPECT_EQ(Rows("select KEY3_KAEFIGNR, PR_NAME from AUSPOS where KEY1_AUSNR = 101 and KEY1_POSNR = 2").at(0),
            (Strings{"21", "R1"}));
  EXPECT_EQ(Rows("select count(*) as N from AUSPOS").at(0).at(0), "13");
}

// Grid rows start at 1 for the first position; column 0 holds the position, column 7 the cage
// number and column 8 its letter. Any bad row refuses the whole form, so a valid entry in another
// row must not be stored either.
TEST_F(CatalogueWindowsTest, ManualWindowLoadsAFormAndWritesItsRowsOnly) {
  Run("update AUSPOS set KEY3_KAEFIGNR = 800 + KEY1_POSNR, KEY2_GESCHLECHT = 'Z' where KEY1_AUSNR = 102");
  Run("update AUSPOS set KEY3_KAEFIGNR = 850 where KEY1_AUSNR = 105");
  TFManuell window(Engine());
  In(window, [&] {
    EXPECT_EQ(window.FKaefigNrMax, 850);
    EXPECT_GE(window.SGrdAuspos.RowCount(), 99);
    driver.Type(window.EdAusnr, "0101");
    // The first such message is demanded once, to prove that it comes; the standing answer after
    // it deals with the repeats from the other rows and forms.
    driver.ExpectMessage("Rasse nicht gefunden");  // the fixture's breeds are not in the sample standard
    driver.OnMessage("nicht gefunden", ui::mrOk);
    driver.Click(window.BtnOK);
    // The typed "0101" is shown as a plain number after loading.
    EXPECT_EQ(window.EdAusnr.Text(), "101");
    // 102 has three positions and replaces the four of 101 completely.
    driver.Type(window.EdAusnr, "102");
    driver.Click(window.BtnOK);
    EXPECT_EQ(window.SGrdAuspos.Cells(0, 3), "3");
    EXPECT_EQ(window.SGrdAuspos.Cells(0, 4), "") << "the earlier form's fourth row is gone";
    EXPECT_EQ(window.SGrdAuspos.Cells(3, 1), "Z") << "a code above 4 stands under 1,0j";
    window.SGrdAuspos.SetCells(7, 3, "41");
    window.SGrdAuspos.SetCells(8, 3, "a");
    window.SGrdAuspos.SetCells(7, 2, "x");
    driver.ExpectMessage("falsche Käfig-Nummer bei Position 2");
    driver.Click(window.BtnUebernehmen);
    // Row 3 held a valid 41a, but row 2 was wrong, so 102-3 keeps 803.
    EXPECT_EQ(Rows("select KEY3_KAEFIGNR from AUSPOS where KEY1_AUSNR = 102 and KEY1_POSNR = 3").at(0).at(0), "803");
    // One letter only: "ab" would be cut to the "a" of another cage.
    window.SGrdAuspos.SetCells(7, 2, "802");
    window.SGrdAuspos.SetCells(8, 3, "ab");
    driver.ExpectMessage("der Buchstabe bei Position 3 ist zu lang: nur ein Buchstabe (a, b, c ...) ist möglich");
    driver.Click(window.BtnUebernehmen);
    EXPECT_EQ(Rows("select KEY3_KAEFIGNR from AUSPOS where KEY1_AUSNR = 102 and KEY1_POSNR = 3").at(0).at(0), "803");
    // An umlaut takes two bytes in UTF-8 yet counts as one letter, so the length check has to
    // count characters.
    window.SGrdAuspos.SetCells(8, 3, "ä");
    window.SGrdAuspos.SetCells(7, 2, "900");
    // 900 lies above the highest cage so far, 850. This is a warning and not a refusal: the form
    // is stored and the number field goes back to 0.
    driver.ExpectMessage("ACHTUNG! die vergebene Käfig-Nummer in Zeile 2 ist höher");
    driver.Click(window.BtnUebernehmen);
    EXPECT_EQ(window.EdAusnr.Text(), "0");
  });
  // Cages() is ordered by exhibitor and position: entries 0 to 3 are the four animals of 101, so 4
  // to 6 are 102-1 to 102-3.
  EXPECT_EQ(Cages()[5], "102-2:900");
  EXPECT_EQ(Cages()[6], "102-3:41ä");
}

// A cage that another animal holds is refused by its name with nothing of the form stored; the
// typed numbers stay for correction, and with a free letter they are taken over.
TEST_F(CatalogueWindowsTest, ManualWindowRefusesACageAnotherAnimalHolds) {
  // Form 101 stands in 11 to 14, form 102 in 21 to 23.
  Run("update AUSPOS set KEY3_KAEFIGNR = 10 + KEY1_POSNR + 10 * (KEY1_AUSNR - 101)");
  const Strings before = Cages();
  TFManuell window(Engine());
  In(window, [&] {
    driver.OnMessage("nicht gefunden", ui::mrOk);  // the fixture's breeds are not in the sample standard
    driver.Type(window.EdAusnr, "102");
    driver.Click(window.BtnOK);
    // 45 is free and below the highest cage, 61, so neither the clash message nor the warning
    // about a higher number is due for this row.
    window.SGrdAuspos.SetCells(7, 1, "45");
    window.SGrdAuspos.SetCells(7, 3, "11");
    driver.ExpectMessage("Käfig-Nummer 11 ist bereits vergeben");
    driver.Click(window.BtnUebernehmen);
    // Row 1 with the free 45 wasn't stored either: the clash in row 3 holds back the whole form.
    EXPECT_EQ(Cages(), before);
    EXPECT_EQ(window.EdAusnr.Text(), "102");
    EXPECT_EQ(window.SGrdAuspos.Cells(7, 3), "11");
    // Number and letter together make the cage, so 11a is free although 101-1 stands in 11.
    window.SGrdAuspos.SetCells(8, 3, "a");
    driver.Click(window.BtnUebernehmen);
    EXPECT_EQ(window.EdAusnr.Text(), "0");
  });
  EXPECT_EQ(Cages()[0], "101-1:11");
  EXPECT_EQ(Cages()[4], "102-1:45");
  EXPECT_EQ(Cages()[6], "102-3:11a");
}

// The cage cells as a user types them: each form's typing starts at row 1's "KäfigNr", after a
// take-over and after "Abbrechen" too, not in the cell where the last form ended.
TEST_F(CatalogueWindowsTest, ManualWindowStartsEachFormAtItsFirstCageCell) {
  Run("update AUSPOS set KEY3_KAEFIGNR = 800 + KEY1_POSNR where KEY1_AUSNR = 102");
  TFManuell window(Engine());
  ui::TStringGrid& grid = window.SGrdAuspos;
  // Loads form 102 and checks that the cursor stands in column 7 of row 1. The typing that follows
  // each load relies on this, as it selects no cell first.
  const auto load = [&] {
    driver.Type(window.EdAusnr, "102");
    driver.Click(window.BtnOK);
    EXPECT_EQ(std::make_pair(grid.Col(), grid.Row()), std::make_pair(7, 1));
  };
  In(window, [&] {
    driver.OnMessage("nicht gefunden", ui::mrOk);  // the fixture's breeds are not in the sample standard
    load();
    driver.SelectCell(grid, 8, 3);
    driver.Type(grid, "a");
    driver.Click(window.BtnUebernehmen);
    load();
    driver.Type(grid, "41");
    // Leaves the cursor away from the start before cancelling, so the next load has to bring it
    // back. The typed 41 is discarded with the form.
    driver.SelectCell(grid, 8, 2);
    driver.Click(window.BtnAbbruch);
    load();
    driver.Type(grid, "42");
    driver.Click(window.BtnUebernehmen);
  });
  // 42 comes from the third load. It reaches 102-1 only if the cursor was reset after "Abbrechen";
  // the letter for 102-3 was stored by the first take-over.
  EXPECT_EQ(Cages()[4], "102-1:42");
  EXPECT_EQ(Cages()[6], "102-3:803a");
}

// The note shown when the source selection is confirmed, six lines in all. The last two are each
// split over two literals that the compiler joins; a comma between the halves would make extra
// lines.
const Strings kTargetNote = {
    "Wählen Sie nun das Ziel aus. Wird nur eine Abteilung ausgewählt, wird die Auswahl in diese Abteilung verschoben",
    "Wird eine Gruppe, Rasse oder Farbe ausgewählt, muss die zugehörige Option:",
    "\"vor die / hinter die\" (Gruppe, Rasse oder Farbe) ebenfalls ausgewählt werden",
    "Danach klicken Sie auf \"Umstellen\"",
    "Laufende Plausibilitätsprüfungen weisen auf \"falsche Auswahlen\" hin so dass eigentlich kein ungewolltes "
    "Durcheinander entstehen kann.",
    "Ist trotzdem etwas durcheinander geraten, kann mit der Funktion \"Reihenfolge verändern rückgängig machen\" die "
    "Standardreihenfolge wieder hergestellt werden."};

// A breed placed behind another needs the next higher key, one placed before it the next lower.
// With 103-1 put on 999, the highest three-digit key, "dahinter" has no room while "davor" gives
// 998.
TEST_F(CatalogueWindowsTest, MovingAsksForAnOptionAfterARefusalAndForASelection) {
  Run("update AUSPOS set KEY2_RASSE = '999' where KEY1_AUSNR = 103");
  TFReihenfgKomfort window(Engine());
  In(window, [&] {
    ExpectNote(kTargetNote);
    // Confirmed without any source chosen: the note comes all the same, and only "Umstellen"
    // reports the missing selection.
    driver.Click(window.BtnAuswahlOK);
    driver.ClickCell(window.DBGridAbteilung, 0, 0);
    ExpectNote({"Es wurde nichts zum Umstellen ausgewählt"});
    driver.Click(window.BtnUmstellen);

    // Back to the first phase, so the next clicks choose a source again and not a target.
    driver.Click(window.BtnAbbruch);
    driver.ClickCell(window.DBGridAbteilung, 0, 0);  // department 1
    driver.ClickCell(window.DBGridGruppe, 0, 1);     // group 150: 105-1
    ExpectNote(kTargetNote);
    driver.Click(window.BtnAuswahlOK);
    driver.ClickCell(window.DBGridAbteilung, 0, 0);
    driver.ClickCell(window.DBGridGruppe, 0, 0);  // 030
    driver.ClickCell(window.DBGridRasse, 0, 1);   // 999
    ExpectNote({"Umstellen der Rasse nicht möglich, Schlüssel > 999 geht nicht"});
    driver.Click(window.RBRasse_dahinter);
    // The refused option is unticked but the chosen target stays, so "Umstellen" asks for an
    // option and "davor" can be picked without starting over.
    EXPECT_FALSE(window.RBRasse_dahinter.Checked());
    ExpectNote({"\"vor / hinter\" der jeweiligen Auswahl muss angegeben werden"});
    driver.Click(window.BtnUmstellen);
    driver.Click(window.RBRasse_davor);
    EXPECT_EQ(window.FRasseNach, "998");
    ExpectNote({"Die Umstellung ist erfolgt"});
    driver.Click(window.BtnUmstellen);
    EXPECT_EQ(window.LAnzeige.Caption(), "1");
  });
  // 105-1 takes group 030 from the target and breed 998 from the calculation, while its own colour
  // 001 is kept.
  EXPECT_EQ(Rows("select KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE from AUSPOS where KEY1_AUSNR = 105 and "
                 "KEY1_POSNR = 1")
                .at(0),
            (Strings{"1", "030", "998", "001"}));
}

// Placing a group before 001 would need a key below 1. Unlike the breed level, where only the
// option is unticked, this refusal throws away source and target.
TEST_F(CatalogueWindowsTest, MovingBeforeGroup001RefusesAndResets) {
  Run("update AUSPOS set KEY2_GRUPPE = '001' where KEY1_AUSNR = 105 and KEY1_POSNR = 1");
  TFReihenfgKomfort window(Engine());
  In(window, [&] {
    driver.ClickCell(window.DBGridAbteilung, 0, 1);  // department 2
    ExpectNote(kTargetNote);
    driver.Click(window.BtnAuswahlOK);
    driver.ClickCell(window.DBGridAbteilung, 0, 0);
    driver.ClickCell(window.DBGridGruppe, 0, 0);  // 001
    // Only the options of the level clicked last are open: with a group as target, breed options
    // make no sense yet.
    EXPECT_TRUE(window.RBGruppe_davor.Enabled());
    EXPECT_FALSE(window.RBRasse_davor.Enabled());
    ExpectNote({"Umstellen der Gruppe nicht möglich, Schlüssel < 1 geht nicht"});
    driver.Click(window.RBGruppe_davor);
    EXPECT_EQ(window.FPhase, 0) << "the group level's refusal resets the window";
    EXPECT_EQ(window.FAbtVon, "");
    EXPECT_FALSE(window.Pdavordahinter.Visible());
  });
}

TEST_F(CatalogueWindowsTest, RekeyingRefusesAnEmptyNewDepartment) {
  TFReihenfg window(Engine());
  In(window, [&] {
    driver.Type(window.EdAbtalt, "1");
    driver.Type(window.EdGruppealt, "030");
    driver.ExpectMessage("Abteilung muss erfasst werden");
    driver.Click(window.BtnUmstellen);
    EXPECT_EQ(window.ActiveControl(), &window.EdAbtneu);
    driver.Type(window.EdAbtneu, "1");
    driver.Type(window.EdGruppeneu, "029");
    driver.Click(window.BtnUmstellen);
    // Empty old breed and colour don't narrow the search: department 1, group 030 has six animals
    // of colour 012 and two of colour 013. 106-1 has the same group but no department, so it isn't
    // among the 8.
    EXPECT_EQ(window.LAnzeige.Caption(), "8");
    EXPECT_EQ(window.EdAbtalt.Text(), "");
    ExpectNote({"Wenn Tiere umgestellt wurden, muss neu katalogisiert werden"});
    driver.Click(window.BtnEnde);
  });
  EXPECT_EQ(Rows("select count(*) as N from AUSPOS where KEY2_GRUPPE = '029'").at(0).at(0), "8");
}

// Adds its own group, breed and colour under keys 991 to 993 in the breeds database, which the
// reset before each test doesn't touch, so the test has to delete them itself.
TEST_F(CatalogueWindowsTest, RekeyingShowsTheNamesOfTheTypedOldKeys) {
  // The longest names the columns hold, trimmed of the fixed width; an unknown key shows nothing.
  const std::string group = "Wassergeflügel Großrassen", breed = std::string(37, 'x') + "Ölb",
                    colour = "blau-gesäumt";
  const std::string department = rtl::TrimRight(Rows("select TEXT from ABTEILUNG where ABTNR = '1'").at(0).at(0));
  Engine().Execute(kw::kAliasBreeds, "insert into GRUPPE (GRUPPE_KEY1_GRUPPE, GRUPPE_TEXT_GRUPPE) values ('991', :t)",
                   {{"t", group}});
  Engine().Execute(kw::kAliasBreeds, "insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE) "
                            "values ('991', '992', :t)", {{"t", breed}});
  Engine().Execute(kw::kAliasBreeds, "insert into FARBE (FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE, "
                            "FARBE_TEXT_FARBE) values ('991', '992', '993', :t)", {{"t", colour}});
  TFReihenfg window(Engine());
  In(window, [&] {
    // Filled from department down to colour, since a breed is looked up within its group and a
    // colour within group and breed. Leaving a field is what fetches its name.
    for (const auto& [edit, text] : std::vector<std::pair<ui::TEdit*, std::string>>{
             {&window.EdAbtalt, "1"}, {&window.EdGruppealt, "991"}, {&window.EdRassealt, "992"},
             {&window.EdFarbealt, "993"}}) {
      driver.Type(*edit, text);
      driver.Leave(*edit);
    }
    EXPECT_EQ(window.EdAbtaltText.Text(), department);
    // Guards the comparison above: two empty texts would match as well.
    EXPECT_FALSE(department.empty());
    EXPECT_EQ(window.EdGruppealtText.Text(), group);
    EXPECT_EQ(window.EdRassealtText.Text(), breed);
    EXPECT_EQ(window.EdFarbealtText.Text(), colour);
    driver.Type(window.EdRassealt, "994");
    driver.Leave(window.EdRassealt);
    EXPECT_EQ(window.EdRassealtText.Text(), "");
    // Leaving the colour field puts the focus on "OK", so the first click on "Ende" from there
    // only leaves the field; the second one closes with the note.
    ASSERT_EQ(window.ActiveControl(), &window.EdFarbealt);
    driver.Click(window.BtnEnde);
    EXPECT_EQ(window.ActiveControl(), &window.BtnOK);
    EXPECT_TRUE(window.Showing());
    ExpectNote({"Wenn Tiere umgestellt wurden, muss neu katalogisiert werden"});
    driver.Click(window.BtnEnde);
    EXPECT_FALSE(window.Showing());
  });
  // These run even if the ASSERT inside the lambda fails, because it leaves only the lambda and
  // not the test.
  Engine().Execute(kw::kAliasBreeds, "delete from FARBE where FARBE_KEY1_GRUPPE = '991'");
  Engine().Execute(kw::kAliasBreeds, "delete from RASSE where RASSE_KEY1_GRUPPE = '991'");
  Engine().Execute(kw::kAliasBreeds, "delete from GRUPPE where GRUPPE_KEY1_GRUPPE = '991'");
}

// Shown twice with the flag changed in between, since the menu decides at each showing whether the
// run check is visible. The report host records the calls, so nothing needs a printer.
TEST_F(CatalogueWindowsTest, PostNumberingMenuShowsTheRunCheckInMakerModeOnly) {
  rpt::THeadlessReportHost host;
  TFMehrals3inFolge runs(Engine());
  TFKatalogNacharbeiten menu(Engine());
  TFTauschen swap(Engine());
  In(menu, [&] { EXPECT_FALSE(menu.GBMehrals.Visible()); });
  Run("update KONDA1 set POSERFKEY1 = 'J'");
  In(menu, [&] {
    EXPECT_TRUE(menu.GBMehrals.Visible());
    driver.Click(menu.BtnMehrals3inFolgeDruck);
    // The printer set-up must come before the print itself. The list is compared before the
    // preview is tried.
    EXPECT_EQ(host.Calls(), (Strings{"Druckereinrichtung QRMehrals3inFolge", "Druck QRMehrals3inFolge"}));
    Run("delete from AUSPOS");
    // With AUSPOS empty the preview stops at this message, while the swap window can still be
    // opened from the same menu.
    driver.ExpectMessage("keine Ausstellungsdaten vorhanden");
    driver.Click(menu.BtnMehralsdreiinFolgeVorschau);
    driver.ExpectWindow("TFTauschen", [&](ui::TForm&) { driver.Click(swap.BtnEnde); });
    driver.Click(menu.BtnTauschen);
  });
}

}  // namespace
}  // namespace kw
