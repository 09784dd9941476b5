/*
 * Clicks through the quick search with a headless driver, once choosing a breed and once
 * cancelling. The handlers are registered before the click that opens their windows, because the
 * modal lists run inside that click.
 */
#include "app/masterdata/breed_quick_search.h"

#include <gtest/gtest.h>

#include "app/masterdata/breed_search.h"
#include "app/masterdata/breed_test_support.h"

namespace kw {
namespace {

class BreedQuickSearchTest : public kwtest::TBreedWindowSuite {
 protected:
  // Constructing the two lists sets FRassuch and FFarbsuch, which the search window dereferences.
  TFRassuch rassuch;
  TFFarbsuch farbsuch;
  TFCodieren codieren{Executor()};
};

TEST_F(BreedQuickSearchTest, ShowsTheChosenBreedsColours) {
  In(codieren, [&] {
    driver.Type(codieren.EdSuchRasse_Text, "wyandotten");
    driver.ExpectWindow("TFRassuch", [this](ui::TForm&) {
      EXPECT_EQ(rassuch.FSuchArt, 1);
      EXPECT_EQ(rassuch.QRassuch.RecordCount(), 2);
      driver.ClickCell(rassuch.DBGrdRasse, 2, 1);
    });
    driver.ExpectWindow("TFFarbsuch", [this](ui::TForm&) {
      EXPECT_EQ(farbsuch.Rasse_Text.Text(), "Zwerg-Wyandotten");
      // The full name replaces the typed text only while the colour list is open; afterwards the
      // field is empty again.
      EXPECT_EQ(codieren.EdSuchRasse_Text.Text(), "Zwerg-Wyandotten");
      EXPECT_EQ(farbsuch.DBGrdFarbe.RowCount(), 2);
      driver.Esc(farbsuch);
    });
    driver.Click(codieren.BtnSuchenTeil);
    EXPECT_EQ(codieren.EdSuchRasse_Text.Text(), "");
    EXPECT_EQ(codieren.ActiveControl(), &codieren.EdSuchRasse_Text);
    // Nothing chosen: no colour list.
    driver.Type(codieren.EdSuchRasse_Text, "Orp");
    driver.ExpectWindow("TFRassuch", [this](ui::TForm&) {
      EXPECT_EQ(rassuch.FSuchArt, 0);
      driver.Click(rassuch.BtnAbbrechen);
    });
    driver.Click(codieren.BtnSuchenBeginn);
    driver.Click(codieren.BtnEnde);
  });
}

}  // namespace
}  // namespace kw
