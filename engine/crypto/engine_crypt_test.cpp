#include "engine/crypto/engine_crypt.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "engine/crypto/cipher.h"
#include "engine/crypto/cipher_des.h"
#include "engine/crypto/cipher_rijndael.h"
#include "engine/base/krb_exception.h"
#include "engine/crypto/hash.h"
#include "engine/crypto/hash_ripemd.h"

namespace krb {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Page(std::size_t size) {
  Bytes page(size);
  for (std::size_t i = 0; i < size; ++i) page[i] = static_cast<std::uint8_t>(i * 31 + i / 7);
  return page;
}

TKRBCryptoInfo WithPassword(std::uint8_t algorithm, std::uint8_t mode, std::string password = "Huehnerstall") {
  TKRBCryptoInfo info;
  info.CryptoAlgorithm = algorithm;
  info.CryptoMode = mode;
  info.Password = std::move(password);
  return info;
}

TKRBCryptoInfo WithKey(std::uint8_t algorithm, std::uint8_t mode, std::uint16_t key_length = 56) {
  TKRBCryptoInfo info;
  info.CryptoAlgorithm = algorithm;
  info.CryptoMode = mode;
  for (std::size_t i = 0; i < info.Key.size(); ++i) info.Key[i] = static_cast<std::uint8_t>(0xA0 + i);
  info.KeyLength = key_length;
  return info;
}

Bytes Encrypted(const TKRBCryptoInfo& info, Bytes data) {
  EncryptBuffer(info, data.data(), static_cast<std::int32_t>(data.size()));
  return data;
}

Bytes Decrypted(const TKRBCryptoInfo& info, Bytes data) {
  DecryptBuffer(info, data.data(), static_cast<std::int32_t>(data.size()));
  return data;
}

std::string Digest(const THashClass* hash_class, const std::string& text) {
  auto hash = hash_class->create(nullptr);
  hash->Reset();
  hash->Update(text.data(), static_cast<std::int32_t>(text.size()));
  hash->Finish();
  return hash->Digest();
}

TEST(EngineCryptTest, EveryAlgorithmAndModeRoundTrips) {
  // A whole page, and a 40-byte slice whose end is not a whole block.
  for (std::size_t size : {std::size_t{4096}, std::size_t{40}}) {
    Bytes plain = Page(size);
    for (std::uint8_t algorithm = 1; algorithm <= 12; ++algorithm) {
      for (std::uint8_t mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE("algorithm " + std::to_string(algorithm) + " mode " + std::to_string(mode) + " size " +
                     std::to_string(size));
        for (const TKRBCryptoInfo& info : {WithPassword(algorithm, mode), WithKey(algorithm, mode)}) {
          Bytes coded = Encrypted(info, plain);
          EXPECT_NE(coded, plain);
          EXPECT_EQ(Decrypted(info, coded), plain);
          // Every call starts afresh: the same buffer gives the same ciphertext.
          EXPECT_EQ(Encrypted(info, plain), coded);
        }
        TKRBCryptoInfo with_vector = WithPassword(algorithm, mode);
        with_vector.UseInitVector = true;
        std::iota(with_vector.InitVector.begin(), with_vector.InitVector.end(), std::uint8_t{1});
        Bytes coded = Encrypted(with_vector, plain);
        // ECB ignores the start vector on whole blocks.
        if (mode != 4) {
          EXPECT_NE(coded, Encrypted(WithPassword(algorithm, mode), plain));
        }
        EXPECT_EQ(Decrypted(with_vector, coded), plain);
      }
    }
  }
}

TEST(EngineCryptTest, NoEncryptionLeavesDataUnchanged) {
  Bytes plain = Page(100);
  TKRBCryptoInfo none = WithPassword(0, 9);  // the mode is not looked at
  EXPECT_EQ(Encrypted(none, plain), plain);
  EXPECT_EQ(Decrypted(none, plain), plain);
}

TEST(EngineCryptTest, UnknownAlgorithmOrModeRaisesWithTheSitesCode) {
  struct Case {
    std::uint8_t algorithm, mode;
    bool encrypt;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {13, 0, true, 10699, "Error - unknown crypto algorithm = 13 - Native error: 10699"},
      {255, 0, false, 10700, "Error - unknown crypto algorithm = 255 - Native error: 10700"},
      {1, 5, true, 10701, "Error - unknown crypto mode = 5 - Native error: 10701"},
      {12, 200, false, 10702, "Error - unknown crypto mode = 200 - Native error: 10702"},
  };
  for (const Case& c : cases) {
    for (std::int32_t size : {64, 0}) {
      Bytes data = Page(64);
      TKRBCryptoInfo info = WithPassword(c.algorithm, c.mode, "Passwort123");
      try {
        if (c.encrypt) {
          EncryptBuffer(info, data.data(), size);
        } else {
          DecryptBuffer(info, data.data(), size);
        }
        ADD_FAILURE() << "no error for " << c.message;
      } catch (const EKRBException& e) {
        EXPECT_EQ(e.NativeError(), c.code);
        EXPECT_EQ(e.Message(), c.message);
        EXPECT_EQ(e.Message().find("Passwort123"), std::string::npos);
      }
      EXPECT_EQ(data, Page(64));
    }
  }
}

TEST(EngineCryptTest, EmptyKeyIsRefused) {
  Bytes data = Page(32);
  TKRBCryptoInfo info = WithKey(1, 1, 0);
  for (auto [code, coding] : {std::pair<int, void (*)(const TKRBCryptoInfo&, void*, std::int32_t)>{11790, EncryptBuffer},
                               {11791, DecryptBuffer}}) {
    try {
      coding(info, data.data(), 32);
      ADD_FAILURE() << code;
    } catch (const EKRBException& e) {
      EXPECT_EQ(e.NativeError(), code);
    }
  }
  EXPECT_EQ(data, Page(32));
}

TEST(EngineCryptTest, KeysComeFromThePasswordHashOrTheKeyBytes) {
  Bytes plain = Page(64);
  Bytes ff(16, 0xFF);
  // DES with a password: the first 8 bytes of the RIPEMD-256 digest.
  std::string digest = Digest(HashClassOf<THash_RipeMD256>(), "Huehnerstall");
  TCipher_1DES des;
  des.SetMode(TCipherChainMode::chCTS);
  des.Init(digest.data(), 8, ff.data());
  Bytes expected = plain;
  des.EncipherBuffer(expected.data(), expected.data(), 64);
  EXPECT_EQ(Encrypted(WithPassword(7, 0), plain), expected);

  // 128-bit Rijndael with a password: the RIPEMD-128 digest.
  std::string digest128 = Digest(HashClassOf<THash_RipeMD128>(), "Huehnerstall");
  TCipher_Rijndael aes;
  aes.SetMode(TCipherChainMode::chCBC);
  aes.Init(digest128.data(), 16, ff.data());
  expected = plain;
  aes.EncipherBuffer(expected.data(), expected.data(), 64);
  EXPECT_EQ(Encrypted(WithPassword(1, 1), plain), expected);

  // A key length beyond the cipher's maximum (and beyond the key bytes) is cut.
  EXPECT_EQ(Encrypted(WithKey(3, 0, 60), plain), Encrypted(WithKey(3, 0, 56), plain));
  EXPECT_EQ(Encrypted(WithKey(2, 0, 60), plain), Encrypted(WithKey(2, 0, 32), plain));
  EXPECT_NE(Encrypted(WithKey(2, 0, 31), plain), Encrypted(WithKey(2, 0, 32), plain));
}

TEST(EngineCryptTest, StartVectorAndModes) {
  Bytes plain(48, 0x11);
  // Without the init-vector flag the chain starts from a block of 0xFF bytes.
  TKRBCryptoInfo ff_vector = WithPassword(2, 1);
  ff_vector.UseInitVector = true;
  ff_vector.InitVector.fill(0xFF);
  EXPECT_EQ(Encrypted(ff_vector, plain), Encrypted(WithPassword(2, 1), plain));
  // Mode 4 is ECB: equal blocks give equal cipher blocks.
  Bytes ecb = Encrypted(WithPassword(2, 4), plain);
  EXPECT_TRUE(std::equal(ecb.begin(), ecb.begin() + 16, ecb.begin() + 16));
  Bytes cbc = Encrypted(WithPassword(2, 1), plain);
  EXPECT_FALSE(std::equal(cbc.begin(), cbc.begin() + 16, cbc.begin() + 16));
}

TEST(EngineCryptTest, SlicesDecipherOnlyWithTheirOwnBoundaries) {
  TKRBCryptoInfo info = WithPassword(5, 0);
  Bytes page = Page(4096);
  Bytes coded = page;
  EncryptBuffer(info, coded.data() + 100, 40);
  Bytes same = coded;
  DecryptBuffer(info, same.data() + 100, 40);
  EXPECT_EQ(same, page);
  Bytes other = coded;
  DecryptBuffer(info, other.data() + 96, 44);
  EXPECT_NE(other, page);
}

TEST(EngineCryptTest, RandomBytesAndKeyTextComeFresh) {
  Bytes a(56), b(56);
  FillRandomBytes(a.data(), 56);
  FillRandomBytes(b.data(), 56);
  EXPECT_NE(a, b);
  FillRandomBytes(nullptr, 10);
  FillRandomBytes(a.data(), 0);
  std::string text = RandomKeyText(1000);
  ASSERT_EQ(text.size(), 1000u);
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_NE(text, RandomKeyText(1000));
  EXPECT_TRUE(RandomKeyText(0).empty());
}

TEST(EngineCryptTest, CryptoInfoCopiesAndWipes) {
  TKRBCryptoInfo info = WithPassword(3, 0, "geheim");
  TKRBCryptoInfo copy = info;
  EXPECT_EQ(copy.Password, "geheim");
  copy = WithKey(1, 1);
  EXPECT_TRUE(copy.Password.empty());
  EXPECT_EQ(copy.KeyLength, 56);
  info.Wipe();
  EXPECT_TRUE(info.Password.empty());
  EXPECT_EQ(info.CryptoAlgorithm, 0);
  EXPECT_EQ(info.Key, decltype(info.Key){});
}

}  // namespace
}  // namespace krb
