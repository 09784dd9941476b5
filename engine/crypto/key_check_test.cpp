#include "engine/crypto/key_check.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/crypto/cipher.h"
#include "engine/crypto/crc32.h"
#include "engine/base/krb_exception.h"
#include "engine/crypto/crypto_util.h"

namespace krb {
namespace {

TKRBCryptoInfo Info(std::uint8_t algorithm, std::uint8_t mode, std::string password) {
  TKRBCryptoInfo info;
  info.CryptoAlgorithm = algorithm;
  info.CryptoMode = mode;
  info.Password = std::move(password);
  return info;
}

TEST(KeyCheckTest, UnencryptedBlockIsZeroAndAlwaysOpens) {
  TKRBKeyCheckBlock block;
  block.fill(0x5A);
  BuildKeyCheckBlock(Info(0, 3, "egal"), block);
  EXPECT_EQ(block, TKRBKeyCheckBlock{});
  TKRBKeyCheckBlock any;
  any.fill(0x77);
  EXPECT_TRUE(VerifyKeyCheckBlock(any, Info(0, 0, "")));
}

TEST(KeyCheckTest, RightKeyOpensAndWrongOnesDoNot) {
  for (std::uint8_t algorithm = 1; algorithm <= 12; ++algorithm) {
    for (std::uint8_t mode = 0; mode <= 4; ++mode) {
      SCOPED_TRACE("algorithm " + std::to_string(algorithm) + " mode " + std::to_string(mode));
      TKRBCryptoInfo info = Info(algorithm, mode, "Rassegefluegel");
      TKRBKeyCheckBlock block;
      BuildKeyCheckBlock(info, block);
      EXPECT_EQ(block[260], algorithm);
      EXPECT_EQ(block[261], mode);
      EXPECT_EQ(block[262], 1);
      for (std::size_t i = 263; i < 268; ++i) EXPECT_EQ(block[i], 0);
      // The random bytes are stored enciphered: their CRC no longer matches as stored.
      EXPECT_NE(BufferCRC32(0, block.data(), 256), LoadLE32(block.data() + 256));

      TKRBKeyCheckBlock before = block;
      EXPECT_TRUE(VerifyKeyCheckBlock(block, info));
      EXPECT_EQ(block, before);
      EXPECT_FALSE(VerifyKeyCheckBlock(block, Info(algorithm, mode, "Rassegefluegel!")));
      EXPECT_FALSE(VerifyKeyCheckBlock(block, Info(algorithm == 12 ? 11 : algorithm + 1, mode, "Rassegefluegel")));
    }
  }
}

TEST(KeyCheckTest, InitVectorSettingAndRawKeysCount) {
  TKRBCryptoInfo info = Info(5, 1, "Zwerghuhn");
  info.UseInitVector = true;
  for (std::size_t i = 0; i < info.InitVector.size(); ++i) info.InitVector[i] = static_cast<std::uint8_t>(i);
  TKRBKeyCheckBlock block;
  BuildKeyCheckBlock(info, block);
  EXPECT_TRUE(VerifyKeyCheckBlock(block, info));
  TKRBCryptoInfo switched = info;
  switched.UseInitVector = false;
  EXPECT_FALSE(VerifyKeyCheckBlock(block, switched));

  TKRBCryptoInfo raw = Info(3, 0, "");
  raw.Key.fill(0x42);
  raw.KeyLength = 56;
  BuildKeyCheckBlock(raw, block);
  EXPECT_EQ(block[262], 0);
  EXPECT_TRUE(VerifyKeyCheckBlock(block, raw));
  raw.Key[55] ^= 1;
  EXPECT_FALSE(VerifyKeyCheckBlock(block, raw));
}

TEST(KeyCheckTest, FailedBuildLeavesNoHalfBlock) {
  TKRBKeyCheckBlock block;
  block.fill(0x33);
  EXPECT_THROW(BuildKeyCheckBlock(Info(1, 5, "pw"), block), EKRBException);
  EXPECT_EQ(block, TKRBKeyCheckBlock{});
  TKRBCryptoInfo no_key = Info(1, 1, "");
  EXPECT_THROW(BuildKeyCheckBlock(no_key, block), EKRBException);
  EXPECT_EQ(block, TKRBKeyCheckBlock{});
  EXPECT_THROW(VerifyKeyCheckBlock(block, Info(13, 0, "pw")), EKRBException);
}

TEST(KeyCheckTest, TwoBlocksForTheSameKeyDiffer) {
  TKRBCryptoInfo info = Info(1, 0, "gleich");
  TKRBKeyCheckBlock a, b;
  BuildKeyCheckBlock(info, a);
  BuildKeyCheckBlock(info, b);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace krb
