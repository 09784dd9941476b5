// Gives the Qt report tests an application (offscreen when there is no display), and the
// reports of a test the fonts they print in.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "platform/qt/front_end.h"
#include "platform/qt/report_font_metrics.h"
#include "platform/testing/temp_folder.h"

namespace qtfe::testing {

inline void EnsureQtApplication() {
  if (QApplication::instance() != nullptr) return;
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  static int argc = 1;
  static char name[] = "report_qt_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives as long as the test program
}

// Until the end of the scope every report is measured with the fonts it prints in, under the
// program's own front end (offscreen, with a configuration folder of its own).
class TPrintedFonts {
 public:
  TPrintedFonts() { rpt::SetDefaultFontMetrics(std::make_shared<TQtFontMetrics>()); }
  ~TPrintedFonts() { rpt::SetDefaultFontMetrics(nullptr); }
  TPrintedFonts(const TPrintedFonts&) = delete;
  TPrintedFonts& operator=(const TPrintedFonts&) = delete;

 private:
  struct TOffscreen {
    TOffscreen() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  } offscreen_;
  kwtest::ScopedTempFolder config_{"kwconfig-"};
  kwtest::ScopedEnvironmentVariable xdg_{"XDG_CONFIG_HOME", config_.Path().c_str()};
  TQtFrontEnd front_end_;
};

}  // namespace qtfe::testing
