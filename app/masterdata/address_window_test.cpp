// The address window and its pick list, driven headless on the real address file.
#include "app/masterdata/address_window.h"

#include <gtest/gtest.h>

#include <string>

#include "app/masterdata/address_search.h"
#include "app/masterdata/address_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

class AddressWindowTest : public kwtest::TMasterDataSuite {
 protected:
  void SetUp() override { data.Execute(kAliasAddresses, "delete from ADRESSE"); }
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty());
    EXPECT_TRUE(driver.PendingExpectations().empty());
    EXPECT_FALSE(data.databases.Database(kAliasAddresses).InTransaction());
  }
  void Add(int id, const std::string& name, const std::string& vorname, const std::string& more_columns = "",
           const std::string& more_values = "") {
    data.Execute(kAliasAddresses, "insert into ADRESSE (ID, NAME, VORNAME" + more_columns + ") values (" +
                                      std::to_string(id) + ", '" + name + "', '" + vorname + "'" + more_values + ")");
  }
  std::vector<kw::TSqlRow> Rows(const std::string& select) { return data.Rows(kAliasAddresses, select); }
  // Opens the window modally; `steps` acts in it and ends with "Ende".
  void Run(const std::function<void()>& steps) {
    driver.ExpectWindow("TFAdresse", [&](ui::TForm&) {
      steps();
      driver.Click(window.BtnEnde);
    });
    window.ShowModal();
  }
  void TypeName(const std::string& name, const std::string& vorname) {
    driver.Type(window.EdName, name);
    driver.Leave(window.EdName);
    driver.Type(window.EdVorname, vorname);
    driver.Leave(window.EdVorname);
  }
  // The NAME column of the pick list's rows.
  std::vector<std::string> PickListNames() {
    std::vector<std::string> names;
    for (int row = 0; row < pick.DBGrid1.RowCount(); ++row) names.push_back(pick.DBGrid1.CellText(1, row));
    return names;
  }

  kwtest::TMasterDataFolder& data = Data();
  ui::THeadlessDriver driver;
  TFAdrSuch pick;
  TFAdresse window{data.databases};
};

TEST_F(AddressWindowTest, AKnownNameAndFirstNameLoadTheAddress) {
  Add(7, "Amsel", "Anna", ", ORT, PLZ, LAND", ", 'Bonn', '53111', 'D'");
  Run([&] {
    EXPECT_EQ(window.ActiveControl(), &window.EdName);
    TypeName("Amsel", "Anna");
    EXPECT_EQ(window.LoadedAdrNr(), 7);
    EXPECT_EQ(window.EdOrt.Text(), "Bonn");
    EXPECT_EQ(window.EdLand.Text(), "D");
    EXPECT_EQ(window.ActiveControl(), &window.BtnSpeichern);
    driver.Type(window.EdOrt, "Köln");
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(window.LoadedAdrNr(), 0);
    EXPECT_EQ(window.EdName.Text(), "");
    // An unknown name stays a new address: the focus goes on to the street.
    TypeName("Amsel", "Berta");
    EXPECT_EQ(window.LoadedAdrNr(), 0);
    EXPECT_EQ(window.ActiveControl(), &window.EdStrasse);
    // Straight from the first name to a button: the click is not lost.
    driver.Type(window.EdVorname, "Bruno");
    driver.Click(window.BtnAbbruch);
    EXPECT_EQ(window.EdName.Text(), "");
    // A known name loads its address first; the click waits for the user to see it.
    driver.Type(window.EdName, "Amsel");
    driver.Type(window.EdVorname, "Anna");
    driver.Click(window.BtnLoeschen);
    EXPECT_EQ(window.LoadedAdrNr(), 7);
    EXPECT_EQ(window.ActiveControl(), &window.BtnSpeichern);
  });
  EXPECT_EQ(Rows("select ID, ORT from ADRESSE"), (std::vector<TSqlRow>{{"7", "Köln"}}));
}

TEST_F(AddressWindowTest, ANameThatStandsTwiceOpensThePickList) {
  Add(1, "Drossel", "Dora", ", ORT", ", 'Erfurt'");
  Add(2, "Drossel", "Dora", ", ORT", ", 'Gera'");
  driver.ExpectWindow("TFAdrSuch", [&](ui::TForm&) {
    EXPECT_EQ(PickListNames(), (std::vector<std::string>{"Drossel", "Drossel"}));
    EXPECT_EQ(pick.ActiveControl(), &pick.BtnOK);
    const int row = pick.DBGrid1.CellText(0, 0) == "2" ? 0 : 1;
    driver.ClickCell(pick.DBGrid1, 1, row);
    driver.Click(pick.BtnOK);
  });
  Run([&] {
    TypeName("Drossel", "Dora");
    EXPECT_TRUE(pick.FMitVorname);
    EXPECT_EQ(window.LoadedAdrNr(), 2);
    EXPECT_EQ(window.EdOrt.Text(), "Gera");
  });
}

TEST_F(AddressWindowTest, SearchByAPrefixOfTheName) {
  Add(1, "Zaunkönig", "Zita");
  Add(2, "Zeisig", "Zacharias");
  Add(3, "Zzyzx", "Zeno");
  Add(4, "Star", "Stefan");
  driver.ExpectWindow("TFAdrSuch", [&](ui::TForm&) {
    EXPECT_EQ(PickListNames(), (std::vector<std::string>{"Zaunkönig", "Zeisig", "Zzyzx"}));
    driver.ClickCell(pick.DBGrid1, 1, 2);
    driver.DblClick(pick.DBGrid1);
  });
  // "Keiner": no address, the name stays typed for a new one.
  driver.ExpectWindow("TFAdrSuch", [&](ui::TForm&) { driver.Click(pick.BtnKeiner); });
  Run([&] {
    driver.Click(window.BtnSuchen);  // no name: nothing to search
    EXPECT_EQ(window.ActiveControl(), &window.EdName);
    driver.Type(window.EdName, "Z");
    driver.Click(window.BtnSuchen);
    EXPECT_EQ(window.LoadedAdrNr(), 3);
    EXPECT_EQ(window.EdVorname.Text(), "Zeno");
    driver.Click(window.BtnSuchen);
    EXPECT_TRUE(pick.FKeiner);
    EXPECT_EQ(pick.FAdrNr, 0);
    EXPECT_EQ(window.LoadedAdrNr(), 0);
    EXPECT_EQ(window.ActiveControl(), &window.EdStrasse);
  });
}

TEST_F(AddressWindowTest, OKOnAnEmptyPickListKeepsItOpen) {
  driver.ExpectWindow("TFAdrSuch", [&](ui::TForm&) {
    EXPECT_EQ(pick.DBGrid1.RowCount(), 0);
    driver.ExpectMessage("ist kein gültiger Integerwert");
    driver.Click(pick.BtnOK);
    EXPECT_TRUE(pick.Showing());
    driver.Click(pick.BtnKeiner);
  });
  Run([&] {
    driver.Type(window.EdName, "Niemand");
    driver.Click(window.BtnSuchen);
    EXPECT_EQ(window.ActiveControl(), &window.EdStrasse);
  });
}

TEST_F(AddressWindowTest, AnOldAccountGetsAnIbanProposalThatIsSaved) {
  Add(5, "Fink", "Fritz", ", BLZ, KONTONR", ", '12030000', '202051'");
  Run([&] {
    TypeName("Fink", "Fritz");
    EXPECT_EQ(window.EdIBAN.Text(), "DE02120300000000202051");
    driver.Click(window.BtnSpeichern);
  });
  EXPECT_EQ(Rows("select IBAN from ADRESSE where ID = 5"), (std::vector<TSqlRow>{{"DE02120300000000202051"}}));
}

TEST_F(AddressWindowTest, NewAddressesGetTheNextNumber) {
  EXPECT_EQ(window.NaechsteAdrNr(), 1);
  Run([&] {
    TypeName("Kleiber", "Karl");
    driver.Type(window.EdStrasse, "Waldweg 3");
    driver.Type(window.EdLand, "d");
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(pick.FAdrNr, 1);
    TypeName("Kleiber", "Klara");
    driver.Click(window.BtnSpeichern);
  });
  EXPECT_EQ(Rows("select ID, NAME, VORNAME, STRASSE, LAND from ADRESSE order by ID"),
            (std::vector<TSqlRow>{{"1", "Kleiber", "Karl", "Waldweg 3", "D"}, {"2", "Kleiber", "Klara", "", ""}}));
  EXPECT_EQ(window.NaechsteAdrNr(), 3);
}

TEST_F(AddressWindowTest, PostcodeRules) {
  Run([&] {
    TypeName("Meise", "Maria");
    driver.Type(window.EdPLZ, "1234");
    driver.ExpectMessage("Die Postleitzahl muss 5 stellig sein!");
    driver.Leave(window.EdPLZ);
    EXPECT_EQ(window.ActiveControl(), &window.EdPLZ);
    // A fifth digit completes it; a further key goes on to the town, and into it.
    driver.Type(window.EdPLZ, "123456");
    EXPECT_EQ(window.EdPLZ.Text(), "12345");
    EXPECT_EQ(window.ActiveControl(), &window.EdOrt);
    EXPECT_EQ(window.EdOrt.Text(), "6");
    // Four digits are refused by a save from the field as well (Enter on the default button
    // leaves no field), and saved once complete.
    driver.Type(window.EdPLZ, "9876");
    driver.ExpectMessage("Die Postleitzahl muss 5 stellig sein!");
    driver.Enter(window);
    EXPECT_EQ(window.ActiveControl(), &window.EdPLZ);
    EXPECT_EQ(Rows("select PLZ from ADRESSE"), (std::vector<TSqlRow>{}));
    driver.Type(window.EdPLZ, "98765");
    driver.Enter(window);
    // An empty postcode is fine.
    driver.Type(window.EdPLZ, "");
    driver.Leave(window.EdPLZ);
    EXPECT_EQ(window.ActiveControl(), &window.EdOrt);
  });
  EXPECT_EQ(Rows("select PLZ from ADRESSE"), (std::vector<TSqlRow>{{"98765"}}));
}

// After a save the pick list still holds the saved address's number: "Löschen" without a loaded
// address must not delete it.
TEST_F(AddressWindowTest, DeleteOnlyTheLoadedAddress) {
  Add(1, "Rabe", "Rolf");
  Add(2, "Rabe", "Rita");
  Run([&] {
    TypeName("Rabe", "Rolf");
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(pick.FAdrNr, 1);
    driver.Click(window.BtnLoeschen);
    TypeName("Spatz", "Susi");
    driver.Click(window.BtnLoeschen);
    TypeName("Rabe", "Rita");
    driver.Click(window.BtnLoeschen);
    EXPECT_EQ(window.EdName.Text(), "");
  });
  EXPECT_EQ(Rows("select ID from ADRESSE"), (std::vector<TSqlRow>{{"1"}}));
}

// Another workplace holds the address table: saving and deleting show the engine's error, roll
// back, keep the fields, and the next try after the other workplace is done goes through.
TEST_F(AddressWindowTest, AFailedSaveOrDeleteIsShownAndRolledBack) {
  Add(1, "Taube", "Theo");
  kwtest::UseQuickLockRetries(data.databases, kAliasAddresses);
  Run([&] {
    TypeName("Taube", "Theo");
    driver.Type(window.EdOrt, "Trier");
    {
      kwtest::TOtherWorkplace other(data.databases, kAliasAddresses, "update ADRESSE set ORT = 'X' where ID = 1");
      driver.ExpectMessage("cannot lock table");
      driver.Click(window.BtnSpeichern);
      EXPECT_FALSE(data.databases.Database(kAliasAddresses).InTransaction());
      EXPECT_EQ(window.LoadedAdrNr(), 1);
      EXPECT_EQ(window.EdOrt.Text(), "Trier");
      driver.ExpectMessage("cannot lock table");
      driver.Click(window.BtnLoeschen);
      EXPECT_FALSE(data.databases.Database(kAliasAddresses).InTransaction());
      EXPECT_EQ(window.LoadedAdrNr(), 1);
      // A new address fails the same way.
      driver.Click(window.BtnAbbruch);
      TypeName("Taube", "Tina");
      driver.ExpectMessage("cannot lock table");
      driver.Click(window.BtnSpeichern);
      EXPECT_FALSE(data.databases.Database(kAliasAddresses).InTransaction());
      EXPECT_EQ(window.EdVorname.Text(), "Tina");
    }
    driver.Click(window.BtnSpeichern);
  });
  EXPECT_EQ(Rows("select ID, VORNAME, ORT from ADRESSE order by ID"),
            (std::vector<TSqlRow>{{"1", "Theo", ""}, {"2", "Tina", ""}}));
}

}  // namespace
}  // namespace kw
