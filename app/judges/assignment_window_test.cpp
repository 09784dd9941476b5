// The assignment window driven headless: loading, saving and deleting a judge's ranges, what
// "Ende" and the close box do with a faulty grid, the rebuild on closing and the replacement.
#include "app/judges/assignment_window.h"

#include <gtest/gtest.h>

#include "app/judges/judges_test_support.h"

namespace kw {
namespace {

class AssignmentWindowTest : public kwtest::TJudgesWindowSuite {
 protected:
  void SetUp() override {
    TJudgesWindowSuite::SetUp();
    TAssignmentStore(Executor()).PrepareTables();
    Animals(1, 30, "1 010 020 030");
    Judge(1, "Adler", "Anton");
    Judge(2, "Berg", "Berta");
    Judge(3, "Ersatz", "Emil");
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Adler Anton', 1, 10, 1)");
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Adler Anton', 21, 25, 1)");
  }
  std::string Ranges() { return Joined("select PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID from PREINT order by KAEFIG_VON"); }
  void Cells(int row, const std::string& first, const std::string& last) {
    preint.SGrdPreint.SetCells(0, row, first);
    preint.SGrdPreint.SetCells(1, row, last);
  }
};

TEST_F(AssignmentWindowTest, LoadsSavesAndDeletesAJudgesRanges) {
  In(preint, [&] {
    EXPECT_FALSE(preint.BtnErsatz.Visible());
    ExpectSearch("Adl");
    driver.Click(preint.BtnPRSuchen);
    EXPECT_EQ(preint.LName.Caption(), "Adler Anton");
    EXPECT_EQ(preint.FPRID, 1);
    EXPECT_EQ(preint.SGrdPreint.Cells(0, 2) + "-" + preint.SGrdPreint.Cells(1, 2), "21-25");
    EXPECT_EQ(preint.LNummern.Caption(), "15");
    // Loading took nothing out of PREINT.
    EXPECT_EQ(Ranges(), "Adler Anton,1,10,1|Adler Anton,21,25,1");
    Cells(2, "11", "20");
    // Another judge while the grid holds changes: "Nein" keeps the stored ranges; a cancelled
    // search keeps the loaded judge.
    ExpectNote({"die Einteilung von Adler Anton wurde geändert.", "Soll sie zuerst gespeichert werden?"}, "Nein");
    ExpectSearch("");
    driver.Click(preint.BtnPRSuchen);
    EXPECT_EQ(preint.LName.Caption(), "Adler Anton");
    EXPECT_EQ(preint.FPRID, 1);
    EXPECT_EQ(Ranges(), "Adler Anton,1,10,1|Adler Anton,21,25,1");
    // A first cage no animal carries: the red message, nothing written, the grid kept.
    Cells(3, "99", "100");
    ExpectNote({"Käfig-Nummer in Zeile 3 ist zu hoch"});
    driver.Click(preint.BtnSpeichern);
    EXPECT_EQ(box.MNR.Font().Size, 10);  // back at rest after the red one
    EXPECT_EQ(preint.SGrdPreint.Cells(0, 3), "99");
    Cells(3, "", "");
    driver.Click(preint.BtnSpeichern);
    EXPECT_EQ(Ranges(), "Adler Anton,1,10,1|Adler Anton,11,20,1");
    EXPECT_EQ(preint.LName.Caption(), "");
    // "Speichern" without a judge refuses.
    Cells(1, "26", "30");
    ExpectNote({"Speichern ist ohne Preisrichter nicht möglich"});
    driver.Click(preint.BtnSpeichern);
    Cells(1, "", "");
    // "Löschen" removes the loaded judge's ranges.
    ExpectSearch("Adl");
    driver.Click(preint.BtnPRSuchen);
    driver.Click(preint.BtnLoeschen);
    EXPECT_EQ(Ranges(), "");
    Cells(1, "nein", "");
    driver.Click(preint.BtnEnde);
  });
  EXPECT_FALSE(preint.FUebernehmen);
}

// Ranges typed as a user types them: from the first column of row 1 after showing and after
// every save, whatever cell the last judge ended in; ranges below an empty row 1 are refused.
TEST_F(AssignmentWindowTest, TypedRangesAfterASaveLandInRowOneAndAreStored) {
  auto& grid = preint.SGrdPreint;
  const auto range = [&](const std::string& first, const std::string& last) {
    driver.Type(grid, first);
    driver.PressKey(preint, ui::VK_RIGHT);
    driver.Type(grid, last);
  };
  In(preint, [&] {
    EXPECT_EQ(grid.Col(), 0);
    EXPECT_EQ(grid.Row(), 1);
    ExpectSearch("Berg");
    driver.Click(preint.BtnPRSuchen);
    range("11", "15");
    driver.PressKey(preint, ui::VK_DOWN);
    driver.PressKey(preint, ui::VK_LEFT);
    range("16", "20");
    driver.Click(preint.BtnSpeichern);
    ExpectSearch("Ersatz");
    driver.Click(preint.BtnPRSuchen);
    range("26", "30");
    driver.Click(preint.BtnSpeichern);
    // Typed below an empty row 1: named, nothing written, the grid kept for correction.
    ExpectSearch("Adl");
    driver.Click(preint.BtnPRSuchen);
    driver.Click(preint.BtnLoeschen);
    ExpectSearch("Adl");
    driver.Click(preint.BtnPRSuchen);
    driver.SelectCell(grid, 0, 2);
    range("1", "10");
    ExpectNote({"in Zeile 1 fehlt die Käfig-Nummer \"von\""});
    driver.Click(preint.BtnSpeichern);
    EXPECT_EQ(grid.Cells(0, 2), "1");
    Cells(1, "nein", "");
    Cells(2, "", "");
    driver.Click(preint.BtnEnde);
  });
  EXPECT_EQ(Ranges(), "Berg Berta,11,15,2|Berg Berta,16,20,2|Ersatz Emil,26,30,3");
}

// "nein" typed over a loaded judge's first range and "Ende": the window closes at once, the
// judge's ranges stay as stored and the catalogue is not rebuilt, whatever the rows below hold.
TEST_F(AssignmentWindowTest, NeinOverALoadedJudgeLeavesWithoutSaveAndRebuild) {
  Run("update AUSPOS set PR_NAME = 'alt'");
  In(preint, [&] {
    ExpectSearch("Adl");
    driver.Click(preint.BtnPRSuchen);
    ASSERT_EQ(preint.SGrdPreint.Cells(0, 2), "21");
    driver.SelectCell(preint.SGrdPreint, 0, 1);
    driver.Type(preint.SGrdPreint, "nein");
    driver.Click(preint.BtnEnde);
    EXPECT_FALSE(preint.Showing());
  });
  EXPECT_FALSE(preint.FUebernehmen);
  EXPECT_EQ(Ranges(), "Adler Anton,1,10,1|Adler Anton,21,25,1");
  EXPECT_EQ(Column("select distinct PR_NAME from AUSPOS"), (std::vector<std::string>{"alt"}));
  // The next showing starts from an empty grid and closes as usual.
  In(preint, [&] {
    EXPECT_EQ(preint.SGrdPreint.Cells(1, 1) + preint.SGrdPreint.Cells(0, 2), "");
    driver.Click(preint.BtnEnde);
  });
  EXPECT_EQ(Column("select count(*) as N from AUSPOS where PR_NAME = 'Adler Anton'"), (std::vector<std::string>{"15"}));
}

TEST_F(AssignmentWindowTest, EndeAndTheCloseBoxKeepAFaultyGrid) {
  Run("update AUSPOS set PR_NAME = 'alt'");
  In(preint, [&] {
    ExpectSearch("Berg");
    driver.Click(preint.BtnPRSuchen);
    Cells(1, "11", "2x");
    ExpectNote({"die Eingabe in Zeile 1 ist keine Zahl"});
    driver.Click(preint.BtnEnde);
    EXPECT_TRUE(preint.Showing());
    EXPECT_TRUE(preint.BtnEnde.Enabled());
    ExpectNote({"die Eingabe in Zeile 1 ist keine Zahl"});
    driver.CloseBox(preint);
    EXPECT_TRUE(preint.Showing());
    EXPECT_EQ(preint.SGrdPreint.Cells(1, 1), "2x");
    // Ranges without a judge are refused on closing as well.
    preint.LName.SetCaption("");
    Cells(1, "11", "20");
    ExpectNote({"Speichern ist ohne Preisrichter nicht möglich"});
    driver.CloseBox(preint);
    EXPECT_TRUE(preint.Showing());
    preint.LName.SetCaption("Berg Berta");
    driver.Click(preint.BtnEnde);
  });
  // Closing rebuilt the catalogue's names from PREINT.
  EXPECT_EQ(Joined("select PR_NAME, COUNT(*) as N from AUSPOS group by PR_NAME order by PR_NAME"),
            " ,5|Adler Anton,15|Berg Berta,10");
  EXPECT_EQ(Joined("select PRV_PRID, PRV_NUMMERN from PRVERPFLICHTET order by PRV_PRID"), "1,15|2,10");
}

TEST_F(AssignmentWindowTest, ClosingRebuildsOnceAndShowsTheNoticesTogether) {
  Animal(100, 1, 3, "a", "1 010 020 030", "Adler Anton");
  Animal(101, 1, 22, "", "1 010 020 030", "Adler Anton");
  ExpectNote({"Namensgleichheit bei Aussteller und Preisrichter", "PR- / Aussteller-Name: Adler Anton",
              "bei Käfig-Nr.:  3", "Namensgleichheit bei Aussteller und Preisrichter",
              "PR- / Aussteller-Name: Adler Anton", "bei Käfig-Nr.:  22"});
  In(preint, [&] { driver.CloseBox(preint); });
  EXPECT_EQ(Column("select COUNT(*) as N from AUSPOS where PR_NAME = 'Adler Anton'"), (std::vector<std::string>{"17"}));

  // An engine failure in the rebuild: shown, and every table stays as it was.
  const std::string before = Joined("select PR_NAME, COUNT(*) as N from AUSPOS group by PR_NAME") + "#" +
                             Joined("select * from PRVERPFLICHTET") + "#" + Joined("select * from PRBRASSEN order by PRB_ID");
  Run("update PREINT set KAEFIG_BIS = 30 where KAEFIG_VON = 21");
  Executor().FailAt(4);
  driver.ExpectWindow("TFNR", [&](ui::TForm&) {
    EXPECT_EQ(box.MNR.Lines()[0], "die Namen der Preisrichter wurden nicht in den Katalog übernommen;");
    driver.Click(box.BtnOK);
  });
  In(preint, [&] { driver.Click(preint.BtnEnde); });
  Executor().FailAt(0);
  EXPECT_EQ(Joined("select PR_NAME, COUNT(*) as N from AUSPOS group by PR_NAME") + "#" +
                Joined("select * from PRVERPFLICHTET") + "#" + Joined("select * from PRBRASSEN order by PRB_ID"),
            before);
}

TEST_F(AssignmentWindowTest, MenuShowsMakerButtonsAndLeadsToTheCheck) {
  const auto visible_buttons = [&] {
    int n = 0;
    for (ui::TButton* b : {&menu.BtnHilfeBewerf, &menu.BtnPRStammdaten, &menu.BtnPRAllgemein, &menu.BtnZusage, &menu.BtnPreint,
                           &menu.BtnPRPruef, &menu.BtnPRPreiseAL, &menu.BtnPreisverteilungStiftung, &menu.BtnPreisverteilung,
                           &menu.BtnDruckProgramme, &menu.BtnEnde})
      n += b->Visible();
    return n;
  };
  In(menu, [&] {
    EXPECT_EQ(visible_buttons(), 10);
    In(help, [&] { driver.Click(help.BtnEnde); });
    driver.ExpectWindow("TFPRDruckProgramme", [&](ui::TForm&) { driver.Click(print_menu.BtnEnde); });
    driver.Click(menu.BtnDruckProgramme);
    driver.Click(menu.BtnEnde);
  });
  Run("update KONDA1 set POSERFKEY1 = 'J'");
  In(menu, [&] {
    EXPECT_EQ(visible_buttons(), 11);
    EXPECT_TRUE(preint.BtnErsatz.Visible());
    // Closing the assignment leads to the check report.
    driver.ExpectWindow("TFPreint", [&](ui::TForm&) { driver.Click(preint.BtnEnde); });
    driver.Click(menu.BtnPreint);
    ASSERT_FALSE(host.Calls().empty());
    EXPECT_EQ(host.Calls().back(), "Vorschau QRPrPruef");
    driver.Click(menu.BtnEnde);
  });
  Run("update KONDA1 set POSERFKEY1 = 'N'");
  Run("delete from PREINT");
  driver.ExpectMessage("Es wurden noch keine Preisrichter eingeteilt");
  In(menu, [&] {
    driver.Click(menu.BtnPRPruef);
    driver.Click(menu.BtnEnde);
  });
}

TEST_F(AssignmentWindowTest, CheckReportFlagsGapsAndOverlaps) {
  Run("delete from PREINT");
  for (auto [first, last] : std::vector<std::pair<int, int>>{{0, 0}, {1, 100}, {20, 30}, {31, 40}, {101, 120}})
    Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('PR', " + std::to_string(first) + ", " +
        std::to_string(last) + ", 1)");
  check.Zeigen();
  ASSERT_EQ(host.Pages().size(), 1u);
  std::vector<std::string> detail_bands;
  for (const rpt::TBandPlacement& band : host.Pages()[0].bands)
    if (band.band == "QRBand2") detail_bands.push_back(band.band);
  const std::vector<std::string> texts = host.Pages()[0].Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "* * *"), 1 + 3);  // the legend and three ranges
  EXPECT_EQ(detail_bands.size(), 5u);
}

TEST_F(AssignmentWindowTest, ReplacementHandsTheOrderToAnotherJudge) {
  TAssignmentStore(Executor()).Rebuild();
  Run("update KONDA1 set POSERFKEY1 = 'J'");
  In(menu, [&] {
    In(preint, [&] {
      // Without a loaded judge: refused.
      ExpectNote({"zum Ersetzen zuerst den Preisrichter mit seiner Einteilung suchen"});
      driver.Click(preint.BtnErsatz);
      ExpectSearch("Adl");
      driver.Click(preint.BtnPRSuchen);
      ExpectSearch("Ersatz");
      ExpectNote({"der Preisrichter Adler Anton", "wurde gelöscht und durch", "den Preisrichter Ersatz Emil ersetzt"});
      driver.Click(preint.BtnErsatz);
      EXPECT_EQ(preint.SGrdPreint.Cells(0, 1), "nein");
      driver.Click(preint.BtnEnde);
    });
    EXPECT_FALSE(preint.FUebernehmen);
    driver.Click(menu.BtnEnde);
  });
  EXPECT_EQ(Ranges(), "Ersatz Emil,1,10,3|Ersatz Emil,21,25,3");
  EXPECT_EQ(Joined("select PRV_PRID, PRV_NAME, PRV_NUMMERN from PRVERPFLICHTET"), "3,Ersatz Emil,15");
  EXPECT_EQ(Column("select COUNT(*) as N from AUSPOS where PR_NAME = 'Ersatz Emil'"), (std::vector<std::string>{"15"}));
}

}  // namespace
}  // namespace kw
