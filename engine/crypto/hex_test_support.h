// Hex text of the published test vectors as bytes and back, for the crypto tests.
#pragma once

#include <string>
#include <string_view>

#include "engine/crypto/string_format.h"

namespace krb {

inline std::string Hex(std::string_view text) { return DecodeStringFormat(text, 16); }
inline std::string ToHex(std::string_view bytes) { return EncodeStringFormat(bytes, 1016); }

}  // namespace krb
