#include "engine/storage/page_buffer_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"

namespace krb {

namespace {

std::size_t BlockSizeFor(std::int32_t size) {
  return (static_cast<std::size_t>(size) + 63) & ~std::size_t{63};
}

}  // namespace

TKRBPageBufferPool::~TKRBPageBufferPool() {
  for (auto& [base, slab] : slabs_) {
    munmap(slab->base, kSlabSize);
    MemoryManager().Unreserve(kSlabSize);
    delete slab;
  }
}

TKRBPageBufferPool::Slab* TKRBPageBufferPool::NewSlab(std::size_t block_size) {
  // A slab counts against the engine's memory limit as a whole while it is held: the limit is
  // checked once per slab, not per buffer taken.
  MemoryManager().Reserve(kSlabSize);
  // Twice the size is mapped so that an aligned slab lies within; the rest is unmapped again.
  void* raw = mmap(nullptr, 2 * kSlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    MemoryManager().Unreserve(kSlabSize);
    RaiseEngineError("GetMem error: %s", {"Out of memory"}, 30015);
  }
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kSlabSize - 1) & ~(kSlabSize - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + 2 * kSlabSize;
  if (end > aligned + kSlabSize) munmap(reinterpret_cast<void*>(aligned + kSlabSize), end - aligned - kSlabSize);
  auto* base = reinterpret_cast<std::uint8_t*>(aligned);
  madvise(base, kSlabSize, MADV_HUGEPAGE);  // a hint: without huge pages the slab still works
  auto* slab = new Slab;
  slab->base = base;
  slab->block_size = block_size;
  slabs_.emplace(aligned, slab);
  ++classes_[block_size].slabs;
  return slab;
}

void TKRBPageBufferPool::ReleaseSlab(Slab* slab) noexcept {
  auto& size_class = classes_[slab->block_size];
  auto& list = size_class.with_room;
  list.erase(std::remove(list.begin(), list.end(), slab), list.end());
  --size_class.slabs;
  slabs_.erase(reinterpret_cast<std::uintptr_t>(slab->base));
  munmap(slab->base, kSlabSize);
  MemoryManager().Unreserve(kSlabSize);
  delete slab;
}

std::uint8_t* TKRBPageBufferPool::Take(std::int32_t size) {
  if (size <= 0 || size > kLargestBuffer)
    RaiseEngineError("GetMem error: %s", {"Invalid block size " + std::to_string(size)}, 30015);
  const std::size_t block_size = BlockSizeFor(size);
  std::lock_guard<std::mutex> guard(lock_);
  auto& list = classes_[block_size].with_room;
  while (!list.empty() && !HasRoom(*list.back())) {
    list.back()->has_room_listed = false;
    list.pop_back();
  }
  Slab* slab = list.empty() ? NewSlab(block_size) : list.back();
  if (!slab->has_room_listed) {
    classes_[block_size].with_room.push_back(slab);
    slab->has_room_listed = true;
  }
  ++slab->used;
  if (!slab->free.empty()) {
    std::uint8_t* buffer = slab->free.back();
    slab->free.pop_back();
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    return buffer;
  }
  // Never handed out before: the system gave the slab zero-filled.
  std::uint8_t* buffer = slab->base + slab->carved;
  slab->carved += block_size;
  return buffer;
}

void TKRBPageBufferPool::Give(std::uint8_t* buffer, std::int32_t size) noexcept {
  if (buffer == nullptr) return;
  const auto base = reinterpret_cast<std::uintptr_t>(buffer) & ~(kSlabSize - 1);
  std::lock_guard<std::mutex> guard(lock_);
  auto found = slabs_.find(base);
  if (found == slabs_.end()) return;
  Slab* slab = found->second;
  (void)size;
  --slab->used;
  if (slab->used == 0 && classes_[slab->block_size].slabs > 1) {
    ReleaseSlab(slab);
    return;
  }
  try {
    slab->free.push_back(buffer);
    if (!slab->has_room_listed) {
      classes_[slab->block_size].with_room.push_back(slab);
      slab->has_room_listed = true;
    }
  } catch (...) {
    // Out of memory for the list: the buffer stays unused until its slab is released.
  }
}

std::size_t TKRBPageBufferPool::SlabCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return slabs_.size();
}

TKRBPageBufferPool& PageBufferPool() {
  static auto* pool = new TKRBPageBufferPool;  // outlives every page of static objects
  return *pool;
}

}  // namespace krb
