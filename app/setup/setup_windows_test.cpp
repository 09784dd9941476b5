// The program's registration of the set-up: "Allgemeine Daten verwalten" of the main window opens
// the set-up menu, and naming the show there unlocks the main menu.
#include "app/setup/setup_windows.h"

#include <gtest/gtest.h>

#include "app/core/splash_window.h"
#include "app/setup/setup_test_support.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

class SetupWindowsTest : public kwtest::TSetupSuite {};

TEST_F(SetupWindowsTest, GeneralDataOfTheMainWindowOpensTheSetUpMenu) {
  Run("update KONDA4 set AUSSTELLUNG = 'Name der Ausstellung', ZEITRAUM = '01.11.2025-02.11.2025'");
  ui::Application().ResetTerminated();
  TFLogoHaupt logo;
  driver.OnWindow("TFLogoHaupt", [&](ui::TForm&) { driver.AdvanceTime(3000); });
  TFVeradirad main(Folder().databases);
  TSetupWindows setup(Executor());
  setup.Register(main);
  // The first start's hint.
  driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(box); });
  ui::Application().CreateForm(main);
  ASSERT_TRUE(main.Started());
  main.Show();
  EXPECT_TRUE(main.BtnKonst.Enabled());
  EXPECT_FALSE(main.BtnStammdaten.Enabled());

  driver.ExpectWindow("TFKonst", [&](ui::TForm&) {
    driver.ExpectWindow("TFKonda4", [&](ui::TForm&) {
      driver.Type(setup.konda4.EdAusstellung, "Kreisschau Musterstadt 2026");
      driver.Click(setup.konda4.BtnOK);
    });
    driver.Click(setup.konst.BtnKonda4);
    driver.Click(setup.konst.BtnEnde);
  });
  driver.Click(main.BtnKonst);
  EXPECT_EQ(main.FAusstellung, "Kreisschau Musterstadt 2026");
  EXPECT_FALSE(main.Locked());
  EXPECT_TRUE(main.BtnKonst.Enabled());
  driver.Click(main.BtnEnde);
  ui::Application().ResetTerminated();
  Run("update KONDA4 set AUSSTELLUNG = 'Name der Ausstellung'");
}

}  // namespace
}  // namespace kw
