#include "app/papers/sale_texts.h"

#include <cmath>

#include "platform/rtl/float_format.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

std::string SexText(const std::string& code) {
  static const struct {
    const char* code;
    const char* text;
  } kTexts[] = {{"1", "1,0 jung"}, {"2", "1,0 alt"}, {"3", "0,1 jung"}, {"4", "0,1 alt"}, {"Z", "Paar"},
                {"V", "Voliere"},  {"E", "Eier"},    {"S", "Stamm"},    {"P", "Stamm"},   {"L", "Stamm"},
                {"A", "Stamm"}};
  for (const auto& t : kTexts)
    if (code == t.code) return t.text;
  return code;
}

std::string Euro(double amount) {
  // Rounded to the cent first, so that no binary remainder shows.
  return rtl::FormatFloat("#,##0.00", std::round(amount * 100.0) / 100.0);
}

std::string CageText(int number, const std::string& letter) {
  return rtl::FormatFloat("#,##0", number) + rtl::Trim(letter);
}

}  // namespace kw
