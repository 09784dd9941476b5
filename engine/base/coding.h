// Byte layouts of every stored form: little-endian load/store of integers and doubles, and a
// checked reader over bytes held in memory.
//
// Every field of the database file, the saved streams and the journal is read and written
// through these (memcpy), never through a cast to a packed structure. The byte order is in
// the name; big-endian loads belong to the ciphers that need them (crypto_util.h).
//
// A stored form is outside input: TKRBByteReader checks every read against the bytes it
// holds and raises the engine's read error instead of reading past them.
//
// Header-only, so that every engine library (the cipher library included) can use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/krb_exception.h"
#include "platform/rtl/byte_order.h"

namespace krb {

// The load and store templates live in the runtime library, below the engine and the
// platform's own stored forms.
using rtl::AppendLE;
using rtl::LoadLE;
using rtl::StoreLE;
using rtl::StoredScalar;

inline std::uint16_t LoadLE16(const void* at) noexcept { return LoadLE<std::uint16_t>(at); }
inline std::uint32_t LoadLE32(const void* at) noexcept { return LoadLE<std::uint32_t>(at); }
inline std::uint64_t LoadLE64(const void* at) noexcept { return LoadLE<std::uint64_t>(at); }
inline std::int16_t LoadLEInt16(const void* at) noexcept { return LoadLE<std::int16_t>(at); }
inline std::int32_t LoadLEInt32(const void* at) noexcept { return LoadLE<std::int32_t>(at); }
inline std::int64_t LoadLEInt64(const void* at) noexcept { return LoadLE<std::int64_t>(at); }
inline double LoadLEDouble(const void* at) noexcept { return LoadLE<double>(at); }

// Signed values are stored through these in two's complement (the same bytes).
inline void StoreLE16(void* at, std::uint16_t v) noexcept { StoreLE(at, v); }
inline void StoreLE32(void* at, std::uint32_t v) noexcept { StoreLE(at, v); }
inline void StoreLE64(void* at, std::uint64_t v) noexcept { StoreLE(at, v); }
inline void StoreLEDouble(void* at, double v) noexcept { StoreLE(at, v); }

// Reads a stored form front to back from (data, size). A read, skip or seek past the end
// raises "Cannot read from stream ..." under the native code the owner of the form passes,
// so that the code names the form that is damaged; nothing is read or moved then.
class TKRBByteReader {
 public:
  TKRBByteReader(const void* data, std::size_t size, int native_code) noexcept
      : data_(static_cast<const std::uint8_t*>(data)), size_(size), native_code_(native_code) {}

  std::size_t Size() const noexcept { return size_; }
  std::size_t Position() const noexcept { return position_; }
  std::size_t Remaining() const noexcept { return size_ - position_; }

  // Raises unless `count` more bytes are there.
  void Need(std::size_t count) const {
    if (count > Remaining()) RaiseOverrun(count);
  }
  // Raises unless `count` items of `item_size` bytes each are there: a stored count checked
  // before anything is allocated for it.
  void NeedItems(std::uint64_t count, std::size_t item_size) const {
    if (item_size != 0 && count > Remaining() / item_size) RaiseOverrun(count * item_size);
  }

  void Seek(std::size_t position) {
    if (position > size_) RaiseOverrun(position - position_);
    position_ = position;
  }
  void Skip(std::size_t count) {
    Need(count);
    position_ += count;
  }
  // The next `count` bytes, in place; the reader moves past them.
  const std::uint8_t* Take(std::size_t count) {
    Need(count);
    const std::uint8_t* at = data_ + position_;
    position_ += count;
    return at;
  }
  void Read(void* out, std::size_t count) {
    if (count > 0) std::memcpy(out, Take(count), count);
  }

  template <StoredScalar T>
  T Value() {
    return LoadLE<T>(Take(sizeof(T)));
  }
  std::uint8_t U8() { return Value<std::uint8_t>(); }
  std::uint16_t U16() { return Value<std::uint16_t>(); }
  std::uint32_t U32() { return Value<std::uint32_t>(); }
  std::uint64_t U64() { return Value<std::uint64_t>(); }
  std::int16_t I16() { return Value<std::int16_t>(); }
  std::int32_t I32() { return Value<std::int32_t>(); }
  std::int64_t I64() { return Value<std::int64_t>(); }
  double F64() { return Value<double>(); }

 private:
  [[noreturn]] void RaiseOverrun(std::uint64_t count) const {
    RaiseEngineError("Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                     {static_cast<std::int64_t>(position_), static_cast<std::int64_t>(size_),
                      static_cast<std::int64_t>(count), static_cast<std::int64_t>(Remaining())},
                     native_code_);
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
  int native_code_;
};

}  // namespace krb
