#include "engine/crypto/cipher_des.h"

#include <cstring>

#include "engine/crypto/crypto_util.h"

namespace krb {

namespace {

// Tables of FIPS 46-3. Bit positions count from 1 = most significant bit.
constexpr int kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr int kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr int kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                          35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                          46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr int kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr int kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr std::uint8_t kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// out bit i (1-based from the top of an n-bit result) = in bit table[i-1] of an m-bit input.
std::uint64_t Permute(std::uint64_t in, int in_bits, const int* table, int n) {
  std::uint64_t out = 0;
  for (int i = 0; i < n; ++i) out = (out << 1) | ((in >> (in_bits - table[i])) & 1);
  return out;
}

// The initial and final permutations as byte-indexed tables, and the combined S-box and
// P permutation of each of the eight boxes.
struct DesTables {
  std::uint64_t ip[8][256];
  std::uint64_t fp[8][256];
  std::uint32_t sp[8][64];

  DesTables() {
    int inverse[64];
    for (int i = 0; i < 64; ++i) inverse[kIP[i] - 1] = i + 1;
    for (int byte = 0; byte < 8; ++byte)
      for (int v = 0; v < 256; ++v) {
        const std::uint64_t in = std::uint64_t(v) << (56 - 8 * byte);
        ip[byte][v] = Permute(in, 64, kIP, 64);
        fp[byte][v] = Permute(in, 64, inverse, 64);
      }
    for (int box = 0; box < 8; ++box)
      for (int v = 0; v < 64; ++v) {
        const int row = ((v >> 4) & 2) | (v & 1);
        const int col = (v >> 1) & 0xF;
        const std::uint32_t placed = std::uint32_t{kS[box][row][col]} << (28 - 4 * box);
        sp[box][v] = static_cast<std::uint32_t>(Permute(placed, 32, kP, 32));
      }
  }
};

const DesTables& DesT() {
  static const DesTables tables;
  return tables;
}

std::uint64_t ApplyByteTable(const std::uint64_t (&table)[8][256], std::uint64_t x) {
  std::uint64_t out = 0;
  for (int byte = 0; byte < 8; ++byte) out |= table[byte][(x >> (56 - 8 * byte)) & 0xFF];
  return out;
}

}  // namespace

const std::uint8_t* TCipher_1DES::KnownAnswer() const {
  // Key 133457799BBCDFF1, plaintext 0123456789ABCDEF, cipher block 85E813540F0AB405.
  static const std::uint8_t kData[32] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1, 0x01, 0x23, 0x45,
                                         0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A,
                                         0xB4, 0x05};
  return kData;
}

void TCipher_1DES::MakeDesSchedule(int n, const std::uint8_t* key8, bool decipher) {
  std::uint64_t key = 0;
  for (int i = 0; i < 8; ++i) key = (key << 8) | key8[i];
  const std::uint64_t cd = Permute(key, 64, kPC1, 56);
  std::uint32_t c = static_cast<std::uint32_t>(cd >> 28) & 0x0FFFFFFF;
  std::uint32_t d = static_cast<std::uint32_t>(cd) & 0x0FFFFFFF;
  std::uint32_t* out = Schedule() + 32 * n;
  for (int round = 0; round < 16; ++round) {
    for (int s = 0; s < kShifts[round]; ++s) {
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    const std::uint64_t k48 = Permute((std::uint64_t{c} << 28) | d, 56, kPC2, 48);
    // Eight 6-bit groups, four per word, group 0 in the top byte of the first word.
    std::uint32_t w0 = 0, w1 = 0;
    for (int g = 0; g < 4; ++g) {
      w0 = (w0 << 8) | static_cast<std::uint32_t>((k48 >> (42 - 6 * g)) & 0x3F);
      w1 = (w1 << 8) | static_cast<std::uint32_t>((k48 >> (42 - 6 * (g + 4))) & 0x3F);
    }
    const int slot = decipher ? 15 - round : round;
    out[2 * slot] = w0;
    out[2 * slot + 1] = w1;
  }
}

void TCipher_1DES::DesPass(int n, std::uint8_t* p) const {
  const DesTables& t = DesT();
  const std::uint32_t* k = DesSchedule(n);
  std::uint64_t x = 0;
  for (int i = 0; i < 8; ++i) x = (x << 8) | p[i];
  x = ApplyByteTable(t.ip, x);
  std::uint32_t l = static_cast<std::uint32_t>(x >> 32), r = static_cast<std::uint32_t>(x);
  for (int round = 0; round < 16; ++round) {
    const std::uint32_t k0 = k[2 * round], k1 = k[2 * round + 1];
    std::uint32_t f = 0;
    for (int g = 0; g < 8; ++g) {
      const std::uint32_t e = RotateLeft32(r, static_cast<unsigned>(5 + 4 * g)) & 0x3F;
      const std::uint32_t kg = ((g < 4 ? k0 : k1) >> (24 - 8 * (g & 3))) & 0x3F;
      f |= t.sp[g][e ^ kg];
    }
    const std::uint32_t next = l ^ f;
    l = r;
    r = next;
  }
  x = ApplyByteTable(t.fp, (std::uint64_t{r} << 32) | l);
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<std::uint8_t>(x);
    x >>= 8;
  }
}

void TCipher_1DES::Layers(std::uint8_t* block, int parts, const int schedules[3]) const {
  for (int layer = 0; layer < 3; ++layer) {
    if (layer > 0 && parts > 1) {
      std::uint8_t tmp[4];
      std::memcpy(tmp, block + 4, 4);
      std::memcpy(block + 4, block + 8, 4);
      std::memcpy(block + 8, tmp, 4);
    }
    for (int part = 0; part < parts; ++part) DesPass(schedules[layer], block + 8 * part);
  }
}

void TCipher_1DES::Init(const void* key, std::int32_t size, const void* vector) {
  size = StartInit(size);
  std::vector<std::uint8_t> k = PaddedKey(key, size, 8);
  MakeDesSchedule(0, k.data(), false);
  MakeDesSchedule(1, k.data(), true);
  SecureWipe(k.data(), k.size());
  FinishInit(vector);
}

void TCipher_1DES::EncipherBlock(std::uint8_t* block) { DesPass(0, block); }
void TCipher_1DES::DecipherBlock(std::uint8_t* block) { DesPass(1, block); }

// Schedules: 0 E_K1, 1 D_K2, 2 D_K1, 3 E_K2.
void TCipher_2DES::Init(const void* key, std::int32_t size, const void* vector) {
  size = StartInit(size);
  std::vector<std::uint8_t> k = PaddedKey(key, size, 16);
  MakeDesSchedule(0, k.data(), false);
  MakeDesSchedule(1, k.data() + 8, true);
  MakeDesSchedule(2, k.data(), true);
  MakeDesSchedule(3, k.data() + 8, false);
  SecureWipe(k.data(), k.size());
  FinishInit(vector);
}

namespace {
constexpr int kTwoKeyEncipher[3] = {0, 1, 0};
constexpr int kTwoKeyDecipher[3] = {2, 3, 2};
constexpr int kThreeKeyEncipher[3] = {0, 1, 2};
constexpr int kThreeKeyDecipher[3] = {3, 4, 5};
}  // namespace

void TCipher_2DES::EncipherBlock(std::uint8_t* block) { Layers(block, 1, kTwoKeyEncipher); }
void TCipher_2DES::DecipherBlock(std::uint8_t* block) { Layers(block, 1, kTwoKeyDecipher); }
void TCipher_2DDES::EncipherBlock(std::uint8_t* block) { Layers(block, 2, kTwoKeyEncipher); }
void TCipher_2DDES::DecipherBlock(std::uint8_t* block) { Layers(block, 2, kTwoKeyDecipher); }

// Schedules: 0 E_K1, 1 D_K2, 2 E_K3, 3 D_K3, 4 E_K2, 5 D_K1.
void TCipher_3DES::Init(const void* key, std::int32_t size, const void* vector) {
  size = StartInit(size);
  std::vector<std::uint8_t> k = PaddedKey(key, size, 24);
  MakeDesSchedule(0, k.data(), false);
  MakeDesSchedule(1, k.data() + 8, true);
  MakeDesSchedule(2, k.data() + 16, false);
  MakeDesSchedule(3, k.data() + 16, true);
  MakeDesSchedule(4, k.data() + 8, false);
  MakeDesSchedule(5, k.data(), true);
  SecureWipe(k.data(), k.size());
  FinishInit(vector);
}

void TCipher_3DES::EncipherBlock(std::uint8_t* block) { Layers(block, 1, kThreeKeyEncipher); }
void TCipher_3DES::DecipherBlock(std::uint8_t* block) { Layers(block, 1, kThreeKeyDecipher); }
void TCipher_3DDES::EncipherBlock(std::uint8_t* block) { Layers(block, 2, kThreeKeyEncipher); }
void TCipher_3DDES::DecipherBlock(std::uint8_t* block) { Layers(block, 2, kThreeKeyDecipher); }
void TCipher_3TDES::EncipherBlock(std::uint8_t* block) { Layers(block, 3, kThreeKeyEncipher); }
void TCipher_3TDES::DecipherBlock(std::uint8_t* block) { Layers(block, 3, kThreeKeyDecipher); }

}  // namespace krb
