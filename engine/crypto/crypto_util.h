// Small helpers shared by the ciphers, hashes and generators: the big-endian loads and stores
// that some ciphers need (little-endian ones are in coding.h), rotation, buffer xor/compare,
// wiping of key material and the time-derived scrambling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/base/coding.h"

namespace krb {

inline std::uint32_t LoadBE32(const std::uint8_t* p) noexcept {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
inline void StoreBE32(std::uint8_t* p, std::uint32_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

inline std::uint32_t RotateLeft32(std::uint32_t v, unsigned n) noexcept {
  n &= 31;
  return n == 0 ? v : (v << n) | (v >> (32 - n));
}
inline std::uint32_t RotateRight32(std::uint32_t v, unsigned n) noexcept {
  n &= 31;
  return n == 0 ? v : (v >> n) | (v << (32 - n));
}

// a * b in GF(2^8) reduced by the polynomial `poly` (its x^8 bit included, e.g. 0x11B).
inline std::uint8_t GfMul(std::uint8_t a, std::uint8_t b, unsigned poly) noexcept {
  unsigned r = 0, x = a;
  while (b != 0) {
    if (b & 1) r ^= x;
    x <<= 1;
    if (x & 0x100) x ^= poly;
    b >>= 1;
  }
  return static_cast<std::uint8_t>(r);
}

inline std::uint32_t SwapBytes32(std::uint32_t v) noexcept { return __builtin_bswap32(v); }

// destination[i] = a[i] ^ b[i]; destination may be a or b.
void XorBuffers(const void* a, const void* b, std::size_t n, void* destination) noexcept;

// Zero when the n bytes are equal (compared in constant time for equal n).
int SameBytes(const void* a, const void* b, std::size_t n) noexcept;

// Overwrites n bytes so that the compiler cannot drop the store (for key material).
void SecureWipe(void* p, std::size_t n) noexcept;

// Overwrites with 0xAA, then 0x55, then zeros.
void WipePattern(void* p, std::size_t n) noexcept;

// UTC time of day in milliseconds xor both halves of the high-resolution counter.
std::uint32_t TimeSeed() noexcept;

// Per byte: low 8 bits of state ^= byte; state = state * 134775813 + 1; byte = top 8 bits.
std::uint32_t ScrambleBuffer(std::uint32_t state, void* buffer, std::int32_t n) noexcept;

}  // namespace krb
