/*
 * Drives the breed and colour editor without a screen: a driver types, leaves fields and clicks,
 * and the tests check fields, focus, notes and the rows in the database. Expected notes, messages
 * and pick windows are registered before the step that raises them. The colour key proposed after
 * each load, save or delete links the tests: it depends on the keys already stored for the breed.
 * Tests that add a breed also remove it, through the store or the editor itself.
 */
#include "app/masterdata/breed_editor.h"

#include <gtest/gtest.h>

#include "app/core/message_box.h"
#include "app/masterdata/breed_search.h"
#include "app/masterdata/breed_test_support.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

class BreedEditorTest : public kwtest::TBreedWindowSuite {
 protected:
  // Every act in this file ends with a click on BtnEnde, so the window is closed again when the
  // test goes on after it.
  void InEditor(const std::function<void()>& act) { In(editor, act); }
  // Loads a breed by typing its group (through the group list) and key.
  void LoadBreed(int group_row, const std::string& breed) {
    // The handler has to be registered before the click that opens the group list. Rows count from
    // 0, so row 3 is group 040 and row 4 is group 051.
    driver.ExpectWindow("TFGruppenAnz", [this, group_row](ui::TForm&) { driver.ClickCell(gruppen.DBGrdGruppe, 0, group_row); });
    driver.Click(editor.BtnGruppenAnz);
    driver.Type(editor.EdRasse, breed);
    // Leaving the key field is what loads the breed; the group must be set by then, since a breed
    // key counts only within its group.
    driver.Leave(editor.EdRasse);
  }
  // Gives one "key text" string per colour in key order, e.g. "010 weiß". Trailing blanks of the
  // stored text are cut so that they don't matter in comparisons. A breed without colours gives an
  // empty list.
  std::vector<std::string> ColourRows(const std::string& group, const std::string& breed) {
    std::vector<std::string> rows;
    for (const auto& r : Rows("select FARBE_KEY1_FARBE, FARBE_TEXT_FARBE from FARBE where FARBE_KEY1_GRUPPE = '" + group +
                              "' and FARBE_KEY1_RASSE = '" + breed + "' order by FARBE_KEY1_FARBE"))
      rows.push_back(r[0] + " " + rtl::TrimRight(r[1]));
    return rows;
  }

  // The editor isn't handed these windows, but they must exist while it runs. Declared before it,
  // they are also destroyed after it.
  TFRassuch rassuch;
  TFFarbsuch farbsuch;
  TFGruppenAnz gruppen;
  TFRasseFarbe editor{Executor()};
};

TEST_F(BreedEditorTest, KeyFieldsAreCheckedOnLeaving) {
  InEditor([&] {
    // Joined, the three keys are checked at once: each must start as "000".
    EXPECT_EQ(editor.EdGruppe.Text() + editor.EdRasse.Text() + editor.EdFarbe.Text(), "000000000");
    EXPECT_EQ(editor.ActiveControl(), &editor.EdRassetext);
    driver.Type(editor.EdRasse, "1a");
    // "1a" fails for its letter and its length, "12" below for its length alone; both get the same
    // note and the focus goes back to the field.
    ExpectNote({"Rasseschlüssel bitte 3-stellig eingeben - wenn mit dem Rassenamen gesucht werden soll, bitte 000 eingeben"});
    driver.Leave(editor.EdRasse);
    EXPECT_EQ(driver.Beeps(), 1);
    EXPECT_EQ(editor.ActiveControl(), &editor.EdRasse);
    driver.Type(editor.EdRasse, "12");
    ExpectNote({"Rasseschlüssel bitte 3-stellig eingeben - wenn mit dem Rassenamen gesucht werden soll, bitte 000 eingeben"});
    driver.Leave(editor.EdRasse);
    EXPECT_EQ(editor.ActiveControl(), &editor.EdRasse);
    // On the way to "Abbrechen" the key is not checked.
    driver.Type(editor.EdRasse, "7");
    driver.Click(editor.BtnAbbrechen);
    EXPECT_EQ(editor.EdRasse.Text(), "000");

    driver.Type(editor.EdFarbe, "5");
    ExpectNote({"Farbenschlüssel bitte 3-stellig eingeben"});
    driver.Leave(editor.EdFarbe);
    // Replaces the refused "5", so that the next note expected is the one for the cage size.
    driver.Type(editor.EdFarbe, "000");
    driver.Type(editor.EdKaefiggroesse, "60");
    ExpectNote({"Käfiggrösse bitte 3-stellig eingeben"});
    driver.Leave(editor.EdKaefiggroesse);
    // With three digits, "060" is accepted, hence no note is expected.
    driver.Type(editor.EdKaefiggroesse, "060");
    driver.Leave(editor.EdKaefiggroesse);
    EXPECT_TRUE(editor.BtnFarbeSpeichern.Default());
    EXPECT_EQ(driver.Beeps(), 1);
    driver.Click(editor.BtnEnde);
  });
}

TEST_F(BreedEditorTest, NewBreedNeedsAColourBeforeTheWindowCanBeLeft) {
  InEditor([&] {
    LoadBreed(3, "600");  // group 040, a new breed
    EXPECT_EQ(editor.EdGruppetext.Text(), "Zwerghühner");
    // Once a breed is loaded its key is locked, so a save can't go to another key than the one
    // loaded.
    EXPECT_TRUE(editor.EdRasse.ReadOnly());
    EXPECT_EQ(editor.ActiveControl(), &editor.EdRassetext);
    // A breed without colours is offered 010 first; later proposals go up in tens, as the 020
    // below shows.
    EXPECT_EQ(editor.EdFarbe.Text(), "010");
    driver.Type(editor.EdRassetext, "ZSeidenhühner");
    // The leading "Z" is a shorthand that the editor expands to "Zwerg-".
    EXPECT_EQ(editor.EdRassetext.Text(), "Zwerg-Seidenhühner");
    // The first save is refused for the missing cage size; the same click succeeds once "050" is
    // entered.
    ExpectNote({"Käfiggrösse muss erfasst werden"});
    driver.Click(editor.BtnRasseSpeichern);
    driver.Type(editor.EdKaefiggroesse, "050");
    driver.Click(editor.BtnRasseSpeichern);
    // at() throws if the breed wasn't stored, which fails the test instead of reading past the
    // end.
    EXPECT_EQ(Rows("select RASSE_KEY2_TEXT_RASSE from RASSE where RASSE_KEY1_GRUPPE = '040' and RASSE_KEY1_RASSE = '600'")
                  .at(0)
                  .at(0),
              "Zwerg-Seidenhühner");
    EXPECT_EQ(editor.ActiveControl(), &editor.EdFarbetext);
    // Stored without a colour: neither "&Ende", "neue &Rasse" nor the title bar leaves it.
    const std::vector<std::string> refusal = {"Für jede Rasse muss eine Farbe angelegt werden",
                                              "Bei Ziergeflügel z.B. natur- oder wildfarbig"};
    // Each attempt to leave raises its own note, so the expectation is set anew for each of the
    // three ways.
    ExpectNote(refusal, 12);
    driver.Click(editor.BtnEnde);
    ExpectNote(refusal, 12);
    driver.Click(editor.BtnNeueRasse);
    ExpectNote(refusal, 12);
    driver.CloseBox(editor);
    EXPECT_TRUE(editor.Showing());
    EXPECT_EQ(editor.EdRasse.Text(), "600");
    ExpectNote({"Text für den Farbenschlag muss erfasst werden"});
    driver.Click(editor.BtnFarbeSpeichern);
    driver.Type(editor.EdFarbetext, "weiß");
    driver.Click(editor.BtnFarbeSpeichern);
    EXPECT_EQ(ColourRows("040", "600"), std::vector<std::string>{"010 weiß"});
    EXPECT_EQ(editor.EdFarbe.Text(), "020");
    // The proposed 020 is only in the field; it becomes a row of the grid when it is saved.
    EXPECT_EQ(editor.DBGrdFarbe.RowCount(), 1);
    driver.Click(editor.BtnEnde);
  });
  EXPECT_FALSE(editor.Showing());
  TBreedStore(Executor()).DeleteBreed("040", "600");
}

TEST_F(BreedEditorTest, ColourKey995Gives999ThenNothing) {
  TBreedStore store(Executor());
  // The values go by position: group, breed, name, remark, cage size. The breed is stored before
  // the colour that belongs to it.
  store.SaveBreed({"051", "700", "Testtauben", "", "040", ""});
  store.SaveColour({"051", "700", "995", "schwarz", ""});
  InEditor([&] {
    // Expected ahead of the load because loading already proposes a key: ten above 995 would be
    // 1005, four digits, so the note comes and 999 is offered instead.
    ExpectNote({"der Farbenschlüssel kann nur 3-stellig sein"}, 12, ui::clRed);
    LoadBreed(4, "700");
    EXPECT_EQ(editor.EdRassetext.Text(), "Testtauben");
    EXPECT_EQ(editor.EdFarbe.Text(), "999");
    driver.Type(editor.EdFarbetext, "rot");
    ExpectNote({"der Farbenschlüssel kann nur 3-stellig sein"}, 12, ui::clRed);
    driver.Click(editor.BtnFarbeSpeichern);
    // 999 is taken now: it is not proposed again, and a new colour cannot overwrite it.
    EXPECT_EQ(editor.EdFarbe.Text(), "000");
    driver.Type(editor.EdFarbetext, "blau");
    // "000" counts as no key, so this save is refused and "blau" never reaches the row of 999.
    ExpectNote({"Schlüssel für Gruppe Rasse und Farbe muss erfasst werden"});
    driver.Click(editor.BtnFarbeSpeichern);
    EXPECT_EQ(ColourRows("051", "700"), (std::vector<std::string>{"995 schwarz", "999 rot"}));
    // A free key typed by hand is taken.
    driver.Type(editor.EdFarbe, "500");
    driver.Leave(editor.EdFarbe);
    EXPECT_EQ(editor.ActiveControl(), &editor.EdFarbetext);
    driver.Type(editor.EdFarbetext, "blau");
    // The proposal starts from the highest key, still 999 and not the 500 just saved, so the note
    // comes again.
    ExpectNote({"der Farbenschlüssel kann nur 3-stellig sein"}, 12, ui::clRed);
    driver.Click(editor.BtnFarbeSpeichern);
    EXPECT_EQ(ColourRows("051", "700"), (std::vector<std::string>{"500 blau", "995 schwarz", "999 rot"}));
    // A click in the grid loads that colour; deleting it proposes again.
    driver.ClickCell(editor.DBGrdFarbe, 1, 1);
    EXPECT_EQ(editor.EdFarbetext.Text(), "schwarz");
    EXPECT_TRUE(editor.EdFarbe.ReadOnly());
    // Deleting 995 leaves 999 as the highest key, so the new proposal ends in the same note. No
    // question is expected here, unlike when a whole breed is deleted.
    ExpectNote({"der Farbenschlüssel kann nur 3-stellig sein"}, 12, ui::clRed);
    driver.Click(editor.BtnFarbeLoeschen);
    EXPECT_EQ(ColourRows("051", "700"), (std::vector<std::string>{"500 blau", "999 rot"}));
    driver.Click(editor.BtnEnde);
  });
  store.DeleteBreed("051", "700");
}

TEST_F(BreedEditorTest, BreedSearchFillsTheFormAndDeleteAsksFirst) {
  TBreedStore store(Executor());
  store.SaveBreed({"030", "800", "Orloff", "rar", "060", ""});
  store.SaveColour({"030", "800", "010", "rot", ""});
  InEditor([&] {
    driver.Type(editor.EdRassetext, "Orl");
    driver.ExpectWindow("TFRassuch", [&](ui::TForm&) {
      // The text typed in the editor must arrive in the pick list as its search text.
      EXPECT_EQ(rassuch.EdRassetext.Text(), "Orl");
      driver.Enter(rassuch);
    });
    driver.Click(editor.BtnRasseSuchen);
    EXPECT_EQ(editor.EdGruppe.Text() + editor.EdRasse.Text(), "030800");
    EXPECT_EQ(editor.EdRassebemerkung.Text(), "rar");
    EXPECT_EQ(editor.EdKaefiggroesse.Text(), "060");
    // The stored colour 010 makes 020 the next proposal.
    EXPECT_EQ(editor.EdFarbe.Text(), "020");
    // "Nein" keeps the breed.
    driver.ExpectMessage("komplette Rasse wirklich löschen?", ui::mrNo);
    driver.Click(editor.BtnRasseLoeschen);
    EXPECT_EQ(ColourRows("030", "800"), std::vector<std::string>{"010 rot"});
    // The group's breeds; cancelling changes nothing.
    driver.ExpectWindow("TFRassuch", [&](ui::TForm&) {
      // The four include the Orloff stored above, so the count changes with the suite's data for
      // group 030.
      EXPECT_EQ(rassuch.QRassuch.RecordCount(), 4);
      driver.Click(rassuch.BtnAbbrechen);
    });
    driver.Click(editor.BtnRassenDerGruppe);
    EXPECT_EQ(editor.EdRasse.Text(), "800");
    driver.ExpectMessage("komplette Rasse wirklich löschen?", ui::mrYes);
    driver.Click(editor.BtnRasseLoeschen);
    EXPECT_EQ(editor.EdRasse.Text(), "000");
    // Deleting clears the breed key but keeps the group, so another breed of the group can be
    // entered at once.
    EXPECT_EQ(editor.EdGruppe.Text(), "030");
    driver.Click(editor.BtnEnde);
  });
  // Checked in the database after the window has closed: the breed is gone and its colours with
  // it.
  EXPECT_FALSE(store.FindBreed("030", "800"));
  EXPECT_TRUE(ColourRows("030", "800").empty());
}

TEST_F(BreedEditorTest, FailedWritesAreShownAndRolledBack) {
  InEditor([&] {
    LoadBreed(1, "010");  // Pekingenten
    Executor().FailAt(1);
    driver.Type(editor.EdFarbetext, "blau");
    driver.ExpectMessage("injected engine failure");
    driver.Click(editor.BtnFarbeSpeichern);
    EXPECT_EQ(ColourRows("020", "010"), std::vector<std::string>{"010 weiß"});
    EXPECT_EQ(editor.EdFarbetext.Text(), "blau");  // nothing typed is lost
    // A later failure than the 1 above, to strike when part of the delete has already run; colour
    // and breed must both still be there afterwards.
    Executor().FailAt(2);
    // The question comes first and the error only after "Ja", so the two are registered in that
    // order.
    driver.ExpectMessage("komplette Rasse wirklich löschen?", ui::mrYes);
    driver.ExpectMessage("injected engine failure");
    driver.Click(editor.BtnRasseLoeschen);
    EXPECT_EQ(ColourRows("020", "010"), std::vector<std::string>{"010 weiß"});
    EXPECT_TRUE(TBreedStore(Executor()).FindBreed("020", "010"));
    // Switches the injected failure off, so that closing the window and later work on the executor
    // aren't hit.
    Executor().FailAt(0);
    driver.Click(editor.BtnEnde);
  });
}

}  // namespace
}  // namespace kw
