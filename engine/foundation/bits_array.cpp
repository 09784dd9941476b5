/*
 * Stores a resizable row of bits in one block from the memory manager, with a running count of the
 * ones. SetBit adjusts that count by one per real change, shrinking recounts it, and loading takes
 * it from the stream. The block exists only while the size is above zero.
 */
#include "engine/foundation/bits_array.h"

#include <bit>
#include <cstring>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/stream_utils.h"

namespace krb {

namespace {

// Rounds up to whole bytes: 8 bits take 1, 9 take 2. The 64-bit parameter keeps the added 7 from
// overflowing near the largest 32-bit count.
std::int64_t ByteCount(std::int64_t bits) { return bits <= 0 ? 0 : (bits + 7) / 8; }

// Counts whole bytes by popcount and the rest bit by bit, so bits past n in the last byte are left
// out. For n = 13 that is byte 0, then bits 8 to 12.
std::int32_t CountOnes(const std::uint8_t* bits, std::int32_t n) {
  std::int32_t ones = 0;
  for (std::int32_t i = 0; i < n / 8; ++i) ones += std::popcount(bits[i]);
  for (std::int32_t i = n / 8 * 8; i < n; ++i) ones += GetBufferBit(i, bits) ? 1 : 0;
  return ones;
}

}  // namespace

TKRBBitsArray::~TKRBBitsArray() {
  if (bits_) MemoryManager().FreeAndNil(bits_);
}

std::int32_t TKRBBitsArray::SetSize(std::int32_t new_bit_count) {
  if (new_bit_count <= 0) {
    if (bits_) MemoryManager().FreeAndNil(bits_);
    bit_count_ = 0;
    one_count_ = 0;
    return new_bit_count;
  }
  const std::int64_t bytes = ByteCount(new_bit_count);
  if (!bits_) {
    bits_ = static_cast<std::uint8_t*>(MemoryManager().AllocMem(bytes));
  } else if (bytes != MemoryManager().GetBlockSize(bits_)) {
    void* p = bits_;
    MemoryManager().ReallocMem(p, bytes, true);
    bits_ = static_cast<std::uint8_t*>(p);
  }
  if (new_bit_count < bit_count_) {
    // Clear the cut-off bits of the last byte so that growing again yields zeros.
    for (std::int32_t i = new_bit_count; i < bytes * 8; ++i) SetBufferBit(false, i, bits_);
    // The cut-off part may have held ones, so the count is taken anew. Shrinking from 30 bits to
    // 10 keeps 2 bytes, clears bits 10 to 15 and counts bits 0 to 9.
    one_count_ = CountOnes(bits_, new_bit_count);
  }
  bit_count_ = new_bit_count;
  return new_bit_count;
}

bool TKRBBitsArray::GetBit(std::int32_t n) const {
  if (n < 0 || n >= bit_count_)
    RaiseEngineError("Invalid bit no = %d, number of bits = %d", {n, bit_count_}, 10394);
  return GetBufferBit(n, bits_);
}

void TKRBBitsArray::SetBit(std::int32_t n, bool value) {
  if (n < 0 || n >= bit_count_)
    RaiseEngineError("Invalid bit no = %d, number of bits = %d", {n, bit_count_}, 10395);
  // Writing the value a bit already has must not move the count.
  if (GetBufferBit(n, bits_) == value) return;
  one_count_ += value ? 1 : -1;
  SetBufferBit(value, n, bits_);
}

// Scans upward from bit 0; when no bit matches, n keeps the caller's value.
bool TKRBBitsArray::FindFirst(bool value, std::int32_t& n) const {
  for (std::int32_t i = 0; i < bit_count_; ++i) {
    if (GetBufferBit(i, bits_) == value) {
      n = i;
      return true;
    }
  }
  return false;
}

std::int32_t TKRBBitsArray::CountSetBits() const { return bits_ ? CountOnes(bits_, bit_count_) : 0; }

void TKRBBitsArray::SaveToStream(TKRBStream& stream) const {
  if (bit_count_ > 0 && !bits_) RaiseEngineError("Nil pointer occured", 10399);
  WriteStreamValue<std::int32_t>(stream, bit_count_, 10398);
  WriteStreamValue<std::int32_t>(stream, one_count_, 10427);
  if (bit_count_ > 0) WriteStreamBuffer(bits_, ByteCount(bit_count_), stream, 10400);
}

void TKRBBitsArray::LoadFromStream(TKRBStream& stream) {
  const std::int32_t bit_count = ReadStreamValue<std::int32_t>(stream, 10401);
  const std::int32_t one_count = ReadStreamValue<std::int32_t>(stream, 10426);
  const std::int64_t bytes = ByteCount(bit_count);
  CheckStreamRemaining(stream, bytes, 10402);
  if (one_count < 0 || one_count > (bit_count > 0 ? bit_count : 0))
    RaiseEngineError("Invalid bit count = %d, number of bits = %d", {one_count, bit_count}, 10402);
  // The bits are read into a buffer first, so an exception while reading leaves the array as it
  // was.
  std::vector<std::uint8_t> loaded(static_cast<std::size_t>(bytes));
  if (bytes > 0) ReadStreamBuffer(loaded.data(), bytes, stream, 10402);
  SetSize(0);
  SetSize(bit_count);
  if (bytes > 0) std::memcpy(bits_, loaded.data(), static_cast<std::size_t>(bytes));
  // Set last, since SetSize(0) has zeroed the count. A stored size of zero or less passes the
  // check only with a count of 0 and leaves the array empty.
  one_count_ = bit_count > 0 ? one_count : 0;
}

}  // namespace krb
