/*
 * Drives the ring card buttons of the papers menu and checks the printed pages. The fixture's
 * entries and animals are chosen so that one exhibitor gets two cards and the other none.
 */
#include "app/papers/championship_card.h"

#include <gtest/gtest.h>

#include "app/papers/papers_test_support.h"
#include "platform/rtl/datetime.h"

namespace kwtest {
namespace {

// Exhibitor 4 has two animals of the default breed and one of breed 030, matching the two entries
// below. Exhibitor 9 has an entry but no animal, so the inner join drops it.
class ChampionshipCardTest : public TPapersSuite {
 protected:
  void SetUp() override {
    TPapersSuite::SetUp();
    Add(TExhibitor{.ausnr = 4});
    Add(TExhibitor{.ausnr = 9});
    Add(TAnimal{.ausnr = 4, .posnr = 1, .geschlecht = "1", .cage = 11});
    Add(TAnimal{.ausnr = 4, .posnr = 2, .geschlecht = "4", .cage = 12});
    Add(TAnimal{.ausnr = 4, .posnr = 3, .geschlecht = "3", .cage = 13, .breed = "030", .breed_text = "Sebright"});
    Run("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE, AMRASSETEXT, AMFARBETEXT) values "
        "(4, 1, 'LM', '010', '020', '001', 'Italiener', 'rebhuhnfarbig')");
    Run("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE, AMRASSETEXT, AMFARBETEXT) values "
        "(4, 2, 'LM', '010', '030', '001', 'Sebright', 'rebhuhnfarbig')");
    // An entry without an animal of its colour gives no card.
    Run("insert into AUSMSTR (AUSNR, POSNR, ART, GRUPPE, RASSE, FARBE, AMRASSETEXT, AMFARBETEXT) values "
        "(9, 1, 'LM', '010', '020', '001', 'Italiener', 'rebhuhnfarbig')");
    // The card prints the year of the clock, so the clock is fixed for the test to expect "2027".
    rtl::SetClockForTests(rtl::EncodeDate(2027, 1, 5));
  }
  void TearDown() override {
    // The test clock outlives the fixture, so it is reset here or later tests would run in 2027.
    rtl::ResetClockForTests();
    TPapersSuite::TearDown();
  }
};

TEST_F(ChampionshipCardTest, RefusedWithoutKindOrAssociationAndRangesResetAfterARun) {
  InMenu([&] {
    driver.Type(menu.EdAusNr_von, "4");
    driver.Type(menu.EdRKArt, "LM");
    // The window opens during the click, so what to do with it has to be set up beforehand.
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], "Bitte Art der Meisterschaft und LV-Name eingeben");
      driver.Enter(box);
    });
    driver.Click(menu.BtnMstrRingkarteV);
    EXPECT_TRUE(host.Calls().empty());
    // A refusal keeps the typed range, ready for a second try; the run further down sets it back
    // to "0".
    EXPECT_EQ(menu.EdAusNr_von.Text(), "4");
    driver.Type(menu.EdRKLVName, "Bayern");
    driver.Type(menu.EdRKUeberschrift, "Landesmeister 2027");
    driver.Click(menu.BtnMstrRingkarteV);
    EXPECT_EQ(menu.EdAusNr_von.Text(), "0");
    EXPECT_EQ(menu.EdAusNr_bis.Text(), "0");
  });
  const std::vector<rpt::TPage>& pages = host.Pages();
  ASSERT_EQ(pages.size(), 2u);  // two entries, two pages; exhibitor 9 has no card
  EXPECT_TRUE(Has(pages[0], "Ringkarte zur Bewerbung Landesmeister 2027"));
  EXPECT_TRUE(Has(pages[0], "Bayern"));
  EXPECT_TRUE(Has(pages[0], "Italiener rebhuhnfarbig"));
  EXPECT_TRUE(Has(pages[0], "2027"));  // the young cock, printed in January
  EXPECT_TRUE(Has(pages[1], "Sebright rebhuhnfarbig"));
  // The district box is not ticked, so the card's BeforePrint switches that label off.
  EXPECT_FALSE(Has(pages[0], "Bezirksverband:"));
}

// The print button skips the check for a kind. An empty kind matches no entry, so the message for
// an empty result appears, nothing is printed, and the range is still reset.
TEST_F(ChampionshipCardTest, PrintRunsWithoutTheCheckAndFindsNothingWithoutKind) {
  InMenu([&] {
    driver.Type(menu.EdAusNr_von, "4");
    driver.ExpectMessage(kw::kNoExhibitorFound);
    driver.Click(menu.BtnMstrRingkarteD);
    EXPECT_EQ(menu.EdAusNr_von.Text(), "0");
  });
  EXPECT_TRUE(host.Calls().empty());
}

}  // namespace
}  // namespace kwtest
