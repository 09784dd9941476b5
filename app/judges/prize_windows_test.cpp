// The correction of a judge's prizes, its two dialogs and the distribution of donated prizes
// driven headless; after every sequence the donated counts equal the slots that hold them.
#include <gtest/gtest.h>

#include "app/judges/judges_test_support.h"
#include "app/judges/prize_prefill.h"

namespace kw {
namespace {

class PrizeWindowsTest : public kwtest::TJudgesWindowSuite {
 protected:
  void SetUp() override {
    TJudgesWindowSuite::SetUp();
    JudgesOnTwoBreeds(20, 30, 21);
    Donated(1, "BLP", 3, 101);
    Donated(2, "SE", 2, 0, "010 020 030");
    Donated(3, "SZ", 1, 0, "000 000 000");
  }
  // ABWVERGEBEN of every donated prize equals the sum of the slot counts that name it.
  void ExpectBalanced() {
    for (const auto& row : Rows("select ABWID, ABWVERGEBEN from ABWPREISGELD")) {
      const auto sum = Column("select SUM(PRP_ANZAHL) as S from PRPREISE where PRP_ABWID = " + row[0]);
      EXPECT_EQ(row[1], sum.empty() || sum[0].empty() ? "0" : sum[0]) << "prize " << row[0];
    }
  }
  void LoadJudge(const std::string& name) {
    driver.ExpectWindow("TFPreintSuch", [this, name](ui::TForm&) {
      EXPECT_EQ(preint_search.EdName.Text(), name);
      driver.SelectCell(preint_search.DBGrid1, 0, 1);
    });
    correction.EdName.SetText(name);
    driver.Click(correction.BtnSuchen);
  }
  void Count(const std::string& typed) {
    driver.ExpectWindow("TFEingaben", [this, typed](ui::TForm&) {
      driver.Type(count_dialog.EdAnzahl, typed);
      driver.Click(count_dialog.BtnOK);
    });
  }
};

TEST_F(PrizeWindowsTest, CorrectionLoadsCopiesSavesAndAsksOnClosing) {
  In(correction, [&] {
    EXPECT_FALSE(correction.BtnSpeichern.Enabled());
    LoadJudge("Adler");
    EXPECT_EQ(correction.LPRID.Caption(), "1");
    EXPECT_EQ(correction.LAnzTiere.Caption(), "20");
    EXPECT_EQ(correction.SGrdPreise.Cells(1, 11), "E");
    EXPECT_EQ(correction.SGrdPreise.Cells(2, 11), "2");
    EXPECT_FALSE(correction.BtnEnde.Enabled());
    // Only the open "BLP" prize is offered; 2 of 3 copied with their numbers.
    EXPECT_EQ(correction.DBGridABW.Cells(4, 1), "BLP");
    EXPECT_EQ(correction.DBGridABW.Cells(4, 2), "");
    Count("2");
    driver.SelectCell(correction.DBGridABW, 1, 1);
    EXPECT_EQ(correction.SGrdPreise.Cells(1, 1), "BLP");
    EXPECT_EQ(correction.SGrdPreise.Cells(3, 1) + "-" + correction.SGrdPreise.Cells(4, 1), "101-102");
    correction.SGrdPreise.SetCells(1, 2, "1");  // the shortcut for the VDT band
    driver.Click(correction.BtnSpeichern);
    EXPECT_EQ(correction.LPRID.Caption(), "");
    EXPECT_TRUE(correction.BtnEnde.Enabled());
    ExpectBalanced();
    EXPECT_EQ(Joined("select PRP_ID, PRP_BEZ, PRP_ANZAHL, PRP_TEXT from PRPREISE where PRP_PRID = 1 and PRP_ID < '0001010' "
                     "and PRP_BEZ <> ''"),
              "0001001,BLP,2,Stiftung 1|0001002,VDTB,1,VDT-Band");
    // A faulty row stops the save; closing then asks, and "Nein" leaves the database as it was.
    LoadJudge("Adler");
    correction.SGrdPreise.SetCells(2, 3, "5");
    ExpectNote({"Einträge in Zeile: 3 sind nicht plausibel"});
    driver.Click(correction.BtnSpeichern);
    ExpectNote({"die Preise dieses PR sind noch nicht gespeichert.", "Sollen sie gespeichert werden?"}, "Nein");
    driver.CloseBox(correction);
  });
  ExpectBalanced();
  EXPECT_EQ(Joined("select ABWVERGEBEN, ABWDRUFO from ABWPREISGELD where ABWID = 1"), "2,1");
  // "Ja" to deleting all prizes takes the donated counts back; the next save writes empty slots.
  In(correction, [&] {
    LoadJudge("Adler");
    ExpectNote({"wirklich alle Preise dieses PR löschen?"}, "Ja");
    driver.Click(correction.BtnLoeschen);
    ExpectBalanced();
    driver.Click(correction.BtnSpeichern);
    driver.Click(correction.BtnEnde);
  });
  ExpectBalanced();
  EXPECT_EQ(Column("select COUNT(*) as N from PRPREISE where PRP_PRID = 1 and PRP_BEZ = ''"), (std::vector<std::string>{"30"}));
}

// Columns dragged to other places keep their meaning: what the user types under a heading is
// saved as that heading's value, and the next judge's lines load under the same headings.
TEST_F(PrizeWindowsTest, ColumnsMovedInTheCorrectionAreSavedByTheirHeadings) {
  ui::TStringGrid& grid = correction.SGrdPreise;
  const auto under = [&](const std::string& heading) { return kwtest::ColumnUnder(grid, heading); };
  const auto type = [&](const std::string& heading, int row, const std::string& text) {
    driver.SelectCell(grid, under(heading), row);
    driver.Type(grid, text);
  };
  const auto line = [&](int row) {
    std::string cells;
    for (const char* heading : {"Bez.", "Anz.", "Nr.", "bis", "Verwendung"}) cells += grid.Cells(under(heading), row) + ",";
    return cells;
  };
  In(correction, [&] {
    LoadJudge("Adler");
    grid.MoveColumn(3, 4);  // "Nr." dropped on "bis"
    grid.MoveColumn(5, 1);  // "Verwendung" to the front
    for (auto [heading, text] : std::vector<std::pair<const char*, const char*>>{
             {"Bez.", "SE"}, {"Anz.", "1"}, {"Nr.", "5"}, {"bis", "7"}, {"Verwendung", "Stiftung"}})
      type(heading, 2, text);
    driver.Click(correction.BtnSpeichern);
    EXPECT_EQ(correction.LPRID.Caption(), "");
    // The headings stay where they were dragged for the next judge, each over its own values.
    LoadJudge("Berg");
    EXPECT_EQ(line(11), "E,1,,,,");
    type("Bez.", 3, "SE");
    type("Anz.", 3, "1");
    type("Nr.", 3, "10");
    type("bis", 3, "15");
    driver.Click(correction.BtnSpeichern);
    LoadJudge("Adler");
    EXPECT_EQ(line(2), "SE,1,5,7,Stiftung,");
    driver.Click(correction.BtnSpeichern);
    driver.Click(correction.BtnEnde);
  });
  EXPECT_EQ(Joined("select PRP_BEZ, PRP_ANZAHL, PRP_PREISNR, PRP_PREISNRBIS, PRP_TEXT from PRPREISE "
                   "where PRP_ID in ('0001002', '0002003') order by PRP_ID"),
            "SE,1,5,7,Stiftung|SE,1,10,15,");
}

TEST_F(PrizeWindowsTest, CountDialogClosedByItsCloseBoxGivesNothing) {
  In(count_dialog, [&] {
    ExpectNote({"Wert 0 ist nicht erlaubt"});
    driver.Type(count_dialog.EdAnzahl, "");
    driver.Click(count_dialog.BtnOK);
    EXPECT_TRUE(count_dialog.Showing());
    driver.CloseBox(count_dialog);
  });
  EXPECT_EQ(count_dialog.FAnzahl, 0);
}

TEST_F(PrizeWindowsTest, DistributionGivesTheClickedPrizeToAJudgeOfItsBreed) {
  Donated(4, "SE", 1, 0, "011 001 001");
  In(distribution, [&] {
    driver.Click(distribution.CBFarbe);
    EXPECT_FALSE(distribution.CBRasse.Enabled());
    ASSERT_EQ(distribution.OpenPrizes().size(), 2u);
    EXPECT_EQ(distribution.DBGridPRBTEMP.Cells(3, 1), "Adler Anton");
    // Clicking the second prize makes the judges' list that prize's.
    driver.SelectCell(distribution.DBGridABW, 1, 2);
    EXPECT_EQ(distribution.FPreisID, 4);
    EXPECT_EQ(distribution.DBGridPRBTEMP.Cells(3, 1), "Berg Berta");
    EXPECT_EQ(distribution.LAnzahlGesamt.Caption(), "10");
    driver.SelectCell(distribution.DBGridPRBTEMP, 3, 1);
    EXPECT_EQ(distribution.LPRName.Caption(), "2 Berg Berta");
    EXPECT_EQ(Column("select PRP_ID from PRPREISE where PRP_ABWID = 4"), (std::vector<std::string>{"0002012"}));
    // The remaining prize is current again with its judges; one of two given with the count dialog.
    EXPECT_EQ(distribution.FPreisID, 2);
    Count("1");
    driver.SelectCell(distribution.DBGridPRBTEMP, 3, 1);
    ExpectBalanced();
    // Removing the line takes it back.
    driver.SelectCell(distribution.DBPRGrid, 0, 12);
    ExpectNote({"nach dem Löschen muss diese Programmfunktion beendet", "und neu aufgerufen werden, damit der bei diesem PR",
                "entfernte Preis wieder in der Auswahl erscheint"});
    driver.Click(distribution.BtnLoeschen);
    ExpectBalanced();
    driver.Click(distribution.BtnEnde);
  });
  EXPECT_EQ(Joined("select ABWID, ABWVERGEBEN from ABWPREISGELD order by ABWID"), "1,0|2,0|3,0|4,1");
  // A kind without open prizes says so and unticks itself.
  In(distribution, [&] {
    ExpectNote({"bei dieser Auswahl sind keine Preise zu vergeben"});
    driver.Click(distribution.CBRasse);
    EXPECT_FALSE(distribution.CBRasse.Checked());
    EXPECT_TRUE(distribution.CBFarbe.Enabled());
    EXPECT_TRUE(distribution.CBGruppe.Enabled());
    driver.Click(distribution.BtnEnde);
  });
}

}  // namespace
}  // namespace kw
