#include "app/judging/prize_money_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/judging/judging_test_support.h"
#include "platform/report/headless_report_host.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

class PrizeMoneyWindowTest : public kwtest::TJudgingWindowSuite {
 protected:
  void In(const std::function<void()>& act) { InWindow(window, window.BtnEnde, act); }
  std::vector<std::string> PageTexts(int page) {
    std::vector<std::string> texts;
    for (const std::string& t : host.Pages().at(page).Texts())
      if (!t.empty()) texts.push_back(t);
    return texts;
  }
  bool Has(int page, const std::string& text) {
    const auto texts = PageTexts(page);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  void Show() {
    Run("update KONDA2 set WERT1 = 12345.67, BEZ3 = 'BAND', WERT3 = 0, SACHPRNR_VON = 100, SACHPRNR_BIS = 199");
    Run("update KONDA1 set PROV_TVK = 10");
    Run("insert into ABWPREISGELD (ABWID, ABWBEZ, ABWANZAHL, ABWPREISNRVON, ABWPREISNRBIS, ABWWERT) "
        "values (1, 'BAND', 2, 0, 0, 0)");
    AddExhibitor(1, 0, "N", "B");
    AddExhibitor(2, 0, "N", "S");
    AddExhibitor(3, 0, "N", "B");
    int posnr = 0;
    auto animal = [&](int ausnr, int cage, const std::string& prize, int number, int price, const std::string& sold) {
      kwtest::TAnimal a;
      a.ausnr = ausnr;
      a.posnr = ++posnr;
      a.cage = cage;
      a.prize = prize;
      a.prize_number = number;
      a.sale_price = price;
      a.sold = sold;
      Add(a);
    };
    animal(1, 1, "E", 0, 0, "N");
    animal(1, 2, "BAND", 150, 0, "N");  // object prize: no amounts
    animal(1, 3, " ", 0, 25, "J");      // sold without a prize
    animal(2, 4, "BAND", 0, 0, "N");
    animal(2, 5, "BAND", 0, 0, "N");
    animal(3, 6, " ", 0, 0, "N");       // neither: no page
    for (int i = 0; i < 10; ++i) animal(2, 10 + i, "E", 0, 0, "N");
  }

  TFBewertPG window{Executor()};
  TFPreisgeld positions;
  TFPreisgeldList totals;
  TFPreisAnzahl overview;
};

TEST_F(PrizeMoneyWindowTest, CalculateOnceAndTheLists) {
  Show();
  In([&] {
    // Before the calculation: the note, then the list of what is stored.
    driver.ExpectWindow("TFNR", [this](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], "Es wurde kein Preisgeld errechnet");
      driver.Enter(box);
    });
    driver.Click(window.BtnVPreisgeld);
    EXPECT_FALSE(window.BtnVAdrAufklSachPreise.Enabled());
    driver.Click(window.BtnStart);
    EXPECT_FALSE(window.BtnStart.Enabled());
    // The button, disabled by its own click, hands the focus to the field before it, not back to
    // "Vorschau", which the next Return would press.
    EXPECT_EQ(window.ActiveControl(), &window.EdAusnr_von);
    EXPECT_EQ(window.LAnzeige.Caption(), "Die Preisgeld-Berechnung ist erfolgt");
    driver.Click(window.CBSGAbzug);
    driver.Click(window.BtnVPreisgeld);
    // Exhibitor 1 and 2 each on a page, the end totals on a third.
    ASSERT_EQ(host.Pages().size(), 3u);
    EXPECT_TRUE(Has(0, "12.345,67"));  // exact to the cent
    EXPECT_TRUE(Has(0, "22,50"));
    EXPECT_TRUE(Has(0, "12.368,17"));
    EXPECT_TRUE(Has(0, "150"));
    EXPECT_TRUE(Has(0, "Auszahlung"));
    EXPECT_TRUE(Has(0, "-10,00"));
    EXPECT_TRUE(Has(2, "Endsummen"));
    // Exhibitor 1's object prize line: cage, prize and number, no amounts.
    const auto first = PageTexts(0);
    const auto band = std::find(first.begin(), first.end(), "2");
    ASSERT_NE(band, first.end());
    EXPECT_EQ(std::vector<std::string>(band, band + 3), (std::vector<std::string>{"2", "BAND", "150"}));
    EXPECT_EQ(*(band + 3), "3");
    // Lists of totals: all, bank only, the others.
    driver.Click(window.BtnVPreisgeldListe);
    EXPECT_EQ(host.Pages().front().bands.size(), 5u);  // header, 3 lines, summary
    driver.Click(window.RBmitBV);
    driver.Click(window.BtnVPreisgeldListe);
    EXPECT_FALSE(Has(0, "Name2 Vorname"));
    EXPECT_TRUE(Has(0, "Name3 Vorname"));
    driver.Click(window.RBohneBV);
    driver.Click(window.BtnDPreisgeldListe);
    EXPECT_TRUE(Has(0, "Name2 Vorname"));
    EXPECT_FALSE(Has(0, "Name1 Vorname"));
    // The prize overview: 11 E without donations, 3 BAND with 2 donated.
    driver.Click(window.BtnVPreisSpiegel);
    const auto spiegel = PageTexts(0);
    const auto band_line = std::find(spiegel.begin(), spiegel.end(), "BAND");
    ASSERT_NE(band_line, spiegel.end());
    EXPECT_EQ(*(band_line + 1), "3");
    EXPECT_EQ(*(band_line + 2), "2");
    const auto e_line = std::find(spiegel.begin(), spiegel.end(), "E");
    ASSERT_NE(e_line, spiegel.end());
    EXPECT_EQ(*(e_line + 1), "11");
    EXPECT_EQ(e_line + 2, spiegel.end());
  });
  EXPECT_EQ(Value("select BETRAGALPHA from AUSKOPF where AUSNR = 3"), "NULL");
}

// Order and payment filter are two choices: "Namen" after "Banküberweisung = B" keeps the filter,
// so the list by name holds only those paying by bank transfer.
TEST_F(PrizeMoneyWindowTest, TotalsByNameForBankTransferOnly) {
  AddExhibitor(1, 0, "N", "B");
  AddExhibitor(2, 0, "N", "S");
  AddExhibitor(3, 0, "N", "B");
  Run("update AUSKOPF set NAME = 'Zeisig' where AUSNR = 1");
  Run("update AUSKOPF set NAME = 'Amsel' where AUSNR = 2");
  Run("update AUSKOPF set NAME = 'Meise' where AUSNR = 3");
  In([&] {
    EXPECT_TRUE(window.RBAusNr.Checked());
    EXPECT_TRUE(window.RBAlle.Checked());
    driver.Click(window.RBmitBV);
    driver.Click(window.RBAlpha);
    EXPECT_TRUE(window.RBmitBV.Checked());
    driver.Click(window.BtnVPreisgeldListe);
    std::vector<std::string> names;
    for (const std::string& t : PageTexts(0))
      if (t.find(" Vorname") != std::string::npos) names.push_back(t);
    EXPECT_EQ(names, (std::vector<std::string>{"Meise Vorname", "Zeisig Vorname"}));
  });
}

TEST_F(PrizeMoneyWindowTest, NachzahlungAndAFailedCalculation) {
  Show();
  Run("update AUSKOPF set STANDGELD_ERR = 20000 where AUSNR = 1");
  In([&] {
    Executor().FailAt(5);
    driver.ExpectWindow("TFNR", [this](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0],
                "Die Preisgeld-Berechnung wurde bei Melde-Nr. 2 abgebrochen; es wurde nichts gespeichert:");
      driver.Enter(box);
    });
    driver.Click(window.BtnStart);
    Executor().FailAt(0);
    // Nothing of the run is kept, not even the exhibitor before, and the run may be repeated.
    EXPECT_EQ(Value("select count(*) from AUSKOPF where PREISGELD is not null"), "0");
    EXPECT_EQ(Value("select count(*) from AUSPOS where PREIS in ('HM', 'BB-VJ')"), "0");
    ASSERT_TRUE(window.BtnStart.Enabled());
    driver.Click(window.BtnStart);
    EXPECT_EQ(window.LAnzeige.Caption(), "Die Preisgeld-Berechnung ist erfolgt");
    driver.Click(window.CBSGAbzug);
    driver.Click(window.BtnVPreisgeld);
    EXPECT_TRUE(Has(0, "Nachzahlung"));
    EXPECT_TRUE(Has(0, "-7.631,83"));
  });
}

TEST_F(PrizeMoneyWindowTest, TheListMarksBankPayersTheTransferCannotReach) {
  AddExhibitor(1, 0, "N", "B");  // no IBAN
  AddExhibitor(2, 0, "N", "B");
  AddExhibitor(3, 0, "N", "B");
  AddExhibitor(4, 0, "N", "S");  // pays otherwise: nothing to mark
  Run("update AUSKOPF set IBAN = 'de89370400440532013000' where AUSNR = 2");  // lower case: valid
  Run("update AUSKOPF set IBAN = 'DE89370400440532013001' where AUSNR = 3");
  In([&] {
    driver.Click(window.BtnVPreisgeldListe);
    const auto texts = PageTexts(0);
    // Exhibitor 4 has no IBAN either, but is not paid by transfer.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "keine IBAN"), 1);
    EXPECT_TRUE(Has(0, "de89370400440532013000"));
    EXPECT_TRUE(Has(0, "IBAN ungültig"));
  });
}

}  // namespace
}  // namespace kw
