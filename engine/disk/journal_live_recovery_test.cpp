// A process that has a database file open while another process dies in the middle of a commit:
// it plays the dead commit's journal back before it reads a page again, and it never mistakes a
// live commit's journal for a dead one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/disk/database_copy.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/disk/disk_test_util.h"
#include "engine/testing/fault_injection.h"
#include "engine/disk/journal.h"
#include "engine/testing/engine_error.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/win_file.h"

namespace krb {
namespace {

using namespace disktest;

using disktest::kFastRetry;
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
  std::unique_ptr<TKRBDiskPageManager> Open(rtl::FileEnv* fs = nullptr, const std::string& name = {}) {
    auto m = std::make_unique<TKRBDiskPageManager>(kFastRetry, fs);
    bool read_only = false;
    m->OpenDatabaseFile(name.empty() ? path_ : name, true, false, read_only);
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
  // The child's commit: every page rewritten, committed with a flush (opened under `name`).
  void CommitNew(TKRBFault fault, std::int64_t at, const TKRBReportFunction& report, const std::string& name = {}) {
    TKRBFaultInjectionFileSystem fs;
    auto m = Open(&fs, name);
    for (std::int32_t no : pages_) Put(*m, m->GetPage(1, no), "new");
    if (fault != TKRBFault::kNone) fs.Arm(fault, at);
    const std::int64_t before = fs.WriteCount();
    m->CommitPages(1, true);
    report(kWriteCountBase + fs.WriteCount() - before);
  }

  // A commit's steps as another process takes them under the commit lock byte: the page at
  // `offset` journaled (sealed) and overwritten with "new".
  static void JournalAndWrite(rtl::WinFile& db, TKRBJournal& journal, std::int64_t offset) {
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
  }

  // The writes of CommitNew through `name`, counted in a child that is not ended.
  std::int64_t WritesOfCommit(const std::string& name = {}) {
    TKRBChildOutcome dry =
        RunInChildProcess([&](const TKRBReportFunction& r) { CommitNew(TKRBFault::kNone, 0, r, name); });
    EXPECT_TRUE(dry.Completed) << dry.Failure;
    return dry.Reports.empty() ? 0 : dry.Reports.back() - kWriteCountBase;
  }

  // A write at which CommitNew, killed there, leaves its journal hot and the file's pages half
  // rewritten (some "new", some "old"); the file is then as `base` holds it again.
  std::int64_t TornPoint(const std::vector<std::uint8_t>& base) {
    std::vector<std::int64_t> offsets;
    {
      auto m = Open();
      for (std::int32_t no : pages_) offsets.push_back(m->GetPageOffset(no) + PageHeaderSize);
    }
    const std::int64_t writes = WritesOfCommit();
    for (std::int64_t k = 1; k <= writes; ++k) {
      std::filesystem::remove(JournalFileName(path_));
      WriteAll(path_, base);
      TKRBChildOutcome outcome =
          RunInChildProcess([&](const TKRBReportFunction& r) { CommitNew(TKRBFault::kCrash, k, r); });
      EXPECT_TRUE(outcome.Faulted) << "write " << k << ": " << outcome.Failure;
      const std::vector<std::uint8_t> bytes = ReadAll(path_);
      std::set<std::string> texts;
      for (std::int64_t at : offsets) texts.insert(reinterpret_cast<const char*>(bytes.data() + at));
      if (HasSealedJournal(rtl::DefaultFileEnv(), path_) && texts.size() > 1) {
        std::filesystem::remove(JournalFileName(path_));
        WriteAll(path_, base);
        return k;
      }
    }
    ADD_FAILURE() << "no write leaves the commit half done";
    return 0;
  }

  // The file as `base` holds it, then a commit of it killed at write `torn_at`: its journal
  // left hot beside the half rewritten file.
  void LeaveTornCommit(const std::vector<std::uint8_t>& base, std::int64_t torn_at) {
    std::filesystem::remove(JournalFileName(path_));
    WriteAll(path_, base);
    ASSERT_TRUE(
        RunInChildProcess([&](const TKRBReportFunction& r) { CommitNew(TKRBFault::kCrash, torn_at, r); }).Faulted);
    ASSERT_TRUE(HasSealedJournal(rtl::DefaultFileEnv(), path_));
  }

  // What is done to the file under its name: a delete, and a copy of `source` over it.
  struct FileStep {
    const char* what;
    std::function<void(rtl::FileEnv&)> run;
  };
  std::vector<FileStep> DeleteAndCopyOver(const std::string& source) const {
    return {{"a delete", [this](rtl::FileEnv& fs) { DeleteDatabaseFile(path_, fs); }},
            {"a copy over it",
             [this, source](rtl::FileEnv& fs) { CopyDatabaseFile(source, path_, fs, TKRBJournalWait{1, 1}); }}};
  }

  kwtest::ScopedTempFolder dir_;
  std::string path_;
  std::vector<std::int32_t> pages_;
};

TEST_F(JournalLiveRecoveryTest, AReaderThatHadTheFileOpenSeesACommitThatDiedWhollyOrNotAtAll) {
  const std::vector<std::uint8_t> base = ReadAll(path_);
  const std::int64_t writes = WritesOfCommit();
  ASSERT_GE(writes, kPages + 3);  // the counter's bump, the journal, the pages, the journal's cut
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
    JournalAndWrite(db, journal, offset);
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

// A process that reached the file through a symbolic link dies in a commit: its journal lies
// beside the file itself, so an open under the file's own name undoes the half commit.
TEST_F(JournalLiveRecoveryTest, ACommitCutShortThroughASymbolicLinkIsUndoneUnderTheFilesOwnName) {
  const std::vector<std::uint8_t> base = ReadAll(path_);
  const std::string link = dir_.File("link.kdb");
  std::filesystem::create_symlink(std::filesystem::path(path_).filename(), link);
  const std::int64_t writes = WritesOfCommit(link);
  ASSERT_GE(writes, kPages + 3);  // the counter's bump, the journal, the pages, the journal's cut
  const std::vector<std::string> old_state(kPages, "old"), new_state(kPages, "new");
  for (std::int64_t k = 1; k <= writes; ++k) {
    std::filesystem::remove(JournalFileName(path_));
    WriteAll(path_, base);
    TKRBChildOutcome outcome =
        RunInChildProcess([&](const TKRBReportFunction& r) { CommitNew(TKRBFault::kCrash, k, r, link); });
    ASSERT_TRUE(outcome.Faulted) << "write " << k << ": " << outcome.Failure;
    EXPECT_FALSE(std::filesystem::exists(JournalFileName(link))) << "write " << k;
    const std::vector<std::string> seen = ReadPages(*Open(), 1);
    EXPECT_TRUE(seen == old_state || seen == new_state) << "write " << k << ": " << seen[0] << seen[1] << seen[2]
                                                        << seen[3];
  }
}

// The file was replaced by a rename while a reader had it open; a commit to the file now under
// the name dies half-way. The reader's file is another: it neither plays that journal back into
// its own file nor takes it from the file it belongs to, and it may not commit under a name that
// leads elsewhere. The next open under the name undoes the half commit.
TEST_F(JournalLiveRecoveryTest, AFileReplacedUnderAReaderKeepsItsJournalForTheFileNowUnderTheName) {
  const std::vector<std::uint8_t> base = ReadAll(path_);
  const std::int64_t writes = WritesOfCommit();
  const std::vector<std::string> old_state(kPages, "old"), new_state(kPages, "new");
  const std::string replacement = dir_.File("replacement.kdb");
  for (std::int64_t k = 1; k <= writes; ++k) {
    std::filesystem::remove(JournalFileName(path_));
    WriteAll(path_, base);
    auto reader = Open();
    WriteAll(replacement, base);
    std::filesystem::rename(replacement, path_);
    TKRBChildOutcome outcome =
        RunInChildProcess([&](const TKRBReportFunction& r) { CommitNew(TKRBFault::kCrash, k, r); });
    ASSERT_TRUE(outcome.Faulted) << "write " << k << ": " << outcome.Failure;
    const bool hot = HasSealedJournal(rtl::DefaultFileEnv(), path_);
    EXPECT_EQ(ReadPages(*reader, 2), old_state) << "write " << k;
    EXPECT_EQ(HasSealedJournal(rtl::DefaultFileEnv(), path_), hot) << "write " << k;
    Put(*reader, reader->GetPage(2, pages_[0]), "mine");
    EXPECT_ENGINE_ERROR(reader->CommitPages(2, true), kDatabaseMovedErrorCode) << "write " << k;
    reader.reset();
    const std::vector<std::string> seen = ReadPages(*Open(), 1);
    if (hot) {
      EXPECT_EQ(seen, old_state) << "write " << k;
    }
    EXPECT_TRUE(seen == old_state || seen == new_state) << "write " << k << ": " << seen[0] << seen[1] << seen[2]
                                                        << seen[3];
  }
}

// A commit under a name that no longer leads to the file the manager has open (another file was
// put in its place by a rename, or the name was removed) is refused before anything is written:
// its journal would lie beside a file it does not belong to.
TEST_F(JournalLiveRecoveryTest, ACommitIsRefusedOnceTheNameLeadsToAnotherFile) {
  const std::string replacement = dir_.File("replacement.kdb");
  struct Case {
    const char* what;
    std::function<void()> move;
  } cases[] = {
      {"another file put in its place", [&] {
         WriteAll(replacement, ReadAll(path_));
         std::filesystem::rename(replacement, path_);
       }},
      {"the name removed", [&] { std::filesystem::remove(path_); }},
  };
  const std::vector<std::uint8_t> base = ReadAll(path_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(path_, base);
    for (bool flush : {true, false}) {
      auto m = Open();
      Put(*m, m->GetPage(1, pages_[0]), "mine");
      TKRBPagePtr added = m->NewPage(1);
      Put(*m, added, "added");
      c.move();
      const bool named = std::filesystem::exists(path_);
      const std::vector<std::uint8_t> now = named ? ReadAll(path_) : std::vector<std::uint8_t>{};
      EXPECT_ENGINE_ERROR(m->CommitPages(1, flush), kDatabaseMovedErrorCode);
      EXPECT_FALSE(std::filesystem::exists(JournalFileName(path_)));
      if (named) {
        EXPECT_EQ(ReadAll(path_), now) << "written into the file now under the name";
      }
      m.reset();
      WriteAll(path_, base);
    }
  }
}

// An open meets another process's commits: it waits for the one in progress, never for the
// journal that stays beside the file, empty, between them. The committing process waits for the
// opens' locks as long as the run may take (a busy machine can hold one longer than a short wait).
TEST_F(JournalLiveRecoveryTest, OpensWaitOnlyForTheCommitInProgressOfAnotherProcess) {
  const std::string stop = dir_.File("stop");
  Pipe to_parent;
  ChildGuard child(StartChild([&] {
    TKRBDiskPageManager m(TKRBRetryParams{60000, 1});
    bool read_only = false;
    m.OpenDatabaseFile(path_, true, false, read_only);
    to_parent.Send('C');
    for (int i = 0; !std::filesystem::exists(stop); ++i) {
      Put(m, m.GetPage(1, pages_[i % kPages]), i % 2 ? "odd" : "even");
      m.CommitPages(1, true);
    }
    return 0;
  }));
  ASSERT_EQ(to_parent.Receive(), 'C');
  for (int i = 0; i < 40; ++i) {
    TKRBDiskPageManager m(TKRBRetryParams{2000, 1});
    bool read_only = false;
    ASSERT_EQ(kwtest::EngineErrorCode([&] { m.OpenDatabaseFile(path_, true, false, read_only); }), 0) << "open " << i;
    m.CloseDatabaseFile();
  }
  WriteAll(stop, {});
  EXPECT_EQ(child.Wait(), 0);
}

// Another process has the file alone for a moment (as its open has while it looks for a
// journal): a shared open waits for it as long as a lock would, an exclusive one is refused.
TEST_F(JournalLiveRecoveryTest, ASharedOpenWaitsWhileAnotherProcessHasTheFileAlone) {
  Pipe to_parent, to_child;
  ChildGuard child(StartChild([&] {
    rtl::WinFile alone(path_, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone, rtl::FileCreation::kOpenExisting);
    to_parent.Send('A');
    to_child.Receive();
    ::usleep(50000);
    return 0;
  }));
  ASSERT_EQ(to_parent.Receive(), 'A');
  bool read_only = false;
  TKRBDiskPageManager exclusive(TKRBRetryParams{2000, 1});
  EXPECT_ENGINE_ERROR(exclusive.OpenDatabaseFile(path_, true, true, read_only), 30364);
  to_child.Send('G');
  TKRBDiskPageManager shared(TKRBRetryParams{2000, 1});
  EXPECT_EQ(kwtest::EngineErrorCode([&] { shared.OpenDatabaseFile(path_, true, false, read_only); }), 0);
  EXPECT_EQ(child.Wait(), 0);
}

// A dead commit's journal is stale once the file went on without it: through a second hard link
// (another name, whose commits never see the journal) or because the journal was put back beside
// the file after later commits. It is set aside, never played over those commits, and the open
// that finds it says so; only the last one set aside is kept.
TEST_F(JournalLiveRecoveryTest, AStaleJournalIsSetAsideNotPlayedOverLaterCommits) {
  const std::vector<std::uint8_t> base = ReadAll(path_);
  const std::string second = dir_.File("second.kdb");
  const std::string journal = JournalFileName(path_);
  auto commit_all = [&](const std::string& name, const char* text) {
    auto m = Open(nullptr, name);
    for (std::int32_t no : pages_) Put(*m, m->GetPage(1, no), text);
    m->CommitPages(1, true);
  };
  struct Case {
    const char* what;
    std::function<void()> go_on;  // once the commit through the file's name died
  } cases[] = {
      {"a commit through a second hard link", [&] { commit_all(second, "2"); }},
      {"a journal older than the file's count of commits",
       [&] {
         const std::vector<std::uint8_t> old_journal = ReadAll(journal);
         commit_all(path_, "2");  // plays the journal back first
         WriteAll(journal, old_journal);
       }},
  };
  const std::int64_t writes = WritesOfCommit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last write at which a dead commit leaves its journal hot: whole, every page written.
    bool hot = false;
    for (std::int64_t k = writes; k >= 1 && !hot; --k) {
      std::filesystem::remove(second);
      WriteAll(path_, base);
      std::filesystem::create_hard_link(path_, second);
      TKRBChildOutcome outcome =
          RunInChildProcess([&](const TKRBReportFunction& r) { CommitNew(TKRBFault::kCrash, k, r); });
      ASSERT_TRUE(outcome.Faulted) << "write " << k << ": " << outcome.Failure;
      hot = HasSealedJournal(rtl::DefaultFileEnv(), path_);
    }
    ASSERT_TRUE(hot);
    c.go_on();
    const std::vector<std::uint8_t> stale = ReadAll(journal);
    EXPECT_ENGINE_ERROR(Open(), kJournalStaleErrorCode);
    EXPECT_EQ(ReadPages(*Open(), 1), std::vector<std::string>(kPages, "2"));
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(ReadAll(StaleJournalFileName(path_)), stale);
  }
  std::vector<std::string> beside;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
    if (entry.path().filename().string().find("-journal") != std::string::npos)
      beside.push_back(entry.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{std::filesystem::path(StaleJournalFileName(path_)).filename().string()});
}

// A commit meets a dead commit's journal (its pages half rewritten) and its playback does not
// finish: another process holds the journal longer than the commit waits, a write fails, or the
// committing process is killed at one of its writes. The journal stays beside the file as the
// dead commit left it, never taken for stale: the next process's open plays it back, its commit
// goes on top, and the file holds whole commits only. Both kinds of commit: one that rewrites a
// page (journaled) and one that only writes a page it allocated (no journal of its own).
TEST_F(JournalLiveRecoveryTest, ACommitsPlaybackThatDoesNotFinishLeavesTheDeadCommitsJournalToTheNext) {
  const std::vector<std::uint8_t> base = ReadAll(path_);
  auto fresh = [&] {
    std::filesystem::remove(JournalFileName(path_));
    WriteAll(path_, base);
  };
  // A write at which the dead commit leaves its journal hot with some of its pages written.
  std::vector<std::int64_t> hot_points;
  const std::int64_t writes = WritesOfCommit();
  for (std::int64_t k = 1; k <= writes; ++k) {
    fresh();
    TKRBChildOutcome outcome =
        RunInChildProcess([&](const TKRBReportFunction& r) { CommitNew(TKRBFault::kCrash, k, r); });
    ASSERT_TRUE(outcome.Faulted) << "write " << k << ": " << outcome.Failure;
    if (HasSealedJournal(rtl::DefaultFileEnv(), path_)) hot_points.push_back(k);
  }
  ASSERT_GE(hot_points.size(), 3u);
  const std::int64_t dead_at = hot_points[hot_points.size() / 2];
  constexpr int kCommitted = 0, kHeld = 1, kIOFailed = 2;
  // One round: the committing process has the file open and its page changed before the other
  // commit dies; its commit then meets the journal, with `fault` at its n-th write or the journal
  // held. Answers how the committing process ended (its exit code).
  auto round = [&](bool new_page, TKRBFault fault, std::int64_t n, bool held) {
    fresh();
    Pipe to_parent, to_child;
    ChildGuard committer(StartChild([&] {
      TKRBFaultInjectionFileSystem fs;
      auto m = Open(&fs);
      Put(*m, new_page ? m->NewPage(1) : m->GetPage(1, pages_[0]), "B");
      to_parent.Send('O');
      if (to_child.Receive() != 'G') return 97;
      fs.Arm(fault, n);
      const int code = kwtest::EngineErrorCode([&] { m->CommitPages(1, true); });
      return code == 0 ? kCommitted : code == kJournalInUseErrorCode ? kHeld : code == kJournalIOErrorCode ? kIOFailed : 3;
    }));
    EXPECT_EQ(to_parent.Receive(), 'O');
    TKRBChildOutcome dead =
        RunInChildProcess([&](const TKRBReportFunction& r) { CommitNew(TKRBFault::kCrash, dead_at, r); });
    EXPECT_TRUE(dead.Faulted) << dead.Failure;
    std::unique_ptr<rtl::WinFile> holder;
    if (held)
      holder = std::make_unique<rtl::WinFile>(JournalFileName(path_), rtl::FileAccess::kReadWrite,
                                              rtl::FileShare::kNone, rtl::FileCreation::kOpenExisting);
    to_child.Send('G');
    const int ended = committer.Wait();
    holder.reset();
    EXPECT_EQ(kwtest::EngineErrorCode([&] {
                auto next = Open();
                Put(*next, next->GetPage(1, pages_[1]), "C");
                next->CommitPages(1, true);
              }),
              0)
        << "the next process";
    std::vector<std::string> expected(kPages, "old");
    expected[1] = "C";
    const std::vector<std::string> seen = ReadPages(*Open(), 1);
    if (!new_page && (ended == kCommitted || (ended == kFaultExitCode && seen[0] == "B"))) expected[0] = "B";
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(std::filesystem::exists(StaleJournalFileName(path_)));
    return ended;
  };
  for (bool new_page : {false, true}) {
    SCOPED_TRACE(new_page ? "a commit of a new page only" : "a commit that rewrites a page");
    EXPECT_EQ(round(new_page, TKRBFault::kNone, 0, true), kHeld);
    // Killed at each write, up to the first that the commit no longer reaches.
    std::int64_t reached = 0;
    for (std::int64_t n = 1;; ++n) {
      SCOPED_TRACE("killed at write " + std::to_string(n));
      const int ended = round(new_page, TKRBFault::kCrash, n, false);
      if (ended != kFaultExitCode) {
        EXPECT_EQ(ended, kCommitted);
        break;
      }
      reached = n;
    }
    EXPECT_GT(reached, kPages) << "the commit's playback writes every page back";
    for (std::int64_t n = 1; n <= reached; ++n) {
      SCOPED_TRACE("I/O error at write " + std::to_string(n));
      EXPECT_NE(round(new_page, TKRBFault::kIOError, n, false), kFaultExitCode);
    }
  }
}

// A process that dies in a commit lets go of the commit lock byte (it goes with the database
// file) before its journal: another process's read or commit that meets the journal still held
// waits for it as for a lock and plays it back, instead of failing at once.
TEST_F(JournalLiveRecoveryTest, ADeadCommitsJournalStillHeldIsWaitedForAsALock) {
  const TKRBRetryParams wait{4000, 1};
  struct Case {
    const char* what;
    std::function<void(TKRBDiskPageManager&)> meet;
  } cases[] = {
      {"a read", [&](TKRBDiskPageManager& m) { ReadPages(m, 3); }},
      {"a commit", [&](TKRBDiskPageManager& m) { m.CommitPages(2, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKRBDiskPageManager reader(wait);
    bool read_only = false;
    reader.OpenDatabaseFile(path_, true, false, read_only);
    Put(reader, reader.GetPage(2, pages_[1]), "mine");  // dirty in session 2, read before the journal
    const std::int64_t offset = reader.GetPageOffset(pages_[0]);
    Pipe to_parent;
    ChildGuard child(StartChild([&] {
      rtl::WinFile db(path_, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite,
                      rtl::FileCreation::kOpenExisting);
      if (!db.LockRange(CommitLockOffset, 1, true)) return 1;
      TKRBJournal journal(rtl::DefaultFileEnv(), db);
      JournalAndWrite(db, journal, offset);
      db.UnlockRange(CommitLockOffset, 1);
      to_parent.Send('W');
      ::usleep(400000);
      return 0;  // the sealed journal stays, hot
    }));
    ASSERT_EQ(to_parent.Receive(), 'W');
    EXPECT_EQ(kwtest::EngineErrorCode([&] { c.meet(reader); }), 0);
    EXPECT_EQ(child.Wait(), 0);
    std::vector<std::string> expected(kPages, "old");
    if (std::string(c.what) == "a commit") expected[1] = "mine";
    EXPECT_EQ(ReadPages(reader, 4), expected);
    reader.RollbackPages(2);
    reader.CloseDatabaseFile();
    EXPECT_FALSE(std::filesystem::exists(JournalFileName(path_)));
  }
}

// An exclusive open looks for a dead commit's journal; then another process, which has the file
// open, dies half way through a commit before the open has the file alone. The exclusive process
// plays that journal back before it reads or commits anything: it reads whole commits only, and
// its own commits (of new pages only: no journal of their own; or of every page) never leave the
// dead commit's journal behind to be taken for stale.
TEST_F(JournalLiveRecoveryTest, AnExclusiveOpenPlaysBackACommitThatDiedBeforeItHadTheFileAlone) {
  const std::vector<std::uint8_t> base = ReadAll(path_);
  const std::int64_t torn_at = TornPoint(base);
  const std::vector<std::string> old_state(kPages, "old"), mine(kPages, "B");
  struct Case {
    const char* what;
    // In the exclusive manager; answers the pages as they must be read afterwards.
    std::function<std::vector<std::string>(TKRBDiskPageManager&)> act;
  } cases[] = {
      {"a read", [&](TKRBDiskPageManager& m) {
         EXPECT_EQ(ReadPages(m, 1), old_state);
         return old_state;
       }},
      {"a commit of a new page", [&](TKRBDiskPageManager& m) {
         TKRBPagePtr added = m.NewPage(1);
         const std::int32_t no = added->PageNo;
         Put(m, added, "B");
         m.CommitPages(1, true);
         pages_.push_back(no);
         std::vector<std::string> expected = old_state;
         expected.push_back("B");
         return expected;
       }},
      {"a commit of every page", [&](TKRBDiskPageManager& m) {
         for (std::int32_t no : pages_) Put(m, m.GetPage(1, no), "B");
         m.CommitPages(1, true);
         return mine;
       }},
  };
  const std::vector<std::int32_t> pages = pages_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(JournalFileName(path_));
    WriteAll(path_, base);
    pages_ = pages;
    // The writer dies at the first open of a file alone: the exclusive open's, after its look.
    bool died = false;
    TKRBOpenWatchingFileSystem fs([&](const std::string&, rtl::FileShare share, rtl::FileCreation creation) {
      if (died || share != rtl::FileShare::kNone || creation != rtl::FileCreation::kOpenExisting) return;
      died = true;
      TKRBChildOutcome dead =
          RunInChildProcess([&](const TKRBReportFunction& r) { CommitNew(TKRBFault::kCrash, torn_at, r); });
      EXPECT_TRUE(dead.Faulted) << dead.Failure;
      EXPECT_TRUE(HasSealedJournal(rtl::DefaultFileEnv(), path_));
    });
    std::vector<std::string> expected;
    {
      TKRBDiskPageManager m(kFastRetry, &fs);
      bool read_only = false;
      m.OpenDatabaseFile(path_, true, true, read_only);
      expected = c.act(m);
    }
    std::vector<std::string> seen;
    EXPECT_EQ(kwtest::EngineErrorCode([&] { seen = ReadPages(*Open(), 1); }), 0);
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(HasJournalBeside(rtl::DefaultFileEnv(), path_));
    EXPECT_FALSE(std::filesystem::exists(StaleJournalFileName(path_)));
  }
}

// A database file is created under the name of one whose commit died: in its place (the creation
// empties it, so device and inode stay the same) or after it was removed (a file system may give
// its inode number to the new file). The dead commit's journal is never played back into the new
// file: it holds only its own pages, and opens without an error.
TEST_F(JournalLiveRecoveryTest, ANewFileUnderTheNameOfOneWhoseCommitDiedHoldsOnlyItsOwnPages) {
  const std::vector<std::uint8_t> base = ReadAll(path_);
  const std::int64_t torn_at = TornPoint(base);
  struct Case {
    const char* what;
    std::function<void()> before;
  } cases[] = {
      {"created in its place", [] {}},
      {"created after its removal", [&] { std::filesystem::remove(path_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(path_, base);
    TKRBChildOutcome dead =
        RunInChildProcess([&](const TKRBReportFunction& r) { CommitNew(TKRBFault::kCrash, torn_at, r); });
    ASSERT_TRUE(dead.Faulted) << dead.Failure;
    ASSERT_TRUE(HasSealedJournal(rtl::DefaultFileEnv(), path_));
    c.before();
    pages_.clear();
    {
      TKRBDiskPageManager m(kFastRetry);
      m.CreateDatabaseFile(path_, 8, 512);
      for (int i = 0; i < kPages; ++i) {
        TKRBPagePtr page = m.NewPage(1);
        pages_.push_back(page->PageNo);
        Put(m, page, "mine");
      }
      m.CommitPages(1, true);
    }
    std::vector<std::string> seen;
    EXPECT_EQ(kwtest::EngineErrorCode([&] { seen = ReadPages(*Open(), 1); }), 0);
    EXPECT_EQ(seen, std::vector<std::string>(kPages, "mine"));
    EXPECT_FALSE(std::filesystem::exists(JournalFileName(path_)));
  }
}

// The real file system, with `before` run ahead of every call by name: the moments between the
// steps of an operation that goes through it.
class StepWatchingFileSystem final : public rtl::FileEnv {
 public:
  explicit StepWatchingFileSystem(std::function<void()> before) : before_(std::move(before)) {}
  std::unique_ptr<rtl::FileHandle> OpenFile(const std::string& path, rtl::FileAccess access, rtl::FileShare share,
                                            rtl::FileCreation creation) override {
    before_();
    return base_.OpenFile(path, access, share, creation);
  }
  bool FileExists(const std::string& path) override {
    before_();
    return base_.FileExists(path);
  }
  void RemoveFile(const std::string& path) override {
    before_();
    base_.RemoveFile(path);
  }
  void SyncFolder(const std::string& folder) override {
    before_();
    base_.SyncFolder(folder);
  }
  void RenameFile(const std::string& from, const std::string& to) override {
    before_();
    base_.RenameFile(from, to);
  }
  void RenameFileNoReplace(const std::string& from, const std::string& to) override {
    before_();
    base_.RenameFileNoReplace(from, to);
  }
  bool FileIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& inode) override {
    before_();
    return base_.FileIdentity(path, device, inode);
  }
  std::int64_t FileSize(const std::string& path) override {
    before_();
    return base_.FileSize(path);
  }

 private:
  rtl::FileEnv& base_ = rtl::DefaultFileEnv();
  std::function<void()> before_;
};

// Between any two steps of a delete or a copy, and after it, another process creates a file
// under the name, or opens the file there, and dies half way through a commit to it. The delete
// and the copy touch the journal beside the name only while they hold the file under it alone,
// when no other process can be committing to a file there: the dead commit's journal stays, and
// the next open plays it back. The file under the name is whole.
TEST_F(JournalLiveRecoveryTest, ACommitThatDiesBetweenTheStepsOfADeleteOrACopyIsPlayedBack) {
  const std::vector<std::uint8_t> base = ReadAll(path_);
  const std::int64_t torn_at = TornPoint(base);
  const std::string target = dir_.File("target.kdb");
  const std::vector<std::string> old_state(kPages, "old");
  // A file as the fixture makes it, created under the name, then the torn commit.
  auto create = [&](const TKRBReportFunction& r) {
    {
      TKRBDiskPageManager m(kFastRetry);
      m.CreateDatabaseFile(path_, 8, 512);
      for (int i = 0; i < kPages; ++i) Put(m, m.NewPage(1), "old");
      m.CommitPages(1, true);
    }
    CommitNew(TKRBFault::kCrash, torn_at, r);
  };
  auto open_target = [&](const TKRBReportFunction& r) { CommitNew(TKRBFault::kCrash, torn_at, r, target); };
  auto clear = [&](const std::string& name) {
    for (const std::string& file : {name, JournalFileName(name), ForeignJournalFileName(name)})
      std::filesystem::remove(file);
  };
  struct Case {
    const char* what;
    std::string name;  // the name the other process works under
    std::function<void()> prepare;
    std::function<void(rtl::FileEnv&)> run;
    std::function<void(const TKRBReportFunction&)> other;
  } cases[] = {
      {"a delete; a file created under its name", path_, [] {},
       [&](rtl::FileEnv& fs) { DeleteDatabaseFile(path_, fs); }, create},
      {"a copy to a new name; the copy opened", target, [] {},
       [&](rtl::FileEnv& fs) { CopyDatabaseFile(path_, target, fs, TKRBJournalWait{1, 1}); }, open_target},
      {"a copy over a file whose commit died; the file there opened", target,
       [&] {
         WriteAll(target, base);
         ASSERT_TRUE(RunInChildProcess(open_target).Faulted);
         ASSERT_TRUE(HasSealedJournal(rtl::DefaultFileEnv(), target));
       },
       [&](rtl::FileEnv& fs) { CopyDatabaseFile(path_, target, fs, TKRBJournalWait{1, 1}); }, open_target},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::int64_t steps = 0;
    auto start = [&] {
      clear(path_);
      clear(target);
      WriteAll(path_, base);
      c.prepare();
    };
    {
      start();
      StepWatchingFileSystem counting([&] { ++steps; });
      c.run(counting);
    }
    ASSERT_GT(steps, 2);
    // Round k: the other process at the k-th step; the last round, after the operation.
    for (std::int64_t k = 1; k <= steps + 1; ++k) {
      start();
      std::int64_t step = 0;
      bool died = false;
      auto other = [&] {
        TKRBChildOutcome outcome = RunInChildProcess(c.other);
        // Refused (the name held, or no file there yet), or dead in its commit.
        if (!outcome.Faulted) return;
        died = true;
        EXPECT_TRUE(HasSealedJournal(rtl::DefaultFileEnv(), c.name)) << "step " << k;
      };
      StepWatchingFileSystem fs([&] {
        if (++step == k) other();
      });
      c.run(fs);
      if (k > steps) {
        other();
        ASSERT_TRUE(died) << "the other process does not get at the file after the operation";
      }
      if (std::filesystem::exists(c.name)) {
        std::vector<std::string> seen;
        EXPECT_EQ(kwtest::EngineErrorCode([&] { seen = ReadPages(*Open(nullptr, c.name), 1); }), 0) << "step " << k;
        EXPECT_EQ(seen, old_state) << "step " << k;
      }
      EXPECT_FALSE(std::filesystem::exists(JournalFileName(c.name))) << "step " << k;
      EXPECT_FALSE(std::filesystem::exists(ForeignJournalFileName(c.name))) << "step " << k;
    }
  }
}

// A delete of a file whose commit died, or a copy over it, ended at each of its writes: the
// file under the name is whole and opens without an error (the dead commit is played back before
// the name goes to another file or to none), or the name is gone together with the journal.
TEST_F(JournalLiveRecoveryTest, ADeleteOrACopyCutShortLeavesNoFileTornAndNoJournalBehind) {
  const std::vector<std::uint8_t> base = ReadAll(path_);
  const std::int64_t torn_at = TornPoint(base);
  const std::string source = dir_.File("source.kdb");
  WriteAll(source, base);
  const std::vector<FileStep> cases = DeleteAndCopyOver(source);
  auto prepare = [&] { LeaveTornCommit(base, torn_at); };
  for (const FileStep& c : cases) {
    SCOPED_TRACE(c.what);
    auto run_at = [&](std::int64_t k) {
      return RunInChildProcess([&](const TKRBReportFunction& r) {
        TKRBFaultInjectionFileSystem fs;
        if (k > 0) fs.Arm(TKRBFault::kCrash, k);
        c.run(fs);
        r(kWriteCountBase + fs.WriteCount());
      });
    };
    prepare();
    const TKRBChildOutcome dry = run_at(0);
    ASSERT_TRUE(dry.Completed && !dry.Reports.empty()) << dry.Failure;
    const std::int64_t writes = dry.Reports.back() - kWriteCountBase;
    ASSERT_GE(writes, 2);  // the journal, the file
    for (std::int64_t k = 1; k <= writes; ++k) {
      prepare();
      const TKRBChildOutcome outcome = run_at(k);
      ASSERT_TRUE(outcome.Faulted) << "write " << k << ": " << outcome.Failure;
      if (std::filesystem::exists(path_)) {
        std::vector<std::string> seen;
        EXPECT_EQ(kwtest::EngineErrorCode([&] { seen = ReadPages(*Open(), 1); }), 0) << "write " << k;
        EXPECT_EQ(seen, std::vector<std::string>(kPages, "old")) << "write " << k;
      } else {
        EXPECT_FALSE(std::filesystem::exists(JournalFileName(path_))) << "write " << k;
      }
      EXPECT_FALSE(std::filesystem::exists(ForeignJournalFileName(path_))) << "write " << k;
    }
  }
}

// The real file system on a disk that fails every write of one file, and the removal of its
// name or a rename onto it, with an I/O error.
class FailingFileFileSystem final : public rtl::FileEnv {
 public:
  explicit FailingFileFileSystem(std::string path) : path_(std::move(path)) {}
  std::unique_ptr<rtl::FileHandle> OpenFile(const std::string& path, rtl::FileAccess access, rtl::FileShare share,
                                            rtl::FileCreation creation) override {
    auto handle = base_.OpenFile(path, access, share, creation);
    if (path != path_) return handle;
    return std::make_unique<Handle>(std::move(handle));
  }
  bool FileExists(const std::string& path) override { return base_.FileExists(path); }
  void RemoveFile(const std::string& path) override {
    Fail(path);
    base_.RemoveFile(path);
  }
  void SyncFolder(const std::string& folder) override { base_.SyncFolder(folder); }
  void RenameFile(const std::string& from, const std::string& to) override {
    Fail(from);
    Fail(to);
    base_.RenameFile(from, to);
  }

 private:
  class Handle final : public TKRBForwardingFileHandle {
   public:
    using TKRBForwardingFileHandle::TKRBForwardingFileHandle;
    void WriteAt(std::int64_t, const void*, std::size_t) override { throw rtl::EOSError("write failed", EIO); }
    void SetEndOfFile(std::int64_t) override { throw rtl::EOSError("write failed", EIO); }
  };
  void Fail(const std::string& path) const {
    if (path == path_) throw rtl::EOSError("write failed", EIO);
  }
  rtl::FileEnv& base_ = rtl::DefaultFileEnv();
  std::string path_;
};

// A delete of a file whose commit died, or a copy over it, on a disk that fails the playback:
// refused with the journal's error before the name is touched, the journal kept beside the
// file, so that the next open undoes the dead commit.
TEST_F(JournalLiveRecoveryTest, ADeleteOrACopyWhosePlaybackFailsKeepsTheJournalAndTheFile) {
  const std::vector<std::uint8_t> base = ReadAll(path_);
  const std::int64_t torn_at = TornPoint(base);
  const std::string source = dir_.File("source.kdb");
  WriteAll(source, base);
  const std::vector<FileStep> cases = DeleteAndCopyOver(source);
  for (const FileStep& c : cases) {
    SCOPED_TRACE(c.what);
    LeaveTornCommit(base, torn_at);
    FailingFileFileSystem fs(path_);
    int code = 0;
    try {
      c.run(fs);
    } catch (const EKRBException& e) {
      code = e.NativeError();
    } catch (const rtl::Exception&) {
      code = -1;
    }
    EXPECT_EQ(code, kJournalIOErrorCode);
    ASSERT_TRUE(std::filesystem::exists(path_));
    EXPECT_TRUE(HasSealedJournal(rtl::DefaultFileEnv(), path_));
    EXPECT_FALSE(std::filesystem::exists(path_ + ".copying"));
    std::vector<std::string> seen;
    EXPECT_EQ(kwtest::EngineErrorCode([&] { seen = ReadPages(*Open(), 1); }), 0);
    EXPECT_EQ(seen, std::vector<std::string>(kPages, "old"));
  }
}

// A file system whose handles call `on_size` at the first look at a file's size after its
// header was read whole: the moment an open checks the header against the size.
class HeaderThenSizeFileSystem final : public rtl::FileEnv {
 public:
  explicit HeaderThenSizeFileSystem(std::function<void()> on_size) : on_size_(std::move(on_size)) {}
  std::unique_ptr<rtl::FileHandle> OpenFile(const std::string& path, rtl::FileAccess access, rtl::FileShare share,
                                            rtl::FileCreation creation) override {
    return std::make_unique<Handle>(*this, base_.OpenFile(path, access, share, creation));
  }
  bool FileExists(const std::string& path) override { return base_.FileExists(path); }
  void RemoveFile(const std::string& path) override { base_.RemoveFile(path); }
  void SyncFolder(const std::string& folder) override { base_.SyncFolder(folder); }

 private:
  class Handle final : public TKRBForwardingFileHandle {
   public:
    Handle(HeaderThenSizeFileSystem& fs, std::unique_ptr<rtl::FileHandle> base)
        : TKRBForwardingFileHandle(std::move(base)), fs_(fs) {}
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override {
      if (offset == 0 && count == DatabaseHeaderSize + 2) armed_ = true;
      return Base().ReadAt(offset, buffer, count);
    }
    std::int64_t Size() override {
      if (armed_ && fs_.on_size_) {
        armed_ = false;
        std::exchange(fs_.on_size_, nullptr)();
      }
      return Base().Size();
    }

   private:
    HeaderThenSizeFileSystem& fs_;
    bool armed_ = false;
  };
  rtl::FileEnv& base_ = rtl::DefaultFileEnv();
  std::function<void()> on_size_;
};

// Another process trims the file's free last page while an open has read the header: the open
// checks the count it read against the file's size under the free-space byte it read it under,
// so it never takes the trim for a damaged header.
TEST_F(JournalLiveRecoveryTest, AnOpenIsNotMisledByAnotherProcessTrimmingTheFile) {
  // One free page more at the end, as a commit that freed it leaves the file before the trim.
  std::vector<std::uint8_t> bytes = ReadAll(path_);
  const std::int32_t pages = LoadLEInt32(bytes.data() + HdrPageCount);
  StoreLE32(bytes.data() + HdrPageCount, pages + 1);
  bytes.resize(bytes.size() + 512);
  WriteAll(path_, bytes);
  Pipe to_parent, to_child;
  ChildGuard child(StartChild([&] {
    if (to_child.Receive() != 'T') return 1;
    rtl::WinFile db(path_, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite, rtl::FileCreation::kOpenExisting);
    for (int i = 0; !db.LockRange(FreeSpaceLockOffset, 1, true); ++i) {
      if (i > 20000) return 2;
      ::usleep(1000);
    }
    std::uint8_t count[4];
    StoreLE32(count, pages);
    db.WriteAt(HdrPageCount, count, sizeof count);
    db.SetEndOfFile(db.Size() - 512);
    db.UnlockRange(FreeSpaceLockOffset, 1);
    to_parent.Send('D');
    return 0;
  }));
  HeaderThenSizeFileSystem fs([&] {
    to_child.Send('T');
    to_parent.Receive(500);  // the trim, unless the byte keeps it out
  });
  TKRBDiskPageManager m(kFastRetry, &fs);
  bool read_only = false;
  EXPECT_EQ(kwtest::EngineErrorCode([&] { m.OpenDatabaseFile(path_, true, false, read_only); }), 0);
  m.CloseDatabaseFile();
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace krb
