#include "engine/foundation/keywords.h"

#include <array>
#include <cstddef>

namespace krb {

namespace {

// The words by a hash of their bytes, in an open-addressed table made when compiling: the
// parsers ask for every name they read, and a table built at the first statement cost that
// statement some 300 allocations (fresh memory for the first statement of a program).
constexpr std::size_t kSlots = 1024;
static_assert(kSlots >= 2 * SQLKeywordCount && (kSlots & (kSlots - 1)) == 0);

// FNV-1a of the (upper-case) bytes.
constexpr std::uint32_t WordHash(std::string_view word) {
  std::uint32_t hash = 2166136261u;
  for (const char c : word) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

// Each slot holds a keyword's id, or -1; a word's slots follow its hash's until an empty one.
// A word that stood twice would keep the id of its first entry.
constexpr std::array<std::int16_t, kSlots> kTable = [] {
  std::array<std::int16_t, kSlots> table{};
  for (std::int16_t& slot : table) slot = -1;
  for (std::size_t id = 0; id < SQLKeywords.size(); ++id) {
    const std::string_view word = SQLKeywords[id];
    std::size_t slot = WordHash(word) & (kSlots - 1);
    bool present = false;
    for (; table[slot] >= 0; slot = (slot + 1) & (kSlots - 1))
      if (SQLKeywords[static_cast<std::size_t>(table[slot])] == word) present = true;
    if (!present) table[slot] = static_cast<std::int16_t>(id);
  }
  return table;
}();

constexpr std::size_t kLongest = [] {
  std::size_t longest = 0;
  for (std::string_view entry : SQLKeywords) longest = entry.size() > longest ? entry.size() : longest;
  return longest;
}();

}  // namespace

std::int32_t KeywordId(std::string_view word) {
  char upper[kLongest];
  if (word.empty() || word.size() > kLongest) return -1;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  const std::string_view key(upper, word.size());
  for (std::size_t slot = WordHash(key) & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
    const std::int16_t id = kTable[slot];
    if (id < 0) return -1;
    if (SQLKeywords[static_cast<std::size_t>(id)] == key) return id;
  }
}

}  // namespace krb
