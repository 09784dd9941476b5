/*
 * Drives the animal entry window through a headless UI driver against a test database, then
 * compares the AUSPOS rows and AUSKOPF totals left behind. A test sets the header's number and
 * sums, registers with ExpectWindow a script for the moment the modal window opens, and calls
 * ShowModal, which runs it. Messages and nested windows have to be expected before the click that
 * causes them. The fixture's header, window and driver are shared by all steps of a test, and
 * FailAt on the executor injects database failures, with 0 switching them off again.
 */
#include "app/entries/animal_window.h"

#include <gtest/gtest.h>

#include "app/core/main_window.h"
#include "app/core/message_box.h"
#include "app/entries/email_window.h"
#include "app/entries/entries_test_support.h"
#include "app/masterdata/email_settings_store.h"
#include "app/masterdata/breed_search.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

class AnimalWindowTest : public kwtest::TEntriesSuite {
 protected:
  // The header form is never shown here. Its public fields are filled directly, because the entry
  // window takes exhibitor, department numbers and fees from the header it was constructed with.
  void SetUp() override {
    header.FGebuehren = Fees();
    header.FAbtNr = {"1", "2", "3", "4", "5", "6", "0", "0", "0"};
    header.EdAbtNr.SetText("1");
    header.FName = "Huhn";
    header.FVorname = "Hanna";
    colour = Colour();
  }
  void TearDown() override {
    // Problems the driver recorded while a script ran become a test failure here, with their texts
    // printed, before the base class tears down.
    EXPECT_TRUE(driver.Failures().empty()) << ::testing::PrintToString(driver.Failures());
    kwtest::TEntriesSuite::TearDown();
  }
  // Takes over a number of animals of one breed and colour under a sex code. The fields are set
  // directly instead of typed, so the button is enabled by hand and the click does not depend on
  // what earlier steps left. It returns after the click, so a message or window the click raises
  // must already be expected.
  void TakeOver(const std::string& code, const std::string& count) {
    window.EdSuchGruppe.SetText("030");
    window.EdSuchRasse.SetText("010");
    window.EdSuchFarbe.SetText(colour);
    window.EdSpalte.SetText(code);
    window.EdAnzahl.SetText(count);
    window.BtnUebernehmen.SetEnabled(true);
    driver.Click(window.BtnUebernehmen);
  }

  // Members are built in this order and destroyed in reverse: the driver exists before any form,
  // and the header outlives the window that holds a reference to it.
  ui::THeadlessDriver driver;
  TFNR box;
  TFAuskopf header{Executor()};
  TFAuspos window{Executor(), header};
  std::string colour;
};

// Three animals are taken over, one is deleted and one changes its sex column. Two remain at 3,00
// each, so the computed sum is 41,50 + 6,00 = 47,50 against 50,00 on the sheet, which gives the
// reported difference of 2,50.
TEST_F(AnimalWindowTest, TakeOverDeleteRenumberAndTheCrossCheck) {
  Run("insert into AUSKOPF (AUSNR, NAME, STANDGELD) values (801, 'Huhn', 50)");
  header.FAusnr = 801;
  header.FSummeLautBogen = 50;
  header.FSummeErrechnet = 41.5f;  // the header's part: 6.00 of cage fees are missing for 47.50
  driver.ExpectWindow("TFAuspos", [&](ui::TForm&) {
    TakeOver("1", "3");
    EXPECT_EQ(window.SGrdAuspos.Cells(kSign1, 3), "X");
    // A failed take-over leaves neither rows nor grid lines.
    Executor().FailAt(2);
    driver.ExpectMessage("Die Positionen konnten nicht gespeichert werden");
    TakeOver("V", "2");
    // Without this the injected failure could also hit the saving pass behind "Fertig".
    Executor().FailAt(0);
    EXPECT_EQ(window.SGrdAuspos.Cells(kPos, 4), "");
    // "L" on row 2, the X of row 3 moved from "1,0j" to "0,1a".
    window.SGrdAuspos.SetCells(kLkz, 2, "L");
    window.SGrdAuspos.SetCells(kSign1, 3, "");
    window.SGrdAuspos.SetCells(kSign4, 3, "x");
    driver.ExpectMessage("Differenz beim Standgeld: 2,50 €");
    driver.Click(window.BtnFertig);
  });
  window.ShowModal();
  // Row 2 is gone and row 3 has moved up to number 2. Its sex is 4 because the mark now stands in
  // kSign4, where a small "x" counts as well, and KEY2_FOLGE comes out as ten times the new
  // position.
  EXPECT_EQ(Rows("select KEY1_POSNR, KEY2_GESCHLECHT, KEY2_FOLGE from AUSPOS where KEY1_AUSNR = "
                 "801 order by "
                 "KEY1_POSNR"),
            (std::vector<TSqlRow>{{"1", "1", "10"}, {"2", "4", "20"}}));
  // STANDGELD_POS holds the animals' own part, 2 x 3,00, while STANDGELD_ERR adds the header's
  // 41,50 to it.
  EXPECT_EQ(Rows("select STANDGELD_POS, STANDGELD_ERR from AUSKOPF where AUSNR = 801"),
            (std::vector<TSqlRow>{{"6", "47,5"}}));
}

// With an e-mail address the finishing pass ends in the e-mail window; closing that window
// does not finish the form a second time (which wrote the emptied grid's total of 0).
TEST_F(AnimalWindowTest, FinishingWithAnEMailAddressRunsOnce) {
  Run("insert into AUSKOPF (AUSNR, NAME, VORNAME, EMAIL, STANDGELD) values (809, 'Huhn', 'Hanna', "
      "'hanna@example.org', 20)");
  // The settings are written with a cipher on the same key file that the e-mail form is pointed to
  // below; both have to agree before the form is shown.
  kwtest::ScopedTempFolder keys("kwkeys-");
  TSmtpPasswordCipher cipher(keys.Path() + "/smtp.key");
  TEmailSettingsStore(Folder().databases.Executor(), cipher).Write({"smtp.example.org", "al@example.org", {}, 587});
  TFEMailErzeugen email(Executor());
  email.FSchluesseldatei = keys.Path() + "/smtp.key";
  window.FEMail = "hanna@example.org";
  // Called from within the finishing pass. ShowModal blocks here, so the pass continues only after
  // the e-mail window has been closed.
  window.ShowEMail = [&](int ausnr, const std::string& address) {
    email.EdAusnr.SetText(std::to_string(ausnr));
    email.EdEmpfaenger.SetText(address);
    email.ShowModal();
  };
  header.FAusnr = 809;
  header.FSummeLautBogen = 20;
  header.FSummeErrechnet = 0;
  // Filled by the nested script and checked after both windows have closed, when the attachment
  // text may no longer be on display.
  std::string standgeld_tiere;
  driver.ExpectWindow("TFAuspos", [&](ui::TForm&) {
    TakeOver("1", "2");
    // 20,00 on the sheet less 2 x 3,00 for the animals.
    driver.ExpectMessage("Differenz beim Standgeld: 14,00 €");
    driver.ExpectWindow("TFEMailErzeugen", [&](ui::TForm&) {
      driver.Click(email.BtnAnhang);
      for (int i = 0; i < email.MAnhang.Lines().Count(); ++i)
        if (email.MAnhang.Lines()[i].find("Standgeld Tiere:") != std::string::npos)
          standgeld_tiere = email.MAnhang.Lines()[i];
      driver.Click(email.BtnEnde);
    });
    driver.Click(window.BtnFertig);
  });
  window.ShowModal();
  EXPECT_FALSE(window.Showing());
  // Exactly one message shows that finishing ran once, as a second pass would have reported a
  // difference again.
  EXPECT_EQ(driver.MessageTexts(), (std::vector<std::string>{"Differenz beim Standgeld: 14,00 €"}));
  EXPECT_TRUE(driver.PendingExpectations().empty());
  // A second pass over the emptied grid would have replaced the 6 with 0.
  EXPECT_EQ(Rows("select STANDGELD_POS, STANDGELD_ERR from AUSKOPF where AUSNR = 809"),
            (std::vector<TSqlRow>{{"6", "6"}}));
  EXPECT_NE(standgeld_tiere.find("6,00"), std::string::npos) << standgeld_tiere;
}

// One animal at 3,00 matches the sheet's 3,00, so the last click closes without a difference
// message. The two clicks before it are refused, first by the price check and then by the
// database.
TEST_F(AnimalWindowTest, ARefusedCheckKeepsTheWindowOpenOnTheCell) {
  Run("insert into AUSKOPF (AUSNR, NAME, STANDGELD) values (802, 'Huhn', 3)");
  header.FAusnr = 802;
  header.FSummeLautBogen = 3;
  header.FSummeErrechnet = 0;
  driver.ExpectWindow("TFAuspos", [&](ui::TForm&) {
    TakeOver("2", "1");
    window.SGrdAuspos.SetCells(kVkPreis, 1, "12,5");
    driver.ExpectMessage("Verkaufs-Preis in Zeile 1 ist verkehrt, Kommastellen sind nicht erlaubt");
    driver.Click(window.BtnFertig);
    EXPECT_TRUE(window.Showing());
    // The refusal also moves the grid to the offending column, so the user can correct the cell at
    // once.
    EXPECT_EQ(window.SGrdAuspos.Col(), kVkPreis);
    window.SGrdAuspos.SetCells(kVkPreis, 1, "12");
    // A failed saving pass is shown, writes no totals and keeps the window open.
    Executor().FailAt(1);
    driver.ExpectMessage("Die Tierdaten konnten nicht gespeichert werden");
    driver.Click(window.BtnFertig);
    EXPECT_TRUE(window.Showing());
    // The column is still empty as inserted: totals are not written when the saving of the animals
    // fails.
    EXPECT_EQ(Rows("select STANDGELD_ERR from AUSKOPF where AUSNR = 802"),
              (std::vector<TSqlRow>{{""}}));
    Executor().FailAt(0);
    driver.Click(window.BtnFertig);
  });
  window.ShowModal();
  EXPECT_EQ(Rows("select VK_PREIS from AUSPOS where KEY1_AUSNR = 802"),
            (std::vector<TSqlRow>{{"12"}}));
}

// Each form starts on the grid's first row, as the form before was left on another cell (form 2
// opened at row 6's "Vk-Preis").
TEST_F(AnimalWindowTest, EachFormStartsOnTheGridsFirstRow) {
  Run("insert into AUSKOPF (AUSNR, NAME, STANDGELD) values (815, 'Huhn', 0)");
  Run("insert into AUSKOPF (AUSNR, NAME, STANDGELD) values (816, 'Huhn', 0)");
  header.FSummeLautBogen = 0;
  std::vector<std::pair<int, int>> cells;
  for (int ausnr : {815, 816}) {
    header.FAusnr = ausnr;
    header.FSummeErrechnet = 0;
    driver.ExpectWindow("TFAuspos", [&](ui::TForm&) {
      cells.emplace_back(window.SGrdAuspos.Col(), window.SGrdAuspos.Row());
      // Leaves the grid far from its start. The same window object is shown again in the next
      // round, so a position that was not reset would appear in the second entry of cells.
      driver.SelectCell(window.SGrdAuspos, kVkPreis, 6);
      driver.Click(window.BtnFertig);
    });
    window.ShowModal();
  }
  // Pairs are column and row; row 0 holds the headings, so the first data row is 1.
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}}));
}

// Two workplaces take animals over into one form at the same moment (3 and 2 of them), and the
// one that took over first finishes last, with a grid that does not show the other's animals:
// every position has a number of its own, and the form's cage fees are those of its animals.
TEST_F(AnimalWindowTest, TwoWorkplacesAddingAnimalsToOneFormGiveEachItsOwnPosition) {
  Run("insert into AUSKOPF (AUSNR, NAME, STANDGELD) values (810, 'Huhn', 15)");
  header.FAusnr = 810;
  header.FSummeLautBogen = 15;
  header.FSummeErrechnet = 0;
  // Builds the script of one workplace. The calls to meet line both workplaces up: before taking
  // over, after it, and once the later one has finished. The result is 0 when the window has
  // closed and 1 when it is still open.
  const auto enter = [this](int count) {
    return [this, count](const std::function<void()>& meet) {
      driver.ExpectWindow("TFAuspos", [&](ui::TForm&) {
        meet();
        TakeOver("1", std::to_string(count));
        // Tells which workplace took over first. Its grid holds just its own animals, so the row
        // after them is empty; the later one also shows those stored before. If 3 came first, row
        // 4 is empty there, while the workplace adding 2 finds row 3 filled.
        const bool first = window.SGrdAuspos.Cells(kPos, count + 1).empty();
        meet();
        // The later workplace finishes while the first waits at the next meeting point, so the
        // first one saves last, with the shorter grid.
        if (!first) driver.Click(window.BtnFertig);
        meet();
        if (first) driver.Click(window.BtnFertig);
      });
      window.ShowModal();
      return window.Showing() ? 1 : 0;
    };
  };
  EXPECT_EQ(RunAsWorkplaces({enter(3), enter(2)}), (std::vector<int>{0, 0}));
  EXPECT_EQ(Column("select KEY1_POSNR from AUSPOS where KEY1_AUSNR = 810 order by KEY1_POSNR"),
            (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  // Five animals at 3,00 each. The sheet also says 15, so neither workplace has a difference to
  // report.
  EXPECT_EQ(Value("select sum(STANDGELD) from AUSPOS where KEY1_AUSNR = 810"), "15");
  EXPECT_EQ(Rows("select STANDGELD_POS, STANDGELD_ERR from AUSKOPF where AUSNR = 810"),
            (std::vector<TSqlRow>{{"15", "15"}}));
}

TEST_F(AnimalWindowTest, TypedCodesAndWhatTakesNothingOver) {
  Run("insert into AUSKOPF (AUSNR, NAME, STANDGELD) values (803, 'Huhn', 3)");
  header.FAusnr = 803;
  header.FSummeLautBogen = 3;
  header.FSummeErrechnet = 0;
  driver.ExpectWindow("TFAuspos", [&](ui::TForm&) {
    // A single "Z" in the breed name is completed to the prefix "Zwerg-".
    driver.Type(window.EdSuchRasse_Text, "Z");
    EXPECT_EQ(window.EdSuchRasse_Text.Text(), "Zwerg-");
    window.EdSuchGruppe.SetText("030");
    window.EdSuchRasse.SetText("010");
    window.EdSuchFarbe.SetText(colour);
    // "3" moves on to the count, "2" to "Übernehmen".
    driver.Type(window.EdSpalte, "3");
    EXPECT_EQ(window.EdSpalte.Text(), "3");
    EXPECT_EQ(window.ActiveControl(), &window.EdAnzahl);
    driver.Type(window.EdAnzahl, "2");
    EXPECT_EQ(window.ActiveControl(), &window.BtnUebernehmen);
    driver.Click(window.BtnUebernehmen);
    // Two animals under code 3 fill rows 1 and 2, each marked in the third sign column.
    EXPECT_EQ(window.SGrdAuspos.Cells(kSign3, 2), "X");
    // An unknown colour takes nothing over.
    window.EdSuchFarbe.SetText("999");
    window.EdSpalte.SetText("1");
    window.EdAnzahl.SetText("1");
    window.BtnUebernehmen.SetEnabled(true);
    driver.ExpectMessage("Farbe nicht gefunden");
    driver.Click(window.BtnUebernehmen);
    EXPECT_EQ(window.SGrdAuspos.Cells(kPos, 3), "");
    // A batch past the grid's last row is refused whole.
    for (int r = 3; r <= kPositionGridRows - 1; ++r) window.SGrdAuspos.SetCells(kPos, r, "x");
    // Rows 3 up to the last but one are now occupied, which leaves one free row for a batch of
    // two.
    window.EdSuchFarbe.SetText(colour);
    window.EdSpalte.SetText("1");
    window.EdAnzahl.SetText("2");
    // The refusal comes as the TFNR box rather than a plain message, so its OK button has to be
    // pressed by a script.
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.Click(window.BtnUebernehmen);
    EXPECT_EQ(window.SGrdAuspos.Cells(kPos, kPositionGridRows), "");
    // The filler marks belong to no stored animal and must be gone before finishing reads the
    // grid.
    for (int r = 3; r <= kPositionGridRows - 1; ++r) window.SGrdAuspos.SetCells(kPos, r, "");
    // A wrong code.
    window.EdSpalte.SetText("Q");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.Click(window.BtnUebernehmen);
    // Only the two animals of the first batch count: 3,00 on the sheet less 2 x 3,00 is -3,00.
    driver.ExpectMessage("Differenz beim Standgeld: -3,00 €");
    driver.Click(window.BtnFertig);
  });
  window.ShowModal();
  EXPECT_EQ(Rows("select KEY1_POSNR, KEY2_GESCHLECHT from AUSPOS where KEY1_AUSNR = 803 order by "
                 "KEY1_POSNR"),
            (std::vector<TSqlRow>{{"1", "3"}, {"2", "3"}}));
}

TEST_F(AnimalWindowTest, MakerModeTypesTheKeysAndEachFullKeyMovesOn) {
  // Maker mode is switched on by the main window's FPosErfKey1 being "J", so that window must
  // exist and be set before the entry window is shown.
  TFVeradirad main{Folder().databases};
  main.FPosErfKey1 = "J";
  Run("insert into AUSKOPF (AUSNR, NAME, STANDGELD) values (805, 'Huhn', 0)");
  header.FAusnr = 805;
  header.FSummeLautBogen = 3;  // one cage
  header.FSummeErrechnet = 0;
  driver.ExpectWindow("TFAuspos", [&](ui::TForm&) {
    EXPECT_TRUE(window.EdSuchGruppe.Visible());
    driver.TypeKeys(window.EdSuchGruppe, "0");
    EXPECT_TRUE(window.BtnDirektSuchen.Enabled());  // every key in the group field
    // Takes the trial "0" out again, so the full keys are typed into an empty group field.
    driver.PressKey(window, ui::VK_BACK);
    kwtest::TypeBreedKeys(driver, window, colour);
    EXPECT_EQ(window.ActiveControl(), &window.EdSpalte);
    EXPECT_FALSE(window.EdSuchRasse_Text.Text().empty());
    driver.TypeKeys(window.EdSpalte, "1");
    driver.TypeKeys(window.EdAnzahl, "1");
    driver.Enter(window);
    EXPECT_EQ(window.SGrdAuspos.Cells(kPos, 1), "1");
    // The shortcut keys send the focus back to the keys typed: "F" to the colour, "R" to the
    // breed, "/" to the group, emptying what follows.
    struct Case {
      const char* key;
      ui::TEdit* focus;
      bool group_kept, breed_kept;
    } cases[] = {{"F", &window.EdSuchFarbe, true, true},
                 {"*", &window.EdSuchRasse, true, false},
                 {"/", &window.EdSuchGruppe, false, false}};
    // The keys are filled in again for each case, because the case before has emptied some of
    // them. The shortcut is typed into the sex code field, where the focus would be after a
    // search.
    for (const Case& c : cases) {
      window.EdSuchGruppe.SetText("030");
      window.EdSuchRasse.SetText("010");
      window.EdSuchFarbe.SetText(colour);
      driver.TypeKeys(window.EdSpalte, c.key);
      EXPECT_EQ(window.ActiveControl(), c.focus) << c.key;
      EXPECT_EQ(window.EdSuchFarbe.Text(), "") << c.key;
      EXPECT_EQ(window.EdSuchRasse.Text().empty(), !c.breed_kept) << c.key;
      EXPECT_EQ(window.EdSuchGruppe.Text().empty(), !c.group_kept) << c.key;
    }
    // An empty group hands the search back to the breed name.
    driver.Leave(window.EdSuchGruppe);
    // The last case emptied the group, so leaving it swaps the two search buttons: by name is
    // possible again, by key is not.
    EXPECT_TRUE(window.BtnRasseSuchen.Enabled());
    EXPECT_FALSE(window.BtnDirektSuchen.Enabled());
    // The one animal costs 3,00, which equals the sheet, so no message is expected here.
    driver.Click(window.BtnFertig);
  });
  window.ShowModal();
  EXPECT_EQ(Rows("select GRUPPE, RASSE, KEY2_GESCHLECHT from AUSPOS where KEY1_AUSNR = 805"),
            (std::vector<TSqlRow>{{"030", "010", "1"}}));
}

TEST_F(AnimalWindowTest, OnePreferredBreedOpensItsColoursAtOnce) {
  // With one row in KONDA3 there is nothing to choose from, so the window fills in the breed and
  // goes straight on to its colours.
  Run("insert into KONDA3 (K3GRUPPE, K3RASSE, K3RASSETEXT) values ('030', '010', 'Italiener')");
  TFFarbsuch farbsuch;
  header.FAusnr = 804;
  // These checks already see the colour handed back by the colour window, so that window's script,
  // registered below, has run before this one.
  driver.ExpectWindow("TFAuspos", [&](ui::TForm&) {
    EXPECT_EQ(window.EdSuchRasse_Text.Text(), "Italiener");
    EXPECT_EQ(window.EdSuchFarbe.Text(), colour);
    EXPECT_EQ(window.ActiveControl(), &window.EdSpalte);
    driver.Click(window.BtnFertig);
  });
  driver.ExpectWindow("TFFarbsuch", [&](ui::TForm&) {
    EXPECT_EQ(farbsuch.FGruppe, "030");
    farbsuch.FFarbe = colour;
    farbsuch.Close();
  });
  window.ShowModal();
  // Empties the table again, so that a window opened later on the same data does not start with a
  // preselected breed.
  Run("delete from KONDA3");
}

}  // namespace
}  // namespace kw
