// The register, the judge search, the contact data and the pre-fill driven headless.
#include <gtest/gtest.h>

#include "app/core/aliases.h"
#include "app/judges/judges_test_support.h"

namespace kw {
namespace {

using JudgeWindowsTest = kwtest::TJudgesWindowSuite;

// Messages are announced with ExpectNote before the click that raises them, because the click
// itself brings them up.
TEST_F(JudgeWindowsTest, SearchTakesTheTextLiterallyAndOkOnAnEmptyListDoesNothing) {
  Judge(1, "Meier", "Anton");
  Judge(2, "100%", "Prozent");
  In(search, [&] {
    ExpectNote({"bitte einen Suchbegriff eingeben"});
    driver.Click(search.BtnPRSuchen);
    driver.Type(search.EdName, "%");
    driver.Click(search.BtnPRSuchen);
    // As a wildcard, % would have found Meier as well, giving two judges.
    ASSERT_EQ(search.Found().size(), 1u);
    // Cells takes the column first: column 2 is the surname, row 1 the first hit below the
    // headings.
    EXPECT_EQ(search.DBGrid1.Cells(2, 1), "100%");
    search.EdName.SetText("xyz");
    ExpectNote({"mit dieser Eingabe wurde kein PR gefunden. Der Suchbegriff muss mit einem zusammenhägenden Teil des "
                "Namens übereinstimmen"});
    driver.Click(search.BtnPRSuchen);
    driver.Click(search.BtnOK);  // nothing to choose: stays open
    EXPECT_TRUE(search.Showing());
    search.EdName.SetText("eie");
    driver.Click(search.BtnPRSuchen);
    // Selecting the cell counts as a click on Meier's row, which chooses him and closes the dialog
    // without OK.
    driver.SelectCell(search.DBGrid1, 0, 1);
  });
  EXPECT_EQ(search.FPRID, 1);
}

// Walks through one session of refused and accepted saves, then a second one that deletes. The
// rows are read from the database in between, so the checks do not rely on what the window shows.
TEST_F(JudgeWindowsTest, RegisterSavesPicksTheAssociationAndDeletes) {
  Judge(5, "Meier", "Anton", 17);
  In(register_window, [&] {
    // Typing into the association list is refused.
    driver.ExpectMessage("bitte einen Eintrag auswählen");
    driver.Type(register_window.CBPV, "B");
    // The refused letter leaves the field empty, which is why the second save below still asks for
    // the association.
    EXPECT_EQ(register_window.CBPV.Text(), "");
    ExpectNote({"Bitte die Adresse erfassen"});
    driver.Click(register_window.BtnSpeichern);
    driver.Type(register_window.EdName, "Neu");
    ExpectNote({"Bitte die Preisrichter-Vereinigung erfassen"});
    driver.Click(register_window.BtnSpeichern);
    driver.ChooseItem(register_window.CBPV, "Saar");
    // The first complete save: judge 5 is the highest so far, so Neu gets number 6.
    driver.Click(register_window.BtnSpeichern);
    // The found judge keeps his association number.
    ExpectSearch("Meier");
    driver.Click(register_window.BtnSuchen);
    // The first name appearing in its field shows that the chosen judge has been loaded before he
    // is changed.
    EXPECT_EQ(register_window.EdVorname.Text(), "Anton");
    driver.Type(register_window.EdOrt, "Saarbrücken");
    driver.ChooseItem(register_window.CBPV, "Saar");
    driver.Click(register_window.BtnSpeichern);
    // "Löschen" without a judge does nothing.
    driver.Click(register_window.BtnLoeschen);
    driver.Click(register_window.BtnEnde);
  });
  const auto rows = Folder().Rows(kw::kAliasJudges, "select PRR_ID, PRR_LVNR, PRR_NAME, PRR_ORT, PRR_PV from PREISRICHTER order by PRR_ID");
  ASSERT_EQ(rows.size(), 2u);
  // The 17 was not entered in the window, so it must have come through the save from the loaded
  // row.
  EXPECT_EQ(rows[0], (TSqlRow{"5", "17", "Meier", "Saarbrücken", "Saar"}));
  // A new judge starts with association number 0, and his town is empty because nothing was typed
  // there.
  EXPECT_EQ(rows[1], (TSqlRow{"6", "0", "Neu", "", "Saar"}));
  In(register_window, [&] {
    ExpectSearch("Neu");
    driver.Click(register_window.BtnSuchen);
    driver.Click(register_window.BtnLoeschen);
    driver.Click(register_window.BtnEnde);
  });
  // Judge 5 is left; the deletion took Neu alone.
  EXPECT_EQ(Folder().Rows(kw::kAliasJudges, "select PRR_ID from PREISRICHTER").size(), 1u);
}

// The judge is entered in three tables of the show, and the deletion is tried again as these rows
// disappear. His show name is cut after 19 letters and a space, so the range written without a
// number can be matched only by that cut name.
TEST_F(JudgeWindowsTest, RegisterKeepsAJudgeTheShowStillRefersTo) {
  Judge(5, "Müller-Lüdenscheidt", "Hans-Jürgen");
  // An older range knows him by his show name only.
  Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS) values ('Müller-Lüdenscheidt ', 1, 40)");
  Run("insert into PRVERPFLICHTET (PRV_PRID, PRV_NAME, PRV_VORNAME) values (5, 'Müller-Lüdenscheidt', 'Hans-Jürgen')");
  Run("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ABWID, PRP_ANZAHL, PRP_BEZ, PRP_PREISNR, PRP_PREISNRBIS, PRP_TEXT, "
      "PRP_BEMERKUNG) values ('0005001', 5, 0, 1, 'E', 0, 0, '', '')");
  // Runs one complete attempt in a fresh window. A non-empty text is the list of places the
  // refusal must name; an empty one means that no message is expected and the deletion should
  // succeed.
  const auto try_delete = [&](const std::string& refers) {
    In(register_window, [&] {
      ExpectSearch("Lüden");
      driver.Click(register_window.BtnSuchen);
      if (!refers.empty())
        ExpectNote({"der Preisrichter wurde nicht gelöscht:", "er ist in dieser Ausstellung noch eingetragen: " + refers});
      driver.Click(register_window.BtnLoeschen);
      driver.Click(register_window.BtnEnde);
    });
  };
  try_delete("Einteilung der Preisrichter, PR-Zusage, Preise je PR");
  Run("delete from PREINT");
  Run("delete from PRVERPFLICHTET");
  // With the range and the commitment gone, the prize slot alone still holds the judge.
  try_delete("Preise je PR");
  EXPECT_EQ(Folder().Rows(kw::kAliasJudges, "select PRR_ID from PREISRICHTER").size(), 1u);
  Run("delete from PRPREISE");
  try_delete("");
  EXPECT_TRUE(Folder().Rows(kw::kAliasJudges, "select PRR_ID from PREISRICHTER").empty());
}

// The window is opened twice because the two-decimal form appears when a saved row is loaded: the
// new form shows "0", the stored rate "0,00".
TEST_F(JudgeWindowsTest, ContactDataShowsRatesWithTwoDecimalsAndRefusesABadRate) {
  In(contact, [&] {
    EXPECT_EQ(contact.EdEURPRPKW.Text(), "0");
    driver.Type(contact.EdName, "Kontakt");
    driver.Click(contact.BtnSpeichern);
    driver.Click(contact.BtnEnde);
  });
  In(contact, [&] {
    EXPECT_EQ(contact.EdName.Text(), "Kontakt");
    EXPECT_EQ(contact.EdEURPRab81.Text(), "0,00");
    contact.EdEURPRPKW.SetText("0,3x");
    // Changing a valid field along with the bad rate shows that the save is refused as a whole,
    // not field by field.
    contact.EdName.SetText("Geändert");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[1], "es wurde nichts gespeichert");
      driver.Click(box.BtnOK);
    });
    driver.Click(contact.BtnSpeichern);
    driver.Click(contact.BtnEnde);
  });
  EXPECT_EQ(Joined("select AUS_NAME from AUSSTELLUNG"), "Kontakt");
}

// A rate beyond what the rate columns hold (1e39 is beyond single precision too) is refused in
// German and nothing of the contact data is saved.
TEST_F(JudgeWindowsTest, ContactDataRefusesARateTooLargeForItsColumn) {
  // Stores a valid row first, so each refusal below has something it could have overwritten.
  In(contact, [&] {
    driver.Type(contact.EdName, "Kontakt");
    driver.Click(contact.BtnSpeichern);
    driver.Click(contact.BtnEnde);
  });
  // The negative value shows that the limit applies to the size of the amount, not just upwards.
  // With seven rate fields this makes 21 rounds.
  for (const char* typed : {"1e308", "-1e308", "1e39"}) {
    for (ui::TEdit* rate : {&contact.EdEURPRPKW, &contact.EdEURPRMIF, &contact.EdEURPRTag_voll,
                            &contact.EdEURPRTag_halb, &contact.EdEURPRUebNacht, &contact.EdEURPRbis80,
                            &contact.EdEURPRab81}) {
      In(contact, [&] {
        // Set after the window has opened, since opening loads the stored values into the fields.
        rate->SetText(typed);
        contact.EdName.SetText("Geändert");
        driver.ExpectWindow("TFNR", [&](ui::TForm&) {
          EXPECT_EQ(box.MNR.Lines()[0],
                    "Der Betrag " + std::string(typed) + " ist zu groß (höchstens 999.999.999,99)");
          EXPECT_EQ(box.MNR.Lines()[1], "es wurde nichts gespeichert");
          driver.Click(box.BtnOK);
        });
        driver.Click(contact.BtnSpeichern);
        driver.Click(contact.BtnEnde);
      });
      // Checked after every round, so a failure names the field and the value that got through.
      EXPECT_EQ(Joined("select AUS_NAME from AUSSTELLUNG"), "Kontakt") << rate->Name() << " " << typed;
    }
  }
  EXPECT_EQ(Joined("select AUS_EURPRPKW from AUSSTELLUNG"), "0");
}

TEST_F(JudgeWindowsTest, PrefillFillsCountsAndRefusesBadCountsBeforeChangingAnything) {
  TAssignmentStore(Executor()).PrepareTables();
  Animals(1, 40, "1 010 020 030");
  Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('Eins Erna', 1, 40, 1)");
  // Must follow the range, since it derives the judge's assignment of 40 animals from it.
  TAssignmentStore(Executor()).Rebuild();
  In(prefill, [&] {
    driver.Type(prefill.EdPrBez1, "VDTB");
    driver.Leave(prefill.EdPrBez1);
    EXPECT_EQ(prefill.EdPrAnz1.Text(), "1");  // a designation gets count 1
    driver.Type(prefill.EdPrAnz2, "3");
    driver.Type(prefill.EdPrBez2, "");
    driver.Leave(prefill.EdPrBez2);
    EXPECT_EQ(prefill.EdPrAnz2.Text(), "");  // a count without designation goes
    // SetText is used without leaving the field, so the bad count is still there when the button
    // is pressed.
    prefill.EdPrBez3.SetText("BM");
    prefill.EdPrAnz3.SetText("x");
    ExpectNote({"die Preis-Anzahl in Zeile 3 ist keine Zahl"});
    driver.Click(prefill.BtnPRPreiseAL);
    EXPECT_TRUE(Rows("select * from PRPREISE").empty());
    prefill.EdPrAnz3.SetText("2");
    driver.Type(prefill.EdAnzahlEje80, "1");
    ExpectNote({"die PR-Vorbelegung ist fertig"});
    driver.Click(prefill.BtnPRPreiseAL);
    EXPECT_EQ(prefill.LAnzeige.Caption(), "Eins Erna");
    driver.Click(prefill.BtnEnde);
  });
  EXPECT_EQ(Joined("select PRP_ID, PRP_BEZ, PRP_ANZAHL from PRPREISE where PRP_BEZ <> '' order by PRP_ID"),
            "0001001,VDTB,1|0001003,BM,2|0001011,E,1|0001021,Z,0");
}

}  // namespace
}  // namespace kw
