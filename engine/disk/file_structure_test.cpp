#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/disk/disk_page_manager.h"
#include "engine/disk/disk_test_util.h"
#include "engine/testing/fault_injection.h"
#include "engine/disk/free_space_manager.h"

namespace krb {
namespace {

using namespace disktest;

using disktest::kFastRetry;
constexpr std::int64_t kWriteCountBase = std::int64_t{1} << 40;

class FileStructureTest : public ::testing::Test {
 protected:
  // A database file of 512-byte pages with pages 3 .. last handed out.
  std::string CreateWithPages(const std::string& name, std::int32_t last) {
    const std::string path = dir_.File(name);
    TKRBDiskPageManager m(kFastRetry);
    m.CreateDatabaseFile(path, 8, 512);
    for (std::int32_t page = 0; page < last;) page = m.AllocatePageNo();
    m.CloseDatabaseFile();
    return path;
  }
  static std::unique_ptr<TKRBDiskPageManager> Open(const std::string& path, rtl::FileEnv* fs = nullptr) {
    auto m = std::make_unique<TKRBDiskPageManager>(kFastRetry, fs);
    bool read_only = false;
    m->OpenDatabaseFile(path, true, false, read_only);
    return m;
  }
  kwtest::ScopedTempFolder dir_;
};

// A power loss right after a file was created keeps it: its bytes and its name in the folder
// were synced before the creation returned.
TEST_F(FileStructureTest, ACreatedFileSurvivesAPowerLossRightAfterTheCreation) {
  const std::string path = dir_.File("fresh.kdb");
  TKRBChildOutcome outcome = RunInChildProcess([&](const TKRBReportFunction&) {
    TKRBFaultInjectionFileSystem fs;
    TKRBDiskPageManager m(kFastRetry, &fs);
    m.CreateDatabaseFile(path, 8, 512);
    fs.Arm(TKRBFault::kPowerLoss, 1);
    m.AllocatePageNo();
  });
  ASSERT_TRUE(outcome.Faulted) << outcome.Failure;
  auto m = Open(path);
  EXPECT_EQ(m->GetPageCount(), 3);
  EXPECT_EQ(m->AllocatePageNo(), 3);
}

TEST_F(FileStructureTest, LargeFilesGrowAheadWithFewSyncsAndSmallOnesPageByPage) {
  const std::string path = CreateWithPages("ahead.kdb", 999);
  TKRBFaultInjectionFileSystem fs;
  auto m = Open(path, &fs);
  const std::int64_t syncs = fs.SyncCount();
  for (std::int32_t expected = 1000; expected < 2000; ++expected) ASSERT_EQ(m->AllocatePageNo(), expected);
  // Each growth syncs once; growing by an eighth of the file, 1000 pages take a handful.
  EXPECT_LE(fs.SyncCount() - syncs, 8);
  EXPECT_GE(m->GetPageCount(), 2000);
  EXPECT_EQ(m->GetFreePageCount(), m->GetPageCount() - 2000);
  EXPECT_EQ(ReadAll(path).size(), 298u + static_cast<std::size_t>(m->GetPageCount()) * 512u);
  // Freeing a few pages at the end keeps the slack; freeing more than a growth would add gives
  // the free pages at the end back.
  const std::int32_t grown = m->GetPageCount();
  m->FreePage(1999);
  EXPECT_EQ(m->GetPageCount(), grown);
  for (std::int32_t page = 1998; page >= 1500; --page) m->FreePage(page);
  EXPECT_GE(m->GetPageCount(), 1500);
  EXPECT_LE(m->GetPageCount(), 1500 + TKRBDatabaseFreeSpaceManager::GrowthStep(1500));
  EXPECT_EQ(m->GetFreePageCount(), m->GetPageCount() - 1500);
  EXPECT_EQ(ReadAll(path).size(), 298u + static_cast<std::size_t>(m->GetPageCount()) * 512u);

  const std::string small = CreateWithPages("small.kdb", 40);
  auto s = Open(small);
  EXPECT_EQ(s->GetPageCount(), 41);
  EXPECT_EQ(s->GetFreePageCount(), 0);
}

// A big transaction takes its pages in runs (disk_page_manager.h); a growth that one run needs
// adds at least the rest of the run, so a small file does not grow (and sync) page by page
// under it. What is not handed out goes back when the run ends, and a small file is cut back
// to its used pages.
TEST_F(FileStructureTest, RunsOfAllocationsGrowASmallFileInFewSyncs) {
  const std::string path = CreateWithPages("runs.kdb", 3);
  TKRBFaultInjectionFileSystem fs;
  auto m = Open(path, &fs);
  const std::int64_t syncs = fs.SyncCount();
  for (std::int32_t expected = 4; expected < 104; ++expected) ASSERT_EQ(m->AllocatePageNo(), expected);
  EXPECT_LE(fs.SyncCount() - syncs, 24);  // 16 single allocations, then runs
  m->CloseDatabaseFile();
  m = Open(path);
  EXPECT_GE(m->GetPageCount(), 104);
  EXPECT_LE(m->GetPageCount(), 104 + TKRBDatabaseFreeSpaceManager::GrowthStep(104));
  EXPECT_EQ(m->GetFreePageCount(), m->GetPageCount() - 104);
  EXPECT_EQ(ReadAll(path).size(), 298u + static_cast<std::size_t>(m->GetPageCount()) * 512u);

  const std::string small = CreateWithPages("small-runs.kdb", 40);
  EXPECT_EQ(Open(small)->GetPageCount(), 41);
}

// A child allocates pages across several growths ahead and is ended at every write; the file
// always opens, its maps stay usable, and after a crash no page that the child was handed out
// is handed out again.
TEST_F(FileStructureTest, GrowingAheadSurvivesCrashAndPowerLossAtEveryWrite) {
  const std::string base = CreateWithPages("base.kdb", 70);
  const std::vector<std::uint8_t> base_bytes = ReadAll(base);
  const std::string path = dir_.File("crash.kdb");
  // Pages 71 and 80 grow ahead for single allocations; from the 17th on the allocations come in
  // runs, whose growths add at least the rest of the run.
  constexpr int kAllocations = 40;
  auto workload = [&](TKRBFault fault, std::int64_t at, const TKRBReportFunction& report) {
    TKRBFaultInjectionFileSystem fs;
    auto m = Open(path, &fs);
    if (fault != TKRBFault::kNone) fs.Arm(fault, at);
    for (int i = 0; i < kAllocations; ++i) report(m->AllocatePageNo());
    report(kWriteCountBase + fs.WriteCount());
  };
  WriteAll(path, base_bytes);
  TKRBChildOutcome dry = RunInChildProcess([&](const TKRBReportFunction& r) { workload(TKRBFault::kNone, 0, r); });
  ASSERT_TRUE(dry.Completed) << dry.Failure;
  const std::int64_t writes = dry.Reports.back() - kWriteCountBase;
  ASSERT_GT(writes, 50);
  for (TKRBFault fault : {TKRBFault::kCrash, TKRBFault::kPowerLoss, TKRBFault::kPartialPowerLoss}) {
    for (std::int64_t k = 1; k <= writes; ++k) {
      WriteAll(path, base_bytes);
      TKRBChildOutcome outcome = RunInChildProcess([&](const TKRBReportFunction& r) { workload(fault, k, r); });
      const std::string at = "fault " + std::to_string(static_cast<int>(fault)) + " at write " + std::to_string(k);
      ASSERT_TRUE(outcome.Faulted) << at << ": " << outcome.Failure;
      try {
        auto m = Open(path);
        const std::int32_t count = m->GetPageCount();
        ASSERT_GE(count, 71) << at;
        m->GetFreePageCount();  // reads every PFS page
        const std::set<std::int32_t> handed(outcome.Reports.begin(), outcome.Reports.end());
        std::set<std::int32_t> mine;
        for (int i = 0; i < kAllocations + 10; ++i) {
          const std::int32_t page = m->AllocatePageNo();
          ASSERT_GT(page, 70) << at;
          ASSERT_NE(page % 3776, 0) << at << ": a map page was handed out";
          // Allocations are not durable against a power loss (only commits are), so this holds
          // for a crash only.
          if (fault == TKRBFault::kCrash) {
            ASSERT_EQ(handed.count(page), 0u) << at << ": page " << page << " handed out twice";
          }
          ASSERT_TRUE(mine.insert(page).second) << at << ": page " << page << " twice";
        }
      } catch (const EKRBException& e) {
        ADD_FAILURE() << at << ": " << e.Message();
      }
    }
  }
}

}  // namespace
}  // namespace krb
