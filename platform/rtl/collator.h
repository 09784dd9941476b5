// The engine's one collation of text: German, multi-level (letters, then accents, then
// case with lower before upper), punctuation and symbols ordered as characters, ß, æ
// and œ compared as ss, ae and oe. Trailing blanks take part, and a text sorts before
// every longer text that begins with it. The order never depends on the machine's
// locale; it is the order of the German collation of the Unicode collation algorithm
// with punctuation non-ignorable, for every character of cp1252 and of Latin
// Extended-A.
//
// Results are < 0, 0 or > 0. The case-insensitive variant ignores the third level, so
// texts that differ only in case are equal (ß and ss still differ, at the second level).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace rtl {

// Texts of cp1252 bytes.
int CompareText(std::string_view a, std::string_view b, bool case_insensitive);
// Compares only the first max_chars characters of each text.
int CompareText(std::string_view a, std::string_view b, bool case_insensitive, size_t max_chars);
// Texts held in fields of `size` bytes, each ending at its first zero byte or at the end of
// its field: the order CompareText gives the two texts, without measuring them first (the
// hot path of a key search, so inline below).
inline int CompareTextFields(const char* a, const char* b, size_t size, bool case_insensitive);
// The same, given that the first `i` bytes of the fields are equal and hold no zero byte,
// and `i` < `size`.
int CompareTextFieldsFrom(const char* a, const char* b, size_t size, size_t i, bool case_insensitive);
// For each cp1252 byte the primary weight of a character that is exactly one element with a
// primary weight, else 0.
extern const uint16_t* const kCp1252SimplePrimary;

// Appends to `key` the collation key of cp1252 text: the non-zero weights of each level (one
// byte each; the third level left out when case-insensitive), every level ended by a zero byte.
// Keys compare byte by byte (a key before every longer key it begins) as their texts compare,
// so texts the collation holds equal, and only those, have equal keys.
void AppendCollationKey(std::string& key, std::string_view text, bool case_insensitive);

// UTF-16 texts. Characters beyond cp1252 and Latin Extended-A sort after all letters,
// by code unit (case-insensitively by their lower-case form).
int CompareWideText(std::u16string_view a, std::u16string_view b, bool case_insensitive);
int CompareWideText(std::u16string_view a, std::u16string_view b, bool case_insensitive,
                    size_t max_chars);

inline int CompareTextFields(const char* a, const char* b, size_t size, bool case_insensitive) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  // The common prefix up to the first difference or terminator, eight bytes at a time; in the
  // word that holds it, its place is the lowest byte that differs or is zero (the zero test is
  // exact for the lowest zero byte).
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t wx, wy;
    std::memcpy(&wx, x + i, sizeof wx);
    std::memcpy(&wy, y + i, sizeof wy);
    const uint64_t stop = (wx ^ wy) | ((wx - kOnes) & ~wx & kHighs);
    if (stop != 0) {
      i += static_cast<size_t>(__builtin_ctzll(stop)) / 8;
      break;
    }
  }
  if (i + 8 > size)
    while (i < size && x[i] == y[i] && x[i] != 0) ++i;
  if (i == size || (x[i] == 0 && y[i] == 0)) return 0;
  // A prefix adds the same weights to both sides, and the first pair of plain characters that
  // differ in their primary weight decides.
  const uint16_t wx = kCp1252SimplePrimary[x[i]];
  const uint16_t wy = kCp1252SimplePrimary[y[i]];
  if (wx != 0 && wy != 0 && wx != wy) return wx < wy ? -1 : 1;
  return CompareTextFieldsFrom(a, b, size, i, case_insensitive);
}

}  // namespace rtl
