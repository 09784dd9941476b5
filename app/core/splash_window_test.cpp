/*
 * Runs the splash window modally on the headless driver's simulated clock.
 */
#include "app/core/splash_window.h"

#include <gtest/gtest.h>

#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

TEST(SplashWindowTest, ClosesItselfOnTheThirdTickAndIgnoresKeys) {
  ui::THeadlessDriver driver;
  TFLogoHaupt logo;
  bool open_after_two = false;
  driver.ExpectWindow("TFLogoHaupt", [&](ui::TForm&) {
    driver.Esc(logo);
    driver.Enter(logo);
    // Ticks fall at 1000 and 2000 ms, so the window is still open at 2999; one more millisecond
    // brings the third.
    driver.AdvanceTime(2999);
    open_after_two = logo.Showing();
    driver.AdvanceTime(1);
  });
  logo.ShowModal();
  EXPECT_TRUE(open_after_two);
  EXPECT_FALSE(logo.Showing());
  EXPECT_EQ(logo.Ticks(), 0);
  EXPECT_FALSE(logo.Timer1.Enabled());
  EXPECT_TRUE(driver.Failures().empty());
}

}  // namespace
}  // namespace kw
