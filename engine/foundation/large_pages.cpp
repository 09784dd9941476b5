#include "engine/foundation/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace krb {

namespace {

std::uintptr_t RoundUp(std::uintptr_t v) {
  return (v + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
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

void* AllocateLargeBuffer(std::size_t bytes) {
  if (bytes < kLargePageBytes) {
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  const std::size_t length = RoundUp(bytes);
  // One large page more than asked, so that the buffer can start on a large page boundary;
  // the unused head and tail go back at once.
  void* mapped = ::mmap(nullptr, length + kLargePageBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const auto aligned = RoundUp(start);
  if (aligned > start) ::munmap(mapped, aligned - start);
  const std::uintptr_t tail = start + length + kLargePageBytes - (aligned + length);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
  AdviseLargePages(reinterpret_cast<void*>(aligned), length);
  return reinterpret_cast<void*>(aligned);
}

void FreeLargeBuffer(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes < kLargePageBytes) {
    std::free(p);
    return;
  }
  ::munmap(p, RoundUp(bytes));
}

}  // namespace krb
