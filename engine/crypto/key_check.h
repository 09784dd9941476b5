// The key-check block of a database file header: written when an encrypted file is created,
// tested when it is opened or a password is checked.
//
//   OFFSET  SIZE  MEANING (little-endian)
//   0       256   random bytes, stored enciphered with the database's settings as one message
//   256     4     ChecksumCRC32 (start 0, no inversion) of the 256 bytes before enciphering
//   260     1     CryptoAlgorithm; 0 = the file is not encrypted
//   261     1     CryptoMode
//   262     1     1 when the database has a password, else 0
//   263     5     zero; never read. The database header keeps a count of its own in bytes
//                 263..266 (engine/disk/database_format.h), which the block does not cover.
// When byte 260 is 0 the other bytes up to 262 are zero and carry no meaning.
#pragma once

#include <array>
#include <cstdint>

#include "engine/crypto/crypto_info.h"

namespace krb {

using TKRBKeyCheckBlock = std::array<std::uint8_t, 268>;

// Writes the block for a new file. Raises what EncryptBuffer raises; the block is then zero.
void BuildKeyCheckBlock(const TKRBCryptoInfo& info, TKRBKeyCheckBlock& block);

// True when `info` opens the file: always for algorithm 0 (the block is not looked at),
// otherwise when the deciphered random bytes match the stored CRC. The block is not changed.
bool VerifyKeyCheckBlock(const TKRBKeyCheckBlock& block, const TKRBCryptoInfo& info);

}  // namespace krb
