/*
 * Exercises the growable arrays, the record identifier array, the hash set, the block header list
 * and the free bit, tick and name routines against hand-computed results. The growth tests pin
 * exact capacities and steps, so changing the growth scheme in SetCount means recomputing those
 * numbers. Most tests run a small table of cases through one call, and a few also fix error codes
 * or a stored byte layout.
 */
#include "engine/foundation/containers.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

TEST(GrowableArrays, GrowthDoublesTheStepUpToItsCeiling) {
  TKRBIntegerArray a(0, 10, 100);
  std::vector<std::int32_t> capacities;
  for (int i = 0; i < 250; ++i) {
    a.Append(i);
    if (capacities.empty() || capacities.back() != a.Capacity()) capacities.push_back(a.Capacity());
  }
  // The step doubles before it is used, so the first capacity is 0 + 20, then 20 + 40 and 60 + 80.
  // The next doubling would give 160 but is cut to 100, hence 240 and 340.
  EXPECT_EQ(capacities, (std::vector<std::int32_t>{20, 60, 140, 240, 340}));
  EXPECT_EQ(a[249], 249);
  EXPECT_EQ(a.IndexOf(17), 17);
  EXPECT_FALSE(a.Contains(1000));
  a.Delete(0);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a.Count(), 249);

  a.SetCount(0);
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_EQ(a.Items(), nullptr);
  EXPECT_EQ(a.GrowStep(), 100);  // the steps stay doubled
}

TEST(GrowableArrays, ShrinkingReallocatesOnlyBeyondTheShrinkStep) {
  // This constructor takes the step first and the count second, the reverse of TKRBIntegerArray.
  TKRBInt64Array a(10, 0, 100);
  a.SetCount(21);  // capacity 20 + ... : the step doubles to 20, 0 + 20 < 21 so capacity 21
  a.SetCount(60);
  ASSERT_EQ(a.Capacity(), 61);  // 21 + 40
  TKRBIntegerArray b(0, 10, 100);
  for (int i = 0; i < 60; ++i) b.Append(i);
  ASSERT_EQ(b.Capacity(), 60);
  // From 60 to 45 gives back 15, more than the step of 10, so the block shrinks and the step
  // becomes 20. From 45 to 30 gives back 15 again, now within the step. At 20 it would be 25, so
  // the block shrinks and the step becomes 40.
  struct Step {
    std::int32_t count, capacity, shrink_step;
  } steps[] = {{45, 45, 20}, {30, 45, 20}, {20, 20, 40}};
  for (const auto& s : steps) {
    b.SetCount(s.count);
    EXPECT_EQ(b.Capacity(), s.capacity) << s.count;
    EXPECT_EQ(b.ShrinkStep(), s.shrink_step) << s.count;
    EXPECT_EQ(b[s.count - 1], s.count - 1);
  }
}

TEST(RecordIDArray, CompareModes) {
  struct Case {
    bool page_only, raw;
    TKRBRecordID a, b;
    int result;
  } cases[] = {
      {false, false, {5, 2}, {5, 3}, -1},     {false, false, {5, 2}, {4, 60000}, 1},
      {false, false, {-1, 0}, {0, 0}, -1},    {true, false, {5, 2}, {5, 3}, 0},
      {true, false, {-2, 9}, {1, 0}, -1},     {false, true, {7, 1}, {5, 2}, -1},
      {false, true, {-1, 1}, {5, 1}, 1},      {false, true, {3, 4}, {3, 4}, 0},
  };
  // The raw cases show the difference: {7, 1} sorts before {5, 2} because the item counts first,
  // and page -1 sorts above 5 because it is compared as unsigned.
  for (const auto& c : cases) {
    TKRBRecordIDArray a(0, 10, 100);
    a.PageOnlyCompare = c.page_only;
    a.RawCompare = c.raw;
    EXPECT_EQ(a.CompareItems(c.a, c.b), c.result) << c.a.PageNo << "/" << c.a.ItemNo;
  }
}

TEST(RecordIDArray, SortInsertAndIndexOfAroundTheBinarySearchThreshold) {
  // Ten items still use the linear scan; 11 and 200 take the binary search, which needs the order
  // Sort produces.
  for (int count : {10, 11, 200}) {
    TKRBRecordIDArray a(0, 10, 100);
    for (int i = count - 1; i >= 0; --i) a.Append({i / 3, static_cast<std::uint16_t>(i % 3 * 7)});
    a.Sorted = false;
    a.Sort();
    ASSERT_TRUE(a.Sorted);
    for (int i = 0; i + 1 < count; ++i) ASSERT_LT(a.CompareItems(a[i], a[i + 1]), 0);
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(a.IndexOf({i / 3, static_cast<std::uint16_t>(i % 3 * 7)}), i) << count;
    // Items are only 0, 7 or 14, so page 1 exists but item 1 does not.
    EXPECT_EQ(a.IndexOf({1, 1}), -1);
    EXPECT_EQ(a.IndexOf({count, 0}), -1);
  }
  TKRBRecordIDArray b(0, 10, 100);
  b.Append({1, 0});
  b.Append({3, 0});
  b.Insert(1, {2, 0});
  b.Insert(99, {4, 0});
  ASSERT_EQ(b.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i].PageNo, i + 1);

  std::uint8_t bytes[6];
  StoreRecordID(bytes, {0x01020304, 0x0506});
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[5], 0x05);
  EXPECT_EQ(LoadRecordID(bytes), (TKRBRecordID{0x01020304, 0x0506}));
}

TEST(HashArray, AddsEachKeyOnceAndGrowsBuckets) {
  TKRBHashArray h(0, 2, 0, 8);
  EXPECT_EQ(h.BucketCount(), 256);
  EXPECT_TRUE(h.Add(1));
  EXPECT_FALSE(h.Add(1));
  EXPECT_TRUE(h.Add(257));  // same bucket as 1
  EXPECT_EQ(h.BucketEntries(1), 2);
  // k = 0 and k = 1 give the keys 1 and 257 added above, so only later keys are new. All share the
  // low byte 1 and pile up in one bucket.
  for (std::uint32_t k = 0; k < 5000; ++k) EXPECT_EQ(h.Add(k * 256 + 1), k > 1) << k;
  EXPECT_EQ(h.BucketEntries(1), 5000);
  EXPECT_EQ(h.BucketEntries(2), 0);

  TKRBHashArray high(0, 100, 24, 8);  // buckets chosen by the top byte
  EXPECT_TRUE(high.Add(0x01000000));
  EXPECT_TRUE(high.Add(0x010000FF));
  // The key asked about was not added; its top byte merely selects the bucket.
  EXPECT_EQ(high.BucketEntries(0x01ABCDEF), 2);

  struct Case {
    std::int32_t key_bits;
  } bad[] = {{0}, {-1}, {32}};
  for (const auto& c : bad) {
    EXPECT_ENGINE_ERROR(TKRBHashArray x(0, 100, 0, c.key_bits), 11662);
  }
  int data = 5;
  try {
    h.Add(99, &data);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.Message(), "Invalid data size = 0 - Native error: 11665");
  }
}

TEST(BlockHeadersArray, FindBlockAndGrowth) {
  TKRBCompressedStreamBlockHeadersArray list;
  EXPECT_EQ(list.FindBlock(50), 0);
  for (std::int64_t p : {0, 100, 200}) list.Append({}, p);
  EXPECT_EQ(list.Capacity(), 20);
  struct Case {
    std::int64_t position, index;
  } cases[] = {{150, 1}, {200, 2}, {1000, 2}, {-5, 0}, {0, 0}, {99, 0}};
  for (const auto& c : cases) EXPECT_EQ(list.FindBlock(c.position), c.index) << c.position;

  // The distance is the 20 header bytes plus 1000 bytes of data.
  TKRBCompressedStreamBlockHeader h{1000, 102400, 0xCAFEBABE, 1020};
  std::uint8_t bytes[20];
  h.Store(bytes);
  const std::uint8_t expected[20] = {0xE8, 0x03, 0, 0, 0x00, 0x90, 0x01, 0, 0xBE, 0xBA,
                                     0xFE, 0xCA, 0xFC, 0x03, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(bytes, expected, 20));
  auto back = TKRBCompressedStreamBlockHeader::Load(bytes);
  EXPECT_EQ(back.Distance, 1020);
  EXPECT_EQ(back.Crc32, 0xCAFEBABEu);
}

TEST(FreeRoutines, BufferBitsTicksNamesAndWipe) {
  std::uint8_t buffer[3] = {};
  SetBufferBit(true, 0, buffer);
  SetBufferBit(true, 9, buffer);
  SetBufferBit(true, 23, buffer);
  EXPECT_EQ(buffer[0], 0x01);
  EXPECT_EQ(buffer[1], 0x02);
  EXPECT_EQ(buffer[2], 0x80);
  EXPECT_TRUE(GetBufferBit(9, buffer));
  EXPECT_FALSE(GetBufferBit(8, buffer));
  SetBufferBit(false, 9, buffer);
  EXPECT_EQ(buffer[1], 0);

  // The count wrapped: 1 + 1 + 5 = 7 ticks.
  EXPECT_EQ(TickDifference(5, 0xFFFFFFFEu), 7u);
  EXPECT_EQ(TickDifference(100, 40), 60u);

  std::set<std::string> names;
  for (int i = 0; i < 100; ++i) {
    std::string name = MakeUniqueName("TMP");
    EXPECT_EQ(name.rfind("TMP", 0), 0u);
    EXPECT_EQ(name.substr(name.find('-') + 1), std::to_string(CurrentThreadId()));
    names.insert(name);
  }
  // Names are drawn at random, so a few repeats are tolerated.
  EXPECT_GT(names.size(), 95u);

  std::string secret = "geheim";
  WipeString(secret);
  EXPECT_TRUE(secret.empty());
}

}  // namespace
}  // namespace krb
