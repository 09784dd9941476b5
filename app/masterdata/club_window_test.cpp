// The club window, the two club pick lists and their rules, driven headless on the real files.
#include "app/masterdata/club_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/help_dialogs.h"
#include "app/masterdata/address_test_support.h"
#include "app/masterdata/club_search.h"
#include "app/masterdata/special_club_search.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

// Each test drives new windows against VEREINE in the show file. An expected message or window is
// announced before the step that brings it up, because that step does not return until the dialog
// has been answered.
class ClubWindowTest : public kwtest::TMasterDataSuite {
 protected:
  void SetUp() override {
    // Emptied first, so that clubs saved by an earlier test do not count. Of the three inserted,
    // two have an umlaut and one a percent sign, which the search tests use.
    data.Execute(kAliasShow, "delete from VEREINE");
    for (const char* values : {"(3, 'GZV Müllerstadt')", "(7, 'KTZV Zwergenhausen')", "(9, '100% Geflügel')"})
      data.Execute(kAliasShow, std::string("insert into VEREINE (VER_NR, VER_NAME) values ") + values);
  }
  void TearDown() override {
    // Catches what the steps themselves may not notice: a dialog that was announced and did not
    // come, or a transaction the window left open.
    EXPECT_TRUE(driver.Failures().empty());
    EXPECT_TRUE(driver.PendingExpectations().empty());
    EXPECT_FALSE(data.databases.Database(kAliasShow).InTransaction());
  }
  std::vector<TSqlRow> Clubs() { return data.Rows(kAliasShow, "select VER_NR, VER_NAME from VEREINE order by VER_NR"); }
  // ShowModal returns when the window closes, so the steps are handed over beforehand and run
  // while it is shown; the click on "Ende" then lets it return.
  void Run(const std::function<void()>& steps) {
    driver.ExpectWindow("TFVerein", [&](ui::TForm&) {
      steps();
      driver.Click(window.Btn_Ende);
    });
    window.ShowModal();
  }
  // The number goes first. Leaving it fills in a known club's name, which the name typed next
  // replaces; the other way round the stored name would overwrite the typed one.
  void Save(const std::string& nr, const std::string& name) {
    driver.Type(window.Ed_nr, nr);
    driver.Type(window.Ed_Name, name);
    driver.Click(window.Btn_Speichern);
  }
  std::vector<std::string> Names(ui::TDBGrid& grid) {
    std::vector<std::string> names;
    // Column 0 holds the number and column 1 the name in the pick lists.
    for (int row = 0; row < grid.RowCount(); ++row) names.push_back(grid.CellText(1, row));
    return names;
  }

  kwtest::TMasterDataFolder& data = Data();
  ui::THeadlessDriver driver;
  // Its constructor sets FVerein_Suchen, without which "Einen Verein suchen" does nothing.
  TFVerein_Suchen search;
  TFVerein window{data.databases};
};

TEST_F(ClubWindowTest, SavingANumberTwiceKeepsOneClubWithTheSecondName) {
  Run([&] {
    EXPECT_EQ(window.DBGrid1.CurrentRow(), window.DBGrid1.RowCount() - 1);  // the grid opens at its last row
    Save("12", "RGZV Erstname");
    EXPECT_EQ(window.Ed_nr.Text(), "");
    // The first save inserted 12; this one finds it and renames it, so four clubs and not five are
    // expected below.
    Save("12", "RGZV Zweitname");
    // Leaving the number of a known club fills in its name.
    driver.Type(window.Ed_nr, "12");
    driver.Leave(window.Ed_nr);
    EXPECT_EQ(window.Ed_Name.Text(), "RGZV Zweitname");
    driver.Click(window.Btn_Abbrechen);
    EXPECT_EQ(window.Ed_Name.Text(), "");
  });
  EXPECT_EQ(Clubs(), (std::vector<TSqlRow>{{"3", "GZV Müllerstadt"},
                                           {"7", "KTZV Zwergenhausen"},
                                           {"9", "100% Geflügel"},
                                           {"12", "RGZV Zweitname"}}));
}

TEST_F(ClubWindowTest, NumbersThatAreMissingOrNotNumbersSaveNothing) {
  Run([&] {
    driver.ExpectMessage("Bitte geben Sie eine Nummer ein");
    driver.Type(window.Ed_Name, "Ohne Nummer");
    driver.Click(window.Btn_Speichern);
    // Letters in the number: one message as the click leaves the field, which keeps the focus.
    driver.ExpectMessage("'x1' ist kein gültiger Integerwert");
    driver.Type(window.Ed_nr, "x1");
    driver.Click(window.Btn_Speichern);
    EXPECT_EQ(window.ActiveControl(), &window.Ed_nr);
    // 99 is no club: the delete reports it and still empties the form.
    driver.ExpectMessage("Keinen Datensatz gefunden");
    driver.Type(window.Ed_nr, "99");
    driver.Click(window.Btn_Loeschen);
    driver.Type(window.Ed_nr, "7");
    driver.Click(window.Btn_Loeschen);
  });
  EXPECT_EQ(Clubs(), (std::vector<TSqlRow>{{"3", "GZV Müllerstadt"}, {"9", "100% Geflügel"}}));
}

TEST_F(ClubWindowTest, AGridRowOrTheSearchFillsInAClub) {
  driver.ExpectWindow("TFVerein_Suchen", [&](ui::TForm&) {
    EXPECT_EQ(search.DBGrid1.RowCount(), 0);  // empty until a search
    driver.Type(search.EdVereinname, "werg");
    driver.Click(search.BtnSuchen);
    EXPECT_EQ(Names(search.DBGrid1), std::vector<std::string>{"KTZV Zwergenhausen"});
    driver.ClickCell(search.DBGrid1, 1, 0);
  });
  driver.ExpectWindow("TFHilfe_Vereine", [&](ui::TForm& f) { f.Close(); });
  Run([&] {
    // The grid opened at its last row, so row 0 has to be made current before the double click
    // takes it.
    driver.ClickCell(window.DBGrid1, 1, 0);
    driver.DblClick(window.DBGrid1);
    EXPECT_EQ(window.Ed_nr.Text(), "3");
    EXPECT_EQ(window.Ed_Name.Text(), "GZV Müllerstadt");
    EXPECT_FALSE(window.SQL_Grid.Active());
    driver.Click(window.BtnVereinSuchen);
    EXPECT_EQ(window.Ed_nr.Text(), "7");
    EXPECT_EQ(window.Ed_Name.Text(), "KTZV Zwergenhausen");
    // The double click closed the grid; coming back from the search opens it again.
    EXPECT_TRUE(window.SQL_Grid.Active());
    driver.Click(window.BtnHilfeVereine);
  });
}

TEST_F(ClubWindowTest, SearchTextMatchesAnywhereAndLiterally) {
  driver.ExpectWindow("TFVerein_Suchen", [&](ui::TForm&) {
    driver.Type(search.EdVereinname, "ller");
    driver.Click(search.BtnSuchen);
    EXPECT_EQ(Names(search.DBGrid1), std::vector<std::string>{"GZV Müllerstadt"});
    // "%" is a character of a name, not a wildcard.
    driver.Type(search.EdVereinname, "0%");
    driver.Click(search.BtnSuchen);
    EXPECT_EQ(Names(search.DBGrid1), std::vector<std::string>{"100% Geflügel"});
    driver.Type(search.EdVereinname, "Z_V");
    driver.ExpectMessage("mit dieser Eingabe wurde kein Verein gefunden");
    driver.Click(search.BtnSuchen);
    EXPECT_TRUE(search.Showing());
    EXPECT_EQ(search.ActiveControl(), &search.EdVereinname);
    // The text without a match is selected, so the next input replaces it.
    EXPECT_EQ(search.EdVereinname.SelText(), "Z_V");
    driver.Type(search.EdVereinname, "zv");  // case counts
    driver.ExpectMessage("mit dieser Eingabe wurde kein Verein gefunden");
    driver.Click(search.BtnSuchen);
    // "GZV" finds one club, since the Z in "KTZV" follows a T.
    driver.Type(search.EdVereinname, "GZV");
    driver.Click(search.BtnSuchen);
    driver.ClickCell(search.DBGrid1, 1, 0);
  });
  search.ShowModal();
  EXPECT_EQ(search.FVerNr, 3);
  // The next showing starts from nothing: "Abbrechen" returns no club.
  driver.ExpectWindow("TFVerein_Suchen", [&](ui::TForm&) {
    EXPECT_EQ(search.EdVereinname.Text(), "");
    // The earlier choice was 3; FormShow has put it back to 0 before these steps run.
    EXPECT_EQ(search.FVerNr, 0);
    driver.Click(search.BtnAbbrechen);
  });
  search.ShowModal();
  EXPECT_EQ(search.FVerNr, 0);
}

TEST_F(ClubWindowTest, SpecialClubsWithoutANameAreListedToo) {
  data.Execute(kAliasJudges, "insert into SONDERVEREIN (SOV_ID, SOV_PRIMAERRASSE) values (103, '051010')");
  TFStamm_VereinSuchen special;
  driver.ExpectWindow("TFStamm_VereinSuchen", [&](ui::TForm&) {
    // Two clubs with a name and the nameless 103 make three, listed without a search.
    EXPECT_EQ(Names(special.DBGrid1).size(), 3u);
    driver.Esc(special);
  });
  special.ShowModal();
  // SetUp restores VEREINE alone, so this row is taken out here; the next test compares the full
  // list of special clubs and expects two.
  data.Execute(kAliasJudges, "delete from SONDERVEREIN where SOV_ID = 103");
}

TEST_F(ClubWindowTest, SpecialClubsAreListedAtOnce) {
  TFStamm_VereinSuchen special;
  driver.ExpectWindow("TFStamm_VereinSuchen", [&](ui::TForm&) {
    EXPECT_EQ(Names(special.DBGrid1), (std::vector<std::string>{"Beispiel-Sonderverein der Italienerzüchter",
                                                                 "Beispiel-Sonderverein der Modeneserzüchter"}));
    driver.Type(special.EdVereinname, "Modeneser");
    driver.Click(special.BtnSuchen);
    // The search leaves one row, which is current already, so no cell has to be clicked first; it
    // is club 102.
    driver.DblClick(special.DBGrid1);
  });
  special.ShowModal();
  EXPECT_EQ(special.FSovId, 102);
  driver.ExpectWindow("TFStamm_VereinSuchen", [&](ui::TForm&) { driver.Esc(special); });
  special.ShowModal();
  EXPECT_EQ(special.FSovId, 0);
}

// Another workplace holds the club table: the save is shown with the window's text, rolled back,
// and the fields keep the input for the next try.
TEST_F(ClubWindowTest, AFailedSaveIsShownAndRolledBack) {
  kwtest::UseQuickLockRetries(data.databases, kAliasShow);
  Run([&] {
    {
      kwtest::TOtherWorkplace other(data.databases, kAliasShow, "update VEREINE set VER_NAME = 'X' where VER_NR = 3");
      // The part shared by the texts for reading, renaming and inserting, so the test holds at
      // whichever of these steps the lock is met.
      driver.ExpectMessage("Fehler beim");
      Save("3", "GZV Neu");
      EXPECT_FALSE(data.databases.Database(kAliasShow).InTransaction());
      // Neu runs after a successful save, so a failed one leaves the name in its field.
      EXPECT_EQ(window.Ed_Name.Text(), "GZV Neu");
      driver.ExpectMessage("cannot lock table");
      driver.Click(window.Btn_Loeschen);
      EXPECT_FALSE(data.databases.Database(kAliasShow).InTransaction());
    }
    // The other workplace let go at the end of the block. Number and name are still in the fields,
    // and the focus has left the number, so the click saves them without a look-up.
    driver.Click(window.Btn_Speichern);
  });
  EXPECT_EQ(Clubs().front(), (TSqlRow{"3", "GZV Neu"}));
}

}  // namespace
}  // namespace kw
