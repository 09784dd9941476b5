/*
 * Drives the donation window through a headless driver and compares the rows left in ABWPREISGELD
 * with what was entered. Each test registers a script with ExpectWindow, and the script runs once
 * ShowModal opens the window, so it has to end by clicking "Ende" before the checks after
 * ShowModal are reached. Messages and inner windows are likewise announced before the click that
 * brings them up.
 */
#include "app/entries/donation_window.h"

#include <gtest/gtest.h>

#include "app/core/message_box.h"
#include "app/entries/entries_test_support.h"
#include "app/setup/use_picker.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

class DonationWindowTest : public kwtest::TEntriesSuite {
 protected:
  // The emptied table makes the first donation saved in a test number 1. The window files its
  // donations under the number 951 and takes the name from the two header fields.
  void SetUp() override {
    Run("delete from ABWPREISGELD");
    header.FAusnr = 951;
    header.EdName.SetText("Huhn");
    header.EdVorname.SetText("Hanna");
  }
  // An announced window or message that never came fails the test here, even if the stored rows
  // are right.
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty()) << ::testing::PrintToString(driver.Failures());
    EXPECT_TRUE(driver.PendingExpectations().empty())
        << ::testing::PrintToString(driver.PendingExpectations());
    kwtest::TEntriesSuite::TearDown();
  }
  // Leaves the use alone, so a use picked just before the call is saved with the donation.
  void Donation(const std::string& bez, const std::string& betrag, const std::string& anzahl) {
    driver.Type(window.EdStiftBez, bez);
    driver.Type(window.EdStiftBetrag, betrag);
    driver.Type(window.EdStiftAnzahl, anzahl);
    driver.Click(window.BtnSpeichern);
  }
  std::vector<TSqlRow> Stored() {
    return Rows(
        "select ABWID, ABWBEZ, ABWWERT, ABWANZAHL, ABWABT, ABWGRUPPE, ABWRASSE from ABWPREISGELD "
        "order by ABWID");
  }

  // The window keeps a reference to the header, so the header is declared before it and destroyed
  // after it.
  ui::THeadlessDriver driver;
  TFNR box;
  TFAuskopf header{Executor()};
  TFAusStiftungen window{Executor(), header};
};

TEST_F(DonationWindowTest, NewEditedAndDeletedDonations) {
  // The key splits into group "030", breed "010" and colour "020".
  window.PickUse = [] { return TDonationUse{"Italiener rebhuhnfarbig", "J", "030010020"}; };
  driver.ExpectWindow("TFAusStiftungen", [&](ui::TForm&) {
    // "&Löschen" with no listed donation chosen does nothing.
    driver.Click(window.BtnLoeschen);
    Donation("SE", "5", "2");  // no use chosen: seniors, any breed
    driver.Click(window.BtnStiftVW);
    Donation("SZ", "3", "1");
    // Row 0 holds the headings, so row 1 is the first donation, SE, and row 2 is SZ.
    driver.SelectCell(window.DBGrid1, 0, 1);
    EXPECT_EQ(window.EdStiftBez.Text(), "SE");
    // The refused count leaves the row in editing, so the 3 typed next updates donation 1 instead
    // of adding a new one.
    driver.Type(window.EdStiftAnzahl, "-1");
    driver.ExpectMessage("Die Anzahl darf nicht kleiner als 0 sein");
    driver.Click(window.BtnSpeichern);
    driver.Type(window.EdStiftAnzahl, "3");
    driver.Click(window.BtnSpeichern);
    driver.SelectCell(window.DBGrid1, 0, 2);
    driver.Click(window.BtnLoeschen);
    driver.Click(window.BtnEnde);
  });
  window.ShowModal();
  EXPECT_EQ(Stored(), (std::vector<TSqlRow>{{"1", "SE", "5", "3", "S", "000", "000"}}));
  // Only SE is left, with 3 pieces of 5 each: 15.
  EXPECT_FLOAT_EQ(TEntryHeaderStore(Executor()).DonationTotal(951), 15.0f);
}

TEST_F(DonationWindowTest, AnEditKeepsItsUseAndEmptyOrTooLargeInputIsRefused) {
  Run("insert into ABWPREISGELD (ABWID, ABWAUSNR, ABWBEZ, ABWWERT, ABWANZAHL, ABWTEXT, ABWABT, "
      "ABWGRUPPE, ABWRASSE, "
      "ABWFARBE) values (7, 951, 'SE', 5, 2, 'Jugend', 'J', '030', '010', '000')");
  driver.ExpectWindow("TFAusStiftungen", [&](ui::TForm&) {
    driver.SelectCell(window.DBGrid1, 0, 1);
    // This parses as a number, so it gets past the number check and is stopped by the limit on the
    // amount.
    driver.Type(window.EdStiftBetrag, "1e308");
    driver.ExpectMessage("Der Betrag ist zu groß (höchstens 999.999.999,99)");
    driver.Click(window.BtnSpeichern);
    driver.Type(window.EdStiftBetrag, "6");
    driver.Click(window.BtnSpeichern);
    // The save before has reset the form, so this 0 belongs to a new donation with neither short
    // name nor use. It gives nothing, which brings up the TFNR box, and donation 7 keeps its 6.
    driver.Type(window.EdStiftBetrag, "0");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.Click(window.BtnSpeichern);
    driver.Click(window.BtnEnde);
  });
  window.ShowModal();
  EXPECT_EQ(Stored(), (std::vector<TSqlRow>{{"7", "SE", "6", "2", "J", "030", "010"}}));
}

TEST_F(DonationWindowTest, AFailedWriteIsShownAndWritesNothing) {
  Run("insert into ABWPREISGELD (ABWID, ABWAUSNR, ABWBEZ, ABWWERT, ABWANZAHL, ABWABT, ABWGRUPPE, "
      "ABWRASSE) values (3, 951, 'SE', 5, 2, 'S', '000', '000')");
  driver.ExpectWindow("TFAusStiftungen", [&](ui::TForm&) {
    Executor().FailAt(1);
    // Only the beginning of the message is given; the window adds the text of the exception on a
    // new line.
    driver.ExpectMessage("Die Stiftung konnte nicht gespeichert werden");
    Donation("SZ", "3", "1");
    // The window returns from a failed save before it resets its fields.
    EXPECT_EQ(window.EdStiftBez.Text(), "SZ");  // kept as typed
    Executor().FailAt(1);
    // This click loads donation 3 in place of the typed one; without it the delete would have
    // nothing chosen and show no message.
    driver.SelectCell(window.DBGrid1, 0, 1);
    driver.ExpectMessage("Die Stiftung konnte nicht gelöscht werden");
    driver.Click(window.BtnLoeschen);
    Executor().FailAt(0);
    driver.Click(window.BtnEnde);
  });
  window.ShowModal();
  EXPECT_EQ(Stored(), (std::vector<TSqlRow>{{"3", "SE", "5", "2", "S", "000", "000"}}));
}

// PickUse keeps its default here, which asks the show's picker window and yields nothing when
// there is none.
TEST_F(DonationWindowTest, TheUseIsPickedInTheShowsUsePicker) {
  TFAbwPreisgeldVW picker;
  driver.ExpectWindow("TFAusStiftungen", [&](ui::TForm&) {
    // Announced before the button is clicked, because the picker opens and closes within that
    // click.
    driver.ExpectWindow("TFAbwPreisgeldVW", [&](ui::TForm&) {
      driver.Click(picker.RBJugend);
      driver.Click(*picker.Knopf("BtnGrossgefluegel"));
    });
    driver.Click(window.BtnStiftVW);
    EXPECT_EQ(window.EdStiftText.Text(), "Großgeflügel");
    Donation("SE", "5", "1");
    driver.Click(window.BtnEnde);
  });
  window.ShowModal();
  EXPECT_EQ(Stored(), (std::vector<TSqlRow>{{"1", "SE", "5", "1", "J", "005", "000"}}));
}

// "Ende" leaves the window from any field without its check: a free-text use left empty and a
// count that is no number.
TEST_F(DonationWindowTest, EndeLeavesFromAnyFieldWithoutItsCheck) {
  // This text equals kFreeText, so the window enables the use field and moves the focus there, and
  // entering the field empties it.
  window.PickUse = [] { return TDonationUse{"bitte hier die Verwendung eingeben", "S", "000000000"}; };
  driver.ExpectWindow("TFAusStiftungen", [&](ui::TForm&) {
    driver.Click(window.BtnStiftVW);
    ASSERT_EQ(window.ActiveControl(), &window.EdStiftText);
    driver.Click(window.BtnEnde);
  });
  window.ShowModal();
  // The same window is shown a second time; FormShow resets its fields first.
  driver.ExpectWindow("TFAusStiftungen", [&](ui::TForm&) {
    window.EdStiftAnzahl.SetFocus();
    window.EdStiftAnzahl.SetText("x");
    driver.Click(window.BtnEnde);
  });
  window.ShowModal();
  EXPECT_TRUE(Stored().empty());
}

}  // namespace
}  // namespace kw
