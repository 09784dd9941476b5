/*
 * Turns the SMTP password into its stored text and back, with two keys from one key file. Seal
 * gets the keys from ReadKeys, or from MakeKeyFile when that fails, then encrypts, tags and
 * encodes. Open runs the other way, but checks the tag before it decrypts and never makes a key
 * file. The object holds only the file's path: keys are read anew for each call that needs them
 * and wiped with their TKeys. Key file trouble raises an error in Seal and gives an empty optional
 * in Open.
 */
#include "app/masterdata/email_settings_password.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/crypto/cipher_modes.h"
#include "engine/crypto/crypto_util.h"
#include "engine/crypto/engine_crypt.h"
#include "engine/crypto/string_format.h"
#include "platform/rtl/exceptions.h"

namespace kw {
namespace {

constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 20;
constexpr std::size_t kKeyFileSize = 64;
constexpr std::string_view kMacLabel = "KWS1";

// Closes a descriptor when the scope ends.
struct TDescriptor {
  int fd;
  ~TDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

[[noreturn]] void RaiseKeyFileError(const std::string& path, const std::string& what, int error) {
  throw rtl::EOSError("Die Schlüsseldatei für das E-Mail-Passwort (" + path + ") " + what + ": " + std::strerror(error),
                      error);
}

// Seal and Open must pass the same bytes here: nonce and cipher text, without the mark's colon. A
// password of 10 bytes gives 4 + 12 + 10 = 26 bytes of input.
std::array<std::uint8_t, kTagSize> Tag(const std::array<std::uint8_t, 32>& mac_key, std::string_view nonce_and_text) {
  std::string data(kMacLabel);
  data.append(nonce_and_text);
  const auto tag = krb::HmacSha1(
      std::string_view(reinterpret_cast<const char*>(mac_key.data()), mac_key.size()), data);
  krb::SecureWipe(data.data(), data.size());
  return tag;
}

}  // namespace

// ---- TSecretText ----

TSecretText::~TSecretText() { Wipe(); }

TSecretText::TSecretText(TSecretText&& other) noexcept : text_(std::move(other.text_)) { other.Wipe(); }

TSecretText& TSecretText::operator=(TSecretText&& other) noexcept {
  // Without this test a self-move would wipe the very text it is to keep.
  if (this != &other) {
    Wipe();
    text_ = std::move(other.text_);
    other.Wipe();
  }
  return *this;
}

void TSecretText::Wipe() noexcept {
  // The wipe needs the length, so it comes before clear(), which sets it to 0.
  if (!text_.empty()) krb::SecureWipe(text_.data(), text_.size());
  text_.clear();
}

// ---- the key file ----

std::string DefaultPasswordKeyFile() {
  std::filesystem::path base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    // Without HOME the path becomes /.config/kammwerk/smtp-passwort.key.
    base = std::filesystem::path(home != nullptr && home[0] != '\0' ? home : "/") / ".config";
  }
  return (base / "kammwerk" / "smtp-passwort.key").string();
}

TSmtpPasswordCipher::TKeys::~TKeys() {
  krb::SecureWipe(cipher.data(), cipher.size());
  krb::SecureWipe(mac.data(), mac.size());
}

TSmtpPasswordCipher::TSmtpPasswordCipher(std::string key_file) : key_file_(std::move(key_file)) {}

bool TSmtpPasswordCipher::ReadKeys(TKeys& keys) const {
  TDescriptor file{::open(key_file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (file.fd < 0) return false;
  struct stat info {};
  // The checks use the open descriptor, not the path, so the file checked is the file read.
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != static_cast<off_t>(kKeyFileSize))
    return false;
  std::array<std::uint8_t, kKeyFileSize> bytes{};
  std::size_t done = 0;
  // read() may deliver less than asked for or be interrupted by a signal. End of file or another
  // error leaves done below 64; the caller's keys then stay untouched.
  while (done < bytes.size()) {
    const ssize_t got = ::read(file.fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  const bool complete = done == bytes.size();
  if (complete) {
    std::memcpy(keys.cipher.data(), bytes.data(), 32);
    std::memcpy(keys.mac.data(), bytes.data() + 32, 32);
  }
  krb::SecureWipe(bytes.data(), bytes.size());
  return complete;
}

void TSmtpPasswordCipher::MakeKeyFile(TKeys& keys) {
  const std::filesystem::path path(key_file_);
  const std::filesystem::path folder = path.parent_path();
  // Folders made here are the user's own (0700); an existing folder is left as it is.
  std::filesystem::path made;
  // Works from the root down: for /a/b it tries /, /a and /a/b. A plain file in the way also
  // reports EEXIST; the step below it then fails.
  for (const auto& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
      RaiseKeyFileError(key_file_, "kann nicht angelegt werden", errno);
  }
  std::array<std::uint8_t, kKeyFileSize> bytes{};
  krb::FillRandomBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  // Written under a temporary name and renamed: a key file is whole or not there.
  const std::string temp = key_file_ + ".neu";
  ::unlink(temp.c_str());
  {
    // O_EXCL fails on an existing name, so a leftover from an interrupted run has to be unlinked
    // first.
    TDescriptor file{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)};
    if (file.fd < 0) {
      krb::SecureWipe(bytes.data(), bytes.size());
      RaiseKeyFileError(key_file_, "kann nicht angelegt werden", errno);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::write(file.fd, bytes.data() + done, bytes.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        // A write of 0 bytes sets no errno, so EIO stands in for it.
        const int error = put < 0 ? errno : EIO;
        krb::SecureWipe(bytes.data(), bytes.size());
        ::unlink(temp.c_str());
        RaiseKeyFileError(key_file_, "kann nicht geschrieben werden", error);
      }
      done += static_cast<std::size_t>(put);
    }
    // The umask can take bits away from the mode given to open(), so it is set again. fsync comes
    // before the rename so that the final name does not point to unwritten content.
    if (::fchmod(file.fd, 0600) != 0 || ::fsync(file.fd) != 0) {
      const int error = errno;
      krb::SecureWipe(bytes.data(), bytes.size());
      ::unlink(temp.c_str());
      RaiseKeyFileError(key_file_, "kann nicht geschrieben werden", error);
    }
  }
  if (::rename(temp.c_str(), key_file_.c_str()) != 0) {
    // Saved at once, because the cleanup calls may change errno.
    const int error = errno;
    krb::SecureWipe(bytes.data(), bytes.size());
    ::unlink(temp.c_str());
    RaiseKeyFileError(key_file_, "kann nicht geschrieben werden", error);
  }
  // The keys are handed out only after the rename, so no password is sealed under a key that was
  // not stored.
  std::memcpy(keys.cipher.data(), bytes.data(), 32);
  std::memcpy(keys.mac.data(), bytes.data() + 32, 32);
  krb::SecureWipe(bytes.data(), bytes.size());
}

// ---- sealing ----

std::string TSmtpPasswordCipher::Seal(std::string_view password) {
  if (password.empty()) return {};
  // 200 bytes make 12 + 200 + 20 = 232 bytes, in Base64 312 characters, with the mark 317: within
  // kSealedSize. Raising the limit means raising the column width too.
  if (password.size() > kMaxPasswordBytes)
    throw rtl::Exception("Das Passwort ist zu lang");
  TKeys keys;
  if (!ReadKeys(keys)) MakeKeyFile(keys);

  std::string sealed(kNonceSize, '\0');
  krb::FillRandomBytes(sealed.data(), static_cast<std::int32_t>(kNonceSize));
  std::array<std::uint8_t, 16> counter{};
  std::memcpy(counter.data(), sealed.data(), kNonceSize);
  // Bytes 12 to 14 stay 0, so the block counter starts at 1. Open must build the same block.
  counter[15] = 1;
  sealed.append(password);
  // Encrypts in place behind the nonce, which stays readable because Open needs it.
  krb::Aes256Ctr(keys.cipher, counter, sealed.data() + kNonceSize, password.size());
  const auto tag = Tag(keys.mac, sealed);
  sealed.append(reinterpret_cast<const char*>(tag.data()), tag.size());
  return kMark + krb::TStringFormat_MIME64::Instance().BinaryToText(sealed);
}

std::optional<TSecretText> TSmtpPasswordCipher::Open(std::string_view stored) const {
  if (stored.empty()) return TSecretText();
  const std::string_view mark(kMark);
  // substr stops at the end of a shorter value, so "KWS1" without the colon also counts as clear
  // text.
  if (stored.substr(0, mark.size()) != mark) return TSecretText(std::string(stored));
  std::string sealed;
  try {
    sealed = krb::TStringFormat_MIME64::Instance().TextToBinary(stored.substr(mark.size()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // At least 32 bytes are needed, or the subtraction for text_size would wrap around.
  if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
  TKeys keys;
  if (!ReadKeys(keys)) return std::nullopt;
  const std::size_t text_size = sealed.size() - kNonceSize - kTagSize;
  const auto tag = Tag(keys.mac, std::string_view(sealed).substr(0, kNonceSize + text_size));
  // SameBytes returns 0 for equal bytes.
  if (krb::SameBytes(tag.data(), sealed.data() + kNonceSize + text_size, kTagSize) != 0) return std::nullopt;
  std::array<std::uint8_t, 16> counter{};
  std::memcpy(counter.data(), sealed.data(), kNonceSize);
  counter[15] = 1;
  std::string password = sealed.substr(kNonceSize, text_size);
  // Counter mode is its own inverse, so the call that encrypted also decrypts.
  krb::Aes256Ctr(keys.cipher, counter, password.data(), password.size());
  krb::SecureWipe(sealed.data(), sealed.size());
  return TSecretText(std::move(password));
}

}  // namespace kw
