// A process that has a database file open while another process dies in the middle of a commit:
// it plays the dead commit's journal back before it reads a page again, and it never mistakes a
// live commit's journal for a dead one.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/disk/disk_page_manager.h"
#include "engine/disk/disk_test_util.h"
#include "engine/testing/fault_injection.h"
#include "engine/disk/journal.h"
#include "engine/testing/engine_error.h"
#include "platform/rtl/win_file.h"

namespace krb {
namespace {

using namespace disktest;

constexpr TKRBRetryParams kFastRetry{5, 1};
constexpr int kPages = 4;
constexpr std::int64_t kWriteCountBase = std::int64_t{1} << 40;

class JournalLiveRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("live.kdb");
    {
      TKRBDiskPageManager m(kFastRetry);
      m.CreateDatabaseFile(path_, 8, 512);
      m.CloseDatabaseFile();
    }
    auto m = Open();
    for (int i = 0; i < kPages; ++i) {
      TKRBPagePtr page = m->NewPage(1);
      pages_.push_back(page->PageNo);
      Put(*m, page, "old");
    }
    m->CommitPages(1, true);
  }
  std::unique_ptr<TKRBDiskPageManager> Open(rtl::FileEnv* fs = nullptr) {
    auto m = std::make_unique<TKRBDiskPageManager>(kFastRetry, fs);
    bool read_only = false;
    m->OpenDatabaseFile(path_, true, false, read_only);
    return m;
  }
  static void Put(TKRBDiskPageManager& m, const TKRBPagePtr& page, const char* text) {
    std::memset(page->GetData(), 0, static_cast<std::size_t>(m.GetPageDataSize()));
    std::memcpy(page->GetData(), text, std::strlen(text) + 1);
    page->Dirty = true;
    m.ReleasePage(page);
  }
  // Every page as the manager reads it (through session `session`, so nothing is cached yet).
  std::vector<std::string> ReadPages(TKRBDiskPageManager& m, std::int32_t session) {
    std::vector<std::string> texts;
    for (std::int32_t no : pages_) {
      TKRBPagePtr page = m.GetPage(session, no);
      texts.emplace_back(reinterpret_cast<const char*>(page->GetData()));
      m.ReleasePage(page);
    }
    return texts;
  }
  // The child's commit: every page rewritten, committed with a flush.
  void CommitNew(TKRBFault fault, std::int64_t at, const TKRBReportFunction& report) {
    TKRBFaultInjectionFileSystem fs;
    auto m = Open(&fs);
    for (std::int32_t no : pages_) Put(*m, m->GetPage(1, no), "new");
    if (fault != TKRBFault::kNone) fs.Arm(fault, at);
    const std::int64_t before = fs.WriteCount();
    m->CommitPages(1, true);
    report(kWriteCountBase + fs.WriteCount() - before);
  }

  kwtest::ScopedTempFolder dir_;
  std::string path_;
  std::vector<std::int32_t> pages_;
};

TEST_F(JournalLiveRecoveryTest, AReaderThatHadTheFileOpenSeesACommitThatDiedWhollyOrNotAtAll) {
  const std::vector<std::uint8_t> base = ReadAll(path_);
  TKRBChildOutcome dry = RunInChildProcess([&](const TKRBReportFunction& r) { CommitNew(TKRBFault::kNone, 0, r); });
  ASSERT_TRUE(dry.Completed) << dry.Failure;
  const std::int64_t writes = dry.Reports.back() - kWriteCountBase;
  ASSERT_GT(writes, kPages + 3);
  const std::vector<std::string> old_state(kPages, "old"), new_state(kPages, "new");
  int played_back = 0;
  for (std::int64_t k = 1; k <= writes; ++k) {
    std::filesystem::remove(JournalFileName(path_));
    WriteAll(path_, base);
    auto reader = Open();  // open all along, shared, before the writer starts
    TKRBChildOutcome outcome =
        RunInChildProcess([&](const TKRBReportFunction& r) { CommitNew(TKRBFault::kCrash, k, r); });
    ASSERT_TRUE(outcome.Faulted) << "write " << k << ": " << outcome.Failure;
    const bool hot = HasSealedJournal(rtl::DefaultFileEnv(), path_);
    played_back += hot ? 1 : 0;
    const std::vector<std::string> seen = ReadPages(*reader, 2);
    if (hot) {
      EXPECT_EQ(seen, old_state) << "write " << k;
    }
    EXPECT_TRUE(seen == old_state || seen == new_state) << "write " << k << ": " << seen[0] << seen[1] << seen[2];
    EXPECT_FALSE(std::filesystem::exists(JournalFileName(path_))) << "write " << k;
    // The reader commits on top of what it saw, and a fresh open agrees.
    Put(*reader, reader->GetPage(2, pages_[0]), "mine");
    reader->CommitPages(2, true);
    reader.reset();
    auto check = Open();
    std::vector<std::string> expected = seen;
    expected[0] = "mine";
    EXPECT_EQ(ReadPages(*check, 1), expected) << "write " << k;
  }
  EXPECT_GT(played_back, kPages / 2) << "the crash points must include half-written commits";
}

// A commit in progress in another process (commit byte held, sealed journal, a page already
// overwritten) is waited for, never played back: the reader reports the engine error when the
// commit outlasts its lock retries, and reads the committed pages once it has ended.
TEST_F(JournalLiveRecoveryTest, ALiveCommitIsWaitedForAndNeverTakenForADeadOne) {
  auto reader = Open();
  const std::int64_t offset = reader->GetPageOffset(pages_[0]);
  Pipe to_parent, to_child;
  pid_t child = StartChild([&] {
    rtl::WinFile db(path_, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite, rtl::FileCreation::kOpenExisting);
    if (!db.LockRange(CommitLockOffset, 1, true)) return 1;
    TKRBJournal journal(rtl::DefaultFileEnv(), db);
    TKRBJournalStart start;
    start.PageSize = 512;
    start.OriginalSize = db.Size();
    journal.Begin(start, true);
    journal.AddPage(offset);
    journal.Seal(true);
    std::vector<std::uint8_t> bytes(512);
    db.ReadAt(offset, bytes.data(), bytes.size());
    std::memcpy(bytes.data() + 40, "new", 4);
    db.WriteAt(offset, bytes.data(), bytes.size());
    to_parent.Send('W');
    to_child.Receive();
    journal.Finish(true);
    db.UnlockRange(CommitLockOffset, 1);
    return 0;
  });
  ASSERT_EQ(to_parent.Receive(), 'W');
  EXPECT_ENGINE_ERROR(ReadPages(*reader, 2), kJournalCommitLockErrorCode);
  EXPECT_GT(std::filesystem::file_size(JournalFileName(path_)), 512u) << "a live commit's journal was touched";
  to_child.Send('G');
  ASSERT_EQ(WaitChild(child), 0);
  EXPECT_EQ(ReadPages(*reader, 3), (std::vector<std::string>{"new", "old", "old", "old"}));
}

}  // namespace
}  // namespace krb
