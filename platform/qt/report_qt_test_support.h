// Gives the Qt report tests an application (offscreen when there is no display), and lets a
// report's test lay its pages out with the fonts they print in.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "platform/qt/front_end.h"
#include "platform/qt/report_font_metrics.h"
#include "platform/report/font_metrics.h"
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

// While it lives, reports measure their texts with the printed fonts: Qt's offscreen platform
// with a settings folder of its own, and the Qt font metrics as every report's default.
class TPrintedFonts {
 public:
  TPrintedFonts() { rpt::SetDefaultFontMetrics(std::make_shared<TQtFontMetrics>()); }
  ~TPrintedFonts() { rpt::SetDefaultFontMetrics(nullptr); }
  TPrintedFonts(const TPrintedFonts&) = delete;
  TPrintedFonts& operator=(const TPrintedFonts&) = delete;

 private:
  static bool Offscreen() { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }
  bool offscreen_ = Offscreen();
  kwtest::ScopedTempFolder config_{"kwconfig-"};
  kwtest::ScopedEnvironmentVariable xdg_{"XDG_CONFIG_HOME", config_.Path().c_str()};
  TQtFrontEnd front_end_;
};

}  // namespace qtfe::testing
