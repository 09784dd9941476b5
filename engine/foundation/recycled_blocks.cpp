#include "engine/foundation/recycled_blocks.h"

namespace krb {

namespace {

// Smaller blocks come from the allocator's own per-thread caches; larger ones are not worth
// keeping beyond their use.
constexpr std::size_t kSmallest = 1000;
constexpr std::size_t kLargest = 16384;
constexpr std::size_t kKept = 4;

// Trivially destructible, so that a block freed while the thread's other objects go (after
// the release below has run) still finds it; it is then freed at once.
struct KeptBlocks {
  void* Blocks[kKept];
  std::size_t Sizes[kKept];
  std::size_t Count;
  bool Released;
};

thread_local constinit KeptBlocks kept{};

struct ReleaseAtThreadEnd {
  ~ReleaseAtThreadEnd() {
    for (std::size_t i = 0; i < kept.Count; ++i) ::operator delete(kept.Blocks[i]);
    kept.Count = 0;
    kept.Released = true;
  }
};

}  // namespace

void* TakeRecycledBlock(std::size_t size) {
  if (size >= kSmallest) {
    for (std::size_t i = kept.Count; i-- > 0;) {
      if (kept.Sizes[i] != size) continue;
      void* block = kept.Blocks[i];
      --kept.Count;
      kept.Blocks[i] = kept.Blocks[kept.Count];
      kept.Sizes[i] = kept.Sizes[kept.Count];
      return block;
    }
  }
  return ::operator new(size);
}

void GiveRecycledBlock(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
#if !defined(__SANITIZE_ADDRESS__)
  // (Under the address checker every block goes back, so that a use after the free is found.)
  if (size >= kSmallest && size <= kLargest && !kept.Released) {
    static thread_local ReleaseAtThreadEnd release;
    if (kept.Count == kKept) {
      // The oldest kept block makes room.
      ::operator delete(kept.Blocks[0]);
      for (std::size_t i = 1; i < kKept; ++i) {
        kept.Blocks[i - 1] = kept.Blocks[i];
        kept.Sizes[i - 1] = kept.Sizes[i];
      }
      --kept.Count;
    }
    kept.Blocks[kept.Count] = block;
    kept.Sizes[kept.Count] = size;
    ++kept.Count;
    return;
  }
#endif
  ::operator delete(block);
}

}  // namespace krb
