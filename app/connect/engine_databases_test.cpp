// The program's connections on the real engine: the database files made from the schema
// scripts, the start of the main window on them, the upgrade, and the address file's copy.
#include "app/connect/engine_databases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>

#include "app/core/aliases.h"
#include "app/core/main_window.h"
#include "app/schema/show_generator.h"
#include "app/core/message_box.h"
#include "app/core/schema_upgrade.h"
#include "app/core/splash_window.h"
#include "app/core/wait_window.h"
#include "engine/components/database_component.h"
#include "engine/disk/disk_database.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/storage/database_data.h"
#include "engine/testing/fault_injection.h"
#include "platform/rtl/codepage.h"
#include "platform/testing/temp_folder.h"
#include "platform/ui/application.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

// Counts what runs through the engine's executor.
class CountingExecutor : public TSqlExecutor {
 public:
  // The wrapped executor is held by reference and not owned, so it has to outlive this object; in
  // the upgrade test the databases are declared first for that reason.
  explicit CountingExecutor(TSqlExecutor& inner) : inner_(inner) {}
  void Execute(const std::string& alias, const std::string& sql, const TSqlParams& params) override {
    // Counted before the call is passed on, so a statement that raises an exception is counted
    // too.
    ++executes;
    inner_.Execute(alias, sql, params);
  }
  bool Probe(const std::string& alias, const std::string& select) override { return inner_.Probe(alias, select); }
  std::optional<std::vector<TColumnInfo>> Columns(const std::string& alias, const std::string& table) override {
    // A column look-up counts here and not under executes, so reading a table's structure does not
    // look like a change to it.
    ++probes;
    return inner_.Columns(alias, table);
  }
  std::vector<TSqlRow> Query(const std::string& alias, const std::string& select, const TSqlParams& params) override {
    return inner_.Query(alias, select, params);
  }
  void StartTransaction(const std::string& alias) override { inner_.StartTransaction(alias); }
  void Commit(const std::string& alias) override { inner_.Commit(alias); }
  void Rollback(const std::string& alias) override { inner_.Rollback(alias); }
  int executes = 0;
  int probes = 0;

 private:
  TSqlExecutor& inner_;
};

class EngineDatabasesTest : public ::testing::Test {
 protected:
  // Declared before root_, because members are initialised in the order of declaration and root_
  // takes its path from this guard. Each test runs on a new fixture object and so gets a guard of
  // its own.
  kwtest::ScopedKammwerkRoot root_guard_;
  std::filesystem::path root_{root_guard_.Path()};
};

TEST_F(EngineDatabasesTest, TheSixFilesAreMadeOnceFromTheScripts) {
  CreateDatabaseFiles(KW_SCHEMA_DIR);
  for (const char* file : {"ZRW/Veradirad/Daten.vlt", "ZRW/Veradirad/Adressen.vlt", "ZRW/Veradirad/Rassen.vlt",
                           "ZRW/Veradirad/RBBDaten.vlt", "ZRW/Veradirad/PRDaten.vlt", "ZRW/EMail/Daten.vlt"})
    EXPECT_TRUE(std::filesystem::is_regular_file(root_ / file)) << file;
  // The size is taken before the second call, which has to raise and leave the show file at the
  // same length.
  const auto size = std::filesystem::file_size(root_ / "ZRW/Veradirad/Daten.vlt");
  EXPECT_THROW(CreateDatabaseFiles(KW_SCHEMA_DIR), rtl::Exception);
  EXPECT_EQ(std::filesystem::file_size(root_ / "ZRW/Veradirad/Daten.vlt"), size);

  TEngineDatabases databases;
  const std::vector<TSqlRow> show = databases.Executor().Query(kw::kAliasShow, "select AUSSTELLUNG from KONDA4");
  ASSERT_EQ(show.size(), 1u);
  EXPECT_EQ(show[0][0], "Name der Ausstellung");
  // Result cells are compared as text, counts included: nine rows come back as "9".
  EXPECT_EQ(databases.Executor().Query(kw::kAliasShow, "select count(*) from ABTEILUNG")[0][0], "9");
  EXPECT_FALSE(databases.Executor().Query(kw::kAliasBreeds, "select * from RASSE").empty()) << "sample breeds";
  // Parameters by name; a text with a quote is a value, never SQL.
  const std::string sel = "select count(*) from KONDA4 where AUSSTELLUNG = :name";
  EXPECT_EQ(databases.Executor().Query(kw::kAliasShow, sel, {{"name", "Name der Ausstellung"}})[0][0], "1");
  // Pasted into the statement, this value would read AUSSTELLUNG = 'x' or 'a' = 'a', which is true
  // for the one row and would count 1. Bound as a parameter it is compared as a whole, matches no
  // name and counts 0.
  EXPECT_EQ(databases.Executor().Query(kw::kAliasShow, sel, {{"name", "x' or 'a' = 'a"}})[0][0], "0");
  // A prepared read runs again with new values and sees what a prepared write changed meanwhile.
  const auto read = databases.Executor().Prepare(kw::kAliasShow, "select AUSSTELLUNG from KONDA4 where AUSSTELLUNG <> :name");
  const auto write = databases.Executor().Prepare(kw::kAliasShow, "update KONDA4 set AUSSTELLUNG = :name");
  EXPECT_EQ(read->Query({{"name", "x"}}), (std::vector<TSqlRow>{{"Name der Ausstellung"}}));
  // The same prepared read with the current name: the condition is "not equal", so the one row
  // drops out and the result is empty, not an error.
  EXPECT_TRUE(read->Query({{"name", "Name der Ausstellung"}}).empty());
  write->Execute({{"name", "Bundesschau"}});
  EXPECT_EQ(read->Query({{"name", "x"}}), (std::vector<TSqlRow>{{"Bundesschau"}}));
  // A probe answers false for a table that does not exist, whereas a query on an unknown alias
  // raises.
  EXPECT_FALSE(databases.Executor().Probe(kw::kAliasShow, "select * from GIBTESNICHT"));
  EXPECT_THROW(databases.Executor().Query("NODB", "select * from KONDA4"), rtl::Exception);
}

TEST_F(EngineDatabasesTest, TheMainWindowStartsOnTheEngineAndTheUpgradeRunsOnce) {
  CreateDatabaseFiles(KW_SCHEMA_DIR);
  {
    // The terminated flag belongs to the application object the tests share. It is cleared before
    // the window starts and again after it closes, so neither an earlier test nor this one affects
    // the next start.
    ui::Application().ResetTerminated();
    ui::THeadlessDriver driver;
    driver.OnWindow("TFLogoHaupt", [&](ui::TForm&) { driver.AdvanceTime(3000); });
    // Declared ahead of the main window, which is given a reference to it: locals are destroyed in
    // reverse order, so the window goes first.
    TEngineDatabases databases;
    TFNR box;
    TFNRInfo info;
    TFLogoHaupt logo;
    TFVeradirad main{databases};
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Enter(box); });
    ui::Application().CreateForm(main);
    ASSERT_TRUE(main.Started());
    main.Show();
    EXPECT_EQ(main.FAusstellung, "Name der Ausstellung");
    EXPECT_TRUE(main.Locked());
    EXPECT_TRUE(databases.Database(kw::kAliasShow).Connected());
    EXPECT_TRUE(databases.Database(kw::kAliasAddresses).Connected());
    const auto columns = databases.Executor().Columns(kw::kAliasShow, "KONDA4");
    ASSERT_TRUE(columns.has_value());
    // Columns come in table order, so the last one stands for the end of the upgrade.
    EXPECT_EQ(columns->back().name, "SCRIPT_KEY2FOLGE6") << "every step has run";
    EXPECT_FALSE(std::filesystem::exists(root_ / "ZRW/Veradirad/Adressen.vlt.vor_umstellung"))
        << "the address file's copy goes once the conversion has finished";
    main.Close();
    EXPECT_TRUE(driver.Failures().empty());
    ui::Application().ResetTerminated();
  }
  // The first set of connections ended with the block above, so this run sees what the upgrade
  // left in the files.
  TEngineDatabases databases;
  CountingExecutor counting(databases.Executor());
  TUpgradeHooks hooks;
  const TUpgradeResult second = TSchemaUpgrade(counting, hooks).Run();
  // Checked before the count, since a run that failed early could also have executed nothing.
  ASSERT_TRUE(second.ok) << second.Message();
  // Zero statements means the second run found nothing left to change.
  EXPECT_EQ(counting.executes, 0);
}

TEST_F(EngineDatabasesTest, TheAddressCopyIsTakenOnceAndDropped) {
  CreateDatabaseFiles(KW_SCHEMA_DIR);
  TEngineDatabases databases;
  std::string reason;
  ASSERT_TRUE(databases.Connect(kw::kAliasAddresses, reason)) << reason;
  databases.Executor().Execute(kw::kAliasAddresses, "insert into ADRESSE (ID, NAME) values (1, 'Muster Hans')");
  const std::filesystem::path copy = root_ / "ZRW/Veradirad/Adressen.vlt.vor_umstellung";
  databases.KeepAddressCopy();
  ASSERT_TRUE(std::filesystem::is_regular_file(copy));
  EXPECT_TRUE(databases.Database(kw::kAliasAddresses).Connected()) << "the connection comes back after the copy";
  // A copy already there holds an unfinished conversion's streets: it stays as it is.
  databases.Executor().Execute(kw::kAliasAddresses, "delete from ADRESSE");
  const auto before = std::filesystem::last_write_time(copy);
  databases.KeepAddressCopy();
  EXPECT_EQ(std::filesystem::last_write_time(copy), before);
  databases.DropAddressCopy();
  EXPECT_FALSE(std::filesystem::exists(copy));
}

// A write outside the program's transactions commits with a flush, as a transaction does: a
// commit without one can leave the file damaged after a power loss.
TEST_F(EngineDatabasesTest, AWriteOutsideATransactionIsCommittedWithAFlush) {
  CreateDatabaseFiles(KW_SCHEMA_DIR);
  TEngineDatabases databases;
  // Has to outlive the page managers made below, which keep a pointer to it.
  krb::TKRBFaultInjectionFileSystem fs;  // counts the syncs of the show file
  krb::InitializeDatabaseDataList();
  krb::TKRBDiskDatabaseData show;
  show.DatabaseName = kw::kAliasShow;
  show.DatabaseFileName = rtl::Utf8ToUtf16(databases.FilePath(kw::kAliasShow));
  // Puts the counting file system under the show file, so the syncs the engine makes on it can be
  // read from fs.
  show.SetPageManagerFactory([&fs](const krb::TKRBRetryParams& params) {
    return std::make_unique<krb::TKRBDiskPageManager>(params, &fs);
  });
  {
    // The entry must be in the list before the first statement opens the show, or the connection
    // would not pick it up. The lock is held for this block alone and released before any SQL
    // runs.
    auto& list = krb::DatabaseDataList();
    std::lock_guard<std::recursive_mutex> guard(list.Mutex);
    list.Items.insert(list.Items.begin(), &show);  // before one an earlier test left for the same path
  }
  TSqlExecutor& sql = databases.Executor();
  const auto syncs = [&](const std::function<void()>& run) {
    // The difference is returned, not the total, so syncs from earlier statements do not count
    // towards this one.
    const std::int64_t before = fs.SyncCount();
    run();
    return fs.SyncCount() - before;
  };
  const auto title = [&] { return sql.Query(kw::kAliasShow, "select AUSSTELLUNG from KONDA4")[0][0]; };
  EXPECT_GT(syncs([&] { sql.Execute(kw::kAliasShow, "update KONDA4 set AUSSTELLUNG = 'A'"); }), 0);
  // The verb follows a line comment, a block comment and blanks, and is in mixed case: a write has
  // to be recognised as one in this form too.
  const auto prepared = sql.Prepare(kw::kAliasShow, "  -- the title\n  /* set */ Update KONDA4 set AUSSTELLUNG = :t");
  EXPECT_GT(syncs([&] { prepared->Execute({{"t", "B"}}); }), 0);
  EXPECT_EQ(title(), "B");

  // Inside the program's transaction a statement is the transaction's: a rollback takes it back.
  {
    // Nothing commits here, so leaving the block rolls back. Both the direct update to 'C' and the
    // prepared one to 'D' are undone, and the title is 'B' again. The prepared statement was made
    // before the transaction began and still takes part in it.
    TTransactionGuard transaction(sql, kw::kAliasShow);
    sql.Execute(kw::kAliasShow, "update KONDA4 set AUSSTELLUNG = 'C'");
    prepared->Execute({{"t", "D"}});
  }
  EXPECT_EQ(title(), "B");
  // A failed statement leaves no transaction open behind it.
  EXPECT_THROW(sql.Execute(kw::kAliasShow, "update KONDA4 set KEINESPALTE = 1"), std::exception);
  // Were a transaction left open, later writes would join it and not be committed by themselves.
  EXPECT_FALSE(databases.Database(kw::kAliasShow).InTransaction());
  // Changes of structure cannot run in a transaction, and reads need none.
  sql.Execute(kw::kAliasShow, "create table FLUSHPROBE (A integer)");
  sql.Execute(kw::kAliasShow, "insert into FLUSHPROBE (A) values (1)");
  sql.Execute(kw::kAliasShow, "drop table FLUSHPROBE");
  EXPECT_EQ(title(), "B");
  // The connections are closed while show and fs still exist; both are destroyed before databases
  // when the test ends.
  databases.CloseAll();
}

TEST_F(EngineDatabasesTest, AMissingShowFileIsReportedByTheConnect) {
  TEngineDatabases databases;
  std::string reason;
  // No files were made in this test. The failure comes back as false with a reason naming the
  // file, not as an exception.
  EXPECT_FALSE(databases.Connect(kw::kAliasShow, reason));
  EXPECT_NE(reason.find("Daten.vlt"), std::string::npos) << reason;
  EXPECT_FALSE(std::filesystem::exists(root_ / "ZRW/Veradirad/Daten.vlt")) << "a connect creates no file";
}

TEST_F(EngineDatabasesTest, TheInstallationMediumHoldsTheEmptyShowAndTheSampleShow) {
  CreateInstallationMedium(KW_SCHEMA_DIR, TShowShape{});
  const std::filesystem::path veradirad = root_ / "ZRW/Veradirad";
  for (const char* folder : {"Inst", "Vorlagen", "Ausgelagert/Musterschau/Vorlagen", "Beschreibung", "Bilder", "ZGBilder"})
    EXPECT_TRUE(std::filesystem::is_directory(veradirad / folder)) << folder;
  EXPECT_THROW(CreateInstallationMedium(KW_SCHEMA_DIR, TShowShape{}), rtl::Exception) << "nothing is overwritten";

  TEngineDatabases databases;
  EXPECT_TRUE(databases.IsDatabaseFile((veradirad / "Inst/Daten.vlt").string()));
  // A folder is answered with false and raises nothing.
  EXPECT_FALSE(databases.IsDatabaseFile((veradirad / "Vorlagen").string()));
  // The template is the show as the scripts make it: named by default, without the upgrade's columns.
  for (const char* file : {"Inst/Daten.vlt", "Ausgelagert/Musterschau/Daten.vlt"}) {
    krb::TKRBDatabase& d = databases.Database(kw::kAliasShow);
    // The alias is pointed at another file, so the connection of the previous pass has to be
    // closed first. The column look-up below then opens the new file.
    d.Close();
    d.SetDatabaseFileName((veradirad / file).string());
    const auto columns = databases.Executor().Columns(kw::kAliasShow, "KONDA4");
    ASSERT_TRUE(columns.has_value()) << file;
    for (const TColumnInfo& c : *columns) EXPECT_NE(c.name, "SCRIPT_EMAILBETRNACHR") << file;
  }
  // The loop leaves the alias on its last file, the sample show, and these three queries read that
  // one. Changing the order of the files would change what they see.
  EXPECT_EQ(databases.Executor().Query(kw::kAliasShow, "select AUSSTELLUNG from KONDA4")[0][0], "Musterschau");
  EXPECT_EQ(databases.Executor().Query(kw::kAliasShow, "select count(*) from AUSKOPF")[0][0], "12");
  // With a default TShowShape the generator writes 12 rows to AUSKOPF and 100 to AUSPOS; other
  // defaults would need other numbers here.
  EXPECT_EQ(databases.Executor().Query(kw::kAliasShow, "select count(*) from AUSPOS")[0][0], "100");
}

}  // namespace
}  // namespace kw
