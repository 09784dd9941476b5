// Little-endian load and store of integers and doubles (memcpy, no casts to packed structures):
// the byte order of every stored form of the platform and, through engine/base/coding.h, of the
// engine. The byte order is in the name.
#pragma once

#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

namespace rtl {

static_assert(std::endian::native == std::endian::little,
              "the stored forms are little-endian; a big-endian host needs byte swaps here");

template <typename T>
concept StoredScalar = std::is_arithmetic_v<T>;

template <StoredScalar T>
inline T LoadLE(const void* at) noexcept {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

template <StoredScalar T>
inline void StoreLE(void* at, T value) noexcept {
  std::memcpy(at, &value, sizeof(T));
}

// Appends the little-endian bytes of `value` to `out`.
template <StoredScalar T>
inline void AppendLE(std::string& out, T value) {
  char bytes[sizeof(T)];
  StoreLE(bytes, value);
  out.append(bytes, sizeof(T));
}

}  // namespace rtl
