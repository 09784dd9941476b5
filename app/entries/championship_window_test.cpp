/*
 * Drives the championship window through the headless driver and checks what it leaves in the
 * header and in AUSMSTR. Each test sets the header's form number, registers a handler with
 * ExpectWindow and only then calls ShowModal, so the clicks and checks in the handler run while
 * the window is open. Totals and stored rows are read after ShowModal returns, because the closing
 * pass has to run first.
 */
#include "app/entries/championship_window.h"

#include <gtest/gtest.h>

#include "app/core/main_window.h"
#include "app/entries/entries_test_support.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

class ChampionshipWindowTest : public kwtest::TEntriesSuite {
 protected:
  void SetUp() override {
    header.FGebuehren = Fees();
    header.FName = "Huhn";
    header.FVorname = "Hanna";
  }
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty()) << ::testing::PrintToString(driver.Failures());
    kwtest::TEntriesSuite::TearDown();
  }
  // Takes over one entry the way a user would: the breed fields are set directly, the kind is
  // typed so that the key handling of EdArt runs, and the button stores it. No colour is set.
  void Take(const std::string& art) {
    window.EdSuchGruppe.SetText("030");
    window.EdSuchRasse.SetText("010");
    window.EdSuchRasse_Text.SetText("Italiener");
    driver.Type(window.EdArt, art);
    driver.Click(window.BtnUebernehmen);
  }

  ui::THeadlessDriver driver;
  // The window keeps a reference to the header, so the header is declared first and destroyed
  // last.
  TFAuskopf header{Executor()};
  TFAusmstr window{Executor(), header};
};

// The kinds that count are those in the grid at the end, not those typed. DM costs 2, LM changed
// to JM costs 0.5, and SM is flagged away, so the fee is 2.5 and the total goes from 10 to 12.5.
TEST_F(ChampionshipWindowTest, FinishingChargesTheKeptEntries) {
  header.FAusnr = 901;
  header.FSummeErrechnet = 10;
  driver.ExpectWindow("TFAusmstr", [&](ui::TForm&) {
    Take("dm");
    Take("LM");
    Take("SM");
    EXPECT_EQ(window.SGrdAusmstr.Cells(2, 1), "DM");
    window.SGrdAusmstr.SetCells(2, 2, "JM");  // LM -> JM
    window.SGrdAusmstr.SetCells(0, 3, "l");   // deleted like "L"
    driver.Click(window.BtnFertig);
  });
  window.ShowModal();
  EXPECT_FLOAT_EQ(header.FMeisterBetrag, 2.0f + 0.5f);
  EXPECT_FLOAT_EQ(header.FSummeErrechnet, 12.5f);
  EXPECT_EQ(Rows("select POSNR, ART, MSTR_DM from AUSMSTR where AUSNR = 901 order by POSNR"),
            (std::vector<TSqlRow>{{"1", "DM", "2"}, {"2", "JM", "0,5"}}));
}

// The form starts with numbers 1 and 2. Number 1 is flagged but still stored when JM is taken
// over, so JM becomes 3, and the pass deletes 1 without renumbering the rest. JM landing in row 3
// also shows that the refused "XM" was not added.
TEST_F(ChampionshipWindowTest, TheCloseBoxRunsThePassAndNumbersStayUnique) {
  Run("insert into AUSMSTR (AUSNR, POSNR, ART, MSTR_DM) values (902, 1, 'DM', 2)");
  Run("insert into AUSMSTR (AUSNR, POSNR, ART, MSTR_DM) values (902, 2, 'LM', 1)");
  header.FAusnr = 902;
  header.FMeldungVorhanden = true;
  driver.ExpectWindow("TFAusmstr", [&](ui::TForm&) {
    window.SGrdAusmstr.SetCells(0, 1, "L");
    driver.ExpectMessage("Meisterschaft Art ist verkehrt");
    window.EdArt.SetText("XM");
    driver.Click(window.BtnUebernehmen);
    Take("JM");
    EXPECT_EQ(window.SGrdAusmstr.Cells(1, 3), "3");
    driver.CloseBox(window);
  });
  window.ShowModal();
  EXPECT_FLOAT_EQ(header.FMeisterBetrag, 1.0f + 0.5f);
  EXPECT_EQ(Rows("select POSNR, ART from AUSMSTR where AUSNR = 902 order by POSNR"),
            (std::vector<TSqlRow>{{"2", "LM"}, {"3", "JM"}}));
}

// A shortcut key moves the keyboard and empties its target, and "f" must not stay behind as a kind
// in EdArt.
TEST_F(ChampionshipWindowTest, ShortcutKeysOutsideMakerModeGoWhereTheAnimalWindowSendsThem) {
  header.FAusnr = 903;
  driver.ExpectWindow("TFAusmstr", [&](ui::TForm&) {
    window.EdSuchRasse_Text.SetText("Italiener");
    window.EdFarbe_Text.SetText("weiß");
    driver.Type(window.EdArt, "f");
    EXPECT_EQ(window.ActiveControl(), &window.BtnFarbeSuchen);
    EXPECT_EQ(window.EdFarbe_Text.Text(), "");
    EXPECT_EQ(window.EdArt.Text(), "");
    driver.Type(window.EdArt, "*");
    EXPECT_EQ(window.ActiveControl(), &window.EdSuchRasse_Text);
    EXPECT_EQ(window.EdSuchRasse_Text.Text(), "");
    driver.Type(window.EdArt, "G");
    EXPECT_EQ(window.ActiveControl(), &window.EdSuchRasse_Text);
    driver.Click(window.BtnFertig);
  });
  window.ShowModal();
}

// Here the shortcuts lead to the key fields instead of the search controls. "*" returns to the
// breed key and keeps the group "030", while "G" returns to the group and empties it.
TEST_F(ChampionshipWindowTest, MakerModeTypesTheKeysAndTheShortcutsReturnToThem) {
  TFVeradirad main{Folder().databases};
  main.FPosErfKey1 = "J";
  header.FAusnr = 904;
  driver.ExpectWindow("TFAusmstr", [&](ui::TForm&) {
    EXPECT_TRUE(window.LGRF.Visible());
    kwtest::TypeBreedKeys(driver, window, Colour());
    EXPECT_EQ(window.ActiveControl(), &window.EdArt);
    driver.TypeKeys(window.EdArt, "f");
    EXPECT_EQ(window.ActiveControl(), &window.EdSuchFarbe);
    driver.TypeKeys(window.EdArt, "*");
    EXPECT_EQ(window.ActiveControl(), &window.EdSuchRasse);
    EXPECT_EQ(window.EdSuchGruppe.Text(), "030");
    driver.TypeKeys(window.EdArt, "G");
    EXPECT_EQ(window.ActiveControl(), &window.EdSuchGruppe);
    EXPECT_EQ(window.EdSuchGruppe.Text(), "");
    driver.Click(window.BtnFertig);
  });
  window.ShowModal();
}

}  // namespace
}  // namespace kw
