#include "engine/foundation/containers.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <random>

#include "engine/foundation/constants.h"
#include "engine/base/krb_exception.h"
#include "platform/rtl/threads.h"

namespace krb {

std::int32_t TKRBIntegerArray::IndexOf(std::int32_t value) const {
  for (std::int32_t i = 0; i < count_; ++i)
    if (items_[i] == value) return i;
  return -1;
}

void TKRBRecordIDArray::Insert(std::int32_t index, const TKRBRecordID& id) {
  SetCount(count_ + 1);
  if (index >= count_ - 1) {
    items_[count_ - 1] = id;
    return;
  }
  if (index < 0) index = 0;
  std::memmove(items_ + index + 1, items_ + index, sizeof(TKRBRecordID) * static_cast<std::size_t>(count_ - 1 - index));
  items_[index] = id;
}

void TKRBRecordIDArray::Sort() {
  if (count_ > 1)
    std::sort(items_, items_ + count_, [this](const TKRBRecordID& a, const TKRBRecordID& b) {
      return CompareItems(a, b) < 0;
    });
  Sorted = true;
}

std::int32_t TKRBRecordIDArray::IndexOf(const TKRBRecordID& id) const {
  if (Sorted && count_ > 10) {
    std::int32_t lo = 0, hi = count_ - 1;
    while (lo <= hi) {
      std::int32_t mid = lo + (hi - lo) / 2;
      int c = CompareItems(items_[mid], id);
      if (c == 0) return items_[mid] == id ? mid : -1;
      if (c > 0) hi = mid - 1;
      else lo = mid + 1;
    }
    return -1;
  }
  for (std::int32_t i = 0; i < count_; ++i)
    if (items_[i] == id) return i;
  return -1;
}

TKRBHashArray::TKRBHashArray(std::int32_t data_size, std::int32_t alloc_step, std::int32_t key_start_bit,
                             std::int32_t key_bits)
    : data_size_(data_size), key_start_bit_(key_start_bit), key_bits_(key_bits) {
  if (key_bits <= 0 || key_bits >= HashKeyBits)
    RaiseEngineError("Error setting Key, invalid KeySize = %d. KeySize should be >= 0 and < %d",
                     {key_bits, HashKeyBits}, 11662);
  entry_size_ = HashKeySize + std::max(data_size, 0);
  block_bytes_ = static_cast<std::int64_t>(std::max(alloc_step, 1)) * entry_size_;
  last_bucket_ = (std::int64_t{1} << key_bits) - 1;
  max_bucket_entries_ = std::int64_t{1} << (32 - key_bits);
  buckets_ = static_cast<Bucket*>(MemoryManager().AllocMem(static_cast<std::int64_t>(sizeof(Bucket)) * (last_bucket_ + 1)));
  for (std::int64_t b = 0; b <= last_bucket_; ++b)
    buckets_[b].word = static_cast<std::uint32_t>(b << (32 - key_bits));
}

TKRBHashArray::~TKRBHashArray() {
  for (std::int64_t b = 0; b <= last_bucket_; ++b)
    if (buckets_[b].entries) MemoryManager().FreeAndNil(buckets_[b].entries);
  MemoryManager().FreeAndNil(buckets_);
}

std::uint32_t TKRBHashArray::BucketWord(std::uint32_t key) const {
  std::uint64_t mask = ((std::uint64_t{1} << key_bits_) - 1) << key_start_bit_;
  std::uint64_t chosen = (key & mask) >> key_start_bit_;
  return static_cast<std::uint32_t>(chosen << (32 - key_bits_));
}

std::int64_t TKRBHashArray::BucketEntries(std::uint32_t key) const {
  const Bucket& bucket = buckets_[BucketWord(key) >> (32 - key_bits_)];
  if (!bucket.entries) return 0;
  return static_cast<std::int64_t>(bucket.word & static_cast<std::uint32_t>(max_bucket_entries_ - 1)) + 1;
}

bool TKRBHashArray::Add(std::uint32_t key, const void* data) {
  if (data && data_size_ < 1) RaiseEngineError("Invalid data size = %d", {data_size_}, 11665);
  std::uint32_t word = BucketWord(key);
  Bucket& bucket = buckets_[word >> (32 - key_bits_)];
  auto put = [&](std::int64_t n) {
    std::uint8_t* entry = bucket.entries + n * entry_size_;
    std::memcpy(entry, &key, HashKeySize);
    if (data) std::memcpy(entry + HashKeySize, data, static_cast<std::size_t>(data_size_));
  };
  if (!bucket.entries) {
    bucket.entries = static_cast<std::uint8_t*>(MemoryManager().GetMem(block_bytes_));
    bucket.word = word;
    put(0);
    return true;
  }
  const std::uint32_t count_mask = static_cast<std::uint32_t>(max_bucket_entries_ - 1);
  std::int64_t n = static_cast<std::int64_t>(bucket.word & count_mask) + 1;
  for (std::int64_t i = 0; i < n; ++i) {
    std::uint32_t stored;
    std::memcpy(&stored, bucket.entries + i * entry_size_, HashKeySize);
    if (stored == key) return false;
  }
  if (n > max_bucket_entries_ - 1)
    RaiseEngineError("Invalid count = %d, max count = %d", {n, max_bucket_entries_ - 1}, 11664);
  std::int64_t have = MemoryManager().GetBlockSize(bucket.entries);
  if (have < (n + 1) * entry_size_) {
    void* p = bucket.entries;
    MemoryManager().ReallocMem(p, have + block_bytes_);
    bucket.entries = static_cast<std::uint8_t*>(p);
  }
  put(n);
  bucket.word = (bucket.word & ~count_mask) | static_cast<std::uint32_t>(n);
  return true;
}

TKRBCompressedStreamBlockHeader TKRBCompressedStreamBlockHeader::Load(const std::uint8_t* at) {
  TKRBCompressedStreamBlockHeader h;
  std::memcpy(&h.CompressedSize, at, 4);
  std::memcpy(&h.UncompressedSize, at + 4, 4);
  std::memcpy(&h.Crc32, at + 8, 4);
  std::memcpy(&h.Distance, at + 12, 8);
  return h;
}

void TKRBCompressedStreamBlockHeader::Store(std::uint8_t* at) const {
  std::memcpy(at, &CompressedSize, 4);
  std::memcpy(at + 4, &UncompressedSize, 4);
  std::memcpy(at + 8, &Crc32, 4);
  std::memcpy(at + 12, &Distance, 8);
}

void TKRBCompressedStreamBlockHeadersArray::Append(const TKRBCompressedStreamBlockHeader& header,
                                                   std::int64_t position) {
  SetCount(Count() + 1);
  headers_[Count() - 1] = header;
  positions_[Count() - 1] = position;
}

std::int64_t TKRBCompressedStreamBlockHeadersArray::FindBlock(std::int64_t position) const {
  const std::int64_t* begin = positions_.Items();
  if (Count() == 0) return 0;
  const std::int64_t* after = std::upper_bound(begin, begin + Count(), position);
  return after == begin ? 0 : (after - begin) - 1;
}

std::uint32_t GetTickCountValue() { return rtl::GetTickCount(); }

std::int32_t CurrentThreadId() { return static_cast<std::int32_t>(rtl::CurrentThreadId()); }

std::string MakeUniqueName(const std::string& prefix) {
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::uint32_t> draw(0, 2147483646);
  std::uint32_t r1 = draw(generator);
  std::uint32_t t1 = GetTickCountValue();
  std::uint32_t r2 = draw(generator);
  std::uint32_t t2 = GetTickCountValue();
  // Written in place: every expression column of a select list without an alias is named so.
  char digits[2 * std::numeric_limits<std::uint32_t>::digits10 + 4];
  char* end = std::to_chars(digits, digits + sizeof(digits), r1 ^ t1 ^ r2 ^ t2).ptr;
  *end++ = '-';
  end = std::to_chars(end, digits + sizeof(digits), static_cast<std::uint32_t>(CurrentThreadId())).ptr;
  std::string name;
  name.reserve(prefix.size() + static_cast<std::size_t>(end - digits));
  name.append(prefix).append(digits, end);
  return name;
}

void WipeString(std::string& s) {
  if (s.empty()) return;
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = static_cast<char>(0xFF);
  s.clear();
}

}  // namespace krb
