#include "app/core/row_reader.h"

#include <stdexcept>

#include "platform/rtl/convert.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

namespace cells {

std::string Text(const TSqlRow& row, std::size_t i) { return rtl::TrimRight(row.at(i)); }

int Int(const TSqlRow& row, std::size_t i) { return rtl::StrToIntDef(rtl::Trim(row.at(i)), 0); }

float Float(const TSqlRow& row, std::size_t i) {
  double v = 0;
  return rtl::TryStrToFloat(rtl::Trim(row.at(i)), v) ? static_cast<float>(v) : 0.0f;
}

}  // namespace cells

namespace {

// A select's text may break its column list over lines.
bool Blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// The name a listed column answers to: its alias where it has one ("max (ID) as LETZTE").
std::string_view NameOf(std::string_view item) {
  item = Trimmed(item);
  const std::size_t as = item.rfind(" as ");
  return as == std::string_view::npos ? item : Trimmed(item.substr(as + 4));
}

}  // namespace

std::string TColumnList::Select(std::string_view rest) const {
  std::string text = "select ";
  text.append(columns_).append(" from ").append(rest);
  return text;
}

std::size_t TColumnList::Index(std::string_view column) const {
  std::size_t index = 0;
  for (std::string_view rest = columns_;; ++index) {
    const std::size_t comma = rest.find(',');
    if (NameOf(rest.substr(0, comma)) == column) return index;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  throw std::logic_error("the column " + std::string(column) + " is not in the select's list");
}

}  // namespace kw
