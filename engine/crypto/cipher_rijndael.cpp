#include "engine/crypto/cipher_rijndael.h"

#include "engine/crypto/crypto_util.h"

namespace krb {

namespace {

// Multiplication in the field of FIPS 197 section 4.2.
std::uint8_t GMul(std::uint8_t a, std::uint8_t b) { return GfMul(a, b, 0x11B); }

// The S-box of FIPS 197 section 5.1.1 (multiplicative inverse, then the affine map),
// and the combined round tables (column words, most significant byte = row 0).
struct RijndaelTables {
  std::uint8_t sbox[256];
  std::uint8_t inv_sbox[256];
  std::uint32_t te[4][256];
  std::uint32_t td[4][256];

  RijndaelTables() {
    for (int x = 0; x < 256; ++x) {
      std::uint8_t inv = 0;
      if (x != 0)
        for (int y = 1; y < 256; ++y)
          if (GMul(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)) == 1) {
            inv = static_cast<std::uint8_t>(y);
            break;
          }
      std::uint8_t s = inv;
      for (int k = 1; k <= 4; ++k) s ^= static_cast<std::uint8_t>((inv << k) | (inv >> (8 - k)));
      s ^= 0x63;
      sbox[x] = s;
      inv_sbox[s] = static_cast<std::uint8_t>(x);
    }
    for (int x = 0; x < 256; ++x) {
      const std::uint8_t s = sbox[x];
      const std::uint32_t e = (std::uint32_t{GMul(s, 2)} << 24) | (std::uint32_t{s} << 16) | (std::uint32_t{s} << 8) |
                              std::uint32_t{GMul(s, 3)};
      const std::uint8_t i = inv_sbox[x];
      const std::uint32_t d = (std::uint32_t{GMul(i, 14)} << 24) | (std::uint32_t{GMul(i, 9)} << 16) |
                              (std::uint32_t{GMul(i, 13)} << 8) | std::uint32_t{GMul(i, 11)};
      for (int k = 0; k < 4; ++k) {
        te[k][x] = RotateRight32(e, static_cast<unsigned>(8 * k));
        td[k][x] = RotateRight32(d, static_cast<unsigned>(8 * k));
      }
    }
  }
};

const RijndaelTables& RijndaelT() {
  static const RijndaelTables tables;
  return tables;
}

std::uint32_t SubWord(const RijndaelTables& t, std::uint32_t w) {
  return (std::uint32_t{t.sbox[w >> 24]} << 24) | (std::uint32_t{t.sbox[(w >> 16) & 0xFF]} << 16) |
         (std::uint32_t{t.sbox[(w >> 8) & 0xFF]} << 8) | std::uint32_t{t.sbox[w & 0xFF]};
}

constexpr int kEncOffset = 0, kDecOffset = 60, kRoundsOffset = 120;

inline std::uint8_t B(std::uint32_t w, int n) { return static_cast<std::uint8_t>(w >> (24 - 8 * n)); }

}  // namespace

const std::uint8_t* TCipher_Rijndael::KnownAnswer() const {
  // FIPS 197 appendix C.1: key 000102..0F, plaintext 00112233..FF, then the cipher block.
  static const std::uint8_t kData[32] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa,
                                         0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b,
                                         0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
  return kData;
}

void TCipher_Rijndael::Init(const void* key, std::int32_t size, const void* vector) {
  size = StartInit(size);
  const RijndaelTables& t = RijndaelT();
  const int nk = size <= 16 ? 4 : size <= 24 ? 6 : 8;
  const int rounds = nk + 6;
  std::vector<std::uint8_t> k = PaddedKey(key, size, 32);
  std::uint32_t* ek = Schedule() + kEncOffset;
  std::uint32_t* dk = Schedule() + kDecOffset;
  const int words = 4 * (rounds + 1);
  for (int i = 0; i < nk; ++i) ek[i] = LoadBE32(k.data() + 4 * i);
  std::uint8_t rcon = 1;
  for (int i = nk; i < words; ++i) {
    std::uint32_t temp = ek[i - 1];
    if (i % nk == 0) {
      temp = SubWord(t, RotateLeft32(temp, 8)) ^ (std::uint32_t{rcon} << 24);
      rcon = GMul(rcon, 2);
    } else if (nk > 6 && i % nk == 4) {
      temp = SubWord(t, temp);
    }
    ek[i] = ek[i - nk] ^ temp;
  }
  // Deciphering keys for the equivalent inverse cipher: reversed, inner ones through InvMixColumns.
  for (int r = 0; r <= rounds; ++r)
    for (int c = 0; c < 4; ++c) {
      std::uint32_t w = ek[4 * (rounds - r) + c];
      if (r > 0 && r < rounds)
        w = t.td[0][t.sbox[B(w, 0)]] ^ t.td[1][t.sbox[B(w, 1)]] ^ t.td[2][t.sbox[B(w, 2)]] ^ t.td[3][t.sbox[B(w, 3)]];
      dk[4 * r + c] = w;
    }
  Schedule()[kRoundsOffset] = static_cast<std::uint32_t>(rounds);
  SecureWipe(k.data(), k.size());
  FinishInit(vector);
}

void TCipher_Rijndael::EncipherBlock(std::uint8_t* block) {
  const RijndaelTables& t = RijndaelT();
  const std::uint32_t* rk = Schedule() + kEncOffset;
  const int rounds = static_cast<int>(Schedule()[kRoundsOffset]);
  std::uint32_t s[4], n[4];
  for (int c = 0; c < 4; ++c) s[c] = LoadBE32(block + 4 * c) ^ rk[c];
  for (int r = 1; r < rounds; ++r) {
    rk += 4;
    for (int c = 0; c < 4; ++c)
      n[c] = t.te[0][B(s[c], 0)] ^ t.te[1][B(s[(c + 1) & 3], 1)] ^ t.te[2][B(s[(c + 2) & 3], 2)] ^
             t.te[3][B(s[(c + 3) & 3], 3)] ^ rk[c];
    for (int c = 0; c < 4; ++c) s[c] = n[c];
  }
  rk += 4;
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t w = (std::uint32_t{t.sbox[B(s[c], 0)]} << 24) | (std::uint32_t{t.sbox[B(s[(c + 1) & 3], 1)]} << 16) |
                            (std::uint32_t{t.sbox[B(s[(c + 2) & 3], 2)]} << 8) | std::uint32_t{t.sbox[B(s[(c + 3) & 3], 3)]};
    StoreBE32(block + 4 * c, w ^ rk[c]);
  }
}

void TCipher_Rijndael::DecipherBlock(std::uint8_t* block) {
  const RijndaelTables& t = RijndaelT();
  const std::uint32_t* rk = Schedule() + kDecOffset;
  const int rounds = static_cast<int>(Schedule()[kRoundsOffset]);
  std::uint32_t s[4], n[4];
  for (int c = 0; c < 4; ++c) s[c] = LoadBE32(block + 4 * c) ^ rk[c];
  for (int r = 1; r < rounds; ++r) {
    rk += 4;
    for (int c = 0; c < 4; ++c)
      n[c] = t.td[0][B(s[c], 0)] ^ t.td[1][B(s[(c + 3) & 3], 1)] ^ t.td[2][B(s[(c + 2) & 3], 2)] ^
             t.td[3][B(s[(c + 1) & 3], 3)] ^ rk[c];
    for (int c = 0; c < 4; ++c) s[c] = n[c];
  }
  rk += 4;
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t w = (std::uint32_t{t.inv_sbox[B(s[c], 0)]} << 24) |
                            (std::uint32_t{t.inv_sbox[B(s[(c + 3) & 3], 1)]} << 16) |
                            (std::uint32_t{t.inv_sbox[B(s[(c + 2) & 3], 2)]} << 8) |
                            std::uint32_t{t.inv_sbox[B(s[(c + 1) & 3], 3)]};
    StoreBE32(block + 4 * c, w ^ rk[c]);
  }
}

}  // namespace krb
