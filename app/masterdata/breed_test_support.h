// Test support of the breed windows: one data folder for a whole test suite (the schema
// upgrade takes about a second), and an executor that lets the engine fail at a chosen
// statement, so that the rollback of every write can be watched on the real engine.
#pragma once

#include <memory>
#include <string>

#include "app/core/aliases.h"
#include "app/core/message_box.h"
#include "app/core/sql_executor.h"
#include "app/masterdata/test_master_data.h"
#include "engine/components/database_component.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/headless_driver.h"

namespace kwtest {

// Passes everything to the engine's executor; the `fail_at`-th Execute from arming on raises
// the engine's kind of error instead of running (0: never).
class TFailingExecutor : public kw::TSqlExecutor {
 public:
  explicit TFailingExecutor(kw::TSqlExecutor& engine) : engine_(engine) {}
  void FailAt(int execute) {
    fail_at_ = execute;
    executes_ = 0;
  }
  int Executes() const { return executes_; }

  void Execute(const std::string& alias, const std::string& sql, const kw::TSqlParams& params) override {
    if (++executes_ == fail_at_) throw rtl::Exception("Error inserting record: injected engine failure");
    engine_.Execute(alias, sql, params);
  }
  bool Probe(const std::string& alias, const std::string& select) override { return engine_.Probe(alias, select); }
  std::optional<std::vector<kw::TColumnInfo>> Columns(const std::string& alias, const std::string& table) override {
    return engine_.Columns(alias, table);
  }
  std::vector<kw::TSqlRow> Query(const std::string& alias, const std::string& select,
                                 const kw::TSqlParams& params = {}) override {
    return engine_.Query(alias, select, params);
  }
  void StartTransaction(const std::string& alias) override { engine_.StartTransaction(alias); }
  void Commit(const std::string& alias) override { engine_.Commit(alias); }
  void Rollback(const std::string& alias) override { engine_.Rollback(alias); }

 private:
  kw::TSqlExecutor& engine_;
  int fail_at_ = 0;
  int executes_ = 0;
};

// One data folder shared by the tests of a suite.
class TBreedSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = std::make_unique<TMasterDataFolder>(); }
  static void TearDownTestSuite() { folder_.reset(); }
  void TearDown() override {
    // No write may leave its transaction open.
    EXPECT_FALSE(folder_->databases.Database(kw::kAliasBreeds).InTransaction());
  }

  TMasterDataFolder& Folder() { return *folder_; }
  TFailingExecutor& Executor() { return *failing_; }
  std::vector<kw::TSqlRow> Rows(const std::string& select) { return folder_->Rows(kw::kAliasBreeds, select); }
  void Run(const std::string& sql) { folder_->Execute(kw::kAliasBreeds, sql); }

 private:
  static inline std::unique_ptr<TMasterDataFolder> folder_;
  // Made with the fixture, so that windows among the fixture's members can take it.
  std::unique_ptr<TFailingExecutor> failing_ = std::make_unique<TFailingExecutor>(folder_->databases.Executor());
};

// A suite whose tests drive the breed windows headless: the driver, the program's message box,
// and the checks that no window left anything unexpected behind.
class TBreedWindowSuite : public TBreedSuite {
 protected:
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty()) << ::testing::PrintToString(driver.Failures());
    EXPECT_TRUE(driver.PendingExpectations().empty()) << ::testing::PrintToString(driver.PendingExpectations());
    TBreedSuite::TearDown();
  }
  // The next TFNR shows `lines` in this style; it is answered with OK.
  void ExpectNote(std::vector<std::string> lines, int font_size = 10, ui::TColor color = ui::clWindowText) {
    driver.ExpectWindow("TFNR", [this, lines, font_size, color](ui::TForm&) {
      std::vector<std::string> shown;
      for (int i = 0; i < box.MNR.Lines().Count(); ++i) shown.push_back(box.MNR.Lines()[i]);
      EXPECT_EQ(shown, lines);
      EXPECT_EQ(box.MNR.Font().Size, font_size);
      EXPECT_EQ(box.MNR.Font().Color, color);
      driver.Enter(box);
    });
  }
  // Shows `window` modally and runs `act` in it; `act` must close it.
  void In(ui::TForm& window, const std::function<void()>& act) {
    driver.ExpectWindow(window.ClassName(), [&](ui::TForm&) { act(); });
    window.ShowModal();
  }

  ui::THeadlessDriver driver;
  kw::TFNR box;
};

}  // namespace kwtest
