// HMAC-SHA-1 and AES-256 in counter mode against published vectors.
#include "engine/crypto/cipher_modes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/crypto/hex_test_support.h"
#include "engine/crypto/string_format.h"

namespace krb {
namespace {

TEST(CipherModes, HmacSha1AndAes256CtrMatchPublishedVectors) {
  // RFC 2202, test cases 2 and 6 (a key longer than the block).
  const auto mac = HmacSha1("Jefe", "what do ya want for nothing?");
  EXPECT_EQ(ToHex(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size())),
            "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  const auto long_key = HmacSha1(std::string(80, '\xaa'),
                              "Test Using Larger Than Block-Size Key - Hash Key First");
  EXPECT_EQ(ToHex(std::string_view(reinterpret_cast<const char*>(long_key.data()), long_key.size())),
            "aa4ae5e15272d00e95705637ce8a3b55ed402112");
  // NIST SP 800-38A, F.5.5 CTR-AES256.Encrypt.
  const std::string key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const std::string counter = Hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  std::array<std::uint8_t, 32> k{};
  std::array<std::uint8_t, 16> c{};
  std::memcpy(k.data(), key.data(), 32);
  std::memcpy(c.data(), counter.data(), 16);
  std::string data = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  Aes256Ctr(k, c, data.data(), data.size());
  EXPECT_EQ(ToHex(data), "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5");
}

}  // namespace
}  // namespace krb
