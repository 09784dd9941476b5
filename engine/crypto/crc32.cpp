#include "engine/crypto/crc32.h"

#include <cstddef>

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

}  // namespace

const std::array<std::uint32_t, 256>& CRC32Table() noexcept { return kTable; }

std::uint32_t ChecksumCRC32(std::uint32_t start, const void* data, std::int32_t length) noexcept {
  if (data == nullptr || length <= 0) return start;
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint32_t value = start;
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

std::uint32_t BufferCRC32(std::uint32_t start, const void* data, std::int32_t length) noexcept {
  return ChecksumCRC32(start, data, length);
}

}  // namespace krb
