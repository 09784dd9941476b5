// The SMTP password's seal: the key file, and every way a stored value can fail to open.
#include "app/masterdata/email_settings_password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/rtl/exceptions.h"
#include "platform/testing/temp_folder.h"

namespace kw {
namespace {

// Reads in binary mode so that key files can be compared byte for byte.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SmtpPasswordTest : public ::testing::Test {
 protected:
  // The order of the members matters: the path is built from the folder and the cipher from the
  // path. Passing the path keeps these tests away from the user's own key file.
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
  // The nonce is part of the stored text, so sealing one password twice gives two different values
  // that both open.
  EXPECT_NE(cipher_.Seal(password), sealed) << "a fresh nonce every time";
  auto opened = cipher_.Open(sealed);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->Text(), password);
  // The longest password fits the column; a longer one is refused without naming it.
  const std::string longest(TSmtpPasswordCipher::kMaxPasswordBytes, 'x');
  EXPECT_LE(cipher_.Seal(longest).size(), static_cast<std::size_t>(TSmtpPasswordCipher::kSealedSize));
  try {
    // 201 bytes, one over the limit. The "Y" marks the end of the password, so "xY" in the message
    // would show that it was quoted.
    cipher_.Seal(longest + "Y");
    ADD_FAILURE() << "a too long password was sealed";
  } catch (const rtl::Exception& error) {
    EXPECT_EQ(std::string(error.what()).find("xY"), std::string::npos);
  }
  EXPECT_EQ(cipher_.Seal(""), "");
  // An empty value opens as an empty password, not as the missing result of a failed opening.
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
  // No rights for group or others on the folder that MakeKeyFile made.
  EXPECT_EQ(info.st_mode & 0077, 0u);
  const std::string key = ReadBytes(key_file_);
  cipher_.Seal("zwei");
  // The second Seal finds a usable file and must not replace it, or "eins" could no longer be
  // opened.
  EXPECT_EQ(ReadBytes(key_file_), key);
  EXPECT_FALSE(std::filesystem::exists(key_file_ + ".neu"));
}

TEST_F(SmtpPasswordTest, WhatTheKeyCannotOpenOpensAsNothing) {
  const std::string sealed = cipher_.Seal("Sommer2026");
  // Every byte of the value matters.
  std::string tampered = sealed;
  // Position 10 is the sixth Base64 character and falls into the nonce, which the tag covers. The
  // choice between A and B makes sure that the character really changes.
  tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(cipher_.Open(tampered));
  // The value holds 12 + 10 + 20 = 42 bytes; four characters less leave 39. That passes the length
  // check, so it is the tag that fails.
  EXPECT_FALSE(cipher_.Open(sealed.substr(0, sealed.size() - 4)));
  // "AAAA" decodes to 3 bytes, fewer than the 32 of nonce and tag.
  EXPECT_FALSE(cipher_.Open(std::string(TSmtpPasswordCipher::kMark) + "AAAA"));
  EXPECT_FALSE(cipher_.Open(std::string(TSmtpPasswordCipher::kMark) + "%%%"));
  // A damaged key file, another user's key, or none at all.
  std::ofstream(key_file_, std::ios::binary | std::ios::trunc) << "kurz";
  // The file now has 4 bytes instead of 64, so ReadKeys refuses it.
  EXPECT_FALSE(cipher_.Open(sealed));
  std::filesystem::remove(key_file_);
  EXPECT_FALSE(cipher_.Open(sealed));
  const std::string resealed = cipher_.Seal("Sommer2026");  // a new key file
  // The new file holds new random keys, so the old tag no longer matches.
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
