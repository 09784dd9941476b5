#include "engine/foundation/recycled_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace krb {
namespace {

// A kept block comes back only for a request of exactly its size: a larger request must never
// get a smaller block.
TEST(RecycledBlocks, AKeptBlockServesOnlyItsOwnSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "every block goes back to the allocator under the address checker";
#else
  void* small = TakeRecycledBlock(1200);
  void* large = TakeRecycledBlock(1600);
  GiveRecycledBlock(small, 1200);
  GiveRecycledBlock(large, 1600);
  void* bigger = TakeRecycledBlock(2000);
  EXPECT_NE(bigger, small);
  EXPECT_NE(bigger, large);
  std::memset(bigger, 0x5A, 2000);
  EXPECT_EQ(TakeRecycledBlock(1600), large);
  EXPECT_EQ(TakeRecycledBlock(1200), small);
  for (auto [block, size] : {std::pair{small, 1200}, std::pair{large, 1600}, std::pair{bigger, 2000}}) {
    std::memset(block, 0xA5, static_cast<std::size_t>(size));
    GiveRecycledBlock(block, static_cast<std::size_t>(size));
  }
#endif
}

// Containers on the allocator grow and shrink as any other, on several threads at once (each
// keeps its own blocks and frees them as it ends).
TEST(RecycledBlocks, ContainersOnSeveralThreadsKeepTheirValues) {
  auto fill = [](int seed) {
    for (int round = 0; round < 50; ++round) {
      std::vector<std::string, TKRBRecycledAllocator<std::string>> names;
      for (int i = 0; i < 40 + round % 7; ++i) names.push_back("Spalte " + std::to_string(seed * 1000 + i));
      for (int i = 0; i < static_cast<int>(names.size()); ++i)
        ASSERT_EQ(names[static_cast<std::size_t>(i)], "Spalte " + std::to_string(seed * 1000 + i));
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(fill, t);
  for (std::thread& t : threads) t.join();
  fill(9);
}

}  // namespace
}  // namespace krb
