// Checks that every window a smoke test shows must pass, besides what the front end measures: a
// suite adds its own (the program's: each edit takes no more than its column holds) while it runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {
class TForm;
}

namespace kwtest {

// A check answers one line per fault of the window.
using TWindowCheck = std::function<std::vector<std::string>(const ui::TForm&)>;

inline std::vector<TWindowCheck>& WindowChecks() {
  static std::vector<TWindowCheck> checks;
  return checks;
}

}  // namespace kwtest
