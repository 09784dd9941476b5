// The SMTP password's seal: the standard primitives against published vectors, the key file,
// and every way a stored value can fail to open.
#include "app/masterdata/email_settings_password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/masterdata/email_settings_crypto.h"
#include "engine/crypto/string_format.h"
#include "platform/testing/temp_folder.h"

namespace kw {
namespace {

std::string Hex(std::string_view text) { return krb::DecodeStringFormat(text, 16); }
std::string ToHex(std::string_view bytes) { return krb::EncodeStringFormat(std::string(bytes), 1016); }

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PasswordCrypto, HmacSha1AndAes256CtrMatchPublishedVectors) {
  // RFC 2202, test cases 2 and 6 (a key longer than the block).
  const auto mac = password_crypto::HmacSha1("Jefe", "what do ya want for nothing?");
  EXPECT_EQ(ToHex(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size())),
            "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  const auto long_key = password_crypto::HmacSha1(std::string(80, '\xaa'),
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
  password_crypto::Aes256Ctr(k, c, data.data(), data.size());
  EXPECT_EQ(ToHex(data), "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5");
}

class SmtpPasswordTest : public ::testing::Test {
 protected:
  kwtest::ScopedTempFolder home_{"kwkey-"};
  std::string key_file_ = home_.File("config/kammwerk/smtp-passwort.key");
  TSmtpPasswordCipher cipher_{key_file_};
};

TEST_F(SmtpPasswordTest, SealedPasswordOpensAgainAndShowsNothingOfIt) {
  const std::string password = "Geheim!Wört-4711";
  const std::string sealed = cipher_.Seal(password);
  EXPECT_EQ(sealed.rfind(TSmtpPasswordCipher::kMark, 0), 0u);
  EXPECT_EQ(sealed.find("Geheim"), std::string::npos);
  EXPECT_LE(sealed.size(), static_cast<std::size_t>(TSmtpPasswordCipher::kSealedSize));
  EXPECT_NE(cipher_.Seal(password), sealed) << "a fresh nonce every time";
  auto opened = cipher_.Open(sealed);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->Text(), password);
  // The longest password fits the column; a longer one is refused without naming it.
  const std::string longest(TSmtpPasswordCipher::kMaxPasswordBytes, 'x');
  EXPECT_LE(cipher_.Seal(longest).size(), static_cast<std::size_t>(TSmtpPasswordCipher::kSealedSize));
  try {
    cipher_.Seal(longest + "Y");
    ADD_FAILURE() << "a too long password was sealed";
  } catch (const rtl::Exception& error) {
    EXPECT_EQ(std::string(error.what()).find("xY"), std::string::npos);
  }
  EXPECT_EQ(cipher_.Seal(""), "");
  ASSERT_TRUE(cipher_.Open(""));
  EXPECT_TRUE(cipher_.Open("")->Empty());
}

TEST_F(SmtpPasswordTest, KeyFileIsTheOwnersOnlyAndMadeOnce) {
  EXPECT_FALSE(std::filesystem::exists(key_file_));
  const std::string sealed = cipher_.Seal("eins");
  struct stat info {};
  ASSERT_EQ(::stat(key_file_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_size, 64);
  ASSERT_EQ(::stat(std::filesystem::path(key_file_).parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);
  const std::string key = ReadBytes(key_file_);
  cipher_.Seal("zwei");
  EXPECT_EQ(ReadBytes(key_file_), key);
  EXPECT_FALSE(std::filesystem::exists(key_file_ + ".neu"));
}

TEST_F(SmtpPasswordTest, WhatTheKeyCannotOpenOpensAsNothing) {
  const std::string sealed = cipher_.Seal("Sommer2026");
  // Every byte of the value matters.
  std::string tampered = sealed;
  tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(cipher_.Open(tampered));
  EXPECT_FALSE(cipher_.Open(sealed.substr(0, sealed.size() - 4)));
  EXPECT_FALSE(cipher_.Open(std::string(TSmtpPasswordCipher::kMark) + "AAAA"));
  EXPECT_FALSE(cipher_.Open(std::string(TSmtpPasswordCipher::kMark) + "%%%"));
  // A damaged key file, another user's key, or none at all.
  std::ofstream(key_file_, std::ios::binary | std::ios::trunc) << "kurz";
  EXPECT_FALSE(cipher_.Open(sealed));
  std::filesystem::remove(key_file_);
  EXPECT_FALSE(cipher_.Open(sealed));
  const std::string resealed = cipher_.Seal("Sommer2026");  // a new key file
  EXPECT_FALSE(cipher_.Open(sealed));
  ASSERT_TRUE(cipher_.Open(resealed));
  EXPECT_EQ(cipher_.Open(resealed)->Text(), "Sommer2026");
}

TEST_F(SmtpPasswordTest, AValueWithoutTheMarkIsAPasswordKeptInTheClearBefore) {
  auto opened = cipher_.Open("altesPasswort");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->Text(), "altesPasswort");
}

TEST(SmtpPasswordKeyFile, LiesInTheUsersConfigurationFolder) {
  kwtest::ScopedEnvironmentVariable config("XDG_CONFIG_HOME", "/home/zuechter/.cfg");
  EXPECT_EQ(DefaultPasswordKeyFile(), "/home/zuechter/.cfg/kammwerk/smtp-passwort.key");
  kwtest::ScopedEnvironmentVariable unset("XDG_CONFIG_HOME", nullptr);
  kwtest::ScopedEnvironmentVariable home("HOME", "/home/zuechter");
  EXPECT_EQ(DefaultPasswordKeyFile(), "/home/zuechter/.config/kammwerk/smtp-passwort.key");
}

}  // namespace
}  // namespace kw
