// The use picker driven headless: each fixed button's key and text, the breed and colour uses
// through the pick lists, new breeds refused, and a cancelled pick list that picks nothing.
#include "app/core/aliases.h"
#include "app/setup/use_picker.h"

#include <gtest/gtest.h>

#include "app/masterdata/breed_search.h"
#include "app/setup/setup_test_support.h"

namespace kw {
namespace {

// Each test gets fresh windows, while the breeds and the colour are inserted once for the suite.
// Clicking a picker button opens a modal list, so a test first registers what the driver does in
// that window and clicks afterwards.
class UsePickerTest : public kwtest::TSetupSuite {
 protected:
  // GoogleTest calls only this function, which hides the one of the base class, so the base setup
  // has to be called here before the rows go in.
  static void SetUpTestSuite() {
    kwtest::TSetupSuite::SetUpTestSuite();
    // Groups 069 and 070, and 080 and 081, stand on either side of the limits of the refused
    // range, with 072 inside it. Breed 012 of group 030 is the one given a colour here.
    for (const char* sql : {"insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE) values "
                            "('072', '001', 'Aa Neuzucht 72')",
                            "insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE) values "
                            "('069', '001', 'Aa Gruppe 69')",
                            "insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE) values "
                            "('070', '001', 'Aa Gruppe 70')",
                            "insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE) values "
                            "('080', '001', 'Aa Gruppe 80')",
                            "insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE) values "
                            "('081', '001', 'Aa Gruppe 81')",
                            "insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE) values "
                            "('030', '012', 'Aa Testhuhn')",
                            "insert into FARBE (FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE, FARBE_TEXT_FARBE) "
                            "values ('030', '012', '004', 'blau-gesäumt')"})
      Folder().Execute(kw::kAliasBreeds, sql);
  }
  // The breed pick list chooses the breed whose name begins with `name`.
  void BreedList(const std::string& name) {
    // The name is captured by copy because the handler runs only after BreedList has returned.
    driver.ExpectWindow("TFRassuch", [this, name](ui::TForm&) {
      driver.Type(rassuch.EdRassetext, name);
      driver.Click(rassuch.BtnSuchenBeginn);
      driver.Click(rassuch.BtnOK);
    });
  }
  void Cancel(ui::TForm& list, ui::TButton& cancel) {
    // The class name is read at once, but the button is kept by reference and must live until the
    // list is shown.
    driver.ExpectWindow(list.ClassName(), [this, &cancel](ui::TForm&) { driver.Click(cancel); });
  }

  TFRassuch rassuch;
  TFFarbsuch farbsuch;
  TFAbwPreisgeldVW picker;
};

TEST_F(UsePickerTest, EachFixedButtonGivesItsKeyAndText) {
  // Texts are compared to the letter, including the leading blank of BtnFreieVerfuegung. That
  // button and BtnManuell share one key and differ only in text.
  const struct {
    const char* button;
    const char* key;
    const char* text;
  } cases[] = {
      {"BtnGrossgefluegel", "005000000", "Großgeflügel"},
      {"BtnZiergefluegel", "600000000", "Ziergeflügel"},
      {"BtnGrosseFormentauben", "050000000", "große Formentaubentauben"},
      {"BtnHuhntauben", "053000000", "Hauhntauben"},
      {"BtnSpielflugtauben", "060000000", "Spielflugtauben"},
      {"BtnFreieVerfuegung", "000000000", " zur freien Verfügung"},
      {"BtnManuell", "000000000", "bitte hier die Verwendung eingeben"},
  };
  for (const auto& c : cases) {
    driver.ExpectWindow("TFAbwPreisgeldVW", [&](ui::TForm&) {
      // Needed in every round, since each showing goes back to S.
      driver.Click(picker.RBJugend);
      driver.Click(*picker.Knopf(c.button));
    });
    EXPECT_TRUE(picker.Choose()) << c.button;
    EXPECT_EQ(picker.FSchluessel, c.key) << c.button;
    EXPECT_EQ(picker.FVerwendungstext, c.text) << c.button;
    EXPECT_EQ(picker.FAbt, "J");
  }
  // The pigeon groups have a group of their own.
  EXPECT_EQ(picker.Knopf("BtnKropftauben")->Parent(), &picker.GBTauben);
}

TEST_F(UsePickerTest, BreedUsesRefuseNewBreedGroups) {
  for (const char* name : {"Aa Neuzucht 72", "Aa Gruppe 70", "Aa Gruppe 80"}) {
    driver.ExpectWindow("TFAbwPreisgeldVW", [&](ui::TForm&) {
      BreedList(name);
      ExpectNote({"Auf Neuzüchtungen darf keine Stiftung vergeben werden"});
      driver.Click(picker.BtnRasse);
      EXPECT_EQ(picker.ActiveControl(), &picker.BtnRasse);
      // The refusal leaves the picker open, so the close box has to end the showing.
      driver.CloseBox(picker);
    });
    EXPECT_FALSE(picker.Choose()) << name;
    // The key alone cannot tell this from a pick of BtnFreieVerfuegung, which has the same key;
    // the false answer above does.
    EXPECT_EQ(picker.FSchluessel, "000000000");
  }
  // The nearest groups outside the refused range: group, breed 001 and colour 000 join to
  // 069001000 and 081001000.
  const struct {
    const char* name;
    const char* key;
  } accepted[] = {{"Aa Gruppe 69", "069001000"}, {"Aa Gruppe 81", "081001000"}};
  for (const auto& c : accepted) {
    driver.ExpectWindow("TFAbwPreisgeldVW", [&](ui::TForm&) {
      BreedList(c.name);
      driver.Click(picker.BtnRasse);
    });
    EXPECT_TRUE(picker.Choose());
    EXPECT_EQ(picker.FSchluessel, c.key);
    EXPECT_EQ(picker.FVerwendungstext, c.name);
    EXPECT_EQ(picker.FAbt, "S");
  }
}

TEST_F(UsePickerTest, ColourUseJoinsBreedAndColour) {
  driver.ExpectWindow("TFAbwPreisgeldVW", [&](ui::TForm&) {
    BreedList("Aa Testhuhn");
    // Registered before the click, since BtnFarbe opens the colour list as soon as the breed list
    // has given a breed.
    driver.ExpectWindow("TFFarbsuch", [&](ui::TForm&) {
      EXPECT_EQ(farbsuch.Rasse_Text.Text(), "Aa Testhuhn");
      driver.Enter(farbsuch);
    });
    driver.Click(picker.BtnFarbe);
  });
  EXPECT_TRUE(picker.Choose());
  // Group 030, breed 012 and colour 004 joined, where a breed use would end in 000.
  EXPECT_EQ(picker.FSchluessel, "030012004");
  EXPECT_EQ(picker.FVerwendungstext, "Aa Testhuhn blau-gesäumt");
}

TEST_F(UsePickerTest, CancelledPickListsKeepThePickerOpenAndPickNothing) {
  driver.ExpectWindow("TFAbwPreisgeldVW", [&](ui::TForm&) {
    Cancel(rassuch, rassuch.BtnAbbrechen);
    driver.Click(picker.BtnRasse);
    EXPECT_TRUE(picker.Showing());
    Cancel(rassuch, rassuch.BtnAbbrechen);
    driver.Click(picker.BtnFarbe);
    // The third try takes a breed and then cancels the colour: a breed alone must not count as a
    // pick.
    BreedList("Aa Testhuhn");
    Cancel(farbsuch, farbsuch.BtnAbbrechen);
    driver.Click(picker.BtnFarbe);
    EXPECT_TRUE(picker.Showing());
    driver.CloseBox(picker);
  });
  EXPECT_FALSE(picker.Choose());
  EXPECT_EQ(picker.FSchluessel, "000000000");
}

}  // namespace
}  // namespace kw
