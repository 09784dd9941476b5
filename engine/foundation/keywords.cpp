#include "engine/foundation/keywords.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace krb {

namespace {

// An open-addressed table of the keywords by a hash of their bytes: the parsers ask for every
// name they read, and the look-up hashes the word while it upper-cases it.
constexpr std::size_t kSlots = 1024;  // a power of two, more than three times the keywords
static_assert(kSlots > 3 * static_cast<std::size_t>(SQLKeywordCount));
constexpr std::int16_t kNoKeyword = -1;

constexpr std::uint32_t HashStep(std::uint32_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 16777619u;
}
constexpr std::uint32_t kHashStart = 2166136261u;

struct KeywordTable {
  std::array<std::int16_t, kSlots> Slots;
  std::size_t Longest = 0;

  KeywordTable() {
    Slots.fill(kNoKeyword);
    for (std::int32_t id = 0; id < SQLKeywordCount; ++id) {
      const std::string_view entry = SQLKeywords[static_cast<std::size_t>(id)];
      Longest = std::max(Longest, entry.size());
      std::uint32_t hash = kHashStart;
      for (const char c : entry) hash = HashStep(hash, c);
      // The first entry of a text keeps it.
      std::size_t slot = hash & (kSlots - 1);
      while (Slots[slot] != kNoKeyword && SQLKeywords[static_cast<std::size_t>(Slots[slot])] != entry)
        slot = (slot + 1) & (kSlots - 1);
      if (Slots[slot] == kNoKeyword) Slots[slot] = static_cast<std::int16_t>(id);
    }
  }
};

}  // namespace

std::int32_t KeywordId(std::string_view word) {
  static const KeywordTable kTable;
  char upper[64];
  if (word.size() > kTable.Longest || word.size() > sizeof(upper)) return -1;
  std::uint32_t hash = kHashStart;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    hash = HashStep(hash, upper[i]);
  }
  for (std::size_t slot = hash & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
    const std::int16_t id = kTable.Slots[slot];
    if (id == kNoKeyword) return -1;
    const std::string_view entry = SQLKeywords[static_cast<std::size_t>(id)];
    if (entry.size() == word.size() && std::memcmp(entry.data(), upper, word.size()) == 0) return id;
  }
}

}  // namespace krb
