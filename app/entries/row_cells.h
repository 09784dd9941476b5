// Reading the text cells of a TSqlRow: fixed-width texts come back with their blanks, numbers in
// the German form; an empty (NULL) or unreadable number reads as 0.
#pragma once

#include <string>

#include "app/core/sql_executor.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/utf8_string.h"

namespace kw::cells {

inline std::string Text(const TSqlRow& row, std::size_t i) {
  return rtl::TrimRight(row.at(i));
}
inline int Int(const TSqlRow& row, std::size_t i) {
  return rtl::StrToIntDef(rtl::Trim(row.at(i)), 0);
}
inline float Float(const TSqlRow& row, std::size_t i) {
  double v = 0;
  return rtl::TryStrToFloat(rtl::Trim(row.at(i)), v) ? static_cast<float>(v) : 0.0f;
}

}  // namespace kw::cells
