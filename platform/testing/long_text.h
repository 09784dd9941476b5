// Texts as long as a column holds, for the tests that print the longest data a show can have.
#pragma once

#include <string>

#include "platform/rtl/utf8_string.h"

namespace kwtest {

// `text` repeated and cut to exactly `n` characters.
inline std::string LongText(const std::string& text, int n) {
  std::string s = text;
  while (rtl::Utf8Length(s) < static_cast<size_t>(n)) s += " " + text;
  return rtl::Utf8LeftStr(s, n);
}

}  // namespace kwtest
