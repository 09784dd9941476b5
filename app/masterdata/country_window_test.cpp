// The country window as editor and as the entry form's country picker, driven headless.
#include "app/masterdata/country_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/masterdata/address_test_support.h"
#include "platform/ui/headless_driver.h"

#ifdef KW_HAVE_QT
#include "app/core/held_key_test_support.h"
#endif

namespace kw {
namespace {

class CountryWindowTest : public kwtest::TMasterDataSuite {
 protected:
  void SetUp() override {
    data.Execute(kAliasAddresses, "delete from LAND");
    for (const char* values : {"('D', 'DEUTSCHLAND')", "('A', 'ÖSTERREICH')", "('CH', 'SCHWEIZ')"})
      data.Execute(kAliasAddresses,
                   std::string("insert into LAND (LAN_KUERZEL, LAN_NAME) values ") + values);
  }
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty());
    EXPECT_TRUE(driver.PendingExpectations().empty());
    EXPECT_FALSE(data.databases.Database(kAliasAddresses).InTransaction());
  }
  std::vector<TSqlRow> Countries() {
    return data.Rows(kAliasAddresses,
                     "select LAN_KUERZEL, LAN_NAME from LAND order by LAN_KUERZEL");
  }
  // Shows the window; `steps` acts in it and closes it.
  void Show(const std::function<void()>& steps) {
    driver.ExpectWindow("TFStamm_Laender", [&](ui::TForm&) { steps(); });
    window.ShowModal();
  }
  // The grid row of a country (the grid is ordered by name).
  int Row(const std::string& code) {
    for (int row = 0; row < window.DBGrid1.RowCount(); ++row)
      if (window.DBGrid1.CellText(0, row) == code) return row;
    ADD_FAILURE() << code << " is not in the grid";
    return 0;
  }
  void Answer(const std::string& button) {
    driver.ExpectWindow("TFNR", [&, button](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], "Wollen Sie diesen Eintrag wirklich löschen ?");
      if (button == "Ja")
        driver.Click(box.BtnJa);
      else if (button == "Nein")
        driver.Click(box.BtnNein);
      else
        driver.CloseBox(box);
    });
  }

  kwtest::TMasterDataFolder& data = Data();
  ui::THeadlessDriver driver;
  TFNR box;
  TFStamm_Laender window{data.databases};
};

TEST_F(CountryWindowTest, ThePickerHandsOverTheChoiceOnlyAfterEnde) {
  Show([&] {
    EXPECT_EQ(window.DBGrid1.CellText(1, 0), "DEUTSCHLAND");
    driver.ClickCell(window.DBGrid1, 1, Row("A"));
    driver.Click(window.BtnEnde);
  });
  EXPECT_EQ(window.EdLanKurz.Text(), "A");
  EXPECT_EQ(window.EdLanName.Text(), "ÖSTERREICH");
  // The next showing starts empty; a choice followed by "Abbrechen" hands over nothing.
  Show([&] {
    EXPECT_EQ(window.EdLanKurz.Text(), "");
    EXPECT_EQ(window.LoadedCode(), "");
    driver.ClickCell(window.DBGrid1, 1, Row("CH"));
    driver.Click(window.BtnAbbrechen);
    driver.Click(window.BtnEnde);
  });
  EXPECT_EQ(window.EdLanKurz.Text(), "");
  EXPECT_EQ(window.EdLanName.Text(), "");
}

TEST_F(CountryWindowTest, NewCountriesAndNewNames) {
  Show([&] {
    // No code: nothing to save, and the message says why.
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], "Bitte ein Länder-Kürzel eingeben");
      driver.Click(box.BtnOK);
    });
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(window.ActiveControl(), &window.EdLanKurz);
    driver.Type(window.EdLanKurz, "nl");
    driver.Type(window.EdLanName, "niederlande");
    driver.Click(window.BtnSpeichern);
    EXPECT_EQ(window.ActiveControl(), &window.EdLanKurz);
    // A clicked country gets the new name; with a code typed over its own, the country saved is
    // the one the fields show, and the clicked one stays as it was.
    driver.ClickCell(window.DBGrid1, 1, Row("CH"));
    driver.Type(window.EdLanName, "Schweizerische Eidgenossenschaft");
    driver.Click(window.BtnSpeichern);
    driver.ClickCell(window.DBGrid1, 1, Row("A"));
    driver.Type(window.EdLanKurz, "XX");
    driver.Type(window.EdLanName, "Neuland");
    driver.Click(window.BtnSpeichern);
    // A code that exists cannot be added twice: the message says so, nothing changes.
    driver.Type(window.EdLanKurz, "D");
    driver.Type(window.EdLanName, "DOPPELT");
    driver.ExpectMessage("Länder-Kürzel D schon vergeben");
    driver.Click(window.BtnSpeichern);
    EXPECT_FALSE(data.databases.Database(kAliasAddresses).InTransaction());
    EXPECT_EQ(window.EdLanName.Text(), "DOPPELT");
    driver.Click(window.BtnEnde);
  });
  EXPECT_EQ(Countries(), (std::vector<TSqlRow>{{"A", "ÖSTERREICH"},
                                               {"CH", "SCHWEIZERISCHE EIDGENOSSENSCHAFT"},
                                               {"D", "DEUTSCHLAND"},
                                               {"NL", "NIEDERLANDE"},
                                               {"XX", "NEULAND"}}));
}

TEST_F(CountryWindowTest, DeletingNeedsAClickedCountryAndJa) {
  Show([&] {
    // A typed code alone is not a choice.
    driver.Type(window.EdLanKurz, "D");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], "Bitte erst ein Land anklicken und dann löschen");
      driver.Click(box.BtnOK);
    });
    driver.Click(window.BtnLoeschen);
    driver.ClickCell(window.DBGrid1, 1, Row("A"));
    Answer("Nein");
    driver.Click(window.BtnLoeschen);
    Answer("Schließen");
    driver.Click(window.BtnLoeschen);
    EXPECT_EQ(Countries().size(), 3u);
    Answer("Ja");
    driver.Click(window.BtnLoeschen);
    EXPECT_EQ(window.EdLanKurz.Text(), "");
    driver.Click(window.BtnEnde);
  });
  EXPECT_EQ(Countries(), (std::vector<TSqlRow>{{"CH", "SCHWEIZ"}, {"D", "DEUTSCHLAND"}}));
}

#ifdef KW_HAVE_QT
// Return held down on "Eintrag löschen" under Qt with real key events: its press asks, its
// repeats and its release never answer the question, and Esc answers "Nein".
TEST_F(CountryWindowTest, AReturnHeldOnLoeschenAsksAndLeavesTheCountry) {
  kwtest::THeldReturn held;
  const auto closed = qtfe::ShowAndRun(
      window,
      [&] {
        EXPECT_TRUE(qtfe::MouseClickCell(window.DBGrid1, 1, Row("A")));
        EXPECT_EQ(window.LoadedCode(), "A");
        held = kwtest::HoldReturnOn(window.BtnLoeschen);
        EXPECT_TRUE(qtfe::MouseClick(window.BtnEnde));
      },
      3000);
  EXPECT_EQ(held.asked, "Wollen Sie diesen Eintrag wirklich löschen ?");
  EXPECT_TRUE(held.closed_by_esc);
  EXPECT_EQ(box.FAntwort, "Nein");
  EXPECT_EQ(Countries().size(), 3u);
  EXPECT_EQ(closed, std::vector<std::string>{});
}
#endif

}  // namespace
}  // namespace kw
