#include "engine/foundation/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace krb {
namespace {

// Sizes either side of the threshold and one that is no whole number of large pages: each
// buffer is writable to its last byte, a large one starts on a large page boundary.
TEST(LargePages, BuffersOfEverySizeAreWholeAndLargeOnesAligned) {
  for (const std::size_t bytes :
       {std::size_t{1}, kLeastLargePageBufferBytes - 1, kLeastLargePageBufferBytes, 3 * kLargePageBytes + 12345}) {
    auto* p = static_cast<unsigned char*>(AllocateLargeBuffer(bytes));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xA5, bytes);
    EXPECT_EQ(p[bytes - 1], 0xA5);
    if (bytes >= kLeastLargePageBufferBytes) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kLargePageBytes, 0u) << bytes;
    }
    FreeLargeBuffer(p, bytes);
  }
}

// A vector on the allocator grows across the threshold and keeps its contents.
TEST(LargePages, AVectorGrowsAcrossTheThresholdKeepingItsValues) {
  std::vector<std::uint64_t, TKRBLargeBufferAllocator<std::uint64_t>> values;
  const std::size_t n = kLargePageBytes / sizeof(std::uint64_t) * 2 + 7;
  for (std::size_t i = 0; i < n; ++i) values.push_back(i * 3);
  for (std::size_t i = 0; i < n; i += 4097) ASSERT_EQ(values[i], i * 3);
  EXPECT_EQ(values.back(), (n - 1) * 3);
}

// A freed buffer of a kept size is the next one of that size, its pages still mapped as they
// were, and never one of another size.
TEST(LargePages, AFreedBufferIsTakenAgainBySizeOnly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under the address checker freed buffers go back at once";
#endif
  for (const std::size_t bytes : {kLeastKeptBufferBytes, kLargePageBytes + 1}) {
    auto* p = static_cast<unsigned char*>(AllocateLargeBuffer(bytes));
    p[bytes - 1] = 0x5A;
    FreeLargeBuffer(p, bytes);
    void* other = AllocateLargeBuffer(bytes * 2);
    auto* again = static_cast<unsigned char*>(AllocateLargeBuffer(bytes));
    EXPECT_NE(other, p) << bytes;
    ASSERT_EQ(again, p) << bytes;
    EXPECT_EQ(again[bytes - 1], 0x5A) << bytes;
    FreeLargeBuffer(other, bytes * 2);
    FreeLargeBuffer(again, bytes);
  }
  // More than is kept at most: every buffer still comes whole and writable.
  std::vector<void*> many;
  const std::size_t count = kMostKeptBufferBytes / kLargePageBytes + 3;
  for (std::size_t i = 0; i < count; ++i) many.push_back(AllocateLargeBuffer(kLargePageBytes));
  for (void* p : many) FreeLargeBuffer(p, kLargePageBytes);
  for (void*& p : many) {
    p = AllocateLargeBuffer(kLargePageBytes);
    std::memset(p, 1, kLargePageBytes);
  }
  for (void* p : many) FreeLargeBuffer(p, kLargePageBytes);
}

// A buffer resized across the thresholds keeps its contents up to the smaller size; within its
// taken size it stays where it is, and one of whole large pages stays on a large page boundary
// as it grows (by moving its pages) or shrinks.
TEST(LargePages, AResizedBufferKeepsItsContents) {
  struct Case {
    std::size_t from, to;
  } cases[] = {
      {100, 200},
      {kLeastKeptBufferBytes - 8, kLeastKeptBufferBytes + 8},
      {kLeastLargePageBufferBytes, kLargePageBytes - 1},  // the same taken size
      {kLeastLargePageBufferBytes - 1, kLargePageBytes + 5},
      {kLargePageBytes, 3 * kLargePageBytes + 1},
      {3 * kLargePageBytes + 1, 7 * kLargePageBytes},
      {5 * kLargePageBytes, kLargePageBytes + 3},
      {kLargePageBytes, 1000},
  };
  for (const Case& c : cases) {
    auto* p = static_cast<unsigned char*>(AllocateLargeBuffer(c.from));
    for (std::size_t i = 0; i < c.from; ++i) p[i] = static_cast<unsigned char>(i % 251);
    auto* q = static_cast<unsigned char*>(ResizeLargeBuffer(p, c.from, c.to));
    const std::size_t kept = std::min(c.from, c.to);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < kept; ++i) wrong += q[i] != static_cast<unsigned char>(i % 251);
    EXPECT_EQ(wrong, 0u) << c.from << " -> " << c.to;
    if (LargeBufferBytes(c.from) == LargeBufferBytes(c.to)) {
      EXPECT_EQ(q, p) << c.from << " -> " << c.to;
    }
    if (c.to >= kLeastLargePageBufferBytes) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(q) % kLargePageBytes, 0u) << c.from << " -> " << c.to;
    }
    std::memset(q, 0x3C, c.to);  // all of it writable
    FreeLargeBuffer(q, c.to);
  }
}

// Threads take and free buffers of the same sizes at once: no buffer is handed out twice.
TEST(LargePages, ThreadsNeverShareABuffer) {
  std::vector<std::thread> threads;
  std::vector<int> faults(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &faults] {
      for (int i = 0; i < 40; ++i) {
        const std::size_t bytes = (i % 2 == 0) ? kLeastKeptBufferBytes : kLargePageBytes;
        auto* p = static_cast<unsigned char*>(AllocateLargeBuffer(bytes));
        std::memset(p, t + 1, bytes);
        std::this_thread::yield();
        if (p[0] != t + 1 || p[bytes - 1] != t + 1) ++faults[t];
        FreeLargeBuffer(p, bytes);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace krb
