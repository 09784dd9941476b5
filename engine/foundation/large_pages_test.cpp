#include "engine/foundation/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace krb {
namespace {

// Sizes either side of the threshold and one that is no whole number of large pages: each
// buffer is writable to its last byte, a large one starts on a large page boundary.
TEST(LargePages, BuffersOfEverySizeAreWholeAndLargeOnesAligned) {
  for (const std::size_t bytes :
       {std::size_t{1}, kLargePageBytes - 1, kLargePageBytes, 3 * kLargePageBytes + 12345}) {
    auto* p = static_cast<unsigned char*>(AllocateLargeBuffer(bytes));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xA5, bytes);
    EXPECT_EQ(p[bytes - 1], 0xA5);
    if (bytes >= kLargePageBytes)
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kLargePageBytes, 0u) << bytes;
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

}  // namespace
}  // namespace krb
