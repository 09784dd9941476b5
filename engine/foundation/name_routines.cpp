#include "engine/foundation/name_routines.h"

#include <algorithm>
#include <cstring>

#include "engine/crypto/crc32.h"
#include "engine/crypto/string_format.h"
#include "engine/foundation/keywords.h"
#include "platform/rtl/codepage.h"

namespace krb {
namespace {

RawBlock ToBlock(const std::string& bytes) {
  if (bytes.empty()) return {};
  RawBlock block{AllocBlock(static_cast<int32_t>(bytes.size()), false),
                 static_cast<int32_t>(bytes.size())};
  std::memcpy(block.Data.get(), bytes.data(), bytes.size());
  return block;
}

}  // namespace

uint32_t NameHash(std::string_view name) {
  // Upper-cased a piece at a time on the stack: opening a table hashes its name.
  uint32_t crc = 0;
  char upper[64];
  for (size_t at = 0; at < name.size(); at += sizeof upper) {
    const size_t n = std::min(sizeof upper, name.size() - at);
    for (size_t k = 0; k < n; ++k) upper[k] = static_cast<char>(rtl::Cp1252Upper(static_cast<unsigned char>(name[at + k])));
    crc = ChecksumCRC32(crc, upper, static_cast<int32_t>(n));
  }
  return crc;
}

bool SameNameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Names mostly agree byte for byte (the same spelling, or a shared prefix such as "KEY1_"):
  // the case table is asked only where two bytes differ.
  for (size_t k = 0; k < a.size(); ++k) {
    const auto x = static_cast<unsigned char>(a[k]);
    const auto y = static_cast<unsigned char>(b[k]);
    if (x != y && rtl::Cp1252Upper(x) != rtl::Cp1252Upper(y)) return false;
  }
  return true;
}

std::string KeywordText(uint16_t token_id) {
  if (token_id >= SQLKeywords.size()) return {};
  return std::string(SQLKeywords[token_id]);
}

RawBlock HexToBuffer(std::string_view text) { return ToBlock(DecodeStringFormat(text, kFormatHEX)); }

RawBlock MIME64ToBuffer(std::string_view text) {
  return ToBlock(DecodeStringFormat(text, kFormatMIME64));
}

std::string BufferToMIME64(const void* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return {};
  return EncodeStringFormat(buffer, size, kFormatMIME64);
}

std::string QuotedTokenText(const std::string& text, char open, char close) {
  std::string out(1, open);
  for (const char c : text) {
    out += c;
    if (c == close) out += c;
  }
  out += close;
  return out;
}

}  // namespace krb
