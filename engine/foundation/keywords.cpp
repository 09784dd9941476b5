#include "engine/foundation/keywords.h"

#include <algorithm>
#include <unordered_map>

namespace krb {

std::int32_t KeywordId(std::string_view word) {
  // Through a hash of the table: the first entry that equals the word upper-cased, without
  // comparing the word with every entry (the parsers ask for every name they read).
  static const auto kTable = [] {
    std::unordered_map<std::string_view, std::int32_t> table;
    for (std::int32_t id = 0; id < SQLKeywordCount; ++id) table.emplace(SQLKeywords[static_cast<std::size_t>(id)], id);
    return table;
  }();
  static const std::size_t kLongest = [] {
    std::size_t longest = 0;
    for (std::string_view entry : SQLKeywords) longest = std::max(longest, entry.size());
    return longest;
  }();
  char upper[64];
  if (word.size() > kLongest || word.size() > sizeof(upper)) return -1;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  const auto found = kTable.find(std::string_view(upper, word.size()));
  return found != kTable.end() ? found->second : -1;
}

}  // namespace krb
