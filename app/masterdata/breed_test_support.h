// Test support of the breed windows: their suites on the breed file, on the data folder and the
// failing executor every folder's suites share (app/masterdata/show_test_suite.h).
#pragma once

#include <string>
#include <vector>

#include "app/core/aliases.h"
#include "app/masterdata/show_test_suite.h"
#include "platform/ui/ui_types.h"

namespace kwtest {

// A suite on the breed file: its reads and writes go to "DBRAS".
class TBreedSuite : public TShowSuite {
 protected:
  static std::vector<kw::TSqlRow> Rows(const std::string& select) { return TShowSuite::Rows(select, kw::kAliasBreeds); }
  static void Run(const std::string& sql) { TShowSuite::Run(sql, kw::kAliasBreeds); }
};

// A suite whose tests drive the breed windows headless: the driver, the program's message box,
// and the checks that no window left anything unexpected behind.
class TBreedWindowSuite : public TWindowSuite<TBreedSuite> {
 protected:
  // The next TFNR shows `lines` in this style; it is answered with OK.
  void ExpectNote(std::vector<std::string> lines, int font_size = 10, ui::TColor color = ui::clWindowText) {
    driver.ExpectWindow("TFNR", [this, lines, font_size, color](ui::TForm&) {
      EXPECT_EQ(NoteLines(), lines);
      EXPECT_EQ(box.MNR.Font().Size, font_size);
      EXPECT_EQ(box.MNR.Font().Color, color);
      driver.Enter(box);
    });
  }
};

}  // namespace kwtest
