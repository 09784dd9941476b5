#include "engine/crypto/cipher_square.h"

#include <cstring>

#include "engine/crypto/crypto_util.h"

namespace krb {

namespace {

// The S-box: inversion in GF(2^8), then the affine map b = A x + 0xB1 whose columns
// (images of the bits 0..7) are listed here.
constexpr std::uint8_t kAffineColumns[8] = {0x7F, 0xDA, 0xBC, 0x78, 0xF0, 0x60, 0xC0, 0x80};

struct SquareTables {
  std::uint8_t s[256], si[256];
  std::uint8_t mul2[256], mul3[256];
  SquareTables() {
    for (int x = 0; x < 256; ++x) {
      std::uint8_t inv = 0;
      if (x != 0)
        for (int y = 1; y < 256; ++y)
          if (GfMul(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0x1F5) == 1) {
            inv = static_cast<std::uint8_t>(y);
            break;
          }
      std::uint8_t v = 0xB1;
      for (int bit = 0; bit < 8; ++bit)
        if ((inv >> bit) & 1) v ^= kAffineColumns[bit];
      s[x] = v;
      si[v] = static_cast<std::uint8_t>(x);
      mul2[x] = GfMul(static_cast<std::uint8_t>(x), 2, 0x1F5);
      mul3[x] = GfMul(static_cast<std::uint8_t>(x), 3, 0x1F5);
    }
  }
};

const SquareTables& SquareT() {
  static const SquareTables tables;
  return tables;
}

// theta: each row times c(x) = 2 + x + x^2 + 3x^3 modulo x^4 + 1.
void Theta(std::uint8_t* a) {
  const SquareTables& t = SquareT();
  for (int i = 0; i < 4; ++i) {
    std::uint8_t* r = a + 4 * i;
    const std::uint8_t r0 = r[0], r1 = r[1], r2 = r[2], r3 = r[3];
    r[0] = t.mul2[r0] ^ t.mul3[r1] ^ r2 ^ r3;
    r[1] = r0 ^ t.mul2[r1] ^ t.mul3[r2] ^ r3;
    r[2] = r0 ^ r1 ^ t.mul2[r2] ^ t.mul3[r3];
    r[3] = t.mul3[r0] ^ r1 ^ r2 ^ t.mul2[r3];
  }
}

// theta has order 4, so its inverse is theta applied three times.
void ThetaInverse(std::uint8_t* a) {
  Theta(a);
  Theta(a);
  Theta(a);
}

// gamma (byte substitution) followed by pi (transposition).
void GammaPi(std::uint8_t* a, const std::uint8_t* box) {
  std::uint8_t b[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) b[4 * j + i] = box[a[4 * i + j]];
  std::memcpy(a, b, 16);
}

void AddKey(std::uint8_t* a, const std::uint8_t* k) {
  for (int i = 0; i < 16; ++i) a[i] ^= k[i];
}

}  // namespace

void TCipher_Square::ExpandKey(const std::uint8_t* key16, RoundKeys& enc, RoundKeys& dec) {
  std::uint8_t k[9][16];
  std::memcpy(k[0], key16, 16);
  std::uint8_t c = 1;
  for (int t = 1; t <= 8; ++t) {
    const std::uint8_t* p = k[t - 1];
    std::uint8_t* n = k[t];
    for (int j = 0; j < 4; ++j) n[j] = p[j] ^ p[12 + ((j + 1) & 3)];
    n[0] ^= c;
    for (int row = 1; row < 4; ++row)
      for (int j = 0; j < 4; ++j) n[4 * row + j] = p[4 * row + j] ^ n[4 * (row - 1) + j];
    c = SquareT().mul2[c];
  }
  for (int t = 0; t <= 8; ++t) {
    std::memcpy(enc[t], k[t], 16);
    if (t < 8) Theta(enc[t]);
  }
  for (int t = 0; t <= 8; ++t) std::memcpy(dec[t], enc[8 - t], 16);
  SecureWipe(k, sizeof k);
}

void TCipher_Square::EncipherWith(const std::uint8_t* keys, std::uint8_t* block) {
  auto enc = [keys](int t) { return keys + 16 * t; };
  const SquareTables& t = SquareT();
  AddKey(block, enc(0));
  for (int round = 1; round < 8; ++round) {
    GammaPi(block, t.s);
    Theta(block);
    AddKey(block, enc(round));
  }
  GammaPi(block, t.s);
  AddKey(block, enc(8));
}

void TCipher_Square::DecipherWith(const std::uint8_t* keys, std::uint8_t* block) {
  auto dec = [keys](int t) { return keys + 16 * t; };
  const SquareTables& t = SquareT();
  AddKey(block, dec(0));
  GammaPi(block, t.si);  // pi is its own inverse and commutes with gamma
  for (int round = 1; round < 8; ++round) {
    AddKey(block, dec(round));
    ThetaInverse(block);
    GammaPi(block, t.si);
  }
  AddKey(block, dec(8));
}

// The schedule area holds the nine enciphering, then the nine deciphering round keys as bytes.
const std::uint8_t* TCipher_Square::KnownAnswer() const {
  // Key and plaintext 000102..0F -> 7C3491D94994E70F0EC2E7A5CCB5A14F.
  static const std::uint8_t kData[32] = {0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,
                                         11,   12,   13,   14,   15,   0x7C, 0x34, 0x91, 0xD9, 0x49, 0x94,
                                         0xE7, 0x0F, 0x0E, 0xC2, 0xE7, 0xA5, 0xCC, 0xB5, 0xA1, 0x4F};
  return kData;
}

void TCipher_Square::Init(const void* key, std::int32_t size, const void* vector) {
  size = StartInit(size);
  std::vector<std::uint8_t> k = PaddedKey(key, size, 16);
  RoundKeys enc, dec;
  ExpandKey(k.data(), enc, dec);
  auto* bytes = reinterpret_cast<std::uint8_t*>(Schedule());
  std::memcpy(bytes, enc, sizeof enc);
  std::memcpy(bytes + sizeof enc, dec, sizeof dec);
  SecureWipe(enc, sizeof enc);
  SecureWipe(dec, sizeof dec);
  SecureWipe(k.data(), k.size());
  FinishInit(vector);
}

void TCipher_Square::EncipherBlock(std::uint8_t* block) {
  EncipherWith(reinterpret_cast<const std::uint8_t*>(Schedule()), block);
}

void TCipher_Square::DecipherBlock(std::uint8_t* block) {
  DecipherWith(reinterpret_cast<const std::uint8_t*>(Schedule()) + 144, block);
}

}  // namespace krb
