// The SQL keyword table. A keyword's position in the table, counting from 0, is its token id;
// the order is fixed (not alphabetical in places) because ids are stored and compared as such.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace krb {

inline constexpr std::int32_t SQLKeywordCount = 295;
// The id that stands for "any keyword" where a caller asks whether a token is a given keyword.
inline constexpr std::int32_t AnyKeyword = SQLKeywordCount;

extern const std::array<std::string_view, SQLKeywordCount> SQLKeywords;

// The token id of `word`: the first entry that equals it upper-cased (ASCII), or -1 when the
// word is no keyword.
std::int32_t KeywordId(std::string_view word);

}  // namespace krb
