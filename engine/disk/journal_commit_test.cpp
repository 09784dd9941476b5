#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

#include "engine/disk/database_format.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/disk/disk_test_util.h"
#include "engine/disk/journal.h"
#include "engine/testing/engine_error.h"
#include "engine/testing/fault_injection.h"
#include "engine/testing/journal_commit_workload.h"
#include "platform/rtl/win_file.h"

namespace krb {
namespace {

using namespace disktest;

using disktest::kFastRetry;

// Counts the journal files the commit creates and the tries to open one, without faults.
class CountingFileSystem final : public rtl::FileEnv {
 public:
  std::unique_ptr<rtl::FileHandle> OpenFile(const std::string& path, rtl::FileAccess access, rtl::FileShare share,
                                            rtl::FileCreation creation) override {
    if (path.size() > 8 && path.compare(path.size() - 8, 8, "-journal") == 0) {
      ++journal_opens;
      if (creation == rtl::FileCreation::kCreateNew) ++journals_created;
    }
    return rtl::DefaultFileEnv().OpenFile(path, access, share, creation);
  }
  bool FileExists(const std::string& path) override { return rtl::DefaultFileEnv().FileExists(path); }
  void RemoveFile(const std::string& path) override { rtl::DefaultFileEnv().RemoveFile(path); }
  void SyncFolder(const std::string& folder) override { rtl::DefaultFileEnv().SyncFolder(folder); }
  int journals_created = 0;
  int journal_opens = 0;
};

class JournalCommitTest : public ::testing::Test {
 protected:
  std::string Create() {
    const std::string path = dir_.File("commit.kdb");
    TKRBDiskPageManager m(kFastRetry);
    m.CreateDatabaseFile(path, 8, 512);
    m.CloseDatabaseFile();
    return path;
  }
  static void Put(TKRBDiskPageManager& m, const TKRBPagePtr& page, const char* text) {
    std::memcpy(page->GetData(), text, std::strlen(text) + 1);
    page->Dirty = true;
    m.ReleasePage(page);
  }
  // Moves the file's count of commits on by `commits`, as that many commits of another opener
  // that changed no page leave it: the counter's commit part and its rounds, the rest as it is.
  static void CountCommits(TKRBDiskPageManager& m, std::uint64_t commits) {
    rtl::WinFile file(m.FileName(), rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite,
                      rtl::FileCreation::kOpenExisting);
    std::uint8_t header[DatabaseHeaderSize];
    file.ReadAt(m.HeaderOffset(), header, sizeof header);
    const std::uint64_t count = HeaderCommitCount(header) + commits;
    StoreLE32(header + HdrChangeCounter,
              (LoadLE32(header + HdrChangeCounter) & 0xFFFFu) | static_cast<std::uint32_t>(count & 0xFFFF) << 16);
    StoreLE32(header + HdrCommitRounds, static_cast<std::uint32_t>(count >> 16));
    file.WriteAt(m.HeaderOffset(), header, sizeof header);
  }
  static std::string Text(TKRBDiskPageManager& m, std::int32_t session, std::int32_t page_no) {
    TKRBPagePtr page = m.GetPage(session, page_no);
    std::string text(reinterpret_cast<const char*>(page->GetData()));
    m.ReleasePage(page);
    return text;
  }
  kwtest::ScopedTempFolder dir_;
};

// A commit keeps its journal beside the file, cut to nothing, for the next commit, flushed or
// not (creating a file and removing it costs the system more than opening it): it is created
// once, never in the way of another opener or reader, and removed by the close. Each commit opens
// its journal with one try (a failed look costs a call and an exception).
TEST_F(JournalCommitTest, CommitJournalsOnlyPagesThatExistedAndKeepsTheJournalEmptyUntilTheClose) {
  const std::string path = Create();
  const std::string journal = JournalFileName(path);
  CountingFileSystem fs;
  std::int32_t no = -1;
  {
    TKRBDiskPageManager m(kFastRetry, &fs);
    bool read_only = false;
    m.OpenDatabaseFile(path, true, false, read_only);
    TKRBPagePtr page = m.NewPage(1);
    no = page->PageNo;
    Put(m, page, "first");
    m.CommitPages(1, true);
    EXPECT_EQ(fs.journals_created, 0) << "a commit of new pages only overwrites nothing";
    Put(m, m.GetPage(1, no), "second");
    m.CommitPages(1, true);
    EXPECT_EQ(fs.journals_created, 1);
    ASSERT_TRUE(std::filesystem::exists(journal));
    EXPECT_EQ(std::filesystem::file_size(journal), 0u);
    {
      // Another process opens and reads beside it at once (one try only) and leaves it alone.
      TKRBDiskPageManager other(TKRBRetryParams{1, 1});
      other.OpenDatabaseFile(path, true, false, read_only);
      TKRBPagePtr seen = other.GetPage(1, no);
      EXPECT_STREQ(reinterpret_cast<const char*>(seen->GetData()), "second");
      other.ReleasePage(seen);
      EXPECT_TRUE(std::filesystem::exists(journal)) << "removed only under the commit lock";
    }
    Put(m, m.GetPage(1, no), "third");
    m.CommitPages(1, true);
    EXPECT_EQ(fs.journals_created, 1) << "the kept journal serves the next commit";
    EXPECT_EQ(fs.journal_opens, 2);
    Put(m, m.GetPage(1, no), "fourth");
    m.CommitPages(1);
    ASSERT_TRUE(std::filesystem::exists(journal)) << "an unflushed commit keeps it as well";
    EXPECT_EQ(std::filesystem::file_size(journal), 0u);
    Put(m, m.GetPage(1, no), "unflushed again");
    m.CommitPages(1);
    Put(m, m.GetPage(1, no), "fifth");
    m.CommitPages(1, true);
    EXPECT_EQ(fs.journals_created, 1);
    EXPECT_EQ(fs.journal_opens, 5) << "one try per commit";
    m.CloseDatabaseFile();
    EXPECT_FALSE(std::filesystem::exists(journal));
  }
  TKRBDiskPageManager m(kFastRetry);
  bool read_only = false;
  m.OpenDatabaseFile(path, true, false, read_only);
  TKRBPagePtr page = m.GetPage(1, no);
  EXPECT_STREQ(reinterpret_cast<const char*>(page->GetData()), "fifth");
  m.ReleasePage(page);
}

// A commit that died after this manager had read its pages left its journal: the next commit
// finds it under the commit lock byte, plays it back first and then commits, leaving no journal.
TEST_F(JournalCommitTest, ACommitPlaysBackADeadCommitsJournalFirst) {
  const std::string path = Create();
  std::int32_t mine = -1, theirs = -1;
  bool read_only = false;
  {
    TKRBDiskPageManager m(kFastRetry);
    m.OpenDatabaseFile(path, true, false, read_only);
    TKRBPagePtr a = m.NewPage(1), b = m.NewPage(1);
    mine = a->PageNo;
    theirs = b->PageNo;
    Put(m, a, "mine-old");
    Put(m, b, "theirs-old");
    m.CommitPages(1, true);
  }
  TKRBDiskPageManager m(kFastRetry);
  m.OpenDatabaseFile(path, true, false, read_only);
  TKRBPagePtr page = m.GetPage(1, mine);  // read before the other commit died
  {
    rtl::FileEnv& env = rtl::DefaultFileEnv();
    auto db = env.OpenFile(path, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite,
                           rtl::FileCreation::kOpenExisting);
    TKRBJournalStart start;
    start.PageSize = 512;
    start.OriginalSize = db->Size();
    start.HeaderOffset = m.HeaderOffset();
    start.Header.resize(DatabaseHeaderSize);
    db->ReadAt(start.HeaderOffset, start.Header.data(), start.Header.size());
    TKRBJournal dead(env, *db);
    dead.Begin(start, true);
    ASSERT_TRUE(dead.AddPage(m.GetPageOffset(theirs)));
    dead.Seal(true);
    const std::vector<std::uint8_t> torn(512, 'X');
    db->WriteAt(m.GetPageOffset(theirs), torn.data(), torn.size());
  }  // the sealed journal stays: that commit died
  ASSERT_TRUE(HasSealedJournal(rtl::DefaultFileEnv(), path));
  Put(m, page, "mine-new");
  m.CommitPages(1);
  EXPECT_FALSE(HasJournalBeside(rtl::DefaultFileEnv(), path)) << "at most the commit's own, kept empty";
  m.CloseDatabaseFile();
  TKRBDiskPageManager check(kFastRetry);
  check.OpenDatabaseFile(path, true, false, read_only);
  for (auto [no, text] : {std::pair{mine, "mine-new"}, std::pair{theirs, "theirs-old"}}) {
    TKRBPagePtr p = check.GetPage(1, no);
    EXPECT_STREQ(reinterpret_cast<const char*>(p->GetData()), text);
    check.ReleasePage(p);
  }
}

TEST_F(JournalCommitTest, CommitLockByteIsHeldOnlyDuringTheCommitAndLiesBeyondEveryPage) {
  const std::string path = Create();
  TKRBDiskPageManager m(kFastRetry);
  bool read_only = false;
  m.OpenDatabaseFile(path, true, false, read_only);
  // Beyond the last byte of the largest page of the largest file, and of the header lock bytes.
  EXPECT_GT(CommitLockOffset, std::int64_t{1} << 47);
  EXPECT_GT(std::int64_t{1} << 47, 298 + static_cast<std::int64_t>(INT32_MAX) * 65535);
  TKRBPagePtr page = m.NewPage(1);
  const std::int32_t no = page->PageNo;
  Put(m, page, "x");
  m.CommitPages(1);
  // Another process holding the byte makes the commit wait and then fail, leaving nothing.
  Pipe to_parent, to_child;
  pid_t child = StartChild([&] {
    rtl::WinFile other(path, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite, rtl::FileCreation::kOpenExisting);
    if (!other.LockRange(CommitLockOffset, 1, true)) return 1;
    to_parent.Send('L');
    to_child.Receive();
    return 0;
  });
  ASSERT_EQ(to_parent.Receive(), 'L');
  Put(m, m.GetPage(1, no), "y");
  EXPECT_ENGINE_ERROR(m.CommitPages(1), kJournalCommitLockErrorCode);
  to_child.Send('G');
  EXPECT_EQ(WaitChild(child), 0);
  EXPECT_FALSE(std::filesystem::exists(JournalFileName(path)));
  // The failed commit kept the session's page dirty; it commits once the lock is free.
  EXPECT_EQ(m.DirtyPageCount(1), 1);
  m.CommitPages(1);
  rtl::WinFile probe(path, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite, rtl::FileCreation::kOpenExisting);
  EXPECT_TRUE(probe.LockRange(CommitLockOffset, 1, true)) << "the commit gave its lock byte back";
  probe.UnlockRange(CommitLockOffset, 1);
  TKRBPagePtr again = m.GetPage(2, no);
  EXPECT_STREQ(reinterpret_cast<const char*>(again->GetData()), "y");
  m.ReleasePage(again);
}

// A flushed commit that overwrites pages waits for the disk three times: the journal, the pages,
// the journal's cut (and once more for the journal's name in the folder when the journal is
// new). The database is synced ahead of the journal only when
// a commit since its last sync (of this manager or of another one on the file) did not flush,
// since the journal's before-images must be the bytes on disk. A commit of new pages only needs
// one sync. The change counter's commit part comes round after 65,536 commits: the header is
// put back to the value the last synced commit left (as that many unflushed commits would leave
// it), with the file's time as this manager's own commit leaves it, or moved on as the other
// manager's run of commits would.
TEST_F(JournalCommitTest, AFlushedCommitSyncsThreeTimesAndTheDatabaseFirstAfterAnUnflushedOne) {
  enum class Round { kNo, kSameTime, kLaterTime };
  struct Case {
    const char* before;
    std::function<void(TKRBDiskPageManager& m, TKRBDiskPageManager& other, std::int32_t no)> run;
    std::int64_t syncs;
    Round round = Round::kNo;
  };
  auto own = [](auto& m, auto&, std::int32_t no) { Put(m, m.GetPage(1, no), "b"), m.CommitPages(1); };
  auto other_one = [](auto&, auto& other, std::int32_t no) {
    Put(other, other.GetPage(1, no), "c"), other.CommitPages(1);
  };
  std::string path;
  const Case cases[] = {
      {"a flushed commit", [](auto& m, auto&, std::int32_t no) { Put(m, m.GetPage(1, no), "a"), m.CommitPages(1, true); }, 3},
      {"an unflushed commit", own, 5},
      // A journal an unflushed commit created and kept has a name no sync made durable: the
      // folder is synced for it, though the database is known synced again.
      {"a new journal of an unflushed commit, then a flushed commit of new pages only",
       [](auto& m, auto& other, std::int32_t no) {
         Put(other, other.GetPage(1, no), "c"), other.CommitPages(1, true);  // takes the kept journal over
         other.CloseDatabaseFile();                                         // and removes it
         Put(m, m.GetPage(1, no), "d"), m.CommitPages(1);
         Put(m, m.NewPage(1), "new"), m.CommitPages(1, true);
       },
       4},
      {"another manager's unflushed commit", other_one, 5},
      {"65,536 unflushed commits", own, 5, Round::kSameTime},
      {"65,536 unflushed commits of another manager", other_one, 5, Round::kLaterTime},
      {"another manager's removal of the journal and its own new one",
       [&path](auto&, auto& other, std::int32_t no) {
         Put(other, other.GetPage(1, no), "c"), other.CommitPages(1, true);  // takes the kept journal over
         other.CloseDatabaseFile();                                         // and removes it
         bool read_only = false;
         other.OpenDatabaseFile(path, true, false, read_only);
         Put(other, other.GetPage(1, no), "d"), other.CommitPages(1, true);  // a new one
       },
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    path = Create();
    TKRBFaultInjectionFileSystem fs;
    TKRBDiskPageManager m(kFastRetry, &fs), other(kFastRetry);
    bool read_only = false;
    m.OpenDatabaseFile(path, true, false, read_only);
    other.OpenDatabaseFile(path, true, false, read_only);
    TKRBPagePtr page = m.NewPage(1);
    const std::int32_t no = page->PageNo;
    Put(m, page, "new");
    std::int64_t syncs = fs.SyncCount();
    m.CommitPages(1, true);
    EXPECT_EQ(fs.SyncCount() - syncs, 1) << "new pages only";
    Put(m, m.GetPage(1, no), "first");
    m.CommitPages(1, true);
    const std::vector<std::uint8_t> header = ReadAll(path);
    const auto time = std::filesystem::last_write_time(path);
    c.run(m, other, no);
    if (c.round != Round::kNo) {
      auto file = rtl::DefaultFileEnv().OpenFile(path, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite,
                                                 rtl::FileCreation::kOpenExisting);
      file->WriteAt(HdrChangeCounter, header.data() + HdrChangeCounter, 4);
      file.reset();
      std::filesystem::last_write_time(path, c.round == Round::kSameTime ? time : time + std::chrono::seconds(1));
    }
    Put(m, m.GetPage(1, no), "last");
    syncs = fs.SyncCount();
    m.CommitPages(1, true);
    EXPECT_EQ(fs.SyncCount() - syncs, c.syncs);
    other.CloseDatabaseFile();
    m.CloseDatabaseFile();
    std::filesystem::remove(path);
  }
}

// Passes everything to the real files, except that the database write at an armed offset fails
// once, and that a hook runs when the journal is opened (the commit has bumped the counter and
// holds the commit lock byte then).
class FailingWriteFileSystem final : public rtl::FileEnv {
 public:
  std::unique_ptr<rtl::FileHandle> OpenFile(const std::string& path, rtl::FileAccess access, rtl::FileShare share,
                                            rtl::FileCreation creation) override {
    const bool journal = path.size() > 8 && path.compare(path.size() - 8, 8, "-journal") == 0;
    if (journal && on_journal_open) std::exchange(on_journal_open, nullptr)();
    auto file = rtl::DefaultFileEnv().OpenFile(path, access, share, creation);
    if (journal) return file;
    return std::make_unique<Handle>(std::move(file), fail_at);
  }
  bool FileExists(const std::string& path) override { return rtl::DefaultFileEnv().FileExists(path); }
  void RemoveFile(const std::string& path) override { rtl::DefaultFileEnv().RemoveFile(path); }
  void SyncFolder(const std::string& folder) override { rtl::DefaultFileEnv().SyncFolder(folder); }
  std::int64_t fail_at = -1;
  std::function<void()> on_journal_open;

 private:
  class Handle final : public TKRBForwardingFileHandle {
   public:
    Handle(std::unique_ptr<rtl::FileHandle> base, std::int64_t& fail_at)
        : TKRBForwardingFileHandle(std::move(base)), fail_at_(fail_at) {}
    void WriteAt(std::int64_t offset, const void* buffer, std::size_t count) override {
      if (offset == fail_at_) {
        fail_at_ = -1;
        throw rtl::EOSError("injected write failure", EIO);
      }
      TKRBForwardingFileHandle::WriteAt(offset, buffer, count);
    }

   private:
    std::int64_t& fail_at_;
  };
};

// A commit takes the before-images of pages it wrote itself from its copies of them, not from the
// file: they must be the file's bytes all the same. A commit whose page write fails plays its
// journal back, and the file must then hold what it held when the commit began -- after another
// opener's commit (seen before this commit's counter bump, or slipped in after it and before this
// commit's lock byte), and after a failed commit of its own that wrote one page and not the next.
TEST_F(JournalCommitTest, AFailedCommitRestoresTheFilesBytesWhoeverWroteThemLast) {
  struct Case {
    const char* what;
    // Runs after page `p` was committed as "mine-1" by `m`; answers what the file holds at p.
    std::function<const char*(TKRBDiskPageManager& m, TKRBDiskPageManager& other, FailingWriteFileSystem& fs,
                              std::int32_t p, std::int32_t q)>
        before;
  };
  const Case cases[] = {
      {"another opener's commit before this one",
       [](auto&, auto& other, auto&, std::int32_t p, std::int32_t) {
         Put(other, other.GetPage(1, p), "theirs");
         other.CommitPages(1);
         return "theirs";
       }},
      {"another opener's commit after this one's counter bump",
       [](auto& m, auto&, auto& fs, std::int32_t p, std::int32_t) {
         const std::string path = m.FileName();
         const std::int64_t at = m.GetPageOffset(p);
         const std::int64_t header = m.HeaderOffset();
         fs.on_journal_open = [path, at, header] {
           // As a commit of another process does it: its counter bump, then its page.
           auto file = rtl::DefaultFileEnv().OpenFile(path, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite,
                                                      rtl::FileCreation::kOpenExisting);
           std::uint8_t counter[4];
           file->ReadAt(header + HdrChangeCounter, counter, 4);
           counter[2] ^= 0x5A;  // the part commits bump
           file->WriteAt(header + HdrChangeCounter, counter, 4);
           std::vector<std::uint8_t> page(512, 0);
           file->ReadAt(at, page.data(), page.size());
           std::memcpy(page.data() + PageHeaderSize, "slipped in", 11);
           file->WriteAt(at, page.data(), page.size());
         };
         return "slipped in";
       }},
      {"another opener's 65,536 commits, which bring the counter's commit part round",
       [](auto& m, auto& other, auto&, std::int32_t p, std::int32_t) {
         CountCommits(m, 65535);
         Put(other, other.GetPage(1, p), "theirs");
         other.CommitPages(1);
         return "theirs";
       }},
      {"a failed commit of its own that wrote one page",
       [](auto& m, auto&, auto& fs, std::int32_t p, std::int32_t q) {
         Put(m, m.GetPage(1, p), "mine-2");
         Put(m, m.GetPage(1, q), "other-2");
         fs.fail_at = m.GetPageOffset(q);  // p is written first
         EXPECT_ANY_THROW(m.CommitPages(1));
         return "mine-1";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Create();
    FailingWriteFileSystem fs;
    TKRBDiskPageManager m(kFastRetry, &fs), other(kFastRetry);
    bool read_only = false;
    m.OpenDatabaseFile(path, true, false, read_only);
    other.OpenDatabaseFile(path, true, false, read_only);
    TKRBPagePtr first = m.NewPage(1), second = m.NewPage(1);
    const std::int32_t p = first->PageNo, q = second->PageNo;
    Put(m, first, "mine-0");
    Put(m, second, "other-0");
    m.CommitPages(1);
    Put(m, m.GetPage(1, p), "mine-1");
    m.CommitPages(1);  // journaled, and the commit keeps its copy of p
    const char* on_file = c.before(m, other, fs, p, q);
    Put(m, m.GetPage(1, p), "mine-3");
    fs.fail_at = m.GetPageOffset(p);
    EXPECT_ANY_THROW(m.CommitPages(1));
    EXPECT_EQ(fs.fail_at, -1) << "the page write failed";
    const std::vector<std::uint8_t> bytes = ReadAll(path);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + m.GetPageOffset(p) + PageHeaderSize), on_file);
    other.CloseDatabaseFile();
    m.RollbackPages(1);
    m.CloseDatabaseFile();
    std::filesystem::remove(path);
  }
}

// Another opener's commits bring the counter's commit part round to the value this opener last
// saw (65,536 of them, all but the last counted without a page change): its cached page is read
// again all the same.
TEST_F(JournalCommitTest, TheCacheSeesAnotherOpenersCommitsWhenTheCounterComesRound) {
  const std::string path = Create();
  TKRBDiskPageManager m(kFastRetry), other(kFastRetry);
  bool read_only = false;
  m.OpenDatabaseFile(path, true, false, read_only);
  other.OpenDatabaseFile(path, true, false, read_only);
  TKRBPagePtr page = m.NewPage(1);
  const std::int32_t p = page->PageNo;
  Put(m, page, "mine");
  m.CommitPages(1);
  EXPECT_EQ(Text(m, 2, p), "mine");
  CountCommits(m, 65535);
  Put(other, other.GetPage(1, p), "theirs");
  other.CommitPages(1);
  EXPECT_EQ(Text(m, 2, p), "theirs");
}

// A child commits page changes through the disk page manager and is ended at every k-th write
// system call; the reopened file always holds exactly one committed state. With every second
// commit unflushed, a power loss keeps the flushed ones: a flushed commit finds the unflushed
// one before it and syncs it before journaling over it.
TEST_F(JournalCommitTest, EveryCommitSurvivesCrashAndPowerLossWhollyOrNotAtAll) {
  struct Case {
    TKRBFault fault;
    std::int32_t flush_every;
  };
  for (const Case c : {Case{TKRBFault::kCrash, 1}, Case{TKRBFault::kPowerLoss, 1}, Case{TKRBFault::kPartialPowerLoss, 1},
                       Case{TKRBFault::kPowerLoss, 2}}) {
    SCOPED_TRACE("fault " + std::to_string(static_cast<int>(c.fault)) + ", flush every " +
                 std::to_string(c.flush_every));
    TKRBCommitWorkloadOptions options;
    options.Transactions = 5;
    options.FlushEvery = c.flush_every;
    kwtest::ScopedTempFolder folder;
    const std::string name = folder.File("x");
    const std::string dir = name.substr(0, name.size() - 2);
    TKRBCommitCampaignResult result = RunCommitCampaign(dir, options, c.fault);
    EXPECT_GT(result.WritesInWorkload, 35);
    EXPECT_EQ(result.CrashPoints, result.WritesInWorkload);
    for (const std::string& failure : result.Failures) ADD_FAILURE() << failure;
  }
}

}  // namespace
}  // namespace krb
