#include "app/papers/sale_texts.h"

#include "app/core/sex_kind_text.h"

#include <cmath>

#include "platform/rtl/float_format.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

std::string SexText(const std::string& code) {
  const std::string text = SexKindText(code);
  return text.empty() ? code : text;
}

std::string Euro(double amount) {
  // Rounded to the cent first, so that no binary remainder shows.
  return rtl::FormatFloat("#,##0.00", std::round(amount * 100.0) / 100.0);
}

std::string CageText(int number, const std::string& letter) {
  return rtl::FormatFloat("#,##0", number) + rtl::Trim(letter);
}

}  // namespace kw
