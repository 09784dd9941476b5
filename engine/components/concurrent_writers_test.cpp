// Sessions on threads of their own write one database file at once, while another session's
// transactions fail to commit now and then and readers hold the tables in between: every
// statement's answer agrees with what the tables hold at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/components/component_test_support.h"
#include "engine/components/query_component.h"

namespace krb::componenttest {
namespace {

// Runs `sql` in the query's session; the native code of its error (0 when it ran) and the rows
// it changed.
struct Outcome {
  int Code = 0;
  int Rows = 0;
};
constexpr int kDuplicateKey = 30319;

// The native code of the engine error that running the query raises (the last one its message
// names, as the dataset layer wraps it); 0 when it runs.
int QueryErrorCode(TKRBQuery& q) {
  const std::string message = MessageOf([&] { q.ExecSQL(); });
  const std::size_t at = message.rfind("Native error: ");
  if (message.empty()) return 0;
  return at == std::string::npos ? -1 : std::atoi(message.c_str() + at + 14);
}

Outcome RunSQL(TKRBQuery& q, const std::string& sql) {
  q.SQL().Clear();
  q.SQL().Add(sql);
  Outcome out;
  out.Code = QueryErrorCode(q);
  if (out.Code == 0) out.Rows = q.RowsAffected();
  return out;
}

// A session of its own with a connection to the file and a query.
struct Connection {
  Connection(const TestDatabase& db, const std::string& prefix) : session(Fresh(prefix)) {
    database = db.Component(&session);
    database->Open();
    q.SetSessionName(session.SessionName());
    q.SetDatabaseName(db.Alias());
  }
  TKRBSession session;
  std::unique_ptr<TKRBDatabase> database;
  TKRBQuery q;
};

int CountOf(TKRBQuery& q, const std::string& sql) {
  q.SQL().Clear();
  q.SQL().Add(sql);
  q.Open();
  const int count = q.Fields()[0].AsInteger();
  q.Close();
  return count;
}

// Four writers insert and delete keys (w, k) of the parent P that only they write; a fifth
// session inserts and deletes parents (5, k) with children in transactions, whose commits (and
// the writers' statements') fail with 10826 while the readers hold the tables. Each writer keeps a model of its keys from the answers it was given: an
// insert refused by the primary key must find the key there, a delete must report the row it
// removed. At the end, every key is found once by its index and once by a scan, as the model says.
TEST(ConcurrentWriters, FailedCommitsLeaveEveryKeyAsTheWritersWereTold) {
  TestDatabase db(true);
  auto component = db.Component();
  component->Open();
  {
    TKRBQuery setup;
    setup.SetDatabaseName(db.Alias());
    for (const char* sql :
         {"create table P (A integer not null, B integer not null, X integer, primary key (A, B))",
          "create table C (ID integer not null, A integer, B integer, U integer, primary key (ID), "
          "foreign key (A, B) references P)",
          "create unique index C_U on C (U)"}) {
      setup.SQL().Clear();
      setup.SQL().Add(sql);
      setup.ExecSQL();
    }
  }
  constexpr int kWriters = 4;
  constexpr int kKeys = 40;
  constexpr int kStatements = 250;
  std::atomic<int> writing{kWriters + 1};
  std::vector<std::map<int, bool>> models(kWriters + 1);
  std::vector<std::string> faults(kWriters + 3);
  auto writer = [&](int w) {
    Connection c(db, "W");
    TKRBQuery& q = c.q;
    std::mt19937 random(static_cast<unsigned>(w));
    std::map<int, bool>& present = models[static_cast<std::size_t>(w)];
    std::string& fault = faults[static_cast<std::size_t>(w)];
    for (int i = 0; i < kStatements; ++i) {
      const int k = static_cast<int>(random() % kKeys);
      const std::string key = std::to_string(w) + ", " + std::to_string(k);
      if (random() % 2 == 0) {
        const Outcome out = RunSQL(q, "insert into P (A, B, X) values (" + key + ", " + std::to_string(i) + ")");
        if (out.Code == 0 && present[k]) fault += " (" + key + ") inserted twice;";
        if (out.Code == kDuplicateKey && !present[k]) fault += " (" + key + ") refused as a duplicate;";
        if (out.Code == 0) present[k] = true;
      } else {
        const Outcome out =
            RunSQL(q, "delete from P where A = " + std::to_string(w) + " and B = " + std::to_string(k));
        if (out.Code == 0 && out.Rows != (present[k] ? 1 : 0))
          fault += " (" + key + ") deleted " + std::to_string(out.Rows) + ";";
        if (out.Code == 0) present[k] = false;
      }
    }
    --writing;
  };
  auto transactions = [&] {
    constexpr int w = kWriters + 1;
    Connection c(db, "T");
    TKRBQuery& q = c.q;
    std::mt19937 random(99);
    for (int i = 0; i < kStatements / 4; ++i) {
      const int k = static_cast<int>(random() % kKeys);
      const std::string key = std::to_string(w) + ", " + std::to_string(k);
      if (RunSQL(q, "start transaction").Code != 0) continue;
      (void)RunSQL(q, "insert into P (A, B, X) values (" + key + ", 0)");
      (void)RunSQL(q, "insert into C (ID, A, B, U) values (" + std::to_string(i) + ", " + key + ", " +
                       (i % 3 == 0 ? std::string("null") : std::to_string(i)) + ")");
      (void)RunSQL(q, "delete from C where ID = " + std::to_string(i - 1));
      (void)RunSQL(q, "delete from P where A = 5 and B = " + std::to_string((k + 7) % kKeys));
      // A commit refused while others read the tables is rolled back (10826).
      if (RunSQL(q, "commit").Code != 0) (void)RunSQL(q, "rollback");
    }
    --writing;
  };
  auto reader = [&](int r) {
    Connection c(db, "R");
    TKRBQuery& q = c.q;
    // A read refused while a writer holds the table is no fault; any other error is.
    std::string& fault = faults[static_cast<std::size_t>(kWriters + 1 + r)];
    while (writing.load() > 0) {
      for (const char* sql : {"select count(*) from P where X + 0 >= 0", "select count(*) from C where U is null"}) {
        const int code = NativeCodeOf([&] { CountOf(q, sql); });
        if (code != 0 && code != 10303 && code != 11699) fault += " " + std::to_string(code);
      }
    }
  };
  std::vector<std::thread> threads;
  for (int w = 1; w <= kWriters; ++w) threads.emplace_back(writer, w);
  threads.emplace_back(transactions);
  for (int r = 0; r < 2; ++r) threads.emplace_back(reader, r);
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < faults.size(); ++i) EXPECT_EQ(faults[i], "") << "thread " << i;
  TKRBQuery q;
  q.SetDatabaseName(db.Alias());
  for (int w = 1; w <= kWriters; ++w)
    for (int k = 0; k < kKeys; ++k) {
      const std::string where = "A = " + std::to_string(w) + " and B = " + std::to_string(k);
      const int expected = models[static_cast<std::size_t>(w)][k] ? 1 : 0;
      EXPECT_EQ(CountOf(q, "select count(*) from P where " + where), expected) << where;
      EXPECT_EQ(CountOf(q, "select count(*) from P where A + 0 = " + std::to_string(w) +
                               " and B + 0 = " + std::to_string(k)),
                expected)
          << where << " by a scan";
    }
}

// A statement whose commit is refused is rolled back whole, also where its delete emptied an
// index leaf into its neighbour and freed it: the freed leaf, changed in the page cache on its
// way out, is read from the file again, so the key stays findable and cannot be stored twice.
TEST(ConcurrentWriters, ADeleteRolledBackAfterItsIndexLeafMergedKeepsTheKey) {
  TestDatabase db(true);
  Connection writer(db, "W"), reader(db, "R");
  ASSERT_EQ(RunSQL(writer.q, "create table P (A integer not null, B integer not null, X integer, primary key (A, B))").Code, 0);
  constexpr int kKeys = 500;  // leaves split in halves: a delete leaves one underfull
  for (int k = 0; k < kKeys; ++k)
    ASSERT_EQ(RunSQL(writer.q, "insert into P (A, B, X) values (1, " + std::to_string(k) + ", 0)").Code, 0);
  const std::int32_t reading = reader.database->SessionObject()->SessionID;
  std::string faults;
  for (int k = 0; k < kKeys; k += 3) {
    const std::string key = std::to_string(k);
    // Another session reads the table: the delete's commit cannot take it (10826) and rolls back.
    ASSERT_TRUE(db.Object()->LockTable("P", reading, nullptr, ltS));
    const int deleted = RunSQL(writer.q, "delete from P where A = 1 and B = " + key).Code;
    ASSERT_TRUE(db.Object()->UnlockTable("P", reading, nullptr));
    if (deleted != 10826) faults += " delete of " + key + ": " + std::to_string(deleted) + ";";
    if (CountOf(reader.q, "select count(*) from P where A = 1 and B = " + key) != 1)
      faults += " " + key + " not found by its index;";
    const int twice = RunSQL(writer.q, "insert into P (A, B, X) values (1, " + key + ", 1)").Code;
    if (twice != kDuplicateKey) faults += " " + key + " inserted again: " + std::to_string(twice) + ";";
  }
  EXPECT_EQ(faults, "");
  EXPECT_EQ(CountOf(writer.q, "select count(*) from P where A + 0 = 1"), kKeys);
}

}  // namespace
}  // namespace krb::componenttest
