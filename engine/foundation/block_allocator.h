// A standard allocator over a pair of functions that hand out and take back blocks by size, for
// containers whose storage comes from one of the engine's own sources of memory.
#pragma once

#include <cstddef>
#include <new>

namespace krb {

template <typename T, void* (*Allocate)(std::size_t), void (*Free)(void*, std::size_t) noexcept>
struct TKRBBlockAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = TKRBBlockAllocator<U, Allocate, Free>;
  };
  TKRBBlockAllocator() = default;
  template <typename U>
  TKRBBlockAllocator(const TKRBBlockAllocator<U, Allocate, Free>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(Allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { Free(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const TKRBBlockAllocator<U, Allocate, Free>&) const noexcept {
    return true;
  }
};

}  // namespace krb
