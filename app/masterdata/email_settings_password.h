// The SMTP password at rest. The address file keeps it only sealed: enciphered with AES-256 in
// counter mode (NIST SP 800-38A) and authenticated with HMAC-SHA-1 (RFC 2104) over the nonce
// and the cipher text (encrypt-then-MAC, independent keys). Both keys come from the user's key
// file, which lies outside the data folder and only its owner may read (mode 0600).
//
// Sealed form, as stored in EMAIL.EML_PASSWORT (ASCII, at most kSealedSize characters):
//
//   "KWS1:" + Base64( nonce | cipher text | tag )
//   OFFSET  SIZE  MEANING
//   0       12    random nonce; counter block = nonce | 32-bit big-endian counter from 1
//   12      n     the password's UTF-8 bytes xor the key stream
//   12+n    20    HMAC-SHA-1 over "KWS1" | nonce | cipher text, with the MAC key
//
// Key file: exactly 64 random bytes from the operating system's generator, the AES key
// first, then the MAC key. It is made when the first password is sealed; a damaged or missing
// key file is replaced then. A stored value that the key does not open (no key file, another
// key, a damaged value) opens as nothing: the password is then typed again, and saving seals it
// under the current key. A stored value without the "KWS1:" mark is a password that an
// earlier version kept in the clear: it opens as it is, so that the next save seals it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kw {

// A password in memory: wiped when it is released or replaced.
class TSecretText {
 public:
  TSecretText() = default;
  explicit TSecretText(std::string text) : text_(std::move(text)) {}
  ~TSecretText();
  TSecretText(TSecretText&& other) noexcept;
  TSecretText& operator=(TSecretText&& other) noexcept;
  TSecretText(const TSecretText&) = delete;
  TSecretText& operator=(const TSecretText&) = delete;

  const std::string& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }

 private:
  void Wipe() noexcept;
  std::string text_;
};

// The key file of the user running the program: $XDG_CONFIG_HOME/kammwerk/smtp-passwort.key,
// or ~/.config/kammwerk/smtp-passwort.key when XDG_CONFIG_HOME is unset or not absolute.
std::string DefaultPasswordKeyFile();

class TSmtpPasswordCipher {
 public:
  static constexpr const char* kMark = "KWS1:";
  // The longest password in UTF-8 bytes: the settings window takes 50 characters.
  static constexpr std::size_t kMaxPasswordBytes = 200;
  // The width of EMAIL.EML_PASSWORT that the sealed form of the longest password needs.
  static constexpr int kSealedSize = 320;

  explicit TSmtpPasswordCipher(std::string key_file = DefaultPasswordKeyFile());

  const std::string& KeyFile() const { return key_file_; }

  // The sealed form of `password` (empty for an empty password). Makes the key file when
  // there is no usable one. Raises rtl::Exception for a password over kMaxPasswordBytes and
  // rtl::EOSError when the key file cannot be written; the texts never hold the password.
  std::string Seal(std::string_view password);

  // The password of a stored value: empty for an empty value, nothing when it cannot be opened.
  std::optional<TSecretText> Open(std::string_view stored) const;

 private:
  struct TKeys {
    std::array<std::uint8_t, 32> cipher{};
    std::array<std::uint8_t, 32> mac{};
    ~TKeys();
  };
  bool ReadKeys(TKeys& keys) const;
  void MakeKeyFile(TKeys& keys);

  std::string key_file_;
};

}  // namespace kw
