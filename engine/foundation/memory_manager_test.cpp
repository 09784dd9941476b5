#include "engine/foundation/memory_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/constants.h"
#include "engine/base/krb_exception.h"

namespace krb {
namespace {

// Runs `f` and returns the native code of the engine error it raised (0 when none).
template <typename F>
int NativeCodeOf(F&& f) {
  try {
    f();
  } catch (const EKRBException& e) {
    return e.NativeError();
  }
  return 0;
}

TEST(MemoryManager, SizeClassesFollowTheWholeBlockSize) {
  struct Case {
    std::int64_t size;
    std::uint8_t method;
  } cases[] = {
      {1, 0},        {713, 0},      {714, 2},        {64487, 2},
      {64488, 0},    {1048563, 0},  {1048564, 2},
  };
  auto& mm = MemoryManager();
  for (const auto& c : cases) {
    void* p = mm.GetMem(c.size);
    EXPECT_EQ(mm.GetBlockMethod(p), c.method) << c.size;
    EXPECT_EQ(mm.GetBlockSize(p), c.size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    mm.FreeAndNillMem(p);
    EXPECT_EQ(p, nullptr);
  }
}

TEST(MemoryManager, ReallocKeepsDataAndZeroFillsTheTailWhenAsked) {
  auto& mm = MemoryManager();
  auto* p = static_cast<std::uint8_t*>(mm.GetMem(100));
  for (int i = 0; i < 100; ++i) p[i] = static_cast<std::uint8_t>(i + 1);
  void* v = p;
  mm.ReallocMem(v, 50);
  EXPECT_EQ(mm.GetBlockSize(v), 50);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(static_cast<std::uint8_t*>(v)[i], i + 1);
  mm.FreeAndNillMem(v);

  v = mm.GetMem(10);
  std::memset(v, 0xAB, 10);
  mm.ReallocMem(v, 20, true);
  for (int i = 10; i < 20; ++i) EXPECT_EQ(static_cast<std::uint8_t*>(v)[i], 0);
  EXPECT_EQ(static_cast<std::uint8_t*>(v)[9], 0xAB);
  mm.FreeAndNillMem(v);

  // A large block (the system allocator's own pages) grows with its data and its count.
  const std::int64_t before = mm.CurrentTotal();
  constexpr std::int64_t kLarge = 1 << 20;
  v = mm.GetMem(kLarge);
  std::memset(v, 0x5A, kLarge);
  mm.ReallocMem(v, 4 * kLarge, true);
  EXPECT_EQ(mm.CurrentTotal(), before + 4 * kLarge);
  EXPECT_EQ(static_cast<std::uint8_t*>(v)[kLarge - 1], 0x5A);
  EXPECT_EQ(static_cast<std::uint8_t*>(v)[kLarge], 0);
  mm.FreeAndNillMem(v);
  EXPECT_EQ(mm.CurrentTotal(), before);
}

TEST(MemoryManager, ReallocOfAnOverrunBlockReportsItAndHandsOutTheNewBlock) {
  auto& mm = MemoryManager();
  const std::int64_t before = mm.CurrentTotal();
  auto* p = static_cast<std::uint8_t*>(mm.GetMem(16));
  std::memset(p, 7, 16);
  p[16] = 0;  // the first byte of the tail signature
  void* v = p;
  EXPECT_EQ(NativeCodeOf([&] { mm.ReallocMem(v, 4096); }), 30014);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(mm.GetBlockSize(v), 4096);
  EXPECT_EQ(static_cast<std::uint8_t*>(v)[15], 7);
  mm.FreeAndNillMem(v);
  EXPECT_EQ(mm.CurrentTotal(), before);
}

TEST(MemoryManager, TotalsFollowLiveBlocks) {
  auto& mm = MemoryManager();
  std::int64_t before = mm.CurrentTotal();
  void* a = mm.AllocMem(1000);
  void* b = mm.GetMem(24);
  EXPECT_EQ(mm.CurrentTotal(), before + 1024);
  EXPECT_GE(mm.PeakTotal(), before + 1024);
  mm.FreeAndNillMem(a);
  mm.FreeAndNillMem(b);
  EXPECT_EQ(mm.CurrentTotal(), before);
}

TEST(MemoryManager, ErrorsCarryTheirCodesAndTexts) {
  auto& mm = MemoryManager();
  std::vector<std::uint8_t> foreign(64, 0);
  void* stranger = foreign.data() + 32;

  EXPECT_EQ(NativeCodeOf([&] { mm.GetMem(0); }), 30286);
  EXPECT_EQ(NativeCodeOf([&] { mm.GetMem(-5); }), 30015);
  EXPECT_EQ(NativeCodeOf([&] { mm.FreeAndNillMem(stranger); }), 30001);
  EXPECT_EQ(stranger, foreign.data() + 32);
  EXPECT_EQ(NativeCodeOf([&] { mm.GetBlockSize(stranger); }), 30005);

  try {
    mm.ReallocMem(stranger, 10);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 30014);
    EXPECT_EQ(e.Message(), "ReallocMem error: Invalid pointer - Native error: 30002 - Native error: 30014");
    EXPECT_EQ(stranger, foreign.data() + 32);
  }

  // A pointer into the middle of a block is no block: nothing is released.
  auto* block = static_cast<std::uint8_t*>(mm.GetMem(100));
  void* middle = block + 50;
  EXPECT_EQ(NativeCodeOf([&] { mm.FreeAndNillMem(middle); }), 30001);
  EXPECT_EQ(mm.GetBlockSize(block), 100);

  mm.SetMemoryLimit(mm.CurrentTotal() + 10);
  try {
    mm.GetMem(11);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 30004);
    EXPECT_NE(e.Message().find("Memory limit exceeded (Limit = "), std::string::npos);
  }
  mm.SetMemoryLimit(0);

  // One byte written past the data: the block is released, the pointer cleared, then 30137.
  std::int64_t before = mm.CurrentTotal();
  block[100] = 0;
  void* v = block;
  EXPECT_EQ(NativeCodeOf([&] { mm.FreeAndNillMem(v); }), 30137);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(mm.CurrentTotal(), before - 100);
}

// Blocks of the large-buffer allocator count as heap blocks of their sizes do, keep their data
// as they grow and shrink, and meet the limit with GetMem's and ReallocMem's errors, the block
// then left as it was.
TEST(MemoryManager, LargeBlocksAreCountedAndLimitedAsBlocks) {
  auto& mm = MemoryManager();
  const std::int64_t before = mm.CurrentTotal();
  constexpr std::int64_t kSize = 300000;
  void* p = mm.GetLargeMem(kSize);
  EXPECT_EQ(mm.CurrentTotal(), before + kSize);
  std::memset(p, 0x6B, kSize);
  for (const std::int64_t size : {std::int64_t{5} << 20, std::int64_t{400000}, std::int64_t{1000}}) {
    const std::int64_t old_size = mm.CurrentTotal() - before;
    mm.ReallocLargeMem(p, old_size, size);
    EXPECT_EQ(mm.CurrentTotal(), before + size);
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    const std::int64_t kept = std::min(old_size, size);
    EXPECT_EQ(bytes[0], 0x6B);
    EXPECT_EQ(bytes[kept - 1], 0x6B) << size;
    std::memset(p, 0x6B, static_cast<std::size_t>(size));
  }

  mm.SetMemoryLimit(mm.CurrentTotal() + 10);
  EXPECT_EQ(NativeCodeOf([&] { mm.GetLargeMem(11); }), 30004);
  void* const held = p;
  try {
    mm.ReallocLargeMem(p, 1000, std::int64_t{3} << 20);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 30014);
    EXPECT_EQ(e.Message().rfind("ReallocMem error: Memory limit exceeded (Limit = ", 0), 0u) << e.Message();
  }
  mm.SetMemoryLimit(0);
  EXPECT_EQ(p, held);
  EXPECT_EQ(mm.CurrentTotal(), before + 1000);
  EXPECT_EQ(static_cast<const std::uint8_t*>(p)[999], 0x6B);
  mm.FreeLargeMem(p, 1000);
  EXPECT_EQ(mm.CurrentTotal(), before);
}

TEST(MemoryManager, GrowDeltaAndSafeMove) {
  struct Case {
    std::int64_t size, step;
  } cases[] = {{0, 1024},          {10240, 1024},          {10241, 10240},      {1048576, 102400},
               {1048577, 1048576}, {104857601, 10485760},  {1073741825, 104857600}};
  for (const auto& c : cases) EXPECT_EQ(TKRBMemoryManager::GetMemoryGrowDelta(c.size), c.step) << c.size;

  char up[] = "abcdefgh";
  TKRBMemoryManager::SafeMove(up, up + 2, 5);
  EXPECT_STREQ(up, "ababcdeh");
  char down[] = "abcdefgh";
  TKRBMemoryManager::SafeMove(down + 1, down, 6);
  EXPECT_STREQ(down, "bcdefggh");
}

TEST(MemoryManager, StartUpSizesTheTemporaryDatabase) {
  // Available memory moves with the rest of the machine: the limit lies between what was free
  // just before and just after the start-up.
  const auto before = MemoryManager().GetAvailableMemory() / 10 / 4096;
  InitializeMemoryManager();
  const auto after = MemoryManager().GetAvailableMemory() / 10 / 4096;
  EXPECT_GE(TempPageMemoryLimit.load(), std::min(before, after));
  EXPECT_LE(TempPageMemoryLimit.load(), std::max(before, after));
}

}  // namespace
}  // namespace krb
