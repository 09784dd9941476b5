#include "engine/crypto/crc32.h"

#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/base/coding.h"

namespace krb {

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x77073096u && kTable[255] == 0x2D02EF8Du);

// Slice k answers the CRC of a byte followed by k zero bytes, so eight bytes are folded with
// eight look-ups at once (the journal checksums every page it keeps).
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeSlices() {
  std::array<std::array<std::uint32_t, 256>, 8> slices{};
  slices[0] = MakeTable();
  for (std::size_t i = 0; i < 256; ++i)
    for (std::size_t k = 1; k < 8; ++k) slices[k][i] = (slices[k - 1][i] >> 8) ^ slices[0][slices[k - 1][i] & 0xFF];
  return slices;
}

constexpr std::array<std::array<std::uint32_t, 256>, 8> kSlices = MakeSlices();

std::uint32_t SlicedCRC32(std::uint32_t value, const unsigned char* p,
                          std::int32_t length) noexcept {
  for (; length >= 8; p += 8, length -= 8) {
    const std::uint32_t low = LoadLE32(p) ^ value;
    const std::uint32_t high = LoadLE32(p + 4);
    value = kSlices[7][low & 0xFF] ^ kSlices[6][(low >> 8) & 0xFF] ^ kSlices[5][(low >> 16) & 0xFF] ^
            kSlices[4][low >> 24] ^ kSlices[3][high & 0xFF] ^ kSlices[2][(high >> 8) & 0xFF] ^
            kSlices[1][(high >> 16) & 0xFF] ^ kSlices[0][high >> 24];
  }
  for (std::int32_t i = 0; i < length; ++i) value = (value >> 8) ^ kTable[(value ^ p[i]) & 0xFF];
  return value;
}

#if defined(__x86_64__) || defined(__i386__)
// Long buffers (the journal's pages) are folded 64 bytes at a time with carry-less
// multiplication, the method of Gopal et al., "Fast CRC Computation for Generic Polynomials
// Using PCLMULQDQ Instruction" (Intel, 2009), down to 16 bytes that the table finishes. The
// CRC is linear: a block followed by n bits has the same remainder as the block times x^n mod
// P, so the block's two 64-bit halves are multiplied by such constants and added to the bytes
// n bits further on. In the bit-reflected order of this CRC a constant is x^n mod P reflected
// and shifted left by one.
constexpr std::uint64_t FoldConstant(int n) {
  std::uint64_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & (std::uint64_t{1} << 32)) r ^= 0x104C11DB7u;  // the polynomial, not reflected
  }
  std::uint64_t reflected = 0;
  for (int i = 0; i < 32; ++i)
    if (r & (std::uint64_t{1} << i)) reflected |= std::uint64_t{1} << (31 - i);
  return reflected << 1;
}
static_assert(FoldConstant(128 + 32) == 0x1751997D0u && FoldConstant(128 - 32) == 0x0CCAA009Eu);

constexpr std::int32_t kFoldedMinimum = 64;

__attribute__((target("pclmul,sse2"))) inline __m128i LoadBlock(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The block `x` carried over the distance of constants `k` and added to `next`.
__attribute__((target("pclmul,sse2"))) inline __m128i FoldBlock(__m128i x, __m128i k,
                                                                __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// `length` at least kFoldedMinimum.
__attribute__((target("pclmul,sse2"))) std::uint32_t FoldedCRC32(std::uint32_t value,
                                                                 const unsigned char* p,
                                                                 std::int32_t length) noexcept {
  const __m128i by_four = _mm_set_epi64x(static_cast<long long>(FoldConstant(4 * 128 - 32)),
                                         static_cast<long long>(FoldConstant(4 * 128 + 32)));
  const __m128i by_one = _mm_set_epi64x(static_cast<long long>(FoldConstant(128 - 32)),
                                        static_cast<long long>(FoldConstant(128 + 32)));
  // The start value enters as the first four bytes of the message.
  __m128i x0 = _mm_xor_si128(LoadBlock(p), _mm_cvtsi32_si128(static_cast<int>(value)));
  __m128i x1 = LoadBlock(p + 16), x2 = LoadBlock(p + 32), x3 = LoadBlock(p + 48);
  p += 64;
  length -= 64;
  for (; length >= 64; p += 64, length -= 64) {
    x0 = FoldBlock(x0, by_four, LoadBlock(p));
    x1 = FoldBlock(x1, by_four, LoadBlock(p + 16));
    x2 = FoldBlock(x2, by_four, LoadBlock(p + 32));
    x3 = FoldBlock(x3, by_four, LoadBlock(p + 48));
  }
  x0 = FoldBlock(x0, by_one, x1);
  x0 = FoldBlock(x0, by_one, x2);
  x0 = FoldBlock(x0, by_one, x3);
  for (; length >= 16; p += 16, length -= 16) x0 = FoldBlock(x0, by_one, LoadBlock(p));
  unsigned char rest[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), x0);
  return SlicedCRC32(SlicedCRC32(0, rest, 16), p, length);
}

bool CanFold() noexcept {
  static const bool can = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  }();
  return can;
}
#endif

}  // namespace

const std::array<std::uint32_t, 256>& CRC32Table() noexcept {
  return kTable;
}

std::uint32_t ChecksumCRC32(std::uint32_t start, const void* data, std::int32_t length) noexcept {
  if (data == nullptr || length <= 0) return start;
  const auto* p = static_cast<const unsigned char*>(data);
#if defined(__x86_64__) || defined(__i386__)
  if (length >= kFoldedMinimum && CanFold()) return FoldedCRC32(start, p, length);
#endif
  return SlicedCRC32(start, p, length);
}

std::uint32_t BufferCRC32(std::uint32_t start, const void* data, std::int32_t length) noexcept {
  return ChecksumCRC32(start, data, length);
}

}  // namespace krb
