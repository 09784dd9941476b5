// Blocks of a kilobyte and more that a thread frees and asks for again and again (the operators
// of a statement and their column lists, made and freed by every statement). The allocator
// serves such blocks outside its small per-thread caches, each request sorting and merging its
// free lists; the last few blocks freed on this thread are kept here instead and handed out
// again for a request of the same size.
#pragma once

#include <cstddef>

#include "engine/foundation/block_allocator.h"

namespace krb {

// A block of `size` bytes: a kept one of exactly that size, else a new one.
void* TakeRecycledBlock(std::size_t size);
// Keeps the block (from TakeRecycledBlock or operator new, of `size` bytes) for the next request
// of its size, or frees it.
void GiveRecycledBlock(void* block, std::size_t size) noexcept;

// An allocator for a container whose storage is such a block, statement after statement.
template <typename T>
using TKRBRecycledAllocator = TKRBBlockAllocator<T, TakeRecycledBlock, GiveRecycledBlock>;

}  // namespace krb
