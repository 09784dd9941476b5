// Field, parameter and index names compare without regard to ASCII case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// Inline: parameters and fields are looked up by name for every row that binds or reads them.
inline bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i], y = b[i];
    if (x != y && ((x | 0x20) != (y | 0x20) || static_cast<unsigned char>((x | 0x20) - 'a') > 'z' - 'a')) return false;
  }
  return true;
}
std::string UpperName(std::string_view name);

// Hash and equality for maps keyed by name without regard to ASCII case; both are transparent, so a
// lookup by std::string_view neither copies nor upper-cases the name.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const noexcept;
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return SameName(a, b); }
};
// Splits a ";"-separated field list, trimming blanks; empty items are dropped.
std::vector<std::string> SplitFieldList(std::string_view list);

}  // namespace db
