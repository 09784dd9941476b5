// Memory and temporary page managers: numbering, regions, and their saved forms.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/test_data.h"
#include "engine/storage/memory_page_manager.h"
#include "engine/storage/temp_page_manager.h"

namespace krb {
namespace {

constexpr std::int32_t kSession = 1;

int CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EKRBException& e) {
    return e.NativeError();
  }
  return 0;
}

// Takes a new page, stamps its bytes with `fill` and commits it.
std::int32_t NewFilled(TKRBPageManager& pm, std::uint8_t fill) {
  TKRBPagePtr p = pm.NewPage(kSession);
  std::memset(p->GetData(), fill, static_cast<std::size_t>(p->GetDataSize()));
  std::int32_t no = p->PageNo;
  pm.ReleasePage(p);
  pm.CommitPages(kSession);
  return no;
}

void FreeCommitted(TKRBPageManager& pm, std::int32_t no) {
  pm.DeletePage(kSession, no);
  pm.CommitPages(kSession);
}

std::uint8_t ByteOf(TKRBPageManager& pm, std::int32_t no, std::int32_t at = 0) {
  TKRBPagePtr p = pm.GetPage(kSession, no);
  std::uint8_t v = p->GetData()[at];
  pm.ReleasePage(p);
  return v;
}

TEST(MemoryPageManager, NumbersSlotsAndGrowth) {
  TKRBMemoryPageManager pm(128);
  std::vector<std::int32_t> nos;
  for (int i = 0; i < 3; ++i) nos.push_back(NewFilled(pm, static_cast<std::uint8_t>(i)));
  EXPECT_EQ(nos, (std::vector<std::int32_t>{0, 1, 2}));
  FreeCommitted(pm, 1);
  EXPECT_EQ(NewFilled(pm, 7), 1);
  for (int i = 3; i < 50; ++i) NewFilled(pm, 1);
  EXPECT_EQ(pm.Capacity(), 50);
  EXPECT_EQ(NewFilled(pm, 1), 50);
  EXPECT_EQ(pm.Capacity(), 100);
  EXPECT_EQ(pm.SlotCount(), 100);
  FreeCommitted(pm, 2);
  TKRBPage probe(&pm);
  probe.PageNo = 2;
  EXPECT_EQ(CodeOf([&] { pm.ReadPage(probe); }), 10392);
  EXPECT_EQ(CodeOf([&] { pm.WritePage(probe); }), 10393);
  EXPECT_EQ(CodeOf([&] { pm.Destroy(); }), 20023);
  for (std::int32_t i = 0; i <= 50; ++i)
    if (i != 2) pm.FreePage(i);
  EXPECT_NO_THROW(pm.Destroy());
}

// A page that took a larger private buffer (a node before its split) is copied to its slot by
// the commit and points at the slot again: later changes are in the store at once, also those
// not committed, as for any memory page.
// Pages past several blocks of slots each hold their own bytes, are zeros when first taken (also
// where a manager before left its bytes in memory taken again), count as blocks of the page size
// while the manager holds them, and go back with it.
TEST(MemoryPageManager, ManyPagesAreZeroedCountedAndGivenBack) {
  const std::int64_t before = MemoryManager().CurrentTotal();
  constexpr int kPages = 700;
  for (int round = 0; round < 2; ++round) {
    {
      TKRBMemoryPageManager pm(4096);
      std::int32_t nonzero = 0;
      for (int i = 0; i < kPages; ++i) {
        TKRBPagePtr p = pm.NewPage(kSession);
        const std::uint8_t* data = p->GetBuffer();
        for (int b = 0; b < 4096; ++b) nonzero += data[b] != 0;
        std::memset(p->GetData(), (i % 250) + 1, static_cast<std::size_t>(p->GetDataSize()));
        pm.ReleasePage(p);
      }
      pm.CommitPages(kSession);
      EXPECT_EQ(nonzero, 0) << round;
      // (The manager's bit array of used pages counts too.)
      const std::int64_t counted = MemoryManager().CurrentTotal() - before;
      EXPECT_GE(counted, std::int64_t{kPages} * 4096) << round;
      EXPECT_LT(counted, std::int64_t{kPages} * 4096 + 1024) << round;
      for (int i = 0; i < kPages; i += 97) EXPECT_EQ(ByteOf(pm, i, 4000), (i % 250) + 1) << i;
      EXPECT_EQ(ByteOf(pm, kPages - 1, 7), ((kPages - 1) % 250) + 1);
      for (int i = 0; i < kPages; ++i) pm.DeletePage(kSession, i);
      pm.CommitPages(kSession);
    }
    EXPECT_EQ(MemoryManager().CurrentTotal(), before) << round;
  }
}

TEST(MemoryPageManager, GrownPageGoesBackOntoItsSlotWhenWritten) {
  TKRBMemoryPageManager pm(128);
  const std::int32_t no = NewFilled(pm, 0x21);
  TKRBPagePtr p = pm.GetPage(kSession, no);
  p->ResizeBuffer(128 + 40);
  EXPECT_TRUE(p->OwnsBuffer);
  p->GetData()[127] = 0x42;
  p->Dirty = true;
  pm.ReleasePage(p);
  pm.CommitPages(kSession);
  EXPECT_FALSE(p->OwnsBuffer);
  EXPECT_EQ(p->GetBufferSize(), 128);
  EXPECT_EQ(ByteOf(pm, no, 127), 0x42);
  EXPECT_EQ(ByteOf(pm, no, 0), 0x21);
  TKRBPagePtr again = pm.GetPage(kSession, no);
  again->GetData()[5] = 0x07;
  pm.ReleasePage(again);
  TKRBMemoryStream stream;
  pm.SaveToStream(stream);
  TKRBMemoryPageManager loaded(128);
  stream.SetPosition(0);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(ByteOf(loaded, no, 5), 0x07);
  EXPECT_EQ(ByteOf(loaded, no, 127), 0x42);
}

// A page changed on its slot is in the store at once: it is clean when its last holder gives it
// back, and another session sees the change without a commit. A page that took a private buffer
// keeps its change to itself until its session commits.
TEST(MemoryPageManager, PageChangedOnItsSlotIsCleanOnReleaseAndSeenByOthers) {
  constexpr std::int32_t other = 2;
  TKRBMemoryPageManager pm(128);
  const std::int32_t no = NewFilled(pm, 0x11);
  const std::int32_t neighbour = NewFilled(pm, 0x22);
  TKRBPagePtr p = pm.GetPage(kSession, no);
  TKRBPagePtr twice = pm.GetPage(kSession, no);
  p->GetData()[3] = 0x33;
  p->Dirty = true;
  EXPECT_EQ(CodeOf([&] { pm.GetPage(other, no); }), 20090);  // held dirty by kSession
  pm.ReleasePage(twice);
  EXPECT_TRUE(p->Dirty);  // still held
  pm.ReleasePage(p);
  EXPECT_FALSE(p->Dirty);
  EXPECT_TRUE(pm.IsCached(no));
  EXPECT_FALSE(pm.HasPagesToCommit(kSession));
  EXPECT_EQ(pm.DirtyPageCount(kSession), 0);
  TKRBPagePtr seen = pm.GetPage(other, no);
  EXPECT_EQ(seen->GetData()[3], 0x33);
  pm.ReleasePage(seen);

  TKRBPagePtr grown = pm.GetPage(kSession, no);
  grown->ResizeBuffer(128 + 40);
  grown->GetData()[3] = 0x44;
  grown->Dirty = true;
  pm.ReleasePage(grown);
  EXPECT_TRUE(pm.HasPagesToCommit(kSession));
  EXPECT_EQ(pm.DirtyPageCount(kSession), 1);
  TKRBPagePtr before = pm.GetPage(other, no);
  EXPECT_EQ(before->GetData()[3], 0x33);
  pm.ReleasePage(before);
  // The cache holds the page again, yet kSession, the session of the last look, takes its own change.
  pm.ReleasePage(pm.GetPage(kSession, neighbour));
  TKRBPagePtr own = pm.GetPage(kSession, no);
  EXPECT_EQ(own->GetData()[3], 0x44);
  pm.ReleasePage(own);
  pm.CommitPages(kSession);
  TKRBPagePtr after = pm.GetPage(other, no);
  EXPECT_EQ(after->GetData()[3], 0x44);
  pm.ReleasePage(after);
  pm.CheckInvariants();
}

TEST(MemoryPageManager, SavedFormRoundTrip) {
  TKRBMemoryPageManager pm(128);
  for (int i = 0; i < 4; ++i) NewFilled(pm, static_cast<std::uint8_t>(0x10 + i));
  FreeCommitted(pm, 2);
  TKRBMemoryStream stream;
  pm.SaveToStream(stream);
  // Six header values, the bit array (4 + 4 + 7 bytes for 50 bits), then 50 slots.
  EXPECT_EQ(stream.Size(), 4 + 4 + 4 + 2 + 2 + 4 + (8 + 7) + 50 * 128);
  stream.SetPosition(0);
  std::int32_t capacity;
  stream.Read(&capacity, 4);
  EXPECT_EQ(capacity, 50);

  TKRBMemoryPageManager loaded(4096);
  stream.SetPosition(0);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.GetPageSize(), 128);
  EXPECT_EQ(loaded.GetPageCount(), 3);
  EXPECT_EQ(ByteOf(loaded, 0), 0x10);
  EXPECT_EQ(ByteOf(loaded, 3, 127), 0x13);
  EXPECT_FALSE(loaded.IsUsed(2));
  EXPECT_EQ(NewFilled(loaded, 0), 2);

  // A stream cut inside the slots is refused and leaves the manager as it was.
  TKRBMemoryStream cut;
  stream.SetPosition(0);
  cut.CopyFromStream(stream, stream.Size() - 10, 0);
  cut.SetPosition(0);
  TKRBMemoryPageManager victim(128);
  NewFilled(victim, 0x55);
  EXPECT_EQ(CodeOf([&] { victim.LoadFromStream(cut); }), 10375);
  EXPECT_EQ(ByteOf(victim, 0), 0x55);
  EXPECT_EQ(victim.GetPageCount(), 1);
}

TEST(TemporaryPageManager, MemoryRegionThenStream) {
  TKRBTemporaryPageManager pm(128, 2);
  std::vector<std::int32_t> nos;
  for (int i = 0; i < 4; ++i) nos.push_back(NewFilled(pm, static_cast<std::uint8_t>(0x20 + i)));
  EXPECT_EQ(nos, (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_TRUE(pm.HasStream());
  EXPECT_EQ(pm.StreamSize(), 2 * 128);
  FreeCommitted(pm, 0);
  EXPECT_EQ(NewFilled(pm, 0x30), 4);  // the limit was reached: numbers below it are not reused
  EXPECT_EQ(ByteOf(pm, 2), 0x22);
  EXPECT_EQ(ByteOf(pm, 3, 127), 0x23);
  EXPECT_EQ(ByteOf(pm, 4), 0x30);
  EXPECT_EQ(CodeOf([&] { pm.Destroy(); }), 20036);
}

TEST(TemporaryPageManager, MemoryLimitIsClampedTo32Bits) {
  TKRBTemporaryPageManager big(128, std::int64_t{1} << 40);
  EXPECT_EQ(big.MemoryLimit(), INT32_MAX);
}

TEST(TemporaryPageManager, NumberFreedAndTakenAgainGetsABuffer) {
  for (std::int32_t limit : {1, 10}) {
    SCOPED_TRACE(limit);
    TKRBTemporaryPageManager pm(128, limit);
    NewFilled(pm, 1);
    std::int32_t victim = NewFilled(pm, 2);
    TKRBPagePtr p = pm.GetPage(kSession, victim);
    pm.ReleasePage(p);
    pm.DeletePage(kSession, victim);
    TKRBPagePtr again = pm.NewPage(kSession);  // same session, before the commit: InitNewPage only
    ASSERT_EQ(again->PageNo, victim);
    ASSERT_NE(again->GetBuffer(), nullptr);
    std::memset(again->GetData(), 9, 128);
    pm.ReleasePage(again);
    pm.CommitPages(kSession);
    EXPECT_EQ(ByteOf(pm, victim, 100), 9);
  }
}

TEST(TemporaryPageManager, SavedFormRoundTripWithAndWithoutStream) {
  for (std::int32_t limit : {2, 100}) {
    SCOPED_TRACE(limit);
    TKRBTemporaryPageManager pm(128, limit);
    for (int i = 0; i < 5; ++i) NewFilled(pm, static_cast<std::uint8_t>(0x40 + i));
    TKRBMemoryStream stream;
    pm.SaveToStream(stream);
    stream.SetPosition(0);
    TKRBTemporaryPageManager loaded(128, 7);
    loaded.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(loaded.MemoryLimit(), limit);  // the saved limit, not the current setting
    EXPECT_EQ(loaded.HasStream(), limit == 2);
    EXPECT_EQ(loaded.GetPageCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ByteOf(loaded, i, 5), 0x40 + i);
    EXPECT_EQ(NewFilled(loaded, 0x50), 5);
    EXPECT_EQ(ByteOf(loaded, 5), 0x50);
  }
}

// Saved managers whose growth step would take hundreds of thousands of pages (or 2 GB of slot
// table) for a stream of a few bytes are refused when they are loaded.
TEST(MemoryPageManager, GrowthStepBeyondTheStreamIsRefused) {
  for (const char* file : {"memory-allocby-oom", "memory-allocby-many-slots"}) {
    auto bytes = ReadTestData(file);
    TKRBMemoryStream in;
    in.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    in.SetPosition(0);
    TKRBMemoryPageManager pm;
    EXPECT_EQ(CodeOf([&] {
                pm.LoadFromStream(in);
                pm.ReleasePage(pm.NewPage(kSession));
              }),
              10371)
        << file;
  }
}

}  // namespace
}  // namespace krb
