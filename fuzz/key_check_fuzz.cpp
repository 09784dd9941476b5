// Input: a key-check block of a database header (268 bytes) followed by a password. The
// block's own algorithm and mode bytes choose the cipher, as an open does.
#include <cstring>

#include "engine/crypto/key_check.h"
#include "engine/base/krb_exception.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace krb;

TKRBCryptoInfo Info(std::uint8_t algorithm, std::uint8_t mode, std::string password) {
  TKRBCryptoInfo info;
  info.CryptoAlgorithm = algorithm;
  info.CryptoMode = mode;
  info.Password = std::move(password);
  return info;
}

}  // namespace

std::vector<kwfuzz::Bytes> kwfuzz::MakeSeeds() {
  std::vector<Bytes> seeds;
  for (std::uint8_t algorithm : {1, 3, 5, 6, 12}) {
    for (std::uint8_t mode : {0, 1, 4}) {
      TKRBKeyCheckBlock block{};
      BuildKeyCheckBlock(Info(algorithm, mode, "Rassegefluegel"), block);
      Bytes seed(block.begin(), block.end());
      const char password[] = "Rassegefluegel";
      seed.insert(seed.end(), password, password + sizeof password - 1);
      seeds.push_back(seed);
    }
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TKRBKeyCheckBlock block{};
  if (size < block.size()) return 0;
  std::memcpy(block.data(), data, block.size());
  std::string password(reinterpret_cast<const char*>(data) + block.size(), size - block.size());
  try {
    (void)VerifyKeyCheckBlock(block, Info(block[260], block[261], password));
  } catch (const EKRBException&) {
  }
  return 0;
}
