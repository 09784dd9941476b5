#include "engine/foundation/large_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace krb {

namespace {

std::uintptr_t RoundUp(std::uintptr_t v, std::uintptr_t unit) {
  return (v + unit - 1) & ~(unit - 1);
}

std::uintptr_t RoundUp(std::uintptr_t v) { return RoundUp(v, kLargePageBytes); }

// `bytes` (whole large pages) of fresh mappings starting on a large page boundary: one large page
// more is mapped and the unused head and tail go back at once. Null when the system refuses.
void* MapAligned(std::size_t bytes, int protection, int flags) noexcept {
  const std::size_t area_bytes = bytes + kLargePageBytes;
  void* area = ::mmap(nullptr, area_bytes, protection, flags | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const auto aligned = RoundUp(start);
  if (aligned > start) ::munmap(area, aligned - start);
  const std::uintptr_t tail = start + area_bytes - (aligned + bytes);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  return reinterpret_cast<void*>(aligned);
}

void* FreshBuffer(std::size_t taken) {
  if (taken < kLargePageBytes) {
    void* p = std::malloc(taken);
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  void* p = MapAligned(taken, PROT_READ | PROT_WRITE, 0);
  if (p == nullptr) throw std::bad_alloc();
  AdviseLargePages(p, taken);
  return p;
}

// Moves the `old_taken` bytes of whole large pages at `p` to the start of `new_taken` (more)
// bytes on a large page boundary, the pages themselves remapped (no copy); nullptr when the
// system refuses, `p` then untouched.
void* GrownInPlaceOfPages(void* p, std::size_t old_taken, std::size_t new_taken) noexcept {
  // A reserved place on a boundary, which the moved pages take over.
  void* place = MapAligned(new_taken, PROT_NONE, MAP_NORESERVE);
  if (place == nullptr) return nullptr;
  void* moved = ::mremap(p, old_taken, new_taken, MREMAP_MAYMOVE | MREMAP_FIXED, place);
  if (moved == MAP_FAILED) {
    ::munmap(place, new_taken);
    return nullptr;
  }
  AdviseLargePages(moved, new_taken);
  return moved;
}

void ReleaseBuffer(void* p, std::size_t taken) noexcept {
  if (taken < kLargePageBytes)
    std::free(p);
  else
    ::munmap(p, taken);
}

// Freed buffers of kLeastKeptBufferBytes and more, kept mapped for the next request of the
// same taken size: a statement that builds a table of keys as large as an earlier one takes
// that memory back as it was instead of fresh pages from the system, whose every first touch
// costs more than the writes into it (and, on a virtual machine, by how much varies from run
// to run). At most kMostKeptBufferBytes are kept; past that the longest kept go back first.
class KeptBuffers {
 public:
  void* Take(std::size_t taken) {
    std::lock_guard<std::mutex> guard(lock_);
    for (std::size_t i = kept_.size(); i-- > 0;) {
      if (kept_[i].Taken != taken) continue;
      void* p = kept_[i].Address;
      kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
      kept_bytes_ -= taken;
      return p;
    }
    return nullptr;
  }

  void Keep(void* p, std::size_t taken) noexcept {
    if (taken > kMostKeptBufferBytes) {
      ReleaseBuffer(p, taken);
      return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    try {
      kept_.push_back(Kept{p, taken});
    } catch (const std::bad_alloc&) {
      ReleaseBuffer(p, taken);
      return;
    }
    kept_bytes_ += taken;
    std::size_t oldest = 0;
    while (kept_bytes_ > kMostKeptBufferBytes) {
      ReleaseBuffer(kept_[oldest].Address, kept_[oldest].Taken);
      kept_bytes_ -= kept_[oldest++].Taken;
    }
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(oldest));
  }

 private:
  struct Kept {
    void* Address;
    std::size_t Taken;
  };
  std::mutex lock_;
  std::vector<Kept> kept_;  // the longest kept first
  std::size_t kept_bytes_ = 0;
};

// Never destroyed: buffers are freed into it until the very end of the process.
KeptBuffers& Kept() {
  static KeptBuffers* const kept = new KeptBuffers;
  return *kept;
}

}  // namespace

void AdviseLargePages(void* p, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  if (p == nullptr || bytes < kLargePageBytes) return;
  const auto begin = RoundUp(reinterpret_cast<std::uintptr_t>(p));
  const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kLargePageBytes - 1);
  // Advice only: a system without large pages keeps the memory as it is.
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

std::size_t LargeBufferBytes(std::size_t bytes) noexcept {
  if (bytes >= kLeastLargePageBufferBytes) return RoundUp(bytes);
  if (bytes >= kLeastKeptBufferBytes) return RoundUp(bytes, 4096);
  return bytes == 0 ? 1 : bytes;
}

void* AllocateLargeBuffer(std::size_t bytes) {
  const std::size_t taken = LargeBufferBytes(bytes);
  if (taken >= kLeastKeptBufferBytes) {
    if (void* p = Kept().Take(taken)) return p;
  }
  return FreshBuffer(taken);
}

void* ResizeLargeBuffer(void* p, std::size_t old_bytes, std::size_t new_bytes) {
  const std::size_t old_taken = LargeBufferBytes(old_bytes);
  const std::size_t new_taken = LargeBufferBytes(new_bytes);
  if (new_taken == old_taken) return p;
  if (old_taken >= kLargePageBytes && new_taken > old_taken) {
    if (void* moved = GrownInPlaceOfPages(p, old_taken, new_taken)) return moved;
  }
  void* fresh = AllocateLargeBuffer(new_bytes);
  std::memcpy(fresh, p, std::min(old_bytes, new_bytes));
  FreeLargeBuffer(p, old_bytes);
  return fresh;
}

void FreeLargeBuffer(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  const std::size_t taken = LargeBufferBytes(bytes);
#if !defined(__SANITIZE_ADDRESS__)
  // (Under the address checker every buffer goes back, so that a use after the free is found.)
  if (taken >= kLeastKeptBufferBytes) {
    Kept().Keep(p, taken);
    return;
  }
#endif
  ReleaseBuffer(p, taken);
}

}  // namespace krb
