/*
 * Checks the re-entrant reader/writer lock, largely with real threads, through State(): 0 when
 * free, -1 while a thread holds it for writing, otherwise the number of reading threads. Threads
 * capture locals by reference, so they are joined before the locals go out of scope. Where a
 * thread must stay blocked, the test sleeps 20 ms and looks at an atomic flag; where it must get
 * through, a join or a bounded poll waits for it.
 */
#include "engine/foundation/rw_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using Lock = TKRBReadWriteThreadSyncByCriticalSections;
using namespace std::chrono_literals;

// Waits (bounded) until `condition` holds; the lock's own state is the signal, not a timer.
template <typename F>
bool Eventually(F condition) {
  // With a sleep of at least 1 ms per round, the condition gets about five seconds before the poll
  // gives up and returns false.
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(ReadWriteLock, OneThreadNestsReadsAndUpgrades) {
  Lock lock;
  struct Step {
    char op;  // r = BeginRead, w = BeginWrite, e = EndReadWrite
    // Nested reads of one thread leave the state at 1, since it counts threads and not levels. The
    // upgrade turns it to -1, and ending the write level does not downgrade: it stays -1 until the
    // third end, which matches the first BeginRead.
    std::int32_t state;
  } steps[] = {{'r', 1}, {'r', 1}, {'w', -1}, {'e', -1}, {'e', -1}, {'e', 0}};
  for (const auto& s : steps) {
    if (s.op == 'r') lock.BeginRead();
    else if (s.op == 'w') lock.BeginWrite();
    else lock.EndReadWrite();
    EXPECT_EQ(lock.State(), s.state) << s.op;
  }
  EXPECT_EQ(lock.HolderCount(), 0);
}

TEST(ReadWriteLock, WriterWaitsForReadersAndReadersShare) {
  Lock lock;
  lock.BeginRead();  // thread A (this thread)
  std::atomic<bool> writer_in{false};
  std::thread writer([&] {
    lock.BeginWrite();
    writer_in = true;
    lock.EndReadWrite();
  });
  std::thread reader([&] {
    lock.BeginRead();
    EXPECT_EQ(lock.State(), 2);
    lock.EndReadWrite();
  });
  // The reader can finish only if it shares the lock with this thread's read hold; otherwise this
  // join would hang.
  reader.join();
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(writer_in);
  lock.BeginRead();
  lock.EndReadWrite();
  EXPECT_FALSE(writer_in);  // still one level held
  lock.EndReadWrite();
  writer.join();
  EXPECT_TRUE(writer_in);
  EXPECT_EQ(lock.State(), 0);
}

TEST(ReadWriteLock, ReaderWaitsForTheWritersOutermostEnd) {
  Lock lock;
  lock.BeginWrite();
  lock.BeginRead();
  std::atomic<bool> reader_in{false};
  std::thread reader([&] {
    lock.BeginRead();
    reader_in = true;
    lock.EndReadWrite();
  });
  // Ends the nested read level; the write level below it still holds the lock, so the state stays
  // -1.
  lock.EndReadWrite();
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(reader_in);
  EXPECT_EQ(lock.State(), -1);
  lock.EndReadWrite();
  reader.join();
  EXPECT_TRUE(reader_in);
}

TEST(ReadWriteLock, SecondUpgradingReaderIsRefusedInsteadOfDeadlocking) {
  Lock lock;
  lock.BeginRead();  // reader B (this thread)
  std::promise<void> a_reads;
  std::atomic<bool> a_writes{false};
  std::thread a([&] {
    lock.BeginRead();
    a_reads.set_value();
    lock.BeginWrite();  // waits for B to leave
    a_writes = true;
    lock.EndReadWrite();
    lock.EndReadWrite();
  });
  a_reads.get_future().wait();
  // Thread A must be registered as the waiting upgrader first. Were this thread to call BeginWrite
  // earlier, it could become the waiter itself and block.
  ASSERT_TRUE(Eventually([&] { return lock.UpgradeWaiters() == 1; }));
  EXPECT_ENGINE_ERROR(lock.BeginWrite(), 11637);
  // The refused upgrade costs neither thread its read hold, so both are still counted.
  EXPECT_EQ(lock.State(), 2);
  EXPECT_FALSE(a_writes);
  lock.EndReadWrite();  // B gives up its read lock: A is upgraded
  a.join();
  EXPECT_TRUE(a_writes);
  EXPECT_EQ(lock.State(), 0);
}

TEST(ReadWriteLock, WritersExcludeEveryoneUnderLoad) {
  Lock lock;
  std::atomic<int> readers{0};
  std::atomic<int> writers{0};
  std::atomic<bool> violated{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // One round in five writes, 400 per thread, and adding t staggers them: thread 0 writes at
        // i = 0, 5, 10, thread 1 at i = 4, 9, 14.
        bool write = (i + t) % 5 == 0;
        TKRBLockGuard guard(lock, write);
        if (write) {
          // A writer and a reader both raise their own counter before reading the other's, so two
          // that get in together cannot both read zero.
          if (writers.fetch_add(1) != 0 || readers.load() != 0) violated = true;
          writers.fetch_sub(1);
        } else {
          readers.fetch_add(1);
          if (writers.load() != 0) violated = true;
          readers.fetch_sub(1);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(violated);
  EXPECT_EQ(lock.State(), 0);
  EXPECT_EQ(lock.HolderCount(), 0);
}

TEST(ReadWriteLock, EndWithoutBeginRaisesAndChangesNothing) {
  Lock lock;
  std::thread other([&] { lock.BeginRead(); });
  other.join();  // the other thread's hold stays (it ended without releasing)
  try {
    lock.EndReadWrite();
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 11638);
    // The item number between the two checked pieces of text is left open; the item count of 1 is
    // the other thread's hold.
    EXPECT_NE(e.Message().find("Invalid item number - ItemNo = "), std::string::npos);
    EXPECT_NE(e.Message().find(", ItemCount = 1 - Native error: 11638"), std::string::npos);
  }
  EXPECT_EQ(lock.State(), 1);
  EXPECT_EQ(lock.HolderCount(), 1);
}

TEST(ReadWriteLock, OwnerAndSingleSectionVariant) {
  Lock lock;
  lock.SetOwner(nullptr);
  EXPECT_EQ(lock.OwnerClassName(), "NULL Pointer");
  lock.SetOwner(&lock);
  EXPECT_EQ(lock.OwnerClassName(), "TKRBReadWriteThreadSyncByCriticalSections");

  TKRBReadWriteThreadSyncBySingleCriticalSection single;
  single.BeginRead();
  single.BeginWrite();  // re-entrant for the same thread
  std::atomic<bool> other_in{false};
  std::thread other([&] {
    single.BeginRead();  // two readers exclude each other
    other_in = true;
    single.EndReadWrite();
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(other_in);
  // One end for each begin above: the other thread gets in after the second, not the first.
  single.EndReadWrite();
  single.EndReadWrite();
  other.join();
  EXPECT_TRUE(other_in);
}

}  // namespace
}  // namespace krb
