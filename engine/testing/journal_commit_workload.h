// The crash workload of the disk page manager's commit: pages of a real database file changed
// and committed through TKRBDiskPageManager::CommitPages (journal, writes, finish, then frees and
// trims), in a child process that a fault ends at its k-th write; the parent reopens the file
// (recovery runs) and checks that every commit is wholly there or wholly absent. Shared by the
// engine tests (a short campaign) and bench/journal_crash_bench.cpp (a long one).
//
// Content of the database (in page data areas, all integers little-endian):
//   root page:  "ROOT", int64 the last committed transaction T, int32 count N, then N entries
//               (int32 page number, int64 the transaction that last wrote the page)
//   data page:  int64 the transaction that wrote it, int32 its page number, then bytes derived
//               from both (so every byte is checkable)
// Transaction t (deterministic from t) rewrites a few data pages, sometimes allocates new ones
// and sometimes deletes one (freeing it after the commit, which may trim the file), rewrites
// the root, and commits (with a flush, unless FlushEvery says otherwise).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/page.h"
#include "engine/testing/fault_injection.h"

namespace krb {

struct TKRBCommitWorkloadOptions {
  std::int32_t Transactions = 12;
  std::int32_t PageSize = 512;
  // Transaction t commits with a flush when t % FlushEvery == 0 (1: every commit flushes, as the
  // program commits).
  std::int32_t FlushEvery = 1;
  // Pages allocated when the file is created and never touched again: with enough of them the
  // file is large enough to grow ahead (free-space manager), so commits grow it in steps.
  std::int32_t FillerPages = 0;
};

// A data page as transaction `stamp` writes it (int64 stamp, int32 page number, then bytes
// derived from both), and what is wrong with one that should hold that (an empty text: nothing).
void FillDataPage(TKRBPage& page, std::int32_t data_size, std::int64_t stamp);
std::string CheckDataPage(const std::uint8_t* data, std::int32_t data_size, std::int32_t page_no, std::int64_t stamp);

// Creates the database file with its root and four data pages (transaction 0) and answers the
// root's page number. With `side`, one more page (stamp 0) that the workload never touches, for
// another process to commit to; its number goes there.
std::int32_t CreateCommitWorkloadFile(const std::string& path, const TKRBCommitWorkloadOptions& options,
                                      std::int32_t* side = nullptr);

// Opens the file through `fs` (journal included) and runs transactions 1 .. Transactions,
// reporting each number once its commit has returned. `before_first` runs once the file is open
// (the campaign arms its fault there).
void RunCommitWorkload(rtl::FileEnv& fs, const std::string& path, std::int32_t root,
                       const TKRBCommitWorkloadOptions& options, const TKRBReportFunction& report,
                       const std::function<void()>& before_first = {});

struct TKRBCommitCheck {
  bool Ok = false;
  std::int64_t Transaction = -1;
  std::string Problem;
};

// Opens the file the way the engine does (recovery first) and checks: no journal left, the
// maps readable and able to allocate, and exactly the state after one transaction T with
// lowest <= T <= highest. With a side page (`side` >= 0): it holds stamp 0 or `side_stamp` whole
// (only `side_stamp` when `side_committed`), and no allocation hands it out.
TKRBCommitCheck CheckCommitWorkloadFile(const std::string& path, std::int32_t root, std::int64_t lowest,
                                        std::int64_t highest, std::int32_t side = -1, std::int64_t side_stamp = 0,
                                        bool side_committed = false);

struct TKRBCommitCampaignResult {
  std::int64_t WritesInWorkload = 0;
  std::int64_t CrashPoints = 0;
  std::vector<std::string> Failures;
};

// Ends a child at write k = first, first + step, ... (at most max_points children), each on a
// fresh copy of the file in `folder`, and checks every file.
TKRBCommitCampaignResult RunCommitCampaign(const std::string& folder, const TKRBCommitWorkloadOptions& options,
                                           TKRBFault fault, std::int64_t first = 1, std::int64_t step = 1,
                                           std::int64_t max_points = 1 << 30);

// The recovery that a commit runs, ended and failed: a second process opens the file and changes
// the side page; then the workload runs in a child of its own, ended by a crash at write k
// (k = first, first + step, ..., at most max_points of them); then the second process commits
// the side page, its commit playing back what the workload left, and `fault` strikes at the
// n-th write of that commit, for every n up to the writes it makes (a fault of kNone: the
// journal is held by a third process instead, for longer than the commit waits). Every file is
// checked as after the workload's crash alone, with the side page whole. CrashPoints counts the
// second process's faults.
struct TKRBCommitRecoveryCampaignResult : TKRBCommitCampaignResult {
  std::int64_t HotJournals = 0;  // workload crash points that left a journal to play back
};
TKRBCommitRecoveryCampaignResult RunCommitRecoveryCampaign(const std::string& folder,
                                                           const TKRBCommitWorkloadOptions& options, TKRBFault fault,
                                                           std::int64_t first = 1, std::int64_t step = 1,
                                                           std::int64_t max_points = 1 << 30);

}  // namespace krb
