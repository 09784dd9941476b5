#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace krb {

// Page buffers of the page caches, carved from 2 MB slabs that the kernel may back with huge
// pages. A big transaction holds thousands of pages at once; taken one by one from the heap each
// fresh buffer costs page faults on its first touch (under a hypervisor the largest single cost
// of such a transaction), where a slab costs one. Buffers given back are taken again first; a
// slab all of whose buffers are back is returned to the system, except the last one of its size.
class TKRBPageBufferPool {
 public:
  TKRBPageBufferPool() = default;
  TKRBPageBufferPool(const TKRBPageBufferPool&) = delete;
  TKRBPageBufferPool& operator=(const TKRBPageBufferPool&) = delete;
  ~TKRBPageBufferPool();

  // A zero-filled buffer of `size` bytes (at most a quarter of a slab); raises 30015 when the
  // system has no memory left.
  std::uint8_t* Take(std::int32_t size);
  // Gives back a buffer that Take returned for the same size.
  void Give(std::uint8_t* buffer, std::int32_t size) noexcept;

  static constexpr std::size_t kSlabSize = std::size_t{2} << 20;
  static constexpr std::int32_t kLargestBuffer = static_cast<std::int32_t>(kSlabSize / 4);

  // Slabs held now (for tests).
  std::size_t SlabCount() const;

 private:
  struct Slab {
    std::uint8_t* base = nullptr;
    std::size_t block_size = 0;
    std::size_t carved = 0;  // bytes handed out from the start at least once
    std::size_t used = 0;    // buffers out now
    std::vector<std::uint8_t*> free;
    bool has_room_listed = false;
  };
  struct SizeClass {
    std::vector<Slab*> with_room;  // may hold slabs that filled up since; checked on take
    std::size_t slabs = 0;
  };

  static bool HasRoom(const Slab& slab) noexcept {
    return !slab.free.empty() || slab.carved + slab.block_size <= kSlabSize;
  }
  Slab* NewSlab(std::size_t block_size);
  void ReleaseSlab(Slab* slab) noexcept;

  mutable std::mutex lock_;  // guards everything below
  std::unordered_map<std::uintptr_t, Slab*> slabs_;  // by base address
  std::unordered_map<std::size_t, SizeClass> classes_;  // by block size
};

TKRBPageBufferPool& PageBufferPool();

}  // namespace krb
