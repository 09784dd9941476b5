#include "engine/disk/disk_page_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/disk/database_format.h"
#include "engine/disk/disk_test_util.h"
#include "engine/disk/free_space_manager.h"
#include "engine/base/krb_exception.h"
#include "engine/testing/engine_error.h"
#include "engine/testing/fault_injection.h"
#include "platform/rtl/win_file.h"

namespace krb {
namespace {

using namespace disktest;

using disktest::kFastRetry;

class DiskPageManagerTest : public ::testing::Test {
 protected:
  std::string Create(const std::string& name, std::int32_t extent = 8, std::int32_t page_size = 4096) {
    std::string path = dir_.File(name);
    TKRBDiskPageManager m(kFastRetry);
    m.CreateDatabaseFile(path, extent, page_size);
    m.CloseDatabaseFile();
    return path;
  }
  std::unique_ptr<TKRBDiskPageManager> Open(const std::string& path, bool exclusive = false) {
    auto m = std::make_unique<TKRBDiskPageManager>(kFastRetry);
    bool read_only = false;
    m->OpenDatabaseFile(path, false, exclusive, read_only);
    return m;
  }  // Session 1 of `m` writes `text` into page `no` (a new page for -1) without committing it.
  static std::int32_t Change(TKRBDiskPageManager& m, std::int32_t no, const char* text) {
    auto page = no < 0 ? m.NewPage(1) : m.GetPage(1, no);
    std::memcpy(page->GetData(), text, std::strlen(text));
    page->Dirty = true;
    m.ReleasePage(page);
    return page->PageNo;
  }
  // Whether session 7 of `m` reads `text` at the start of page `no`.
  static bool Reads(TKRBDiskPageManager& m, std::int32_t no, const char* text) {
    auto page = m.GetPage(7, no);
    const bool same = std::memcmp(page->GetData(), text, std::strlen(text)) == 0;
    m.ReleasePage(page);
    return same;
  }

  kwtest::ScopedTempFolder dir_;
};

TEST_F(DiskPageManagerTest, FreshFileBytesAreExactlyTheLayout) {
  const std::string path = Create("fresh.vlt");
  const auto bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 298u + 3u * 4096u);
  std::vector<std::uint8_t> header(298, 0);
  std::memcpy(header.data(), "KRS2", 4);
  StoreLE16(header.data() + 4, 294);
  StoreLEDouble(header.data() + 6, 4.97);
  StoreLE16(header.data() + 14, 4096);
  StoreLE16(header.data() + 16, 8);
  StoreLE32(header.data() + 18, 3);
  StoreLE16(header.data() + 294, 2);  // tail size; 296 and 297 never written
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 298), header);
  struct MapPage {
    int page;
    std::uint16_t type;
    std::uint8_t first_byte;
  };
  for (const MapPage& p : {MapPage{0, 4, 0x07}, MapPage{1, 2, 0x01}, MapPage{2, 3, 0x00}}) {
    std::vector<std::uint8_t> expected(4096, 0);
    std::memcpy(expected.data(), "KRSP", 4);
    StoreLE16(expected.data() + 8, p.type);
    StoreLE32(expected.data() + 10, -1);
    StoreLE32(expected.data() + 22, -5);
    expected[40] = p.first_byte;
    const auto at = bytes.begin() + 298 + p.page * 4096;
    EXPECT_EQ(std::vector<std::uint8_t>(at, at + 4096), expected) << "page " << p.page;
  }
}

TEST_F(DiskPageManagerTest, GeometryOfPagesAndMaps) {
  auto m = Open(Create("geo.vlt"));
  EXPECT_EQ(m->GetPageSize(), 4096);
  EXPECT_EQ(m->GetPageDataSize(), 4056);
  EXPECT_EQ(m->DataOffset(), 298);
  EXPECT_EQ(m->GetPageOffset(0), 298);
  EXPECT_EQ(m->GetPageOffset(40000), 298 + 40000LL * 4096);
  EXPECT_ENGINE_ERROR(m->GetPageOffset(-1), 10471);
  // B = 8 * 4056 = 32448 pages per PFS page, I = 8 * B = 259584 pages per GAM interval.
  const std::int64_t b = 8LL * m->GetPageDataSize();
  EXPECT_EQ(b, 32448);
  EXPECT_EQ(b * m->ExtentPageCount(), 259584);
  EXPECT_EQ((40000 / b) * b, 32448);
  EXPECT_EQ(40000 % b, 7552);
  EXPECT_EQ(40000 / m->ExtentPageCount(), 5000);
  std::vector<std::uint8_t> page(4096);
  m->ReadPagePart(page.data(), 0, 4096, -40);
  EXPECT_EQ(std::memcmp(page.data(), "KRSP", 4), 0);
  EXPECT_ENGINE_ERROR(m->ReadPagePart(page.data(), 0, 4096 - 39, 0), 10476);
}

TEST_F(DiskPageManagerTest, FirstFitAllocationFreeAndTrim) {
  auto m = Open(Create("alloc.vlt"));
  EXPECT_EQ(m->GetFreePageCount(), 0);
  for (int expected = 3; expected <= 10; ++expected) EXPECT_EQ(m->AllocatePageNo(), expected);
  EXPECT_EQ(m->GetPageCount(), 11);
  m->FreePage(5);  // middle: size unchanged, handed out again first
  EXPECT_EQ(m->GetPageCount(), 11);
  EXPECT_EQ(m->GetFreePageCount(), 1);
  EXPECT_EQ(m->AllocatePageNo(), 5);
  m->FreePage(9);
  m->FreePage(10);  // the end: the file shrinks to the last page still in use
  EXPECT_EQ(m->GetPageCount(), 9);
  EXPECT_EQ(ReadAll(m->FileName()).size(), 298u + 9u * 4096u);
}

// A power loss can keep the page map's write and lose the extent map's: the extent map then
// says a full extent has room. Allocation believes the page map, repairs the extent map and
// hands out the next free page instead of failing or growing the file.
TEST_F(DiskPageManagerTest, AnExtentMapThatLostItsFullBitIsRepaired) {
  const std::string path = Create("hint.vlt", 4);
  {
    auto m = Open(path);
    for (int expected = 3; expected <= 6; ++expected) EXPECT_EQ(m->AllocatePageNo(), expected);
  }
  auto bytes = ReadAll(path);
  const std::size_t sgam_bits = 298 + 2 * 4096 + 40;
  ASSERT_EQ(bytes[sgam_bits] & 1, 1);  // extent 0 (maps and page 3) is full
  bytes[sgam_bits] &= 0xFE;
  WriteAll(path, bytes);
  auto m = Open(path);
  EXPECT_EQ(m->AllocatePageNo(), 7);
  EXPECT_EQ(m->GetPageCount(), 8);
  EXPECT_EQ(ReadAll(path)[sgam_bits] & 1, 1);
}

TEST_F(DiskPageManagerTest, FreePageRefusesWhatWouldCorruptTheMaps) {
  auto m = Open(Create("refuse.vlt"));
  for (int i = 0; i < 4; ++i) m->AllocatePageNo();  // pages 3..6
  m->FreePage(4);
  struct Case {
    std::int32_t page;
    int code;
  };
  for (const Case& c : {Case{0, 50001}, Case{1, 50004}, Case{2, 50004}, Case{4, 50002}, Case{7, 50003},
                        Case{32448, 50003}, Case{-1, 50003}}) {
    EXPECT_ENGINE_ERROR(m->FreePage(c.page), c.code) << "page " << c.page;
  }
  EXPECT_EQ(m->GetFreePageCount(), 1);
  EXPECT_EQ(m->GetPageCount(), 7);
}

TEST_F(DiskPageManagerTest, ExtentSizesThatSplitAMapAreRefusedAtCreation) {
  TKRBDiskPageManager m(kFastRetry);
  // 8 * (4096 - 40) = 32448 = 2^6 * 3 * 13 * 13: 7 does not divide it, 3 is too small.
  EXPECT_ENGINE_ERROR(m.CreateDatabaseFile(dir_.File("e7.vlt"), 7, 4096), 50029);
  EXPECT_ENGINE_ERROR(m.CreateDatabaseFile(dir_.File("e3.vlt"), 3, 4096), 50028);
  EXPECT_NO_THROW(m.CreateDatabaseFile(dir_.File("e6.vlt"), 6, 4096));
}

// Small pages make the map boundaries reachable: page size 256 gives B = 1728 pages per PFS page.
TEST_F(DiskPageManagerTest, GrowthAcrossAPFSBoundary) {
  auto m = Open(Create("grow.vlt", 8, 256), true);
  const std::int32_t b = 8 * (256 - 40);
  std::int32_t last = 0;
  for (std::int32_t i = 3; i < b + 2; ++i) {
    last = m->AllocatePageNo();
    ASSERT_NE(last, b) << "a PFS page was handed out";
  }
  EXPECT_EQ(last, b + 2);  // pages 3 .. b-1, then b is the new PFS page, b+1 ...
  std::uint8_t header[40];
  m->ReadPagePart(header, b, 40, -40);
  EXPECT_EQ(LoadLE16(header + 8), PageTypeIDPFS);
  // No page before the last one handed out is free; the file grew ahead of it, within the new
  // PFS interval.
  EXPECT_GT(m->GetPageCount(), b + 3);
  EXPECT_LT(m->GetPageCount(), 2 * b);
  EXPECT_EQ(m->GetFreePageCount(), m->GetPageCount() - (b + 3));
  m->FreePage(b + 2);
  m->FreePage(b + 1);
  EXPECT_EQ(m->GetPageCount(), b + 1);  // the new PFS page stays as the last page, the pages grown ahead go
  EXPECT_EQ(m->AllocatePageNo(), b + 1);
}

TEST_F(DiskPageManagerTest, GrowthAcrossAGAMIntervalWithFourPageExtents) {
  auto m = Open(Create("gam.vlt", 4, 256), true);
  const std::int32_t interval = 4 * 8 * (256 - 40);  // 6912
  std::int32_t page = 0;
  while (page < interval - 1) page = m->AllocatePageNo();
  EXPECT_EQ(m->AllocatePageNo(), interval + 3);  // PFS, GAM, SGAM of interval 1 come first
  const std::uint16_t types[3] = {PageTypeIDPFS, PageTypeIDGAM, PageTypeIDSGAM};
  for (int k = 0; k < 3; ++k) {
    std::uint8_t header[40];
    m->ReadPagePart(header, interval + k, 40, -40);
    EXPECT_EQ(LoadLE16(header + 8), types[k]);
  }
  EXPECT_EQ(m->GetFreePageCount(), m->GetPageCount() - (interval + 4));
}

TEST_F(DiskPageManagerTest, AppendedDatabaseIsFoundAndLocksStayAbsolute) {
  const std::string db = Create("plain.vlt");
  {
    auto m = Open(db);
    m->AllocatePageNo();  // page 3
    auto page = m->GetPage(1, 3);
    std::memcpy(page->GetData(), "payload", 7);
    page->Dirty = true;
    m->ReleasePage(page);
    m->CommitPages(1);
  }
  std::vector<std::uint8_t> host(100000, 0x5A);
  const auto tail = ReadAll(db);
  host.insert(host.end(), tail.begin(), tail.end());
  const std::string hosted = dir_.File("host.exe");
  WriteAll(hosted, host);

  auto m = Open(hosted);
  EXPECT_EQ(m->HeaderOffset(), 100000);
  EXPECT_EQ(m->DataOffset(), 100298);
  auto page = m->GetPage(1, 3);
  EXPECT_EQ(std::memcmp(page->GetData(), "payload", 7), 0);
  m->ReleasePage(page);
  EXPECT_EQ(m->AllocatePageNo(), 4);

  ASSERT_TRUE(m->LockTablesByte(true));
  rtl::WinFile other(hosted, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite, rtl::FileCreation::kOpenExisting);
  EXPECT_FALSE(other.LockRange(297, 1, false));
  EXPECT_TRUE(other.LockRange(100297, 1, true));
  EXPECT_TRUE(m->UnlockTablesByte(true));
  EXPECT_TRUE(other.LockRange(297, 1, false));
  EXPECT_TRUE(other.UnlockRange(297, 1));
  other.Close();

  // Cutting the database off leaves the host file as it was.
  m->CloseDatabaseFile();
  TKRBDiskPageManager cutter(kFastRetry);
  cutter.RemoveFromFile(hosted);
  EXPECT_EQ(ReadAll(hosted), std::vector<std::uint8_t>(100000, 0x5A));
  EXPECT_ENGINE_ERROR(cutter.RemoveFromFile(db), 10992);
  EXPECT_EQ(ReadAll(db), tail);
}

TEST_F(DiskPageManagerTest, SignatureAcrossASearchWindowIsNotFound) {
  const auto db = ReadAll(Create("win.vlt"));
  std::vector<std::uint8_t> host(65533, 0);
  host.insert(host.end(), db.begin(), db.end());  // "KRS2" at 65533 crosses 65535
  WriteAll(dir_.File("straddle.bin"), host);
  TKRBDiskPageManager m(kFastRetry);
  bool read_only = false;
  EXPECT_ENGINE_ERROR(m.OpenDatabaseFile(dir_.File("straddle.bin"), false, false, read_only), 11289);
  EXPECT_FALSE(m.DatabaseFile().IsOpen());
}

TEST_F(DiskPageManagerTest, ChangeCounterPartsWrapAlone) {
  auto m = Open(Create("counter.vlt"));
  struct Case {
    std::uint32_t before;
    int kind;
    std::uint32_t after;
  };
  for (const Case& c : {Case{0x0102FFFFu, 1, 0x0102FF00u}, Case{0xFFFF0000u, 2, 0x00000000u},
                        Case{0x0000FF00u, 0, 0x00000000u}, Case{0x00010203u, 0, 0x00010303u}}) {
    m->ReadHeader(false);
    std::vector<std::uint8_t> header(m->Header().begin(), m->Header().end());
    StoreLE32(header.data() + HdrChangeCounter, c.before);
    rtl::WinFile raw(m->FileName(), rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite,
                     rtl::FileCreation::kOpenExisting);
    raw.WriteAt(0, header.data(), header.size());
    raw.Close();
    EXPECT_EQ(static_cast<std::uint32_t>(m->BumpChangeCounter(c.kind)), c.after);
    EXPECT_EQ(static_cast<std::uint32_t>(m->GetChangeCounter()), c.after);
  }
  EXPECT_TRUE(m->ChangeCounterDiffers(0x00000100, 0x00000000, 0));
  EXPECT_FALSE(m->ChangeCounterDiffers(0x00000100, 0x00000000, 1));
  EXPECT_FALSE(m->ChangeCounterDiffers(0x00000100, 0x00000000, 2));
}

TEST_F(DiskPageManagerTest, EncipheredPagesRoundTripAndTheKeyIsChecked) {
  const std::string path = dir_.File("secret.vlt");
  TKRBCryptoInfo key;
  key.CryptoAlgorithm = 3;  // Blowfish
  key.Password = "Geheim";
  {
    TKRBDiskPageManager m(kFastRetry);
    m.CryptoInfo = key;
    m.CreateDatabaseFile(path, 8, 4096);
    auto page = m.NewPage(-2);
    std::memcpy(page->GetData(), "Zwerghuhn", 9);
    page->Dirty = true;
    m.ReleasePage(page);
    m.CommitPages(-2);
    EXPECT_EQ(m.GetFreePageCount(), 0);
  }
  const auto bytes = ReadAll(path);
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), "Zwerghuhn", "Zwerghuhn" + 9), bytes.end());
  EXPECT_EQ(bytes[286], 3);
  {
    TKRBDiskPageManager m(kFastRetry);
    m.CryptoInfo = key;
    bool ro = false;
    m.OpenDatabaseFile(path, false, false, ro);
    auto page = m.GetPage(1, 3);
    EXPECT_EQ(std::memcmp(page->GetData(), "Zwerghuhn", 9), 0);
    m.ReleasePage(page);
    EXPECT_EQ(m.AllocatePageNo(), 4);
  }
  TKRBDiskPageManager wrong(kFastRetry);
  wrong.CryptoInfo = key;
  wrong.CryptoInfo.Password = "geheim";
  bool ro = false;
  EXPECT_ENGINE_ERROR(wrong.OpenDatabaseFile(path, false, false, ro), 10712);
}

// Two openers of one file (as two processes would be): a session's pages stay private until it
// commits; then the other opener's cached copy is read again.
TEST_F(DiskPageManagerTest, CommittedPagesReachTheOtherOpenerAndUncommittedOnesDoNot) {
  const std::string path = Create("shared.vlt");
  auto a = Open(path);
  auto b = Open(path);
  const std::int32_t no = Change(*a, -1, "old");
  a->CommitPages(1);
  EXPECT_TRUE(Reads(*b, no, "old"));
  Change(*a, no, "new");
  EXPECT_TRUE(Reads(*b, no, "old"));  // not committed yet
  a->CommitPages(1);
  EXPECT_TRUE(Reads(*b, no, "new"));
  Change(*a, no, "bad");
  a->RollbackPages(1);
  EXPECT_TRUE(Reads(*b, no, "new"));  // a rollback never reaches the file
  EXPECT_TRUE(Reads(*a, no, "new"));
}

// The sessions of a process share one manager: the header's copy in memory is read again by
// one thread (page count, change counter) while another's commits change it. Each answer is
// taken from the copy under the same hold as its read from the file (the thread sanitizer
// reports the race otherwise), and the counts seen never run ahead of the file's.
TEST_F(DiskPageManagerTest, HeaderAnswersOfOneManagerHoldWhileAnotherThreadCommits) {
  const std::string path = Create("threads.vlt");
  // The threads take turns at the free-space byte by retries: enough of them for a busy machine.
  auto m = std::make_unique<TKRBDiskPageManager>(TKRBRetryParams{2000, 1});
  bool read_only = false;
  m->OpenDatabaseFile(path, false, false, read_only);
  std::atomic<bool> stop{false};
  std::atomic<std::int32_t> most{0};
  std::thread reader([&] {
    try {
      while (!stop.load()) {
        const std::int32_t count = m->GetPageCount();
        if (count > most.load()) most.store(count);
        m->GetChangeCounter();
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  });
  std::int32_t last = 0;
  for (int i = 0; i < 200; ++i) {
    last = Change(*m, -1, "row");
    m->CommitPages(1, false);
  }
  // On a busy machine the reader may not have been given the processor during the commits: it is
  // given time to read the grown count before it stops (bounded, so a reader that never sees it
  // still fails below).
  for (int waits = 0; most.load() <= 3 && waits < 10000; ++waits)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop.store(true);
  reader.join();
  EXPECT_GT(most.load(), 3);
  EXPECT_GT(m->GetPageCount(), last);
  EXPECT_LE(most.load(), m->GetPageCount());
}

// A record write holds the manager's lock across its row: the page takes and gives inside its
// scope, each in a scope of its own, some inside a scope on another manager, leave the lock held
// until the write's scope ends. Another thread's take waits until then.
TEST_F(DiskPageManagerTest, ScopesInsideAHeldOneKeepTheLockUntilItEnds) {
  auto m = Open(Create("scopes.vlt"));
  auto other = Open(Create("other.vlt"));
  const std::int32_t no = Change(*m, -1, "row");
  m->CommitPages(1);
  std::atomic<bool> read{false};
  std::thread reader;
  {
    TKRBPageManager::LockScope write(*m);
    Change(*m, no, "new");
    {
      TKRBPageManager::LockScope between(*other);
      Change(*other, -1, "other");
      Change(*m, no, "newer");
    }
    Change(*m, no, "newest");
    reader = std::thread([&] {
      EXPECT_TRUE(Reads(*m, no, "row"));  // the other session sees the committed row
      read.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(read.load());
  }
  reader.join();
  EXPECT_TRUE(read.load());
  m->CommitPages(1);
  EXPECT_TRUE(Reads(*m, no, "newest"));
}

// A transaction that allocates many pages takes them from the maps in runs. It is handed the
// numbers single allocations would give, and the file grows at most a run beyond what they
// would grow it to (a growth adds at least the rest of its run); another process allocating
// meanwhile gets none of its pages (handed out or allocated ahead); the commit or rollback
// gives back what was allocated ahead; a free that fails frees nothing.
TEST_F(DiskPageManagerTest, ABigTransactionAllocatesInRunsLikeSingleAllocations) {
  constexpr int kPages = 300;
  const std::string single = Create("single.vlt");
  std::vector<std::int32_t> expected;
  std::int32_t single_count = 0, single_free = 0;
  {
    auto m = Open(single);
    for (int i = 0; i < kPages; ++i) {
      expected.push_back(Change(*m, -1, "page"));
      m->CommitPages(1);  // each commit ends the run: one page per allocation
    }
    single_count = m->GetPageCount();
    single_free = m->GetFreePageCount();
  }
  const std::string path = Create("runs.vlt");
  auto m = Open(path);
  std::vector<std::int32_t> got;
  for (int i = 0; i < kPages; ++i) got.push_back(Change(*m, -1, "page"));
  EXPECT_EQ(got, expected);
  constexpr std::int32_t kRun = 64;
  const std::int32_t single_used = single_count - single_free;
  EXPECT_LE(m->GetPageCount(), single_count + kRun);
  EXPECT_EQ(m->GetPageCount() - m->GetFreePageCount(), single_used);  // pages allocated ahead count as free
  m->CommitPages(1);
  EXPECT_LE(m->GetPageCount(), single_count + kRun);
  EXPECT_EQ(m->GetPageCount() - m->GetFreePageCount(), single_used);
  for (const std::int32_t no : {expected.front(), expected.back()}) EXPECT_TRUE(Reads(*Open(path), no, "page"));

  // A second transaction, with another process allocating in its middle.
  std::vector<std::int32_t> mine;
  for (int i = 0; i < kPages; ++i) mine.push_back(Change(*m, -1, "more"));
  const TKRBChildOutcome other = RunInChildProcess([&](const TKRBReportFunction& report) {
    auto o = Open(path);
    for (int i = 0; i < 5; ++i) report(o->AllocatePageNo());
  });
  ASSERT_TRUE(other.Completed) << other.Failure;
  for (int i = 0; i < kPages; ++i) mine.push_back(Change(*m, -1, "more"));
  for (const std::int64_t no : other.Reports)
    EXPECT_EQ(std::count(mine.begin(), mine.end(), static_cast<std::int32_t>(no)), 0) << "page " << no;
  // A free that cannot be done leaves the maps and the pages allocated ahead as they were.
  const std::int32_t free_before = m->GetFreePageCount();
  EXPECT_ENGINE_ERROR(m->FreePage(m->GetPageCount() - 1), 50002);
  EXPECT_EQ(m->GetFreePageCount(), free_before);
  m->CommitPages(1);
  const std::int32_t used = 3 + 3 * kPages + 5;
  EXPECT_EQ(m->GetFreePageCount(), m->GetPageCount() - used);
  EXPECT_EQ(Open(path)->GetFreePageCount(), m->GetPageCount() - used);

  // A rolled back one gives every page back.
  for (int i = 0; i < kPages; ++i) Change(*m, -1, "gone");
  m->RollbackPages(1);
  EXPECT_EQ(Open(path)->GetFreePageCount(), m->GetPageCount() - used);
}

// Allocations and frees of the other opener move only their part of the change counter: the
// cached pages stay (no read), while its commit still makes them read again.
TEST_F(DiskPageManagerTest, AllocationsOfTheOtherOpenerKeepTheCachedPages) {
  const std::string path = Create("shared.vlt");
  auto a = Open(path);
  auto b = Open(path);
  const std::int32_t no = Change(*a, -1, "old");
  a->CommitPages(1);
  b->ValidateCache();
  EXPECT_TRUE(Reads(*b, no, "old"));
  const std::int64_t reads = b->PageReadCount();
  for (int i = 0; i < 3; ++i) b->FreePage(a->AllocatePageNo());
  b->ValidateCache();
  EXPECT_TRUE(Reads(*b, no, "old"));
  EXPECT_EQ(b->PageReadCount(), reads);
  Change(*a, no, "new");
  a->CommitPages(1);
  b->ValidateCache();
  EXPECT_TRUE(Reads(*b, no, "new"));
  EXPECT_EQ(b->PageReadCount(), reads + 1);
}

// The owner in a page's header names the part of the change counter that the page follows.
TEST_F(DiskPageManagerTest, ThePageOwnerPicksThePartOfTheChangeCounter) {
  const std::string path = Create("kinds.vlt");
  auto a = Open(path);
  for (auto [owner, kind] : {std::pair{OwnerFreeSpaceMap, 0}, {OwnerTableList, 1}, {7, 2}, {OwnerNone, 2}}) {
    auto page = a->NewPage(1);
    const std::int32_t no = page->PageNo;
    StoreLE32(page->GetBuffer() + PhOwner, static_cast<std::uint32_t>(owner));
    page->Dirty = true;
    a->ReleasePage(page);
    a->CommitPages(1);
    auto b = Open(path);
    auto read = b->GetPage(1, no);
    EXPECT_EQ(read->VersionKind, kind) << owner;
    b->ReleasePage(read);
  }
}

// Damaged files raise engine errors, never crash or hang.
TEST_F(DiskPageManagerTest, DamagedHeadersAndMapsRaiseEngineErrors) {
  const std::string good = Create("good.vlt");
  {
    auto m = Open(good);
    m->AllocatePageNo();
  }
  const auto original = ReadAll(good);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    bool on_open;  // else on the first allocation
  };
  const std::vector<Case> cases = {
      {"page size 0", [](auto& b) { StoreLE16(b.data() + 14, 0); }, true},
      {"extent page count 2", [](auto& b) { StoreLE16(b.data() + 16, 2); }, true},
      {"page count beyond the file", [](auto& b) { StoreLE32(b.data() + 18, 1000); }, true},
      {"negative page count", [](auto& b) { StoreLE32(b.data() + 18, -7); }, true},
      {"header size", [](auto& b) { StoreLE16(b.data() + 4, 100); }, true},
      {"version 100.5", [](auto& b) { StoreLEDouble(b.data() + 6, 100.5); }, true},
      {"file cut inside a page", [](auto& b) { b.resize(b.size() - 100); }, true},
      {"SGAM page typed as data", [](auto& b) { StoreLE16(b.data() + 298 + 2 * 4096 + 8, 12); }, false},
      {"PFS page typed as GAM", [](auto& b) { StoreLE16(b.data() + 298 + 8, 2); }, false},
      {"page count below the maps", [](auto& b) { StoreLE32(b.data() + 18, 1); }, false},
  };
  for (const Case& c : cases) {
    auto bytes = original;
    c.damage(bytes);
    const std::string path = dir_.File("bad.vlt");
    WriteAll(path, bytes);
    TKRBDiskPageManager m(kFastRetry);
    bool ro = false;
    const int open_code = kwtest::EngineErrorCode([&] { m.OpenDatabaseFile(path, false, false, ro); });
    if (c.on_open) {
      EXPECT_NE(open_code, 0) << c.what;
      continue;
    }
    ASSERT_EQ(open_code, 0) << c.what;
    EXPECT_NE(kwtest::EngineErrorCode([&] { m.AllocatePageNo(); }), 0) << c.what;
  }
}

// Pages 3..12 carry a table's page header; the page map then loses the bits of 3..11 (a damaged
// map page). A page freed at the end cuts the file no further than the last page that carries a
// header, and allocations pass over the pages in use instead of handing them out.
TEST_F(DiskPageManagerTest, AMapThatGivesPagesInUseAsFreeNeitherCutsNorHandsThemOut) {
  const std::string path = Create("used.vlt");
  {
    auto m = Open(path);
    for (int n = 3; n <= 12; ++n) {
      ASSERT_EQ(m->AllocatePageNo(), n);
      std::uint8_t header[PageHeaderSize];
      BuildPageHeader(header, PageTypeIDTableRows, -1, 7);
      m->WritePagePart(header, n, PageHeaderSize, -PageHeaderSize);
    }
  }
  auto bytes = ReadAll(path);
  const std::size_t pfs_bits = 298 + PageHeaderSize;
  ASSERT_EQ(bytes[pfs_bits], 0xFF);
  ASSERT_EQ(bytes[pfs_bits + 1], 0x1F);
  bytes[pfs_bits] = 0x07;  // pages 0..2, the maps
  bytes[pfs_bits + 1] = 0x10;  // page 12
  WriteAll(path, bytes);
  auto m = Open(path);
  m->FreePage(12);
  EXPECT_EQ(m->GetPageCount(), 12);
  EXPECT_EQ(ReadAll(path).size(), 298u + 12u * 4096u);
  // Page 12 was freed: it no longer carries a header, and is the first one handed out again.
  EXPECT_EQ(m->AllocatePageNo(), 12);
  EXPECT_EQ(m->GetPageCount(), 13);
}

}  // namespace
}  // namespace krb
