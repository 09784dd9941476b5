#include "engine/disk/table_locks.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "engine/disk/disk_page_manager.h"
#include "engine/disk/disk_test_util.h"
#include "engine/disk/internal_file.h"
#include "engine/disk/system_files.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace disktest;

using disktest::kFastRetry;
constexpr TKRBRetryParams kTinyWait{3, 1};  // a refused lock answers after about 3 ms
const char* const kTable = "AUSPOS";
constexpr std::uint8_t kTypes[] = {ltIS, ltS, ltIRW, ltRW, ltX};
const char* TypeName(std::uint8_t t) {
  switch (t) {
    case ltIS: return "IS";
    case ltS: return "S";
    case ltIRW: return "IRW";
    case ltRW: return "RW";
    default: return "X";
  }
}

// May the row's type be granted while another session holds the column's type?
//                                       held:  IS     S      IRW    RW     X
constexpr bool kGranted[5][5] = {/* IS  */ {true, true, true, true, false},
                                 /* S   */ {true, true, true, false, false},
                                 /* IRW */ {true, true, false, false, false},
                                 /* RW  */ {true, false, false, false, false},
                                 /* X   */ {false, false, false, false, false}};
bool Expected(std::uint8_t requested, std::uint8_t held) {
  auto index = [](std::uint8_t t) { return t == ltX ? 4 : t; };
  return kGranted[index(requested)][index(held)];
}

class TableLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("locks.vlt");
    TKRBDiskPageManager pm(kFastRetry);
    pm.CreateDatabaseFile(path_, 8, 4096);
    CreateDatabaseSystemFiles(pm, 8);
    TKRBTableLocksFile file(pm, kFastRetry);
    entry_.SetName(kTable);
    entry_.SetTableID(1);
    entry_.SetLocksPage(file.CreateFile(8, 1));
    pm.CloseDatabaseFile();
    pm_ = Open();
  }
  std::unique_ptr<TKRBDiskPageManager> Open() const {
    auto pm = std::make_unique<TKRBDiskPageManager>(kFastRetry);
    bool ro = false;
    pm->OpenDatabaseFile(path_, false, false, ro);
    return pm;
  }
  // In a child process: takes `type` for `slot` through a locks manager of its own on `pm`, says
  // `taken` and holds the lock until the parent says it may go.
  static int HoldLock(TKRBDiskPageManager& pm, const TKRBTableListEntry& entry, TKRBRetryParams retry,
                      std::uint8_t type, std::int32_t slot, char taken, Pipe& to_parent, Pipe& to_child) {
    TKRBTableLocksManager cm(pm, false, retry);
    if (!cm.LockTable(entry, kTable, nullptr, type, slot)) return 1;
    to_parent.Send(taken);
    to_child.Receive();
    cm.UnlockTable(kTable, slot, nullptr);
    cm.Destroy();
    return 0;
  }
  kwtest::ScopedTempFolder dir_;
  std::string path_;
  TKRBTableListEntry entry_;
  std::unique_ptr<TKRBDiskPageManager> pm_;
};

TEST_F(TableLocksTest, CompatibilityMatrixInOneProcess) {
  TKRBTableLocksManager m(*pm_, false, kTinyWait);
  for (std::uint8_t held : kTypes) {
    for (std::uint8_t requested : kTypes) {
      ASSERT_TRUE(m.LockTable(entry_, kTable, nullptr, held, 1));
      EXPECT_EQ(m.LockTable(entry_, kTable, nullptr, requested, 2), Expected(requested, held))
          << TypeName(requested) << " while another session holds " << TypeName(held);
      m.UnlockTable(kTable, 2, nullptr);
      m.UnlockTable(kTable, 1, nullptr);
    }
  }
  m.Destroy();
}

TEST_F(TableLocksTest, CompatibilityMatrixAcrossProcesses) {
  for (std::uint8_t held : kTypes) {
    Pipe to_child, to_parent;
    const pid_t child = StartChild([&] {
      auto pm = Open();
      return HoldLock(*pm, entry_, kFastRetry, held, 1, 'h', to_parent, to_child);
    });
    ASSERT_EQ(to_parent.Receive(), 'h');
    TKRBTableLocksManager m(*pm_, false, kTinyWait);
    for (std::uint8_t requested : kTypes) {
      EXPECT_EQ(m.LockTable(entry_, kTable, nullptr, requested, 0), Expected(requested, held))
          << TypeName(requested) << " while another process holds " << TypeName(held);
      m.UnlockTable(kTable, 0, nullptr);
    }
    to_child.Send('q');
    EXPECT_EQ(WaitChild(child), 0);
    m.Destroy();
  }
}

TEST_F(TableLocksTest, ExclusiveAcrossProcessesSeesEveryKindOfLock) {
  Pipe to_child, to_parent;
  const pid_t child = StartChild([&] {
    auto pm = Open();
    TKRBTableLocksManager m(*pm, false, kFastRetry);
    if (!m.LockTable(entry_, kTable, nullptr, ltIRW, 3)) return 1;  // a transaction: IRW without IS
    if (!m.LockRecord(kTable, 3, {7, 2})) return 2;
    to_parent.Send('1');
    to_child.Receive();
    m.UnlockLockType(kTable, 3, false, nullptr, ltIRW);  // only the record lock is left
    to_parent.Send('2');
    to_child.Receive();
    m.UnlockRecord(kTable, 3, {7, 2});
    to_parent.Send('3');
    to_child.Receive();
    return 0;
  });
  TKRBTableLocksManager m(*pm_, false, kTinyWait);
  ASSERT_EQ(to_parent.Receive(), '1');
  EXPECT_FALSE(m.LockTable(entry_, kTable, nullptr, ltX, 0));
  to_child.Send('n');
  ASSERT_EQ(to_parent.Receive(), '2');
  EXPECT_FALSE(m.LockTable(entry_, kTable, nullptr, ltX, 0));
  to_child.Send('n');
  ASSERT_EQ(to_parent.Receive(), '3');
  EXPECT_TRUE(m.LockTable(entry_, kTable, nullptr, ltX, 0));
  m.UnlockTable(kTable, 0, nullptr);
  to_child.Send('q');
  EXPECT_EQ(WaitChild(child), 0);
  m.Destroy();
}

// S taken while the session holds IRW or RW is counted in memory only; other processes must be
// refused what S refuses all the same, also once the covering lock goes before the S.
TEST_F(TableLocksTest, SharedLockUnderIntentOrWriteLockKeepsOtherProcessesOut) {
  Pipe to_child, to_parent;
  // The child answers each 'p' with the types another process is granted now, as letters. It
  // opens the file before this process locks anything: the two never use the file at once, so
  // the open's short lock wait cannot run out on a busy machine.
  const pid_t child = StartChild([&] {
    auto pm = Open();
    TKRBTableLocksManager m(*pm, false, kTinyWait);
    to_parent.Send('r');
    while (to_child.Receive() == 'p') {
      char granted = '@';
      for (std::uint8_t t : {ltS, ltIRW, ltRW, ltX}) {
        if (!m.LockTable(entry_, kTable, nullptr, t, 5)) continue;
        granted = static_cast<char>(granted | (1 << t));
        m.UnlockTable(kTable, 5, nullptr);
      }
      to_parent.Send(granted);
    }
    m.Destroy();
    return 0;
  });
  auto others = [&] {
    to_child.Send('p');
    const char granted = to_parent.Receive();
    std::string text;
    for (std::uint8_t t : {ltS, ltIRW, ltRW, ltX})
      if (granted & (1 << t)) text += std::string(text.empty() ? "" : " ") + TypeName(t);
    return text;
  };
  ASSERT_EQ(to_parent.Receive(), 'r');
  TKRBTableLocksManager m(*pm_, false, kTinyWait);
  for (std::uint8_t cover : {ltIRW, ltRW}) {
    SCOPED_TRACE(TypeName(cover));
    ASSERT_TRUE(m.LockTable(entry_, kTable, nullptr, cover, 1));
    ASSERT_TRUE(m.LockTable(entry_, kTable, nullptr, ltS, 1));
    EXPECT_EQ(others(), cover == ltIRW ? "S" : "");
    ASSERT_TRUE(m.UnlockLockType(kTable, 1, false, nullptr, cover));
    EXPECT_EQ(others(), "S IRW");  // the S went into the file before the covering lock left it
    ASSERT_TRUE(m.UnlockLockType(kTable, 1, false, nullptr, ltS));
    EXPECT_EQ(others(), "S IRW RW X");
    // The usual order: the read ends inside the covering lock.
    ASSERT_TRUE(m.LockTable(entry_, kTable, nullptr, cover, 1));
    ASSERT_TRUE(m.LockTable(entry_, kTable, nullptr, ltS, 1));
    ASSERT_TRUE(m.UnlockLockType(kTable, 1, false, nullptr, ltS));
    EXPECT_EQ(others(), cover == ltIRW ? "S" : "");
    ASSERT_TRUE(m.UnlockLockType(kTable, 1, false, nullptr, cover));
    EXPECT_EQ(others(), "S IRW RW X");
  }
  to_child.Send('q');
  EXPECT_EQ(WaitChild(child), 0);
  m.Destroy();
}

// S takes no guard: it sets its byte, then looks. Another process's request that has made its
// look under the guard but not yet set its own byte refuses it, and the refused S leaves no byte
// behind for that request to find.
TEST_F(TableLocksTest, SharedLockYieldsToARequestUnderWayAndLeavesNoByte) {
  TKRBTableLocksManager m(*pm_, false, kTinyWait);
  ASSERT_TRUE(m.LockTable(entry_, kTable, nullptr, ltIS, 0));  // the locks file is open here
  Pipe to_child, to_parent;
  const pid_t child = StartChild([&] {
    auto pm = Open();
    TKRBInternalLockedDBFile guard(*pm, PageTypeIDTableLocks);
    if (!guard.OpenLockedFile(entry_.LocksPage(), 1000) || !guard.LockFile(true)) return 1;
    to_parent.Send('g');
    to_child.Receive();
    guard.UnlockFile(true);
    return HoldLock(*pm, entry_, kTinyWait, ltRW, 3, 'w', to_parent, to_child);
  });
  ASSERT_EQ(to_parent.Receive(), 'g');
  EXPECT_FALSE(m.LockTable(entry_, kTable, nullptr, ltS, 1));
  to_child.Send('n');
  ASSERT_EQ(to_parent.Receive(), 'w');
  EXPECT_FALSE(m.LockTable(entry_, kTable, nullptr, ltS, 1));
  to_child.Send('q');
  EXPECT_EQ(WaitChild(child), 0);
  EXPECT_TRUE(m.LockTable(entry_, kTable, nullptr, ltS, 1));
  m.RemoveSessionLocks(1);
  m.RemoveSessionLocks(0);
  m.Destroy();
}

// The manager keeps a table's locks file open while no session holds a lock. When the table
// entry names another locks file by then (the table was dropped and made again), the next lock
// goes through the new file, where another process's X refuses it.
TEST_F(TableLocksTest, AKeptLocksFileIsLeftForTheOneTheTableNamesNow) {
  TKRBTableLocksManager m(*pm_, false, kTinyWait);
  ASSERT_TRUE(m.LockTable(entry_, kTable, nullptr, ltIS, 0));
  m.UnlockTable(kTable, 0, nullptr);
  EXPECT_TRUE(m.HasLocksFile(kTable));
  TKRBTableListEntry remade = entry_;
  remade.SetLocksPage(TKRBTableLocksFile(*pm_, kFastRetry).CreateFile(8, entry_.TableID()));
  Pipe to_child, to_parent;
  const pid_t child = StartChild([&] {
    auto pm = Open();
    return HoldLock(*pm, remade, kFastRetry, ltX, 4, 'x', to_parent, to_child);
  });
  ASSERT_EQ(to_parent.Receive(), 'x');
  EXPECT_FALSE(m.LockTable(remade, kTable, nullptr, ltIS, 0));
  to_child.Send('q');
  EXPECT_EQ(WaitChild(child), 0);
  EXPECT_TRUE(m.LockTable(remade, kTable, nullptr, ltIS, 0));
  m.UnlockTable(kTable, 0, nullptr);
  m.Destroy();
}

TEST_F(TableLocksTest, AKilledProcessReleasesItsLocks) {
  Pipe to_parent;
  const pid_t child = StartChild([&] {
    auto pm = Open();
    TKRBTableLocksManager m(*pm, false, kFastRetry);
    if (!m.LockTable(entry_, kTable, nullptr, ltX, 2)) return 1;
    to_parent.Send('x');
    for (;;) ::pause();
  });
  ASSERT_EQ(to_parent.Receive(), 'x');
  TKRBTableLocksManager m(*pm_, false, kTinyWait);
  EXPECT_FALSE(m.LockTable(entry_, kTable, nullptr, ltIS, 0));
  ::kill(child, SIGKILL);
  WaitChild(child);
  EXPECT_TRUE(m.LockTable(entry_, kTable, nullptr, ltRW, 0));
  m.UnlockTable(kTable, 0, nullptr);
  m.Destroy();
}

// A waiting request sleeps outside the manager's mutex: another thread can release meanwhile.
TEST_F(TableLocksTest, AWaitEndsWhenTheLockIsReleasedOrTheWaitRunsOut) {
  TKRBTableLocksManager m(*pm_, false, {2000, 1});
  ASSERT_TRUE(m.LockTable(entry_, kTable, nullptr, ltIS, 1));
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    m.UnlockTable(kTable, 1, nullptr);
  });
  EXPECT_TRUE(m.LockTable(entry_, kTable, nullptr, ltX, 2));
  releaser.join();
  m.UnlockTable(kTable, 2, nullptr);

  TKRBTableLocksManager short_wait(*pm_, false, {40, 1});
  ASSERT_TRUE(short_wait.LockTable(entry_, kTable, nullptr, ltS, 1));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(short_wait.LockTable(entry_, kTable, nullptr, ltRW, 2));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));  // the clock ticks coarsely
  short_wait.UnlockTable(kTable, 1, nullptr);
  short_wait.Destroy();
  m.Destroy();
}

TEST_F(TableLocksTest, RecordLocksInAndAcrossProcesses) {
  TKRBTableLocksManager m(*pm_, false, kTinyWait);
  ASSERT_TRUE(m.LockTable(entry_, kTable, nullptr, ltIS, 1));
  ASSERT_TRUE(m.LockTable(entry_, kTable, nullptr, ltIS, 2));
  EXPECT_TRUE(m.LockRecord(kTable, 1, {10, 3}));
  EXPECT_FALSE(m.LockRecord(kTable, 2, {10, 3}));
  EXPECT_ENGINE_ERROR(m.LockRecord(kTable, 1, {10, 3}), 10767);
  EXPECT_TRUE(m.IsRecordLocked(kTable, 2, {10, 3}));
  EXPECT_TRUE(m.LockRecord(kTable, 2, {10, 4}));
  Pipe to_child, to_parent;
  const pid_t child = StartChild([&] {
    auto pm = Open();
    TKRBTableLocksManager cm(*pm, false, kTinyWait);
    if (!cm.LockTable(entry_, kTable, nullptr, ltIS, 5)) return 1;
    if (cm.LockRecord(kTable, 5, {10, 3})) return 2;  // held by the parent's session 1
    if (!cm.IsRecordLocked(kTable, 5, {10, 4})) return 3;
    if (!cm.LockRecord(kTable, 5, {10, 5})) return 4;
    to_parent.Send('r');
    to_child.Receive();
    cm.RemoveSessionLocks(5);
    cm.Destroy();
    return 0;
  });
  ASSERT_EQ(to_parent.Receive(), 'r');
  EXPECT_TRUE(m.UnlockRecord(kTable, 1, {10, 3}));
  EXPECT_TRUE(m.IsRecordLocked(kTable, 1, {10, 5}));
  EXPECT_FALSE(m.LockRecord(kTable, 1, {10, 5}));
  to_child.Send('q');
  EXPECT_EQ(WaitChild(child), 0);
  EXPECT_TRUE(m.LockRecord(kTable, 1, {10, 5}));
  m.RemoveSessionLocks(1);
  m.RemoveSessionLocks(2);
  m.Destroy();
}

TEST_F(TableLocksTest, CountsTypesAndTheExclusiveFile) {
  TKRBTableLocksManager m(*pm_, false, kTinyWait);
  TKRBLockCounters mine;
  ASSERT_TRUE(m.LockTable(entry_, kTable, &mine, ltS, 1));
  ASSERT_TRUE(m.LockTable(entry_, kTable, &mine, ltS, 1));
  EXPECT_EQ(mine.S, 2);
  EXPECT_TRUE(m.UnlockLockType(kTable, 1, false, nullptr, ltS));
  EXPECT_FALSE(m.LockTable(entry_, kTable, nullptr, ltRW, 2));  // one S still held
  EXPECT_TRUE(m.UnlockLockType(kTable, 1, false, nullptr, ltS));
  EXPECT_TRUE(m.LockTable(entry_, kTable, nullptr, ltIS, 1));
  EXPECT_ENGINE_ERROR(m.UnlockLockType(kTable, 1, false, nullptr, ltRW), 10757);
  EXPECT_NE(kwtest::EngineErrorCode([&] { m.LockTable(entry_, kTable, nullptr, 4, 1); }), 0);
  EXPECT_NE(kwtest::EngineErrorCode([&] { m.UnlockLockType(kTable, 1, false, nullptr, 4); }), 0);
  std::vector<TKRBTableLockEntry> held;
  m.GetSessionTableLocks(1, held);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].Counters.IS, 1);
  EXPECT_ENGINE_ERROR(m.Destroy(), 10811);

  TKRBTableLocksManager exclusive(*pm_, true, kTinyWait);
  EXPECT_EQ(exclusive.SecondDelay(), 0u);
  ASSERT_TRUE(exclusive.LockTable(entry_, kTable, nullptr, ltRW, 1));
  EXPECT_FALSE(exclusive.HasLocksFile(kTable));
  exclusive.RemoveSessionLocks(1);
  exclusive.Destroy();
}

}  // namespace
}  // namespace krb
