#include "app/catalogue/catalogue_order.h"

#include "platform/rtl/convert.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

std::string TClassKey::Display() const { return abt + " " + gruppe + " " + rasse + " " + farbe + " " + geschlecht; }

int IntCell(const TSqlRow& row, std::size_t i) {
  const std::string text = rtl::Trim(row.at(i));
  return text.empty() ? 0 : rtl::StrToInt(text);
}

std::string TextCell(const TSqlRow& row, std::size_t i) { return rtl::TrimRight(row.at(i)); }

void TProgress::Step(const std::function<std::string()>& text) {
  if (!sink_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(50)) return;
  last_ = now;
  sink_(text());
}

void TProgress::Finish(const std::string& text) {
  if (sink_) sink_(text);
}

}  // namespace kw
