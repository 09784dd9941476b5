// Gives the Qt report tests an application (offscreen when there is no display), and the
// reports of a test the fonts they print in.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <memory>

#include <string>
#include <vector>

#include "platform/qt/front_end.h"
#include "platform/qt/report_font_metrics.h"
#include "platform/qt/report_painter.h"
#include "platform/testing/snapshot_support.h"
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

#ifdef KW_SNAPSHOT_DIR
// Saves the first of `pages` as "<name>_lang.png" (blanks and apostrophes as "_") into the
// snapshot folder, to be looked at; false when it cannot be written.
inline bool SaveLongTextPicture(const std::string& name, const std::vector<rpt::TPage>& pages) {
  std::string file = name + "_lang.png";
  for (char& c : file)
    if (c == ' ' || c == '\'') c = '_';
  return !pages.empty() && SaveReportPagePng(pages.front(), (kwtest::SnapshotDir() / file).string());
}
#endif

}  // namespace qtfe::testing
