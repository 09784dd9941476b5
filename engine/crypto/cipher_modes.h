// Two standard primitives built on the engine's own AES (FIPS 197) and SHA-1 (FIPS 180-1):
// HMAC-SHA-1 (RFC 2104) and AES-256 in counter mode (NIST SP 800-38A, the low 32 bits of the
// counter block counting up, big-endian). The seal of the program's SMTP password uses them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace krb {

std::array<std::uint8_t, 20> HmacSha1(std::string_view key, std::string_view data);

// Enciphers or deciphers `size` bytes at `data` in place.
void Aes256Ctr(const std::array<std::uint8_t, 32>& key, std::array<std::uint8_t, 16> counter, char* data,
               std::size_t size);

}  // namespace krb
