#include "engine/crypto/cipher_modes.h"

#include <algorithm>
#include <cstring>

#include "engine/crypto/cipher_rijndael.h"
#include "engine/crypto/crypto_util.h"
#include "engine/crypto/hash_sha.h"

namespace krb {

std::array<std::uint8_t, 20> HmacSha1(std::string_view key, std::string_view data) {
  constexpr std::size_t kBlock = 64;
  std::array<std::uint8_t, kBlock> k0{};
  if (key.size() > kBlock) {
    THash_SHA1 h;
    h.Reset();
    h.Update(key.data(), static_cast<std::int32_t>(key.size()));
    h.Finish();
    std::memcpy(k0.data(), h.DigestBytes(), 20);
  } else {
    std::memcpy(k0.data(), key.data(), key.size());
  }
  std::array<std::uint8_t, kBlock> pad{};
  for (std::size_t i = 0; i < kBlock; ++i) pad[i] = static_cast<std::uint8_t>(k0[i] ^ 0x36);
  THash_SHA1 inner;
  inner.Reset();
  inner.Update(pad.data(), kBlock);
  inner.Update(data.data(), static_cast<std::int32_t>(data.size()));
  inner.Finish();
  for (std::size_t i = 0; i < kBlock; ++i) pad[i] = static_cast<std::uint8_t>(k0[i] ^ 0x5c);
  THash_SHA1 outer;
  outer.Reset();
  outer.Update(pad.data(), kBlock);
  outer.Update(inner.DigestBytes(), 20);
  outer.Finish();
  std::array<std::uint8_t, 20> mac{};
  std::memcpy(mac.data(), outer.DigestBytes(), mac.size());
  SecureWipe(k0.data(), k0.size());
  SecureWipe(pad.data(), pad.size());
  return mac;
}

void Aes256Ctr(const std::array<std::uint8_t, 32>& key, std::array<std::uint8_t, 16> counter, char* data,
               std::size_t size) {
  TCipher_Rijndael aes;
  aes.Init(key.data(), static_cast<std::int32_t>(key.size()), nullptr);
  std::array<std::uint8_t, 16> stream{};
  for (std::size_t done = 0; done < size; done += stream.size()) {
    stream = counter;
    aes.EncipherBlock(stream.data());
    const std::size_t n = std::min(stream.size(), size - done);
    for (std::size_t i = 0; i < n; ++i) data[done + i] = static_cast<char>(data[done + i] ^ stream[i]);
    StoreBE32(counter.data() + 12, LoadBE32(counter.data() + 12) + 1);
  }
  SecureWipe(stream.data(), stream.size());
  aes.WipeState();
}

}  // namespace krb
