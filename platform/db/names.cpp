#include "platform/db/names.h"

#include <cstdint>

namespace db {

namespace {
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

size_t NameHash::operator()(std::string_view name) const noexcept {
  uint64_t h = 14695981039346656037ull;  // FNV-1a over the upper-cased bytes
  for (char c : name) {
    h ^= static_cast<unsigned char>(UpperAscii(c));
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

std::string UpperName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

std::vector<std::string> SplitFieldList(std::string_view list) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view item = list.substr(start, end - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (!item.empty()) out.emplace_back(item);
    start = end + 1;
  }
  return out;
}

}  // namespace db
