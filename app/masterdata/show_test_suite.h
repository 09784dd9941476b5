// What the folders' test suites share. TShowSuite: one data folder for all tests of a suite (the
// six files made from the medium's schema scripts and upgraded as at the program's start, which
// takes about a second), made before its first test and removed after its last; the executor
// that fails at a chosen statement; fixture rows written and read straight on the engine; and
// the check that no test leaves a transaction open on any file. TWindowSuite<T> adds what a
// suite that drives windows headless needs: the driver, the report host, the program's message
// box and field routines, and the check that no window left anything unexpected behind.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/aliases.h"
#include "app/core/column_width_check.h"
#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/core/sql_executor.h"
#include "app/masterdata/test_master_data.h"
#include "app/schema/database_files.h"
#include "engine/components/database_component.h"
#include "platform/rtl/exceptions.h"
#include "platform/report/headless_report_host.h"
#include "platform/testing/window_checks.h"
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

class TShowSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TMasterDataFolder>();
    WindowChecks().push_back([](const ui::TForm& form) { return EditsLongerThanTheirColumns(form, Engine()); });
  }
  static void TearDownTestSuite() {
    if (!WindowChecks().empty()) WindowChecks().pop_back();
    folder_.reset();
  }
  void TearDown() override {
    for (const kw::TDatabaseFile& file : kw::DatabaseFiles())
      EXPECT_FALSE(folder_->databases.Database(file.alias).InTransaction())
          << file.alias << " left a transaction open";
  }

  static TMasterDataFolder& Folder() { return *folder_; }
  // The engine itself, and the executor on it that fails where a test arms it.
  static kw::TSqlExecutor& Engine() { return folder_->databases.Executor(); }
  TFailingExecutor& Executor() { return *failing_; }

  static std::vector<kw::TSqlRow> Rows(const std::string& select, const char* alias = kw::kAliasShow) {
    return folder_->Rows(alias, select);
  }
  static void Run(const std::string& sql, const char* alias = kw::kAliasShow) { folder_->Execute(alias, sql); }
  static void Run(const std::string& sql, const kw::TSqlParams& params, const char* alias = kw::kAliasShow) {
    Engine().Execute(alias, sql, params);
  }
  // The first cell of a select; "<none>" when it finds no row.
  static std::string Value(const std::string& select, const char* alias = kw::kAliasShow) {
    const auto rows = Rows(select, alias);
    return rows.empty() ? std::string("<none>") : rows.front().at(0);
  }
  // The first column of a select as a list.
  static std::vector<std::string> Column(const std::string& select, const char* alias = kw::kAliasShow) {
    std::vector<std::string> out;
    for (const kw::TSqlRow& row : Rows(select, alias)) out.push_back(row.at(0));
    return out;
  }
  // Runs each body in a process of its own, as workplaces of their own on the show's files: the
  // connections of this process are closed first (a child must not share their open files), and
  // each child connects anew with lock waits of 1 ms (20000 of them, a last guard). A body calls
  // `meet` where the workplaces are to go on at the same moment: it returns once every one has
  // called it. The children's exit codes in the bodies' order: what the body answered, 98 for an
  // exception, -1 for a child that did not end (stopped after two minutes).
  using TWorkplace = std::function<int(const std::function<void()>& meet)>;
  static std::vector<int> RunAsWorkplaces(const std::vector<TWorkplace>& bodies) {
    folder_->databases.CloseAll();
    // One pipe up to this process, and one down to each child: a child that goes on first must
    // not take the others' word to go on.
    int up[2];
    if (::pipe(up) != 0) return std::vector<int>(bodies.size(), -1);
    std::vector<int> down;
    std::vector<pid_t> children;
    for (const TWorkplace& body : bodies) {
      int pipe_down[2];
      if (::pipe(pipe_down) != 0) break;
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(up[0]);
        ::close(pipe_down[1]);
        ::alarm(120);
        const auto meet = [&] {
          char c = 'm';
          if (::write(up[1], &c, 1) != 1 || ::read(pipe_down[0], &c, 1) != 1) ::_exit(97);
        };
        int code = 98;
        try {
          for (const kw::TDatabaseFile& file : kw::DatabaseFiles()) {
            krb::TKRBDatabase& d = folder_->databases.Database(file.alias);
            d.LockParams.SetRetryCount(20000);
            d.LockParams.SetDelay(1);
          }
          code = body(meet);
        } catch (...) {
          code = 98;
        }
        ::_exit(code);
      }
      ::close(pipe_down[0]);
      down.push_back(pipe_down[1]);
      children.push_back(child);
    }
    ::close(up[1]);
    // Every meeting lets all go on at once; the pipe up ends when the last child has ended.
    std::size_t waiting = 0;
    for (char c = 0; ::read(up[0], &c, 1) == 1;)
      if (++waiting == children.size()) {
        for (const int fd : down) (void)!::write(fd, "g", 1);
        waiting = 0;
      }
    ::close(up[0]);
    for (const int fd : down) ::close(fd);
    std::vector<int> codes;
    for (const pid_t child : children) {
      int status = 0;
      const bool ended = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status);
      codes.push_back(ended ? WEXITSTATUS(status) : -1);
    }
    codes.resize(bodies.size(), -1);
    return codes;
  }
  // The rows of a select as "a,b|c,d".
  static std::string Joined(const std::string& select, const char* alias = kw::kAliasShow) {
    std::string out;
    for (const kw::TSqlRow& row : Rows(select, alias)) {
      if (!out.empty()) out += "|";
      for (std::size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + row[i];
    }
    return out;
  }

 private:
  static inline std::unique_ptr<TMasterDataFolder> folder_;
  // Made with the fixture, so that windows among the fixture's members can take it.
  std::unique_ptr<TFailingExecutor> failing_ = std::make_unique<TFailingExecutor>(Engine());
};

template <class TSuite = TShowSuite>
class TWindowSuite : public TSuite {
 protected:
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty()) << ::testing::PrintToString(driver.Failures());
    EXPECT_TRUE(driver.PendingExpectations().empty()) << ::testing::PrintToString(driver.PendingExpectations());
    TSuite::TearDown();
  }
  // The lines the message box shows.
  std::vector<std::string> NoteLines() const {
    std::vector<std::string> shown;
    for (int i = 0; i < box.MNR.Lines().Count(); ++i) shown.push_back(box.MNR.Lines()[i]);
    return shown;
  }
  // The next TFNR shows `lines`; it is answered with Enter on its OK (or, for a question, with
  // "Ja" or "Nein").
  void ExpectNote(std::vector<std::string> lines, const std::string& answer = "") {
    driver.ExpectWindow("TFNR", [this, lines, answer](ui::TForm&) {
      EXPECT_EQ(NoteLines(), lines);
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

  ui::THeadlessDriver driver;
  rpt::THeadlessReportHost host;
  kw::TFNR box;
  kw::TFFn fn;
};

}  // namespace kwtest
