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
#include <string>
#include <string_view>

namespace rtl {

// Texts of cp1252 bytes.
int CompareText(std::string_view a, std::string_view b, bool case_insensitive);
// Compares only the first max_chars characters of each text.
int CompareText(std::string_view a, std::string_view b, bool case_insensitive, size_t max_chars);
// Texts held in fields of `size` bytes, each ending at its first zero byte or at the end of
// its field: the order CompareText gives the two texts, without measuring them first (the
// hot path of a key search).
int CompareTextFields(const char* a, const char* b, size_t size, bool case_insensitive);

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

}  // namespace rtl
