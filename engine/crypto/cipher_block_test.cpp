// Published test vectors of the block ciphers, and the library's own key rules.
#include <string>

#include <gtest/gtest.h>

#include "engine/crypto/cipher_blowfish.h"
#include "engine/crypto/cipher_des.h"
#include "engine/crypto/cipher_rijndael.h"
#include "engine/crypto/cipher_square.h"
#include "engine/crypto/cipher_twofish.h"
#include "engine/crypto/hex_test_support.h"
#include "engine/crypto/string_format.h"

namespace krb {
namespace {

struct BlockVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Enciphers one block in ECB and deciphers it back.
void CheckVector(TCipher& c, const BlockVector& v) {
  const std::string key = Hex(v.key);
  c.SetMode(TCipherChainMode::chECB);
  c.Init(key.data(), static_cast<std::int32_t>(key.size()), nullptr);
  std::string block = Hex(v.plain);
  c.EncipherBuffer(block.data(), block.data(), static_cast<std::int32_t>(block.size()));
  EXPECT_EQ(ToHex(block), v.cipher) << c.ClassName() << " key " << v.key;
  c.DecipherBuffer(block.data(), block.data(), static_cast<std::int32_t>(block.size()));
  EXPECT_EQ(ToHex(block), std::string(EncodeStringFormat(Hex(v.plain), 1016))) << c.ClassName() << " key " << v.key;
}

TEST(Rijndael, Fips197) {
  const BlockVector vectors[] = {
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
       "8ea2b7ca516745bfeafc49904b496089"},
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
  };
  for (const BlockVector& v : vectors) {
    TCipher_Rijndael c;
    CheckVector(c, v);
  }
}

TEST(Rijndael, ShortKeysAreZeroPadded) {
  // 20 bytes -> a 24-byte key ending in four zero bytes (12 rounds); 5 bytes -> 16 bytes.
  for (auto [short_len, padded_len] : {std::pair{20, 24}, std::pair{5, 16}, std::pair{28, 32}}) {
    std::string key;
    for (int i = 0; i < short_len; ++i) key.push_back(static_cast<char>(0x40 + i));
    std::string padded = key + std::string(static_cast<std::size_t>(padded_len - short_len), '\0');
    TCipher_Rijndael a, b;
    a.SetMode(TCipherChainMode::chECB);
    b.SetMode(TCipherChainMode::chECB);
    a.Init(key.data(), short_len, nullptr);
    b.Init(padded.data(), padded_len, nullptr);
    std::string x(16, 'x'), y(16, 'x');
    a.EncipherBuffer(x.data(), x.data(), 16);
    b.EncipherBuffer(y.data(), y.data(), 16);
    EXPECT_EQ(x, y) << short_len;
  }
}

TEST(Blowfish, SchneierVectors) {
  const BlockVector vectors[] = {
      {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
      {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
      {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
      {"f0", "fedcba9876543210", "f9ad597c49db005e"},  // variable key length, 1 byte
  };
  for (const BlockVector& v : vectors) {
    TCipher_Blowfish c;
    CheckVector(c, v);
  }
}

TEST(BlockCiphers, ShortKeysEqualTheirZeroPaddedForm) {
  struct Case {
    const TCipherClass* cls;
    int short_len, padded_len;
  };
  const Case cases[] = {
      {CipherClassOf<TCipher_Twofish>(), 10, 16}, {CipherClassOf<TCipher_Twofish>(), 20, 24},
      {CipherClassOf<TCipher_Twofish>(), 25, 32}, {CipherClassOf<TCipher_Square>(), 7, 16},
      {CipherClassOf<TCipher_1DES>(), 5, 8},      {CipherClassOf<TCipher_3TDES>(), 17, 24},
  };
  for (const Case& c : cases) {
    std::string key;
    for (int i = 0; i < c.short_len; ++i) key.push_back(static_cast<char>(0x31 + 7 * i));
    const std::string padded = key + std::string(static_cast<std::size_t>(c.padded_len - c.short_len), '\0');
    auto a = c.cls->create("", nullptr), b = c.cls->create("", nullptr);
    std::string x(static_cast<std::size_t>(a->BlockSize()), 'x'), y = x;
    a->SetMode(TCipherChainMode::chECB);
    b->SetMode(TCipherChainMode::chECB);
    a->Init(key.data(), c.short_len, nullptr);
    b->Init(padded.data(), c.padded_len, nullptr);
    a->EncipherBuffer(x.data(), x.data(), static_cast<std::int32_t>(x.size()));
    b->EncipherBuffer(y.data(), y.data(), static_cast<std::int32_t>(y.size()));
    EXPECT_EQ(x, y) << c.cls->class_name << " " << c.short_len;
  }
}

TEST(Twofish, PaperVectors) {
  const BlockVector vectors[] = {
      {"00000000000000000000000000000000", "00000000000000000000000000000000", "9f589f5cf6122c32b6bfec2f2ae8c35a"},
      {"00000000000000000000000000000000", "9f589f5cf6122c32b6bfec2f2ae8c35a", "d491db16e7b1c39e86cb086b789f5419"},
      {"9f589f5cf6122c32b6bfec2f2ae8c35a", "d491db16e7b1c39e86cb086b789f5419", "019f9809de1711858faac3a3ba20fbc3"},
      {"0123456789abcdeffedcba98765432100011223344556677", "00000000000000000000000000000000",
       "cfd1d2e5a9be9cdf501f13b892bd2248"},
      {"0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff", "00000000000000000000000000000000",
       "37527be0052334b89f0cfccae87cfa20"},
  };
  for (const BlockVector& v : vectors) {
    TCipher_Twofish c;
    CheckVector(c, v);
  }
}

TEST(Square, ReferenceAndValidationVectors) {
  const BlockVector vectors[] = {
      {"000102030405060708090a0b0c0d0e0f", "000102030405060708090a0b0c0d0e0f", "7c3491d94994e70f0ec2e7a5ccb5a14f"},
      {"80000000000000000000000000000000", "00000000000000000000000000000000", "05f8aafdefb4f5f9c751e5b36c8a37d8"},
      {"40000000000000000000000000000000", "00000000000000000000000000000000", "60affc9b2312b1397177251cc9296391"},
  };
  for (const BlockVector& v : vectors) {
    TCipher_Square c;
    CheckVector(c, v);
  }
}

TEST(DES, PublishedVectors) {
  const BlockVector vectors[] = {
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},  // "Now is t"
      {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},  // NIST variable plaintext
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},  // NIST variable key
  };
  for (const BlockVector& v : vectors) {
    TCipher_1DES c;
    CheckVector(c, v);
  }
}

TEST(DES, TripleDesSp800_67Example) {
  // Three keys, "The qufck brown fox jump" in ECB.
  const BlockVector v{"0123456789abcdef23456789abcdef01456789abcdef0123",
                      "5468652071756663 6b2062726f776e20 666f78206a756d70",
                      "a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900"};
  TCipher_3DES c;
  CheckVector(c, v);
}

std::string EcbEncipher(TCipher& c, const std::string& key, std::string data) {
  c.SetMode(TCipherChainMode::chECB);
  c.Init(key.data(), static_cast<std::int32_t>(key.size()), nullptr);
  c.EncipherBuffer(data.data(), data.data(), static_cast<std::int32_t>(data.size()));
  return data;
}

TEST(DES, MultipleDesKeyRules) {
  const std::string k1 = Hex("0123456789abcdef"), k2 = Hex("fedcba9876543210"), k3 = Hex("89abcdef01234567");
  const std::string plain = Hex("0011223344556677");
  TCipher_1DES single;
  TCipher_2DES two;
  EXPECT_EQ(EcbEncipher(two, k1 + k1, plain), EcbEncipher(single, k1, plain));  // E(D(E)) with K1 = K2
  // Two-key triple DES equals three-key with K3 = K1; a 16-byte key gives the three-key class a zero K3.
  TCipher_3DES three;
  EXPECT_EQ(EcbEncipher(two, k1 + k2, plain), EcbEncipher(three, k1 + k2 + k1, plain));
  TCipher_3DES three_short, three_zero;
  EXPECT_EQ(EcbEncipher(three_short, k1 + k2, plain), EcbEncipher(three_zero, k1 + k2 + std::string(8, '\0'), plain));
  EXPECT_NE(EcbEncipher(three_short, k1 + k2, plain), EcbEncipher(three, k1 + k2 + k1, plain));
  // Parity bits are ignored.
  std::string k1_flipped = k1;
  for (char& c : k1_flipped) c = static_cast<char>(c ^ 1);
  EXPECT_EQ(EcbEncipher(single, k1_flipped, plain), EcbEncipher(single, k1, plain));
  (void)k3;
}

TEST(DES, WideBlockVariantsRoundTripAndMix) {
  const std::string key = Hex("0123456789abcdeffedcba987654321089abcdef01234567");
  std::string block;
  for (int i = 0; i < 24; ++i) block.push_back(static_cast<char>(i * 11 + 1));

  TCipher_2DDES dd2;
  TCipher_3DDES dd3;
  TCipher_3TDES td3;
  for (TCipher* c : std::initializer_list<TCipher*>{&dd2, &dd3, &td3}) {
    const std::string plain = block.substr(0, static_cast<std::size_t>(c->BlockSize()));
    const std::string enc = EcbEncipher(*c, key, plain);
    std::string dec = enc;
    c->DecipherBuffer(dec.data(), dec.data(), static_cast<std::int32_t>(dec.size()));
    EXPECT_EQ(dec, plain) << c->ClassName();
    // Changing the first part changes the second: the layers exchange bytes 4..7 and 8..11.
    std::string changed = plain;
    changed[0] ^= 1;
    const std::string enc2 = EcbEncipher(*c, key, changed);
    EXPECT_NE(enc2.substr(8, 8), enc.substr(8, 8)) << c->ClassName();
  }

  // 3TDES: bytes 16..23 are triple DES on their own.
  const std::string enc = EcbEncipher(td3, key, block);
  std::string changed = block;
  changed[20] ^= 0x40;
  const std::string enc2 = EcbEncipher(td3, key, changed);
  EXPECT_EQ(enc2.substr(0, 16), enc.substr(0, 16));
  EXPECT_NE(enc2.substr(16), enc.substr(16));
  TCipher_3DES plain3;
  EXPECT_EQ(EcbEncipher(plain3, key, block.substr(16)), enc.substr(16));
}

}  // namespace
}  // namespace krb
