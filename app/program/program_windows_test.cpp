// The program's registration as main() builds it, on a data folder made from the medium: every
// button the main window enables opens its window, locked and unlocked.
#include "app/program/program_windows.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/program/program_test_support.h"

namespace kw {
namespace {

class ProgramWindowsTest : public kwtest::TProgramSuite {
 protected:
  void SetUp() override {
    TProgramSuite::SetUp();
    driver.OnWindow("TFLogoHaupt", [&](ui::TForm&) { driver.AdvanceTime(3000); });
  }
  void TearDown() override {
    EXPECT_TRUE(driver.PendingExpectations().empty()) << ::testing::PrintToString(driver.PendingExpectations());
    TProgramSuite::TearDown();
  }
  std::set<std::string> EnabledMenuButtons() {
    std::set<std::string> names;
    for (ui::TButton* b : {&main.BtnKonst, &main.BtnStammdaten, &main.BtnABogen, &main.BtnKatalog,
                           &main.BtnPreisrichter, &main.BtnBewertung, &main.BtnAusPapiere, &main.BtnTierverkauf,
                           &main.BtnSEPA, &main.BtnExport, &main.BtnInfo, &main.BtnDatenAuslagern,
                           &main.BtnDatenLoeschen, &main.BtnDatenHerstellen})
      if (b->Enabled()) names.insert(b->Name());
    return names;
  }
  // Clicks `button` and expects the window `window` to open; it is closed again at once.
  void Opens(ui::TButton& button, const std::string& window) {
    driver.ExpectWindow(window, [](ui::TForm& form) { form.Close(); });
    driver.Click(button);
  }
};

TEST_F(ProgramWindowsTest, EveryEnabledButtonOpensItsWindow) {
  // The first start's hint.
  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(windows.nr); });
  ui::Application().CreateForm(main);
  ASSERT_TRUE(main.Started());
  for (ui::TForm* form : windows.Forms()) ui::Application().CreateForm(*form);
  main.Show();

  // Locked: the general data and the restore.
  EXPECT_EQ(EnabledMenuButtons(), (std::set<std::string>{"BtnKonst", "BtnInfo", "BtnDatenHerstellen"}));
  Opens(main.BtnDatenHerstellen, "TFDatenherstellen");
  // The general data name the show, which unlocks the menu.
  driver.ExpectWindow("TFKonst", [&](ui::TForm&) {
    driver.ExpectWindow("TFKonda4", [&](ui::TForm&) {
      driver.Type(windows.setup.konda4.EdAusstellung, "Kreisschau Musterstadt 2026");
      driver.Type(windows.setup.konda4.EdTerminvon, "01.11.2026");
      driver.Type(windows.setup.konda4.EdTerminbis, "02.11.2026");
      driver.Click(windows.setup.konda4.BtnOK);
    });
    driver.Click(windows.setup.konst.BtnKonda4);
    driver.Click(windows.setup.konst.BtnEnde);
  });
  driver.Click(main.BtnKonst);
  EXPECT_FALSE(main.Locked());

  // Unlocked: each button with a window opens it; the archive has its own question.
  EXPECT_EQ(EnabledMenuButtons(),
            (std::set<std::string>{"BtnKonst", "BtnStammdaten", "BtnABogen", "BtnKatalog", "BtnPreisrichter",
                                   "BtnBewertung", "BtnAusPapiere", "BtnTierverkauf", "BtnSEPA", "BtnExport", "BtnInfo",
                                   "BtnDatenAuslagern", "BtnDatenHerstellen"}));
  Opens(main.BtnKonst, "TFKonst");
  Opens(main.BtnStammdaten, "TFStammdaten");
  Opens(main.BtnABogen, "TFAuskopf");
  Opens(main.BtnKatalog, "TFKatalog");
  Opens(main.BtnPreisrichter, "TFPreisrichter");
  Opens(main.BtnBewertung, "TFBewert");
  Opens(main.BtnAusPapiere, "TFAusFormulare");
  // The sales menu first notes that no commission is set.
  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(windows.nr); });
  Opens(main.BtnTierverkauf, "TFTierverkauf");
  Opens(main.BtnSEPA, "TFSEPA");
  Opens(main.BtnExport, "TFExportieren");
  Opens(main.BtnInfo, "TFTextdatei_erzeugen");
  driver.ExpectWindow("TFNR", [&](ui::TForm&) {
    EXPECT_EQ(windows.nr.MNR.Lines()[0], "Wollen Sie die aktuellen Ausstellungsdaten wirklich auslagern?");
    driver.Click(windows.nr.BtnNein);
  });
  driver.Click(main.BtnDatenAuslagern);
  driver.Click(main.BtnEnde);
}

}  // namespace
}  // namespace kw
