// The general show data driven headless: the name table, the dates, the sender lines of the
// address file, the IBAN warning, the title bar, and the address file refusing its lines.
#include "app/core/aliases.h"
#include "app/setup/show_data_window.h"

#include <gtest/gtest.h>

#include "app/setup/setup_test_support.h"

namespace kw {
namespace {

class ShowDataWindowTest : public kwtest::TSetupSuite {
 protected:
  void SetUp() override {
    TSetupSuite::SetUp();
    Run("update KONDA4 set AUSSTELLUNG = 'Name der Ausstellung', ZEITRAUM = '01.11.2025-02.11.2025', "
        "ABSENDER = '', REKLTEXT1 = ''");
    Run("delete from AUSSTELLUNG", kw::kAliasAddresses);
  }
  // Types the name and presses the save button; `note` is the first line of the refusal.
  void SaveWithName(const std::string& name, const std::string& note) {
    driver.Type(window.EdAusstellung, name);
    if (!note.empty())
      driver.ExpectWindow("TFNR", [this, note](ui::TForm&) {
        EXPECT_EQ(box.MNR.Lines()[0], note);
        driver.Enter(box);
      });
    driver.Click(window.BtnOK);
  }

  TFKonda4 window{Executor()};
};

TEST_F(ShowDataWindowTest, NamesTheArchiveCannotUseAreRefused) {
  const std::string fresh = "Bitte unbedingt die 1. Zeile bei der Ausstellungsbezeichnung verändern";
  const std::string chars =
      "In der 1. Zeile der Ausstellungsbezeichnung dürfen die Sonderzeichen \\ / : * ? \" < > | nicht enthalten sein.";
  const std::string dots = "Der Name darf nicht mit einem Punkt oder Leerzeichen beginnen oder enden.";
  std::vector<std::pair<std::string, std::string>> cases = {
      {"Name der Ausstellung", fresh},
      {"", fresh},
      {"Kreisschau ", "Am Ende der 1. Zeile darf kein Leerzeichen stehen."},
      {"Kreisschau e.V.", dots},
      {"..", "\"..\" kann kein Ordnername sein."},
  };
  for (const char c : std::string("\\/:*?\"<>|")) cases.push_back({std::string("Kreis") + c + "schau", chars});
  In(window, [&] {
    EXPECT_EQ(window.ActiveControl(), &window.EdAusstellung);
    for (const auto& [name, note] : cases) {
      // Leaving the name field checks it; the save button checks again.
      SaveWithName(name, note);
      EXPECT_TRUE(window.Showing()) << name;
      EXPECT_FALSE(window.FNameOK) << name;
      EXPECT_EQ(window.ActiveControl(), &window.EdAusstellung) << name;
    }
    // The empty name is refused on leaving as well; saving an empty name said so twice above.
    window.EdAusstellung.SetText("Name der Ausstellung");
    ExpectNote({fresh});
    driver.CloseBox(window);
  });
  EXPECT_EQ(Value("select AUSSTELLUNG from KONDA4"), "Name der Ausstellung");
}

TEST_F(ShowDataWindowTest, SavesDatesAndSenderLinesIntoBothFiles) {
  Run("insert into AUSSTELLUNG (AUS_ABSENDER, AUS_REKLTEXT1, AUS_REKLTEXT5) values "
      "('GZV Musterstadt', 'Hans Huhn', 'Tel. 1234')",
      kw::kAliasAddresses);
  In(window, [&] {
    EXPECT_EQ(window.EdTerminvon.Text(), "01.11.2025");
    EXPECT_EQ(window.EdTerminbis.Text(), "02.11.2025");
    EXPECT_EQ(window.EdAbsender.Text(), "GZV Musterstadt");
    EXPECT_EQ(window.EdRekltext[4]->Text(), "Tel. 1234");
    EXPECT_EQ(window.EdGlaeubID.MaxLength(), 18);
    // The name is checked whenever it is left: it comes first.
    driver.Type(window.EdAusstellung, "Kreisschau 2025");
    driver.Type(window.EdAbsender, "GZV Musterstadt 1890");
    driver.Type(window.EdTerminbis, "031125");
    driver.Leave(window.EdTerminbis);
    EXPECT_EQ(window.EdTerminbis.Text(), "03.11.2025");
    SaveWithName("Kreisschau 2025", "");
  });
  EXPECT_FALSE(window.Showing());
  EXPECT_EQ(Value("select AUSSTELLUNG from KONDA4"), "Kreisschau 2025");
  EXPECT_EQ(Value("select ZEITRAUM from KONDA4"), "01.11.2025-03.11.2025");
  EXPECT_EQ(Value("select ABSENDER from KONDA4"), "GZV Musterstadt 1890");
  EXPECT_EQ(Value("select REKLTEXT5 from KONDA4"), "Tel. 1234");
  EXPECT_EQ(Value("select AUS_ABSENDER from AUSSTELLUNG", kw::kAliasAddresses), "GZV Musterstadt 1890");
  EXPECT_EQ(Value("select count(*) from AUSSTELLUNG", kw::kAliasAddresses), "1");
}

TEST_F(ShowDataWindowTest, EmptyDateAndWrongIbanAndAddressFileFailure) {
  In(window, [&] {
    driver.Type(window.EdAusstellung, "Kreisschau 2025");
    // An IBAN with wrong check digits warns at each leaving, and is saved as typed.
    driver.Type(window.EdIBAN, "DE89370400440532013001");
    ExpectNote({"Die Berechnung der Prüfziffer hat ergeben, dass die IBAN falsch ist"});
    driver.Type(window.EdGlaeubID, "DE98ZZZ09999999999");
    ExpectNote({"Die Berechnung der Prüfziffer hat ergeben, dass die IBAN falsch ist"});
    // Too short, or with a letter in the account part: the same message, not a conversion error.
    for (const char* wrong : {"DE8937040044", "DE89370400440532O13000"}) {
      driver.Type(window.EdIBAN, wrong);
      ExpectNote({"Die Berechnung der Prüfziffer hat ergeben, dass die IBAN falsch ist"});
      driver.Leave(window.EdIBAN);
    }
    driver.Type(window.EdIBAN, "DE89370400440532013001");
    ExpectNote({"Die Berechnung der Prüfziffer hat ergeben, dass die IBAN falsch ist"});
    driver.Type(window.EdBIC, "COBADEFFXXX");
    window.EdTerminbis.Clear();
    ExpectNote({"Bitte die Felder Termine eingeben", "mögliche Eingaben: TT.MM.JJJJ oder TTMMJJ"});
    driver.Click(window.BtnOK);
    EXPECT_EQ(window.ActiveControl(), &window.EdTerminbis);
    window.EdTerminbis.SetText("02.11.2025");
    // The show's row is written, the address file refuses: the window says so and stays open.
    Executor().FailAt(2);
    driver.ExpectWindow("TFNR", [this](ui::TForm&) {
      EXPECT_NE(box.MNR.Lines()[0].find("Adressdatei"), std::string::npos);
      EXPECT_EQ(box.MNR.Lines()[1], "Error inserting record: injected engine failure");
      driver.Enter(box);
    });
    driver.Click(window.BtnOK);
    Executor().FailAt(0);
    EXPECT_TRUE(window.Showing());
    driver.Click(window.BtnOK);
  });
  EXPECT_EQ(Value("select IBAN from KONDA4"), "DE89370400440532013001");
  EXPECT_EQ(Value("select GLAEUBID from KONDA4"), "DE98ZZZ09999999999");
  EXPECT_EQ(Value("select count(*) from AUSSTELLUNG", kw::kAliasAddresses), "1");
}

}  // namespace
}  // namespace kw
