// The engine's small containers: growable arrays of 32-bit and 64-bit integers and of record
// identifiers, a hash set of 32-bit keys, the block list of a compressed BLOB stream, and the
// free bit routines for null bitmaps. None of them locks anything: each instance belongs to
// one owner, which holds its own lock around every use.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/coding.h"
#include "engine/foundation/memory_manager.h"

namespace krb {

// A record's address: disk records (page, slot or item), memory records (slot, 0), temporary
// records one 48-bit number. Stored as 6 bytes without gaps (LoadRecordID/StoreRecordID).
struct TKRBRecordID {
  std::int32_t PageNo = 0;
  std::uint16_t ItemNo = 0;
  friend bool operator==(const TKRBRecordID&, const TKRBRecordID&) = default;
};

inline constexpr std::int32_t RecordIDSize = 6;

inline TKRBRecordID LoadRecordID(const std::uint8_t* at) {
  return {LoadLEInt32(at), LoadLE16(at + 4)};
}

inline void StoreRecordID(std::uint8_t* at, const TKRBRecordID& id) {
  StoreLE32(at, id.PageNo);
  StoreLE16(at + 4, id.ItemNo);
}

// Growth scheme shared by the growable arrays (SetCount):
//  - 0 frees the items;
//  - growing beyond the capacity first doubles GrowStep (never above MaxStep), then the
//    capacity grows by that step, or to the new count when the step is not enough;
//  - shrinking reallocates to exactly the new count only when more than ShrinkStep elements
//    would be given back, doubling ShrinkStep (never above MaxStep).
template <typename T, typename CountT>
class TKRBGrowableArray {
 public:
  TKRBGrowableArray(CountT initial_count, std::int32_t initial_step, std::int32_t max_step)
      : grow_step_(initial_step), shrink_step_(initial_step), max_step_(max_step) {
    SetCount(initial_count);
  }
  TKRBGrowableArray(const TKRBGrowableArray&) = delete;
  TKRBGrowableArray& operator=(const TKRBGrowableArray&) = delete;
  ~TKRBGrowableArray() { FreeItems(); }

  void SetCount(CountT new_count) {
    if (new_count <= 0) {
      FreeItems();
      count_ = 0;
      capacity_ = 0;
      return;
    }
    if (new_count > capacity_) {
      grow_step_ = std::min<std::int64_t>(static_cast<std::int64_t>(grow_step_) * 2, max_step_);
      CountT capacity = capacity_ + grow_step_ > new_count ? static_cast<CountT>(capacity_ + grow_step_) : new_count;
      Reallocate(capacity);
    } else if (new_count < count_ && capacity_ - new_count > shrink_step_) {
      shrink_step_ = std::min<std::int64_t>(static_cast<std::int64_t>(shrink_step_) * 2, max_step_);
      Reallocate(new_count);
    }
    count_ = new_count;
  }

  // Empties the array as SetCount(0) does, but keeps up to `keep` elements' memory for the
  // next fill (an array filled anew many times over, such as a cursor's record set).
  void Empty(CountT keep) {
    if (capacity_ > keep) {
      SetCount(0);
      return;
    }
    count_ = 0;
  }
  // Starts the growth over from `step`, up to `max_step`, as a new array would.
  void ResetSteps(std::int32_t step, std::int32_t max_step) {
    grow_step_ = shrink_step_ = step;
    max_step_ = max_step;
  }

  void Append(const T& value) {
    // Within the capacity SetCount would only count the item.
    if (count_ < capacity_) {
      items_[count_++] = value;
      return;
    }
    SetCount(count_ + 1);
    items_[count_ - 1] = value;
  }

  // Indexes are not checked (the owner knows its elements).
  void Delete(CountT index) {
    if (index + 1 < count_)
      std::memmove(items_ + index, items_ + index + 1, sizeof(T) * static_cast<std::size_t>(count_ - index - 1));
    SetCount(count_ - 1);
  }

  T& operator[](CountT index) { return items_[index]; }
  const T& operator[](CountT index) const { return items_[index]; }
  T* Items() { return items_; }
  const T* Items() const { return items_; }
  CountT Count() const { return count_; }
  CountT Capacity() const { return capacity_; }
  std::int32_t GrowStep() const { return grow_step_; }
  std::int32_t ShrinkStep() const { return shrink_step_; }
  std::int32_t MaxStep() const { return max_step_; }

 protected:
  void Reallocate(CountT capacity) {
    std::int64_t bytes = static_cast<std::int64_t>(sizeof(T)) * capacity;
    if (!items_) {
      items_ = static_cast<T*>(MemoryManager().GetMem(bytes));
    } else {
      void* p = items_;
      MemoryManager().ReallocMem(p, bytes);
      items_ = static_cast<T*>(p);
    }
    capacity_ = capacity;
  }

  void FreeItems() {
    if (items_) MemoryManager().FreeAndNil(items_);
  }

  T* items_ = nullptr;
  CountT count_ = 0;
  CountT capacity_ = 0;
  std::int32_t grow_step_;
  std::int32_t shrink_step_;
  std::int32_t max_step_;
};

class TKRBIntegerArray : public TKRBGrowableArray<std::int32_t, std::int32_t> {
 public:
  TKRBIntegerArray(std::int32_t initial_count, std::int32_t initial_step, std::int32_t max_step)
      : TKRBGrowableArray(initial_count, initial_step, max_step) {}
  std::int32_t IndexOf(std::int32_t value) const;
  bool Contains(std::int32_t value) const { return IndexOf(value) >= 0; }
};

class TKRBInt64Array : public TKRBGrowableArray<std::int64_t, std::int64_t> {
 public:
  TKRBInt64Array(std::int32_t initial_step, std::int64_t initial_count, std::int32_t max_step)
      : TKRBGrowableArray(initial_count, initial_step, max_step) {}
};

class TKRBRecordIDArray : public TKRBGrowableArray<TKRBRecordID, std::int32_t> {
 public:
  TKRBRecordIDArray(std::int32_t initial_count, std::int32_t initial_step, std::int32_t max_step)
      : TKRBGrowableArray(initial_count, initial_step, max_step) {}

  // Inserts at `index`; an index at or beyond the new last position appends.
  void Insert(std::int32_t index, const TKRBRecordID& id);
  // -1, 0, 1 by the compare mode: PageOnlyCompare (page, signed), else RawCompare (the six
  // stored bytes as a 48-bit little-endian number: item first, then page unsigned), else page
  // signed then item.
  int CompareItems(const TKRBRecordID& a, const TKRBRecordID& b) const {
    auto sign = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (PageOnlyCompare) return sign(a.PageNo, b.PageNo);
    if (RawCompare) {
      auto raw = [](const TKRBRecordID& id) {
        return (static_cast<std::uint64_t>(id.ItemNo) << 32) | static_cast<std::uint32_t>(id.PageNo);
      };
      return sign(raw(a), raw(b));
    }
    const int c = sign(a.PageNo, b.PageNo);
    return c != 0 ? c : sign(a.ItemNo, b.ItemNo);
  }
  void Sort();
  // Binary search when Sorted and more than 10 items, otherwise a linear scan for an equal
  // page and item.
  std::int32_t IndexOf(const TKRBRecordID& id) const;

  bool Sorted = true;
  bool PageOnlyCompare = false;
  bool RawCompare = false;
  TKRBRecordID LastRecordID;
};

// A set of 32-bit keys over 2^KeyBits buckets chosen by the KeyBits bits of a key starting at
// KeyStartBit. Each non-empty bucket owns one memory-manager block with its entries (the key,
// then DataSize bytes of data) one after another. The bucket word keeps the bucket number in
// its top KeyBits bits and the entry count minus one in the rest.
class TKRBHashArray {
 public:
  TKRBHashArray(std::int32_t data_size, std::int32_t alloc_step, std::int32_t key_start_bit, std::int32_t key_bits);
  TKRBHashArray(const TKRBHashArray&) = delete;
  TKRBHashArray& operator=(const TKRBHashArray&) = delete;
  ~TKRBHashArray();

  // True when `key` was not in the set before (it is now), false when it was.
  bool Add(std::uint32_t key, const void* data = nullptr);

  std::int64_t BucketCount() const { return last_bucket_ + 1; }
  // Entries in the bucket that `key` falls into.
  std::int64_t BucketEntries(std::uint32_t key) const;

 private:
  struct Bucket {
    std::uint32_t word;
    std::uint8_t* entries;
  };
  std::uint32_t BucketWord(std::uint32_t key) const;

  std::int32_t data_size_;
  std::int32_t key_start_bit_;
  std::int32_t key_bits_;
  std::int32_t entry_size_;
  std::int64_t block_bytes_;
  std::int64_t last_bucket_;
  std::int64_t max_bucket_entries_;
  Bucket* buckets_ = nullptr;
};

// The 20-byte header in front of every stored block of a compressed BLOB value.
//
//   OFFSET  SIZE  TYPE        FIELD
//   0       4     int32       compressed size: bytes of compressed data after the header
//   4       4     int32       uncompressed size of this block
//   8       4     uint32      CRC-32 of the uncompressed bytes (raw update from 0)
//   12      8     int64       distance from this header to the next block's header
struct TKRBCompressedStreamBlockHeader {
  static constexpr std::int32_t Size = 20;
  std::int32_t CompressedSize = 0;
  std::int32_t UncompressedSize = 0;
  std::uint32_t Crc32 = 0;
  std::int64_t Distance = 0;

  static TKRBCompressedStreamBlockHeader Load(const std::uint8_t* at);
  void Store(std::uint8_t* at) const;
};

// The block list of one compressed BLOB stream: headers with, in parallel, the base-stream
// position of each header (ascending).
class TKRBCompressedStreamBlockHeadersArray {
 public:
  TKRBCompressedStreamBlockHeadersArray() = default;
  TKRBCompressedStreamBlockHeadersArray(const TKRBCompressedStreamBlockHeadersArray&) = delete;
  TKRBCompressedStreamBlockHeadersArray& operator=(const TKRBCompressedStreamBlockHeadersArray&) = delete;

  void SetCount(std::int64_t new_count) {
    headers_.SetCount(new_count);
    positions_.SetCount(new_count);
  }
  void Append(const TKRBCompressedStreamBlockHeader& header, std::int64_t position);
  // The largest index whose position is at most `position`; 0 when there is none.
  std::int64_t FindBlock(std::int64_t position) const;

  std::int64_t Count() const { return headers_.Count(); }
  std::int64_t Capacity() const { return headers_.Capacity(); }
  TKRBCompressedStreamBlockHeader& Header(std::int64_t i) { return headers_[i]; }
  const TKRBCompressedStreamBlockHeader& Header(std::int64_t i) const { return headers_[i]; }
  std::int64_t& Position(std::int64_t i) { return positions_[i]; }
  std::int64_t Position(std::int64_t i) const { return positions_[i]; }

 private:
  TKRBGrowableArray<TKRBCompressedStreamBlockHeader, std::int64_t> headers_{0, 10, 10000};
  TKRBGrowableArray<std::int64_t, std::int64_t> positions_{0, 10, 10000};
};

// Bit n of a byte buffer: bit (n mod 8) of byte (n div 8). Null bitmaps of record buffers.
inline bool GetBufferBit(std::int64_t n, const void* buffer) {
  return (static_cast<const std::uint8_t*>(buffer)[n >> 3] >> (n & 7)) & 1;
}
inline void SetBufferBit(bool value, std::int64_t n, void* buffer) {
  auto& byte = static_cast<std::uint8_t*>(buffer)[n >> 3];
  if (value) byte = static_cast<std::uint8_t>(byte | (1u << (n & 7)));
  else byte = static_cast<std::uint8_t>(byte & ~(1u << (n & 7)));
}

// Milliseconds of a monotonic clock, wrapping at 32 bits like the system tick count.
std::uint32_t GetTickCountValue();
// Now - Start over one wrap of the 32-bit count.
inline std::uint32_t TickDifference(std::uint32_t now, std::uint32_t start) {
  return now >= start ? now - start : 0xFFFFFFFFu - start + 1u + now;
}

// Prefix, then an unsigned number from two random draws and two tick readings, "-", and the
// calling thread's id. Callers that need a free name draw again while the name is taken.
std::string MakeUniqueName(const std::string& prefix);

// Overwrites the characters of `s` with $FF before emptying it (passwords).
void WipeString(std::string& s);

// The calling thread's identifier (32-bit, as the engine's holder lists keep it).
std::int32_t CurrentThreadId();

}  // namespace krb
