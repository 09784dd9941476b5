// A change of a table's structure beside other sessions' work: the writers' acknowledged rows and
// values are all in the table afterwards, an UPDATE of an existing row never reports 0 rows, and
// readers of a memory table go on reading while it changes (threads of one process, and another
// process on the same file).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/components/component_test_support.h"
#include "engine/components/query_component.h"
#include "engine/disk/disk_test_util.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/metadata_constraints.h"
#include "engine/foundation/wait_cancel.h"
#include "engine/storage/local_cursor.h"
#include "platform/rtl/file_sync.h"

namespace krb::componenttest {
namespace {

using Clock = std::chrono::steady_clock;

// Whether a loop that runs until `until` goes on: past it only while it has not got through once,
// as long as a busy machine may keep it waiting (a last guard).
bool Before(Clock::time_point until, bool none_yet) {
  const Clock::time_point now = Clock::now();
  return now < until || (none_yet && now < until + std::chrono::seconds(60));
}

// The ALTER loop of the structure changer, one statement after the other, round and round.
const std::vector<std::string> kAlters = {"drop P", "add (P Integer)", "modify (A LargeInt)", "modify (A Integer)",
                                          "add (Q VarChar(3))", "drop Q"};

void Exec(const std::string& session, const std::string& alias, const std::string& sql) {
  TKRBQuery q;
  if (!session.empty()) q.SetSessionName(session);
  q.SetDatabaseName(alias);
  q.SQL().Add(sql);
  q.ExecSQL();
}

// Runs the ALTER loop `alters` on `table` until `until`, and on until one change went through;
// answers how many did. A change may be refused while others keep the table (a lock error), never
// fail otherwise.
// A lock wait that ran out, of a table ("cannot lock table") or of the file's own locks (free
// space, table list, commit: "Error locking ..."): a clear refusal, which a busy machine meets
// more often; what it refused is tried again.
bool LockWaitRanOut(const std::string& text) {
  return text.find("cannot lock table") != std::string::npos || text.find("Error locking ") != std::string::npos;
}

int AlterUntil(const std::string& session, const std::string& alias, const std::string& table, Clock::time_point until,
               std::string& fault, const std::vector<std::string>& alters = kAlters) {
  int done = 0;
  for (std::size_t i = 0; Before(until, done == 0); ++i) {
    const std::string& alter = alters[i % alters.size()];
    try {
      Exec(session, alias, "alter table " + table + " " + alter);
      ++done;
    } catch (const EKRBException& e) {
      // A refused change leaves the table as it was: the loop tries the same change again.
      --i;
      const std::string text = e.what();
      if (!LockWaitRanOut(text)) {
        fault += alter + ": " + text + "\n";
        return done;
      }
    }
  }
  return done;
}

// What the writer was told, and the check of the table against it. A change that takes rows away
// on purpose (a drop, an empty) counts `epoch` up before and after it: an insert acknowledged
// while the epoch stood still at an even value belongs to that epoch, and the rows of the last
// epoch must all be there.
class WriterLedger {
 public:
  // Inserts new IDs and updates the IDs it inserted while `go_on` answers True, through
  // `session`.
  void Write(const std::string& session, const std::string& alias, const std::string& table,
             const std::function<bool()>& go_on, const std::atomic<int>* epoch = nullptr) {
    TKRBQuery q;
    if (!session.empty()) q.SetSessionName(session);
    q.SetDatabaseName(alias);
    auto run = [&](const std::string& sql) {
      q.SQL().Clear();
      q.SQL().Add(sql);
      q.ExecSQL();
      return q.RowsAffected();
    };
    auto now = [epoch] { return epoch != nullptr ? epoch->load() : 0; };
    for (int step = 0; go_on(); ++step) {
      const int before = now();
      if (step % 3 != 2 || inserted_.empty()) {
        const int id = next_id_++;
        const int a = id * 10;
        try {
          run("insert into " + table + " (ID, A, S, B) values (" + std::to_string(id) + ", " + std::to_string(a) +
              ", 'S" + std::to_string(a) + "', " + std::to_string(B(id)) + ")");
          if (before % 2 == 0 && now() == before) {
            inserted_[id] = before;
            values_[id] = {a};
          } else {
            maybe_.insert(id);
          }
        } catch (const rtl::Exception&) {
          // Not acknowledged (an engine error, or the dataset's error of a refused post): the row
          // may be there or not.
          maybe_.insert(id);
        }
      } else {
        const auto row = std::next(inserted_.begin(), step % static_cast<int>(inserted_.size()));
        const int id = row->first;
        const int a = id * 10 + step;
        try {
          const int rows = run("update " + table + " set A = " + std::to_string(a) + ", S = 'S" + std::to_string(a) +
                               "', B = " + std::to_string(B(id)) + " where ID = " + std::to_string(id));
          if (rows == 1) values_[id] = {a};
          else if (row->second == before && now() == before)
            faults_ += "update of ID " + std::to_string(id) + " told " + std::to_string(rows) + " rows\n";
        } catch (const rtl::Exception&) {
          values_[id].insert(a);
        }
      }
    }
  }
  // Writes until `until`, and on until one insert was acknowledged.
  void WriteUntil(const std::string& session, const std::string& alias, const std::string& table,
                  Clock::time_point until) {
    Write(session, alias, table, [this, until] { return Before(until, inserted_.empty()); });
  }

  // The table's rows against what the writer was told: every insert acknowledged in `epoch`
  // present once, with its last acknowledged value (or one of the refused updates after it).
  std::string Check(const std::string& alias, const std::string& table, int epoch = 0) const {
    std::string faults = faults_;
    TKRBQuery q;
    q.SetDatabaseName(alias);
    q.SQL().Add("select ID, A, S from " + table);
    q.Open();
    std::map<int, int> seen;
    for (; !q.Eof(); q.Next()) {
      const int id = q.FieldByName("ID").AsInteger();
      const int a = q.FieldByName("A").AsInteger();
      if (++seen[id] > 1) faults += "ID " + std::to_string(id) + " twice\n";
      if (q.FieldByName("S").AsString() != "S" + std::to_string(a)) faults += "ID " + std::to_string(id) + " torn\n";
      const auto told = values_.find(id);
      if (told == values_.end()) {
        if (maybe_.count(id) == 0) faults += "ID " + std::to_string(id) + " never written\n";
      } else if (told->second.count(a) == 0) {
        faults += "ID " + std::to_string(id) + " has A " + std::to_string(a) + ", told " +
                  std::to_string(*told->second.begin()) + "\n";
      }
    }
    q.Close();
    for (const auto& [id, in] : inserted_)
      if (in == epoch && seen.count(id) == 0) faults += "acknowledged ID " + std::to_string(id) + " missing\n";
    return faults;
  }

  // The inserts acknowledged in `epoch`.
  std::size_t Acknowledged(int epoch = 0) const {
    return static_cast<std::size_t>(
        std::count_if(inserted_.begin(), inserted_.end(), [epoch](const auto& row) { return row.second == epoch; }));
  }

  // B of the row ID `id`: one of the keys 1 to kParents of a parent table it may reference.
  static constexpr int kParents = 20;
  static int B(int id) { return id % kParents + 1; }

 private:
  int next_id_ = 1;
  std::map<int, int> inserted_;  // ID -> epoch
  std::set<int> maybe_;
  std::map<int, std::set<int>> values_;
  std::string faults_;
};

// The lock wait of sessions that must get through beside a changer on a busy machine, where a
// change may hold its table or the file's locks longer than a short wait: only a session that
// never lets go makes it run out.
constexpr int kPatientWaitMs = 60000;

// A session of its own on the test's database. Its locks are waited for up to `wait_ms` ms: a
// write waits for a change that holds the table rather than fail at once.
class OwnSession {
 public:
  explicit OwnSession(const TestDatabase& db, int wait_ms = 400)
      : session_(Fresh("S")), database_(db.Component(&session_)) {
    database_->LockParams.SetRetryCount(wait_ms);
    database_->LockParams.SetDelay(1);
    database_->Open();
  }
  std::string Name() const { return session_.SessionName(); }
  TKRBLocalSession* Object() const { return database_->SessionObject(); }
  TKRBDatabase& Component() const { return *database_; }

 private:
  TKRBSession session_;
  std::unique_ptr<TKRBDatabase> database_;
};

// The test's own component on `db`, connected. On a database file its lock wait is the one every
// session of the process waits with for the file's locks (the first connection opens the file).
std::unique_ptr<TKRBDatabase> OpenComponent(const TestDatabase& db, int wait_ms = 400) {
  std::unique_ptr<TKRBDatabase> component = db.Component();
  component->LockParams.SetRetryCount(wait_ms);
  component->LockParams.SetDelay(1);
  component->Open();
  return component;
}

TEST(StructureChangeThreads, AlterBesideAnotherSessionsWritesOnAFileLosesNoAcknowledgedWrite) {
  TestDatabase db(true);
  const auto component = OpenComponent(db);
  const std::string table = Fresh("T");
  Exec("", db.Alias(), "create table " + table + " (P Integer, ID Integer, A Integer, S VarChar(12), B Integer)");
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(1500);
  std::string alter_fault;
  int altered = 0;
  std::thread alterer([&] {
    OwnSession session(db);
    altered = AlterUntil(session.Name(), db.Alias(), table, until, alter_fault);
  });
  WriterLedger ledger;
  {
    OwnSession session(db);
    ledger.WriteUntil(session.Name(), db.Alias(), table, until);
  }
  alterer.join();
  EXPECT_EQ(alter_fault, "");
  EXPECT_GT(altered, 0);
  EXPECT_GT(ledger.Acknowledged(), 0u);
  EXPECT_EQ(ledger.Check(db.Alias(), table), "");
}

// A parent table and its child (the child's B references the parent), for restructures that
// follow the foreign key from one to the other. The parent holds the keys the writer's B take.
struct LinkedTables {
  std::string Parent = Fresh("P");
  std::string Child = Fresh("C");
  // The ALTER loops of the two tables; none touches the key's columns.
  std::vector<std::string> ParentAlters = {"add (Q VarChar(3))", "modify (X LargeInt)", "drop Q",
                                           "modify (X Integer)"};
  std::vector<std::string> ChildAlters = {"modify (A LargeInt)", "add (Q VarChar(3))", "modify (A Integer)",
                                          "drop Q"};

  void Create(const std::string& alias) const {
    Exec("", alias, "create table " + Parent + " (ID Integer not null, X Integer, primary key (ID))");
    Exec("", alias,
         "create table " + Child + " (P Integer, ID Integer, A Integer, S VarChar(12), B Integer, foreign key (B) "
         "references " + Parent + ")");
    for (int id = 1; id <= WriterLedger::kParents; ++id)
      Exec("", alias, "insert into " + Parent + " values (" + std::to_string(id) + ", " + std::to_string(id) + ")");
  }

  // Both tables under their names with all their rows, no copy or backup of a restructure left,
  // and the writer's acknowledged writes in the child.
  std::string Check(const TKRBDatabase& component, const std::string& alias, const WriterLedger& ledger) const {
    std::string faults;
    std::vector<std::string> tables;
    component.SessionObject()->GetTableNames(tables);
    bool parent = false;
    bool child = false;
    for (const std::string& t : tables) {
      parent = parent || SameName(t, Parent);
      child = child || SameName(t, Child);
      if (t.find("TEMP_TABLE_") == 0 || t.find("KRB_BACKUP_") == 0) faults += "left over: " + t + "\n";
    }
    if (!parent) faults += "parent gone\n";
    if (!child) return faults + "child gone\n";
    TKRBQuery q;
    q.SetDatabaseName(alias);
    q.SQL().Add("select count(*) from " + Parent);
    q.Open();
    if (q.Fields()[0].AsInteger() != WriterLedger::kParents)
      faults += "parent has " + q.Fields()[0].AsString() + " rows\n";
    q.Close();
    return faults + ledger.Check(alias, Child);
  }
};

// Each of two sessions alters one of two linked tables while a third writes into the child: a
// restructure holds the table it follows the key to, so neither loses the other's table, and
// two that need each other's table do not wait on each other for the whole lock wait.
TEST(StructureChangeThreads, ConcurrentAltersOfTwoLinkedTablesKeepBothTablesAndEveryWrite) {
  TestDatabase db(true);
  const auto component = OpenComponent(db);
  const LinkedTables linked;
  linked.Create(db.Alias());
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(1500);
  std::string faults[2];
  int altered[2] = {0, 0};
  auto alterer = [&](int k) {
    OwnSession session(db);
    altered[k] = AlterUntil(session.Name(), db.Alias(), k == 0 ? linked.Parent : linked.Child, until, faults[k],
                            k == 0 ? linked.ParentAlters : linked.ChildAlters);
  };
  std::thread parent(alterer, 0);
  std::thread child(alterer, 1);
  WriterLedger ledger;
  {
    OwnSession session(db);
    ledger.WriteUntil(session.Name(), db.Alias(), linked.Child, until);
  }
  parent.join();
  child.join();
  EXPECT_EQ(faults[0], "");
  EXPECT_EQ(faults[1], "");
  EXPECT_GT(altered[0] + altered[1], 0);
  EXPECT_EQ(linked.Check(*component, db.Alias(), ledger), "");
}

// While a restructure runs (here: as it copies the rows) another session's write waits at the
// table; held longer than the write's lock wait, it fails with the table lock error, and the
// next write lands in the changed table.
class StructureChangeHold : public ::testing::TestWithParam<bool> {};

TEST_P(StructureChangeHold, AWriteWaitsForTheRestructureAndFailsClearlyWhenHeldTooLong) {
  TestDatabase db(GetParam());
  const auto component = OpenComponent(db);
  const std::string table = Fresh("T");
  Exec("", db.Alias(), "create table " + table + " (ID Integer, A Integer)");
  Exec("", db.Alias(), "insert into " + table + " values (1, 10)");
  OwnSession writer(db);
  auto insert = [&](int id) {
    return MessageOf([&] {
      Exec(writer.Name(), db.Alias(), "insert into " + table + " (ID, A) values (" + std::to_string(id) + ", 0)");
    });
  };
  TKRBTable t;
  UseTable(t, db.Alias(), table);
  t.Open();
  t.Close();
  AddRingColumn(t);
  std::string refused;
  t.OnRestructureStep = [&](const std::string& step) {
    if (step == "copy records") std::thread([&] { refused = insert(2); }).join();
  };
  std::string log;
  ASSERT_TRUE(t.RestructureTable(log)) << log;
  EXPECT_NE(refused.find("Error - cannot lock table in 'IS' mode, table name = '" + table + "'"), std::string::npos)
      << refused;
  EXPECT_NE(refused.find("Native error: 10800"), std::string::npos) << refused;
  EXPECT_EQ(insert(3), "");
  TKRBQuery q;
  q.SetDatabaseName(db.Alias());
  q.SQL().Add("select ID, RING from " + table + " order by ID");
  q.Open();
  std::string rows;
  for (; !q.Eof(); q.Next()) rows += q.FieldByName("ID").AsString() + ";";
  q.Close();
  EXPECT_EQ(rows, "1;3;");
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, StructureChangeHold, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

// A memory table is one object shared by the sessions of the process: a change of its structure
// frees and renames objects that readers look up and join.
TEST(StructureChangeThreads, AlterOfAMemoryTableBesideReadersKeepsItReadable) {
  TestDatabase db(false);
  const auto component = OpenComponent(db);
  const std::string table = Fresh("T");
  Exec("", db.Alias(), "create table " + table + " (ID Integer, A Integer, S VarChar(10))");
  for (int id = 1; id <= 8; ++id)
    Exec("", db.Alias(),
         "insert into " + table + " values (" + std::to_string(id) + ", " + std::to_string(id * 7) + ", 'R" +
             std::to_string(id) + "')");
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(1500);
  std::string alter_fault;
  int altered = 0;
  // The alterer takes the table again as soon as it lets go, and a busy machine's reader may sleep
  // through each gap: both wait as long as the run may take.
  std::thread alterer([&] {
    OwnSession session(db, kPatientWaitMs);
    for (int i = 0; Before(until, altered == 0); ++i) {
      try {
        Exec(session.Name(), db.Alias(),
             "alter table " + table + (i % 2 == 0 ? " add (X Integer)" : " drop X"));
        ++altered;
      } catch (const EKRBException& e) {
        alter_fault += std::string(e.what()) + "\n";
        --i;
      }
    }
  });
  std::string read_fault;
  int reads = 0;
  {
    OwnSession session(db, kPatientWaitMs);
    while (Before(until, reads == 0)) {
      TKRBQuery q;
      q.SetSessionName(session.Name());
      q.SetDatabaseName(db.Alias());
      q.SQL().Add("select ID, A, S from " + table + " where ID = 3");
      try {
        q.Open();
        std::string row;
        for (; !q.Eof(); q.Next())
          row += q.FieldByName("A").AsString() + "|" + q.FieldByName("S").AsString() + ";";
        q.Close();
        if (row != "21|R3;") read_fault += "read " + row + "\n";
        ++reads;
      } catch (const EKRBException& e) {
        read_fault += std::string(e.what()) + "\n";
      }
    }
  }
  alterer.join();
  EXPECT_EQ(read_fault, "");
  EXPECT_EQ(alter_fault, "");
  EXPECT_GT(altered, 0);
  EXPECT_GT(reads, 0);
  TKRBQuery q;
  q.SetDatabaseName(db.Alias());
  q.SQL().Add("select count(*) from " + table);
  q.Open();
  EXPECT_EQ(q.Fields()[0].AsInteger(), 8);
  q.Close();
}

// The ALTER loop `alters` on `table` in another process on the file of `db`, for 1.5 s once it
// has connected; the process ends with 0 when no change failed and one went through.
class AltererInAnotherProcess {
 public:
  AltererInAnotherProcess(const TestDatabase& db, const std::string& table, const std::vector<std::string>& alters)
      : child_(disktest::StartChild([&] {
          TKRBDatabase d;
          const std::string other = db.OpenAsAnotherProcess(d, kPatientWaitMs);
          to_parent_.Send('s');
          std::string fault;
          const int altered = AlterUntil("", other, table, Clock::now() + std::chrono::milliseconds(1500), fault, alters);
          if (!fault.empty()) std::fprintf(stderr, "the other process's ALTER failed: %s", fault.c_str());
          return fault.empty() && altered > 0 ? 0 : 1;
        })) {}
  bool Connected() { return to_parent_.Receive() == 's'; }
  int Wait() { return child_.Wait(); }

 private:
  disktest::Pipe to_parent_;
  disktest::ChildGuard child_;
};

// The changer in another process on the same file: it holds the table against this process's
// writer through the file's locks.
TEST(StructureChangeProcesses, AlterInAnotherProcessBesideWritesLosesNoAcknowledgedWrite) {
  TestDatabase db(true);
  const auto component = OpenComponent(db);
  const std::string table = Fresh("T");
  Exec("", db.Alias(), "create table " + table + " (P Integer, ID Integer, A Integer, S VarChar(12), B Integer)");
  AltererInAnotherProcess child(db, table, kAlters);
  ASSERT_TRUE(child.Connected());
  WriterLedger ledger;
  ledger.WriteUntil("", db.Alias(), table, Clock::now() + std::chrono::milliseconds(1500));
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_GT(ledger.Acknowledged(), 0u);
  EXPECT_EQ(ledger.Check(db.Alias(), table), "");
}

// The restructures of two linked tables in two processes (the child table's in the other, the
// parent's here beside a writer into the child) hold each other off through the file's locks.
TEST(StructureChangeProcesses, AltersOfTwoLinkedTablesInTwoProcessesKeepBothTablesAndEveryWrite) {
  TestDatabase db(true);
  const auto component = OpenComponent(db);
  const LinkedTables linked;
  linked.Create(db.Alias());
  AltererInAnotherProcess child(db, linked.Child, linked.ChildAlters);
  ASSERT_TRUE(child.Connected());
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(1500);
  std::string fault;
  std::thread alterer([&] {
    OwnSession session(db, kPatientWaitMs);
    AlterUntil(session.Name(), db.Alias(), linked.Parent, until, fault, linked.ParentAlters);
  });
  WriterLedger ledger;
  {
    OwnSession session(db, kPatientWaitMs);
    ledger.WriteUntil(session.Name(), db.Alias(), linked.Child, until);
  }
  alterer.join();
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(fault, "");
  EXPECT_EQ(linked.Check(*component, db.Alias(), ledger), "");
}


// ---- every change of structure beside a writer and a reader ----------------------------------

enum class Change {
  DropAndCreate,
  CreateAndDropIndex,
  Empty,
  Rename,
  Alter,
  AlterLinked,
  // Two sessions create the dropped table at once.
  CreateBesideCreate,
  // One session renames the table back to its name while another creates that name.
  RenameBesideCreate,
  // The table is saved to a stream and loaded from it again, which replaces it.
  LoadFromStream,
  RenameColumn,
  // The table is saved to a stream while another session loads it from a stream (which replaces
  // it).
  SaveTable,
  // The whole database is saved to a stream while another session alters the table.
  SaveDatabase,
  // The whole database is loaded from a stream (which replaces the table) while another session
  // alters the table.
  LoadDatabase
};

struct ChangeCase {
  Change Kind;
  const char* Name;
  bool MemoryOnly = false;  // whole-table and whole-database streams serve memory databases
};

const ChangeCase kChanges[] = {{Change::DropAndCreate, "DropAndCreate"},
                               {Change::CreateAndDropIndex, "CreateAndDropIndex"},
                               {Change::Empty, "Empty"},
                               {Change::Rename, "Rename"},
                               {Change::Alter, "Alter"},
                               {Change::AlterLinked, "AlterLinked"},
                               {Change::CreateBesideCreate, "CreateBesideCreate"},
                               {Change::RenameBesideCreate, "RenameBesideCreate"},
                               {Change::LoadFromStream, "LoadFromStream", true},
                               {Change::RenameColumn, "RenameColumn"},
                               {Change::SaveTable, "SaveTable", true},
                               {Change::SaveDatabase, "SaveDatabase", true},
                               {Change::LoadDatabase, "LoadDatabase", true}};

// Every change on a memory table, and each that a table of a database file knows on one.
std::vector<std::tuple<ChangeCase, bool>> ChangesOnMemoryAndDisk() {
  std::vector<std::tuple<ChangeCase, bool>> cases;
  for (const ChangeCase& change : kChanges)
    for (const bool on_disk : {false, true})
      if (!on_disk || !change.MemoryOnly) cases.emplace_back(change, on_disk);
  return cases;
}

// A statement that meets the table held, renamed away or dropped fails with one of these; any
// other failure is a fault.
bool ClearRefusal(const std::string& text) {
  if (LockWaitRanOut(text)) return true;
  for (const char* clear : {"Table not found", "does not exist"})
    if (text.find(clear) != std::string::npos) return true;
  return false;
}

// The changer's side: one round of the change on `table` (and `child`, linked to it by a foreign
// key). A step refused with the table lock error is tried again; `epoch` counts up around a step
// that takes rows away.
class Changer {
 public:
  Changer(const TestDatabase& db, Change kind, std::string table, std::string child, std::atomic<int>& epoch)
      : db_(db), kind_(kind), table_(std::move(table)), child_(std::move(child)), epoch_(epoch), session_(db) {
    // Made before the others' work starts: each load of the saved table empties it.
    if (kind_ == Change::LoadFromStream || kind_ == Change::SaveTable) Table()->SaveToStream(saved_);
    if (kind_ == Change::LoadDatabase) session_.Object()->SaveToStream(saved_, {});
  }

  void Round(int round) {
    switch (kind_) {
      case Change::DropAndCreate:
        ++epoch_;
        Step("drop table " + table_);
        Step("create table " + table_ + " " + kColumns);
        ++epoch_;
        break;
      case Change::CreateAndDropIndex:
        Step("create index IX_A on " + table_ + " (A)");
        Step("drop index " + table_ + ".IX_A");
        break;
      case Change::Empty:
        ++epoch_;
        Retry([&] {
          TKRBTable t;
          t.SetSessionName(session_.Name());
          UseTable(t, db_.Alias(), table_);
          t.EmptyTable();
        }, "empty");
        ++epoch_;
        break;
      case Change::Rename:
        Step("rename table " + table_ + " to " + table_ + "_R");
        Step("rename table " + table_ + "_R to " + table_);
        break;
      case Change::Alter:
        Step("alter table " + table_ + " " + kAlters[static_cast<std::size_t>(round) % kAlters.size()]);
        break;
      case Change::AlterLinked:
        Step("alter table " + (round % 2 == 0 ? table_ : child_) + (round % 4 < 2 ? " add (X Integer)" : " drop X"));
        break;
      case Change::CreateBesideCreate:
        ++epoch_;
        Step("drop table " + table_);
        OneOfTwo("create table " + table_ + " " + kColumns, "create table " + table_ + " " + kColumns);
        ++epoch_;
        break;
      case Change::RenameBesideCreate:
        ++epoch_;
        Step("rename table " + table_ + " to " + table_ + "_R");
        if (!OneOfTwo("rename table " + table_ + "_R to " + table_, "create table " + table_ + " " + kColumns))
          Step("drop table " + table_ + "_R");
        ++epoch_;
        break;
      case Change::LoadFromStream:
        ++epoch_;
        LoadSavedTable();
        ++epoch_;
        break;
      case Change::RenameColumn:
        Step("alter table " + table_ + (round % 2 == 0 ? " rename column P to P2" : " rename column P2 to P"));
        break;
      case Change::SaveTable:
        ++epoch_;
        Beside([&] { SaveTable(); }, [&] { LoadSavedTable(); });
        ++epoch_;
        break;
      case Change::SaveDatabase:
        Beside([&] { SaveDatabase(); },
               [&] { Step("alter table " + table_ + ModifyA(round)); });
        break;
      case Change::LoadDatabase:
        ++epoch_;
        Beside([&] {
          Retry([&] {
            saved_.SetPosition(0);
            rival_.Object()->LoadFromStream(saved_);
          }, "load of the database");
        }, [&] { Step("alter table " + table_ + ModifyA(round)); });
        ++epoch_;
        break;
    }
  }
  int Done() const { return done_; }
  // Steps refused because another session had the table open: a change waits for the others'
  // statements to end instead.
  int RefusedBusy() const { return refused_busy_; }
  std::string Faults() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return faults_;
  }

  static constexpr const char* kColumns = "(P Integer, ID Integer primary key, A Integer, S VarChar(12), B Integer)";

 private:
  void Step(const std::string& sql) {
    Retry([&] { Exec(session_.Name(), db_.Alias(), sql); }, sql);
  }
  std::unique_ptr<TKRBTable> Table() const {
    auto t = std::make_unique<TKRBTable>();
    t->SetSessionName(session_.Name());
    UseTable(*t, db_.Alias(), table_);
    return t;
  }

  // `first` through the rival session on another thread, once and then again until `second`,
  // through the changer's session, is over.
  void Beside(const std::function<void()>& first, const std::function<void()>& second) {
    std::atomic<bool> over{false};
    std::thread other([&] {
      try {
        do first();
        while (!over);
      } catch (const EKRBException&) {
        // Recorded by Retry.
      }
    });
    try {
      second();
    } catch (...) {
      over = true;
      other.join();
      throw;
    }
    over = true;
    other.join();
  }

  void LoadSavedTable() {
    Retry([&] {
      saved_.SetPosition(0);
      Table()->LoadFromStream(saved_);
    }, "load");
  }

  // An ALTER that a load of the saved table or database leaves possible.
  static std::string ModifyA(int round) { return round % 2 == 0 ? " modify (A LargeInt)" : " modify (A Integer)"; }

  // The rival session saves the table, through the component (which refuses while another
  // dataset has it open) and through a cursor of its own that saves beside open cursors; the
  // saved table must load whole.
  void SaveTable() {
    TKRBMemoryStream component;
    TKRBTable t;
    t.SetSessionName(rival_.Name());
    UseTable(t, db_.Alias(), table_);
    const std::string refused = MessageOf([&] { t.SaveToStream(component); });
    if (refused.empty()) CheckSaved(component, false);
    else if (!ClearRefusal(refused) && refused.find("Table is open by another dataset") == std::string::npos)
      Fault("save through the component: " + refused);
    TKRBMemoryStream saved;
    Retry([&] {
      saved.SetSize(0);
      saved.SetPosition(0);
      TKRBLocalCursor cursor;
      cursor.Session = rival_.Object();
      cursor.InMemory = true;
      cursor.TableName = table_;
      cursor.SaveTableToStream(saved, {0, 0, 0, true}, false);
    }, "save");
    CheckSaved(saved, false);
  }
  void SaveDatabase() {
    TKRBMemoryStream saved;
    Retry([&] {
      saved.SetSize(0);
      saved.SetPosition(0);
      rival_.Object()->SaveToStream(saved, {});
    }, "save of the database");
    CheckSaved(saved, true);
  }
  // Loads a saved table (or database) into a database of its own: the table is there, and no row
  // is torn.
  void CheckSaved(TKRBMemoryStream& saved, bool whole_database) {
    TestDatabase scratch(false);
    const OwnSession session(scratch);
    const std::string fault = MessageOf([&] {
      saved.SetPosition(0);
      if (whole_database) {
        session.Object()->LoadFromStream(saved);
      } else {
        TKRBTable t;
        t.SetSessionName(session.Name());
        UseTable(t, scratch.Alias(), table_);
        t.LoadFromStream(saved);
      }
      TKRBQuery q;
      q.SetSessionName(session.Name());
      q.SetDatabaseName(scratch.Alias());
      q.SQL().Add("select ID, A, S from " + table_);
      q.Open();
      for (; !q.Eof(); q.Next())
        if (q.FieldByName("S").AsString() != "S" + q.FieldByName("A").AsString())
          throw EKRBException("saved row " + q.FieldByName("ID").AsString() + " torn", 0);
      q.Close();
    });
    if (!fault.empty()) Fault("saved " + std::string(whole_database ? "database" : "table") + ": " + fault);
  }
  void Fault(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    faults_ += text + "\n";
  }

  // Two statements that each give the table its name, started at once in two sessions: the one
  // that comes second finds the name taken and is refused, a CREATE with 30247. Answers whether
  // the first statement was the one acknowledged.
  bool OneOfTwo(const std::string& first, const std::string& second) {
    std::atomic<int> ready{0};
    bool acknowledged[2] = {false, false};
    std::string refused[2];
    auto run = [&](int k, const std::string& session, const std::string& sql) {
      ++ready;
      while (ready.load() < 2) std::this_thread::yield();
      for (;;) {
        try {
          Exec(session, db_.Alias(), sql);
          acknowledged[k] = true;
          return;
        } catch (const EKRBException& e) {
          refused[k] = e.what();
          if (!LockWaitRanOut(refused[k])) return;
        }
      }
    };
    std::thread other(run, 1, rival_.Name(), second);
    run(0, session_.Name(), first);
    other.join();
    if (acknowledged[0] == acknowledged[1]) {
      faults_ += first + " and " + second + (acknowledged[0] ? ": both acknowledged\n" : ": neither acknowledged\n");
    } else {
      ++done_;
    }
    for (int k = 0; k < 2; ++k) {
      const std::string& sql = k == 0 ? first : second;
      const bool create = sql.rfind("create", 0) == 0;
      if (!acknowledged[k] && refused[k].find(create ? "already exists - Native error: 30247" : "already exists") ==
                                  std::string::npos)
        faults_ += sql + ": " + refused[k] + "\n";
    }
    return acknowledged[0];
  }
  void Retry(const std::function<void()>& step, const std::string& what) {
    for (;;) {
      try {
        step();
        ++done_;
        return;
      } catch (const EKRBException& e) {
        const std::string text = e.what();
        if (LockWaitRanOut(text)) continue;
        if (text.find("Table is open by another dataset") != std::string::npos) {
          ++refused_busy_;
          continue;
        }
        Fault(what + ": " + text);
        throw;
      }
    }
  }

  const TestDatabase& db_;
  Change kind_;
  std::string table_;
  std::string child_;
  std::atomic<int>& epoch_;
  OwnSession session_;
  OwnSession rival_{db_};
  TKRBMemoryStream saved_;
  std::atomic<int> done_{0};
  std::atomic<int> refused_busy_{0};
  mutable std::mutex mutex_;
  std::string faults_;
};

// Every kind of change of structure, on a memory table and on a table of a database file, beside
// another session's writer and a third session's reader: the process stands, each statement
// works or fails with a clear refusal, the reader never sees a torn row, and every write
// acknowledged since the last change that takes rows away is in the table afterwards.
class StructureChangeHoldBesideWork : public ::testing::TestWithParam<std::tuple<ChangeCase, bool>> {};

TEST_P(StructureChangeHoldBesideWork, LosesNoAcknowledgedWriteAndFailsOnlyClearly) {
  const auto [change, on_disk] = GetParam();
  TestDatabase db(on_disk);
  const auto component = OpenComponent(db);
  const std::string table = Fresh("T");
  const std::string child = Fresh("K");
  Exec("", db.Alias(), "create table " + table + " " + Changer::kColumns);
  if (change.Kind == Change::AlterLinked)
    Exec("", db.Alias(), "create table " + child + " (KID Integer, PID Integer, foreign key (PID) references " + table + ")");
  std::atomic<int> epoch{0};
  std::atomic<bool> changing{true};
  std::string change_fault;
  int changed = 0;
  int refused_busy = 0;
  Changer c(db, change.Kind, table, child, epoch);
  std::thread changer([&] {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(800);
    try {
      for (int round = 0; Clock::now() < until || round < 2; ++round) c.Round(round);
    } catch (const EKRBException&) {
      // Recorded by the changer; the table may be left renamed or dropped.
    }
    changed = c.Done();
    refused_busy = c.RefusedBusy();
    change_fault = c.Faults();
    changing = false;
  });
  std::string read_fault;
  int reads = 0;
  std::thread reader([&] {
    OwnSession session(db);
    while (changing) {
      TKRBQuery q;
      q.SetSessionName(session.Name());
      q.SetDatabaseName(db.Alias());
      q.SQL().Add("select ID, A, S from " + table);
      try {
        q.Open();
        for (; !q.Eof(); q.Next())
          if (q.FieldByName("S").AsString() != "S" + q.FieldByName("A").AsString())
            read_fault += "torn row " + q.FieldByName("ID").AsString() + "\n";
        q.Close();
        ++reads;
      } catch (const EKRBException& e) {
        if (!ClearRefusal(e.what())) read_fault += std::string(e.what()) + "\n";
      }
    }
  });
  // The writer goes on until the changes are over and a few of its writes have gone through since.
  WriterLedger ledger;
  {
    OwnSession session(db);
    int after = 0;
    ledger.Write(session.Name(), db.Alias(), table, [&] { return changing || ++after <= 20; }, &epoch);
  }
  changer.join();
  reader.join();
  EXPECT_EQ(change_fault, "");
  EXPECT_EQ(refused_busy, 0);
  EXPECT_GE(changed, 2);
  EXPECT_EQ(read_fault, "");
  EXPECT_GT(ledger.Acknowledged(epoch), 0u);
  EXPECT_EQ(ledger.Check(db.Alias(), table, epoch), "");
}

INSTANTIATE_TEST_SUITE_P(EveryChange, StructureChangeHoldBesideWork, ::testing::ValuesIn(ChangesOnMemoryAndDisk()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) ? "_Disk" : "_Memory");
                         });

// A session whose prepared statements keep a memory table's cursors open between their runs, and
// another session's restructure of that table. The restructure's exclusive open closes the idle
// cursors once, before its hold; a run in between opens them again, and the restructure then
// waits for them under its hold while the statements' next runs wait for the hold. The hold's
// wait closes them again, so with a lock wait of 2 s both sessions go through (otherwise each
// waits for the other until the wait runs out).
TEST(StructureChangeHoldPrepared, AlterOfAMemoryTableBesidePreparedStatementsEndsWellInsideTheLockWait) {
  TestDatabase db(false);
  const auto component = OpenComponent(db);
  const std::string table = Fresh("T");
  Exec("", db.Alias(), "create table " + table + " (ID Integer, A Integer)");
  OwnSession alterer(db, 2000);
  OwnSession other(db, 2000);
  TKRBQuery insert;
  insert.SetSessionName(other.Name());
  insert.SetDatabaseName(db.Alias());
  insert.SQL().Add("insert into " + table + " (ID, A) values (:I, :I)");
  insert.Prepare();
  TKRBQuery select;
  select.SetSessionName(other.Name());
  select.SetDatabaseName(db.Alias());
  select.SQL().Add("select count(*) from " + table + " where A >= :I");
  select.Prepare();
  int id = 0;
  auto run = [&] {
    return MessageOf([&] {
      ++id;
      insert.ParamByName("I").SetAsInteger(id);
      insert.ExecSQL();
      select.ParamByName("I").SetAsInteger(id);
      select.Open();
      const int count = select.Fields()[0].AsInteger();
      select.Close();
      if (count != 1) throw EKRBException("count " + std::to_string(count), 0);
    });
  };
  ASSERT_EQ(run(), "");
  TKRBTable t;
  t.SetSessionName(alterer.Name());
  UseTable(t, db.Alias(), table);
  t.Exclusive = true;
  t.Open();
  t.Close();
  // The statements are built anew at their next run and keep their cursors again at the one
  // after.
  ASSERT_EQ(run(), "");
  ASSERT_EQ(run(), "");
  AddRingColumn(t);
  std::string during;
  std::thread runner;
  t.OnRestructureStep = [&](const std::string& step) {
    if (step == "copy records") runner = std::thread([&] { during = run(); });
  };
  std::string log;
  const bool restructured = t.RestructureTable(log);
  if (runner.joinable()) runner.join();
  EXPECT_TRUE(restructured) << log;
  EXPECT_EQ(during, "");
  EXPECT_EQ(run(), "");
}

// Runs `work` on this thread with its lock waits given up after `limit`, a last guard against a
// wait that would take the whole lock wait; answers whether they had to be given up.
bool GivenUpAfter(std::chrono::milliseconds limit, const std::function<void()>& work) {
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!finished.wait_for(lock, limit, [&] { return done; })) cancel = true;
  });
  {
    const TKRBWaitCancelScope scope(cancel);
    work();
  }
  {
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  finished.notify_one();
  watchdog.join();
  return cancel;
}

// A session keeps a cursor open on a parent table and writes into its child while another
// session alters the child: the ALTER holds both tables and waits for that cursor, so the write
// must not wait for the ALTER. With a lock wait of ten minutes for both, the write is refused
// with the table lock error at once; once the cursor is closed, the ALTER goes through.
class StructureChangeHoldBetweenTwoSessions : public ::testing::TestWithParam<bool> {};

TEST_P(StructureChangeHoldBetweenTwoSessions, AWriteBesideACursorTheAlterWaitsForIsRefusedAtOnce) {
  constexpr int kTenMinutesMs = 600000;
  TestDatabase db(GetParam());
  // The first connection's lock wait is also the one of the file's own locks.
  const auto component = OpenComponent(db, kTenMinutesMs);
  const LinkedTables linked;
  linked.Create(db.Alias());
  OwnSession writer(db, kTenMinutesMs);
  OwnSession alterer(db, kTenMinutesMs);
  TKRBTable parent;
  parent.SetSessionName(writer.Name());
  UseTable(parent, db.Alias(), linked.Parent);
  parent.Open();
  std::string alter_fault;
  std::thread alter([&] {
    alter_fault = MessageOf([&] { Exec(alterer.Name(), db.Alias(), "alter table " + linked.Child + " add (Q Integer)"); });
  });
  // The writes go through until the ALTER holds the tables.
  std::string refused;
  int written = 0;
  const bool given_up = GivenUpAfter(std::chrono::seconds(120), [&] {
    for (int id = 1; refused.empty() && !WaitCancelled(); ++id) {
      refused = MessageOf([&] {
        Exec(writer.Name(), db.Alias(),
             "insert into " + linked.Child + " (ID, A, S, B) values (" + std::to_string(id) + ", 1, 'S1', " +
                 std::to_string(WriterLedger::B(id)) + ")");
      });
      if (refused.empty()) ++written;
    }
  });
  parent.Close();
  alter.join();
  EXPECT_FALSE(given_up) << "the write waited for the ALTER that waited for it";
  EXPECT_NE(refused.find("cannot lock table"), std::string::npos) << refused;
  EXPECT_EQ(alter_fault, "");
  TKRBQuery q;
  q.SetDatabaseName(db.Alias());
  q.SQL().Add("select count(*), count(Q) from " + linked.Child);
  q.Open();
  EXPECT_EQ(q.Fields()[0].AsInteger(), written);
  q.Close();
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, StructureChangeHoldBetweenTwoSessions, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

// Reads of a table beside other sessions' CREATE of its name and RENAME of another table to it,
// each refused because the table exists: the holds of those names wait for no cursor, so a read
// waits for them and is never refused.
class StructureChangeHoldBesideRefusedNames : public ::testing::TestWithParam<bool> {};

TEST_P(StructureChangeHoldBesideRefusedNames, AReadIsNeverRefused) {
  TestDatabase db(GetParam());
  const auto component = OpenComponent(db);
  const std::string table = Fresh("T");
  const std::string other = Fresh("O");
  Exec("", db.Alias(), "create table " + table + " " + Changer::kColumns);
  Exec("", db.Alias(), "create table " + other + " " + Changer::kColumns);
  for (int id = 1; id <= 5; ++id)
    Exec("", db.Alias(), "insert into " + table + " (ID, A, S) values (" + std::to_string(id) + ", 1, 'S1')");
  std::atomic<bool> reading{true};
  std::string faults[2];
  auto refuse = [&](int k, const std::string& sql, const std::string& expected) {
    OwnSession session(db, kPatientWaitMs);
    while (reading) {
      const std::string text = MessageOf([&] { Exec(session.Name(), db.Alias(), sql); });
      if (text.find(expected) == std::string::npos && !LockWaitRanOut(text)) {
        faults[k] = sql + ": " + text;
        return;
      }
    }
  };
  std::thread create(refuse, 0, "create table " + table + " " + Changer::kColumns, "Native error: 30247");
  std::thread rename(refuse, 1, "rename table " + other + " to " + table, "already exists");
  std::string refused;
  {
    OwnSession session(db, kPatientWaitMs);
    for (int read = 0; read < 400 && refused.empty(); ++read)
      refused = MessageOf([&] {
        TKRBQuery q;
        q.SetSessionName(session.Name());
        q.SetDatabaseName(db.Alias());
        q.SQL().Add("select count(*) from " + table + " where ID in (select ID from " + table + ")");
        q.Open();
        if (q.Fields()[0].AsInteger() != 5) throw EKRBException("read " + q.Fields()[0].AsString() + " rows", 0);
      });
  }
  reading = false;
  create.join();
  rename.join();
  EXPECT_EQ(refused, "");
  EXPECT_EQ(faults[0], "");
  EXPECT_EQ(faults[1], "");
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, StructureChangeHoldBesideRefusedNames, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

// A clock for the tests of waits that must end at once: a session's ALTER, on a memory database
// of its own, of a table another session keeps open there, with a short lock wait. Once that wait
// has run out (RanOut) the waits of the sessions under test are called off
// (TKRBWaitCancelScope), so a wait that ends only then did not end at once.
class LockWaitClock {
 public:
  LockWaitClock() {
    Exec("", db_.Alias(), "create table " + table_ + " (ID Integer)");
    UseTable(kept_, db_.Alias(), table_);
    kept_.SetSessionName(keeper_.Name());
    kept_.Open();
    thread_ = std::thread([this] {
      OwnSession session(db_, kClockWaitMs);
      ran_out_ = !MessageOf([&] {
                   Exec(session.Name(), db_.Alias(), "alter table " + table_ + " add (X Integer)");
                 }).empty();
    });
  }
  ~LockWaitClock() {
    kept_.Close();
    thread_.join();
  }
  std::atomic<bool>& RanOut() { return ran_out_; }

 private:
  static constexpr int kClockWaitMs = 10000;
  TestDatabase db_{false};
  std::unique_ptr<TKRBDatabase> component_ = OpenComponent(db_);
  std::string table_ = Fresh("V");
  OwnSession keeper_{db_};
  TKRBTable kept_;
  std::atomic<bool> ran_out_{false};
  std::thread thread_;
};

// Waits until another session holds `table` for a change: an open of it by a session of its own
// waits (or `stop` is set).
void WaitUntilHeld(const TestDatabase& db, const std::string& table, const std::atomic<bool>& stop) {
  constexpr int kTenMinutesMs = 600000;
  OwnSession looker(db, kTenMinutesMs);
  while (!stop && !GivenUpAfter(std::chrono::milliseconds(100), [&] {
           MessageOf([&] {
             TKRBTable t;
             t.SetSessionName(looker.Name());
             UseTable(t, db.Alias(), table);
             t.Open();
           });
         }))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// What a session of a cycle does to its own table while it keeps the next session's table open.
enum class CycleChange { Alter, Drop, Delete, Rename, SaveDatabase, Empty, CreateIndex, DropIndex, LoadTable };

struct CycleCase {
  const char* Name;
  std::vector<CycleChange> Changes;  // one per session
  bool MemoryOnly = false;           // a whole database is saved, and a table loaded, only from
                                     // memory; only a memory table's empty waits for other
                                     // sessions' cursors
};

const CycleCase kCycles[] = {
    {"TwoAlters", {CycleChange::Alter, CycleChange::Alter}},
    {"TwoDrops", {CycleChange::Drop, CycleChange::Drop}},
    {"TwoDeletes", {CycleChange::Delete, CycleChange::Delete}},
    {"TwoRenames", {CycleChange::Rename, CycleChange::Rename}},
    {"DropAndAlter", {CycleChange::Drop, CycleChange::Alter}},
    {"RenameAndDelete", {CycleChange::Rename, CycleChange::Delete}},
    {"ThreeAlters", {CycleChange::Alter, CycleChange::Alter, CycleChange::Alter}},
    {"DropRenameDelete", {CycleChange::Drop, CycleChange::Rename, CycleChange::Delete}},
    {"AlterDropRename", {CycleChange::Alter, CycleChange::Drop, CycleChange::Rename}},
    {"SaveAndAlter", {CycleChange::SaveDatabase, CycleChange::Alter}, true},
    {"SaveAndTwoAlters", {CycleChange::SaveDatabase, CycleChange::Alter, CycleChange::Alter}, true},
    {"TwoEmpties", {CycleChange::Empty, CycleChange::Empty}, true},
    {"EmptyAndCreateIndex", {CycleChange::Empty, CycleChange::CreateIndex}, true},
    {"TwoCreateIndexes", {CycleChange::CreateIndex, CycleChange::CreateIndex}},
    {"DropIndexAndCreateIndex", {CycleChange::DropIndex, CycleChange::CreateIndex}},
    {"TwoLoads", {CycleChange::LoadTable, CycleChange::LoadTable}, true},
    {"LoadAndAlter", {CycleChange::LoadTable, CycleChange::Alter}, true},
};

std::vector<std::tuple<CycleCase, bool>> CyclesOnMemoryAndDisk() {
  std::vector<std::tuple<CycleCase, bool>> cases;
  for (const CycleCase& cycle : kCycles)
    for (const bool on_disk : {false, true})
      if (!on_disk || !cycle.MemoryOnly) cases.emplace_back(cycle, on_disk);
  return cases;
}

// The rows of `table` in `alias`, "ID:A;" each, and its column count in `columns`; "gone" when
// there is no such table.
std::string RowsOf(const std::string& alias, const std::string& table, int& columns, const std::string& session = "") {
  std::string rows;
  const std::string refused = MessageOf([&] {
    TKRBQuery q;
    if (!session.empty()) q.SetSessionName(session);
    q.SetDatabaseName(alias);
    q.SQL().Add("select * from " + table + " order by ID");
    q.Open();
    columns = q.FieldCount();
    for (; !q.Eof(); q.Next()) rows += q.Fields()[0].AsString() + ":" + q.Fields()[1].AsString() + ";";
    q.Close();
  });
  return refused.empty() ? rows : "gone";
}

// A ring of sessions on a database of its own (the test's component connected with a lock wait
// of ten minutes, also the one of a file's own locks), each member with a table of the rows
// kWhole, what it was told and whether it was told before the clock ran out.
struct Ring {
  static constexpr int kWaitMs = 600000;
  static constexpr const char* kWhole = "1:10;2:20;3:30;";
  Ring(bool on_disk, std::size_t n) : db(on_disk), results(n), at_once(n, 0) {
    for (std::size_t k = 0; k < n; ++k) {
      tables.push_back(Fresh("T"));
      Exec("", db.Alias(), "create table " + tables[k] + " (ID Integer, A Integer)");
      for (int id = 1; id <= 3; ++id)
        Exec("", db.Alias(),
             "insert into " + tables[k] + " (ID, A) values (" + std::to_string(id) + ", " + std::to_string(10 * id) +
                 ")");
    }
    clock = std::make_unique<LockWaitClock>();
  }
  // Runs `member(k)` for every member at once, the first on this thread.
  void Run(const std::function<void(std::size_t)>& member) {
    std::vector<std::thread> others;
    for (std::size_t k = 1; k < tables.size(); ++k) others.emplace_back(member, k);
    member(0);
    for (std::thread& t : others) t.join();
  }
  // A member is ready for its change; answers once all are.
  void Ready() {
    ++ready;
    while (ready.load() < tables.size()) std::this_thread::yield();
  }
  // What each member was told, one line each.
  std::string Told() const {
    std::string all;
    for (const std::string& r : results) all += "\n" + (r.empty() ? std::string("done") : r);
    return all;
  }

  TestDatabase db;
  std::unique_ptr<TKRBDatabase> component = OpenComponent(db, kWaitMs);
  std::vector<std::string> tables;
  std::unique_ptr<LockWaitClock> clock;
  std::vector<std::string> results;
  std::vector<char> at_once;
  std::atomic<std::size_t> ready{0};
};

// Two or three sessions in a ring: each keeps the next one's table open and changes its own, so
// each change waits for the next session's cursor, which that session closes only once its own
// change is over. With a lock wait of ten minutes, one change is refused with the table lock
// error at once and the others go through; every table is as its change left it, or whole.
class StructureChangeHoldCycle : public ::testing::TestWithParam<std::tuple<CycleCase, bool>> {};

TEST_P(StructureChangeHoldCycle, OneOfTheRingIsRefusedAtOnceAndTheOthersGoThrough) {
  const auto& [cycle, on_disk] = GetParam();
  const std::size_t n = cycle.Changes.size();
  Ring ring(on_disk, n);
  const TestDatabase& db = ring.db;
  const std::vector<std::string>& tables = ring.tables;
  const std::string whole = Ring::kWhole;
  LockWaitClock& clock = *ring.clock;
  std::vector<std::string>& results = ring.results;
  std::vector<TKRBMemoryStream> saved(n);
  auto change = [&](std::size_t k) {
    OwnSession session(db, Ring::kWaitMs);
    TKRBTable next;
    next.SetSessionName(session.Name());
    UseTable(next, db.Alias(), tables[(k + 1) % n]);
    next.Open();
    ring.Ready();
    {
      const TKRBWaitCancelScope scope(clock.RanOut());
      results[k] = MessageOf([&] {
        TKRBTable t;
        t.SetSessionName(session.Name());
        UseTable(t, db.Alias(), tables[k]);
        switch (cycle.Changes[k]) {
          case CycleChange::Alter:
            Exec(session.Name(), db.Alias(), "alter table " + tables[k] + " add (X Integer)");
            break;
          case CycleChange::Drop:
            Exec(session.Name(), db.Alias(), "drop table " + tables[k]);
            break;
          case CycleChange::Delete:
            t.DeleteTable();
            break;
          case CycleChange::Rename:
            t.RenameTable(tables[k] + "_R");
            break;
          case CycleChange::SaveDatabase:
            // Once the next session's change holds the table this session keeps open.
            WaitUntilHeld(db, tables[(k + 1) % n], clock.RanOut());
            session.Object()->SaveToStream(saved[k], {});
            break;
          case CycleChange::Empty:
            t.EmptyTable();
            break;
          case CycleChange::CreateIndex:
            Exec(session.Name(), db.Alias(), "create index IX_" + tables[k] + " on " + tables[k] + " (A)");
            break;
          case CycleChange::DropIndex:
            Exec(session.Name(), db.Alias(), "drop index " + tables[k] + ".IX_" + tables[k]);
            break;
          case CycleChange::LoadTable:
            saved[k].SetPosition(0);
            t.LoadFromStream(saved[k]);
            break;
        }
      });
    }
    ring.at_once[k] = !clock.RanOut();
    next.Close();
  };
  // An index to drop is made, and a table to load saved, before the ring keeps the table open.
  for (std::size_t k = 0; k < n; ++k) {
    if (cycle.Changes[k] == CycleChange::DropIndex)
      Exec("", db.Alias(), "create index IX_" + tables[k] + " on " + tables[k] + " (A)");
    if (cycle.Changes[k] != CycleChange::LoadTable) continue;
    const OwnSession saver(db);
    TKRBTable own;
    own.SetSessionName(saver.Name());
    UseTable(own, db.Alias(), tables[k]);
    own.SaveToStream(saved[k]);
  }
  ring.Run(change);
  int refused = 0;
  for (std::size_t k = 0; k < n; ++k) {
    SCOPED_TRACE(tables[k]);
    EXPECT_TRUE(ring.at_once[k]) << "the changes waited for each other";
    const bool done = results[k].empty();
    refused += done ? 0 : 1;
    if (!done) {
      EXPECT_NE(results[k].find("cannot lock table"), std::string::npos) << results[k];
      if (cycle.Changes[k] != CycleChange::SaveDatabase)
        EXPECT_NE(results[k].find("Native error: 10799"), std::string::npos) << results[k];
    }
    int columns = 0;
    int renamed_columns = 0;
    const std::string rows = RowsOf(db.Alias(), tables[k], columns);
    const std::string renamed = RowsOf(db.Alias(), tables[k] + "_R", renamed_columns);
    switch (cycle.Changes[k]) {
      case CycleChange::Alter:
        EXPECT_EQ(rows, whole);
        EXPECT_EQ(columns, done ? 3 : 2);
        break;
      case CycleChange::CreateIndex:
      case CycleChange::DropIndex:
        EXPECT_EQ(rows, whole);
        // The index is there where it was made, or where its drop was refused.
        EXPECT_EQ(MessageOf([&] { Exec("", db.Alias(), "drop index " + tables[k] + ".IX_" + tables[k]); }) == "",
                  done == (cycle.Changes[k] == CycleChange::CreateIndex));
        break;
      case CycleChange::Empty:
        EXPECT_EQ(rows, done ? "" : whole);
        break;
      case CycleChange::LoadTable:
        EXPECT_EQ(rows, whole);
        break;
      case CycleChange::Drop:
      case CycleChange::Delete:
        EXPECT_EQ(rows, done ? "gone" : whole);
        break;
      case CycleChange::Rename:
        EXPECT_EQ(rows, done ? "gone" : whole);
        EXPECT_EQ(renamed, done ? whole : "gone");
        break;
      case CycleChange::SaveDatabase:
        EXPECT_EQ(rows, whole);
        if (done) {
          // The saved database loads whole.
          TestDatabase scratch(false);
          const OwnSession loader(scratch);
          saved[k].SetPosition(0);
          loader.Object()->LoadFromStream(saved[k]);
          for (const std::string& t : tables) EXPECT_EQ(RowsOf(scratch.Alias(), t, columns, loader.Name()), whole) << t;
        }
        break;
    }
  }
  EXPECT_EQ(refused, 1) << ring.Told();
}

INSTANTIATE_TEST_SUITE_P(EveryWait, StructureChangeHoldCycle, ::testing::ValuesIn(CyclesOnMemoryAndDisk()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) ? "_Disk" : "_Memory");
                         });

// How a session of a ring of table-lock waits on a database file keeps the next session's table:
// joined to its transaction (IS and IRW until the transaction ends) by a cursor still open or
// closed again, or open in a cursor (IS).
enum class LockKeep { Transaction, Joined, Cursor };
// What it then does to its own table, whose lock waits for the previous session's keep: an
// insert inside its transaction (IRW as the table joins), and outside one an INSERT statement
// (IRW of the statement's own transaction), a row appended through a table (RW), an edit of a
// row (IRW, then the row's lock) or an empty (X of its exclusive open); or an exclusive open
// inside its transaction (X, a wait for the other sessions' cursors and locks).
enum class LockWork { TransactionInsert, Insert, Append, Edit, Empty, ExclusiveOpen };

struct LockStep {
  LockKeep Keep;
  LockWork Work;
};

struct LockCycleCase {
  const char* Name;
  std::vector<LockStep> Steps;  // one per session
};

const LockCycleCase kLockCycles[] = {
    {"TwoTransactions", {{LockKeep::Transaction, LockWork::TransactionInsert},
                         {LockKeep::Transaction, LockWork::TransactionInsert}}},
    {"ThreeTransactions", {{LockKeep::Transaction, LockWork::TransactionInsert},
                           {LockKeep::Transaction, LockWork::TransactionInsert},
                           {LockKeep::Transaction, LockWork::TransactionInsert}}},
    {"InsertAndExclusiveOpen",
     {{LockKeep::Cursor, LockWork::Insert}, {LockKeep::Transaction, LockWork::ExclusiveOpen}}},
    {"AppendAndExclusiveOpen",
     {{LockKeep::Cursor, LockWork::Append}, {LockKeep::Transaction, LockWork::ExclusiveOpen}}},
    {"EditAndExclusiveOpen", {{LockKeep::Cursor, LockWork::Edit}, {LockKeep::Transaction, LockWork::ExclusiveOpen}}},
    {"EmptyAndExclusiveOpen", {{LockKeep::Cursor, LockWork::Empty}, {LockKeep::Joined, LockWork::ExclusiveOpen}}},
    {"EmptyExclusiveOpenTransaction", {{LockKeep::Cursor, LockWork::Empty},
                                       {LockKeep::Transaction, LockWork::ExclusiveOpen},
                                       {LockKeep::Joined, LockWork::TransactionInsert}}},
};

// Two or three sessions of one process in a ring on a database file, each keeping the next one's
// table and then working on its own, whose lock the previous session's keep refuses. With a
// lock wait of ten minutes, one of the ring is refused with the table lock error at once and the
// others go through once it lets go; every table is as its work left it, or whole.
class StructureChangeHoldLockCycle : public ::testing::TestWithParam<LockCycleCase> {};

TEST_P(StructureChangeHoldLockCycle, OneOfTheRingIsRefusedAtOnceAndTheOthersGoThrough) {
  const LockCycleCase& cycle = GetParam();
  const std::size_t n = cycle.Steps.size();
  Ring ring(true, n);
  const TestDatabase& db = ring.db;
  const std::vector<std::string>& tables = ring.tables;
  const std::string whole = Ring::kWhole;
  std::vector<std::string>& results = ring.results;
  auto work = [&](std::size_t k) {
    const LockStep step = cycle.Steps[k];
    OwnSession session(db, Ring::kWaitMs);
    const bool in_transaction = step.Keep != LockKeep::Cursor;
    if (in_transaction) session.Component().StartTransaction();
    TKRBTable next;
    next.SetSessionName(session.Name());
    UseTable(next, db.Alias(), tables[(k + 1) % n]);
    next.Open();
    // Joined, the table keeps its IRW without a cursor on it (an empty waits for cursors first).
    if (step.Keep == LockKeep::Joined) next.Close();
    ring.Ready();
    {
      const TKRBWaitCancelScope scope(ring.clock->RanOut());
      results[k] = MessageOf([&] {
        TKRBTable own;
        own.SetSessionName(session.Name());
        UseTable(own, db.Alias(), tables[k]);
        switch (step.Work) {
          case LockWork::TransactionInsert:
          case LockWork::Insert:
            Exec(session.Name(), db.Alias(), "insert into " + tables[k] + " (ID, A) values (4, 40)");
            break;
          case LockWork::Append:
            own.Open();
            own.Append();
            own.FieldByName("ID").SetAsInteger(4);
            own.FieldByName("A").SetAsInteger(40);
            own.Post();
            own.Close();
            break;
          case LockWork::Edit:
            own.Open();
            own.Edit();
            own.FieldByName("A").SetAsInteger(11);
            own.Post();
            own.Close();
            break;
          case LockWork::Empty:
            own.EmptyTable();
            break;
          case LockWork::ExclusiveOpen:
            own.Exclusive = true;
            own.Open();
            own.Close();
            break;
        }
      });
    }
    ring.at_once[k] = !ring.clock->RanOut();
    if (in_transaction) {
      if (results[k].empty()) results[k] = MessageOf([&] { session.Component().Commit(); });
      else session.Component().Rollback();
    }
    next.Close();
  };
  ring.Run(work);
  int refused = 0;
  for (std::size_t k = 0; k < n; ++k) {
    SCOPED_TRACE(tables[k]);
    EXPECT_TRUE(ring.at_once[k]) << "the sessions waited for each other";
    const bool done = results[k].empty();
    refused += done ? 0 : 1;
    if (!done) EXPECT_NE(results[k].find("cannot lock table"), std::string::npos) << results[k];
    int columns = 0;
    const std::string rows = RowsOf(db.Alias(), tables[k], columns);
    switch (cycle.Steps[k].Work) {
      case LockWork::TransactionInsert:
      case LockWork::Insert:
      case LockWork::Append:
        EXPECT_EQ(rows, done ? whole + "4:40;" : whole);
        break;
      case LockWork::Edit:
        EXPECT_EQ(rows, done ? "1:11;2:20;3:30;" : whole);
        break;
      case LockWork::Empty:
        EXPECT_EQ(rows, done ? "" : whole);
        break;
      case LockWork::ExclusiveOpen:
        EXPECT_EQ(rows, whole);
        break;
    }
  }
  EXPECT_EQ(refused, 1) << ring.Told();
}

INSTANTIATE_TEST_SUITE_P(EveryLockWait, StructureChangeHoldLockCycle, ::testing::ValuesIn(kLockCycles),
                         [](const auto& info) { return std::string(info.param.Name); });

// A transaction's start joins the tables its session has open, waiting for their locks while
// another session's transaction keeps one: meanwhile other sessions connect and open tables at
// once.
TEST(StructureChangeHoldBesideTransactionStart, OtherSessionsOpenTablesAtOnce) {
  TestDatabase db(true);
  // The file's lock wait: longer than the clock's, so that a start that keeps the others out
  // until its wait runs out is refused.
  constexpr int kFileWaitMs = 30000;
  const auto component = OpenComponent(db, kFileWaitMs);
  const std::string table = Fresh("T");
  const std::string other_table = Fresh("U");
  Exec("", db.Alias(), "create table " + table + " (ID Integer, A Integer)");
  Exec("", db.Alias(), "create table " + other_table + " (ID Integer, A Integer)");
  LockWaitClock clock;
  OwnSession writer(db, Ring::kWaitMs);
  writer.Component().StartTransaction();
  TKRBTable written;
  written.SetSessionName(writer.Name());
  UseTable(written, db.Alias(), table);
  written.Open();
  OwnSession starter(db, Ring::kWaitMs);
  TKRBTable kept;
  kept.SetSessionName(starter.Name());
  UseTable(kept, db.Alias(), table);
  kept.Open();
  std::string started = "not run";
  std::atomic<bool> starting{false};
  std::thread start([&] {
    const TKRBWaitCancelScope scope(clock.RanOut());
    starting = true;
    started = MessageOf([&] { starter.Component().StartTransaction(); });
  });
  while (!starting) std::this_thread::yield();
  // Time for the start to come to its wait; the outcome is sound either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::string opened;
  {
    const TKRBWaitCancelScope scope(clock.RanOut());
    opened = MessageOf([&] {
      OwnSession other(db, Ring::kWaitMs);
      TKRBTable t;
      t.SetSessionName(other.Name());
      UseTable(t, db.Alias(), other_table);
      t.Open();
      t.Close();
    });
  }
  const bool at_once = !clock.RanOut();
  writer.Component().Rollback();
  written.Close();
  start.join();
  EXPECT_TRUE(at_once) << "an open waited for the transaction's start";
  EXPECT_EQ(opened, "");
  EXPECT_EQ(started, "");
  if (started.empty()) starter.Component().Rollback();
  kept.Close();
}

// A session drops, deletes or renames a table it keeps open itself: refused at once, on a
// database file as in memory, since its own cursor keeps the change out for as long as it waits.
class StructureChangeHoldOwnCursor : public ::testing::TestWithParam<std::tuple<CycleChange, bool>> {};

TEST_P(StructureChangeHoldOwnCursor, AChangeOfATableTheSessionKeepsOpenIsRefusedAtOnce) {
  constexpr int kTenMinutesMs = 600000;
  const auto [change, on_disk] = GetParam();
  TestDatabase db(on_disk);
  const auto component = OpenComponent(db, kTenMinutesMs);
  const std::string table = Fresh("T");
  Exec("", db.Alias(), "create table " + table + " (ID Integer, A Integer)");
  Exec("", db.Alias(), "insert into " + table + " (ID, A) values (1, 10)");
  LockWaitClock clock;
  OwnSession session(db, kTenMinutesMs);
  TKRBTable kept;
  kept.SetSessionName(session.Name());
  UseTable(kept, db.Alias(), table);
  kept.Open();
  std::string refused;
  {
    const TKRBWaitCancelScope scope(clock.RanOut());
    refused = MessageOf([&] {
      TKRBTable t;
      t.SetSessionName(session.Name());
      UseTable(t, db.Alias(), table);
      if (change == CycleChange::Drop) Exec(session.Name(), db.Alias(), "drop table " + table);
      else if (change == CycleChange::Delete) t.DeleteTable();
      else t.RenameTable(table + "_R");
    });
  }
  EXPECT_FALSE(clock.RanOut()) << "the change waited for the session's own cursor";
  // A DROP statement reports the table's refusal inside its own.
  EXPECT_NE(refused.find("Table is open by another dataset"), std::string::npos) << refused;
  if (change != CycleChange::Drop)
    EXPECT_NE(refused.find(change == CycleChange::Rename ? "Native error: 10150" : "Native error: 20017"),
              std::string::npos)
        << refused;
  kept.Close();
  int columns = 0;
  EXPECT_EQ(RowsOf(db.Alias(), table, columns), "1:10;");
  EXPECT_EQ(RowsOf(db.Alias(), table + "_R", columns), "gone");
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, StructureChangeHoldOwnCursor,
                         ::testing::Combine(::testing::Values(CycleChange::Drop, CycleChange::Delete,
                                                              CycleChange::Rename),
                                            ::testing::Values(false, true)),
                         [](const auto& info) {
                           const CycleChange change = std::get<0>(info.param);
                           return std::string(change == CycleChange::Drop     ? "Drop"
                                              : change == CycleChange::Delete ? "Delete"
                                                                              : "Rename") +
                                  (std::get<1>(info.param) ? "_Disk" : "_Memory");
                         });

// A session keeps a table open that another session drops (the table itself, or the parent of
// the dropped table, whose key the drop takes away): the drop waits for that cursor, and
// meanwhile a CREATE of another table goes on at once, in a third session and in the cursor's
// own. Then the cursor closes and the drop goes through.
class StructureChangeHoldBesideWaitingDrop : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(StructureChangeHoldBesideWaitingDrop, ACreateOfAnotherTableGoesOnAtOnce) {
  constexpr int kTenMinutesMs = 600000;
  const auto [on_disk, parent_kept] = GetParam();
  TestDatabase db(on_disk);
  const auto component = OpenComponent(db, kTenMinutesMs);
  const LinkedTables linked;
  linked.Create(db.Alias());
  const std::string kept_table = parent_kept ? linked.Parent : linked.Child;
  LockWaitClock clock;
  OwnSession keeper(db, kTenMinutesMs);
  TKRBTable kept;
  kept.SetSessionName(keeper.Name());
  UseTable(kept, db.Alias(), kept_table);
  kept.Open();
  std::string dropped = "not run";
  std::thread drop([&] {
    OwnSession session(db, kTenMinutesMs);
    const TKRBWaitCancelScope scope(clock.RanOut());
    dropped = MessageOf([&] { Exec(session.Name(), db.Alias(), "drop table " + linked.Child + " cascade"); });
  });
  WaitUntilHeld(db, kept_table, clock.RanOut());
  std::string created[2];
  {
    const TKRBWaitCancelScope scope(clock.RanOut());
    OwnSession other(db, kTenMinutesMs);
    created[0] = MessageOf([&] { Exec(other.Name(), db.Alias(), "create table " + Fresh("U") + " (ID Integer)"); });
    created[1] = MessageOf([&] { Exec(keeper.Name(), db.Alias(), "create table " + Fresh("U") + " (ID Integer)"); });
  }
  const bool at_once = !clock.RanOut();
  kept.Close();
  drop.join();
  EXPECT_TRUE(at_once) << "a CREATE waited for the drop";
  EXPECT_EQ(created[0], "");
  EXPECT_EQ(created[1], "");
  EXPECT_EQ(dropped, "");
  int columns = 0;
  EXPECT_EQ(RowsOf(db.Alias(), linked.Child, columns), "gone");
  // The parent has lost its link: its key rows can go.
  EXPECT_EQ(MessageOf([&] { Exec("", db.Alias(), "delete from " + linked.Parent); }), "");
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, StructureChangeHoldBesideWaitingDrop,
                         ::testing::Combine(::testing::Values(false, true), ::testing::Values(false, true)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Disk" : "Memory") +
                                  (std::get<1>(info.param) ? "_ParentKept" : "_TableKept");
                         });

// A session keeps the parent table open, a second alters the child and waits for that cursor,
// and a third inserts into the child meanwhile, its key check waiting for the ALTER's hold of
// the parent. Once the cursor closes, the ALTER goes through; the insert does too, or, where the
// ALTER comes to wait for the insert's own cursor on the child, it is refused with the table
// lock error at once. Nobody waits out the lock wait.
class StructureChangeHoldInsertBesideAlter : public ::testing::TestWithParam<bool> {};

TEST_P(StructureChangeHoldInsertBesideAlter, NeitherWaitsOutTheLockWait) {
  constexpr int kTenMinutesMs = 600000;
  TestDatabase db(GetParam());
  const auto component = OpenComponent(db, kTenMinutesMs);
  // Whether the key check meets the ALTER's hold depends on the order the ALTER takes its holds
  // in, which the tables' names give: a few pairs of tables.
  for (int round = 0; round < 6 && !HasFailure(); ++round) {
    const LinkedTables linked;
    linked.Create(db.Alias());
    LockWaitClock clock;
    OwnSession keeper(db, kTenMinutesMs);
    TKRBTable parent;
    parent.SetSessionName(keeper.Name());
    UseTable(parent, db.Alias(), linked.Parent);
    parent.Open();
    std::string altered = "not run";
    std::thread alter([&] {
      OwnSession session(db, kTenMinutesMs);
      const TKRBWaitCancelScope scope(clock.RanOut());
      altered =
          MessageOf([&] { Exec(session.Name(), db.Alias(), "alter table " + linked.Child + " add (Q Integer)"); });
    });
    WaitUntilHeld(db, linked.Parent, clock.RanOut());
    std::string inserted = "not run";
    std::atomic<bool> inserting{false};
    std::thread insert([&] {
      OwnSession session(db, kTenMinutesMs);
      const TKRBWaitCancelScope scope(clock.RanOut());
      inserting = true;
      inserted = MessageOf([&] {
        Exec(session.Name(), db.Alias(), "insert into " + linked.Child + " (ID, A, S, B) values (1, 1, 'S1', 2)");
      });
    });
    while (!inserting) std::this_thread::yield();
    // Time for the insert to come to its wait; the outcome is sound either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    parent.Close();
    alter.join();
    insert.join();
    SCOPED_TRACE(linked.Child);
    EXPECT_FALSE(clock.RanOut()) << "the insert and the ALTER waited for each other";
    EXPECT_EQ(altered, "");
    if (!inserted.empty()) EXPECT_NE(inserted.find("cannot lock table"), std::string::npos) << inserted;
    int columns = 0;
    EXPECT_EQ(RowsOf(db.Alias(), linked.Child, columns), inserted.empty() ? ":1;" : "");
    EXPECT_EQ(columns, 6);
  }
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, StructureChangeHoldInsertBesideAlter, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

// A chain of keys two levels deep below the table a delete starts from (G <- P <- C <- D, each
// deleting on cascade): a session keeps C open, a second alters D and so holds D and C, and a
// third deletes from G, whose cascade reaches C through P. The delete opens C before it takes
// the lock the linked tables share, so the keeper's close is not stuck behind it: the ALTER goes
// through once the cursor closes, and the delete goes through too, or is refused at once. (Memory
// tables only: linked tables of a file share no lock, and an ALTER of a file's table opens it
// alone before it holds the tables linked to it.)
TEST(StructureChangeHoldCascade, TwoLevelsDeepWaitsBeforeTheLock) {
  constexpr int kTenMinutesMs = 600000;
  TestDatabase db(false);
  const auto component = OpenComponent(db, kTenMinutesMs);
  const std::string g = Fresh("G"), p = Fresh("P"), c = Fresh("C"), d = Fresh("D");
  Exec("", db.Alias(), "create table " + g + " (ID Integer not null, UP Integer, primary key (ID))");
  const auto linked = [&](const std::string& table, const std::string& up) {
    Exec("", db.Alias(),
         "create table " + table + " (ID Integer not null, UP Integer, primary key (ID), foreign key (UP) references " +
             up + " on update cascade on delete cascade)");
  };
  linked(p, g);
  linked(c, p);
  linked(d, c);
  for (const std::string& t : {g, p, c, d})
    Exec("", db.Alias(), "insert into " + t + " values (1, 1)");
  LockWaitClock clock;
  OwnSession keeper(db, kTenMinutesMs);
  TKRBTable kept;
  kept.SetSessionName(keeper.Name());
  UseTable(kept, db.Alias(), c);
  kept.Open();
  std::string altered = "not run";
  std::thread alter([&] {
    OwnSession session(db, kTenMinutesMs);
    const TKRBWaitCancelScope scope(clock.RanOut());
    altered = MessageOf([&] { Exec(session.Name(), db.Alias(), "alter table " + d + " add (Q Integer)"); });
  });
  WaitUntilHeld(db, c, clock.RanOut());
  std::string deleted = "not run";
  std::atomic<bool> deleting{false};
  std::thread remove([&] {
    OwnSession session(db, kTenMinutesMs);
    const TKRBWaitCancelScope scope(clock.RanOut());
    deleting = true;
    deleted = MessageOf([&] { Exec(session.Name(), db.Alias(), "delete from " + g); });
  });
  while (!deleting) std::this_thread::yield();
  // Time for the delete to come to its wait; the outcome is sound either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kept.Close();
  alter.join();
  remove.join();
  EXPECT_FALSE(clock.RanOut()) << "the delete and the ALTER waited for each other";
  EXPECT_EQ(altered, "");
  if (!deleted.empty()) EXPECT_NE(deleted.find("cannot lock table"), std::string::npos) << deleted;
  for (const std::string& t : {g, p, c, d}) {
    int columns = 0;
    EXPECT_EQ(RowsOf(db.Alias(), t, columns), deleted.empty() ? "" : "1:1;") << t;
  }
}

// ---- a table replaced from a stream ----------------------------------------------------------

// The rows of `table` as "ID:A ...", in ID order.
std::string RowsOf(const std::string& alias, const std::string& table) {
  TKRBQuery q;
  q.SetDatabaseName(alias);
  q.SQL().Add("select ID, A from " + table + " order by ID");
  q.Open();
  std::string rows;
  for (; !q.Eof(); q.Next()) rows += q.Fields()[0].AsString() + ":" + q.Fields()[1].AsString() + " ";
  q.Close();
  return rows;
}

void MakeRows(const std::string& alias, const std::string& table, int rows) {
  Exec("", alias, "create table " + table + " (ID Integer, A Integer)");
  for (int id = 1; id <= rows; ++id)
    Exec("", alias,
         "insert into " + table + " (ID, A) values (" + std::to_string(id) + ", " + std::to_string(10 * id) + ")");
}

// A database file keeps no table in the saved form of a memory table: a load of one over a table
// of the file is refused before that table is touched.
TEST(StructureChangeStreams, ALoadOverATableOfAFileIsRefusedBeforeTheTableIsTouched) {
  TestDatabase memory(false);
  TestDatabase file(true);
  const auto memory_component = OpenComponent(memory);
  const auto file_component = OpenComponent(file);
  const std::string table = Fresh("T");
  MakeRows(memory.Alias(), table, 2);
  MakeRows(file.Alias(), table, 3);
  TKRBMemoryStream saved;
  {
    TKRBTable t;
    UseTable(t, memory.Alias(), table);
    t.SaveToStream(saved);
  }
  saved.SetPosition(0);
  TKRBTable t;
  UseTable(t, file.Alias(), table);
  const std::string refused = MessageOf([&] { t.LoadFromStream(saved); });
  EXPECT_NE(refused.find("Native error: 11668"), std::string::npos) << refused;
  EXPECT_EQ(RowsOf(file.Alias(), table), "1:10 2:20 3:30 ");
}

// One session saves the whole memory database and loads it again from a stream (which replaces
// the table the stream holds), round after round, while another session creates tables and
// indexes on them: each takes object IDs of the database as the save reads them and the load
// raises them. Every step goes through (a lock wait that ran out is tried again), the loaded
// table is the saved one and each created table is there with its index.
TEST(StructureChangeHoldStreams, ConcurrentSaveAndLoadOfTheDatabaseBesideCreatesAndIndexesLoseNothing) {
  constexpr int kRounds = 12;
  TestDatabase db(false);
  const auto component = OpenComponent(db);
  const std::string table = Fresh("T");
  MakeRows(db.Alias(), table, 3);
  OwnSession loader(db, 2000);
  OwnSession creator(db, 2000);
  TKRBMemoryStream saved;
  loader.Object()->SaveToStream(saved, {});
  auto retried = [](const std::function<void()>& step) -> std::string {
    for (;;) {
      const std::string refused = MessageOf(step);
      if (!LockWaitRanOut(refused)) return refused.empty() ? refused : refused + "\n";
    }
  };
  std::string load_fault;
  std::thread loading([&] {
    for (int round = 0; round < kRounds; ++round) {
      load_fault += retried([&] {
        TKRBMemoryStream out;
        loader.Object()->SaveToStream(out, {});
      });
      load_fault += retried([&] {
        saved.SetPosition(0);
        loader.Object()->LoadFromStream(saved);
      });
    }
  });
  std::string create_fault;
  std::vector<std::string> created;
  for (int round = 0; round < kRounds; ++round) {
    created.push_back(Fresh("C"));
    create_fault += retried(
        [&] { Exec(creator.Name(), db.Alias(), "create table " + created.back() + " (ID Integer, A Integer)"); });
    create_fault +=
        retried([&] { Exec(creator.Name(), db.Alias(), "create index IX_A on " + created.back() + " (A)"); });
  }
  loading.join();
  EXPECT_EQ(load_fault, "");
  EXPECT_EQ(create_fault, "");
  EXPECT_EQ(RowsOf(db.Alias(), table), "1:10 2:20 3:30 ");
  for (const std::string& name : created) {
    TKRBTable t;
    UseTable(t, db.Alias(), name);
    t.SetIndexName("IX_A");
    EXPECT_EQ(MessageOf([&] { t.Open(); }), "") << name;
  }
}

// ---- a change of a parent beside its children ------------------------------------------------

// What a change does to the parent P of two children C1 and C2 (their A references P, deleting
// and updating on cascade), beside a table T1 linked to none.
enum class ParentChange { LoadDatabase, LoadTable, Delete, Rename, Drop, Alter, DropPrimaryKey };

struct ParentChangeCase {
  const char* Name;
  ParentChange Change;
};

const ParentChangeCase kParentChanges[] = {
    {"LoadDatabase", ParentChange::LoadDatabase}, {"LoadTable", ParentChange::LoadTable},
    {"Delete", ParentChange::Delete},             {"Rename", ParentChange::Rename},
    {"Drop", ParentChange::Drop},                 {"Alter", ParentChange::Alter},
    {"DropPrimaryKey", ParentChange::DropPrimaryKey},
};

// The family's tables under the same names in the database under test and in a memory database
// whose saved form (the whole database, and P alone) the loads read: there P, C1 and T1 as they
// were before C2 came and T1 grew by a row, P and T1 with rows of their own.
struct ParentFamily {
  std::string P = Fresh("P"), C1 = Fresh("C"), C2 = Fresh("C"), T1 = Fresh("T");
  std::string Renamed = P + "_R";
  std::string PrimaryKey = "PK_" + P;

  void Create(const std::string& alias, bool saved_form) const {
    // T1 first: a load replaces the tables in the saved order, T1 before P.
    Exec("", alias, "create table " + T1 + " (ID Integer, A Integer)");
    Exec("", alias, "create table " + P + " (ID Integer not null, A Integer, primary key " + PrimaryKey + " (ID))");
    for (const std::string& child : saved_form ? std::vector<std::string>{C1} : std::vector<std::string>{C1, C2})
      Exec("", alias,
           "create table " + child + " (ID Integer, A Integer, foreign key (A) references " + P +
               " on update cascade on delete cascade)");
    const auto rows = [&](const std::string& table, const std::vector<std::pair<int, int>>& values) {
      for (const auto& [id, a] : values)
        Exec("", alias,
             "insert into " + table + " (ID, A) values (" + std::to_string(id) + ", " + std::to_string(a) + ")");
    };
    rows(P, saved_form ? std::vector<std::pair<int, int>>{{1, 5}, {2, 15}, {4, 40}}
                       : std::vector<std::pair<int, int>>{{1, 10}, {2, 20}, {3, 30}});
    rows(C1, {{1, 1}, {2, 2}});
    if (!saved_form) rows(C2, {{1, 1}, {3, 3}});
    rows(T1, saved_form ? std::vector<std::pair<int, int>>{{1, 10}}
                        : std::vector<std::pair<int, int>>{{1, 10}, {2, 20}});
  }

  // Each table's rows, columns and keys (a key names the table it references and its action
  // there, an action the table and key it serves), "gone" for a table that is not there.
  std::map<std::string, std::string> State(const std::string& alias, TKRBLocalSession* session,
                                           bool on_disk) const {
    std::map<std::string, std::string> state;
    for (const std::string& table : {P, Renamed, C1, C2, T1}) {
      int columns = 0;
      std::string& line = state[table] = RowsOf(alias, table, columns);
      if (line == "gone") continue;
      line += " " + std::to_string(columns) + " columns";
      TKRBLocalCursor c;
      c.Session = session;
      c.InMemory = !on_disk;
      c.TableName = table;
      c.OpenTable(nullptr, nullptr, nullptr);
      std::vector<std::string> keys;
      for (std::int32_t i = 0; i < c.ConstraintDefs.GetCount(); ++i) {
        const TKRBConstraintDef* d = c.ConstraintDefs.GetConstraintDef(i);
        if (d->ConstraintType != ctForeignKey && d->ConstraintType != ctForeignKeyAction) continue;
        const auto* link = static_cast<const TKRBConstraintDefForeignKeyAction*>(d);
        keys.push_back(std::string(d->ConstraintType == ctForeignKey ? " key " : " action ") + d->Name() + " @" +
                       link->Name1 + "." + link->Name2);
      }
      c.CloseTable();
      std::sort(keys.begin(), keys.end());
      line += " |";
      for (const std::string& key : keys) line += key;
    }
    return state;
  }
  // `state` with every key and action of `tables` gone.
  static std::map<std::string, std::string> WithoutKeys(std::map<std::string, std::string> state,
                                                        const std::vector<std::string>& tables) {
    for (const std::string& table : tables) state[table] = state[table].substr(0, state[table].find('|') + 1);
    return state;
  }
};

class StructureChangeOfAParent
    : public ::testing::TestWithParam<std::tuple<ParentChangeCase, bool /*on disk*/, bool /*child kept*/>> {};

// While another session keeps the child C2 open and the changing session waits 400 ms for it,
// a change of the parent that must touch C2's key is refused before it touches any table, row
// or key: every table and key is as before, and a row of C1 or C2 without its parent is still
// refused. Where nobody keeps C2, the change goes through. A database file keeps no table in
// the saved form of a memory database: its loads are refused before they touch anything.
TEST_P(StructureChangeOfAParent, ARefusalLeavesEveryTableAndKeyAsItWas) {
  const auto [change_case, on_disk, child_kept] = GetParam();
  const ParentChange change = change_case.Change;
  const ParentFamily family;
  TestDatabase saved_db(false);
  const auto saved_component = OpenComponent(saved_db);
  family.Create(saved_db.Alias(), true);
  TKRBMemoryStream whole;
  saved_component->SessionObject()->SaveToStream(whole, {});
  TKRBMemoryStream parent;
  {
    TKRBTable t;
    UseTable(t, saved_db.Alias(), family.P);
    t.SaveToStream(parent);
  }
  const std::map<std::string, std::string> saved =
      family.State(saved_db.Alias(), saved_component->SessionObject(), false);

  TestDatabase db(on_disk);
  const auto component = OpenComponent(db);
  family.Create(db.Alias(), false);
  const std::map<std::string, std::string> before = family.State(db.Alias(), component->SessionObject(), on_disk);
  OwnSession keeper(db);
  TKRBTable kept;
  kept.SetSessionName(keeper.Name());
  UseTable(kept, db.Alias(), family.C2);
  if (child_kept) kept.Open();
  std::string refused;
  {
    OwnSession changer(db, 400);
    TKRBTable t;
    t.SetSessionName(changer.Name());
    UseTable(t, db.Alias(), family.P);
    whole.SetPosition(0);
    parent.SetPosition(0);
    refused = MessageOf([&] {
      switch (change) {
        case ParentChange::LoadDatabase: changer.Object()->LoadFromStream(whole); break;
        case ParentChange::LoadTable: t.LoadFromStream(parent); break;
        case ParentChange::Delete: t.DeleteTable(true); break;
        case ParentChange::Rename: t.RenameTable(family.Renamed); break;
        case ParentChange::Drop: Exec(changer.Name(), db.Alias(), "drop table " + family.P + " cascade"); break;
        case ParentChange::Alter:
          Exec(changer.Name(), db.Alias(), "alter table " + family.P + " add (Q Integer)");
          break;
        case ParentChange::DropPrimaryKey:
          Exec(changer.Name(), db.Alias(),
               "alter table " + family.P + " drop constraint " + family.PrimaryKey + " cascade");
          break;
      }
    });
  }
  kept.Close();
  const bool loads_a_file = on_disk && (change == ParentChange::LoadDatabase || change == ParentChange::LoadTable);
  std::map<std::string, std::string> expected = before;
  if (child_kept || loads_a_file) {
    EXPECT_TRUE(loads_a_file || LockWaitRanOut(refused)) << refused;
    if (loads_a_file) {
      EXPECT_NE(refused.find(change == ParentChange::LoadDatabase ? "Native error: 11392" : "Native error: 11668"),
                std::string::npos)
          << refused;
    }
  } else {
    EXPECT_EQ(refused, "");
    // A table dropped or replaced takes its children's keys with it (on cascade); a table loaded
    // comes with the keys and actions it was saved with.
    switch (change) {
      case ParentChange::LoadDatabase:
        expected = family.WithoutKeys(before, {family.C1, family.C2});
        for (const std::string& table : {family.P, family.C1, family.T1}) expected[table] = saved.at(table);
        break;
      case ParentChange::LoadTable:
        expected = family.WithoutKeys(before, {family.C1, family.C2});
        expected[family.P] = saved.at(family.P);
        break;
      case ParentChange::Delete:
      case ParentChange::Drop:
        expected = family.WithoutKeys(before, {family.C1, family.C2});
        expected[family.P] = "gone";
        break;
      case ParentChange::Rename:
        expected[family.Renamed] = before.at(family.P);
        expected[family.P] = "gone";
        for (const std::string& child : {family.C1, family.C2})
          for (std::size_t at; (at = expected[child].find("@" + family.P + ".")) != std::string::npos;)
            expected[child].replace(at, family.P.size() + 1, "@" + family.Renamed);
        break;
      case ParentChange::Alter:
        expected[family.P].replace(expected[family.P].find(" 2 columns"), 10, " 3 columns");
        break;
      case ParentChange::DropPrimaryKey:
        expected = family.WithoutKeys(before, {family.P, family.C1, family.C2});
        break;
    }
  }
  EXPECT_EQ(family.State(db.Alias(), component->SessionObject(), on_disk), expected);
  for (const std::string& child : {family.C1, family.C2}) {
    const bool keyed = expected[child].find(" key ") != std::string::npos;
    const std::string orphan = MessageOf(
        [&] { Exec("", db.Alias(), "insert into " + child + " (ID, A) values (9, 99)"); });
    EXPECT_EQ(orphan.empty(), !keyed) << child << ": " << orphan;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryChange, StructureChangeOfAParent,
                         ::testing::Combine(::testing::ValuesIn(kParentChanges), ::testing::Values(false, true),
                                            ::testing::Values(true, false)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) ? "_Disk" : "_Memory") +
                                  (std::get<2>(info.param) ? "_ChildKept" : "_ChildFree");
                         });

// A session keeps a table open that another session drops: the drop waits for that cursor. The
// moment the cursor closes, the default session creates the table again (by SQL, or through the
// table component): every other round at once, so that the CREATE waits at the drop's hold of the
// name, and in the others once the drop has returned. Then a new session opens the table and
// keeps it for the next round's drop, and the dropping session opens it too. Beside them a third
// session writes into another table and opens this one, as a busy program's sessions do. Every
// CREATE goes through and makes a table that every later open finds, round after round.
enum class Recreate { BySql, ByComponent };

class StructureChangeHoldRecreate : public ::testing::TestWithParam<std::tuple<bool, Recreate>> {};

TEST_P(StructureChangeHoldRecreate, ConcurrentDropWaitCreateOpenFindsTheNewTableEveryRound) {
  constexpr int kRounds = 100;
  const auto [on_disk, recreate] = GetParam();
  // Nothing here is about power losses: the file's syncs would be most of the test's time.
  const rtl::ScopedFilesUnsynced unsynced;
  TestDatabase db(on_disk);
  const auto component = OpenComponent(db, kPatientWaitMs);
  const std::string table = Fresh("T");
  const std::string other_table = Fresh("W");
  auto create = [&] {
    if (recreate == Recreate::BySql) {
      Exec("", db.Alias(), "create table " + table + " (ID Integer, A Integer)");
    } else {
      TKRBTable t;
      CreateTestTable(t, db.Alias(), table, {{"ID", aftInteger}, {"A", aftInteger}});
    }
  };
  create();
  Exec("", db.Alias(), "create table " + other_table + " (ID Integer, A Integer)");
  std::atomic<bool> stop{false};
  std::string busy_fault;
  std::thread busy([&] {
    OwnSession session(db, kPatientWaitMs);
    for (int id = 1; !stop; ++id) {
      const std::string refused = MessageOf([&] {
        Exec(session.Name(), db.Alias(),
             "insert into " + other_table + " (ID, A) values (" + std::to_string(id) + ", " + std::to_string(id) + ")");
      });
      if (!refused.empty()) busy_fault += "insert: " + refused + "\n";
      // Between the drop and the CREATE the table is missing: a clear refusal.
      const std::string read = MessageOf([&] {
        TKRBTable t;
        t.SetSessionName(session.Name());
        UseTable(t, db.Alias(), table);
        t.Open();
        t.Close();
      });
      if (!read.empty() && !ClearRefusal(read)) busy_fault += "open: " + read + "\n";
    }
  });
  OwnSession dropper(db, kPatientWaitMs);
  TKRBDatabaseData* database = dropper.Object()->DatabaseData;
  std::string faults;
  for (int round = 0; round < kRounds && faults.empty(); ++round) {
    const std::string at = "round " + std::to_string(round) + ", ";
    OwnSession opener(db, kPatientWaitMs);
    TKRBTable kept;
    kept.SetSessionName(opener.Name());
    UseTable(kept, db.Alias(), table);
    const std::string opened = MessageOf([&] { kept.Open(); });
    if (!opened.empty()) {
      faults += at + "the new session's open after the CREATE: " + opened + "\n";
      break;
    }
    std::string dropped = "not run";
    std::atomic<bool> drop_over{false};
    std::thread drop([&] {
      TKRBTable t;
      t.SetSessionName(dropper.Name());
      UseTable(t, db.Alias(), table);
      dropped = MessageOf([&] { t.DeleteTable(); });
      drop_over = true;
    });
    // The drop holds the name, then waits for the kept cursor.
    while (!drop_over) {
      {
        std::lock_guard<std::recursive_mutex> gate(database->TableGate());
        if (database->LookAtHold(table, opener.Object()) != TKRBDatabaseData::HoldLook::Free) break;
      }
      std::this_thread::yield();
    }
    kept.Close();
    const bool at_once = round % 2 == 0;
    std::string created = "not run";
    if (at_once) created = MessageOf(create);
    drop.join();
    if (!at_once) created = MessageOf(create);
    if (!dropped.empty()) faults += at + "drop: " + dropped + "\n";
    if (!created.empty()) faults += at + "create: " + created + "\n";
    const std::string reopened = MessageOf([&] {
      TKRBTable t;
      t.SetSessionName(dropper.Name());
      UseTable(t, db.Alias(), table);
      t.Open();
      t.Close();
    });
    if (!reopened.empty()) faults += at + "the dropping session's open after the CREATE: " + reopened + "\n";
  }
  stop = true;
  busy.join();
  EXPECT_EQ(faults, "");
  EXPECT_EQ(busy_fault, "");
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, StructureChangeHoldRecreate,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(Recreate::BySql, Recreate::ByComponent)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Disk" : "Memory") +
                                  (std::get<1>(info.param) == Recreate::BySql ? "_Sql" : "_Component");
                         });

}  // namespace
}  // namespace krb::componenttest
