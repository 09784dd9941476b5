/*
 * Drives the breed copy window without a screen and compares what the store holds with what the
 * grid shows. Every test starts from one stored breed with five colours, 010 to 050, and the
 * window tests that need it choose it through the pick list. An expected box is announced to the
 * driver before the click that raises it, because that click runs the handler which shows it.
 * Injected engine failures show that a save or a copy leaves nothing half done.
 */
#include "app/masterdata/breed_tools.h"

#include <gtest/gtest.h>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/masterdata/breed_search.h"
#include "app/masterdata/breed_test_support.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

using Lines = std::vector<std::string>;

class BreedToolsTest : public kwtest::TBreedWindowSuite {
 protected:
  // The keys run from 010 for i = 0 to 050 for i = 4. The letters A to E in the names show a
  // colour's original place once it has moved.
  void SetUp() override {
    store.SaveBreed({"051", "900", "Testkröpfer", "", "045", ""});
    const char* names[] = {"A-weiß", "B-schwarz", "C-blau", "D-rot", "E-gelb"};
    for (int i = 0; i < 5; ++i) store.SaveColour({"051", "900", ThreeDigitKey((i + 1) * 10), names[i], ""});
  }
  void TearDown() override {
    store.DeleteBreed("051", "900");
    kwtest::TBreedWindowSuite::TearDown();
  }
  void InTools(const std::function<void()>& act) { In(tools, act); }
  // Chooses the breed through the pick list, by its full name.
  void Choose(const std::string& name) {
    driver.Type(tools.EdSuchRasse_Text, name);
    driver.ExpectWindow("TFRassuch", [this](ui::TForm&) { driver.Enter(rassuch); });
    driver.Click(tools.BtnRasseSuchen);
  }
  Lines Stored(const std::string& group = "051", const std::string& breed = "900") {
    Lines rows;
    for (const TColour& c : store.Colours(group, breed)) rows.push_back(c.colour + " " + c.name);
    return rows;
  }
  // Rows without a name are skipped, so blank rows and a key left beside an emptied name do not
  // count. A named row without a key still appears, as a space and the name.
  Lines GridKeys() {
    Lines keys;
    for (const TColourRow& r : tools.GridRows())
      if (!r.name.empty()) keys.push_back(r.key + " " + r.name);
    return keys;
  }

  TBreedStore store{Executor()};
  TFFn fn;
  TFRassuch rassuch;
  TFRasse tools{Executor()};
};

const Lines kOriginal = {"010 A-weiß", "020 B-schwarz", "030 C-blau", "040 D-rot", "050 E-gelb"};

TEST_F(BreedToolsTest, ReorderWithStepTenThenStepOne) {
  InTools([&] {
    EXPECT_FALSE(tools.BtnErzeugen.Enabled());
    Choose("Testkröpfer");
    EXPECT_EQ(tools.EdRasse.Text() + " " + tools.EdGruppeText.Text() + " " + tools.EdKaefiggroesse.Text(),
              "900 Formentauben 045");
    EXPECT_EQ(GridKeys(), kOriginal);
    EXPECT_TRUE(tools.BtnSpeichern.Enabled());
    tools.SGrdFarbe.MoveRow(5, 1);  // E-gelb dragged to the top: every key is cleared
    EXPECT_EQ(tools.GridRows()[0].key, "");
    driver.Click(tools.BtnErzeugen);
    EXPECT_EQ(GridKeys(), (Lines{"010 E-gelb", "020 A-weiß", "030 B-schwarz", "040 C-blau", "050 D-rot"}));
    EXPECT_EQ(Stored(), kOriginal);  // nothing written before "Speichern"
    ExpectNote({"die Farbbezeichnungen wurden neu gespeichert"});
    driver.Click(tools.BtnSpeichern);
    EXPECT_EQ(Stored(), (Lines{"010 E-gelb", "020 A-weiß", "030 B-schwarz", "040 C-blau", "050 D-rot"}));
    EXPECT_EQ(tools.EdRasse.Text(), "");  // reset

    Choose("Testkröpfer");
    driver.Type(tools.EdSchritt, "1");
    driver.Leave(tools.EdSchritt);
    // The saved order now starts with E-gelb, so moving row 1 to row 5 restores A to E. Step 1
    // then gives 001 to 005, and the exact list compared at the end also shows that no row stays
    // behind under an old key such as 010.
    tools.SGrdFarbe.MoveRow(1, 5);
    driver.Click(tools.BtnErzeugen);
    ExpectNote({"die Farbbezeichnungen wurden neu gespeichert"});
    driver.Click(tools.BtnSpeichern);
    driver.Click(tools.BtnEnde);
  });
  EXPECT_EQ(Stored(), (Lines{"001 A-weiß", "002 B-schwarz", "003 C-blau", "004 D-rot", "005 E-gelb"}));
}

TEST_F(BreedToolsTest, StoredColoursSurviveAbortAndFailure) {
  InTools([&] {
    // Aborted between "erzeugen" and "Speichern".
    Choose("Testkröpfer");
    tools.SGrdFarbe.MoveRow(5, 1);
    driver.Click(tools.BtnErzeugen);
    driver.Click(tools.BtnAllesAbbrechen);
    EXPECT_EQ(Stored(), kOriginal);
    // Keys cleared but not made again: saving would lose the rows, so it is refused.
    Choose("Testkröpfer");
    driver.Click(tools.BtnSchluesselLoeschen);
    // Clearing the keys leaves the names, so row 1 is already a named colour without a three-digit
    // key. The refusal keeps the grid, which lets the next step number it again without choosing
    // the breed anew.
    ExpectNote({"Farbschlüssel ist nicht 3-stellig in Zeile 1"});
    driver.Click(tools.BtnSpeichern);
    EXPECT_EQ(Stored(), kOriginal);
    // The engine fails after the old colours are deleted: the old colours stay, the grid too.
    driver.Click(tools.BtnErzeugen);
    Executor().FailAt(3);
    driver.ExpectMessage("injected engine failure");
    driver.Click(tools.BtnSpeichern);
    EXPECT_EQ(Stored(), kOriginal);
    // Numbering the unmoved rows with step 10 gives 010 to 050 again, so the grid equals the
    // original list only if the failed save did not empty it.
    EXPECT_EQ(GridKeys(), kOriginal);
    // 0 switches the injected failure off. The reorder that follows is given up through "Ende",
    // the other way to leave numbered but unsaved keys.
    Executor().FailAt(0);
    tools.SGrdFarbe.MoveRow(5, 1);
    driver.Click(tools.BtnErzeugen);
    driver.Click(tools.BtnEnde);
  });
  EXPECT_EQ(Stored(), kOriginal);
}

TEST_F(BreedToolsTest, StepFieldTakesOneToTen) {
  InTools([&] {
    EXPECT_EQ(tools.EdSchritt.Text(), "10");
    driver.Type(tools.EdSchritt, "0");
    ExpectNote({"Es ist nur ein Wert zwischen 1 und 10 erlaubt"});
    driver.Leave(tools.EdSchritt);
    EXPECT_EQ(tools.ActiveControl(), &tools.EdSchritt);
    // No number: refused once, as no number, not also as out of range.
    driver.Type(tools.EdSchritt, "x");
    driver.ExpectMessage("'x' ist kein gültiger Integerwert");
    driver.Leave(tools.EdSchritt);
    // The refused text has given way to 0, which is itself out of range, yet only one message is
    // expected for this leave.
    EXPECT_EQ(tools.EdSchritt.Text(), "0");
    EXPECT_EQ(tools.ActiveControl(), &tools.EdSchritt);
    driver.Type(tools.EdSchritt, "11");
    ExpectNote({"Es ist nur ein Wert zwischen 1 und 10 erlaubt"});
    driver.Leave(tools.EdSchritt);
    driver.Type(tools.EdSchritt, "5");
    driver.Leave(tools.EdSchritt);
    driver.Click(tools.BtnEnde);
  });
}

TEST_F(BreedToolsTest, CopyIsAllOrNothing) {
  InTools([&] {
    driver.Type(tools.EdKopieRasse, "901");
    EXPECT_FALSE(tools.BtnKopieren.Enabled());  // nothing chosen to copy
    Choose("Testkröpfer");
    // Only the search text changes here. The chosen breed stays, so the copy below still takes its
    // group and cage size from breed 900.
    driver.Type(tools.EdSuchRasse_Text, "Z");
    EXPECT_EQ(tools.EdSuchRasse_Text.Text(), "Zwerg-");
    driver.Type(tools.EdKopieRasse, "901");
    EXPECT_EQ(tools.EdKopieGruppe.Text() + " " + tools.EdKopieGruppeText.Text() + " " + tools.EdKopieKaefiggroesse.Text(),
              "051 Formentauben 045");
    EXPECT_TRUE(tools.BtnKopieren.Enabled());
    ExpectNote({"Bitte den gewünschten Rassenamen eingeben"});
    driver.Click(tools.BtnKopieren);
    driver.Type(tools.EdKopieRasse_Text, "Kopie-Kröpfer");
    EXPECT_FALSE(tools.BtnSpeichern.Enabled());
    EXPECT_FALSE(tools.BtnRasseLoeschen.Enabled());
    driver.Type(tools.EdKopieKaefiggroesse, "45");
    ExpectNote({"Käfig-Größe muss 3-stellig sein - evtl. führende Null eingeben"});
    driver.Click(tools.BtnKopieren);
    driver.Type(tools.EdKopieKaefiggroesse, "045");
    // The engine fails at the fourth colour: nothing of the copy stays.
    Executor().FailAt(4);
    ExpectNote({"Fehler beim Kopieren", "Error inserting record: injected engine failure"});
    driver.Click(tools.BtnKopieren);
    EXPECT_TRUE(Stored("051", "901").empty());
    EXPECT_FALSE(store.FindBreed("051", "901"));
    // A refused input leaves the fields to be corrected, but a failed write empties the window, so
    // the breed must be chosen again before the next copy.
    EXPECT_EQ(tools.EdKopieRasse.Text(), "");  // reset

    Executor().FailAt(0);
    Choose("Testkröpfer");
    driver.Type(tools.EdKopieRasse, "901");
    driver.Type(tools.EdKopieRasse_Text, "Kopie-Kröpfer");
    driver.Click(tools.BtnKopieren);
    EXPECT_EQ(Stored("051", "901"), kOriginal);
    EXPECT_EQ(store.FindBreed("051", "901")->name, "Kopie-Kröpfer");
    // Copying onto a breed that exists is refused by its key and changes nothing.
    Choose("Testkröpfer");
    driver.Type(tools.EdKopieRasse, "901");
    driver.Type(tools.EdKopieRasse_Text, "noch eine Kopie");
    driver.ExpectWindow("TFNR", [this](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], "Fehler beim Kopieren");
      driver.Enter(box);
    });
    driver.Click(tools.BtnKopieren);
    EXPECT_EQ(store.FindBreed("051", "901")->name, "Kopie-Kröpfer");
    // "Rasse löschen" asks first and deletes the whole breed.
    Choose("Kopie-Kröpfer");
    driver.ExpectMessage("komplette Rasse wirklich löschen?", ui::mrCancel);
    driver.Click(tools.BtnRasseLoeschen);
    EXPECT_TRUE(store.FindBreed("051", "901"));
    Choose("Kopie-Kröpfer");
    driver.ExpectMessage("komplette Rasse wirklich löschen?", ui::mrOk);
    driver.Click(tools.BtnRasseLoeschen);
    driver.Click(tools.BtnEnde);
  });
  EXPECT_FALSE(store.FindBreed("051", "901"));
  EXPECT_TRUE(Stored("051", "901").empty());
}

TEST_F(BreedToolsTest, RemarksMoveWithTheirColoursAndNamelessRowsAreDropped) {
  store.SaveColour({"051", "900", "020", "B-schwarz", "selten"});
  store.SaveColour({"051", "900", "050", "E-gelb", "neu"});
  // A missing colour gives its own marker, while a colour without a remark gives its name and a
  // bare colon, so the two cannot be confused.
  const auto remark = [&](const std::string& key) {
    const auto colour = store.FindColour("051", "900", key);
    return colour ? colour->name + ":" + colour->remark : std::string("<none>");
  };
  InTools([&] {
    // Saved without a reorder: every remark stays.
    Choose("Testkröpfer");
    ExpectNote({"die Farbbezeichnungen wurden neu gespeichert"});
    driver.Click(tools.BtnSpeichern);
    EXPECT_EQ(remark("020"), "B-schwarz:selten");
    EXPECT_EQ(remark("050"), "E-gelb:neu");
    // Reordered: the remarks go to the colours' new keys.
    Choose("Testkröpfer");
    tools.SGrdFarbe.MoveRow(5, 1);
    driver.Click(tools.BtnErzeugen);
    ExpectNote({"die Farbbezeichnungen wurden neu gespeichert"});
    driver.Click(tools.BtnSpeichern);
    EXPECT_EQ(remark("010"), "E-gelb:neu");
    EXPECT_EQ(remark("030"), "B-schwarz:selten");
    // Key 020 belonged to B-schwarz and its remark before the move. An empty remark under A-weiß
    // shows that a remark follows its colour and does not stay with the key.
    EXPECT_EQ(remark("020"), "A-weiß:");
    // A colour whose name was cleared is not stored without a name.
    Choose("Testkröpfer");
    // Column 1 holds the name, and row 4 is C-blau since the last reorder. Its key 040 disappears
    // on saving while D-rot keeps 050, as saving does not renumber.
    tools.SGrdFarbe.SetCells(1, 4, "");
    ExpectNote({"die Farbbezeichnungen wurden neu gespeichert"});
    driver.Click(tools.BtnSpeichern);
    EXPECT_EQ(Stored(), (Lines{"010 E-gelb", "020 A-weiß", "030 B-schwarz", "050 D-rot"}));
    driver.Click(tools.BtnEnde);
  });
}

TEST_F(BreedToolsTest, CopyRefusesAGroupThatDoesNotExist) {
  // The store is called directly, without the window. The source breed exists, so the target's
  // group 999 is what gets refused, and neither a breed row nor a colour may be left under it.
  EXPECT_THROW(store.CopyBreed({"051", "900", "", "", "", ""}, {"999", "901", "Kopie", "", "045", ""}), rtl::Exception);
  EXPECT_FALSE(store.FindBreed("999", "901"));
  EXPECT_TRUE(Stored("999", "901").empty());
}

TEST_F(BreedToolsTest, MoreColoursThanTheGridsRowsAreAllKept) {
  // Adds 125 colours to the five. Their keys run from 130 for i = 6 to 750 for i = 130, so they
  // have three digits, never repeat and sort behind 050.
  for (int i = 6; i <= 130; ++i) store.SaveColour({"051", "900", ThreeDigitKey(i * 5 + 100), "F" + std::to_string(i), ""});
  InTools([&] {
    Choose("Testkröpfer");
    EXPECT_EQ(GridKeys().size(), 130u);
    // So many rows need a small step: 10 would give the last row 1300, which no longer fits into
    // three digits.
    driver.Type(tools.EdSchritt, "1");
    driver.Leave(tools.EdSchritt);
    tools.SGrdFarbe.MoveRow(130, 1);
    driver.Click(tools.BtnErzeugen);
    ExpectNote({"die Farbbezeichnungen wurden neu gespeichert"});
    driver.Click(tools.BtnSpeichern);
    driver.Click(tools.BtnEnde);
  });
  const Lines stored = Stored();
  ASSERT_EQ(stored.size(), 130u);
  EXPECT_EQ(stored.front(), "001 F130");
  EXPECT_EQ(stored.back(), "130 F129");
}

}  // namespace
}  // namespace kw
