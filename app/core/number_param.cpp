/*
 * Formats a double through the RTL, then replaces its decimal separator with a point.
 */
#include "app/core/number_param.h"

#include "platform/rtl/float_format.h"

namespace kw {

std::string NumberParam(double value) {
  std::string text = rtl::FloatToStr(value);
  for (char& c : text)
    if (c == rtl::kDecimalSeparator) c = '.';
  return text;
}

}  // namespace kw
