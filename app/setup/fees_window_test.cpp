// The fees window and the set-up menu driven headless: the amount check as a table, the buyer
// number, loading with thousands grouping, the catalogued flag's colour, the hidden fees 6 to 10,
// the save on every close, and the menu opening its five windows.
#include "app/setup/fees_window.h"

#include <gtest/gtest.h>

#include "app/setup/department_window.h"
#include "app/setup/preferred_breeds_window.h"
#include "app/setup/prize_table_window.h"
#include "app/setup/setup_menu.h"
#include "app/setup/setup_test_support.h"
#include "app/setup/show_data_window.h"
#include "platform/rtl/paths.h"

namespace kw {
namespace {

// Drives the fees window and the set-up menu through their controls and reads the outcome back
// from KONDA1 by SQL. The window is built before a test body starts but loads when shown, so rows
// are prepared with Run before In opens it, and stored values are compared after In has closed it.
// Expected messages, notes and windows are announced ahead of the action that raises them. The
// set-up and close of a window are therefore part of what is tested, including the save at
// closing.
class FeesWindowTest : public kwtest::TSetupSuite {
 protected:
  TFKonda1 window{Executor()};
};

TEST_F(FeesWindowTest, AmountCheckOnLeavingAField) {
  // Empty counts as 0, and an accepted text is rewritten with at most two decimals: 0,125 is an
  // exact tie and comes out as 0,12, while 2,345 becomes 2,35. Negative amounts have a bound too,
  // since -5 passes but -1e39 does not.
  const struct {
    const char* typed;
    const char* shown;  // nullptr: refused, text stays and focus comes back
  } cases[] = {{"99", "99"},       {"99,01", nullptr}, {"100", nullptr}, {"-5", "-5"}, {"0,125", "0,12"},
               {"2,345", "2,35"},  {"", "0"},          {"abc", nullptr}, {"12,5", "12,5"},
               {"-1e308", nullptr}, {"-1e39", nullptr}};
  In(window, [&] {
    // The commission sits in another group than the cage fee but has to obey the same amount
    // check, so both run through the whole table.
    for (ui::TEdit* field : {&window.Betrag("KAEFIG_DM"), &window.EdProvTVK}) {
      for (const auto& c : cases) {
        // Messages add up over the cases, so each case compares against the count taken at its own
        // start.
        const std::size_t messages = driver.Messages().size();
        driver.Type(*field, c.typed);
        // The case before leaves "2,35" in the field; clearing makes sure that this one really
        // leaves an empty field.
        if (*c.typed == '\0') field->Clear();
        // A refusal is one message that names the text typed.
        if (!c.shown) driver.ExpectMessage(c.typed);
        driver.Leave(*field);
        if (c.shown) {
          EXPECT_EQ(field->Text(), c.shown) << c.typed;
          EXPECT_EQ(driver.Messages().size(), messages) << c.typed;
        } else {
          EXPECT_EQ(field->Text(), c.typed);
          EXPECT_EQ(driver.Messages().size(), messages + 1) << c.typed;
          EXPECT_EQ(window.ActiveControl(), field) << c.typed;
        }
      }
      // The last case leaves the refused "-1e39" standing. The save at closing would refuse it as
      // well, and the buyer number checked at the end would never reach the row.
      field->SetText("0");
    }
    // 9999 is the largest buyer number taken and 10000 the first one refused; an empty field
    // becomes 0, as with the amounts.
    const struct {
      const char* typed;
      const char* shown;
    } buyers[] = {{"9999", "9999"}, {"10000", nullptr}, {"", "0"}, {"x1", nullptr}};
    for (const auto& c : buyers) {
      const std::size_t messages = driver.Messages().size();
      // The field takes four characters; a longer number can only come in by pasting.
      driver.Type(window.EdAusnr, "1");
      window.EdAusnr.SetText(c.typed);
      if (!c.shown) driver.ExpectMessage(c.typed);
      driver.Leave(window.EdAusnr);
      EXPECT_EQ(window.EdAusnr.Text(), c.shown ? c.shown : c.typed);
      EXPECT_EQ(driver.Messages().size(), messages + (c.shown ? 0 : 1)) << c.typed;
    }
    // Replaces the refused "x1", so that the button's save goes through and the row can show the
    // number.
    window.EdAusnr.SetText("9999");
    driver.Click(window.BtnOK);
  });
  EXPECT_EQ(Value("select KAEUFERNR from KONDA1"), "9999");
}

TEST_F(FeesWindowTest, LoadShowsGroupedAmountsAndTheFlagAndKeepsHiddenFees) {
  Run("update KONDA1 set DIVK1_DM = 1250, KATALOGISIERT = 'J', DIVK6_TEXT = 'Sechste', DIVK6_DM = 6.5, "
      "DIVK10_TEXT = 'Zehnte', DIVK10_DM = 10.25, KAEUFERNR = 12");
  In(window, [&] {
    // 1250 lies above the limit of 99 that typed amounts have. It loads and is stored again only
    // because the field stays untouched and so skips its check.
    EXPECT_EQ(window.Betrag("DIVK1_DM").Text(), "1.250,00");
    EXPECT_EQ(window.Betrag("DIVK6_DM").Text(), "6,50");
    // Further fees 1 to 5 are shown and 6 to 10 hidden, so 5 and 6 test both sides of the border.
    // The hidden field is still filled, as its text goes back into the row.
    EXPECT_FALSE(window.Bezeichnung(6).Visible());
    EXPECT_TRUE(window.Bezeichnung(5).Visible());
    EXPECT_EQ(window.EdKatalogisiert.Color(), ui::clRed);
    // The flag turns to a capital and loses its red while typing, before the field is left.
    driver.Type(window.EdKatalogisiert, "n");
    EXPECT_EQ(window.EdKatalogisiert.Text(), "N");
    EXPECT_EQ(window.EdKatalogisiert.Color(), ui::clWindow);
    driver.Leave(window.EdKatalogisiert);
    EXPECT_EQ(window.EdKatalogisiert.Color(), ui::clWindow);
    driver.Type(window.Betrag("VOLIERE_DM"), "2,5");
    // Closed by the title bar: saved all the same.
    driver.CloseBox(window);
  });
  EXPECT_EQ(Value("select KATALOGISIERT from KONDA1"), "N");
  EXPECT_EQ(Value("select DIVK1_DM from KONDA1"), "1250");
  EXPECT_EQ(Value("select VOLIERE_DM from KONDA1"), "2,5");
  EXPECT_EQ(Value("select DIVK6_TEXT from KONDA1") + "|" + Value("select DIVK6_DM from KONDA1"), "Sechste|6,5");
  EXPECT_EQ(Value("select DIVK10_TEXT from KONDA1") + "|" + Value("select DIVK10_DM from KONDA1"), "Zehnte|10,25");
  EXPECT_EQ(Value("select KAEUFERNR from KONDA1"), "12");
}

TEST_F(FeesWindowTest, AnUnreadableAmountAtCloseIsShownAndKeepsTheRow) {
  Run("update KONDA1 set KAEFIG_DM = 3");
  In(window, [&] {
    // "4" alone would be stored. Together with the unreadable "zwei" it must not be, because the
    // row is saved as a whole or not at all. Neither field is left first, so the refusal comes
    // from the save at closing.
    window.Betrag("KAEFIG_DM").SetText("4");
    window.Betrag("STAMM_DM").SetText("zwei");
    driver.ExpectMessage("zwei");
    driver.CloseBox(window);
  });
  EXPECT_EQ(Value("select KAEFIG_DM from KONDA1"), "3");
  // A failing engine keeps it as well.
  In(window, [&] {
    window.Betrag("KAEFIG_DM").SetText("4");
    // Armed only once the window is showing, so the failure meets the save and not the load. It is
    // switched off again before the row is read below.
    Executor().FailAt(1);
    driver.ExpectMessage("injected engine failure");
    driver.Click(window.BtnOK);
    Executor().FailAt(0);
  });
  EXPECT_EQ(Value("select KAEFIG_DM from KONDA1"), "3");
}

TEST_F(FeesWindowTest, ARowThatCouldNotBeReadIsNotOverwrittenOnClose) {
  Run("update KONDA1 set KAEFIG_DM = 3");
  // A column the window reads is missing: the load fails and is shown.
  Run("alter table KONDA1 drop DIVK10_TEXT");
  // Announced before the window opens, because the load runs while it is being shown.
  driver.ExpectMessage("DIVK10_TEXT");
  In(window, [&] { driver.CloseBox(window); });
  Run("alter table KONDA1 add (DIVK10_TEXT varchar(15))");
  // After a failed load the fields do not hold the row's values; had closing saved them, the 3
  // would be lost.
  EXPECT_EQ(Value("select KAEFIG_DM from KONDA1"), "3");
}

TEST_F(FeesWindowTest, HelpButtonsNameTheDescriptionFolderOfThisMachine) {
  In(window, [&] {
    ExpectNote(DescriptionHint("Allgemeine Daten verwalten"));
    driver.Click(window.BtnHilfeTVK);
    ExpectNote(DescriptionHint("Katalogisierung"));
    driver.Click(window.BtnHilfeKatalogisiert);
    driver.ExpectWindow("TFHilfe_Konda1AusNr", [&](ui::TForm& help) { help.Close(); });
    driver.Click(window.BtnHilfeMeldeNr);
    driver.Click(window.BtnOK);
  });
  const auto lines = DescriptionHint("Katalogisierung");
  EXPECT_EQ(lines[1], "\"Katalogisierung\" der Projektbeschreibung");
  // Searching backwards from position 0 can only match at the start, so this asks whether the
  // fourth line begins with the mapped folder. The next check makes sure that no Windows drive is
  // left in it.
  EXPECT_EQ(lines[3].rfind(rtl::MapPath("C:\\ZRW\\Veradirad\\Beschreibung"), 0), 0u);
  EXPECT_EQ(lines[3].find("C:\\"), std::string::npos);
}

TEST_F(FeesWindowTest, TheMenuOpensItsFiveWindows) {
  TFKonst menu;
  TFKonda4 konda4{Executor()};
  TFAbteilung abteilung{Executor()};
  TFKonda2 konda2{Executor()};
  TFKonda3 konda3{Executor()};
  // Set to something other than 0, so that the 0 expected after the clicks shows that opening the
  // departments from the menu resets it.
  abteilung.FAuswahl = 1;
  const std::pair<ui::TButton*, ui::TForm*> buttons[] = {{&menu.BtnKonda4, &konda4},
                                                         {&menu.BtnAbteilung, &abteilung},
                                                         {&menu.BtnKonda1, &window},
                                                         {&menu.BtnKonda2, &konda2},
                                                         {&menu.BtnKonda3, &konda3}};
  In(menu, [&] {
    for (const auto& [button, target] : buttons) {
      // The pointer is copied into the handler under its own name, since a structured binding
      // cannot portably be captured by reference. Closing the window at once lets the click return
      // and the loop go on.
      driver.ExpectWindow(target->ClassName(), [&, target = target](ui::TForm&) { target->Close(); });
      // The general data warn when closed with the default name.
      if (target == &konda4) ExpectNote({"Bitte unbedingt die 1. Zeile bei der Ausstellungsbezeichnung verändern"});
      driver.Click(*button);
    }
    EXPECT_EQ(abteilung.FAuswahl, 0);
    driver.Esc(menu);
  });
}

}  // namespace
}  // namespace kw
