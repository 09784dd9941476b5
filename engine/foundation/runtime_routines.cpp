#include "engine/foundation/runtime_routines.h"

#include <cfenv>
#include <cmath>

#include "engine/base/krb_exception.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/float_format.h"

namespace krb {

std::int64_t FloatToCurrency(long double value) {
  const long double scaled = value * 10000.0L;
  constexpr long double limit = 9223372036854775807.0L;
  if (!(scaled >= -limit && scaled <= limit))
    RaiseEngineError("'%s' is not a valid currency value", {rtl::FloatToStr(static_cast<double>(value))}, 10439);
  return static_cast<std::int64_t>(std::nearbyint(scaled));
}

std::string BoolToStr(bool value, bool use_bool_strs) {
  if (use_bool_strs) return value ? "True" : "False";
  return value ? "-1" : "0";
}

std::u16string WideUpperCase(const std::u16string& text) {
  std::u16string out(text);
  for (char16_t& c : out) c = rtl::WideUpper(c);
  return out;
}

std::u16string WideLowerCase(const std::u16string& text) {
  std::u16string out(text);
  for (char16_t& c : out) c = rtl::WideLower(c);
  return out;
}

}  // namespace krb
