// The prize table window and the preferred breeds driven headless: E and Z forced, the proposed
// start number, numbering and its failure, removal, and the preferred breeds' list.
#include "app/core/aliases.h"
#include "app/setup/prize_table_window.h"

#include <gtest/gtest.h>

#include "app/masterdata/breed_search.h"
#include "app/setup/donation_lists.h"
#include "app/setup/preferred_breeds_window.h"
#include "app/setup/setup_test_support.h"
#include "platform/report/headless_report_host.h"

namespace kw {
namespace {

// The tests create and read donations through a store of their own, so the expected ranges are
// checked in the data and not just in the window's fields.
class PrizeTableWindowTest : public kwtest::TSetupSuite {
 protected:
  // A value of 0 makes a prize in kind, which is what the numbering's "nur die Sachpreise" picks.
  // The id returned is what Range looks up.
  int Donation(int pieces, double value, int exhibitor = 0, int club = 0) {
    TDonation d;
    d.name = "Spender";
    d.pieces = pieces;
    d.value = value;
    d.exhibitor = exhibitor;
    d.club = club;
    return donations.Insert(d);
  }
  // Gives "from-to", with "0-0" for a donation that has no numbers. The id must belong to an
  // existing donation, since the result of Find is used directly.
  std::string Range(int id) {
    const auto d = donations.Find(id);
    return std::to_string(d->number_from) + "-" + std::to_string(d->number_to);
  }

  TDonationStore donations{Folder().databases.Executor()};
  TFKonda2 window{Executor()};
};

TEST_F(PrizeTableWindowTest, SavingForcesEAndZAndClearsTheOldRange) {
  // Set before the window is shown, because the rows are read on showing. The 'X' proves that the
  // stored first name is ignored, and the range and SACHESTATTE are there to be cleared by the
  // save.
  Run("update KONDA2 set BEZ1 = 'X', BEZ4 = 'SE', WERT4 = 5, SACHPRNR_VON = 3, SACHPRNR_BIS = 8, SACHESTATTE = 'J'");
  In(window, [&] {
    EXPECT_EQ(window.EdBez[0]->Text(), "E");
    EXPECT_TRUE(window.EdBez[0]->ReadOnly());
    EXPECT_EQ(window.EdBez[3]->Text(), "SE");
    EXPECT_EQ(window.EdWert[3]->Text(), "5,00");
    EXPECT_EQ(window.EdBeginnNr.Text(), "1");
    driver.Type(*window.EdBez[4], "SZ");
    driver.Type(*window.EdWert[4], "2,5");
    // Leaving the field rewrites "2,5" with two decimals; the stored value below reads 2,5 again.
    driver.Leave(*window.EdWert[4]);
    EXPECT_EQ(window.EdWert[4]->Text(), "2,50");
    driver.Click(window.BtnSpeichern);
    EXPECT_TRUE(window.Showing());
    driver.Click(window.BtnEnde);
  });
  // The two names are joined into one text: the 'X' has become E, and Z stands beside it.
  EXPECT_EQ(Value("select BEZ1 from KONDA2") + Value("select BEZ2 from KONDA2"), "EZ");
  EXPECT_EQ(Value("select BEZ5 from KONDA2") + "|" + Value("select WERT5 from KONDA2"), "SZ|2,5");
  // The old range 3 to 8 is now 0 and 0, joined to "00".
  EXPECT_EQ(Value("select SACHPRNR_VON from KONDA2") + Value("select SACHPRNR_BIS from KONDA2"), "00");
  EXPECT_EQ(Value("select SACHESTATTE from KONDA2"), "");
}

TEST_F(PrizeTableWindowTest, NumberingFromTheProposalOrAHigherStart) {
  // Four cases for one run: several pieces, no pieces, a money prize, and an exhibitor's donation.
  // Only the money prize is to be left out at first.
  const int three = Donation(3, 0);
  const int none = Donation(0, 0);
  const int money = Donation(1, 10);
  const int exhibitors = Donation(2, 0, 17);
  In(window, [&] {
    // A lower start is refused with the two lines and the proposal comes back.
    driver.Type(window.EdBeginnNr, "10");
    // 10 is above the proposed 1, so it is accepted on leaving and becomes the limit that refuses
    // the 5 below.
    driver.Leave(window.EdBeginnNr);
    EXPECT_EQ(window.FNaechstePreisNr, 10);
    driver.Type(window.EdBeginnNr, "5");
    ExpectNote({"die eingegebene Preis-Nummer ist niedriger als die bisher vergebenen", "Bitte korrigieren"});
    driver.Leave(window.EdBeginnNr);
    EXPECT_EQ(window.EdBeginnNr.Text(), "10");
    driver.Click(window.CBnurSachpreise);
    ExpectNote({"die Spenden sind nummeriert"});
    driver.Click(window.BtnAUSNum);
    EXPECT_EQ(Range(three), "10-12");
    // No pieces give an empty range whose end lies one before its start. It uses up no number, so
    // the next donation starts at 13 as well.
    EXPECT_EQ(Range(none), "13-12");
    EXPECT_EQ(Range(exhibitors), "13-14");
    EXPECT_EQ(Range(money), "0-0");
    // Three and two pieces from 10 on use up 10 to 14, which leaves 15 as the next start.
    EXPECT_EQ(window.EdBeginnNr.Text(), "15");
    // Then all: the money prize follows the last number given.
    driver.Click(window.CBnurSachpreise);
    ExpectNote({"die Spenden sind nummeriert"});
    driver.Click(window.BtnAUSNum);
    // One piece gets just 15: the donations numbered in the first run took no further numbers.
    EXPECT_EQ(Range(money), "15-15");
    driver.Click(window.BtnEnde);
  });
  // The next showing proposes the greatest number + 1.
  In(window, [&] {
    // Comes from the stored numbers, read anew when the window is shown: 15 is the greatest.
    EXPECT_EQ(window.EdBeginnNr.Text(), "16");
    driver.Click(window.BtnEnde);
  });
}

TEST_F(PrizeTableWindowTest, AFailedNumberingNumbersNothingAndRemovalAsksFirst) {
  const int first = Donation(2, 0);
  const int second = Donation(1, 0);
  In(window, [&] {
    // The failure strikes during the run, and neither donation may keep a number from it.
    Executor().FailAt(2);
    driver.ExpectMessage("injected engine failure");
    driver.Click(window.BtnAUSNum);
    // Switched off again so that the second attempt can succeed.
    Executor().FailAt(0);
    EXPECT_EQ(Range(first) + " " + Range(second), "0-0 0-0");
    EXPECT_EQ(window.EdBeginnNr.Text(), "1");
    ExpectNote({"die Spenden sind nummeriert"});
    driver.Click(window.BtnAUSNum);
    // The first donation's two pieces take 1 and 2, so the retry really began at 1.
    EXPECT_EQ(Range(second), "3-3");
    // Notes are announced before the click that raises them, since the click does not return until
    // they are answered. After "Nein" the numbers must stand unchanged.
    ExpectNote({"Sollen wirklich alle Preis-Nummern wieder auf 0 gesetzt werden?"}, "Nein");
    driver.Click(window.BtnAbwNull);
    EXPECT_EQ(Range(second), "3-3");
    ExpectNote({"Sollen wirklich alle Preis-Nummern wieder auf 0 gesetzt werden?"}, "Ja");
    ExpectNote({"die Preisnummern wurden entfernt (auf 0 gesetzt)"});
    driver.Click(window.BtnAbwNull);
    EXPECT_EQ(Range(first) + " " + Range(second), "0-0 0-0");
    EXPECT_EQ(window.EdBeginnNr.Text(), "1");
    // The member is checked besides the field, because it is what decides which start numbers are
    // accepted.
    EXPECT_EQ(window.FNaechstePreisNr, 1);
    driver.Click(window.BtnEnde);
  });
}

TEST_F(PrizeTableWindowTest, PrintThenPreviewTheThreeListsByKindOfDonor) {
  // One donation without exhibitor or club, one from exhibitor 17 and one from club 101, so the
  // split run has something for each kind of donor.
  Donation(1, 0);
  Donation(1, 0, 17);
  Donation(1, 0, 0, 101);
  rpt::THeadlessReportHost host;
  TFQR_Spendlist one;
  TFQR_SpendlistSOV clubs;
  TFQR_SpendlistAussteller donors;
  In(window, [&] {
    driver.Click(window.RB2spaltig);
    driver.Click(window.BtnSpendListDruck);
    // Printing must leave nothing behind, or the preview click that follows would print again.
    EXPECT_EQ(window.FAusgabe, "");
    driver.Click(window.BtnSpendListVorschau);
    // Choosing this order takes the mark from RB2spaltig, so the last preview is one undivided
    // list.
    driver.Click(window.RBNummer);
    driver.Click(window.BtnSpendListVorschau);
    driver.Click(window.BtnEnde);
  });
  // Printing adds a printer set-up and a print for each of three lists, six calls; the split
  // preview adds three and the undivided one a single call, ten in all.
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{
                              "Druckereinrichtung QRSpendlistAussteller", "Druck QRSpendlistAussteller",
                              "Druckereinrichtung QRSpendlistSOV", "Druck QRSpendlistSOV",
                              "Druckereinrichtung QRSpendlistAussteller", "Druck QRSpendlistAussteller",
                              "Vorschau QRSpendlistAussteller", "Vorschau QRSpendlistSOV",
                              "Vorschau QRSpendlistAussteller", "Vorschau QRSpendlist"}));
}

class PreferredBreedsWindowTest : public kwtest::TSetupSuite {
 protected:
  // The answer to the search window is registered before the click, because the window opens and
  // is answered within it.
  void Search(const std::string& name) {
    driver.Type(window.EdRassetext, name);
    driver.ExpectWindow("TFRassuch", [this](ui::TForm&) { driver.Enter(rassuch); });
    driver.Click(window.BtnSuchenBeginn);
  }
  TFRassuch rassuch;
  TFKonda3 window{Executor()};
};

TEST_F(PreferredBreedsWindowTest, EachBreedOnceAndDeleteAsksFirst) {
  In(window, [&] {
    EXPECT_FALSE(window.BtnLoeschen.Enabled());
    Search("Pek");
    // The same breed a second time adds no line, hence the count of 2 after three searches.
    Search("Pek");
    Search("Ital");
    EXPECT_EQ(Value("select count(*) from KONDA3"), "2");
    // Italiener was added last but stands first, so the grid does not follow the order of entry.
    EXPECT_EQ(window.GrdRassen.Cells(0, 1), "Italiener");
    EXPECT_EQ(window.GrdRassen.Cells(0, 2), "Pekingenten");
    EXPECT_EQ(window.EdRassetext.Text(), "");
    // A cancelled list adds nothing.
    driver.ExpectWindow("TFRassuch", [this](ui::TForm&) { driver.Click(rassuch.BtnAbbrechen); });
    driver.Click(window.BtnSuchenTeil);
    EXPECT_EQ(Value("select count(*) from KONDA3"), "2");
    // A breed that is gone by the time it is read adds nothing.
    Run("insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE) values ('030', '913', "
        "'Aaa Verschwunden')",
        kw::kAliasBreeds);
    driver.Type(window.EdRassetext, "Aaa V");
    // The breed has to exist while the list is open, so that it can be picked, and is deleted
    // before the window reads it.
    driver.ExpectWindow("TFRassuch", [this](ui::TForm&) {
      driver.Enter(rassuch);
      Run("delete from RASSE where RASSE_KEY1_GRUPPE = '030' and RASSE_KEY1_RASSE = '913'", kw::kAliasBreeds);
    });
    ExpectNote({"Rasse nicht gefunden"});
    driver.Click(window.BtnSuchenBeginn);
    EXPECT_EQ(Value("select count(*) from KONDA3"), "2");
    driver.SelectCell(window.GrdRassen, 0, 2);
    EXPECT_EQ(window.EdRassetext.Text(), "Pekingenten");
    EXPECT_TRUE(window.BtnLoeschen.Enabled());
    driver.ExpectMessage("Diese Rasse als bevorzugte Rasse wirklich löschen?", ui::mrNo);
    driver.Click(window.BtnLoeschen);
    EXPECT_EQ(Value("select count(*) from KONDA3"), "2");
    // Declining also drops the selection, so the line must be selected again before the next
    // attempt.
    EXPECT_FALSE(window.BtnLoeschen.Enabled());
    driver.SelectCell(window.GrdRassen, 0, 2);
    driver.ExpectMessage("Diese Rasse als bevorzugte Rasse wirklich löschen?", ui::mrYes);
    driver.Click(window.BtnLoeschen);
    // The line left over shows that the selected breed was deleted and not simply the first one.
    EXPECT_EQ(Value("select K3RASSETEXT from KONDA3"), "Italiener");
    driver.Click(window.BtnEnde);
  });
}

}  // namespace
}  // namespace kw
