// The page cache against a page store fake: session isolation, ownership of page objects,
// commit, rollback, eviction and the geometry of pages with a disk page header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/storage/page_buffer_pool.h"
#include "engine/storage/page_manager.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

// Pages in a map, with a 40-byte page header as on disk and a change counter that tests move.
class FakePageStore : public TKRBPageManager {
 public:
  explicit FakePageStore(std::int32_t page_size = 128) { SetGeometry(page_size, 40); }

  void AllocatePage(TKRBPage& page) override {
    page.AllocBuffer();
    page.PageNo = next_++;
    store_[page.PageNo] = std::vector<std::uint8_t>(page.GetBuffer(), page.GetBuffer() + PageSize);
    ++PageCount;
    ++allocations;
  }
  void FreePage(std::int32_t page_no) override {
    store_.erase(page_no);
    --PageCount;
    freed.push_back(page_no);
  }
  void ReadPage(TKRBPage& page) override {
    ++reads;
    if (!page.GetBuffer() || !page.OwnsBuffer) page.AllocBuffer();
    auto it = store_.find(page.PageNo);
    if (it == store_.end()) RaiseEngineError("no such page", 1);
    std::memcpy(page.GetBuffer(), it->second.data(), static_cast<std::size_t>(PageSize));
  }
  void WritePage(TKRBPage& page) override {
    ++writes;
    store_[page.PageNo].assign(page.GetBuffer(), page.GetBuffer() + PageSize);
  }
  void InitNewPage(TKRBPage& page) override {
    ++init_new;
    page.AllocBuffer();
  }
  std::int32_t BumpChangeCounter(std::int32_t) override { return ++counter; }
  std::int32_t GetChangeCounter() override { return counter; }

  std::uint8_t StoredByte(std::int32_t page_no, std::int32_t offset) { return store_.at(page_no)[static_cast<std::size_t>(offset)]; }
  void PokeStore(std::int32_t page_no, std::int32_t offset, std::uint8_t value) {
    store_.at(page_no)[static_cast<std::size_t>(offset)] = value;
  }

  std::int32_t counter = 0;
  int reads = 0, writes = 0, allocations = 0, init_new = 0;
  std::vector<std::int32_t> freed;

 private:
  std::map<std::int32_t, std::vector<std::uint8_t>> store_;
  std::int32_t next_ = 0;
};

constexpr std::int32_t A = 1, B = 2;

// Creates a committed page whose first data byte is `value`.
std::int32_t CommittedPage(FakePageStore& pm, std::uint8_t value) {
  TKRBPagePtr p = pm.NewPage(A);
  p->GetData()[0] = value;
  std::int32_t no = p->PageNo;
  pm.ReleasePage(p);
  pm.CommitPages(A);
  return no;
}

std::uint8_t Peek(FakePageStore& pm, std::int32_t session, std::int32_t page_no) {
  TKRBPagePtr p = pm.GetPage(session, page_no);
  std::uint8_t v = p->GetData()[0];
  pm.ReleasePage(p);
  return v;
}

TEST(PageCache, GeometryPutsPageFormatsBehindTheStoragesHeader) {
  FakePageStore pm(128);
  TKRBPagePtr p = pm.NewPage(A);
  EXPECT_EQ(p->GetData(), p->GetBuffer() + 40);
  EXPECT_EQ(p->GetDataSize(), 88);
  EXPECT_EQ(p->GetBufferSize(), 128);
  pm.ReleasePage(p);
  pm.CommitPages(A);
}

// Each row: what a session does, then what A and B read of the page afterwards.
TEST(PageCache, TwoSessionIsolation) {
  FakePageStore pm;
  std::int32_t no = CommittedPage(pm, 10);
  struct Step {
    const char* what;
    std::function<void()> act;
    std::uint8_t a_sees, b_sees;
  };
  TKRBPagePtr held;
  std::vector<Step> steps = {
      {"A changes the page and releases it", [&] {
         held = pm.GetPage(A, no);
         held->GetData()[0] = 20;
         held->Dirty = true;
         pm.ReleasePage(held);
       }, 20, 10},
      {"B changes nothing and still reads the committed version", [] {}, 20, 10},
      {"A commits", [&] { pm.CommitPages(A); }, 20, 20},
      {"B changes the page", [&] {
         held = pm.GetPage(B, no);
         held->GetData()[0] = 30;
         held->Dirty = true;
         pm.ReleasePage(held);
       }, 20, 30},
      {"B rolls back", [&] { pm.RollbackPages(B); }, 20, 20},
      {"A and B change it in turn", [&] {
         held = pm.GetPage(A, no);
         held->GetData()[0] = 40;
         held->Dirty = true;
         pm.ReleasePage(held);
         held = pm.GetPage(B, no);
         held->GetData()[0] = 50;
         held->Dirty = true;
         pm.ReleasePage(held);
       }, 40, 50},
      {"B commits first", [&] { pm.CommitPages(B); }, 40, 50},
      {"A commits last and wins", [&] { pm.CommitPages(A); }, 40, 40},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    pm.CheckInvariants();
    EXPECT_EQ(Peek(pm, A, no), s.a_sees);
    EXPECT_EQ(Peek(pm, B, no), s.b_sees);
  }
  EXPECT_EQ(pm.StoredByte(no, 40), 40);
}

// A holder changes its page in place, so while one session holds a cached page another one
// reads its own copy of the committed version: it neither sees the holder's change nor is
// refused, and a change it makes to its copy is its own until it commits.
TEST(PageCache, PageHeldByOneSessionIsReadAsACopyByAnother) {
  for (const bool a_writes_first : {true, false}) {
    SCOPED_TRACE(a_writes_first ? "A holds it changed" : "A holds it unchanged");
    FakePageStore pm;
    std::int32_t no = CommittedPage(pm, 1);
    TKRBPagePtr a = pm.GetPage(A, no);
    TKRBPagePtr again = pm.GetPage(A, no);
    EXPECT_EQ(a, again);  // two takes of one session, one object
    if (a_writes_first) {
      a->GetData()[0] = 2;
      a->Dirty = true;
    }
    const int reads = pm.reads;
    TKRBPagePtr b = pm.GetPage(B, no);
    EXPECT_EQ(pm.reads, reads + 1);
    ASSERT_NE(b, a);
    EXPECT_EQ(b->GetData()[0], 1);
    EXPECT_EQ(pm.GetPage(B, no), b);  // B's second take finds its copy
    pm.ReleasePage(b);
    if (!a_writes_first) {
      a->GetData()[0] = 2;
      a->Dirty = true;
    }
    EXPECT_EQ(b->GetData()[0], 1);  // A's change stays out of B's copy
    b->GetData()[0] = 3;
    b->Dirty = true;
    pm.ReleasePage(b);
    pm.CheckInvariants();
    pm.ReleasePage(a);
    pm.ReleasePage(again);
    pm.CheckInvariants();
    EXPECT_EQ(Peek(pm, A, no), 2);
    EXPECT_EQ(Peek(pm, B, no), 3);
    pm.RollbackPages(A);
    EXPECT_ENGINE_ERROR(pm.ReleasePage(a), 20040);
    pm.CommitPages(B);
    EXPECT_EQ(Peek(pm, A, no), 3);
    EXPECT_EQ(pm.StoredByte(no, 40), 3);
  }
}

// A copy given back unchanged is dropped; one its session deletes while holding it is gone.
TEST(PageCache, PrivateCopyGivenBackCleanOrDeletedLeavesNothing) {
  FakePageStore pm;
  std::int32_t no = CommittedPage(pm, 1);
  TKRBPagePtr a = pm.GetPage(A, no);
  TKRBPagePtr b = pm.GetPage(B, no);
  pm.ReleasePage(b);
  EXPECT_FALSE(pm.HasPagesToCommit(B));
  b = pm.GetPage(B, no);
  pm.DeletePage(B, no);
  pm.ReleasePage(b);
  pm.CheckInvariants();
  pm.ReleasePage(a);
  EXPECT_EQ(pm.DirtyPageCount(B), 0);
  EXPECT_TRUE(pm.HasPagesToCommit(B));  // the freed number
}

TEST(PageCache, CommitReplacesTheCachedCopyAndStampsIt) {
  FakePageStore pm;
  std::int32_t no = CommittedPage(pm, 1);
  TKRBPagePtr p = pm.GetPage(A, no);
  p->Dirty = true;
  p->GetData()[0] = 2;
  pm.ReleasePage(p);  // now private to A: B reads its own copy from the store
  TKRBPagePtr old_copy = pm.GetPage(B, no);
  pm.ReleasePage(old_copy);
  ASSERT_NE(old_copy, p);
  pm.CommitPages(A);
  EXPECT_EQ(p->List, TKRBPageList::Cache);
  EXPECT_EQ(p->VersionStamp, static_cast<std::uint32_t>(pm.counter));
  EXPECT_EQ(old_copy->List, TKRBPageList::None);  // the older copy is gone but still valid
  EXPECT_EQ(old_copy->GetData()[0], 1);
  pm.CheckInvariants();
}

TEST(PageCache, DeletedPageHeldByItsSessionIsReleasedSilentlyAndItsNumberReused) {
  FakePageStore pm;
  TKRBPagePtr first = pm.NewPage(A);
  TKRBPagePtr second = pm.NewPage(A);
  std::int32_t n1 = first->PageNo, n2 = second->PageNo;
  pm.DeletePage(A, n1);
  pm.DeletePage(A, n2);
  EXPECT_NO_THROW(pm.ReleasePage(first));
  EXPECT_NO_THROW(pm.ReleasePage(second));
  int allocations = pm.allocations;
  TKRBPagePtr reused = pm.NewPage(A);
  EXPECT_EQ(reused->PageNo, n2);  // last freed first
  EXPECT_EQ(pm.allocations, allocations);
  EXPECT_EQ(pm.init_new, 1);
  ASSERT_NE(reused->GetBuffer(), nullptr);
  pm.ReleasePage(reused);
  pm.CommitPages(A);
  EXPECT_EQ(pm.freed, std::vector<std::int32_t>{n1});
  pm.CheckInvariants();
}

TEST(PageCache, RollbackFreesAddedPagesAndKeepsDeletedOnes) {
  FakePageStore pm;
  std::int32_t kept = CommittedPage(pm, 7);
  TKRBPagePtr added = pm.NewPage(A);
  std::int32_t added_no = added->PageNo;
  pm.ReleasePage(added);
  pm.DeletePage(A, kept);
  pm.RollbackPages(A);
  EXPECT_EQ(pm.freed, std::vector<std::int32_t>{added_no});
  EXPECT_EQ(Peek(pm, A, kept), 7);
  EXPECT_EQ(pm.DirtyPageCount(A), 0);
  pm.CheckInvariants();
}

TEST(PageCache, TrimEvictsOldestPagesNotInUse) {
  FakePageStore pm;
  pm.CacheCapacity = 3;
  std::vector<std::int32_t> nos;
  for (int i = 0; i < 6; ++i) nos.push_back(CommittedPage(pm, static_cast<std::uint8_t>(i)));
  pm.ClearCache();
  std::vector<TKRBPagePtr> held;
  for (std::int32_t no : nos) held.push_back(pm.GetPage(A, no));
  EXPECT_EQ(pm.CachedPageCount(), 6);  // all in use: above capacity
  pm.ReleasePage(held[5]);             // trim: 0..4 in use, 5 itself goes
  EXPECT_EQ(pm.CachedPageCount(), 5);
  for (int i = 0; i < 5; ++i) pm.ReleasePage(held[static_cast<std::size_t>(i)]);
  EXPECT_EQ(pm.CachedPageCount(), 3);
  EXPECT_FALSE(pm.IsCached(nos[0]));
  EXPECT_FALSE(pm.IsCached(nos[1]));
  EXPECT_TRUE(pm.IsCached(nos[4]));
  pm.CheckInvariants();
}

TEST(PageCache, ALowerCapacityGivesUpAtOnceTheUnheldPagesBeyondIt) {
  FakePageStore pm;
  std::vector<std::int32_t> nos;
  for (int i = 0; i < 6; ++i) nos.push_back(CommittedPage(pm, static_cast<std::uint8_t>(i)));
  pm.ClearCache();
  for (std::int32_t no : nos) pm.ReleasePage(pm.GetPage(A, no));
  TKRBPagePtr held = pm.GetPage(A, nos[0]);
  const std::int32_t before = pm.SetCacheCapacity(2);
  EXPECT_EQ(pm.CachedPageCount(), 2);
  EXPECT_TRUE(pm.IsCached(nos[0]));  // held: kept
  EXPECT_EQ(Peek(pm, A, nos[3]), 3);  // read again, the page beyond the capacity given up on release
  EXPECT_EQ(pm.CachedPageCount(), 2);
  EXPECT_EQ(pm.SetCacheCapacity(before), 2);
  for (std::int32_t no : nos) pm.ReleasePage(pm.GetPage(A, no));
  EXPECT_EQ(pm.CachedPageCount(), 6);
  pm.ReleasePage(held);
  pm.CheckInvariants();
}

TEST(PageCache, StaleCopiesAreRefreshedUnlessExclusive) {
  for (bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive);
    FakePageStore pm;
    pm.Exclusive = exclusive;
    std::int32_t no = CommittedPage(pm, 1);
    pm.PokeStore(no, 40, 9);  // another process wrote the page
    ++pm.counter;
    EXPECT_EQ(Peek(pm, B, no), exclusive ? 1 : 9);
  }
  FakePageStore pm;
  std::int32_t no = CommittedPage(pm, 1);
  pm.PokeStore(no, 40, 9);
  ++pm.counter;
  TKRBPageRefreshTest never = [](std::uint32_t) { return false; };
  TKRBPagePtr p = pm.GetPage(B, no, &never);
  EXPECT_EQ(p->GetData()[0], 1);
  pm.ReleasePage(p);
}

TEST(PageCache, ErrorsOfMisuse) {
  FakePageStore pm;
  TKRBPagePtr p = pm.NewPage(A);
  p->UseCount = 0;
  EXPECT_ENGINE_ERROR(pm.ReleasePage(p), 10665);
  p->UseCount = 1;
  EXPECT_ENGINE_ERROR(pm.CommitPages(A), 10823);
  try {
    pm.Destroy();
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 20097);
    EXPECT_NE(std::string(e.what()).find("TKRBPageManager"), std::string::npos);
  }
  pm.ReleasePage(p);
  pm.CommitPages(A);
  EXPECT_NO_THROW(pm.Destroy());
  EXPECT_ENGINE_ERROR(p->ResizeBuffer(10), 20039);
}

// The flat index of the page cache against a node-based map: random inserts, replacements and
// removals over a few keys that collide often, so that probe runs wrap around the array's end
// and removals shift entries back across it.
TEST(PageNumberMapTest, AgreesWithAStandardMapThroughGrowthAndRemovals) {
  TKRBPageNumberMap<std::int64_t> map;
  std::map<std::int32_t, std::int64_t> expected;
  std::uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  };
  for (int step = 0; step < 200000; ++step) {
    const std::int32_t key = static_cast<std::int32_t>(next() % (step < 100000 ? 64 : 5000)) - 1;
    switch (next() % 3) {
      case 0:
      case 1:
        map.Set(key, step);
        expected[key] = step;
        break;
      default:
        ASSERT_EQ(map.Erase(key), expected.erase(key) == 1) << "key " << key;
    }
    if (step % 997 == 0) {
      ASSERT_EQ(map.Size(), expected.size());
      for (std::int32_t k = -1; k < 5000; ++k) {
        const std::int64_t* found = map.Find(k);
        const auto it = expected.find(k);
        ASSERT_EQ(found != nullptr, it != expected.end()) << "key " << k << " at step " << step;
        if (found) {
          ASSERT_EQ(*found, it->second);
        }
      }
    }
  }
  map.Clear();
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_FALSE(map.Contains(0));
}

}  // namespace
}  // namespace krb

namespace krb {
namespace {

TEST(PageBufferPoolTest, ReusesZeroFilledBuffersAndReturnsEmptySlabs) {
  TKRBPageBufferPool pool;
  constexpr std::int32_t kSize = 4096 + 256;
  // Enough buffers for three slabs, each filled so that a reused one shows whether it was cleared.
  const std::size_t per_slab = TKRBPageBufferPool::kSlabSize / 4352;
  std::vector<std::uint8_t*> taken;
  for (std::size_t i = 0; i < 2 * per_slab + 5; ++i) {
    std::uint8_t* b = pool.Take(kSize);
    for (std::uint8_t* other : taken) ASSERT_TRUE(b + kSize <= other || other + kSize <= b);
    std::memset(b, 0xA5, kSize);
    taken.push_back(b);
  }
  EXPECT_EQ(pool.SlabCount(), 3u);
  pool.Give(taken.back(), kSize);
  taken.pop_back();
  std::uint8_t* again = pool.Take(kSize);
  EXPECT_TRUE(std::all_of(again, again + kSize, [](std::uint8_t c) { return c == 0; }));
  taken.push_back(again);
  for (std::uint8_t* b : taken) pool.Give(b, kSize);
  EXPECT_EQ(pool.SlabCount(), 1u);  // the last slab of a size stays for the next transaction
  EXPECT_ENGINE_ERROR(pool.Take(0), 30015);
  EXPECT_ENGINE_ERROR(pool.Take(TKRBPageBufferPool::kLargestBuffer + 1), 30015);
}

// Page buffers count against the engine's memory limit: a pool's slabs are counted while held,
// and a transaction's pages beyond the limit raise 30004 as heap blocks do.
TEST(PageBufferPoolTest, SlabsCountAgainstTheMemoryLimit) {
  TKRBMemoryManager& mm = MemoryManager();
  constexpr std::int32_t kSize = 4096 + 256;
  const std::int64_t before = mm.CurrentTotal();
  {
    TKRBPageBufferPool pool;
    std::vector<std::uint8_t*> taken{pool.Take(kSize)};
    EXPECT_EQ(mm.CurrentTotal(), before + static_cast<std::int64_t>(TKRBPageBufferPool::kSlabSize));
    mm.SetMemoryLimit(mm.CurrentTotal() + 1);
    try {
      // The first slab fills up; the next one would pass the limit.
      for (std::size_t i = 0; i < 2 * TKRBPageBufferPool::kSlabSize / kSize; ++i) taken.push_back(pool.Take(kSize));
      ADD_FAILURE() << "no memory limit error";
    } catch (const EKRBException& e) {
      EXPECT_EQ(e.NativeError(), 30004);
    }
    mm.SetMemoryLimit(0);
    EXPECT_EQ(pool.SlabCount(), 1u);
    for (std::uint8_t* b : taken) pool.Give(b, kSize);
  }
  EXPECT_EQ(mm.CurrentTotal(), before);  // the pool's last slab went with it

  FakePageStore store(4096);
  std::vector<std::unique_ptr<TKRBPage>> pages;
  mm.SetMemoryLimit(mm.CurrentTotal() + (std::int64_t{1} << 20));
  try {
    for (int i = 0; i < 2000; ++i) {
      pages.push_back(std::make_unique<TKRBPage>(&store));
      pages.back()->AllocBuffer();
    }
    ADD_FAILURE() << "no memory limit error";
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 30004);
  }
  mm.SetMemoryLimit(0);
}

TEST(PageBufferPoolTest, PageBufferGrownBeyondItsSlackKeepsItsBytes) {
  FakePageStore store(4096);
  TKRBPage page(&store);
  page.AllocBuffer();
  std::memset(page.GetBuffer(), 0x5A, 4096);
  page.ResizeBuffer(4096 + 100);  // within the slack
  page.ResizeBuffer(3 * 4096);    // moves to a heap block
  EXPECT_EQ(page.GetBufferSize(), 3 * 4096);
  EXPECT_TRUE(std::all_of(page.GetBuffer(), page.GetBuffer() + 4096, [](std::uint8_t c) { return c == 0x5A; }));
  EXPECT_TRUE(std::all_of(page.GetBuffer() + 4096, page.GetBuffer() + 3 * 4096, [](std::uint8_t c) { return c == 0; }));
  page.FreeBuffer();
  EXPECT_EQ(page.GetBuffer(), nullptr);
}

}  // namespace
}  // namespace krb
