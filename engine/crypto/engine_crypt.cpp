#include "engine/crypto/engine_crypt.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "engine/crypto/cipher.h"
#include "engine/crypto/cipher_blowfish.h"
#include "engine/crypto/cipher_des.h"
#include "engine/crypto/cipher_rijndael.h"
#include "engine/crypto/cipher_square.h"
#include "engine/crypto/cipher_twofish.h"
#include "engine/base/krb_exception.h"
#include "engine/crypto/hash_ripemd.h"
#include "platform/rtl/random.h"

namespace krb {

namespace {

struct CodingSite {
  int unknown_algorithm;
  int unknown_mode;
  int empty_key;
};
constexpr CodingSite kEncryptSite{10699, 10701, 11790};
constexpr CodingSite kDecryptSite{10700, 10702, 11791};
constexpr std::uint8_t kHighestAlgorithm = 12;
constexpr std::uint8_t kHighestMode = 4;  // chECB

const TCipherClass* CipherClassFor(std::uint8_t algorithm) {
  switch (static_cast<TKRBCryptoAlgorithm>(algorithm)) {
    case TKRBCryptoAlgorithm::craRijndael_128:
    case TKRBCryptoAlgorithm::craRijndael_256:
      return CipherClassOf<TCipher_Rijndael>();
    case TKRBCryptoAlgorithm::craBlowfish:
      return CipherClassOf<TCipher_Blowfish>();
    case TKRBCryptoAlgorithm::craTwofish_128:
    case TKRBCryptoAlgorithm::craTwofish_256:
      return CipherClassOf<TCipher_Twofish>();
    case TKRBCryptoAlgorithm::craSquare:
      return CipherClassOf<TCipher_Square>();
    case TKRBCryptoAlgorithm::craDES_Single_8:
      return CipherClassOf<TCipher_1DES>();
    case TKRBCryptoAlgorithm::craDES_Double_8:
      return CipherClassOf<TCipher_2DES>();
    case TKRBCryptoAlgorithm::craDES_Double_16:
      return CipherClassOf<TCipher_2DDES>();
    case TKRBCryptoAlgorithm::craDES_Triple_8:
      return CipherClassOf<TCipher_3DES>();
    case TKRBCryptoAlgorithm::craDES_Triple_16:
      return CipherClassOf<TCipher_3DDES>();
    case TKRBCryptoAlgorithm::craDES_Triple_24:
      return CipherClassOf<TCipher_3TDES>();
    default:
      return nullptr;
  }
}

std::string Formatted(const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Sets up a cipher from the record: class, key hash, mode, key and start vector.
std::unique_ptr<TCipher> CipherFor(const TKRBCryptoInfo& info, const CodingSite& site) {
  const TCipherClass* cipher_class = CipherClassFor(info.CryptoAlgorithm);
  if (cipher_class == nullptr || info.CryptoAlgorithm > kHighestAlgorithm) {
    throw EKRBException(Formatted("Error - unknown crypto algorithm = %d", info.CryptoAlgorithm),
                       site.unknown_algorithm);
  }
  // The key is set once, below; a password given to the constructor would only be hashed twice.
  std::unique_ptr<TCipher> cipher = cipher_class->create({}, nullptr);
  if (info.CryptoAlgorithm == static_cast<std::uint8_t>(TKRBCryptoAlgorithm::craRijndael_128) ||
      info.CryptoAlgorithm == static_cast<std::uint8_t>(TKRBCryptoAlgorithm::craTwofish_128)) {
    cipher->SetKeyHashClass(HashClassOf<THash_RipeMD128>());
  }
  if (info.CryptoMode > kHighestMode) {
    throw EKRBException(Formatted("Error - unknown crypto mode = %d", info.CryptoMode), site.unknown_mode);
  }
  cipher->SetMode(info.CryptoMode);

  std::array<std::uint8_t, 32> vector;
  vector.fill(0xFF);
  const auto block = static_cast<std::size_t>(cipher->BlockSize());
  if (info.UseInitVector) std::copy_n(info.InitVector.begin(), std::min(block, vector.size()), vector.begin());
  if (!info.Password.empty()) {
    cipher->InitKey(info.Password, vector.data());
  } else {
    // KeyLength comes from the caller's record and may exceed the key bytes it holds. Without
    // a password and without key bytes there is no key: refused here, as the engine's error,
    // rather than by the cipher library.
    std::int32_t length = std::min<std::int32_t>(info.KeyLength, static_cast<std::int32_t>(info.Key.size()));
    if (length <= 0) throw EKRBException("Error - empty crypto key", site.empty_key);
    cipher->Init(info.Key.data(), length, vector.data());
  }
  return cipher;
}

}  // namespace

void EncryptBuffer(const TKRBCryptoInfo& info, void* buffer, std::int32_t size) {
  if (info.CryptoAlgorithm == 0) return;
  std::unique_ptr<TCipher> cipher = CipherFor(info, kEncryptSite);
  if (buffer != nullptr && size > 0) cipher->EncipherBuffer(buffer, buffer, size);
}

void DecryptBuffer(const TKRBCryptoInfo& info, void* buffer, std::int32_t size) {
  if (info.CryptoAlgorithm == 0) return;
  std::unique_ptr<TCipher> cipher = CipherFor(info, kDecryptSite);
  if (buffer != nullptr && size > 0) cipher->DecipherBuffer(buffer, buffer, size);
}

void FillRandomBytes(void* buffer, std::int32_t count) {
  if (buffer == nullptr || count <= 0) return;
  rtl::RandomBytes(buffer, static_cast<std::size_t>(count));
}

std::string RandomKeyText(std::int32_t count) {
  std::string text;
  if (count <= 0) return text;
  text.resize(static_cast<std::size_t>(count));
  std::array<std::uint32_t, 64> draws;
  for (std::int32_t done = 0; done < count;) {
    rtl::RandomBytes(draws.data(), sizeof draws);
    for (std::size_t i = 0; i < draws.size() && done < count; ++i, ++done) {
      text[static_cast<std::size_t>(done)] = static_cast<char>(draws[i] % 255 + 1);
    }
  }
  SecureWipe(draws.data(), sizeof draws);
  return text;
}

}  // namespace krb
