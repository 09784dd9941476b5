/*
 * Drives the papers menu as a user would, typing, leaving fields and clicking, and checks focus,
 * messages and started reports. The steps run inside InMenu, while the menu is showing. A message
 * or window that a step should raise is announced to the driver beforehand, and the report host's
 * recorded calls tell whether a click reached a report.
 */
#include "app/papers/papers_menu.h"

#include <gtest/gtest.h>

#include "app/papers/papers_test_support.h"
#include "app/setup/prize_table_window.h"

namespace kwtest {
namespace {

class PapersMenuTest : public TPapersSuite {};

TEST_F(PapersMenuTest, RangeFieldsTakeWholeNumbers) {
  InMenu([&] {
    const struct {
      const char* text;
      bool passes;
    } cases[] = {{"10000", true}, {"12", true}, {"-1", false}, {"", false}, {"5x", false}};
    for (const auto& c : cases) {
      // Clearing first keeps a case apart from the refused text the previous one may have left.
      menu.EdAusNr_von.SetText("");
      driver.Type(menu.EdAusNr_von, c.text);
      if (!c.passes) driver.ExpectMessage("'" + std::string(c.text) + "' ist keine Melde-Nummer (0 bis 999999)");
      driver.Leave(menu.EdAusNr_von);
      // A refused text keeps the focus in its field, so the focus shows the outcome of the check.
      EXPECT_EQ(menu.ActiveControl() == &menu.EdAusNr_von, !c.passes) << c.text;
    }
  });
}

TEST_F(PapersMenuTest, TenThousandIsANumberAndFiveXIsNone) {
  Add(TExhibitor{.ausnr = 10000});
  InMenu([&] {
    driver.Type(menu.EdAusNr_von, "10000");
    driver.Click(menu.BtnBBogenVorschau);
    EXPECT_EQ(host.Calls().size(), 1u);
    driver.Type(menu.EdAusNr_von, "5x");
    driver.ExpectMessage("'5x' ist keine Melde-Nummer (0 bis 999999)");
    driver.Click(menu.BtnBBogenVorschau);
  });
  // Still the one call of "10000": the refused "5x" started no second preview.
  EXPECT_EQ(host.Calls().size(), 1u);
}

TEST_F(PapersMenuTest, MakerControlsOnlyInTheMakerModeAndRangesZeroOnEveryShowing) {
  InMenu([&] {
    for (const ui::TControl* c : std::initializer_list<const ui::TControl*>{&menu.EdSQLBBRK, &menu.EdSQLAUSVER,
                                                                            &menu.BtnSerienbrief, &menu.CBmitIBAN})
      EXPECT_FALSE(c->Visible()) << c->Name();
    driver.Type(menu.EdRKArt, "lm");
    EXPECT_EQ(menu.EdRKArt.Text(), "LM");
    driver.Type(menu.EdAusNr_von, "7");
  });
  // Written between two showings: the second has to read the flag anew and drop the "LM" and "7"
  // typed in the first.
  Run("update KONDA1 set POSERFKEY1 = 'J'");
  InMenu([&] {
    EXPECT_EQ(menu.EdAusNr_von.Text(), "0");
    EXPECT_EQ(menu.EdRKArt.Text(), "");
    for (const ui::TControl* c : std::initializer_list<const ui::TControl*>{&menu.EdSQLBBRK, &menu.EdSQLAUSVER,
                                                                            &menu.BtnSerienbrief, &menu.CBmitIBAN})
      EXPECT_TRUE(c->Visible()) << c->Name();
    EXPECT_EQ(menu.EdSQLBBRK.Text(), "/*  and KATALOG_DM  <> 0 and VER_NR = 0 */");
    bool letters = false;
    menu.OnSerienbrief = [&] { letters = true; };
    driver.Click(menu.BtnSerienbrief);
    EXPECT_TRUE(letters);
  });
}

TEST_F(PapersMenuTest, PrizeTableAndLabelFormatsOpenModally) {
  kw::TFKonda2 konda2(Executor());
  InMenu([&] {
    for (auto [button, window] : {std::pair{&menu.BtnSpendenAufrufen, "TFKonda2"},
                                  std::pair{&menu.BtnAdrAufklFormat, "TFAdrAufklFormat"}}) {
      bool shown = false;
      // Registered before the click, and closes the window itself, because a modal window holds
      // the click until it is gone.
      driver.ExpectWindow(window, [&](ui::TForm& f) {
        shown = f.Modal();
        driver.CloseBox(f);
      });
      driver.Click(*button);
      EXPECT_TRUE(shown) << window;
    }
  });
}

}  // namespace
}  // namespace kwtest
