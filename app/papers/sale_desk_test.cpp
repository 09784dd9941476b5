#include "app/papers/sale_desk.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "app/masterdata/address_search.h"
#include "app/papers/sales_test_support.h"
#include "app/papers/sale_texts.h"

namespace kw {
namespace {

class SaleDeskTest : public kwtest::TSalesSuite {
 protected:
  void SetUp() override {
    TSalesSuite::SetUp();
    Run("update KONDA1 set KAEUFERNR = 100, PROV_TVK = 10");
    Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau', VERANSTALER = 'KTZV Musterdorf', ZEITRAUM = '01.11.2026-02.11.2026'");
    Exhibitor({1, "Weiß", "Jürgen"});
    Run("update AUSKOPF set STRASSE = 'Hauptstr. 1', PLZ = '12345', ORT = 'Musterdorf', REGVETNR = 'DE 09 123' where AUSNR = 1");
    SaleAnimal(12, " ", 25);
    SaleAnimal(1234, " ", 40, "N", 1, "3");
    SaleAnimal(13, " ", 0);
    SaleAnimal(14, "a", 30, "J");
  }
  // Shows the animal of the cage and sells it to `name`.
  void Sell(const std::string& cage, const std::string& name = "Käufer Karl", const std::string& letter = " ") {
    driver.Type(desk.EdKaefigNr, cage);
    desk.EdKaefigAlpha.SetText(letter);
    driver.Click(desk.BtnSuchen);
    // A cage refused keeps the focus, and leaving it leads to "&Anzeigen": the user tabs on
    // through the letter.
    if (desk.ActiveControl() == &desk.EdKaefigNr) driver.Tab(desk);
    if (!name.empty()) driver.Type(desk.EdName, name);
    driver.Click(desk.BtnKaufen);
  }

  rpt::THeadlessReportHost host;
  TFTvkDirektBelegeA4 certificate;
  TFTvkDirektBelegeAL receipt;
  TFTvkDirekt desk{Executor()};
};

TEST_F(SaleDeskTest, TwoAnimalsOfOneBuyerPrintAtOnceAndShareOneReceipt) {
  In(desk, [&] {
    EXPECT_EQ(desk.EdKaeuferNr.Text(), "100");
    Sell("12");
    Sell("1234");
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"Druck QRTvkDirektBelegeA4", "Druck QRTvkDirektBelegeA4"}));
    const std::string certificate_text = PageTexts(host).at(0);
    for (const char* expected : {"Besitzurkunde", "Kaufbeleg zum Aussetzen", "1.234", "0,1 jung", "40,00", "Käufer Karl",
                                 "Weiß Jürgen", "Kreisschau", "100"})
      EXPECT_NE(certificate_text.find(expected), std::string::npos) << expected << "\n" << certificate_text;
    driver.Click(desk.BtnNeuerKaeufer);
    EXPECT_EQ(host.Calls().back(), "Druck QRTvkDirektBelegeAL");
    const std::string text = PageTexts(host).at(0);
    // 10 % of 25: commission 2,50, net 22,50; cage 1234 with its thousands separator.
    for (const char* expected : {"Abrechnungsbeleg für die Ausstellungsleitung", "12|25,00|- 10,00 %|2,50|22,50",
                                 "1.234|40,00|- 10,00 %|4,00|36,00", "Summe:|65,00"})
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(receipt.FSummeNetto, 58.5);
    // The next buyer.
    EXPECT_EQ(desk.EdKaeuferNr.Text(), "101");
  });
  EXPECT_EQ(Rows("select VTKAEFIGNR, VTKAEUFERNR, VTGEDRUCKT, VTNAME from VERKTIERE order by VTKAEFIGNR"),
            (std::vector<kw::TSqlRow>{{"12", "100", "J", "Käufer Karl"}, {"1234", "100", "J", "Käufer Karl"}}));
  EXPECT_EQ(Value("select COUNT(*) as N from AUSPOS where VERKAUFT = 'J'"), "3");
  // Each opening draws a number too, whether or not anything is sold.
  In(desk, [] {});
  EXPECT_EQ(Value("select KAEUFERNR from KONDA1"), "103");
}

TEST_F(SaleDeskTest, ClosingABuyerWhoBoughtNothingStillMovesOn) {
  In(desk, [&] {
    EXPECT_FALSE(desk.BtnNeuerKaeufer.Enabled());
    driver.Click(desk.BtnNeuesTier);
    ExpectNote({"keine Druckdaten Verkaufsbeleg für die AL"});
    driver.Click(desk.BtnNeuerKaeufer);
    EXPECT_EQ(desk.EdKaeuferNr.Text(), "101");
  });
  EXPECT_TRUE(host.Calls().empty());
}

TEST_F(SaleDeskTest, RefusalsWriteNothing) {
  Run("insert into VERKTIERE (VTKAEFIGNR, VTKAEFIGALPHA, VTNAME, VTSTRASSE, VTPLZ, VTORT, VTGEDRUCKT, VTKAEUFERNR)\n"
      "values (14, 'a', 'Erst Erna', 'Weg 2', '54321', 'Irgendwo', 'N', 7)");
  SaleAnimal(15, " ", 20);
  Run("insert into VERKTIERE (VTKAEFIGNR, VTKAEFIGALPHA, VTNAME, VTGEDRUCKT, VTKAEUFERNR) values (15, ' ', 'Alt', 'N', 3)");
  In(desk, [&] {
    // Shown and then sold all the same: the sale checks again.
    ExpectNote({"diese Käfig-Nummer gibt es nicht"});
    ExpectNote({"diese Käfig-Nummer gibt es nicht"});
    Sell("99");
    ExpectNote({"dieses Tier ist unverkäuflich"});
    ExpectNote({"dieses Tier ist unverkäuflich"});
    Sell("13");
    // The name is asked for before anything else.
    desk.EdKaefigNr.SetText("12");
    desk.EdName.SetText("");
    driver.Tab(desk);
    ExpectNote({"Wenigstens der Name des Käufers muss erfasst werden"});
    driver.Click(desk.BtnKaufen);
    // An animal sold already names its buyer, when shown and when sold again.
    ExpectNote({"Dieses Tier ist bereits verkauft an:", "7", "Erst Erna", "Weg 2", "54321 Irgendwo"});
    driver.Type(desk.EdKaefigNr, "14");
    desk.EdKaefigAlpha.SetText("a");
    driver.Click(desk.BtnSuchen);
    // Showing a sold animal blanks the letter; the sale of 14a is refused all the same.
    desk.EdKaefigAlpha.SetText("a");
    driver.Type(desk.EdName, "Zweit Zora");
    ExpectNote({"Dieses Tier ist bereits verkauft an:", "7", "Erst Erna", "Weg 2", "54321 Irgendwo"});
    driver.Click(desk.BtnKaufen);
    ExpectNote({"Kennzeichen VERKAUFT in AUSPOS = N - trotzdem ist ein Käufer eingetragen ÜBERPRÜFEN!!"});
    desk.EdName.SetText("Neu");
    desk.EdKaefigNr.SetText("15");
    desk.EdKaefigAlpha.SetText(" ");
    // The first press shows the animal typed, the second buys it.
    driver.Click(desk.BtnKaufen);
    EXPECT_EQ(desk.LVKPreis.Caption(), "20,00");
    desk.EdName.SetText("Neu");
    driver.Click(desk.BtnKaufen);
  });
  EXPECT_TRUE(host.Calls().empty());
  EXPECT_EQ(Joined("select VTKAEFIGNR, VTNAME from VERKTIERE order by VTKAEFIGNR"), "14,Erst Erna|15,Alt");
  EXPECT_EQ(Value("select VERKAUFT from AUSPOS where KEY3_KAEFIGNR = 15"), "N");
  EXPECT_EQ(Value("select VERKAUFT from AUSPOS where KEY3_KAEFIGNR = 13"), "N");
}

TEST_F(SaleDeskTest, AnAddressWithALongerStreetShowsWhatTheSaleStores) {
  // The address book holds 50 characters of street, the sale 30.
  const std::string street = "Über den längeren Weg zum alten Bahnhofsgelände 12";
  Run("delete from ADRESSE", kAliasAddresses);
  Run("insert into ADRESSE (ID, NAME, STRASSE, PLZ, ORT) values (5, 'Amsel', :s, '12345', 'Musterdorf')",
      {{"s", street}}, kAliasAddresses);
  TFAdrSuch pick;
  driver.ExpectWindow("TFAdrSuch", [&](ui::TForm&) { driver.Click(pick.BtnOK); });
  In(desk, [&] {
    driver.Type(desk.EdKaefigNr, "12");
    driver.Click(desk.BtnSuchen);
    driver.Type(desk.EdName, "Amsel");
    driver.Click(desk.BtnAdresse);
    EXPECT_EQ(desk.EdStrasse.Text(), "Über den längeren Weg zum alte");
    driver.Click(desk.BtnKaufen);
  });
  EXPECT_EQ(Value("select VTSTRASSE from VERKTIERE"), "Über den längeren Weg zum alte");
}

TEST_F(SaleDeskTest, CancellingFreesTheAnimal) {
  In(desk, [&] {
    Sell("12");
    driver.Type(desk.EdKaefigNr, "12");
    ExpectNote({"Dieses Tier ist bereits verkauft an:", "100", "Käufer Karl", "", " "});
    driver.Click(desk.BtnSuchen);
    EXPECT_TRUE(desk.BtnLoeschen.Enabled());
    driver.Click(desk.BtnLoeschen);
    EXPECT_EQ(desk.EdKaeuferNr.Text(), "100");  // no new number
  });
  EXPECT_EQ(Value("select VERKAUFT from AUSPOS where KEY3_KAEFIGNR = 12"), "N");
  EXPECT_EQ(Value("select COUNT(*) as N from VERKTIERE"), "0");
}

TEST_F(SaleDeskTest, LeavingTheCageNumberLeadsToAnzeigen) {
  In(desk, [&] {
    // Name field or address book chosen: the animal is shown first; the field reads "0".
    for (ui::TControl* chosen : std::initializer_list<ui::TControl*>{&desk.EdName, &desk.BtnAdresse}) {
      driver.Type(desk.EdKaefigNr, "");
      desk.EdKaefigNr.Clear();
      driver.Click(*chosen);
      EXPECT_EQ(desk.ActiveControl(), &desk.BtnSuchen) << chosen->Name();
      EXPECT_EQ(desk.EdKaefigNr.Text(), "0");
    }
    // The sale chosen with a name: its press goes through and shows the cage, here refused.
    driver.Type(desk.EdName, "Käufer Karl");
    driver.Type(desk.EdKaefigNr, "");
    ExpectNote({"diese Käfig-Nummer gibt es nicht"});
    driver.Click(desk.BtnKaufen);
    EXPECT_EQ(desk.ActiveControl(), &desk.EdKaefigNr);
    desk.EdName.Clear();
    // Enter shows the animal typed and puts the focus into the buyer's name.
    driver.Type(desk.EdKaefigNr, "12");
    driver.Enter(desk);
    EXPECT_EQ(desk.LVKPreis.Caption(), "25,00");
    EXPECT_EQ(desk.ActiveControl(), &desk.EdName);
    // The letter follows the number; Tab from the letter reaches the button as well.
    driver.Type(desk.EdKaefigNr, "14");
    driver.Leave(desk.EdKaefigNr);
    EXPECT_EQ(desk.ActiveControl(), &desk.EdKaefigAlpha);
    driver.Type(desk.EdKaefigAlpha, "a");
    driver.Leave(desk.EdKaefigAlpha);
    EXPECT_EQ(desk.ActiveControl(), &desk.BtnSuchen);
    // A number refused keeps the focus.
    driver.Type(desk.EdKaefigNr, "1x");
    driver.ExpectMessage("'1x' ist kein gültiger Integerwert");
    driver.Click(desk.EdName);
    EXPECT_EQ(desk.ActiveControl(), &desk.EdKaefigNr);
    EXPECT_EQ(desk.EdKaefigNr.Text(), "0");
    // New animal, closing the buyer and the end take the focus and their click.
    driver.Click(desk.BtnNeuesTier);
    EXPECT_EQ(desk.ActiveControl(), &desk.EdKaefigNr);
    ExpectNote({"keine Druckdaten Verkaufsbeleg für die AL"});
    driver.Type(desk.EdKaefigNr, "12");
    driver.Click(desk.BtnNeuerKaeufer);
    EXPECT_EQ(desk.EdKaeuferNr.Text(), "101");
  });
  EXPECT_TRUE(host.Calls().empty());
  EXPECT_EQ(Value("select COUNT(*) as N from VERKTIERE"), "0");
}

TEST_F(SaleDeskTest, AFailedWriteLeavesTheAnimalUnsold) {
  In(desk, [&] {
    driver.Type(desk.EdKaefigNr, "12");
    driver.Click(desk.BtnSuchen);
    driver.Type(desk.EdName, "Käufer Karl");
    // The buyer row fails after the sold flag was written: both are rolled back.
    Executor().FailAt(2);
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], "der Verkauf wurde nicht gespeichert:");
      driver.Click(box.BtnOK);
    });
    driver.Click(desk.BtnKaufen);
  });
  EXPECT_EQ(Value("select VERKAUFT from AUSPOS where KEY3_KAEFIGNR = 12"), "N");
  EXPECT_EQ(Value("select COUNT(*) as N from VERKTIERE"), "0");
  EXPECT_TRUE(host.Calls().empty());
}

TEST_F(SaleDeskTest, AFailedCancellationKeepsTheSale) {
  TSaleStore store(Executor());
  ASSERT_EQ(store.Sell({12, " "}, {100, "Käufer Karl"}), TSaleOutcome::kDone);
  // The buyer row's deletion fails after the flag was freed: both stay as they were.
  Executor().FailAt(2);
  EXPECT_THROW(store.Cancel({12, " "}), rtl::Exception);
  EXPECT_EQ(Value("select VERKAUFT from AUSPOS where KEY3_KAEFIGNR = 12"), "J");
  EXPECT_EQ(Value("select VTNAME from VERKTIERE where VTKAEFIGNR = 12"), "Käufer Karl");
}

// Cage 77 given to forms 1 and 2 both, before cages were checked: each write that finds its animal
// by the cage is refused by the cage's name, and neither animal is written. 77a is a cage of its own.
TEST_F(SaleDeskTest, ACageTwoAnimalsShareIsNamedAndNeitherIsWritten) {
  SaleAnimal(77, " ", 30, "N", 1);
  SaleAnimal(77, " ", 30, "N", 2);
  SaleAnimal(77, "a", 30, "N", 2);
  TSaleStore store(Executor());
  const TCage shared{77, " "};
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"Verkauf", [&] { store.Sell(shared, {100, "Käufer Karl"}); }},
      {"Storno", [&] { store.Cancel(shared); }},
      {"verkauft erfasst", [&] { store.MarkSold(shared); }},
      {"Kennzeichen verkauft", [&] { store.SetSold(shared, "J"); }},
      {"Vk-Preis", [&] { store.SetPrice(shared, 45); }},
  };
  const auto holds = [&] {
    return Joined("select KEY1_AUSNR, KEY3_KAEFIGALPHA, VERKAUFT, VK_PREIS from AUSPOS where KEY3_KAEFIGNR = 77 "
                  "order by KEY1_AUSNR, KEY3_KAEFIGALPHA") +
           " Käufer " + Value("select COUNT(*) as N from VERKTIERE");
  };
  const std::string before = holds();
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    try {
      write();
      ADD_FAILURE() << "a shared cage was written";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), "Käfig-Nummer 77 ist mehrfach vergeben");
    }
    EXPECT_EQ(holds(), before);
  }
  EXPECT_EQ(store.Sell({77, "a"}, {100, "Käufer Karl"}), TSaleOutcome::kDone);
  EXPECT_EQ(Value("select KEY1_AUSNR from AUSPOS where VERKAUFT = 'J' and KEY3_KAEFIGNR = 77"), "2");
}

TEST(SaleTextsTest, AmountsExactToTheCentAndCages) {
  EXPECT_EQ(Euro(1234567.5), "1.234.567,50");
  EXPECT_EQ(Euro(25 * 10 / 100.0), "2,50");
  EXPECT_EQ(Euro(0.005), "0,01");
  EXPECT_EQ(CageText(1234, " "), "1.234");
  EXPECT_EQ(CageText(12, "a"), "12a");
  EXPECT_EQ(SexText("S"), "Stamm");
  EXPECT_EQ(SexText("3"), "0,1 jung");
}

}  // namespace
}  // namespace kw
