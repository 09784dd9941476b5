// Memory for the engine's large working buffers (hash tables of keys, a growing block of
// records) in 2 MB pages where the system offers them. Such a buffer is written all over soon
// after it is taken, and a machine that maps fresh memory a 4 KB page at a time spends more
// on taking the first touch of each page than on the writes themselves (a duplicate detector
// of 200,000 keys touches some 4,000 pages). Where the system has no large pages the advice is
// ignored and the memory is ordinary.
#pragma once

#include <cstddef>
#include <new>

#include "engine/foundation/block_allocator.h"

namespace krb {

// The size from which a buffer is taken in large pages.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// Asks for large pages for the whole large pages inside [p, p + bytes) (nothing below
// kLargePageBytes).
void AdviseLargePages(void* p, std::size_t bytes) noexcept;

// `bytes` of fresh memory: below kLargePageBytes from malloc, above it mapped on a large page
// boundary and advised. Raises std::bad_alloc when refused. FreeLargeBuffer takes the same size.
void* AllocateLargeBuffer(std::size_t bytes);
void FreeLargeBuffer(void* p, std::size_t bytes) noexcept;

// A standard allocator over AllocateLargeBuffer, for the vectors of large working buffers.
template <typename T>
using TKRBLargeBufferAllocator = TKRBBlockAllocator<T, AllocateLargeBuffer, FreeLargeBuffer>;

}  // namespace krb
