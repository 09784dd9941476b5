// Field, parameter and index names compare without regard to ASCII case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace db {

bool SameName(std::string_view a, std::string_view b);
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
