// The catalogue's Qt smoke tests: the suite runs under Qt's offscreen platform with its own
// settings folder, and Snapshot() saves a shown window as "<class>.png" in the snapshot folder.
#pragma once

#ifdef KW_HAVE_QT
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/catalogue/catalogue_test_support.h"
#include "platform/qt/qt_smoke_support.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_driver.h"

namespace kwtest {

class TCatalogueQtSuite : public TQtSmokeSuite<TCatalogueSuite> {
 protected:
  ScopedTempFolder config_{"kwconfig-"};
  ScopedEnvironmentVariable xdg_{"XDG_CONFIG_HOME", config_.Path()};
  ui::THeadlessDriver driver_;
};

}  // namespace kwtest
#endif
