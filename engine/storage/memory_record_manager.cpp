// The record manager of memory tables: fixed slots in one growing block, a bitmap of live rows.
#include "engine/storage/memory_engine.h"

#include <cstring>

#include "engine/base/cleanup.h"
#include "engine/base/coding.h"
#include "engine/foundation/compression.h"
#include "engine/foundation/constants.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/stream_utils.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"

namespace krb {

// ---- record manager -------------------------------------------------------------------

TKRBMemoryRecordManager::TKRBMemoryRecordManager(TKRBMemoryTableData* table, std::int32_t alloc_by,
                                                 std::int32_t record_size)
    : TKRBBaseRecordManager(record_size), AllocBy(alloc_by), table_(table) {
  if (record_size == 0) RaiseEngineError("Invalid record size = %d", {0}, 10011);
  for (int v = 0; v < 256; ++v) live_bits_[v] = static_cast<std::uint8_t>(8 - __builtin_popcount(v));
}

TKRBMemoryRecordManager::~TKRBMemoryRecordManager() {
  FreeRecordBlock();
  if (deleted_) MemoryManager().FreeAndNil(deleted_);
}

void TKRBMemoryRecordManager::FreeRecordBlock() noexcept {
  MemoryManager().FreeLargeMem(records_, static_cast<std::int64_t>(room_) * RecordSize);
  records_ = nullptr;
  room_ = 0;
}

void TKRBMemoryRecordManager::SetCapacity(std::int32_t capacity) {
  if (capacity <= 0) {
    FreeRecordBlock();
    if (deleted_) MemoryManager().FreeAndNil(deleted_);
    Capacity = 0;
    return;
  }
  const std::int64_t bit_bytes = (static_cast<std::int64_t>(capacity) + 7) / 8;
  // A capacity within the room reserved ahead takes no new block.
  if (records_ == nullptr || capacity > room_ || capacity < Capacity) ResizeRecordBlock(capacity);
  // The bits of slots never taken are saved with the others: they are zeros, not whatever the
  // memory held before.
  void* d = deleted_;
  if (d == nullptr) deleted_ = static_cast<std::uint8_t*>(MemoryManager().AllocMem(bit_bytes));
  else {
    MemoryManager().ReallocMem(d, bit_bytes, true);
    deleted_ = static_cast<std::uint8_t*>(d);
  }
  Capacity = capacity;
}

void TKRBMemoryRecordManager::ResizeRecordBlock(std::int32_t slots) {
  // The block comes from the large-buffer allocator: a large one in whole large pages, which its
  // growth steps fill without moving it, and which the next table of its size takes again once
  // this one is freed, instead of faulting in fresh memory a 4 KB page at a time.
  const std::int64_t record_bytes = static_cast<std::int64_t>(slots) * RecordSize;
  void* r = records_;
  if (r == nullptr) {
    records_ = static_cast<std::uint8_t*>(MemoryManager().GetLargeMem(record_bytes));
  } else {
    MemoryManager().ReallocLargeMem(r, static_cast<std::int64_t>(room_) * RecordSize, record_bytes);
    records_ = static_cast<std::uint8_t*>(r);
  }
  room_ = slots;
}

void TKRBMemoryRecordManager::ReserveRoom(std::int64_t rows) {
  const std::int64_t slots = (RecordCount == 0 ? 0 : static_cast<std::int64_t>(MaxSlot) + 1) + rows;
  if (rows <= 0 || slots <= room_ || slots > INT32_MAX ||
      slots * RecordSize > MemoryManager().GetMemoryCeiling())
    return;
  try {
    ResizeRecordBlock(static_cast<std::int32_t>(slots));
  } catch (const EKRBException&) {
    // Beyond the memory limit: the block stays as it was and grows with the inserts, which
    // report the limit when they reach it.
  }
}

void TKRBMemoryRecordManager::EmptyTable(std::int32_t) {
  // The slots stay for the rows that follow, as a row deleted alone leaves its slot: a table
  // emptied and filled again does not give its memory back and take it anew (each fresh page
  // of memory costs a fault on its first touch). The table's end frees them.
  RecordCount = 0;
  MinSlot = MaxSlot = 0;
}

[[gnu::hot]] bool TKRBMemoryRecordManager::InsertRecord(const std::uint8_t* buffer,
                                                        TKRBRecordID& id, std::int32_t) {
  try {
    const std::int32_t slot = RecordCount == 0 ? 0 : MaxSlot + 1;
    if (slot >= Capacity) {
      if (AllocBy < 1) {
        SetCapacity(slot + 1);
      } else if (Capacity == 0) {
        SetCapacity(AllocBy);
      } else {
        const std::int64_t need = static_cast<std::int64_t>(slot + 1 - Capacity) * RecordSize;
        std::int64_t delta = TKRBMemoryManager::GetMemoryGrowDelta(static_cast<std::int64_t>(slot + 1) * RecordSize);
        if (delta < need) delta = need;
        const std::int64_t capacity = Capacity + delta / RecordSize;
        if (capacity > INT32_MAX) return false;
        SetCapacity(static_cast<std::int32_t>(capacity));
      }
    }
    std::memcpy(Slot(slot), buffer, static_cast<std::size_t>(RecordSize));
    SetBufferBit(false, slot, deleted_);
    if (RecordCount == 0) MinSlot = MaxSlot = slot;
    ++RecordCount;
    MinSlot = std::min(MinSlot, slot);
    MaxSlot = std::max(MaxSlot, slot);
    id = TKRBRecordID{slot, 0};
    return true;
  } catch (...) {
    return false;
  }
}

bool TKRBMemoryRecordManager::UpdateRecord(std::uint8_t* buffer, const TKRBRecordID& id, std::int32_t) {
  try {
    const std::int32_t slot = id.PageNo;
    if (!HoldsRecord(slot)) return false;
    std::uint8_t* stored = Slot(slot);
    if (table_->HasBlobs) {
      const TKRBFieldDefs& fields = table_->FieldDefs();
      for (std::int32_t i = 0; i < fields.GetCount(); ++i) {
        const TKRBFieldDef* f = fields.GetFieldDef(i);
        if (!IsBLOBBaseType(f->BaseType)) continue;
        const bool stored_set = !GetBufferBit(i, stored);
        const bool new_set = !GetBufferBit(i, buffer);
        const bool new_owned = new_set && TKRBTableData::IsBlobInMemory(buffer, *f);
        if (stored_set && (new_owned || !new_set)) table_->FreeBlob(stored, i);
        if (!(stored_set && new_set && !new_owned) && new_set)
          TKRBTableData::SetBlobInMemory(false, buffer, *f);
      }
    }
    std::memcpy(stored, buffer, static_cast<std::size_t>(RecordSize));
    return true;
  } catch (...) {
    return false;
  }
}

bool TKRBMemoryRecordManager::DeleteRecord(TKRBRecordID& id, std::int32_t) {
  id.ItemNo = 0;
  const std::int32_t slot = id.PageNo;
  if (RecordCount <= 0 || slot < MinSlot || slot > MaxSlot || IsDeleted(slot)) return false;
  --RecordCount;
  Compact = false;
  if (RecordCount == 0) {
    EmptyTable(0);
    return true;
  }
  SetBufferBit(true, slot, deleted_);
  if (slot == MinSlot)
    while (MinSlot < MaxSlot && IsDeleted(MinSlot)) ++MinSlot;
  if (slot == MaxSlot) {
    while (MaxSlot > MinSlot && IsDeleted(MaxSlot)) --MaxSlot;
    id.PageNo = MaxSlot;
  }
  return true;
}

bool TKRBMemoryRecordManager::RecordExists(const TKRBRecordID& id, std::int32_t) { return HoldsRecord(id.PageNo); }

void TKRBMemoryRecordManager::GetRecord(TKRBNavigationInfo& nav) {
  if (RecordCount == 0) {
    nav.Result = grrEOF;
    return;
  }
  std::int32_t slot = nav.RecordID.PageNo;
  if (nav.Bof) {
    if (nav.Mode != grmNext) {
      nav.Result = nav.Mode == grmPrior ? grrBOF : grrNotFound;
      return;
    }
    slot = MinSlot;
    nav.Bof = false;
  } else if (nav.Eof) {
    if (nav.Mode != grmPrior) {
      nav.Result = nav.Mode == grmNext ? grrEOF : grrNotFound;
      return;
    }
    slot = MaxSlot;
    nav.Eof = false;
  } else if (nav.Mode == grmCurrent) {
    if (!HoldsRecord(slot)) {
      nav.Result = grrNotFound;
      return;
    }
  } else if (nav.Mode == grmNext) {
    if (slot >= Capacity - 1 || slot >= MaxSlot) {
      nav.Result = grrEOF;
      return;
    }
    slot = std::max(slot + 1, MinSlot);
    while (slot <= MaxSlot && IsDeleted(slot)) ++slot;
    if (slot > MaxSlot) {
      nav.Result = grrEOF;
      return;
    }
  } else {
    if (slot < 1 || slot <= MinSlot) {
      nav.Result = grrBOF;
      return;
    }
    slot = std::min(slot - 1, MaxSlot);
    while (slot >= MinSlot && IsDeleted(slot)) --slot;
    if (slot < MinSlot) {
      nav.Result = grrBOF;
      return;
    }
  }
  nav.RecordID = TKRBRecordID{slot, 0};
  if (nav.Buffer != nullptr) std::memcpy(nav.Buffer, Slot(slot), static_cast<std::size_t>(RecordSize));
  nav.Result = grrRead;
}

const std::uint8_t* TKRBMemoryRecordManager::GetStoredRecord(TKRBNavigationInfo& nav) {
  // The move of GetRecord, with nothing to copy into.
  nav.Buffer = nullptr;
  TKRBMemoryRecordManager::GetRecord(nav);
  return nav.Result == grrRead ? Slot(nav.RecordID.PageNo) : nullptr;
}

std::int32_t TKRBMemoryRecordManager::LendNextRecords(TKRBNavigationInfo& nav, const std::uint8_t** rows,
                                                      TKRBRecordID* ids, std::int32_t max) {
  // GetRecord's steps forward, over the slots at once.
  nav.Mode = grmNext;
  if (RecordCount == 0 || max <= 0 || (!nav.Bof && nav.Eof)) {
    nav.Result = grrEOF;
    return 0;
  }
  std::int32_t n = 0;
  std::int32_t slot = nav.RecordID.PageNo;
  if (nav.Bof) {
    slot = MinSlot;
    nav.Bof = false;
    rows[n] = Slot(slot);
    ids[n++] = TKRBRecordID{slot, 0};
  }
  // The bounds in locals: the stores into rows and ids might otherwise alias them.
  const std::int32_t last = std::min(MaxSlot, Capacity - 1);
  const std::int32_t min_slot = MinSlot;
  const std::uint8_t* deleted = deleted_;
  std::uint8_t* const records = records_;
  const std::int64_t size = RecordSize;
  if (slot < last) {
    slot = std::max(slot + 1, min_slot);
    for (; n < max && slot <= last; ++slot) {
      if (GetBufferBit(slot, deleted)) continue;
      rows[n] = records + slot * size;
      ids[n++] = TKRBRecordID{slot, 0};
    }
  }
  if (n == 0) {
    nav.Result = grrEOF;
    return 0;
  }
  nav.RecordID = ids[n - 1];
  nav.Result = grrRead;
  return n;
}

std::int64_t TKRBMemoryRecordManager::GetRecNo(const TKRBRecordID& id, std::int32_t) {
  // The exact position among the records, not an estimate from the slot range: the search
  // planner's cost rule and physical record numbers rely on it.
  if (!HoldsRecord(id.PageNo)) return -1;
  return RecNoOfSlot(id.PageNo);
}

std::int32_t TKRBMemoryRecordManager::SlotOfRecNo(std::int64_t rec_no) const {
  const std::int64_t n = rec_no - 1;
  if (n < 0 || n >= RecordCount) return -1;
  if (Compact) return static_cast<std::int32_t>(n);
  std::int64_t sum = 0;
  const std::int32_t bytes = (Capacity + 7) / 8;
  for (std::int32_t b = 0; b < bytes; ++b) {
    const std::int32_t bits_here = std::min(8, Capacity - b * 8);
    std::int32_t live = live_bits_[deleted_[b]];
    if (bits_here < 8) live = 0;
    if (bits_here == 8 && sum + live <= n) {
      sum += live;
      continue;
    }
    for (std::int32_t bit = 0; bit < bits_here; ++bit) {
      const std::int32_t slot = b * 8 + bit;
      if (slot > MaxSlot || slot < MinSlot) continue;
      if (!IsDeleted(slot)) {
        if (sum == n) return slot;
        ++sum;
      }
    }
  }
  return -1;
}

std::int64_t TKRBMemoryRecordManager::RecNoOfSlot(std::int32_t slot) const {
  if (slot >= Capacity || slot < 0) return -1;
  if (Compact) return slot + 1;
  std::int64_t n = 0;
  for (std::int32_t s = MinSlot; s <= slot && s <= MaxSlot; ++s)
    if (!IsDeleted(s)) ++n;
  return n;
}

void TKRBMemoryRecordManager::SaveToStream(TKRBStream& stream) {
  WriteStreamValue<std::int32_t>(stream, Capacity, 10444);
  WriteStreamValue<std::uint8_t>(stream, Compact ? 1 : 0, 10445);
  WriteStreamValue<std::int32_t>(stream, MinSlot, 10446);
  WriteStreamValue<std::int32_t>(stream, MaxSlot, 10447);
  if (Capacity > 0) WriteStreamBuffer(deleted_, (Capacity + 7) / 8, stream, 10448);
}

void TKRBMemoryRecordManager::LoadFromStream(TKRBStream& stream) {
  const auto capacity = ReadStreamValue<std::int32_t>(stream, 10449);
  const bool compact = ReadStreamValue<std::uint8_t>(stream, 10450) != 0;
  const auto min_slot = ReadStreamValue<std::int32_t>(stream, 10451);
  const auto max_slot = ReadStreamValue<std::int32_t>(stream, 10452);
  // Saved numbers are outside input: a store that cannot hold its own slots is refused.
  if (capacity < 0 || min_slot < 0 || max_slot < min_slot || (capacity > 0 && max_slot >= capacity))
    RaiseEngineError("Invalid record No = %d", {max_slot}, 10453);
  const std::int64_t bit_bytes = (static_cast<std::int64_t>(capacity) + 7) / 8;
  CheckStreamRemaining(stream, bit_bytes, 10453);
  // The saved capacity is room to grow, not records: only the slots up to MaxSlot are taken
  // now, and only when the memory limit allows them.
  const std::int32_t slots = capacity > 0 ? max_slot + 1 : 0;
  if (static_cast<std::int64_t>(slots) * RecordSize > MemoryManager().GetMemoryCeiling())
    RaiseEngineError("Invalid record No = %d", {max_slot}, 10453);
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(bit_bytes));
  ReadStreamBuffer(bits.data(), bit_bytes, stream, 10453);
  SetCapacity(slots);
  if (slots > 0) std::memcpy(deleted_, bits.data(), static_cast<std::size_t>((slots + 7) / 8));
  Compact = compact;
  MinSlot = min_slot;
  MaxSlot = max_slot;
  RecordCount = 0;
}

void TKRBMemoryRecordManager::AppendLoadedRecord(const std::uint8_t* buffer, std::int32_t& slot) {
  if (slot == -1) {
    slot = Compact ? 0 : MinSlot;
  } else {
    ++slot;
  }
  if (!Compact)
    while (slot < Capacity && IsDeleted(slot)) ++slot;
  if (slot >= Capacity) RaiseEngineError("Invalid record No = %d", {Capacity}, 10847);
  if (Compact) SetBufferBit(false, slot, deleted_);
  ++RecordCount;
  std::memcpy(Slot(slot), buffer, static_cast<std::size_t>(RecordSize));
}

}  // namespace krb
