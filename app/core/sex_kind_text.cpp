/*
 * Translates a stored code into its printed German text by scanning a small constant table.
 */
#include "app/core/sex_kind_text.h"

#include <utility>

namespace kw {

std::string SexKindText(const std::string& code) {
  static const std::pair<const char*, const char*> kTexts[] = {
      {"1", "1,0 jung"}, {"2", "1,0 alt"}, {"3", "0,1 jung"}, {"4", "0,1 alt"}, {"Z", "Paar"}, {"V", "Voliere"},
      {"E", "Eier"},     {"S", "Stamm"},   {"P", "Stamm"},    {"L", "Stamm"},   {"A", "Stamm"}};
  // Compares whole strings, case-sensitively: "z" or "1 " matches no row.
  for (auto [key, text] : kTexts)
    if (code == key) return text;
  return {};
}

}  // namespace kw
