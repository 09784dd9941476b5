#include "engine/crypto/cipher_twofish.h"

#include "engine/crypto/crypto_util.h"

namespace krb {

namespace {

// The 4-bit tables t0..t3 of the permutations q0 and q1 (Twofish paper, section 4.3.5).
constexpr std::uint8_t kQ0T[4][16] = {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
                                      {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
                                      {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
                                      {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}};
constexpr std::uint8_t kQ1T[4][16] = {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
                                      {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
                                      {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
                                      {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}};

constexpr std::uint8_t kMDS[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B}, {0x5B, 0xEF, 0xEF, 0x01}, {0xEF, 0x5B, 0x01, 0xEF}, {0xEF, 0x01, 0xEF, 0x5B}};
constexpr std::uint8_t kRS[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                                    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                                    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                                    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

std::uint8_t Ror4(std::uint8_t x) { return static_cast<std::uint8_t>(((x >> 1) | (x << 3)) & 0xF); }

std::uint8_t QPermute(const std::uint8_t (&t)[4][16], std::uint8_t x) {
  std::uint8_t a = x >> 4, b = x & 0xF;
  std::uint8_t a1 = a ^ b, b1 = static_cast<std::uint8_t>((a ^ Ror4(b) ^ (a << 3)) & 0xF);
  a = t[0][a1];
  b = t[1][b1];
  a1 = a ^ b;
  b1 = static_cast<std::uint8_t>((a ^ Ror4(b) ^ (a << 3)) & 0xF);
  a = t[2][a1];
  b = t[3][b1];
  return static_cast<std::uint8_t>((b << 4) | a);
}

struct QTables {
  std::uint8_t q0[256], q1[256];
  QTables() {
    for (int i = 0; i < 256; ++i) {
      q0[i] = QPermute(kQ0T, static_cast<std::uint8_t>(i));
      q1[i] = QPermute(kQ1T, static_cast<std::uint8_t>(i));
    }
  }
};

const QTables& Q() {
  static const QTables tables;
  return tables;
}

// MDS column `col` times byte y, as a little-endian word.
std::uint32_t MdsColumn(int col, std::uint8_t y) {
  std::uint32_t z = 0;
  for (int row = 0; row < 4; ++row) z |= std::uint32_t{GfMul(kMDS[row][col], y, 0x169)} << (8 * row);
  return z;
}

// The q chain of byte position i through the k key words l[0..k-1] (bytes little-endian).
std::uint8_t QChain(int i, std::uint8_t y, const std::uint32_t* l, int k) {
  const QTables& q = Q();
  auto kb = [&](int word, int byte) { return static_cast<std::uint8_t>(l[word] >> (8 * byte)); };
  static constexpr bool kStage4[4] = {true, false, false, true};   // q1, q0, q0, q1
  static constexpr bool kStage3[4] = {true, true, false, false};   // q1, q1, q0, q0
  static constexpr bool kStage2[4] = {false, true, false, true};   // q0, q1, q0, q1
  static constexpr bool kStage1[4] = {false, false, true, true};   // q0, q0, q1, q1
  static constexpr bool kStage0[4] = {true, false, true, false};   // q1, q0, q1, q0
  if (k == 4) y = static_cast<std::uint8_t>((kStage4[i] ? q.q1[y] : q.q0[y]) ^ kb(3, i));
  if (k >= 3) y = static_cast<std::uint8_t>((kStage3[i] ? q.q1[y] : q.q0[y]) ^ kb(2, i));
  y = static_cast<std::uint8_t>((kStage2[i] ? q.q1[y] : q.q0[y]) ^ kb(1, i));
  y = static_cast<std::uint8_t>((kStage1[i] ? q.q1[y] : q.q0[y]) ^ kb(0, i));
  return kStage0[i] ? q.q1[y] : q.q0[y];
}

std::uint32_t H(std::uint32_t x, const std::uint32_t* l, int k) {
  std::uint32_t z = 0;
  for (int i = 0; i < 4; ++i) z ^= MdsColumn(i, QChain(i, static_cast<std::uint8_t>(x >> (8 * i)), l, k));
  return z;
}

constexpr int kTables = 40;

}  // namespace

const std::uint8_t* TCipher_Twofish::KnownAnswer() const {
  // 128-bit zero key, zero block -> 9F589F5CF6122C32B6BFEC2F2AE8C35A.
  static const std::uint8_t kData[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0x9F, 0x58, 0x9F, 0x5C, 0xF6, 0x12, 0x2C, 0x32,
                                         0xB6, 0xBF, 0xEC, 0x2F, 0x2A, 0xE8, 0xC3, 0x5A};
  return kData;
}

void TCipher_Twofish::Init(const void* key, std::int32_t size, const void* vector) {
  size = StartInit(size);
  const int bytes = size <= 16 ? 16 : size <= 24 ? 24 : 32;
  const int k = bytes / 8;
  std::vector<std::uint8_t> padded = PaddedKey(key, size, static_cast<std::size_t>(bytes));
  std::uint32_t me[4] = {}, mo[4] = {}, s[4] = {};
  for (int i = 0; i < k; ++i) {
    me[i] = LoadLE32(padded.data() + 8 * i);
    mo[i] = LoadLE32(padded.data() + 8 * i + 4);
    std::uint32_t w = 0;
    for (int row = 0; row < 4; ++row) {
      std::uint8_t acc = 0;
      for (int col = 0; col < 8; ++col) acc ^= GfMul(kRS[row][col], padded[8 * i + col], 0x14D);
      w |= std::uint32_t{acc} << (8 * row);
    }
    s[k - 1 - i] = w;  // S is used in reverse order
  }
  std::uint32_t* sched = Schedule();
  constexpr std::uint32_t kRho = 0x01010101;
  for (std::uint32_t i = 0; i < 20; ++i) {
    const std::uint32_t a = H(2 * i * kRho, me, k);
    const std::uint32_t b = RotateLeft32(H((2 * i + 1) * kRho, mo, k), 8);
    sched[2 * i] = a + b;
    sched[2 * i + 1] = RotateLeft32(a + 2 * b, 9);
  }
  for (int i = 0; i < 4; ++i)
    for (int x = 0; x < 256; ++x)
      sched[kTables + 256 * i + x] = MdsColumn(i, QChain(i, static_cast<std::uint8_t>(x), s, k));
  SecureWipe(padded.data(), padded.size());
  SecureWipe(me, sizeof me);
  SecureWipe(mo, sizeof mo);
  SecureWipe(s, sizeof s);
  FinishInit(vector);
}

std::uint32_t TCipher_Twofish::G(std::uint32_t x) const {
  const std::uint32_t* t = Schedule() + kTables;
  return t[x & 0xFF] ^ t[256 + ((x >> 8) & 0xFF)] ^ t[512 + ((x >> 16) & 0xFF)] ^ t[768 + (x >> 24)];
}

void TCipher_Twofish::EncipherBlock(std::uint8_t* block) {
  const std::uint32_t* k = Schedule();
  std::uint32_t r[4];
  for (int i = 0; i < 4; ++i) r[i] = LoadLE32(block + 4 * i) ^ k[i];
  for (int round = 0; round < 16; ++round) {
    const std::uint32_t t0 = G(r[0]);
    const std::uint32_t t1 = G(RotateLeft32(r[1], 8));
    const std::uint32_t f0 = t0 + t1 + k[2 * round + 8];
    const std::uint32_t f1 = t0 + 2 * t1 + k[2 * round + 9];
    const std::uint32_t n2 = RotateRight32(r[2] ^ f0, 1);
    const std::uint32_t n3 = RotateLeft32(r[3], 1) ^ f1;
    r[2] = r[0];
    r[3] = r[1];
    r[0] = n2;
    r[1] = n3;
  }
  for (int i = 0; i < 4; ++i) StoreLE32(block + 4 * i, r[(i + 2) & 3] ^ k[i + 4]);
}

void TCipher_Twofish::DecipherBlock(std::uint8_t* block) {
  const std::uint32_t* k = Schedule();
  std::uint32_t r[4];
  for (int i = 0; i < 4; ++i) r[(i + 2) & 3] = LoadLE32(block + 4 * i) ^ k[i + 4];
  for (int round = 15; round >= 0; --round) {
    // Undo the swap, then the round.
    const std::uint32_t n2 = r[0], n3 = r[1];
    r[0] = r[2];
    r[1] = r[3];
    const std::uint32_t t0 = G(r[0]);
    const std::uint32_t t1 = G(RotateLeft32(r[1], 8));
    const std::uint32_t f0 = t0 + t1 + k[2 * round + 8];
    const std::uint32_t f1 = t0 + 2 * t1 + k[2 * round + 9];
    r[2] = RotateLeft32(n2, 1) ^ f0;
    r[3] = RotateRight32(n3 ^ f1, 1);
  }
  for (int i = 0; i < 4; ++i) StoreLE32(block + 4 * i, r[i] ^ k[i]);
}

}  // namespace krb
