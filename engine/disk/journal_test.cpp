#include "engine/disk/journal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/disk/database_copy.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/testing/fault_injection.h"
#include "engine/testing/journal_crash_workload.h"
#include "engine/base/krb_exception.h"
#include "engine/crypto/crc32.h"
#include "engine/foundation/test_data.h"
#include "platform/rtl/exceptions.h"

namespace krb {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

template <typename T>
T LoadAt(const Bytes& bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

// A database of a 16-byte header ("DBH1", then zeros) and three 64-byte pages filled with 'a',
// 'b', 'c'; the journal fixtures below change it.
constexpr std::int32_t kPage = 64;
constexpr std::int64_t kData = 16;

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "krbjournal-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    db_ = folder_ + "/show.vlt";
    original_ = Bytes(kData, 0);
    std::memcpy(original_.data(), "DBH1", 4);
    for (char c : {'a', 'b', 'c'}) original_.insert(original_.end(), kPage, static_cast<std::uint8_t>(c));
    WriteAll(db_, original_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::unique_ptr<rtl::FileHandle> OpenDb() {
    return fs_.OpenFile(db_, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite,
                        rtl::FileCreation::kOpenExisting);
  }
  TKRBJournalStart Start(bool restore_structure) {
    TKRBJournalStart start;
    start.PageSize = kPage;
    start.OriginalSize = static_cast<std::int64_t>(original_.size());
    start.HeaderOffset = 0;
    start.Header.assign(original_.begin(), original_.begin() + kData);
    start.RestoreStructure = restore_structure;
    return start;
  }
  static std::int64_t Page(int n) { return kData + n * kPage; }

  // A commit that died after writing: pages 0 and 2 saved and overwritten with 'X', the header
  // changed and one page appended. The journal is left sealed (hot).
  // `meanwhile` runs with the database open, before the commit begins.
  void LeaveHotJournal(bool restore_structure, const std::function<void()>& meanwhile = nullptr) {
    auto db = OpenDb();
    if (meanwhile) meanwhile();
    auto journal = std::make_unique<TKRBJournal>(fs_, *db);
    journal->Begin(Start(restore_structure), true);
    EXPECT_TRUE(journal->AddPage(Page(0)));
    EXPECT_TRUE(journal->AddPage(Page(2)));
    EXPECT_FALSE(journal->AddPage(Page(2))) << "a page is saved once";
    EXPECT_FALSE(journal->AddPage(Page(3))) << "a page beyond the original size did not exist";
    journal->Seal(true);
    Bytes x(kPage, 'X');
    db->WriteAt(Page(0), x.data(), x.size());
    db->WriteAt(Page(2), x.data(), x.size());
    db->WriteAt(Page(3), x.data(), x.size());
    db->WriteAt(4, "HDR!", 4);
    journal.reset();  // the process "dies": the sealed journal stays
    db.reset();
    ASSERT_TRUE(std::filesystem::exists(JournalFileName(db_)));
  }

  // Recovers beside a journal that does not verify: refused as damaged (the journal stays, and is
  // removed here for the next case) or dropped without a page played back.
  void ExpectRefusedOrDropped(bool refused) {
    if (refused) {
      try {
        RecoverDatabaseFile(fs_, db_);
        ADD_FAILURE() << "a journal that does not verify was accepted";
      } catch (const EKRBException& e) {
        EXPECT_EQ(e.NativeError(), kJournalDamagedErrorCode);
      }
      EXPECT_TRUE(std::filesystem::exists(JournalFileName(db_)));
      std::filesystem::remove(JournalFileName(db_));
    } else {
      TKRBRecoveryResult result = RecoverDatabaseFile(fs_, db_);
      EXPECT_TRUE(result.JournalFound);
      EXPECT_FALSE(result.PlayedBack);
      EXPECT_FALSE(std::filesystem::exists(JournalFileName(db_)));
    }
  }

  std::string folder_, db_;
  Bytes original_;
  rtl::FileEnv& fs_ = rtl::DefaultFileEnv();
};

TEST_F(JournalTest, JournalBytesFollowTheDocumentedLayout) {
  auto db = OpenDb();
  TKRBJournal journal(fs_, *db);
  journal.Begin(Start(true), false);
  EXPECT_TRUE(ReadAll(JournalFileName(db_)).empty()) << "nothing is written before the seal";
  journal.AddPage(Page(1));
  journal.Seal(false);

  Bytes j = ReadAll(JournalFileName(db_));
  ASSERT_EQ(j.size(), 64u + kData + (8 + kPage + 4));
  EXPECT_EQ(std::memcmp(j.data(), "KRSJ", 4), 0);
  EXPECT_EQ(LoadAt<std::uint16_t>(j, 4), 3);   // version
  EXPECT_EQ(LoadAt<std::uint16_t>(j, 6), 1);   // restores header and size
  EXPECT_EQ(LoadAt<std::int32_t>(j, 8), kPage);
  EXPECT_EQ(LoadAt<std::uint32_t>(j, 12), 1u);  // entries
  EXPECT_EQ(LoadAt<std::int64_t>(j, 16), static_cast<std::int64_t>(original_.size()));
  EXPECT_EQ(LoadAt<std::int64_t>(j, 24), 0);
  EXPECT_EQ(LoadAt<std::uint32_t>(j, 32), static_cast<std::uint32_t>(kData));
  EXPECT_EQ(LoadAt<std::uint32_t>(j, 44), 1u) << "sealed";
  struct stat st {};
  ASSERT_EQ(::stat(db_.c_str(), &st), 0);
  EXPECT_EQ(LoadAt<std::uint64_t>(j, 48), static_cast<std::uint64_t>(st.st_dev));  // the file's identity
  EXPECT_EQ(LoadAt<std::uint64_t>(j, 56), static_cast<std::uint64_t>(st.st_ino));
  EXPECT_EQ(std::memcmp(j.data() + 64, "DBH1", 4), 0);
  const std::size_t entry = 64 + kData;
  EXPECT_EQ(LoadAt<std::int64_t>(j, entry), Page(1));
  EXPECT_EQ(j[entry + 8], 'b');
  EXPECT_EQ(j[entry + 8 + kPage - 1], 'b');

  journal.Finish(false);
  EXPECT_FALSE(std::filesystem::exists(JournalFileName(db_))) << "a finished commit leaves no journal";
}

TEST_F(JournalTest, RollBackOfAFailedCommitRestoresPagesHeaderAndSize) {
  auto db = OpenDb();
  TKRBJournal journal(fs_, *db);
  journal.Begin(Start(true), true);
  journal.AddPage(Page(1));
  journal.Seal(true);
  Bytes x(kPage, 'X');
  db->WriteAt(Page(1), x.data(), x.size());
  db->WriteAt(Page(3), x.data(), x.size());  // a new page
  db->WriteAt(0, "ZZZZ", 4);
  journal.RollBack();
  EXPECT_FALSE(journal.IsActive());
  EXPECT_EQ(ReadAll(db_), original_);
  EXPECT_FALSE(std::filesystem::exists(JournalFileName(db_)));
}

// The real files, except that removing a journal fails (a folder that lost its write permission
// after the journal was created, say).
class JournalRemovalFails final : public rtl::FileEnv {
 public:
  std::unique_ptr<rtl::FileHandle> OpenFile(const std::string& path, rtl::FileAccess access, rtl::FileShare share,
                                            rtl::FileCreation creation) override {
    return base_.OpenFile(path, access, share, creation);
  }
  bool FileExists(const std::string& path) override { return base_.FileExists(path); }
  void RemoveFile(const std::string& path) override {
    if (failing) throw rtl::EOSError("Zugriff verweigert", EACCES);
    base_.RemoveFile(path);
  }
  void SyncFolder(const std::string& folder) override { base_.SyncFolder(folder); }
  bool failing = true;

 private:
  rtl::FileEnv& base_ = rtl::DefaultFileEnv();
};

// Once the journal is cut to nothing the commit or rollback is final; a removal that fails after
// that leaves a dead journal, never an active journal without its file.
TEST_F(JournalTest, AFailedRemovalAfterTheCutLeavesTheJournalIdle) {
  for (const bool roll_back : {false, true}) {
    SCOPED_TRACE(roll_back ? "rollback" : "finish");
    WriteAll(db_, original_);
    JournalRemovalFails fs;
    auto db = fs.OpenFile(db_, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite,
                          rtl::FileCreation::kOpenExisting);
    TKRBJournal journal(fs, *db);
    journal.Begin(Start(true), true);
    journal.AddPage(Page(1));
    journal.Seal(true);
    Bytes x(kPage, 'X');
    db->WriteAt(Page(1), x.data(), x.size());
    if (roll_back) {
      EXPECT_NO_THROW(journal.RollBack());
      EXPECT_EQ(ReadAll(db_), original_);
    } else {
      EXPECT_NO_THROW(journal.Finish(true));
    }
    EXPECT_FALSE(journal.IsActive());
    EXPECT_NO_THROW(journal.RollBack()) << "nothing left to roll back";
    ASSERT_TRUE(std::filesystem::exists(JournalFileName(db_)));
    EXPECT_EQ(std::filesystem::file_size(JournalFileName(db_)), 0u) << "the journal left behind is dead";

    // The next commit clears the dead journal away; the open does too.
    fs.failing = false;
    journal.Begin(Start(true), true);
    journal.Finish(true);
    EXPECT_FALSE(std::filesystem::exists(JournalFileName(db_)));
  }
}

TEST_F(JournalTest, RecoveryPlaysBackAHotJournalBeforeAnythingIsRead) {
  LeaveHotJournal(true);
  TKRBRecoveryResult result = RecoverDatabaseFile(fs_, db_);
  EXPECT_TRUE(result.JournalFound);
  EXPECT_TRUE(result.PlayedBack);
  EXPECT_EQ(result.PagesRestored, 2);
  EXPECT_EQ(ReadAll(db_), original_) << "pages, header and size as before the commit";
  EXPECT_FALSE(std::filesystem::exists(JournalFileName(db_)));
  EXPECT_FALSE(RecoverDatabaseFile(fs_, db_).JournalFound);
}

TEST_F(JournalTest, WithoutRestoreStructureOnlyThePagesGoBack) {
  LeaveHotJournal(false);
  RecoverDatabaseFile(fs_, db_);
  Bytes now = ReadAll(db_);
  ASSERT_EQ(now.size(), original_.size() + kPage) << "the size is another writer's business";
  EXPECT_TRUE(std::equal(original_.begin() + kData, original_.end(), now.begin() + kData));
  EXPECT_EQ(std::memcmp(now.data() + 4, "HDR!", 4), 0);
}

// Journals that were never whole on disk, as far as the database shows, are dropped; a sealed one
// that does not verify while the database shows it was written stops the open and stays where
// it is. (With no entry left to compare, nothing shows the write.)
TEST_F(JournalTest, RecoveryOfIncompleteAndDamagedJournals) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    bool refused;
  };
  const std::size_t entry0 = 64 + kData;
  const std::vector<Case> cases = {
      {"cut to zero bytes", [](Bytes& j) { j.clear(); }, false},
      {"shorter than its header", [](Bytes& j) { j.resize(30); }, false},
      {"header never written", [](Bytes& j) { std::fill(j.begin(), j.begin() + 64, 0); }, false},
      {"torn seal: header checksum wrong", [](Bytes& j) { j[12] ^= 1; }, false},
      {"not a journal", [](Bytes& j) { j[0] = 'Q'; }, false},
      {"entry bytes damaged", [&](Bytes& j) { j[entry0 + 8 + 5] ^= 0x40; }, true},
      {"entry checksum damaged", [&](Bytes& j) { j[entry0 + 8 + kPage] ^= 1; }, true},
      {"second entry missing", [&](Bytes& j) { j.resize(entry0 + 8 + kPage + 4 + 10); }, true},
      {"no entry left", [&](Bytes& j) { std::fill(j.begin() + entry0, j.end(), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(db_, original_);
    LeaveHotJournal(true);
    const Bytes touched = ReadAll(db_);
    Bytes journal = ReadAll(JournalFileName(db_));
    c.damage(journal);
    WriteAll(JournalFileName(db_), journal);
    ExpectRefusedOrDropped(c.refused);
    EXPECT_EQ(ReadAll(db_), touched) << "nothing is written from a journal that does not verify";
  }
}

// Header and entries reach the disk with one sync: a power loss during it may keep the sealed
// header without all of its entries. The database was not written yet, so such a journal is
// dropped (its pages are the database's own), while the same journal beside a database that
// one of its verified pages no longer matches is damage.
TEST_F(JournalTest, AJournalWhoseSyncDidNotFinishIsDroppedUnlessTheDatabaseWasWritten) {
  const std::size_t entry_size = 8 + kPage + 4;
  const std::size_t entry1 = 64 + kData + entry_size;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> lose;
  } cases[] = {
      {"second entry lost", [&](Bytes& j) { std::fill(j.begin() + entry1, j.end(), 0); }},
      {"second entry cut off", [&](Bytes& j) { j.resize(entry1 + 20); }},
      {"second entry torn", [&](Bytes& j) { std::fill(j.begin() + entry1 + 40, j.end(), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool written : {false, true}) {
      SCOPED_TRACE(written ? "database written" : "database untouched");
      WriteAll(db_, original_);
      {
        auto db = OpenDb();
        TKRBJournal journal(fs_, *db);
        journal.Begin(Start(true), true);
        journal.AddPage(Page(0));
        journal.AddPage(Page(1));
        journal.Seal(true);
        Bytes j = ReadAll(JournalFileName(db_));
        c.lose(j);
        WriteAll(JournalFileName(db_), j);
        if (written) {
          Bytes x(kPage, 'X');
          db->WriteAt(Page(0), x.data(), x.size());
        }
      }  // the process dies with the journal sealed
      const Bytes before = ReadAll(db_);
      ExpectRefusedOrDropped(written);
      EXPECT_EQ(ReadAll(db_), before);
    }
  }
}

// A journal of the previous format (2), as the previous version left it when it died in a
// commit (its entries synced apart from its header): played back by this version. The fixture
// names the file it was written beside; it is made to name this test's copy. Any entry of it
// that does not verify is damage, even beside a database that shows no write.
TEST_F(JournalTest, AHotJournalOfThePreviousFormatIsPlayedBack) {
  Bytes journal = ReadTestData("hot-journal-format-2");
  ASSERT_EQ(LoadAt<std::uint16_t>(journal, 4), 2);
  WriteAll(db_, ReadTestData("hot-journal-format-2-database"));
  struct stat st {};
  ASSERT_EQ(::stat(db_.c_str(), &st), 0);
  auto name_this_file = [&](Bytes& j) {
    const std::uint64_t device = st.st_dev, inode = st.st_ino;
    std::memcpy(j.data() + 48, &device, 8);
    std::memcpy(j.data() + 56, &inode, 8);
    std::uint32_t crc = ChecksumCRC32(0, j.data(), 40);
    crc = ChecksumCRC32(crc, j.data() + 48, 16);
    crc = ChecksumCRC32(crc, j.data() + 64, kData);
    std::memcpy(j.data() + 40, &crc, 4);
  };
  name_this_file(journal);
  WriteAll(JournalFileName(db_), journal);
  TKRBRecoveryResult result = RecoverDatabaseFile(fs_, db_);
  EXPECT_TRUE(result.PlayedBack);
  EXPECT_EQ(result.PagesRestored, 2);
  EXPECT_EQ(ReadAll(db_), original_) << "pages, header and size as before the commit";
  EXPECT_FALSE(std::filesystem::exists(JournalFileName(db_)));

  journal.resize(journal.size() - 10);  // the second entry cut short
  WriteAll(JournalFileName(db_), journal);
  ExpectRefusedOrDropped(true);
  EXPECT_EQ(ReadAll(db_), original_);
}

// A journal is played back only into the file it names: one beside a file that took the
// database's place (by a rename after the commit died, or before it began while its handle had
// the database open, or as a symbolic link), or beside a file whose header is another's, is set
// aside with its error and the file is left as it is; the next open finds no journal. A handle
// whose file lost its name to another file leaves the journal beside that name alone: the
// journal may be the other file's, which plays it back when it is next opened.
TEST_F(JournalTest, AJournalOfAnotherFileIsSetAside) {
  const std::string other = folder_ + "/other.vlt";
  // The database as another file of the same kind: the same header, other pages.
  Bytes another(original_.begin(), original_.begin() + kData);
  another.insert(another.end(), 3 * kPage, 'n');
  auto put_another_in_place = [&] {
    WriteAll(other, another);
    std::filesystem::rename(other, db_);
  };
  struct Case {
    const char* what;
    std::function<void()> before_commit;  // with the committing handle open
    std::function<void()> after_commit;   // once the commit has died
    bool from_old_handle = false;  // recovered through a handle opened before the rename
  } cases[] = {
      {"another file in its place", nullptr, put_another_in_place},
      {"another signature", nullptr,
       [&] {
         Bytes db = ReadAll(db_);
         std::memcpy(db.data(), "XXXX", 4);
         WriteAll(db_, db);
       }},
      {"another file put in its place while the commit's handle had it open", put_another_in_place, nullptr},
      {"a symbolic link to another file in its place", nullptr,
       [&] {
         WriteAll(other, another);
         std::filesystem::remove(db_);
         std::filesystem::create_symlink("other.vlt", db_);
       }},
      {"seen from a handle of the file another one replaced", nullptr, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(db_);
    std::filesystem::remove(ForeignJournalFileName(db_));
    WriteAll(db_, original_);
    if (c.from_old_handle) {
      auto old_handle = OpenDb();
      put_another_in_place();
      LeaveHotJournal(true);  // the commit of the file now under the name died
      const Bytes torn = ReadAll(db_);
      EXPECT_FALSE(RecoverLockedDatabaseFile(fs_, *old_handle).PlayedBack);
      Bytes old_bytes(static_cast<std::size_t>(old_handle->Size()));
      old_handle->ReadAt(0, old_bytes.data(), old_bytes.size());
      EXPECT_EQ(old_bytes, original_) << "played into the file it does not name";
      EXPECT_EQ(ReadAll(db_), torn);
      ASSERT_TRUE(std::filesystem::exists(JournalFileName(db_))) << "taken from the file it names";
      old_handle.reset();
      EXPECT_TRUE(RecoverDatabaseFile(fs_, db_).PlayedBack);
      EXPECT_EQ(ReadAll(db_), another);
      continue;
    }
    LeaveHotJournal(true, c.before_commit);
    if (c.after_commit) c.after_commit();
    const Bytes db = ReadAll(db_);
    try {
      RecoverDatabaseFile(fs_, db_);
      ADD_FAILURE() << "played back into another file";
    } catch (const EKRBException& e) {
      EXPECT_EQ(e.NativeError(), kJournalForeignErrorCode) << e.Message();
    }
    EXPECT_EQ(ReadAll(db_), db);
    EXPECT_FALSE(std::filesystem::exists(JournalFileName(db_)));
    EXPECT_TRUE(std::filesystem::exists(ForeignJournalFileName(db_)));
    EXPECT_FALSE(RecoverDatabaseFile(fs_, db_).JournalFound);
  }
}

// Sealed journals with sound checksums whose original size or entry offset lies a terabyte or
// more beyond the 208-byte database: refused as damaged before anything is written, the file
// keeps its size and the journal stays for inspection.
TEST_F(JournalTest, JournalsThatWouldGrowTheFileAreRefused) {
  for (const char* file : {"sealed-restore-size-1tib", "sealed-entry-at-1tib", "sealed-restore-size-exabytes"}) {
    SCOPED_TRACE(file);
    const Bytes database = ReadTestData("companion-database");
    WriteAll(db_, database);
    WriteAll(JournalFileName(db_), ReadTestData(file));
    try {
      RecoverDatabaseFile(fs_, db_);
      ADD_FAILURE() << "played back";
    } catch (const EKRBException& e) {
      EXPECT_EQ(e.NativeError(), kJournalDamagedErrorCode) << e.Message();
    }
    EXPECT_EQ(ReadAll(db_), database);
    EXPECT_TRUE(std::filesystem::exists(JournalFileName(db_)));
  }
}

// A restore copies an archived file over one that has a hot journal beside it: the journal
// belongs to the file that was replaced, so the restored data stays as restored.
TEST_F(JournalTest, RestoringOverAFileWithAStaleJournalKeepsTheRestoredData) {
  const std::string archive = folder_ + "/archive.vlt";
  Bytes archived(original_.begin(), original_.begin() + kData);
  archived.insert(archived.end(), 3 * kPage, 'R');
  WriteAll(archive, archived);
  LeaveHotJournal(false);
  CopyDatabaseFile(archive, db_);
  EXPECT_EQ(ReadAll(db_), archived);
  EXPECT_FALSE(std::filesystem::exists(JournalFileName(db_)));
  EXPECT_FALSE(RecoverDatabaseFile(fs_, db_).JournalFound);
  EXPECT_EQ(ReadAll(db_), archived);
}

// The copy of a file with a hot journal is the file as its last whole commit left it; a file
// that another handle has open is not copied.
TEST_F(JournalTest, CopyingPlaysBackTheSourcesJournalAndWantsTheFileAlone) {
  const std::string copy = folder_ + "/copy.vlt";
  LeaveHotJournal(true);
  CopyDatabaseFile(db_, copy);
  EXPECT_EQ(ReadAll(copy), original_);
  EXPECT_EQ(ReadAll(db_), original_);
  auto open = OpenDb();
  try {
    CopyDatabaseFile(db_, folder_ + "/second.vlt", fs_, TKRBJournalWait{2, 1});
    ADD_FAILURE() << "copied a file that is open";
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), kDatabaseCopyErrorCode) << e.Message();
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/second.vlt"));
}

// A file system whose open of a copy's temporary file finds the file by its name, then runs
// `between`, and only then has the file alone, under the name as it was asked for: the moment
// between the two steps of an open of the system's file layer.
class LateHoldFileSystem final : public rtl::FileEnv {
 public:
  explicit LateHoldFileSystem(std::function<void()> between) : between_(std::move(between)) {}
  std::unique_ptr<rtl::FileHandle> OpenFile(const std::string& path, rtl::FileAccess access, rtl::FileShare share,
                                            rtl::FileCreation creation) override {
    const int found = path.ends_with(".copying") && between_ ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (found < 0) return base_.OpenFile(path, access, share, creation);
    std::exchange(between_, nullptr)();
    std::unique_ptr<rtl::FileHandle> file;
    try {
      file = base_.OpenFile("/proc/self/fd/" + std::to_string(found), access, share, creation);
    } catch (...) {
      ::close(found);
      throw;
    }
    ::close(found);
    return std::make_unique<Named>(std::move(file), path);
  }
  bool FileExists(const std::string& path) override { return base_.FileExists(path); }
  void RemoveFile(const std::string& path) override { base_.RemoveFile(path); }
  void SyncFolder(const std::string& folder) override { base_.SyncFolder(folder); }

 private:
  class Named final : public TKRBForwardingFileHandle {
   public:
    Named(std::unique_ptr<rtl::FileHandle> base, std::string path)
        : TKRBForwardingFileHandle(std::move(base)), path_(std::move(path)) {}
    const std::string& Path() const override { return path_; }

   private:
    std::string path_;
  };
  rtl::FileEnv& base_ = rtl::DefaultFileEnv();
  std::function<void()> between_;
};

// A copy replaces only the file it holds under the target's name, or a name still free: a file
// that another copy put there while this one was under way (which may be open, its commits
// under way) is never written into nor replaced, and the copy refuses.
TEST_F(JournalTest, ACopyReplacesOnlyTheFileItHoldsUnderTheTargetsName) {
  const std::string first = folder_ + "/first.vlt", second = folder_ + "/second.vlt";
  const std::string target = folder_ + "/target.vlt";
  const Bytes first_bytes(3 * kPage, 'F'), second_bytes(2 * kPage, 'S');
  WriteAll(first, first_bytes);
  WriteAll(second, second_bytes);
  std::unique_ptr<rtl::FileHandle> opened;  // the other copy's file, open as a connection has it
  struct Case {
    const char* what;
    std::function<std::unique_ptr<rtl::FileEnv>()> file_system;
  } cases[] = {
      {"the other copy ends between the two steps of the open of a temporary file it left before",
       [&]() -> std::unique_ptr<rtl::FileEnv> {
         WriteAll(target + ".copying", Bytes(kPage, 'L'));
         return std::make_unique<LateHoldFileSystem>([&] { CopyDatabaseFile(first, target); });
       }},
      {"the other copy ends, and its file is opened, while this one writes to a name that was free",
       [&]() -> std::unique_ptr<rtl::FileEnv> {
         return std::make_unique<TKRBOpenWatchingFileSystem>(
             [&](const std::string& path, rtl::FileShare, rtl::FileCreation) {
               if (!path.ends_with(".copying") || opened) return;
               CopyDatabaseFile(first, target);
               opened = fs_.OpenFile(target, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite,
                                     rtl::FileCreation::kOpenExisting);
             });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    opened.reset();
    for (const std::string& name : {target, target + ".copying"}) std::filesystem::remove(name);
    const std::unique_ptr<rtl::FileEnv> fs = c.file_system();
    try {
      CopyDatabaseFile(second, target, *fs);
      ADD_FAILURE() << "the copy went on";
    } catch (const EKRBException& e) {
      EXPECT_EQ(e.NativeError(), kDatabaseCopyErrorCode) << e.Message();
    }
    EXPECT_EQ(ReadAll(target), first_bytes);
  }
}

// The real file system, with `after` run once right after `path` was opened alone.
class AfterAloneOpenFileSystem final : public rtl::FileEnv {
 public:
  AfterAloneOpenFileSystem(std::string path, std::function<void()> after)
      : path_(std::move(path)), after_(std::move(after)) {}
  std::unique_ptr<rtl::FileHandle> OpenFile(const std::string& path, rtl::FileAccess access, rtl::FileShare share,
                                            rtl::FileCreation creation) override {
    auto file = base_.OpenFile(path, access, share, creation);
    if (path == path_ && share == rtl::FileShare::kNone && after_) std::exchange(after_, nullptr)();
    return file;
  }
  bool FileExists(const std::string& path) override { return base_.FileExists(path); }
  void RemoveFile(const std::string& path) override { base_.RemoveFile(path); }
  void SyncFolder(const std::string& folder) override { base_.SyncFolder(folder); }

 private:
  rtl::FileEnv& base_ = rtl::DefaultFileEnv();
  std::string path_;
  std::function<void()> after_;
};

// An open removes an empty journal only beside the file it has alone under the name: once
// another file was put there, the journal may be the one that file's commit has just begun.
TEST_F(JournalTest, AnEmptyJournalIsRemovedOnlyBesideTheFileHeldUnderItsName) {
  const std::string other = folder_ + "/other.vlt";
  WriteAll(other, original_);
  WriteAll(JournalFileName(db_), {});
  AfterAloneOpenFileSystem fs(db_, [&] {
    std::filesystem::rename(other, db_);
    std::filesystem::remove(JournalFileName(db_));
    WriteAll(JournalFileName(db_), {});
  });
  EXPECT_TRUE(RecoverDatabaseFile(fs, db_).JournalFound);
  EXPECT_TRUE(std::filesystem::exists(JournalFileName(db_)));
  RecoverDatabaseFile(fs_, db_);
  EXPECT_FALSE(std::filesystem::exists(JournalFileName(db_)));
}

TEST_F(JournalTest, ANewCommitNeverOverwritesAHotJournalButReplacesADeadOne) {
  LeaveHotJournal(true);
  {
    auto db = OpenDb();
    TKRBJournal journal(fs_, *db);
    try {
      journal.Begin(Start(true), false);
      ADD_FAILURE() << "a hot journal was overwritten";
    } catch (const EKRBException& e) {
      EXPECT_EQ(e.NativeError(), kJournalStateErrorCode);
    }
    // A commit that recovers what its creation finds is told so, and the journal stays as it was.
    const Bytes hot = ReadAll(JournalFileName(db_));
    EXPECT_FALSE(journal.BeginUnlessBeside(Start(true), false));
    EXPECT_FALSE(journal.IsActive());
    EXPECT_EQ(ReadAll(JournalFileName(db_)), hot);
    EXPECT_TRUE(HasSealedJournal(fs_, db_));
  }
  WriteAll(JournalFileName(db_), {});  // invalidated, only its removal failed
  auto db = OpenDb();
  TKRBJournal journal(fs_, *db);
  journal.Begin(Start(true), false);
  journal.Seal(false);
  journal.Finish(false);
  EXPECT_FALSE(std::filesystem::exists(JournalFileName(db_)));
  EXPECT_TRUE(journal.BeginUnlessBeside(Start(true), false)) << "nothing beside the file";
  EXPECT_TRUE(journal.IsActive());
  journal.Seal(false);
  journal.Finish(false);
}

TEST_F(JournalTest, StepsOutOfOrderAreRefused) {
  auto db = OpenDb();
  TKRBJournal journal(fs_, *db);
  EXPECT_THROW(journal.AddPage(Page(0)), EKRBException);
  EXPECT_THROW(journal.Seal(false), EKRBException);
  journal.Begin(Start(true), false);
  EXPECT_THROW(journal.Begin(Start(true), false), EKRBException);
  journal.Seal(false);
  EXPECT_THROW(journal.AddPage(Page(0)), EKRBException) << "nothing is saved once pages may be written";
  journal.Finish(false);
}

// While another process has the database open, its journal may belong to a commit in progress:
// the open waits, then reports, and plays back only once the file is its own.
TEST_F(JournalTest, AnotherProcessKeepsTheFileOpen) {
  LeaveHotJournal(true);
  int to_child[2], to_parent[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(to_parent), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto file = rtl::DefaultFileEnv().OpenFile(db_, rtl::FileAccess::kRead, rtl::FileShare::kReadWrite,
                                                    rtl::FileCreation::kOpenExisting);
    char c = 'o';
    (void)!::write(to_parent[1], &c, 1);
    (void)!::read(to_child[0], &c, 1);  // until the parent is done
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(to_parent[0], &c, 1), 1);
  const Bytes touched = ReadAll(db_);
  try {
    RecoverDatabaseFile(fs_, db_, TKRBJournalWait{3, 2});
    ADD_FAILURE() << "played back under another process";
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), kJournalInUseErrorCode);
  }
  EXPECT_EQ(ReadAll(db_), touched);
  (void)!::write(to_child[1], &c, 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) ::close(fd);
  EXPECT_TRUE(RecoverDatabaseFile(fs_, db_).PlayedBack);
  EXPECT_EQ(ReadAll(db_), original_);
}

// A database file of the engine with the journal of a commit that died after overwriting the
// first free-space map page: opening it plays the journal back before the header is read.
TEST_F(JournalTest, OpeningADatabaseFilePlaysBackItsHotJournal) {
  const std::string path = folder_ + "/birds.vlt";
  TKRBRetryParams retry{3, 1};
  {
    TKRBDiskPageManager manager(retry);
    manager.CreateDatabaseFile(path, 8, 4096);
    manager.CloseDatabaseFile();
  }
  const Bytes created = ReadAll(path);
  const std::int64_t page0 = 298;
  {
    auto db = fs_.OpenFile(path, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite,
                           rtl::FileCreation::kOpenExisting);
    TKRBJournal journal(fs_, *db);
    TKRBJournalStart start;
    start.PageSize = 4096;
    start.OriginalSize = db->Size();
    start.Header.assign(created.begin(), created.begin() + 294);
    journal.Begin(start, true);
    journal.AddPage(page0);
    journal.Seal(true);
    Bytes garbage(4096, 0xEE);
    db->WriteAt(page0, garbage.data(), garbage.size());
  }  // the sealed journal stays
  ASSERT_NE(ReadAll(path), created);

  TKRBDiskPageManager manager(retry);
  bool read_only = false;
  manager.OpenDatabaseFile(path, false, false, read_only);
  Bytes page(4096);
  manager.ReadPagePart(page.data(), 0, 4096, -40);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), created.begin() + page0));
  EXPECT_FALSE(std::filesystem::exists(JournalFileName(path)));
  manager.CloseDatabaseFile();
}

// The short crash test: a child runs 16 transactions (rewrites, grows, shrinks; every second one
// flushed) and is ended at every write; each committed transaction must be wholly there or
// wholly absent afterwards. The long version is bench/journal_crash_bench.
class JournalCrashTest : public JournalTest {};

TEST_F(JournalCrashTest, ACrashAtEveryWriteKeepsEachTransactionWhole) {
  TKRBCrashWorkloadOptions options;
  options.Transactions = 16;
  options.FlushEvery = 2;
  TKRBCrashCampaignResult result = RunCrashCampaign(folder_, options, TKRBFault::kCrash);
  RecordProperty("crash_points", static_cast<int>(result.CrashPoints));
  EXPECT_GT(result.CrashPoints, 100);
  EXPECT_EQ(result.CrashPoints, result.WritesInWorkload);
  EXPECT_GT(result.HotJournals, 0);
  for (const auto& failure : result.Failures) ADD_FAILURE() << failure;
}

// Power loss, plain (every write since the last sync lost) and partial (a random part of them
// kept, as a disk that reorders its cache may leave it); some recoveries are also ended at every
// one of their writes: playing back survives its own power loss.
TEST_F(JournalCrashTest, APowerLossAtEveryWriteKeepsEveryFlushedCommit) {
  struct Case {
    TKRBFault fault;
    std::int32_t transactions;
    std::int64_t at_least;
  };
  for (const Case& c : {Case{TKRBFault::kPowerLoss, 8, 55}, Case{TKRBFault::kPartialPowerLoss, 10, 72}}) {
    SCOPED_TRACE(c.fault == TKRBFault::kPowerLoss ? "plain" : "partial");
    TKRBCrashWorkloadOptions options;
    options.Transactions = c.transactions;
    options.Seed = 7;
    options.CrashDuringRecoveryEvery = 8;
    TKRBCrashCampaignResult result = RunCrashCampaign(folder_, options, c.fault);
    RecordProperty(c.fault == TKRBFault::kPowerLoss ? "power_loss_points" : "partial_power_loss_points",
                   static_cast<int>(result.CrashPoints + result.RecoveryCrashPoints));
    EXPECT_GE(result.CrashPoints, c.at_least);
    EXPECT_GT(result.RecoveryCrashPoints, 0);
    EXPECT_GT(result.HotJournals, 0);
    for (const auto& failure : result.Failures) ADD_FAILURE() << failure;
  }
}

}  // namespace
}  // namespace krb
