#include "engine/foundation/memory_manager.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "engine/base/coding.h"
#include "engine/foundation/constants.h"
#include "engine/foundation/large_pages.h"
#include "engine/base/krb_exception.h"

namespace krb {

namespace {

constexpr std::uint32_t HeaderSignature = 0x4B52424DU;  // "MBRK"
constexpr std::uint32_t TailSignature = 0x4D45454BU;
// Whole size of a block in the allocator's original packed layout; the size classes and the
// 32-bit limit are stated against it.
constexpr std::int64_t OriginalOverhead = 13;

std::uint8_t* BlockStart(const void* p) {
  return const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(p)) - TKRBMemoryManager::HeaderSize;
}

}  // namespace

std::uint8_t TKRBMemoryManager::MethodForSize(std::int64_t data_size) noexcept {
  std::int64_t whole = data_size + OriginalOverhead;
  if (whole <= 726) return GeneralHeap;
  if (whole <= 64500) return SystemAllocator;
  if (whole <= 1048576) return GeneralHeap;
  return SystemAllocator;
}

void TKRBMemoryManager::CheckRequest(std::int64_t size) {
  if (size == 0) RaiseEngineError("Cannot alocate 0 bytes", 30286);
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (const std::int64_t limit = memory_limit_.load(std::memory_order_relaxed);
        limit > 0 && current_total_ + size > limit)
      RaiseEngineError("Memory limit exceeded (Limit = %d bytes)", {limit}, 30004);
  }
  if (size < 0 || size + OriginalOverhead > std::numeric_limits<std::uint32_t>::max())
    RaiseEngineError("GetMem error: %s", {"Invalid block size " + std::to_string(size)}, 30015);
}

void* TKRBMemoryManager::SealBlock(std::uint8_t* block, std::int64_t size, std::int64_t counted_before) {
  // A block of many megabytes (a growing working block) is written through soon after:
  // it takes large pages where the system has them.
  const auto bytes = static_cast<std::size_t>(size);
  if (bytes >= kLargePageBytes) AdviseLargePages(block, bytes);
  std::memset(block, 0, HeaderSize);
  StoreLE32(block, static_cast<std::uint32_t>(size));
  block[4] = MethodForSize(size);
  StoreLE32(block + 5, HeaderSignature);
  StoreLE32(block + HeaderSize + size, TailSignature);
  Count(size, counted_before);
  return block + HeaderSize;
}

void TKRBMemoryManager::Count(std::int64_t size, std::int64_t counted_before) noexcept {
  std::lock_guard<std::mutex> guard(lock_);
  current_total_ += size - counted_before;
  peak_total_ = std::max(peak_total_, current_total_);
}

void* TKRBMemoryManager::GetMem(std::int64_t size) {
  CheckRequest(size);
  auto* block = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size + HeaderSize + TailSize)));
  if (!block) RaiseEngineError("GetMem error: %s", {"Out of memory"}, 30015);
  return SealBlock(block, size, 0);
}

void* TKRBMemoryManager::AllocMem(std::int64_t size) {
  void* p = GetMem(size);
  std::memset(p, 0, static_cast<std::size_t>(size));
  return p;
}

bool TKRBMemoryManager::HasValidHeader(const void* p) const noexcept {
  return p != nullptr && LoadLE32(BlockStart(p) + 5) == HeaderSignature;
}

void TKRBMemoryManager::FreeAndNillMem(void*& p) {
  if (!HasValidHeader(p)) RaiseEngineError("Invalid pointer", 30001);
  std::uint8_t* block = BlockStart(p);
  std::int64_t size = LoadLE32(block);
  bool tail_intact = LoadLE32(block + HeaderSize + size) == TailSignature;
  {
    std::lock_guard<std::mutex> guard(lock_);
    current_total_ -= size;
  }
  // A second release of the same pointer must be seen as foreign, not release it again.
  StoreLE32(block + 5, 0);
  std::free(block);
  p = nullptr;
  if (!tail_intact) RaiseEngineError("Memory overrun detected", 30137);
}

namespace {

// Runs a take of the large-buffer allocator, a refusal reported as GetMem reports it (30015).
template <typename Take>
void* AsGetMem(Take take) {
  try {
    return take();
  } catch (const std::bad_alloc&) {
    RaiseEngineError("GetMem error: %s", {"Out of memory"}, 30015);
  }
}

// Runs a resize, reporting its failure as ReallocMem does (30014 with the cause's text).
template <typename Resize>
void AsRealloc(Resize resize) {
  try {
    resize();
  } catch (const EKRBException& e) {
    RaiseEngineError("ReallocMem error: %s", {e.Message()}, 30014);
  } catch (const std::exception& e) {
    RaiseEngineError("ReallocMem error: %s", {e.what()}, 30014);
  }
}

}  // namespace

void* TKRBMemoryManager::TakeLargeBuffer(std::int64_t size) {
  return AsGetMem([&] { return AllocateLargeBuffer(static_cast<std::size_t>(size)); });
}

void* TKRBMemoryManager::GetLargeMem(std::int64_t size) {
  CheckRequest(size);
  void* p = TakeLargeBuffer(size);
  Count(size, 0);
  return p;
}

void TKRBMemoryManager::FreeLargeMem(void* p, std::int64_t size) noexcept {
  if (p == nullptr) return;
  FreeLargeBuffer(p, static_cast<std::size_t>(size));
  Count(0, size);
}

void TKRBMemoryManager::ReallocLargeMem(void*& p, std::int64_t old_size, std::int64_t new_size) {
  AsRealloc([&] {
    CheckRequest(new_size);
    p = AsGetMem([&] {
      return ResizeLargeBuffer(p, static_cast<std::size_t>(old_size), static_cast<std::size_t>(new_size));
    });
    Count(new_size, old_size);
  });
}

void TKRBMemoryManager::ReallocMem(void*& p, std::int64_t new_size, bool zero_fill_tail) {
  AsRealloc([&] {
    if (!HasValidHeader(p)) RaiseEngineError("Invalid pointer", 30002);
    std::int64_t old_size = LoadLE32(BlockStart(p));
    // A sound block is resized by the system allocator, which moves a large one by remapping
    // its pages instead of copying them (a growing working block); a block whose tail
    // is overwritten takes the copying path below, which reports the overrun.
    if (LoadLE32(BlockStart(p) + HeaderSize + old_size) == TailSignature) {
      CheckRequest(new_size);
      auto* block = static_cast<std::uint8_t*>(
          std::realloc(BlockStart(p), static_cast<std::size_t>(new_size + HeaderSize + TailSize)));
      if (!block) RaiseEngineError("GetMem error: %s", {"Out of memory"}, 30015);
      p = SealBlock(block, new_size, old_size);
      if (zero_fill_tail && old_size < new_size)
        std::memset(static_cast<std::uint8_t*>(p) + old_size, 0, static_cast<std::size_t>(new_size - old_size));
      return;
    }
    void* fresh = GetMem(new_size);
    std::memcpy(fresh, p, static_cast<std::size_t>(std::min(old_size, new_size)));
    if (zero_fill_tail && old_size < new_size)
      std::memset(static_cast<std::uint8_t*>(fresh) + old_size, 0, static_cast<std::size_t>(new_size - old_size));
    try {
      FreeAndNillMem(p);
    } catch (...) {
      p = fresh;  // the old block is gone (overrun) or still ours; either way hand out the new one
      throw;
    }
    p = fresh;
  });
}

std::int64_t TKRBMemoryManager::GetBlockSize(const void* p) const {
  if (!p) return 0;
  if (!HasValidHeader(p)) RaiseEngineError("Invalid pointer", 30005);
  return LoadLE32(BlockStart(p));
}

std::uint8_t TKRBMemoryManager::GetBlockMethod(const void* p) const {
  if (!HasValidHeader(p)) RaiseEngineError("Invalid pointer", 30005);
  return BlockStart(p)[4];
}

std::int64_t TKRBMemoryManager::GetAvailableMemory() const {
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long page_size = sysconf(_SC_PAGESIZE);
  std::int64_t available = pages > 0 && page_size > 0 ? static_cast<std::int64_t>(pages) * page_size : 0;
  std::int64_t limit = MemoryLimit();
  if (limit > 0 && limit < available) return limit;
  return available;
}

std::int64_t TKRBMemoryManager::GetMemoryCeiling() const {
  std::int64_t limit = MemoryLimit();
  if (limit > 0) return limit;
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGESIZE);
  return pages > 0 && page_size > 0 ? static_cast<std::int64_t>(pages) * page_size : std::int64_t{1} << 32;
}

std::int64_t TKRBMemoryManager::GetMemoryGrowDelta(std::int64_t current_size) noexcept {
  struct Step {
    std::int64_t up_to, step;
  };
  static constexpr Step steps[] = {
      {10240, 1024},           {102400, 10240},           {1048576, 102400},       {10485760, 1048576},
      {104857600, 2097152},    {1073741824, 10485760},
  };
  for (const Step& s : steps)
    if (current_size <= s.up_to) return s.step;
  return 104857600;
}

void TKRBMemoryManager::SafeMove(const void* source, void* dest, std::int32_t count) noexcept {
  if (count > 0) std::memmove(dest, source, static_cast<std::size_t>(count));
}

void TKRBMemoryManager::Reserve(std::int64_t size) {
  std::lock_guard<std::mutex> guard(lock_);
  if (const std::int64_t limit = memory_limit_.load(std::memory_order_relaxed);
      limit > 0 && current_total_ + size > limit)
    RaiseEngineError("Memory limit exceeded (Limit = %d bytes)", {limit}, 30004);
  current_total_ += size;
  peak_total_ = std::max(peak_total_, current_total_);
}

void TKRBMemoryManager::Unreserve(std::int64_t size) noexcept {
  std::lock_guard<std::mutex> guard(lock_);
  current_total_ -= size;
}

std::int64_t TKRBMemoryManager::MemoryLimit() const { return memory_limit_.load(std::memory_order_relaxed); }

void TKRBMemoryManager::SetMemoryLimit(std::int64_t limit) {
  std::lock_guard<std::mutex> guard(lock_);
  memory_limit_.store(limit, std::memory_order_relaxed);
}

std::int64_t TKRBMemoryManager::CurrentTotal() const {
  std::lock_guard<std::mutex> guard(lock_);
  return current_total_;
}

std::int64_t TKRBMemoryManager::PeakTotal() const {
  std::lock_guard<std::mutex> guard(lock_);
  return peak_total_;
}

TKRBMemoryManager& MemoryManager() {
  // Never destroyed: blocks may still be released by static objects during shutdown.
  static TKRBMemoryManager* instance = new TKRBMemoryManager();
  return *instance;
}

void InitializeMemoryManager() {
  std::int64_t pages = MemoryManager().GetAvailableMemory() / 10 / 4096;
  TempPageMemoryLimit = static_cast<std::int32_t>(std::min<std::int64_t>(pages, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace krb
