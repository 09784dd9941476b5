// The engine's process-wide block allocator. Every buffer whose size depends on data comes
// from here, so that the engine can tell its own blocks from foreign pointers, detect writes
// past the end of a block when it is released, know a block's size without being told and
// keep a running total of the bytes in use.
//
// Block layout (the header is 16 bytes so that the data is aligned for any value):
//
//   OFFSET  SIZE  MEANING
//   0       4     data size in bytes, unsigned 32-bit
//   4       1     allocation method: 0 = general heap, 2 = the system allocator (size class)
//   5       4     header signature (HeaderSignature)
//   9       7     unused
//   16      n     the caller's data; the pointer handed out points here
//   16 + n  4     tail signature (TailSignature)
//
// Both methods are backed by malloc on this platform; the method byte and the size classes
// are kept because they are part of the allocator's observable rules.
#pragma once

#include <cstdint>
#include <atomic>
#include <mutex>

namespace krb {

class TKRBMemoryManager {
 public:
  static constexpr std::int64_t HeaderSize = 16;
  static constexpr std::int64_t TailSize = 4;
  static constexpr std::uint8_t GeneralHeap = 0;
  static constexpr std::uint8_t SystemAllocator = 2;

  // The allocation method for a block of `data_size` bytes, chosen by its whole size in the
  // design's original layout (data size + 13 bytes).
  static std::uint8_t MethodForSize(std::int64_t data_size) noexcept;

  void* GetMem(std::int64_t size);
  void* AllocMem(std::int64_t size);
  // Resizes the block to `new_size` bytes, keeping its data (`p` may change); with
  // zero_fill_tail the bytes beyond the old size are zeros. `p` is untouched when the new size
  // cannot be had.
  void ReallocMem(void*& p, std::int64_t new_size, bool zero_fill_tail = false);
  // Releases the block and sets `p` to nullptr; raises 30137 afterwards when the block's tail
  // was overwritten, 30001 (releasing nothing) when `p` is no block of this manager.
  void FreeAndNillMem(void*& p);
  template <typename T>
  void FreeAndNil(T*& p) {
    void* v = p;
    try {
      FreeAndNillMem(v);
    } catch (...) {
      p = static_cast<T*>(v);
      throw;
    }
    p = nullptr;
  }

  // Blocks without header or tail, from the large-buffer allocator (large_pages.h): a block
  // written all over soon after it is taken (a memory table's records) comes in whole large
  // pages from kLeastLargePageBufferBytes and, freed, is kept for the next block of its size,
  // where a heap block would be faulted in afresh a 4 KB page at a time. Counted and held to
  // the limit as GetMem's blocks are, with GetMem's errors (ReallocMem's when resized); the
  // caller keeps the size. Contents undefined.
  void* GetLargeMem(std::int64_t size);
  // Resizes such a block of `old_size` bytes to `new_size`, keeping the data; `p` stays where
  // it is while the block's taken size (LargeBufferBytes) does not change, and is untouched when
  // the new size cannot be had.
  void ReallocLargeMem(void*& p, std::int64_t old_size, std::int64_t new_size);
  void FreeLargeMem(void* p, std::int64_t size) noexcept;
  // A buffer of the large-buffer allocator, not counted (FreeLargeBuffer gives it back); raises
  // GetMem's 30015 when the system has none.
  static void* TakeLargeBuffer(std::int64_t size);

  std::int64_t GetBlockSize(const void* p) const;
  std::uint8_t GetBlockMethod(const void* p) const;
  std::int64_t GetAvailableMemory() const;
  // The most memory a loaded structure may ask for: the memory limit when one is set, else
  // the machine's physical memory. Sizes read from files are held to it.
  std::int64_t GetMemoryCeiling() const;
  static std::int64_t GetMemoryGrowDelta(std::int64_t current_size) noexcept;
  // Copies `count` bytes; correct for overlapping ranges in either direction.
  static void SafeMove(const void* source, void* dest, std::int32_t count) noexcept;

  // Memory the engine takes from the system by other means (the page buffer pool's slabs)
  // counts against the limit as blocks do: Reserve raises 30004 (counting nothing) when `size`
  // more bytes would exceed it, Unreserve gives the bytes back.
  void Reserve(std::int64_t size);
  void Unreserve(std::int64_t size) noexcept;

  std::int64_t MemoryLimit() const;
  void SetMemoryLimit(std::int64_t limit);
  std::int64_t CurrentTotal() const;
  std::int64_t PeakTotal() const;

 private:
  bool HasValidHeader(const void* p) const noexcept;
  // Raises the error GetMem gives for a request of `size` bytes that cannot be granted.
  void CheckRequest(std::int64_t size);
  // Writes the header and tail of a block of `size` data bytes that the system allocator gave
  // and counts it (`counted_before`: the size it was counted with until now).
  void* SealBlock(std::uint8_t* block, std::int64_t size, std::int64_t counted_before);
  // Counts a block of `size` bytes that was counted with `counted_before` until now.
  void Count(std::int64_t size, std::int64_t counted_before) noexcept;

  mutable std::mutex lock_;  // guards the three values below (the limit is changed under it)
  std::atomic<std::int64_t> memory_limit_{0};
  std::int64_t current_total_ = 0;
  std::int64_t peak_total_ = 0;
};

// The one instance, created on first use.
TKRBMemoryManager& MemoryManager();

// Creates the instance and sizes the in-memory part of the temporary database from the free
// physical memory (TempPageMemoryLimit): a tenth of it in 4096-byte pages. Engine start-up.
void InitializeMemoryManager();

// Typed helpers for engine buffers.
template <typename T = std::uint8_t>
T* GetMemAs(std::int64_t size) {
  return static_cast<T*>(MemoryManager().GetMem(size));
}

}  // namespace krb
