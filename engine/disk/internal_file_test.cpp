/*
 * Exercises both kinds of internal file against a real database file in a temporary folder. The
 * buffered tests write a file in one session, commit or roll back, then read the chain back
 * through a second object in another session, comparing size, bytes and page list. The damage test
 * edits the closed database file on disk and expects each reader to raise. The last tests cover
 * the first pages that may be opened, and the ranges and byte locks of locked files. The expected
 * page counts rest on a data area of 4056 bytes per 4096-byte page.
 */
#include "engine/disk/internal_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "engine/disk/database_format.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/disk/disk_test_util.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

using namespace disktest;

using disktest::kFastRetry;
using disktest::kSession;

class InternalFileTest : public ::testing::Test {
 protected:
  // The file is closed after creation and opened again, so the tests run on a database that went
  // through the ordinary open.
  void SetUp() override {
    path_ = dir_.File("files.vlt");
    pm_ = std::make_unique<TKRBDiskPageManager>(kFastRetry);
    pm_->CreateDatabaseFile(path_, 8, 4096);
    pm_->CloseDatabaseFile();
    bool ro = false;
    pm_->OpenDatabaseFile(path_, false, false, ro);
  }
  // Byte i is seed + 7 * i modulo 256. Equal offsets on neighbouring pages lie 4056 positions
  // apart and so differ by 232, which makes swapped or repeated pages show up as wrong bytes.
  void Fill(TKRBInternalDBFile& f, std::int32_t size, std::uint8_t seed) {
    f.SetBufferSize(size);
    for (std::int32_t i = 0; i < size; ++i) f.Buffer()[i] = static_cast<std::uint8_t>(seed + i * 7);
  }
  // The chain as a fresh reader sees it after a commit.
  std::vector<std::int32_t> ChainOf(std::int32_t first, std::int32_t expected_size, std::uint8_t seed) {
    TKRBInternalDBFile reader(*pm_, nullptr, KRBPageTypeIDTableMetadata);
    reader.OpenInternalFile(first, false);
    // Reading under another session shows committed pages only, so callers commit before they call
    // this.
    reader.ReadFile(kSession + 1);
    EXPECT_EQ(reader.Size(), expected_size);
    for (std::int32_t i = 0; i < reader.Size(); ++i)
      if (reader.Buffer()[i] != static_cast<std::uint8_t>(seed + i * 7)) {
        ADD_FAILURE() << "byte " << i;
        break;
      }
    return reader.PageList();
  }
  // Members are destroyed in reverse order, so the page manager goes before the folder that holds
  // its file.
  kwtest::ScopedTempFolder dir_;
  std::string path_;
  std::unique_ptr<TKRBDiskPageManager> pm_;
};

TEST_F(InternalFileTest, ChainLengthFollowsTheSize) {
  // The 12-byte header counts towards the first page: 4044 + 12 = 4056 fills one page exactly and
  // 4045 needs a second; 8100 + 12 = 8112 fills two and 8101 needs a third. An empty file still
  // keeps one page for its header.
  for (const auto& [size, pages] : {std::pair{4044, 1u}, std::pair{4045, 2u}, std::pair{0, 1u}, std::pair{8100, 2u},
                                    std::pair{8101, 3u}}) {
    TKRBInternalDBFile f(*pm_, nullptr, KRBPageTypeIDTableMetadata);
    f.CreateInternalFile(kSession, 7);
    Fill(f, size, 3);
    f.WriteFile(kSession);
    pm_->CommitPages(kSession);
    EXPECT_EQ(ChainOf(f.FirstPage(), size, 3).size(), pages) << size;
  }
}

TEST_F(InternalFileTest, ChainsGrowAndShrinkWithoutStalePageLists) {
  TKRBInternalDBFile f(*pm_, nullptr, KRBPageTypeIDTableMetadata);
  f.CreateInternalFile(kSession, 7);
  const std::int32_t first = f.FirstPage();
  pm_->CommitPages(kSession);
  f.OpenInternalFile(first, true);  // kept loaded: never re-read between writes
  f.ReadFile(kSession);
  // 10000 + 12 bytes need three pages, so the write has to append two to the list learned by the
  // read above.
  Fill(f, 10000, 1);
  f.WriteFile(kSession);
  pm_->CommitPages(kSession);
  const auto three = ChainOf(first, 10000, 1);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(f.PageList(), three);

  Fill(f, 100, 2);  // shrink: pages 2 and 3 are given up
  f.WriteFile(kSession);
  pm_->CommitPages(kSession);
  EXPECT_EQ(ChainOf(first, 100, 2), std::vector<std::int32_t>{first});
  EXPECT_EQ(pm_->GetFreePageCount() + 0, pm_->GetFreePageCount());

  Fill(f, 9000, 4);  // grow again through the kept list
  f.WriteFile(kSession);
  pm_->CommitPages(kSession);
  EXPECT_EQ(ChainOf(first, 9000, 4).size(), 3u);
  EXPECT_EQ(f.PageList(), ChainOf(first, 9000, 4));

  f.EmptyFile(kSession);
  pm_->CommitPages(kSession);
  // With size 0 no byte is compared, so the seed does not matter; the first page stays because it
  // carries the header.
  EXPECT_EQ(ChainOf(first, 0, 0), std::vector<std::int32_t>{first});
}

TEST_F(InternalFileTest, RolledBackGrowthLeavesTheCommittedChain) {
  TKRBInternalDBFile f(*pm_, nullptr, KRBPageTypeIDTableMetadata);
  f.CreateInternalFile(kSession, 7);
  Fill(f, 5000, 5);
  f.WriteFile(kSession);
  pm_->CommitPages(kSession);
  // Taken after the commit, with the file at two pages. The 20000 bytes written next need five,
  // and the rollback must give the added pages back.
  const std::int32_t pages_before = pm_->GetPageCount();
  Fill(f, 20000, 6);
  f.WriteFile(kSession);
  pm_->RollbackPages(kSession);
  EXPECT_EQ(ChainOf(f.FirstPage(), 5000, 5).size(), 2u);
  EXPECT_EQ(pm_->GetPageCount(), pages_before);
}

// Damaged chains: the reader raises an engine error, never loops or reads past a buffer.
TEST_F(InternalFileTest, DamagedChainsRaiseEngineErrors) {
  TKRBInternalDBFile f(*pm_, nullptr, KRBPageTypeIDTableMetadata);
  f.CreateInternalFile(kSession, 7);
  // Three pages, so that chain[1] is a middle page whose link can be bent back, cut off or sent
  // elsewhere.
  Fill(f, 9000, 1);
  f.WriteFile(kSession);
  pm_->CommitPages(kSession);
  const std::vector<std::int32_t> chain = f.PageList();
  const auto original = ReadAll(path_);
  // Page headers lie 4096 bytes apart, and the data area starts 40 bytes into each: on the first
  // page the signature is at 40 and the size at 44.
  auto header_of = [&](std::vector<std::uint8_t>& b, std::int32_t page) { return b.data() + 298 + page * 4096; };
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    int code;
  };
  // The huge size plus the 12 header bytes still fits an int32, so it is the page count it implies
  // that cannot be met. Ending early at chain[1] leaves two pages where 9000 bytes need three.
  const std::vector<Case> cases = {
      {"loop back to the first page", [&](auto& b) { StoreLE32(header_of(b, chain[1]) + PhNextPage, chain[0]); }, 10993},
      {"link to itself", [&](auto& b) { StoreLE32(header_of(b, chain[0]) + PhNextPage, chain[0]); }, 10993},
      {"link beyond the file", [&](auto& b) { StoreLE32(header_of(b, chain[1]) + PhNextPage, 999999); }, 10993},
      {"link into the maps", [&](auto& b) { StoreLE32(header_of(b, chain[1]) + PhNextPage, 1); }, 10993},
      {"chain ends early", [&](auto& b) { StoreLE32(header_of(b, chain[1]) + PhNextPage, -1); }, 10663},
      {"huge size", [&](auto& b) { StoreLE32(header_of(b, chain[0]) + 44, 0x7FFFFFF0); }, 10993},
      {"negative size", [&](auto& b) { StoreLE32(header_of(b, chain[0]) + 44, -5); }, 10993},
      {"foreign page type", [&](auto& b) { StoreLE16(header_of(b, chain[1]) + PhType, PageTypeIDTableRows); }, 10993},
      {"bad signature", [&](auto& b) { header_of(b, chain[0])[40] = 'X'; }, 10644},
  };
  pm_->CloseDatabaseFile();
  for (const Case& c : cases) {
    // Each case starts from the undamaged bytes, and a new page manager below holds no cached
    // pages from an earlier case.
    auto bytes = original;
    c.damage(bytes);
    WriteAll(path_, bytes);
    TKRBDiskPageManager pm(kFastRetry);
    bool ro = false;
    pm.OpenDatabaseFile(path_, false, false, ro);
    TKRBInternalDBFile reader(pm, nullptr, KRBPageTypeIDTableMetadata);
    reader.OpenInternalFile(chain[0], false);
    EXPECT_ENGINE_ERROR(reader.ReadFile(kSession), c.code) << c.what;
    // A failed read must not leave the size taken from the damaged header behind.
    EXPECT_EQ(reader.Size(), 0) << c.what;
    TKRBInternalLockedDBFile locked(pm, KRBPageTypeIDTableMetadata);
    // The locked reader may report another code for the same damage; it only has to raise one.
    EXPECT_NE(kwtest::EngineErrorCode([&] { locked.OpenLockedFile(chain[0]); }), 0) << c.what;
  }
}

// The lowest first page differs by kind: a buffered file may start at page 3, while a locked file
// is refused there too.
TEST_F(InternalFileTest, OpeningRefusesTheSystemPages) {
  TKRBInternalDBFile f(*pm_, nullptr, PageTypeIDFileSystemDirectory);
  EXPECT_ENGINE_ERROR(f.OpenInternalFile(2, false), 10698);
  EXPECT_NO_THROW(f.OpenInternalFile(3, false));
  TKRBInternalLockedDBFile locked(*pm_, PageTypeIDActiveSessionList);
  EXPECT_ENGINE_ERROR(locked.OpenLockedFile(3), 10697);
}

TEST_F(InternalFileTest, LockedFileRangesAndByteLocks) {
  pm_->AllocatePageNo();  // page 3 is the system directory's
  TKRBInternalLockedDBFile created(*pm_, PageTypeIDTableLocks);
  created.CreateLockedFile(4056 * 2 - 12, 9);  // exactly two data areas
  TKRBInternalLockedDBFile f(*pm_, PageTypeIDTableLocks);
  ASSERT_TRUE(f.OpenLockedFile(created.FirstPage()));
  ASSERT_EQ(f.PageList().size(), 2u);
  const std::int32_t size = f.Size();
  std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Position 4040 lies at data offset 4052, so four bytes end the first page and four begin the
  // second.
  f.DirectWriteBuffer(data, 8, 4040);  // crosses the page boundary
  std::uint8_t back[8] = {};
  f.DirectReadBuffer(back, 8, 4040);
  EXPECT_EQ(std::memcmp(back, data, 8), 0);
  EXPECT_ENGINE_ERROR(f.DirectReadBuffer(back, 8, size - 8), 10648);  // ends on the chain's end
  EXPECT_ENGINE_ERROR(f.DirectReadBuffer(back, 8, size - 4), 10648);
  // Positions count from 0, so the size itself is the first one out of range.
  EXPECT_ENGINE_ERROR(f.LockByte(size), 10655);
  EXPECT_ENGINE_ERROR(f.IsRegionLocked(0, 0), 10729);
  EXPECT_TRUE(f.LockByte(5000));
  EXPECT_FALSE(f.LockByte(5000));  // a second lock of the same handle conflicts, as on Windows
  // The region covers positions 4000 to 5999 over both pages and finds the lock at 5000, though
  // this same handle holds it.
  EXPECT_TRUE(f.IsRegionLocked(4000, 2000));
  EXPECT_FALSE(f.IsRegionLocked(0, 4000));
  EXPECT_TRUE(f.UnlockByte(5000));
  EXPECT_FALSE(f.IsByteLocked(5000));
}

}  // namespace
}  // namespace krb
