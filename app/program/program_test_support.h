// The program as main() builds it, on a data folder made from the medium, for tests that drive
// its windows headless.
#pragma once

#include <gtest/gtest.h>

#include "app/masterdata/test_master_data.h"
#include "app/program/program_windows.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/application.h"
#include "platform/ui/headless_driver.h"

namespace kwtest {

class TProgramSuite : public ::testing::Test {
 protected:
  void SetUp() override { ui::Application().ResetTerminated(); }
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty()) << ::testing::PrintToString(driver.Failures());
    ui::Application().ResetTerminated();
  }

  TMasterDataFolder folder;
  ScopedTempFolder config{"kwconfig-"};
  ScopedEnvironmentVariable xdg{"XDG_CONFIG_HOME", config.Path()};
  ui::THeadlessDriver driver;
  kw::TFVeradirad main{folder.databases};
  kw::TProgramWindows windows{folder.databases, main};
};

}  // namespace kwtest
