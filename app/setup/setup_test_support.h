// Test support of the set-up: one data folder per suite (made from the medium's schema scripts
// and upgraded as at the program's start), an executor that fails at a chosen statement, and the
// headless driver with the program's message box and field routines.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/aliases.h"
#include "app/masterdata/show_test_suite.h"
#include "platform/rtl/utf8_string.h"

namespace kwtest {

class TSetupSuite : public TWindowSuite<> {
 protected:
  void SetUp() override {
    // Each test starts from the empty show's set-up.
    Run("delete from ABWPREISGELD");
    Run("delete from SONDERSCHAUEN");
    Run("delete from KONDA3");
  }
  // The first cell of a select without its trailing blanks; "<none>" when it finds no row.
  static std::string Value(const std::string& select, const char* alias = kw::kAliasShow) {
    return rtl::TrimRight(TWindowSuite::Value(select, alias));
  }
};

}  // namespace kwtest
