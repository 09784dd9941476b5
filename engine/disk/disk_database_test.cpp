/*
 * Checks a disk database through its file alone: creating and questioning it, handing session
 * slots to two processes, closing after a failed release, and appending it to a host file. The
 * tests run on real files in a temporary folder, and a forked child with its own database object
 * stands for a second process. A database must be created before sessions connect, and the file
 * stays open until the last one leaves.
 */
#include "engine/disk/disk_database.h"

#include <gtest/gtest.h>

#include "engine/disk/disk_test_util.h"
#include "engine/foundation/session_test_support.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace disktest;

class TestSession : public testing_support::TKRBStubSession {
 public:
  explicit TestSession(const std::string& file) {
    DatabaseFileName = file;
    // Few, short retries let a refused lock fail at once instead of running through the much
    // longer default wait.
    LockRetryCount = 5;
    LockDelay = 1;
    Options = {4096, 8, 367, 4};
  }
};

TEST(DiskDatabaseTest, CreateAndAskAboutAFile) {
  kwtest::ScopedTempFolder dir;
  TestSession s(dir.File("show.vlt"));
  TestDatabase db;
  EXPECT_FALSE(db.IsPasswordValid(&s));  // no file: nothing confirmed
  EXPECT_FALSE(db.IsDatabaseFile(&s));
  db.CreateDatabase(&s);
  EXPECT_FALSE(db.IsOpen());
  // Page 0 starts after the header, its two-byte tail size and the tail, 298 bytes in all, so six
  // pages end at 298 + 24576 = 24874.
  EXPECT_EQ(ReadAll(s.DatabaseFileName).size(), 298u + 6u * 4096u);
  EXPECT_DOUBLE_EQ(db.GetFormatVersion(&s), 4.97);
  EXPECT_EQ(db.GetPageCount(&s), 6);
  EXPECT_FALSE(db.IsEncrypted(&s));
  EXPECT_TRUE(db.IsPasswordValid(&s));
  EXPECT_TRUE(db.IsDatabaseFile(&s));

  TestSession e(dir.File("secret.vlt"));
  e.CryptoInfo.CryptoAlgorithm = 3;
  e.CryptoInfo.Password = "Zwerg";
  db.CreateDatabase(&e);
  EXPECT_TRUE(db.IsEncrypted(&e));
  EXPECT_TRUE(db.IsKeyFromPassword(&e));
  EXPECT_TRUE(db.IsPasswordValid(&e));
  // The key check block in the header was built from the first password, so this one fails against
  // it and the answer is false, not an error.
  e.CryptoInfo.Password = "Riese";
  EXPECT_FALSE(db.IsPasswordValid(&e));
}

TEST(DiskDatabaseTest, SessionsTakeSlotsAcrossProcessesAndTheLastOneCloses) {
  kwtest::ScopedTempFolder dir;
  TestSession creator(dir.File("db.vlt"));
  creator.Options.MaxSessionCount = 3;
  TestDatabase db;
  db.CreateDatabase(&creator);

  TestSession a(creator.DatabaseFileName), b(creator.DatabaseFileName), c(creator.DatabaseFileName);
  db.ConnectSession(&a);
  db.ConnectSession(&b);
  EXPECT_EQ(a.SessionID, 0);
  EXPECT_EQ(b.SessionID, 1);
  // The session was built with other options; the 3 comes from the file.
  EXPECT_EQ(a.Options.MaxSessionCount, 3);
  Pipe to_child, to_parent;
  const pid_t child = StartChild([&] {
    TestSession other(creator.DatabaseFileName);
    TestDatabase other_db;
    other_db.ConnectSession(&other);
    if (other.SessionID != 2) return 1;
    // The child keeps slot 2 until the parent answers, so all three slots are taken when c tries
    // to connect.
    to_parent.Send('c');
    to_child.Receive();
    other_db.DisconnectSession(&other);
    return 0;
  });
  ASSERT_EQ(to_parent.Receive(), 'c');
  EXPECT_ENGINE_ERROR(db.ConnectSession(&c), 10842);
  EXPECT_EQ(c.SessionID, -1);
  to_child.Send('q');
  EXPECT_EQ(WaitChild(child), 0);
  db.ConnectSession(&c);
  EXPECT_EQ(c.SessionID, 2);

  std::vector<std::string> names;
  db.GetTableNames(names);
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(db.TableExists("AUSKOPF"));
  EXPECT_FALSE(db.LockTable("AUSKOPF", a.SessionID, nullptr, ltIS));  // not in the table list

  db.DisconnectSession(&a);
  db.DisconnectSession(&b);
  EXPECT_TRUE(db.IsOpen());
  db.DisconnectSession(&c);
  EXPECT_FALSE(db.IsOpen());
  db.ConnectSession(&a);  // opens again
  EXPECT_EQ(a.SessionID, 0);
  db.DisconnectSession(&a);
}

TEST(DiskDatabaseTest, AFailedSlotReleaseStillClosesTheFile) {
  kwtest::ScopedTempFolder dir;
  TestSession s(dir.File("db.vlt"));
  TestDatabase db;
  db.CreateDatabase(&s);
  db.ConnectSession(&s);
  s.SessionID = 5;  // a slot this session never held
  EXPECT_ENGINE_ERROR(db.DisconnectSession(&s), 20095);
  EXPECT_FALSE(db.IsOpen());
}

TEST(DiskDatabaseTest, AppendedDatabaseRoundTrip) {
  kwtest::ScopedTempFolder dir;
  TestSession s(dir.File("db.vlt"));
  TestDatabase db;
  db.CreateDatabase(&s);
  const std::string host = dir.File("host.bin");
  // The signature lies past the first search window of 65535 bytes, at 34465 in the second, and
  // filler bytes of 7 cannot match it.
  WriteAll(host, std::vector<std::uint8_t>(100000, 7));
  db.AppendToFile(&s, host, dir.File("bundle.bin"));
  TestSession bundled(dir.File("bundle.bin"));
  EXPECT_TRUE(db.IsDatabaseFile(&bundled));
  db.ConnectSession(&bundled);
  EXPECT_EQ(db.DiskPageManager()->HeaderOffset(), 100000);
  db.DisconnectSession(&bundled);
  db.RemoveFromFile(&bundled);
  EXPECT_EQ(ReadAll(dir.File("bundle.bin")), std::vector<std::uint8_t>(100000, 7));
  // Removal cuts the file at the header's offset, which here is 0 and would empty it, so it is
  // refused.
  EXPECT_ENGINE_ERROR(db.RemoveFromFile(&s), 10992);  // a plain database file stays
}

}  // namespace
}  // namespace krb
