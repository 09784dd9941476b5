#include "app/core/aliases.h"
#include "app/entries/header_window.h"

#include <gtest/gtest.h>

#include "app/core/message_box.h"
#include "app/entries/animal_window.h"
#include "app/entries/entries_test_support.h"
#include "app/masterdata/address_search.h"
#include "app/setup/department_window.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

class HeaderWindowTest : public kwtest::TEntriesSuite {
 protected:
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty()) << ::testing::PrintToString(driver.Failures());
    EXPECT_TRUE(driver.PendingExpectations().empty())
        << ::testing::PrintToString(driver.PendingExpectations());
    kwtest::TEntriesSuite::TearDown();
  }
  // Shows the window and runs `act` in it; the window is closed with "&Ende" afterwards.
  void In(const std::function<void()>& act) {
    driver.ExpectWindow("TFAuskopf", [&](ui::TForm&) {
      act();
      driver.Click(window.BtnEnde);
    });
    window.ShowModal();
  }
  void NewForm(const std::string& ausnr, const std::string& name, const std::string& vorname) {
    driver.Type(window.EdAusnr, ausnr);
    driver.Click(window.BtnAusNr);
    driver.Type(window.EdAbtNr, "1");
    driver.Type(window.EdName, name);
    driver.Type(window.EdVorname, vorname);
    driver.Leave(window.EdVorname);
  }

  ui::THeadlessDriver driver;
  TFNR box;
  TFAuskopf window{Executor()};
  TFAuspos animals{Executor(), window};
  int animals_shown = 0;
};

TEST_F(HeaderWindowTest, ANewFormWithANewAddressAndItsCharge) {
  window.ShowAnimals = [this] {
    ++animals_shown;
    EXPECT_EQ(window.FAusnr, 701);
    EXPECT_EQ(window.FName, "Gans");
    EXPECT_FLOAT_EQ(window.FSummeErrechnet, 5.0f + 7.5f + 4.5f);
    EXPECT_FLOAT_EQ(window.FSummeLautBogen, 20.0f);
    EXPECT_EQ(animals.FEMail, "gustav@example.org");  // handed over for the confirmation
  };
  In([&] {
    NewForm("701", "Gans", "Gustav");
    driver.Type(window.EdStrasse, "Gänseweg 1");
    driver.Type(window.EdEMail, "gustav@example.org");
    driver.Type(window.EdStandgeld, "20");
    driver.Type(window.EdDivK2, "3");
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(window.EdAusnr.Text(), "0");
    EXPECT_EQ(window.EdAbtNr.Text(), "1");  // the department stays for the next form
  });
  EXPECT_EQ(animals_shown, 1);
  EXPECT_EQ(Rows("select NAME, KREIS_VST from ADRESSE where NAME = 'Gans'", kw::kAliasAddresses),
            (std::vector<TSqlRow>{{"Gans", "NE"}}));
  EXPECT_EQ(Rows("select KONTOINHABER, DIVK2_DM, STANDGELD from AUSKOPF where AUSNR = 701"),
            (std::vector<TSqlRow>{{"Gans Gustav", "4,5", "20"}}));
}

TEST_F(HeaderWindowTest, AFoundAddressAndDieserIstEsNicht) {
  Run("insert into ADRESSE (ID, NAME, VORNAME, STRASSE, KREIS_VST) values (9001, 'Pute', 'Paula', "
      "'Putenhof 2', 'AE')",
      kw::kAliasAddresses);
  In([&] {
    NewForm("702", "Pute", "Paula");
    EXPECT_EQ(window.EdStrasse.Text(), "Putenhof 2");
    EXPECT_TRUE(window.BtnKeiner.Visible());
    driver.Click(window.BtnKeiner);
    EXPECT_EQ(window.EdStrasse.Text(), "");
    driver.Type(window.EdStrasse, "Neuer Weg 5");
    driver.Type(window.EdStandgeld, "9");
    driver.Click(window.BtnSpeichern);
  });
  EXPECT_EQ(Rows("select STRASSE, KREIS_VST from ADRESSE where NAME = 'Pute' order by ID", kw::kAliasAddresses),
            (std::vector<TSqlRow>{{"Putenhof 2", "AE"}, {"Neuer Weg 5", "NE"}}));
}

// A header that cannot be saved leaves the mask as typed and no address behind: saving is one
// unit over the address book and the show. A form number that another workplace saved since the
// mask looked it up is refused in plain words.
TEST_F(HeaderWindowTest, AHeaderThatCannotBeSavedLeavesTheMaskAndNoAddress) {
  In([&] {
    NewForm("703", "Wachtel", "Willi");
    driver.Type(window.EdStandgeld, "12");
    // The address insert is statement 1, the header insert statement 2.
    Executor().FailAt(2);
    driver.ExpectMessage(TFAuskopf::kWriteError);
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(window.EdName.Text(), "Wachtel");
    EXPECT_EQ(window.EdAusnr.Text(), "703");
    EXPECT_TRUE(Rows("select ID from ADRESSE where NAME = 'Wachtel'", kw::kAliasAddresses).empty());
    Executor().FailAt(0);
    driver.Click(window.BtnSpeichern);

    NewForm("711", "Schwan", "Siegfried");
    driver.Type(window.EdStandgeld, "12");
    Run("insert into AUSKOPF (AUSNR, NAME) values (711, 'Anderer Platz')");
    driver.ExpectMessage("Die Melde-Nr. 711 wurde inzwischen an einem anderen Arbeitsplatz gespeichert.");
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(window.EdName.Text(), "Schwan");
    EXPECT_TRUE(Rows("select ID from ADRESSE where NAME = 'Schwan'", kw::kAliasAddresses).empty());
    driver.Click(window.BtnAbbrechen);
  });
  EXPECT_EQ(Rows("select ID from ADRESSE where NAME = 'Wachtel'", kw::kAliasAddresses).size(), 1u);
  EXPECT_EQ(Rows("select AUSNR from AUSKOPF where AUSNR = 703").size(), 1u);
  EXPECT_EQ(Value("select NAME from AUSKOPF where AUSNR = 711"), "Anderer Platz");
}

// The street field takes what AUSKOPF.STRASSE holds: a longer street stops at 30 characters
// while it is typed, instead of being refused at "Speichern".
TEST_F(HeaderWindowTest, TheStreetTakesWhatItsColumnHolds) {
  In([&] {
    NewForm("704", "Taube", "Theo");
    driver.Type(window.EdStrasse, "Lange Straße der Tauben Nr. 1234");
    EXPECT_EQ(window.EdStrasse.Text(), "Lange Straße der Tauben Nr. 12");
    driver.Click(window.BtnAbbrechen);
  });
}

TEST_F(HeaderWindowTest, TheDeclaredTotalMustBeAboveZero) {
  In([&] {
    NewForm("706", "Gans", "Gisela");
    const struct {
      const char* typed;
      const char* message;
    } refused[] = {{"0", "Gesamtbetrag laut A-Bogen muss erfasst werden"},
                   {"-50", "Gesamtbetrag laut A-Bogen darf nicht kleiner als 0 sein"}};
    for (const auto& c : refused) {
      driver.Type(window.EdStandgeld, c.typed);
      driver.ExpectMessage(c.message);
      driver.Click(window.BtnSpeichern);
      EXPECT_EQ(window.ActiveControl(), &window.EdStandgeld) << c.typed;
    }
    driver.Click(window.BtnAbbrechen);
  });
  EXPECT_TRUE(Rows("select AUSNR from AUSKOPF where AUSNR = 706").empty());
}

TEST_F(HeaderWindowTest, DeletingIsRefusedWhenAnyPositionIsJudged) {
  Run("insert into AUSKOPF (AUSNR, ADRNR, ABTJUG, NAME, STANDGELD) values (705, 1, '1', 'Ente', "
      "5)");
  Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, NOTE) values (705, 1, ' ')");
  Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, NOTE) values (705, 2, 'sg')");
  In([&] {
    driver.Type(window.EdAusnr, "705");
    driver.Click(window.BtnAusNr);
    EXPECT_EQ(window.EdName.Text(), "Ente");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.Click(window.BtnLoeschen);
    EXPECT_EQ(Rows("select AUSNR from AUSKOPF where AUSNR = 705").size(), 1u);
    Run("update AUSPOS set NOTE = ' ' where KEY1_AUSNR = 705");
    driver.ExpectMessage("komplette Meldung wirklich löschen?", ui::mrYes);
    driver.Click(window.BtnLoeschen);
  });
  EXPECT_TRUE(Rows("select AUSNR from AUSKOPF where AUSNR = 705").empty());
  EXPECT_TRUE(Rows("select KEY1_POSNR from AUSPOS where KEY1_AUSNR = 705").empty());
}

TEST_F(HeaderWindowTest, AFailedDeleteIsShownAndDeletesNothing) {
  Run("insert into AUSKOPF (AUSNR, ADRNR, ABTJUG, NAME, STANDGELD) values (706, 1, '1', 'Gans', "
      "5)");
  Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, NOTE) values (706, 1, ' ')");
  In([&] {
    driver.Type(window.EdAusnr, "706");
    driver.Click(window.BtnAusNr);
    Executor().FailAt(3);  // amid the cascade
    driver.ExpectMessage("komplette Meldung wirklich löschen?", ui::mrYes);
    driver.ExpectMessage(TFAuskopf::kDeleteError);
    driver.Click(window.BtnLoeschen);
    Executor().FailAt(0);
    driver.Click(window.BtnAbbrechen);
  });
  EXPECT_EQ(Rows("select AUSNR from AUSKOPF where AUSNR = 706").size(), 1u);
  EXPECT_EQ(Rows("select KEY1_POSNR from AUSPOS where KEY1_AUSNR = 706").size(), 1u);
}

TEST_F(HeaderWindowTest, AnExistingFormUpdatesItsAddressAndTheDonationTotalGuardsCancel) {
  Run("insert into ADRESSE (ID, NAME, VORNAME, KREIS_VST) values (9102, 'Erpel', 'Emil', 'NE')",
      kw::kAliasAddresses);
  Run("insert into ADRESSE (ID, NAME, VORNAME, KREIS_VST) values (9103, 'Erpel', 'Erna', '')",
      kw::kAliasAddresses);
  Run("insert into AUSKOPF (AUSNR, ADRNR, ABTJUG, NAME, VORNAME, STANDGELD, STIFTDM1) values "
      "(707, 9103, '1', 'Erpel', 'Erna', 12, 0)");
  Run("insert into ABWPREISGELD (ABWID, ABWAUSNR, ABWWERT, ABWANZAHL) values (9707, 707, 5, 2)");
  int donations_shown = 0;
  window.ShowDonations = [&] { ++donations_shown; };
  In([&] {
    driver.Type(window.EdAusnr, "707");
    driver.Click(window.BtnAusNr);
    // The form has donations: their window opened once by itself, and the new total is unsaved.
    EXPECT_EQ(donations_shown, 1);
    EXPECT_EQ(window.EdStiftGesamt.Text(), "10,00");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.Click(window.BtnAbbrechen);
    EXPECT_EQ(window.EdAusnr.Text(), "707");  // cancel refused
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(window.EdAbtNr.Text(), "");  // emptied after an existing form
  });
  EXPECT_EQ(Rows("select KREIS_VST from ADRESSE where NAME = 'Erpel' order by ID", kw::kAliasAddresses),
            (std::vector<TSqlRow>{{"NE"}, {"AE"}}));
  EXPECT_EQ(Rows("select STIFTDM1 from AUSKOPF where AUSNR = 707"), (std::vector<TSqlRow>{{"10"}}));
}

TEST_F(HeaderWindowTest, IbanChecksAndTheIbanOfAnOldAddress) {
  // An address of the layout before IBAN: bank code and a short account number.
  Run("insert into ADRESSE (ID, NAME, VORNAME, BLZ, KONTONR) values (9201, 'Strauss', 'Stefan', "
      "'37040044', "
      "'532013000')",
      kw::kAliasAddresses);
  In([&] {
    NewForm("708", "Strauss", "Stefan");
    EXPECT_EQ(window.EdIBAN.Text(), "DE89370400440532013000");
    // Another country is refused and emptied; wrong check digits are told but kept.
    driver.Type(window.EdIBAN, "FR7630006000011234567890189");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      EXPECT_EQ(
          box.MNR.Lines()[0],
          "Nur IBAN mit dem Länderkennzeichen DE odder AT sind für die SEPA-Lastschrift erlaubt.");
      driver.Click(box.BtnOK);
    });
    driver.Leave(window.EdIBAN);
    EXPECT_EQ(window.EdIBAN.Text(), "");
    driver.Type(window.EdIBAN, "DE00370400440532013000");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0],
                "Die Berechnung der Prüfziffer hat ergeben, dass die IBAN falsch ist");
      driver.Click(box.BtnOK);
    });
    driver.Leave(window.EdIBAN);
    EXPECT_EQ(window.EdIBAN.Text(), "DE00370400440532013000");
    // A German or Austrian IBAN cut short is told the same way, and kept.
    for (const char* short_iban : {"DE8937040044", "AT6119043"}) {
      driver.Type(window.EdIBAN, short_iban);
      driver.ExpectWindow("TFNR", [&](ui::TForm&) {
        EXPECT_EQ(box.MNR.Lines()[0], "Die Berechnung der Prüfziffer hat ergeben, dass die IBAN falsch ist");
        driver.Click(box.BtnOK);
      });
      driver.Leave(window.EdIBAN);
      EXPECT_EQ(window.EdIBAN.Text(), short_iban);
    }
    // Lower case as typed: taken in capitals, without a word.
    driver.Type(window.EdIBAN, "de89370400440532013000");
    driver.Leave(window.EdIBAN);
    EXPECT_EQ(window.EdIBAN.Text(), "DE89370400440532013000");
    // Saved with Alt+S from the field: the wrong check digits are told once, and the save goes on.
    driver.Type(window.EdIBAN, "DE00370400440532013000");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.ExpectMessage("Gesamtbetrag laut A-Bogen muss erfasst werden");
    driver.PressKey(window, 'S', ui::TShiftState{false, false, true});
    EXPECT_EQ(window.ActiveControl(), &window.EdStandgeld);
    driver.Click(window.BtnAbbrechen);
  });
}

TEST_F(HeaderWindowTest, TheIbanFromBankCodeAndAccountByTypingK) {
  In([&] {
    NewForm("710", "Fasan", "Franz");
    driver.TypeKeys(window.EdPLZ, "12345");  // a full postcode moves on to the place
    EXPECT_EQ(window.ActiveControl(), &window.EdOrt);
    driver.TypeKeys(window.EdIBAN, "k");
    EXPECT_EQ(window.EdIBAN.Text(), "");
    EXPECT_TRUE(window.EdBLZ.Visible());
    EXPECT_EQ(window.ActiveControl(), &window.EdBLZ);
    driver.TypeKeys(window.EdBLZ, "37040044");
    driver.TypeKeys(window.EdKontoNr, "532013000");
    driver.Leave(window.EdKontoNr);
    EXPECT_EQ(window.EdIBAN.Text(), "DE89370400440532013000");
    EXPECT_FALSE(window.EdBLZ.Visible());
    EXPECT_FALSE(window.EdKontoNr.Visible());
    EXPECT_EQ(window.ActiveControl(), &window.EdRegVetNr);
    // An account of zeros gives no IBAN.
    driver.TypeKeys(window.EdIBAN, "k");
    driver.TypeKeys(window.EdBLZ, "37040044");
    driver.TypeKeys(window.EdKontoNr, "0");
    driver.Leave(window.EdKontoNr);
    EXPECT_EQ(window.EdIBAN.Text(), "");
    // "k" and then cancel: the bank fields are hidden again with the mask.
    driver.TypeKeys(window.EdIBAN, "k");
    driver.Click(window.BtnAbbrechen);
    EXPECT_FALSE(window.EdBLZ.Visible());
    EXPECT_EQ(window.EdBLZ.Text(), "");
    NewForm("710", "Fasan", "Franz");
    driver.TypeKeys(window.EdIBAN, "k");
    driver.TypeKeys(window.EdBLZ, "37040044");
    driver.TypeKeys(window.EdKontoNr, "532013000");
    driver.Leave(window.EdKontoNr);
    driver.Type(window.EdStandgeld, "9");
    driver.Click(window.BtnSpeichern);
  });
  EXPECT_EQ(Rows("select IBAN, BLZ, KONTONR from AUSKOPF where AUSNR = 710"),
            (std::vector<TSqlRow>{{"DE89370400440532013000", "", ""}}));
  EXPECT_EQ(Rows("select IBAN, BLZ, KONTONR from ADRESSE where NAME = 'Fasan'", kw::kAliasAddresses),
            (std::vector<TSqlRow>{{"DE89370400440532013000", "", ""}}));
}

TEST_F(HeaderWindowTest, TheDepartmentIsPickedInTheShowsDepartmentWindow) {
  TFAbteilung departments(Executor());
  In([&] {
    driver.Type(window.EdAusnr, "709");
    driver.Click(window.BtnAusNr);
    driver.ExpectWindow("TFAbteilung", [&](ui::TForm&) {
      EXPECT_EQ(departments.FAuswahl, 1);
      driver.DblClick(*departments.EdAbtNr[4]);  // the youth group's line
    });
    driver.Click(window.BtnAbteilungen);
    EXPECT_EQ(window.EdAbtNr.Text(), "5");
    EXPECT_EQ(window.EdAbtText.Text(), "Jugendgruppe");
    EXPECT_EQ(window.FJugend, "J");
    driver.Click(window.BtnAbbrechen);
  });
  EXPECT_EQ(departments.FAuswahl, 0);
}

// A name that stands twice in the address book opens the pick list however "Vorname" is left:
// the address chosen there is taken over, and the focus goes where the user went (back to the
// name) or, on into the form, to the registration number; "Keiner" keeps a new address.
TEST_F(HeaderWindowTest, ANameThatStandsTwiceOpensThePickListEitherWay) {
  Run("insert into ADRESSE (ID, NAME, VORNAME, STRASSE, KREIS_VST) values (9301, 'Reiher', 'Rolf', "
      "'Uferweg 1', 'AE')",
      kw::kAliasAddresses);
  Run("insert into ADRESSE (ID, NAME, VORNAME, STRASSE, KREIS_VST) values (9302, 'Reiher', 'Rolf', "
      "'Uferweg 2', 'AE')",
      kw::kAliasAddresses);
  TFAdrSuch pick;
  const auto choose = [&](const char* id) {
    driver.ExpectWindow("TFAdrSuch", [&, id](ui::TForm&) {
      driver.ClickCell(pick.DBGrid1, 1, pick.DBGrid1.CellText(0, 0) == id ? 0 : 1);
      driver.Click(pick.BtnOK);
    });
  };
  const auto back = [&] { driver.Tab(window, true); };
  const struct {
    const char* way;
    std::function<void()> leave;
    std::function<void()> answer;
    const char* street;
    const ui::TControl* focus;
  } rows[] = {
      {"Shift+Tab, 9302 chosen", back, [&] { choose("9302"); }, "Uferweg 2", &window.EdName},
      {"Tab, 9301 chosen", [&] { driver.Tab(window); }, [&] { choose("9301"); }, "Uferweg 1", &window.EdRegVetNr},
      {"Shift+Tab, Keiner", back,
       [&] { driver.ExpectWindow("TFAdrSuch", [&](ui::TForm&) { driver.Click(pick.BtnKeiner); }); }, "",
       &window.EdName},
      // The list opens once, for the search clicked.
      {"Anschrift Suchen, 9302 chosen", [&] { driver.Click(window.BtnSuchen); }, [&] { choose("9302"); },
       "Uferweg 2", &window.EdRegVetNr},
  };
  In([&] {
    for (const auto& row : rows) {
      driver.Type(window.EdAusnr, "715");
      driver.Enter(window);
      driver.Type(window.EdAbtNr, "1");
      driver.Type(window.EdName, "Reiher");
      driver.Type(window.EdVorname, "Rolf");
      row.answer();
      row.leave();
      EXPECT_EQ(window.EdStrasse.Text(), row.street) << row.way;
      EXPECT_EQ(window.ActiveControl(), row.focus) << row.way;
      EXPECT_EQ(window.FAdresseBekannt, row.street[0] != 0) << row.way;
      driver.Click(window.BtnAbbrechen);
    }
  });
  Run("delete from ADRESSE where NAME = 'Reiher'", kw::kAliasAddresses);
}

// No focus goes to a disabled field nor past the number while no form is open: after a stored
// form (whose department is disabled) a department picked while the window waits for a number
// leads back to the number, which then looks the form up, as the help to the declared total does;
// the help to the number shown in a form leaves the focus where it is.
TEST_F(HeaderWindowTest, NoFocusGoesToADisabledFieldNorPastTheNumber) {
  Run("insert into AUSKOPF (AUSNR, NAME, VORNAME, ABTJUG) values (712, 'Ente', 'Erna', '2')");
  window.PickDepartment = [] { return std::string("1"); };
  In([&] {
    driver.Type(window.EdAusnr, "712");
    driver.Enter(window);
    EXPECT_FALSE(window.EdAbtNr.Enabled());
    driver.ExpectWindow("TFHilfe_AusNr", [&](ui::TForm& help) { driver.CloseBox(help); });
    driver.Click(window.BtnHilfeAusNr);
    EXPECT_EQ(window.ActiveControl(), &window.BtnHilfeAusNr);
    driver.Click(window.BtnAbbrechen);
    driver.Type(window.EdAusnr, "713");
    driver.Click(window.BtnAbteilungen);
    EXPECT_EQ(window.ActiveControl(), &window.EdAbtNr);
    driver.Tab(window);
    EXPECT_EQ(window.ActiveControl(), &window.EdAusnr);
    driver.Enter(window);
    EXPECT_EQ(window.FAusnr, 713);
    EXPECT_EQ(window.ActiveControl(), &window.EdName);
    driver.Click(window.BtnAbbrechen);
    driver.Type(window.EdAusnr, "714");
    driver.ExpectWindow("TFHilfe_Pruefsumme", [&](ui::TForm& help) { driver.CloseBox(help); });
    driver.Click(window.BtnHilfePruefsumme);
    EXPECT_EQ(window.ActiveControl(), &window.EdAusnr);
    driver.Enter(window);
    EXPECT_EQ(window.FAusnr, 714);
    driver.Click(window.BtnAbbrechen);
  });
  Run("delete from AUSKOPF where AUSNR = 712");
}

}  // namespace
}  // namespace kw
