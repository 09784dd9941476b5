// Pages kept in memory, one buffer per page slot: the index pages of in-memory tables.
//
// A page handed out does not own its buffer: it points straight at its slot, so changes are in
// the store at once, and a page taken from the cache and changed on its slot is clean again when
// its last holder releases it (nothing is left for a commit). Commit copies back only pages that
// had to take a larger private buffer (and puts them back onto their slots), and rollback cannot
// undo changes made in place (memory tables have no transactions).
//
// Saved form (every item through the checked stream transfers; codes write / read):
//   SIZE              CONTENT                                   CODES
//   4                 int32 Capacity (page slots)               10362 / 10369
//   4                 int32 MaxPageNo                           10363 / 10370
//   4                 int32 AllocBy                             10364 / 10371
//   2                 uint16 PageSize                           10365 / 10372
//   2                 uint16 HeaderSize                         10366 / 10373
//   4                 int32 PageCount                           10367 / 10374
//   n                 UsedPages, saved bit array (bits_array.h)  its own codes
//   Capacity x PageSize  the slots, one after another           10368 / 10375 per slot
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/bits_array.h"
#include "engine/foundation/constants.h"
#include "engine/storage/page_manager.h"

namespace krb {

// Page slots added when the pages run out.
inline constexpr std::int32_t DefaultPageAllocBy = 50;

// The memory of a page manager's slots: carved from blocks of the large-buffer allocator
// (large_pages.h), each block as large as the slots taken before it (from 16 slots up to a whole
// large page), so that a growing index faults in large pages rather than a fresh heap block of
// 4 KB for each page, and a manager's end leaves its blocks kept for the next one's pages. A
// slot handed out is zeros and counts against the memory limit as a block of its size; all of
// them go back together.
class TKRBPageSlots {
 public:
  explicit TKRBPageSlots(std::int32_t page_size) : page_size_(page_size) {}
  TKRBPageSlots(const TKRBPageSlots&) = delete;
  TKRBPageSlots& operator=(const TKRBPageSlots&) = delete;
  ~TKRBPageSlots() { Clear(); }

  // A zero-filled slot of the page size; raises GetMem's errors (30004 at the memory limit,
  // 30015 when the system has no memory left).
  std::uint8_t* Take();
  // Gives every slot back (wiped first while encryption is in use).
  void Clear() noexcept;
  void Swap(TKRBPageSlots& other) noexcept;

 private:
  struct Block {
    std::uint8_t* Base;
    std::size_t Bytes;
  };
  std::size_t Stride() const { return (static_cast<std::size_t>(page_size_) + 15) & ~std::size_t{15}; }

  std::int32_t page_size_;
  std::vector<Block> blocks_;
  std::size_t used_ = 0;    // bytes of the last block handed out
  std::int64_t taken_ = 0;  // slots handed out
};

class TKRBMemoryPageManager : public TKRBPageManager {
 public:
  explicit TKRBMemoryPageManager(std::int32_t page_size = MemoryPageSize);
  ~TKRBMemoryPageManager() override;

  void LoadFromStream(TKRBStream& stream) override;
  void SaveToStream(TKRBStream& stream) override;
  void InitNewPage(TKRBPage& page) override;
  void AllocatePage(TKRBPage& page) override;
  void FreePage(std::int32_t page_no) override;
  void ReadPage(TKRBPage& page) override;
  void WritePage(TKRBPage& page) override;
  // Raises 20023 while pages are in use.
  void Destroy() override;

  std::int32_t Capacity() const { return capacity_; }
  std::int32_t SlotCount() const { return static_cast<std::int32_t>(page_buffers_.size()); }
  bool IsUsed(std::int32_t page_no) const;

 protected:
  const char* ClassName() const override { return "TKRBMemoryPageManager"; }

 private:
  void FreeSlots();

  TKRBPageSlots slots_;
  TKRBBitsArray used_pages_;
  std::int32_t capacity_ = 0;
  std::int32_t alloc_by_ = DefaultPageAllocBy;
  std::int32_t max_page_no_ = 0;
  std::vector<std::uint8_t*> page_buffers_;
};

}  // namespace krb
