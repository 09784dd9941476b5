// Memory for the engine's large working buffers (hash tables of keys, a growing block of
// records) in 2 MB pages where the system offers them. Such a buffer is written all over soon
// after it is taken, and a machine that maps fresh memory a 4 KB page at a time spends more
// on taking the first touch of each page than on the writes themselves (a duplicate detector
// of 200,000 keys touches some 4,000 pages). Where the system has no large pages the advice is
// ignored and the memory is ordinary. A freed buffer from kLeastKeptBufferBytes is kept, still
// mapped, for the next request of its size (up to kMostKeptBufferBytes in all), so that a
// statement as large as an earlier one faults in no fresh memory.
#pragma once

#include <cstddef>
#include <new>

#include "engine/foundation/block_allocator.h"

namespace krb {

// The size from which a buffer is taken in large pages.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;
// The size from which a buffer takes whole large pages: the first touch of one large page costs
// less than the first touches of the 64 small pages of an eighth of it, and as a vector grows
// its steps up to a large page take turns in the same two kept large pages.
inline constexpr std::size_t kLeastLargePageBufferBytes = kLargePageBytes / 8;
// The sizes from which a freed buffer is kept for reuse, and how much is kept at most.
inline constexpr std::size_t kLeastKeptBufferBytes = std::size_t{64} << 10;
inline constexpr std::size_t kMostKeptBufferBytes = std::size_t{64} << 20;

// Asks for large pages for the whole large pages inside [p, p + bytes) (nothing below
// kLargePageBytes).
void AdviseLargePages(void* p, std::size_t bytes) noexcept;

// `bytes` of memory, a kept buffer of the size or fresh: below kLeastLargePageBufferBytes from
// malloc, from it whole large pages mapped on a large page boundary and advised. Its contents are undefined. Raises
// std::bad_alloc when refused. FreeLargeBuffer takes the same size; it may be called from any
// thread.
void* AllocateLargeBuffer(std::size_t bytes);
void FreeLargeBuffer(void* p, std::size_t bytes) noexcept;
// A buffer of `old_bytes` resized to `new_bytes`, its contents kept up to the smaller size: the
// buffer itself while its taken size stays, else a new one (the old one freed). A buffer of
// whole large pages grows by moving its pages to a larger place, not by copying them. Raises
// std::bad_alloc when refused, `p` then untouched.
void* ResizeLargeBuffer(void* p, std::size_t old_bytes, std::size_t new_bytes);
// The bytes a buffer of `bytes` really takes (and may be used whole): whole large pages from
// kLeastLargePageBufferBytes, whole 4 KB pages from kLeastKeptBufferBytes, else `bytes` (1 for 0).
// Requests of the same taken size share kept buffers.
std::size_t LargeBufferBytes(std::size_t bytes) noexcept;

// A standard allocator over AllocateLargeBuffer, for the vectors of large working buffers.
template <typename T>
using TKRBLargeBufferAllocator = TKRBBlockAllocator<T, AllocateLargeBuffer, FreeLargeBuffer>;

}  // namespace krb
