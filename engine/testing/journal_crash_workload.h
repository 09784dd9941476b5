// The crash workload of the journal: a small page file committed through TKRBJournal exactly as
// the disk page manager commits, and a campaign that ends a child process at every k-th write
// of that workload (crash or power loss) and checks the file afterwards. Shared by the engine
// tests (a short campaign) and bench/journal_crash_bench.cpp (a long one).
//
// The page file (all integers little-endian):
//
//   OFFSET            SIZE  MEANING
//   0                 4     magic "KRST"
//   4                 4     int32: physical page count C
//   8                 4     int32: page size P
//   12                52    zero
//   64 + n*P          P     page n, n = 0 .. C-1
//
//   page 0 (root):    int32 logical page count L (1 <= L <= C), int64 the last committed
//                     transaction T, then zero
//   page n, 0 < n < L: int64 the transaction that wrote it, int32 n, then bytes derived from
//                     both (so every byte is checkable)
//
// Pages L .. C-1 are free (left by a shrink that a crash cut short): they leak, never count.
// Transaction t (deterministic from the seed) rewrites a few pages, and either grows the file
// (pages that did not exist are not journaled; the file is extended, the new pages written, then
// the header count) or shrinks it (after the journal is gone: header count first, then the
// truncation). Invariant checked after every fault: the file holds exactly the state after some
// transaction T that the workload may have committed -- every committed transaction wholly there
// or wholly absent, nothing committed with a flush lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/testing/fault_injection.h"
#include "engine/disk/journal.h"

namespace krb {

struct TKRBCrashWorkloadOptions {
  std::int32_t Transactions = 30;
  std::int32_t PageSize = 512;
  std::uint32_t Seed = 1;
  // Transaction t commits with a flush when t % FlushEvery == 0 (1: every commit flushes, as the
  // program commits).
  std::int32_t FlushEvery = 1;
  // After every n-th fault that leaves a journal (0: never), the recovery itself is ended by the
  // same fault at its 1st, 2nd, ... write, each time on the file the previous attempt left, until
  // a recovery completes: playback must survive its own crashes.
  std::int32_t CrashDuringRecoveryEvery = 0;
};

// Writes the page file with transaction 0 (root and three pages); no journal is involved.
void CreateCrashWorkloadFile(rtl::FileEnv& fs, const std::string& path,
                             const TKRBCrashWorkloadOptions& options);

// Runs transactions 1 .. Transactions on the file, reporting each number when its commit has
// returned.
void RunCrashWorkload(rtl::FileEnv& fs, const std::string& path, const TKRBCrashWorkloadOptions& options,
                      const TKRBReportFunction& report);

struct TKRBCrashCheck {
  bool Ok = false;
  std::int64_t Transaction = -1;  // the transaction the file holds
  std::int32_t PagesRestored = 0;
  std::string Problem;
};

// Opens the file the way the database open does (recovery first), then checks it: a readable
// header, and exactly the state after one transaction T with lowest <= T <= highest.
TKRBCrashCheck CheckCrashWorkloadFile(rtl::FileEnv& fs, const std::string& path,
                                      const TKRBCrashWorkloadOptions& options, std::int64_t lowest,
                                      std::int64_t highest);

struct TKRBCrashCampaignResult {
  std::int64_t WritesInWorkload = 0;  // write system calls of one run without a fault
  std::int64_t SyncsInWorkload = 0;
  std::int64_t CrashPoints = 0;       // children ended by their fault and checked
  std::int64_t HotJournals = 0;       // of those, how many left a sealed journal to play back
  std::int64_t RecoveryCrashPoints = 0;  // recoveries ended by a fault (CrashDuringRecovery)
  std::vector<std::string> Failures;  // every crash point whose file broke the invariant
};

// Ends a child at write k for k = first, first + step, ... up to the workload's last write (at
// most max_points children), each on a fresh file in `folder`, and checks every file.
TKRBCrashCampaignResult RunCrashCampaign(const std::string& folder, const TKRBCrashWorkloadOptions& options,
                                         TKRBFault fault, std::int64_t first = 1, std::int64_t step = 1,
                                         std::int64_t max_points = 1 << 30);

}  // namespace krb
