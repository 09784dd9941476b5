// Test support of the set-up: one data folder per suite (made from the medium's schema scripts
// and upgraded as at the program's start), an executor that fails at a chosen statement, and the
// headless driver with the program's message box and field routines.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/aliases.h"
#include "app/core/field_routines.h"
#include "app/masterdata/breed_test_support.h"
#include "platform/rtl/utf8_string.h"

namespace kwtest {

class TSetupSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = std::make_unique<TMasterDataFolder>(); }
  static void TearDownTestSuite() { folder_.reset(); }
  void SetUp() override {
    // Each test starts from the empty show's set-up.
    Run("delete from ABWPREISGELD");
    Run("delete from SONDERSCHAUEN");
    Run("delete from KONDA3");
  }
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty()) << ::testing::PrintToString(driver.Failures());
    EXPECT_TRUE(driver.PendingExpectations().empty()) << ::testing::PrintToString(driver.PendingExpectations());
    // No write may leave its transaction open.
    for (const char* alias : {kw::kAliasShow, kw::kAliasAddresses}) EXPECT_FALSE(folder_->databases.Database(alias).InTransaction()) << alias;
  }

  static TMasterDataFolder& Folder() { return *folder_; }
  TFailingExecutor& Executor() { return *failing_; }
  std::vector<kw::TSqlRow> Rows(const std::string& select, const std::string& alias = kw::kAliasShow) {
    return folder_->Rows(alias, select);
  }
  std::string Value(const std::string& select, const std::string& alias = kw::kAliasShow) {
    const auto rows = Rows(select, alias);
    return rows.empty() ? "<none>" : rtl::TrimRight(rows.front().at(0));
  }
  void Run(const std::string& sql, const std::string& alias = kw::kAliasShow) { folder_->Execute(alias, sql); }

  // The next TFNR shows `lines`; it is answered with OK (or "Ja"/"Nein" when given).
  void ExpectNote(std::vector<std::string> lines, const std::string& answer = "") {
    driver.ExpectWindow("TFNR", [this, lines, answer](ui::TForm&) {
      std::vector<std::string> shown;
      for (int i = 0; i < box.MNR.Lines().Count(); ++i) shown.push_back(box.MNR.Lines()[i]);
      EXPECT_EQ(shown, lines);
      if (answer == "Ja")
        driver.Click(box.BtnJa);
      else if (answer == "Nein")
        driver.Click(box.BtnNein);
      else
        driver.Enter(box);
    });
  }
  // Shows `window` modally and runs `act` in it; `act` must close it.
  void In(ui::TForm& window, const std::function<void()>& act) {
    driver.ExpectWindow(window.ClassName(), [&](ui::TForm&) { act(); });
    window.ShowModal();
  }

 private:
  static inline std::unique_ptr<TMasterDataFolder> folder_;
  std::unique_ptr<TFailingExecutor> failing_ = std::make_unique<TFailingExecutor>(folder_->databases.Executor());

 protected:
  ui::THeadlessDriver driver;
  kw::TFNR box;
  kw::TFFn fn;
};

}  // namespace kwtest
