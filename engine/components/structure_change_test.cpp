// A change of a table's structure beside other sessions' work: the writers' acknowledged rows and
// values are all in the table afterwards, an UPDATE of an existing row never reports 0 rows, and
// readers of a memory table go on reading while it changes (threads of one process, and another
// process on the same file).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/components/component_test_support.h"
#include "engine/components/query_component.h"
#include "engine/disk/disk_test_util.h"

namespace krb::componenttest {
namespace {

using Clock = std::chrono::steady_clock;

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

// Runs the ALTER loop on `table` until `until`; answers how many changes went through. A change
// may be refused while the writers keep the table (a lock error), never fail otherwise.
int AlterUntil(const std::string& session, const std::string& alias, const std::string& table, Clock::time_point until,
               std::string& fault) {
  int done = 0;
  for (std::size_t i = 0; Clock::now() < until; ++i) {
    const std::string& alter = kAlters[i % kAlters.size()];
    try {
      Exec(session, alias, "alter table " + table + " " + alter);
      ++done;
    } catch (const EKRBException& e) {
      // A refused change leaves the table as it was: the loop tries the same change again.
      --i;
      const std::string text = e.what();
      if (text.find("cannot lock table") == std::string::npos) {
        fault += alter + ": " + text + "\n";
        return done;
      }
    }
  }
  return done;
}

// What the writer was told, and the check of the table against it.
class WriterLedger {
 public:
  // Inserts new IDs and updates the IDs it inserted, until `until`, through `session`.
  void WriteUntil(const std::string& session, const std::string& alias, const std::string& table,
                  Clock::time_point until) {
    TKRBQuery q;
    if (!session.empty()) q.SetSessionName(session);
    q.SetDatabaseName(alias);
    auto run = [&](const std::string& sql) {
      q.SQL().Clear();
      q.SQL().Add(sql);
      q.ExecSQL();
      return q.RowsAffected();
    };
    for (int step = 0; Clock::now() < until; ++step) {
      if (step % 3 != 2 || inserted_.empty()) {
        const int id = next_id_++;
        const int a = id * 10;
        try {
          run("insert into " + table + " (ID, A, S, B) values (" + std::to_string(id) + ", " + std::to_string(a) +
              ", 'S" + std::to_string(a) + "', " + std::to_string(id) + ")");
          inserted_.insert(id);
          values_[id] = {a};
        } catch (const EKRBException&) {
          // Not acknowledged: the row may be there or not.
          maybe_.insert(id);
        }
      } else {
        const int id = *std::next(inserted_.begin(), step % static_cast<int>(inserted_.size()));
        const int a = id * 10 + step;
        try {
          const int rows = run("update " + table + " set A = " + std::to_string(a) + ", S = 'S" + std::to_string(a) +
                               "', B = " + std::to_string(id) + " where ID = " + std::to_string(id));
          if (rows != 1) faults_ += "update of ID " + std::to_string(id) + " told " + std::to_string(rows) + " rows\n";
          values_[id] = {a};
        } catch (const EKRBException&) {
          values_[id].insert(a);
        }
      }
    }
  }

  // The table's rows against what the writer was told: every acknowledged insert present once,
  // with its last acknowledged value (or one of the refused updates after it).
  std::string Check(const std::string& alias, const std::string& table) const {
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
    for (int id : inserted_)
      if (seen.count(id) == 0) faults += "acknowledged ID " + std::to_string(id) + " missing\n";
    return faults;
  }

  std::size_t Acknowledged() const { return inserted_.size(); }

 private:
  int next_id_ = 1;
  std::set<int> inserted_;
  std::set<int> maybe_;
  std::map<int, std::set<int>> values_;
  std::string faults_;
};

// A session of its own on the test's database. Its locks are waited for up to 400 ms: a write
// waits for a change that holds the table rather than fail at once.
class OwnSession {
 public:
  explicit OwnSession(const TestDatabase& db) : session_(Fresh("S")), database_(db.Component(&session_)) {
    database_->LockParams.SetRetryCount(400);
    database_->LockParams.SetDelay(1);
    database_->Open();
  }
  std::string Name() const { return session_.SessionName(); }

 private:
  TKRBSession session_;
  std::unique_ptr<TKRBDatabase> database_;
};

// The test's own component on `db`, connected.
std::unique_ptr<TKRBDatabase> OpenComponent(const TestDatabase& db) {
  std::unique_ptr<TKRBDatabase> component = db.Component();
  component->LockParams.SetRetryCount(400);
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
  std::thread alterer([&] {
    OwnSession session(db);
    for (int i = 0; Clock::now() < until; ++i) {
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
    OwnSession session(db);
    while (Clock::now() < until) {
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

// The changer in another process on the same file: it holds the table against this process's
// writer through the file's locks.
TEST(StructureChangeProcesses, AlterInAnotherProcessBesideWritesLosesNoAcknowledgedWrite) {
  TestDatabase db(true);
  const auto component = OpenComponent(db);
  const std::string table = Fresh("T");
  Exec("", db.Alias(), "create table " + table + " (P Integer, ID Integer, A Integer, S VarChar(12), B Integer)");
  disktest::Pipe to_parent;
  disktest::ChildGuard child(disktest::StartChild([&] {
    TKRBDatabase d;
    const std::string other = db.OpenAsAnotherProcess(d, 400);
    to_parent.Send('s');
    std::string fault;
    const int altered = AlterUntil("", other, table, Clock::now() + std::chrono::milliseconds(1500), fault);
    return fault.empty() && altered > 0 ? 0 : 1;
  }));
  ASSERT_EQ(to_parent.Receive(), 's');
  WriterLedger ledger;
  ledger.WriteUntil("", db.Alias(), table, Clock::now() + std::chrono::milliseconds(1500));
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_GT(ledger.Acknowledged(), 0u);
  EXPECT_EQ(ledger.Check(db.Alias(), table), "");
}

}  // namespace
}  // namespace krb::componenttest
