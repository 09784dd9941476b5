/*
 * Formats a class key for display and throttles progress texts: Step builds its text only with a
 * sink and 50 ms after the last, Finish does not wait.
 */
#include "app/catalogue/catalogue_order.h"

namespace kw {

std::string TClassKey::Display() const { return abt + " " + gruppe + " " + rasse + " " + farbe + " " + geschlecht; }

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
