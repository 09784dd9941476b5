/*
 * Drives sessions, database components and datasets through their calls and checks the resulting
 * state, message texts and native error codes. Sessions stand in one list and are found by name; a
 * component joins a session under an alias, and a dataset reaches its database through session
 * name and alias. Components of different sessions that open one database meet on one
 * TKRBDatabaseData object, which session counts and in-use refusals rely on. The DatabaseTest
 * cases run once over a memory database and once over a disk one, while the other tests pick their
 * own. As list, aliases and memory databases outlive a single test, names come largely from Fresh,
 * and teardown order matters where a component outlives its session.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/components/component_errors.h"
#include "engine/components/component_test_support.h"
#include "engine/components/engine_startup.h"
#include "engine/foundation/memory_stream.h"
#include "engine/disk/disk_test_util.h"
#include "engine/disk/journal.h"
#include "engine/storage/local_cursor.h"
#include "platform/rtl/codepage.h"

namespace krb::componenttest {
namespace {

// ---- sessions -------------------------------------------------------------------------------

TEST(SessionList, FindsTheDefaultSessionByEmptyNameAndAnyCase) {
  StartEngine();
  TKRBSession& d = Sessions().DefaultSession();
  EXPECT_EQ(&Sessions().GetSession(""), &d);
  EXPECT_EQ(&Sessions().GetSession("default"), &d);
  EXPECT_TRUE(d.IsDefault());
  // An unknown name raises an error instead of creating a session or falling back to the default
  // one.
  EXPECT_ENGINE_ERROR(Sessions().GetSession("NOSUCH"), 20002);
  TKRBSession other("Second");
  // The lookup ignores case, and so does the duplicate check: "Second" is found as "SECOND" and
  // blocks a later "second".
  EXPECT_EQ(&Sessions().GetSession("SECOND"), &other);
  EXPECT_FALSE(other.IsDefault());
  EXPECT_THROW(TKRBSession("second"), db::EDatabaseError);  // duplicate name
}

// The section nests per thread: two BeginSection calls need two EndSection calls, so after the
// first EndSection one level is left and another thread must still wait.
TEST(SessionList, SectionIsHeldUntilTheLastEndSectionOfItsThread) {
  TKRBSession& s = Sessions().DefaultSession();
  s.BeginSection();
  s.BeginSection();
  s.EndSection();
  // Atomic because the other thread writes it while this one may be reading it.
  std::atomic<bool> entered{false};
  std::thread other([&] {
    TKRBSession& t = Sessions().DefaultSession();
    t.BeginSection();
    entered = true;
    t.EndSection();
  });
  // Gives the other thread time to reach its BeginSection. If it starts later than that, the check
  // below still passes but shows nothing, so a slow machine cannot make the test fail here.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered.load());  // still held by this thread's outer level
  // Must come before the join: the other thread waits for this section, so joining while holding
  // it would never return.
  s.EndSection();
  other.join();
  EXPECT_TRUE(entered.load());
}

// ---- database component ---------------------------------------------------------------------

class DatabaseTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter is true for a disk database and false for one in memory. gtest builds a new
  // fixture for each test, so each one gets its own TestDatabase.
  TestDatabase db{GetParam()};
};

TEST_P(DatabaseTest, TwoComponentsOnOneDatabaseShareItsObject) {
  auto a = db.Component();
  // The second component needs a session of its own, because one session refuses a second
  // component with the same alias unless both share their handle.
  auto b = db.Component(new TKRBSession(Fresh("S")));
  // Takes over the session created with new on the line above, so that it is freed when the test
  // ends.
  std::unique_ptr<TKRBSession> b_session(b->Session());
  a->Open();
  b->Open();
  ASSERT_NE(a->SessionObject()->DatabaseData, nullptr);
  EXPECT_EQ(a->SessionObject()->DatabaseData, b->SessionObject()->DatabaseData);
  // Fetched while a is connected, because the count is still read through this pointer after a has
  // closed.
  TKRBDatabaseData* shared = a->SessionObject()->DatabaseData;
  EXPECT_EQ(shared->GetSessionCount(), 2);
  a->Close();
  EXPECT_EQ(shared->GetSessionCount(), 1);
  b->Close();
  // Locals are destroyed in reverse order, so b_session would go before b. Resetting b here lets
  // the component leave while its session still exists.
  b.reset();
}

TEST_P(DatabaseTest, OpenCountAndKeepConnection) {
  auto d = db.Component();
  EXPECT_DOUBLE_EQ(d->FormatVersion(), 4.97);
  d->Open();
  d->Open();
  // Each Open adds one to the count and each CloseDatabase of the session takes one away: 2, then
  // 1, then 0. Only the count at 0 makes the connection depend on KeepConnection.
  EXPECT_EQ(d->OpenCount(), 2);
  d->Session()->CloseDatabase(d.get());
  EXPECT_TRUE(d->Connected());
  d->Session()->CloseDatabase(d.get());
  EXPECT_EQ(d->OpenCount(), 0);
  EXPECT_TRUE(d->Connected());  // KeepConnection
  // With the count already at 0, clearing the flag disconnects at once; no further close is
  // needed.
  d->SetKeepConnection(false);
  EXPECT_FALSE(d->Connected());
  // A dataset's release closes a component that does not keep its connection.
  d->Open();
  d->Session()->CloseDatabase(d.get());
  EXPECT_FALSE(d->Connected());
}

// The refusal comes from the component itself: its text starts with the component's Name and lacks
// the "Native error" ending that engine errors carry in the tests further down.
TEST_P(DatabaseTest, DisconnectedTransactionIsRefusedBeforeTheEngine) {
  auto d = db.Component();
  d->Name = "DB1";
  EXPECT_EQ(MessageOf([&] { d->StartTransaction(); }), "DB1: Database is not opened");
  EXPECT_THROW(d->Commit(), db::EDatabaseError);
  EXPECT_THROW(d->Rollback(), db::EDatabaseError);
}

TEST_P(DatabaseTest, TableExistsConnectsForTheTestAndDisconnects) {
  auto d = db.Component();
  const std::string table = Fresh("T");
  CreateAnimals(db.Alias(), table);
  // The component has to start disconnected, or the last check could not tell whether TableExists
  // closes the connection it opened.
  d->Close();
  EXPECT_TRUE(d->TableExists(table));
  EXPECT_FALSE(d->TableExists(table + "X"));
  // An empty table name is answered with false, not with an error.
  EXPECT_FALSE(d->TableExists(""));
  EXPECT_FALSE(d->Connected());
}

TEST_P(DatabaseTest, SettingTheFileNameDisconnects) {
  auto d = db.Component();
  d->Open();
  d->SetDatabaseFileName(db.File() + "x");
  EXPECT_FALSE(d->Connected());
  // The narrow and the wide file name are separate properties; after the narrow one is set, the
  // wide one reads as empty.
  EXPECT_TRUE(d->DatabaseFileNameUnicode().empty());
}

// A walk under a page cache limit reads every row and leaves the file's cache as large as before;
// a memory table has no cache of a file to limit.
TEST_P(DatabaseTest, APageCacheLimitHoldsForItsWalkAndEndsWithIt) {
  auto d = db.Component();
  const std::string table = Fresh("T");
  CreateAnimals(db.Alias(), table);
  d->Open();
  TKRBTable t;
  UseTable(t, db.Alias(), table);
  t.Open();
  for (int i = 0; i < 300; ++i) AddAnimal(t, "Huhn " + std::to_string(i), i);
  // The setter answers with the capacity that was in force, so passing the value already expected
  // reads it without changing it. A memory table answers -1.
  const std::int32_t usual = t.SetPageCacheCapacity(PageCacheCapacity);
  EXPECT_EQ(usual, GetParam() ? PageCacheCapacity : -1);
  int read = 0;
  {
    // The limit lasts as long as this object: the constructor sets 2 pages and the end of the
    // block brings the former capacity back, which the check after the block reads.
    TKRBPageCacheLimit limit(t, 2);
    // Setting 2 again and getting 2 back shows that the limit is in force, and leaves it as it was
    // for the walk.
    if (GetParam()) EXPECT_EQ(t.SetPageCacheCapacity(2), 2);
    for (t.First(); !t.Eof(); t.Next()) ++read;
  }
  EXPECT_EQ(read, 300);
  EXPECT_EQ(t.SetPageCacheCapacity(PageCacheCapacity), usual);
  t.Close();
}

// The lambda turns the parameter into the ending of the test name, so a failure shows whether the
// Memory or the Disk run broke.
INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, DatabaseTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

TEST(DatabaseComponent, SecondComponentWithTheSameAliasIsRefused) {
  TKRBDatabase a;
  a.SetDatabaseName("MEMORY");
  a.SetInMemory(true);
  a.Open();
  TKRBDatabase b;
  b.Name = "DB2";
  // The alias is refused when it is set, not at Open, and although b itself was never opened: a
  // already holds it in the default session.
  EXPECT_EQ(MessageOf([&] { b.SetDatabaseName("MEMORY"); }), "DB2: Cannot perform this operation on an open database");
}

TEST(DatabaseComponent, TransactionsAreRefusedOnTheBuiltInDatabases) {
  for (const char* name : {"MEMORY", "TEMP"}) {
    TKRBSession session(Fresh("S"));
    // No component was set up for these names; the session supplies one for the built-in database
    // when asked to open it.
    TKRBDatabase* d = session.OpenDatabase(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_EQ(MessageOf([&] { d->StartTransaction(); }),
              "Cannot start transaction. Only disk databases are allowed for this - Native error: 10831")
        << name;
    EXPECT_FALSE(d->InTransaction());
  }
}

TEST(DatabaseComponent, TheSessionObjectRefusesTransactionsItCannotHave) {
  TKRBLocalSession unconnected;
  // A session object that was never connected has no database to start a transaction on, so the
  // call ends in error 10813.
  EXPECT_EQ(MessageOf([&] { unconnected.StartTransaction(); }), "Nil pointer occured - Native error: 10813");
  TestDatabase db(true);
  auto d = db.Component();
  d->Open();
  // The engine's message carries the name held by the database object, so the expected text is
  // built from that.
  const std::string name = d->SessionObject()->DatabaseData->DatabaseName;
  EXPECT_EQ(MessageOf([&] { d->Commit(); }),
            "Transaction is not started in database '" + name + "' - Native error: 10816");
  // Commit and rollback without a transaction share their text but not their code: 10816 for the
  // commit, 10818 for the rollback.
  EXPECT_EQ(MessageOf([&] { d->Rollback(); }),
            "Transaction is not started in database '" + name + "' - Native error: 10818");
}

TEST(DatabaseComponent, DiskTransactionRollsBackAtDisconnect) {
  TestDatabase db(true);
  auto d = db.Component();
  const std::string table = Fresh("T");
  CreateAnimals(db.Alias(), table);
  d->Open();
  d->StartTransaction();
  EXPECT_EQ(MessageOf([&] { d->StartTransaction(); }),  // a second start is refused
            "Transaction already started in database '" + db.Alias() + "' - Native error: 10814");
  {
    TKRBTable t;
    UseTable(t, db.Alias(), table);
    t.Open();
    AddAnimal(t, "Kiki", 90);
    // The session sees its own uncommitted row. The same count is 0 after the reconnect, because
    // closing the component without a commit dropped the row.
    EXPECT_EQ(t.RecordCount(), 1);
  }
  d->Close();
  d->Open();
  TKRBTable t;
  UseTable(t, db.Alias(), table);
  t.Open();
  EXPECT_EQ(t.RecordCount(), 0);
  t.Close();
  EXPECT_NE(NativeCodeOf([&] { d->Commit(); }), 0);  // nothing started
}

TEST(DatabaseComponent, CursorsOfTheSessionShowTheRolledBackStateAfterARollback) {
  TestDatabase db(true);
  auto d = db.Component();
  const std::string table = Fresh("T");
  CreateAnimals(db.Alias(), table);
  d->Open();
  TKRBTable before;  // opened ahead of the transaction
  UseTable(before, db.Alias(), table);
  before.Open();
  // Stored before the transaction starts, so this row with 90 points is what the rollback must
  // lead back to.
  AddAnimal(before, "Kiki", 90);
  d->StartTransaction();
  TKRBTable inside;
  UseTable(inside, db.Alias(), table);
  inside.SetFilter("POINTS > 0");
  inside.SetFiltered(true);
  inside.Open();
  for (int i = 0; i < 300; ++i) AddAnimal(inside, "Bella" + std::to_string(i), 91);
  // The empty walk takes the filtered cursor across the transaction's rows, so it has already read
  // them when the rollback withdraws them.
  for (inside.First(); !inside.Eof(); inside.Next()) {
  }
  before.Edit();
  before.FieldByName("POINTS").SetAsInteger(99);
  before.Post();
  // Kiki plus the 300 rows added in the transaction; the edit from 90 to 99 changes a row but adds
  // none, and each row passes the filter.
  EXPECT_EQ(inside.RecordCount(), 301);
  d->Rollback();
  // Neither table is closed or reopened after the rollback. Both must drop the 300 rows and show
  // Kiki with 90 again, the one opened before the transaction as well as the one opened inside it.
  for (TKRBTable* t : {&inside, &before}) {
    std::vector<std::string> rows;
    for (t->First(); !t->Eof(); t->Next())
      rows.push_back(t->FieldByName("NAME").AsString() + ":" + t->FieldByName("POINTS").AsString());
    EXPECT_EQ(rows, (std::vector<std::string>{"Kiki:90"}));
    EXPECT_EQ(t->RecordCount(), 1);
  }
}

TEST(DatabaseComponent, ARestructureInsideATransactionIsRefusedBeforeItCreatesAnything) {
  TestDatabase db(true);
  auto d = db.Component();
  const std::string table = Fresh("T");
  CreateAnimals(db.Alias(), table);
  d->Open();
  TKRBTable t;
  UseTable(t, db.Alias(), table);
  d->StartTransaction();
  AddRingColumn(t);
  std::string log;
  // The refusal is reported by the return value and the log text, not by an exception.
  EXPECT_FALSE(t.RestructureTable(log));
  EXPECT_NE(log.find("inside a transaction"), std::string::npos) << log;
  d->Rollback();
  std::vector<std::string> tables;
  d->SessionObject()->GetTableNames(tables);
  // Only the original table is listed, so the refused restructure left no working table behind.
  EXPECT_EQ(tables, (std::vector<std::string>{table}));
  log.clear();  // the change waits for a restructure outside the transaction
  EXPECT_TRUE(t.RestructureTable(log)) << log;
  t.Open();
  EXPECT_NE(t.FindField("RING"), nullptr);
}

TEST(DatabaseComponent, AComponentNamedForASessionBeforeItExistedServesThatSessionsDatasets) {
  TestDatabase db(true);
  const std::string table = Fresh("T");
  auto d = db.Component();  // in the default session
  d->Open();
  CreateAnimals(db.Alias(), table);
  d->Close();
  const std::string session_name = Fresh("LATE");
  d->SetSessionName(session_name);  // no such session yet: the component waits where it is
  // Naming a session that does not exist yet is no error; the component stays in the default
  // session until a dataset of the named session asks for its alias.
  EXPECT_EQ(d->Session(), &Sessions().DefaultSession());
  TKRBSession late(session_name);
  {
    TKRBTable t;
    t.SetSessionName(session_name);
    UseTable(t, db.Alias(), table);
    // Opening looks for the alias in the session late, which draws the waiting component over and
    // connects it there.
    t.Open();
    EXPECT_EQ(d->Session(), &late);
    EXPECT_TRUE(d->Connected());
    EXPECT_TRUE(late.Active());
  }
  // The component now belongs to late, which was declared after it and would be destroyed first.
  // Resetting it here keeps the order right.
  d.reset();
}

TEST(SessionComponent, AutoSessionNamesAreNumberedAndGivenToTheOwnersComponents) {
  TKRBOwner form1, form2, form3;
  TKRBTable early;  // on the form before the session names itself
  early.SetOwner(&form1);
  // Held by pointer so that the test can destroy this session at the end, ahead of the form and
  // the components on it.
  auto s1 = std::make_unique<TKRBSession>("", &form1);
  s1->SetName("Session1");
  s1->SetAutoSessionName(true);
  // Numbers count from 0 while the name shows the number plus one: number 0 gives "Session1_1".
  EXPECT_EQ(s1->AutoSessionNumber(), 0);
  EXPECT_EQ(s1->SessionName(), "Session1_1");
  EXPECT_EQ(early.SessionName(), "Session1_1");
  TKRBTable late;  // put on the form afterwards
  late.SetOwner(&form1);
  EXPECT_EQ(late.SessionName(), "Session1_1");
  // Given no session, the component takes the one its owner's automatic session names.
  TKRBDatabase database(nullptr, &form1);
  EXPECT_EQ(database.SessionName(), "Session1_1");
  EXPECT_EQ(database.Session(), s1.get());
  TKRBSession s2("", &form2);
  s2.SetName("Session1");
  s2.SetAutoSessionName(true);
  // The number is unique across forms: s1 holds 0, so this session gets 1 and its name ends in _2
  // although both components are called Session1.
  EXPECT_EQ(s2.SessionName(), "Session1_2");
  s1->SetName("Lager");  // the name follows the component's name
  // Renaming swaps only the front part; the number stays, and the datasets on the form follow to
  // the new name.
  EXPECT_EQ(s1->SessionName(), "Lager_1");
  EXPECT_EQ(late.SessionName(), "Lager_1");
  // The three refusals.
  EXPECT_EQ(MessageOf([&] { s1->SetSessionName("Anders"); }), "Lager: Cannot modify SessionName while AutoSessionName is enabled");
  // The constructor itself throws, so the second session never comes to exist on the form.
  EXPECT_EQ(MessageOf([&] { TKRBSession second("", &form1); }),
            "Cannot add a session to the form or data-module while session 'Lager_1' has AutoSessionName enabled");
  TKRBSession a("A3", &form3), b("B3", &form3);
  b.SetName("B");
  EXPECT_EQ(MessageOf([&] { b.SetAutoSessionName(true); }),
            "B: Cannot enable AutoSessionName property with more than one session on a form or data-module");
  // A number given back is taken again; the name stays.
  s1->SetAutoSessionName(false);
  // Switching the property off frees number 0 but not the name. That is why s4 below becomes
  // "Neu_1" while s1 is still called "Lager_1".
  EXPECT_EQ(s1->SessionName(), "Lager_1");
  TKRBOwner form4;
  TKRBSession s4("", &form4);
  s4.SetName("Neu");
  s4.SetAutoSessionName(true);
  EXPECT_EQ(s4.SessionName(), "Neu_1");
  // The database outlives s1 here, so it is moved to the default session before s1 is destroyed.
  database.SetSessionName("Default");
  s1.reset();
}

// A session name given while the owner's dataset and database are in use (open in the default
// session) reaches them when they let go, and they open in the named session after that.
TEST(SessionComponent, AnAutomaticNameReachesTheOwnersComponentsInUseWhenTheyLetGo) {
  TestDatabase db(true);
  const std::string table = Fresh("T");
  TKRBOwner form;
  TKRBDatabase connected(nullptr, &form);
  db.Configure(connected);
  connected.Open();
  CreateAnimals(db.Alias(), table);
  TKRBTable open;
  open.SetOwner(&form);
  UseTable(open, db.Alias(), table);
  open.Open();
  TKRBSession session("", &form);
  session.SetName(Fresh("Auto"));
  session.SetAutoSessionName(true);
  const std::string first = session.SessionName();
  // The automatic name is held back while the dataset is active; applying it at once would pull an
  // open dataset out of its session.
  EXPECT_EQ(open.SessionName(), "");  // still open in the default session
  EXPECT_TRUE(open.Active());
  EXPECT_EQ(connected.SessionName(), "Default");
  session.SetName(Fresh("Lager"));  // a second change before they let go: the last one counts
  open.Close();
  connected.Close();
  // Shows that the name did change a second time, so the comparisons below are against the latest
  // name and not the first one.
  EXPECT_NE(session.SessionName(), first);
  EXPECT_EQ(open.SessionName(), session.SessionName());
  EXPECT_EQ(connected.SessionName(), session.SessionName());
  EXPECT_EQ(connected.Session(), &session);
  open.Open();
  // Opening the dataset activated the session, and the connection it found is the form's
  // component, now moved to that session.
  EXPECT_TRUE(session.Active());
  ASSERT_NE(open.Database(), nullptr);
  EXPECT_EQ(open.Database()->Session(), &session);
  open.Close();
  // The session is declared after the dataset and the database and is therefore destroyed before
  // them, so it is deactivated while both still exist.
  session.SetActive(false);
}

TEST(SessionComponent, MakeCurrentAndDeactivationMoveTheCurrentHandle) {
  TKRBSession& standard = Sessions().DefaultSession();
  // Sets a known starting point, since the current session is shared state that an earlier test
  // may have changed.
  standard.MakeCurrent();
  EXPECT_EQ(Sessions().CurrentSession(), &standard);
  TKRBSession other(Fresh("OTHER"));
  // A new session has no handle; MakeCurrent creates it, and SetActive(false) below drops it
  // again.
  EXPECT_FALSE(other.HasHandle());
  other.MakeCurrent();
  EXPECT_TRUE(other.HasHandle());
  EXPECT_EQ(Sessions().CurrentSession(), &other);
  standard.MakeCurrent();
  EXPECT_EQ(Sessions().CurrentSession(), &standard);
  other.MakeCurrent();
  other.SetActive(false);
  EXPECT_FALSE(other.HasHandle());
  // When the current session loses its handle, the default session becomes current again.
  EXPECT_EQ(Sessions().CurrentSession(), &standard);
}

TEST(DatabaseComponent, ComponentsWithHandleSharedShareOneConnection) {
  TestDatabase db(true);
  const std::string table = Fresh("T");
  TKRBOwner form;
  auto first = db.Component();
  first->HandleShared = true;
  first->Open();
  CreateAnimals(db.Alias(), table);
  // A second component of the alias is refused unless both share.
  TKRBDatabase refused;
  EXPECT_NE(MessageOf([&] { refused.SetDatabaseName(db.Alias()); }), "");
  TKRBDatabase second(nullptr, &form);
  // The flag has to be set before Configure assigns the alias, because assigning it is the step
  // that fails unless both components share.
  second.HandleShared = true;
  db.Configure(second);
  second.Open();
  // The second component opens no session object of its own but uses the one of the first, which
  // makes first the lender and second the borrower.
  EXPECT_TRUE(second.SharedSessionBorrowed());
  EXPECT_EQ(second.SessionObject(), first->SessionObject());
  EXPECT_EQ(Sessions().DefaultSession().FindSharedSessionObject(db.Alias()), first->SessionObject());
  // The form's dataset finds the form's own component first.
  TKRBTable t;
  t.SetOwner(&form);
  UseTable(t, db.Alias(), table);
  t.Open();
  EXPECT_EQ(t.Database(), &second);
  // The owner decides between components with the same alias: asked for the form, the session
  // returns the form's component; asked without an owner, it returns first.
  EXPECT_EQ(Sessions().DefaultSession().FindDatabaseForOwner(db.Alias(), &form), &second);
  EXPECT_EQ(Sessions().DefaultSession().FindDatabaseForOwner(db.Alias(), nullptr), first.get());
  // Closing the lender closes the borrower and its datasets first.
  first->Close();
  EXPECT_FALSE(second.Connected());
  EXPECT_FALSE(t.Active());
}

TEST(DatabaseComponent, CryptoPasswordStartsEmptyAndKeySizeIsChecked) {
  TKRBDatabase d;
  EXPECT_EQ(d.CryptoParams.Password(), "");
  d.CryptoParams.SetPassword("secret");
  EXPECT_ENGINE_ERROR(d.CryptoParams.SetKeySize(57), 17019);
  EXPECT_EQ(MessageOf([&] { d.CryptoParams.SetKeySize(57); }).find("secret"), std::string::npos);
  // The size is accepted, and the password reads as empty afterwards, so a caller sets the key
  // size first and the password after it.
  d.CryptoParams.SetKeySize(56);
  EXPECT_EQ(d.CryptoParams.Password(), "");
  // Page sizes outside the range are adjusted without an error: 100 is raised to 128 and 65536
  // lowered to 65535.
  d.Options.SetPageSize(100);
  EXPECT_EQ(d.Options.PageSize(), 128);
  d.Options.SetPageSize(65536);
  EXPECT_EQ(d.Options.PageSize(), 65535);
}

TEST(DatabaseComponent, DeleteDatabaseDeletesOnlyADatabaseFile) {
  kwtest::ScopedTempFolder dir;
  const std::string document = dir.File("letter.txt");
  // The unnamed stream is destroyed at the end of this statement, which writes the text out and
  // closes the file before the deletion is tried.
  std::ofstream(document) << "Dear exhibitor";
  TKRBDatabase d;
  d.SetDatabaseFileName(document);
  EXPECT_ENGINE_ERROR(d.DeleteDatabase(), 17017);
  EXPECT_TRUE(std::ifstream(document).good());
  d.SetDatabaseFileName(dir.File("missing.vlt"));
  // Only a non-zero code is required for a missing file; which one is left open.
  EXPECT_NE(NativeCodeOf([&] { d.DeleteDatabase(); }), 0);  // failure is reported
}

// A component on `file` under a fresh alias, its database created.
std::unique_ptr<TKRBDatabase> NewFileDatabase(const std::string& file) {
  auto d = std::make_unique<TKRBDatabase>();
  // These components join the default session, where an alias can be used once unless handles are
  // shared, so each call needs a new one.
  d->SetDatabaseName(Fresh("FILEDB"));
  d->SetDatabaseFileName(file);
  d->CreateDatabase();
  return d;
}

TEST(DatabaseComponent, FileNamesAreTheSystemsUtf8AndMatchedByTheirExactPath) {
  kwtest::ScopedTempFolder dir;
  // The bytes are UTF-8 for a-umlaut and, in the next name, o-umlaut. The two names differ in a
  // single byte, so any loss in converting them would make both components meet on one file.
  auto ae = NewFileDatabase(dir.File("schau_\xc3\xa4.vlt"));
  auto oe = NewFileDatabase(dir.File("schau_\xc3\xb6.vlt"));
  auto lower = NewFileDatabase(dir.File("show.vlt"));
  // Differs from the file above by case alone, so this needs a file system that tells case apart.
  // The table created through lower must then be missing here.
  auto upper = NewFileDatabase(dir.File("SHOW.vlt"));
  for (const char* name : {"schau_\xc3\xa4.vlt", "schau_\xc3\xb6.vlt", "show.vlt", "SHOW.vlt"})
    EXPECT_TRUE(std::filesystem::exists(dir.File(name))) << name;
  EXPECT_TRUE(ae->Exists());
  // A dataset on a disconnected component connects it.
  const std::string table = Fresh("T");
  CreateAnimals(ae->DatabaseName(), table);
  CreateAnimals(lower->DatabaseName(), table);
  EXPECT_TRUE(ae->TableExists(table));
  EXPECT_FALSE(oe->TableExists(table));
  EXPECT_FALSE(upper->TableExists(table));
  // The wide name and another spelling of the path reach the same file.
  TKRBDatabase wide;
  wide.SetDatabaseName(Fresh("WIDE"));
  wide.SetDatabaseFileNameUnicode(rtl::Utf8ToUtf16(dir.File("schau_\xc3\xa4.vlt")));
  EXPECT_TRUE(wide.Exists());
  EXPECT_TRUE(wide.TableExists(table));
  // The folder must exist, because the path with "sub/.." below leads through it.
  std::filesystem::create_directory(dir.File("sub"));
  TKRBDatabase dotted;
  dotted.SetDatabaseName(Fresh("DOTTED"));
  dotted.SetDatabaseFileName(dir.File("sub/../schau_\xc3\xa4.vlt"));
  dotted.Open();
  ae->Open();
  // One shared object for both spellings shows that the path is resolved before it is compared
  // with the files already open.
  EXPECT_EQ(dotted.SessionObject()->DatabaseData, ae->SessionObject()->DatabaseData);
  // Both connections have to be gone before the deletion below, which is refused while the file is
  // in use.
  ae->Close();
  dotted.Close();
  // And a component that deletes it goes by the same name.
  wide.DeleteDatabase();
  EXPECT_FALSE(std::filesystem::exists(dir.File("schau_\xc3\xa4.vlt")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("schau_\xc3\xb6.vlt")));
}

TEST(DatabaseComponent, DeleteDatabaseIsRefusedWhileTheFileIsInUse) {
  kwtest::ScopedTempFolder dir;
  const std::string file = dir.File("show.vlt");
  auto owner = NewFileDatabase(file);
  TKRBDatabase deleter;
  deleter.SetDatabaseName(Fresh("DELETER"));
  deleter.SetDatabaseFileName(file);
  // Another connection of this process.
  owner->Open();
  EXPECT_ENGINE_ERROR(deleter.DeleteDatabase(), 11747);
  owner->Close();
  EXPECT_TRUE(std::filesystem::exists(file));
  // Another process.
  disktest::Pipe to_child, to_parent;
  // The child sends 'o' once it has the database open and then blocks until it receives 'q', so
  // the file stays in use for exactly as long as the test wants.
  disktest::ChildGuard child(disktest::StartChild([&] {
    TKRBDatabase d;
    d.SetDatabaseName(Fresh("CHILD"));
    d.SetDatabaseFileName(file);
    d.Open();
    to_parent.Send('o');
    return to_child.Receive() == 'q' ? 0 : 1;
  }));
  // Without waiting for this byte the deletion could run before the child has opened the file.
  ASSERT_EQ(to_parent.Receive(), 'o');
  EXPECT_ENGINE_ERROR(deleter.DeleteDatabase(), 11747);
  EXPECT_TRUE(std::filesystem::exists(file));
  to_child.Send('q');
  // The child must have ended before the last deletion, since its connection blocks it until then.
  EXPECT_EQ(child.Wait(), 0);
  deleter.DeleteDatabase();
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The journal of a commit of the file that died goes with the file: a file created later under
// the name by whatever program finds no journal there to take for its own.
TEST(DatabaseComponent, DeleteDatabaseRemovesTheJournalOfADeadCommitWithTheFile) {
  kwtest::ScopedTempFolder dir;
  const std::string file = dir.File("show.vlt");
  // The returned component is dropped at once; only the file it created is needed.
  NewFileDatabase(file);
  {
    // Opened as a plain file beside the engine, so that the journal can be written without running
    // a real commit.
    rtl::WinFile db(file, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite, rtl::FileCreation::kOpenExisting);
    TKRBJournal journal(rtl::DefaultFileEnv(), db);
    TKRBJournalStart start;
    start.PageSize = 512;
    start.OriginalSize = db.Size();
    journal.Begin(start, true);
    journal.AddPage(512);
    // Sealing completes the journal, and nothing carries the commit further. This is the state
    // left by a program that dies between sealing and finishing.
    journal.Seal(true);
  }
  // Checks the premise: if leaving the block had removed the journal, the checks after the
  // deletion would prove nothing.
  ASSERT_TRUE(HasSealedJournal(rtl::DefaultFileEnv(), file));
  TKRBDatabase deleter;
  deleter.SetDatabaseName(Fresh("DELETER"));
  deleter.SetDatabaseFileName(file);
  deleter.DeleteDatabase();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(JournalFileName(file)));
  EXPECT_FALSE(std::filesystem::exists(ForeignJournalFileName(file)));
}

TEST(DatabaseComponent, DeleteDatabaseOfAnInMemoryDatabaseInUseIsRefused) {
  TestDatabase db(false);
  auto d = db.Component();
  d->Open();
  auto other = db.Component(new TKRBSession(Fresh("S")));
  std::unique_ptr<TKRBSession> session(other->Session());
  // The database is held open by another session, which blocks the deletion just as an open file
  // does, with the same code 11747.
  EXPECT_ENGINE_ERROR(other->DeleteDatabase(), 11747);
  d->Close();
  other->DeleteDatabase();
  EXPECT_FALSE(other->Exists());
}

TEST(DatabaseComponent, DatasetOnAMissingFileReportsCannotOpenDatabase) {
  TKRBTable t;
  t.SetDatabaseName(Fresh("NOFILE"));
  t.SetTableName("X");
  EXPECT_ENGINE_ERROR(t.Open(), 11245);
  // A failed Open leaves the dataset inactive.
  EXPECT_FALSE(t.Active());
}

TEST(DatabaseComponent, FailedConnectKeepsTheEnginesReason) {
  TKRBSession session(Fresh("S"));
  TKRBDatabase database(&session);
  TKRBDatabase* d = &database;
  d->SetDatabaseName(Fresh("BROKEN"));
  kwtest::ScopedTempFolder dir;
  const std::string file = dir.File("not_a_database.vlt");
  std::ofstream(file) << "garbage";
  d->SetDatabaseFileName(file);
  // Registered file object: OpenDatabase tries to connect, and the cause must survive.
  TKRBDiskDatabaseData object;
  object.DatabaseName = d->DatabaseName();
  object.DatabaseFileName = std::u16string(file.begin(), file.end());
  {
    auto& list = DatabaseDataList();
    std::lock_guard<std::recursive_mutex> guard(list.Mutex);
    // The list keeps a plain pointer to a local object, so the entry must be taken out again
    // before the test returns.
    list.Items.push_back(&object);
  }
  // The lock was released with the block above, so the connect attempt runs without this thread
  // holding the list.
  const std::string message = MessageOf([&] { session.OpenDatabase(d->DatabaseName()); });
  EXPECT_NE(message.find("Cannot open database '" + d->DatabaseName() + "': "), std::string::npos) << message;
  EXPECT_NE(NativeCodeOf([&] { d->TableExists("X"); }), 0);  // not "no such table"
  auto& list = DatabaseDataList();
  std::lock_guard<std::recursive_mutex> guard(list.Mutex);
  // Removes the entry while object still exists; left in place, later searches of the list would
  // follow a dangling pointer.
  list.Items.erase(std::remove(list.Items.begin(), list.Items.end(), &object), list.Items.end());
}

TEST(DatabaseComponent, DatasetOnMemoryGetsATemporaryComponentFreedOnRelease) {
  TKRBSession session(Fresh("S"));
  const std::string table = Fresh("T");
  // The table is created outside this session and still opens in it below, because sessions share
  // the MEMORY database.
  CreateAnimals("MEMORY", table);
  TKRBTable t;
  t.SetSessionName(session.SessionName());
  t.SetDatabaseName("MEMORY");
  EXPECT_TRUE(t.InMemory());
  t.SetTableName(table);
  t.Open();
  // The test created no component, so the one found here was made by the session for the dataset.
  // It is marked temporary and goes when its last dataset closes.
  ASSERT_EQ(session.Databases().size(), 1u);
  EXPECT_TRUE(session.Databases()[0]->Temporary());
  t.Close();
  EXPECT_TRUE(session.Databases().empty());
}

}  // namespace
}  // namespace krb::componenttest
