#include "app/entries/animal_window.h"

#include <gtest/gtest.h>

#include "app/core/message_box.h"
#include "app/entries/entries_test_support.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

class AnimalWindowTest : public kwtest::TEntriesSuite {
 protected:
  void SetUp() override {
    header.FGebuehren = Fees();
    header.FAbtNr = {"1", "2", "3", "4", "5", "6", "0", "0", "0"};
    header.EdAbtNr.SetText("1");
    header.FName = "Huhn";
    header.FVorname = "Hanna";
    colour = Rows(
                 "select FARBE_KEY1_FARBE from FARBE where FARBE_KEY1_GRUPPE = '030' and "
                 "FARBE_KEY1_RASSE = '010'",
                 "DBRAS")
                 .at(0)
                 .at(0);
  }
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty()) << ::testing::PrintToString(driver.Failures());
    kwtest::TEntriesSuite::TearDown();
  }
  void TakeOver(const std::string& code, const std::string& count) {
    window.EdSuchGruppe.SetText("030");
    window.EdSuchRasse.SetText("010");
    window.EdSuchFarbe.SetText(colour);
    window.EdSpalte.SetText(code);
    window.EdAnzahl.SetText(count);
    window.BtnUebernehmen.SetEnabled(true);
    driver.Click(window.BtnUebernehmen);
  }

  ui::THeadlessDriver driver;
  TFNR box;
  TFAuskopf header{Executor()};
  TFAuspos window{Executor(), header};
  std::string colour;
};

TEST_F(AnimalWindowTest, TakeOverDeleteRenumberAndTheCrossCheck) {
  Run("insert into AUSKOPF (AUSNR, NAME, STANDGELD) values (801, 'Huhn', 50)");
  header.FAusnr = 801;
  header.FSummeLautBogen = 50;
  header.FSummeErrechnet = 41.5f;  // the header's part: 6.00 of cage fees are missing for 47.50
  driver.ExpectWindow("TFAuspos", [&](ui::TForm&) {
    TakeOver("1", "3");
    EXPECT_EQ(window.SGrdAuspos.Cells(kSign1, 3), "X");
    // A failed take-over leaves neither rows nor grid lines.
    Executor().FailAt(2);
    driver.ExpectMessage("Die Positionen konnten nicht gespeichert werden");
    TakeOver("V", "2");
    Executor().FailAt(0);
    EXPECT_EQ(window.SGrdAuspos.Cells(kPos, 4), "");
    // "L" on row 2, the X of row 3 moved from "1,0j" to "0,1a".
    window.SGrdAuspos.SetCells(kLkz, 2, "L");
    window.SGrdAuspos.SetCells(kSign1, 3, "");
    window.SGrdAuspos.SetCells(kSign4, 3, "x");
    driver.ExpectMessage("Differenz beim Standgeld: 2,50 €");
    driver.Click(window.BtnFertig);
  });
  window.ShowModal();
  EXPECT_EQ(Rows("select KEY1_POSNR, KEY2_GESCHLECHT, KEY2_FOLGE from AUSPOS where KEY1_AUSNR = "
                 "801 order by "
                 "KEY1_POSNR"),
            (std::vector<TSqlRow>{{"1", "1", "10"}, {"2", "4", "20"}}));
  EXPECT_EQ(Rows("select STANDGELD_POS, STANDGELD_ERR from AUSKOPF where AUSNR = 801"),
            (std::vector<TSqlRow>{{"6", "47,5"}}));
}

TEST_F(AnimalWindowTest, ARefusedCheckKeepsTheWindowOpenOnTheCell) {
  Run("insert into AUSKOPF (AUSNR, NAME, STANDGELD) values (802, 'Huhn', 3)");
  header.FAusnr = 802;
  header.FSummeLautBogen = 3;
  header.FSummeErrechnet = 0;
  driver.ExpectWindow("TFAuspos", [&](ui::TForm&) {
    TakeOver("2", "1");
    window.SGrdAuspos.SetCells(kVkPreis, 1, "12,5");
    driver.ExpectMessage("Verkaufs-Preis in Zeile 1 ist verkehrt, Kommastellen sind nicht erlaubt");
    driver.Click(window.BtnFertig);
    EXPECT_TRUE(window.Showing());
    EXPECT_EQ(window.SGrdAuspos.Col(), kVkPreis);
    window.SGrdAuspos.SetCells(kVkPreis, 1, "12");
    driver.Click(window.BtnFertig);
  });
  window.ShowModal();
  EXPECT_EQ(Rows("select VK_PREIS from AUSPOS where KEY1_AUSNR = 802"),
            (std::vector<TSqlRow>{{"12"}}));
}

}  // namespace
}  // namespace kw
