#include "engine/storage/memory_page_manager.h"

#include <algorithm>
#include <cstring>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/large_pages.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/stream_utils.h"

namespace krb {

std::uint8_t* TKRBPageSlots::Take() {
  const std::size_t stride = Stride();
  // Counted by the slot, as a block of the page size was: the block's further room is not.
  MemoryManager().Reserve(page_size_);
  if (blocks_.empty() || used_ + stride > blocks_.back().Bytes) {
    try {
      constexpr std::int64_t least_slots = 16;
      const std::size_t wanted =
          std::min(static_cast<std::size_t>(std::max(taken_, least_slots)) * stride, kLargePageBytes);
      const std::size_t bytes = LargeBufferBytes(wanted);
      blocks_.reserve(blocks_.size() + 1);
      void* base = TKRBMemoryManager::TakeLargeBuffer(static_cast<std::int64_t>(bytes));
      blocks_.push_back(Block{static_cast<std::uint8_t*>(base), bytes});
    } catch (...) {
      MemoryManager().Unreserve(page_size_);
      throw;
    }
    used_ = 0;
  }
  std::uint8_t* slot = blocks_.back().Base + used_;
  used_ += stride;
  ++taken_;
  std::memset(slot, 0, static_cast<std::size_t>(page_size_));
  return slot;
}

void TKRBPageSlots::Clear() noexcept {
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    const Block& b = blocks_[i];
    if (EncryptionUsed) std::memset(b.Base, 0, i + 1 < blocks_.size() ? b.Bytes : used_);
    FreeLargeBuffer(b.Base, b.Bytes);
  }
  MemoryManager().Unreserve(taken_ * page_size_);
  blocks_.clear();
  used_ = 0;
  taken_ = 0;
}

void TKRBPageSlots::Swap(TKRBPageSlots& other) noexcept {
  std::swap(page_size_, other.page_size_);
  blocks_.swap(other.blocks_);
  std::swap(used_, other.used_);
  std::swap(taken_, other.taken_);
}

namespace {

// Smallest page that can hold a B-tree node header and a few entries; anything below is a
// damaged stream.
constexpr std::int32_t MinPageSize = 64;

}  // namespace

TKRBMemoryPageManager::TKRBMemoryPageManager(std::int32_t page_size) : slots_(page_size) {
  SetGeometry(page_size, 0);
  // The pages are this storage's own memory and a cached page only points into it: the cache
  // keeps (up to 256 MB of pages') objects rather than make a new one for every miss.
  CacheCapacity = 1 << 16;
  // No other process changes these pages behind the cache: a cached page is never stale, and
  // taking it asks no change counter.
  Exclusive = true;
  WantsExistingPages = false;
  PagesWrittenInPlace = true;
}

TKRBMemoryPageManager::~TKRBMemoryPageManager() {
  // A destructor cannot report; the pages are this object's memory.
  IgnoreCleanupFailure([this] { FreeSlots(); });
}

void TKRBMemoryPageManager::FreeSlots() {
  slots_.Clear();
  page_buffers_.clear();
}

void TKRBMemoryPageManager::Destroy() {
  if (PageCount > 0) RaiseEngineError("Index pages are not released", 20023);
  TKRBPageManager::Destroy();
}

bool TKRBMemoryPageManager::IsUsed(std::int32_t page_no) const {
  return page_no >= 0 && page_no < used_pages_.BitCount() && used_pages_.GetBit(page_no);
}

void TKRBMemoryPageManager::InitNewPage(TKRBPage& page) {
  page.AttachBuffer(page_buffers_.at(static_cast<std::size_t>(page.PageNo)));
}

void TKRBMemoryPageManager::AllocatePage(TKRBPage& page) {
  std::int32_t number;
  if (!used_pages_.FindFirst(false, number)) {
    number = capacity_ != 0 ? max_page_no_ + 1 : 0;
    if (number >= capacity_) {
      capacity_ += alloc_by_;
      used_pages_.SetSize(capacity_);
    }
  }
  if (number < PageCount && used_pages_.GetBit(number))
    RaiseEngineError("Not released page is allocated", 20037);
  ++PageCount;
  used_pages_.SetBit(number, true);
  if (number >= static_cast<std::int32_t>(page_buffers_.size()))
    page_buffers_.resize(std::max<std::size_t>(static_cast<std::size_t>(number) + 1, page_buffers_.size() + alloc_by_),
                         nullptr);
  // A slot's memory is taken when its page is first used: a growth step costs no zeroed pages
  // that may never be used (a fresh page of memory is faulted in on its first touch).
  std::uint8_t*& slot = page_buffers_[static_cast<std::size_t>(number)];
  if (slot == nullptr) slot = slots_.Take();
  max_page_no_ = std::max(max_page_no_, number);
  page.PageNo = number;
  InitNewPage(page);
}

void TKRBMemoryPageManager::FreePage(std::int32_t page_no) {
  --PageCount;
  if (page_no >= 0 && page_no < used_pages_.BitCount()) used_pages_.SetBit(page_no, false);
}

void TKRBMemoryPageManager::ReadPage(TKRBPage& page) {
  if (!IsUsed(page.PageNo)) RaiseEngineError("Not released page is allocated", 10392);
  page.FreeBuffer();
  InitNewPage(page);
}

void TKRBMemoryPageManager::WritePage(TKRBPage& page) {
  if (!IsUsed(page.PageNo)) RaiseEngineError("Not released page is allocated", 10393);
  if (page.OwnsBuffer && page.GetBuffer()) {
    std::memcpy(page_buffers_[static_cast<std::size_t>(page.PageNo)], page.GetBuffer(),
                static_cast<std::size_t>(PageSize));
    // Written, the page points at its slot again: a node that once took a larger buffer for
    // its split is not copied back whole on every later commit.
    if (page.UseCount == 0) InitNewPage(page);
  }
}

void TKRBMemoryPageManager::SaveToStream(TKRBStream& stream) {
  WriteStreamValue<std::int32_t>(stream, capacity_, 10362);
  WriteStreamValue<std::int32_t>(stream, max_page_no_, 10363);
  WriteStreamValue<std::int32_t>(stream, alloc_by_, 10364);
  WriteStreamValue<std::uint16_t>(stream, static_cast<std::uint16_t>(PageSize), 10365);
  WriteStreamValue<std::uint16_t>(stream, static_cast<std::uint16_t>(HeaderSize), 10366);
  WriteStreamValue<std::int32_t>(stream, PageCount, 10367);
  used_pages_.SaveToStream(stream);
  for (std::int32_t i = 0; i < capacity_; ++i) {
    if (i < static_cast<std::int32_t>(page_buffers_.size()) && page_buffers_[static_cast<std::size_t>(i)] != nullptr) {
      WriteStreamBuffer(page_buffers_[static_cast<std::size_t>(i)], PageSize, stream, 10368);
    } else {
      std::vector<std::uint8_t> zeros(static_cast<std::size_t>(PageSize), 0);
      WriteStreamBuffer(zeros.data(), PageSize, stream, 10368);
    }
  }
}

void TKRBMemoryPageManager::LoadFromStream(TKRBStream& stream) {
  // Everything is read into locals first, so a damaged stream leaves the manager as it was.
  std::int32_t capacity = ReadStreamValue<std::int32_t>(stream, 10369);
  std::int32_t max_page_no = ReadStreamValue<std::int32_t>(stream, 10370);
  std::int32_t alloc_by = ReadStreamValue<std::int32_t>(stream, 10371);
  std::int32_t page_size = ReadStreamValue<std::uint16_t>(stream, 10372);
  std::int32_t header_size = ReadStreamValue<std::uint16_t>(stream, 10373);
  std::int32_t page_count = ReadStreamValue<std::int32_t>(stream, 10374);
  if (capacity < 0 || alloc_by <= 0 || page_size < MinPageSize || header_size >= page_size ||
      page_count < 0 || page_count > capacity || max_page_no < 0 || (capacity > 0 && max_page_no >= capacity))
    RaiseEngineError("Invalid page manager data in stream", 10374);
  TKRBBitsArray used;
  used.LoadFromStream(stream);
  if (used.BitCount() != capacity || used.OneCount() != page_count)
    RaiseEngineError("Invalid page manager data in stream", 10374);
  // The growth step allocates that many zeroed pages at once: it may not exceed what the
  // stream holds (or the default step) nor, as bytes, the memory the engine may use.
  if (alloc_by > std::max(DefaultPageAllocBy, capacity) ||
      static_cast<std::int64_t>(alloc_by) * page_size > MemoryManager().GetMemoryCeiling())
    RaiseEngineError("Invalid page manager data in stream", 10371);
  CheckStreamRemaining(stream, static_cast<std::int64_t>(capacity) * page_size, 10375);
  std::vector<std::uint8_t*> buffers(static_cast<std::size_t>(capacity), nullptr);
  TKRBPageSlots slots(page_size);
  for (auto& b : buffers) {
    b = slots.Take();
    ReadStreamBuffer(b, page_size, stream, 10375);
  }
  FreeSlots();
  slots_.Swap(slots);
  page_buffers_ = std::move(buffers);
  used_pages_.SetSize(0);
  used_pages_.SetSize(capacity);
  for (std::int32_t i = 0; i < capacity; ++i)
    if (used.GetBit(i)) used_pages_.SetBit(i, true);
  capacity_ = capacity;
  max_page_no_ = max_page_no;
  alloc_by_ = alloc_by;
  SetGeometry(page_size, header_size);
  PageCount = page_count;
}

}  // namespace krb
