/*
 * Tests the file handle wrapper against real files in a temporary folder: creation against a file
 * in use, the open modes with their error codes, and the byte locks with and without sharing. The
 * last test covers the retry and progress routines, which need no file.
 */
#include "engine/disk/database_file.h"

#include <gtest/gtest.h>

#include "engine/disk/disk_test_util.h"
#include "engine/testing/engine_error.h"
#include "platform/rtl/threads.h"

namespace krb {
namespace {

using namespace disktest;

TEST(DatabaseFileTest, CreateAlwaysNeverEmptiesAFileSomeoneHasOpen) {
  kwtest::ScopedTempFolder dir;
  const std::string path = dir.File("busy.vlt");
  WriteAll(path, std::vector<std::uint8_t>(500, 1));
  {
    // This handle shares reading and writing, yet the create must fail, because CreateFile itself
    // asks for the file alone.
    rtl::WinFile other(path, rtl::FileAccess::kRead, rtl::FileShare::kReadWrite, rtl::FileCreation::kOpenExisting);
    TKRBDatabaseFile file;
    EXPECT_ENGINE_ERROR(file.CreateFile(path), 30361);
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_EQ(ReadAll(path).size(), 500u);
  // With the other handle gone the same call succeeds and empties the file.
  TKRBDatabaseFile file;
  file.CreateFile(path);
  EXPECT_EQ(file.GetSize(), 0);
}

TEST(DatabaseFileTest, OpenModesReadsAndLocks) {
  kwtest::ScopedTempFolder dir;
  const std::string path = dir.File("modes.vlt");
  WriteAll(path, std::vector<std::uint8_t>(100, 2));
  TKRBDatabaseFile shared;
  std::uint8_t share = 1, access = 1;
  shared.OpenFile(path, share, access);
  EXPECT_EQ(access, 1);
  std::uint8_t buffer[20];
  // 90 + 20 reaches 110 in a file of 100 bytes; the next read, 80 + 20, ends exactly at the end
  // and is allowed.
  EXPECT_ENGINE_ERROR(shared.ReadBuffer(buffer, 10466, 90, 20), 11673);
  EXPECT_NO_THROW(shared.ReadBuffer(buffer, 10466, 80, 20));
  EXPECT_ENGINE_ERROR(shared.OpenFile(path, share, access), 30377);
  EXPECT_TRUE(shared.LockByte(1, true, 296));
  EXPECT_TRUE(shared.IsByteLocked(296));  // the same handle's lock conflicts, as on Windows
  EXPECT_TRUE(shared.UnlockByte(1, true, 296));
  EXPECT_FALSE(shared.IsByteLocked(296));

  TKRBDatabaseFile exclusive;
  std::uint8_t none = 0, rw = 1;
  EXPECT_ENGINE_ERROR(exclusive.OpenFile(path, none, rw), 30364);  // someone shares it
  shared.CloseFile();
  exclusive.OpenFile(path, none, rw);
  EXPECT_TRUE(exclusive.LockByte(1, true, 296));
  EXPECT_TRUE(exclusive.LockByte(1, true, 296));  // no sharing: no locks are taken at all
  EXPECT_FALSE(exclusive.IsByteLocked(296));
  EXPECT_NO_THROW(exclusive.ReadBuffer(buffer, 1, 0, 1));

  TKRBDatabaseFile missing;
  EXPECT_ENGINE_ERROR(missing.OpenFile(dir.File("none.vlt"), share, access), 11351);
  EXPECT_ENGINE_ERROR(missing.GetSize(), 30376);
}

TEST(DatabaseFileTest, RetryLockCountsItsAttemptsAndNeverSpins) {
  int calls = 0;
  // A delay of 0 still sleeps 1 ms after each of the three refusals.
  EXPECT_FALSE(RetryLock({3, 0}, [&] { return ++calls, false; }));
  EXPECT_EQ(calls, 3);
  EXPECT_GE(RetryDelay(0, 0, 3), 1u);
  calls = 0;
  EXPECT_TRUE(RetryLock({3, 1}, [&] { return ++calls == 2; }));
  EXPECT_EQ(calls, 2);
  // No attempts means no grant, even from a lock that would say yes.
  EXPECT_FALSE(RetryLock({0, 1}, [] { return true; }));
  EXPECT_EQ(WaitProgress(rtl::GetTickCount(), 0), 0);
  // 5000 * 255 / 1000 is 1275, which is cut to 255.
  EXPECT_EQ(WaitProgress(rtl::GetTickCount() - 5000, 1000), 255);
}

}  // namespace
}  // namespace krb
