// The catalogue's Qt smoke tests: the suite runs under Qt's offscreen platform with its own
// settings folder, and Snapshot() saves a shown window as "<class>.png" in the snapshot folder.
#pragma once

#ifdef KW_HAVE_QT
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/catalogue/catalogue_test_support.h"
#include "platform/qt/front_end.h"
#include "platform/testing/snapshot_support.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_driver.h"

namespace kwtest {

class TCatalogueQtSuite : public TCatalogueSuite {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TCatalogueSuite::SetUpTestSuite();
  }
  void Snapshot(ui::TForm& window, const std::function<void()>& fill = {}) {
    const std::filesystem::path file = SnapshotDir() / (std::string(window.ClassName()) + ".png");
    {
      qtfe::TQtFrontEnd front_end;
      window.Show();
      if (fill) fill();
      ASSERT_TRUE(front_end.SaveSnapshot(window, file.string()));
      window.Hide();
    }
    EXPECT_GT(std::filesystem::file_size(file), 1000u) << file;
  }
  ScopedTempFolder config_{"kwconfig-"};
  ScopedEnvironmentVariable xdg_{"XDG_CONFIG_HOME", config_.Path()};
  ui::THeadlessDriver driver_;
};

}  // namespace kwtest
#endif
