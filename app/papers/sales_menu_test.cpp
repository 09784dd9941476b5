/*
 * Tests the sales menu, its slips and list, and the window that records sales, against a database
 * filled with the same five animals before each test. Results are read from the pages the headless
 * report host keeps, from the controls or from the AUSPOS rows. An expected message is announced
 * before the step that raises it, so each ExpectNote belongs to the click or call after it.
 */
#include "app/papers/sales_menu.h"

#include <gtest/gtest.h>

#include "app/papers/sales_test_support.h"
#include "app/papers/sale_desk.h"
#include "app/papers/sale_recording.h"
#include "app/papers/sale_slips.h"

namespace kw {
namespace {

class SalesMenuTest : public kwtest::TSalesSuite {
 protected:
  // The base SetUp empties the show tables and so has to run before the rows are inserted. It
  // leaves KONDA1 alone, which is why the rate is written again each time: one test sets it to 0.
  // Cage 5 has price 0 and is not for sale; 12, 12a, 40 and 70 are, with 12a and 40 already sold.
  void SetUp() override {
    TSalesSuite::SetUp();
    Run("update KONDA1 set PROV_TVK = 10");
    Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau', VERANSTALER = 'KTZV', ZEITRAUM = '01.11.2026-02.11.2026'");
    Exhibitor({1, "Weiß", "Jürgen"});
    SaleAnimal(5, " ", 0);
    SaleAnimal(12, " ", 25, "N", 1, "1", "Wyandotten", "weiß");
    SaleAnimal(12, "a", 30, "J", 1, "3", "Amrock", "gesperbert");
    SaleAnimal(40, " ", 1234, "J", 1, "S", "Zwerg-Wyandotten", "blau");
    SaleAnimal(70, " ", 10);
  }
  // The slips of the range: one page per animal; the cages read from the pages.
  std::vector<std::string> Slips(const std::string& von, const std::string& bis, bool neutral = false) {
    // The range goes through the window's fields, so Belege applies its own check and conversion
    // as it would after a click.
    menu.EdKaefignr_von.SetText(von);
    menu.EdKaefignr_bis.SetText(bis);
    // A run without animals adds no call, and the host would still show the pages of the run
    // before. Comparing the count keeps those from being taken for the new result.
    const std::size_t before = host.Calls().size();
    menu.Belege(neutral ? &neutral_slips : &slips, rpt::TReportOutput::kPreview);
    std::vector<std::string> pages;
    if (host.Calls().size() == before) return pages;
    for (const std::string& text : PageTexts(host)) pages.push_back(text);
    return pages;
  }

  rpt::THeadlessReportHost host;
  TFTvkBelege slips;
  TFTvkBelege neutral_slips{true};
  TFTvkListe list;
  TFTierverkauf menu{Executor()};
};

TEST_F(SalesMenuTest, SlipRangesAndCommission) {
  EXPECT_EQ(Slips("0", "0").size(), 4u);   // every animal for sale, sold or not
  EXPECT_EQ(Slips("12", "0").size(), 2u);  // cage 12 with its a
  EXPECT_EQ(Slips("0", "50").size(), 4u);  // "von" 0 means every cage
  ExpectNote({"Es sind keine Tiere verkäuflich"});
  EXPECT_EQ(Slips("13", "39").size(), 0u);
  // 10 % of 25,00 is 2,50, which leaves 22,50 net.
  const std::string page = Slips("12", "12").at(0);
  for (const char* expected : {"Kreisschau KTZV", "Melde-Nr:|1", "Katalog-Nr:|12", "Wyandotten", "1,0 jung",
                               "Weiß Jürgen", "25,00", "10,00 % - 2,50", "Netto-Preis|22,50", "hier  trennen"})
    EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
  // The blank slips: one per animal in the range, price or not, with nothing but the show.
  const std::vector<std::string> blank = Slips("1", "12", true);
  // The three are cages 5, 12 and 12a. "von" is 1 here because 0 would open the range to every
  // cage.
  ASSERT_EQ(blank.size(), 3u);
  EXPECT_EQ(blank[0].find("Wyandotten"), std::string::npos);
  EXPECT_NE(blank[0].find("Rasse:"), std::string::npos);
  EXPECT_EQ(SlipRange("0", "0"), (std::pair<int, int>{0, 999999}));
  EXPECT_EQ(SlipRange("12", "0"), (std::pair<int, int>{12, 12}));
  EXPECT_EQ(SlipRange("0", "50"), (std::pair<int, int>{0, 999999}));
  EXPECT_THROW(SlipRange("x", "0"), rtl::EConvertError);
}

TEST_F(SalesMenuTest, ListOfAllOrSoldWithSums) {
  TFTvkListe::TOptions options;
  options.with_sum = true;
  options.with_cage = true;
  ASSERT_TRUE(list.Ausgeben(options, rpt::TReportOutput::kPreview, {}));
  std::string text = PageTexts(host).at(0);
  // Cage 5 is left out, so 70 is the fourth row. The sum is 25 + 30 + 1234 + 10 = 1299, the
  // commission 129,90 and the net amount 1169,10.
  for (const char* expected : {"1|12| |1,0 jung|Wyandotten weiß|25,00", "4|70|", "1.299,00|129,90|1.169,10"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  options.sold_only = true;
  options.by_breed = true;
  options.with_cage = false;
  ASSERT_TRUE(list.Ausgeben(options, rpt::TReportOutput::kPreview, {}));
  text = PageTexts(host).at(0);
  // Without the cage column the number goes but the letter stays: 12a shows as "a", and 40 as a
  // blank.
  EXPECT_NE(text.find("1|a|0,1 jung|Amrock gesperbert|30,00|2| |Stamm|Zwerg-Wyandotten blau|1.234,00"), std::string::npos)
      << text;
  // Only the sold animals count: 30 + 1234.
  EXPECT_EQ(list.FSumme, 1264);
  // With no animal sold, the sold-only list is empty and the preview has to choose its own text
  // for that case.
  Run("update AUSPOS set VERKAUFT = 'N'");
  In(menu, [&] {
    menu.RBVerkauft.SetChecked(true);
    ExpectNote({"Es wurden keine Tiere verkauft"});
    driver.Click(menu.BtnTvkListeVorschau);
  });
}

TEST_F(SalesMenuTest, NoCommissionIsPointedOutOnEveryOpening) {
  Run("update KONDA1 set PROV_TVK = 0");
  for (int i = 0; i < 2; ++i) {
    // The message window is announced ahead of the menu's own, because FormShow raises it while
    // the menu is opening.
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], "Es ist kein Provisions-Prozentsatz für die AL eingetragen!");
      EXPECT_EQ(box.MNR.Font().Color, ui::clBlue);
      driver.Click(box.BtnOK);
    });
    In(menu, [] {});
  }
  // A rate of 0 does not stop the slips: nothing is deducted and the net price equals the price of
  // 25,00.
  const std::string page = Slips("12", "12").at(0);
  EXPECT_NE(page.find("0,00 % - 0,00"), std::string::npos) << page;
  EXPECT_NE(page.find("Netto-Preis|25,00"), std::string::npos) << page;
}

TEST_F(SalesMenuTest, RecordingSalesOutsideTheDesk) {
  // A negative price from older data marks no animal for sale either.
  Run("update AUSPOS set VK_PREIS = -5 where KEY3_KAEFIGNR = 5");
  // One window goes through recording, correction and new price in turn, and the rows are compared
  // once at the end. Cage 12 is accepted silently, then 5, 99 and 40 are refused, each for a
  // different reason.
  TFTvkErf recording(Executor());
  In(recording, [&] {
    driver.Type(recording.EdKaefignr, "12");
    driver.Click(recording.BtnOK);
    ExpectNote({"Tier ist unverkäuflich"});
    driver.Type(recording.EdKaefignr, "5");
    driver.Click(recording.BtnOK);
    ExpectNote({"Käfig-Nummer nicht vorhanden"});
    driver.Type(recording.EdKaefignr, "99");
    driver.Click(recording.BtnOK);
    ExpectNote({"Dieses Tier ist bereits verkauft"});
    driver.Type(recording.EdKaefignr, "40");
    driver.Click(recording.BtnOK);
    // The correction takes only J or N.
    driver.Type(recording.EdKaefigNr_Aend, "70");
    driver.Click(recording.BtnSuchen_Aend);
    EXPECT_EQ(recording.Edverkauft_JN.Text(), "N");
    recording.Edverkauft_JN.SetText("X");
    ExpectNote({"verkauft muss J oder N sein"});
    driver.Click(recording.BtnOK_Aend);
    recording.Edverkauft_JN.SetText("J");
    driver.Click(recording.BtnOK_Aend);
    // A new price.
    driver.Type(recording.EdNachKaefigNr, "70");
    driver.Click(recording.BtnNachVkPreisSuchen);
    EXPECT_EQ(recording.LName.Caption(), "Weiß Wyandotten");
    driver.Type(recording.EdNachVkPreis, "-5");
    ExpectNote({"Der Vk-Preis darf nicht kleiner als 0 sein"});
    driver.Click(recording.BtnNachVKPreisOK);
    // A refused price leaves the focus in its field, ready for the next entry.
    EXPECT_EQ(recording.ActiveControl(), &recording.EdNachVkPreis);
    driver.Type(recording.EdNachVkPreis, "15");
    driver.Click(recording.BtnNachVKPreisOK);
  });
  // Cage 5 keeps its -5 and N, 12 has become sold, and 70 has both the J of the correction and the
  // new price of 15. The refused entries left no trace.
  EXPECT_EQ(Joined("select KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, VK_PREIS, VERKAUFT from AUSPOS order by KEY3_KAEFIGNR, "
                   "KEY3_KAEFIGALPHA"),
            "5, ,-5,N|12, ,25,J|12,a,30,J|40, ,1234,J|70, ,15,J");
  TSaleStore store(Executor());
  // The store refuses a wrong flag or a negative price by itself, without the window's checks
  // before it.
  EXPECT_THROW(store.SetSold({70, " "}, "X"), rtl::Exception);
  EXPECT_THROW(store.SetPrice({70, " "}, -1), rtl::Exception);
}

// Each group's cage field makes its own button the default: Return there runs that button only,
// whatever the other groups hold. The window opens with the focus in group 1's cage field, and
// the animal a price search named goes with the clearing.
TEST_F(SalesMenuTest, ReturnRunsTheButtonOfItsOwnGroup) {
  TFTvkErf recording(Executor());
  // The query returns cage numbers without letters, so the 12 in the starting "12|40" is the sold
  // 12a.
  const auto sold = [&] { return Joined("select KEY3_KAEFIGNR from AUSPOS where VERKAUFT = 'J' order by KEY3_KAEFIGNR"); };
  In(recording, [&] {
    EXPECT_EQ(recording.ActiveControl(), &recording.EdKaefignr);
    // 70 stays typed in group 1 while Return is pressed in the other groups. If Return ran group
    // 1's button there, 70 would join the sold cages, and the check for "12|40" would fail.
    driver.Type(recording.EdKaefignr, "70");
    driver.Type(recording.EdNachKaefigNr, "12");
    driver.Enter(recording);
    EXPECT_EQ(recording.EdNachVkPreis.Text(), "25");
    EXPECT_EQ(recording.LName.Caption(), "Weiß Wyandotten");
    driver.Type(recording.EdKaefigNr_Aend, "70");
    driver.Enter(recording);
    EXPECT_EQ(recording.Edverkauft_JN.Text(), "N");
    EXPECT_EQ(sold(), "12|40");
    driver.Type(recording.EdKaefignr, "70");
    driver.Enter(recording);
    EXPECT_EQ(sold(), "12|40|70");
    EXPECT_EQ(recording.LName.Caption(), "");
    EXPECT_EQ(recording.ActiveControl(), &recording.EdKaefignr);
    // This search leaves a name in the window as it closes, so the empty caption at the next
    // showing proves that showing clears it.
    driver.Type(recording.EdNachKaefigNr, "12");
    driver.Enter(recording);
    EXPECT_EQ(recording.LName.Caption(), "Weiß Wyandotten");
  });
  // Shown again: cleared, and the keyboard in group 1 whatever had it before.
  In(recording, [&] {
    EXPECT_EQ(recording.LName.Caption(), "");
    EXPECT_EQ(recording.ActiveControl(), &recording.EdKaefignr);
  });
}

}  // namespace
}  // namespace kw
