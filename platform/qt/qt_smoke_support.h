// What the Qt smoke tests share: Qt's offscreen platform for the whole suite, a shown window
// saved as "<class>.png" into the snapshot folder, and a report page saved there as PNG and PDF
// with the PDF's text read back by pdftotext, so that a test finds its texts in what was printed.
// Every window saved as a picture is checked as it is drawn: its captions, labels and grid
// headings fit, and the suite's own window checks pass.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/qt/front_end.h"
#include "platform/qt/layout_fit.h"
#include "platform/qt/pdf_writer.h"
#include "platform/qt/report_font_metrics.h"
#include "platform/qt/report_painter.h"
#include "platform/report/page_model.h"
#include "platform/testing/snapshot_support.h"
#include "platform/testing/window_checks.h"
#include "platform/ui/form.h"

namespace kwtest {

inline const bool kSavedWindowsChecked = [] {
  qtfe::SetSnapshotCheck([](const ui::TForm& form) {
    std::vector<std::string> faults = qtfe::TextsThatDoNotFit(form);
    for (const TWindowCheck& check : WindowChecks()) {
      const std::vector<std::string> more = check(form);
      faults.insert(faults.end(), more.begin(), more.end());
    }
    for (const std::string& fault : faults) ADD_FAILURE() << form.ClassName() << ": " << fault;
  });
  return true;
}();

// From here on Qt draws offscreen: called before the test program's first window is drawn.
// KW_QT_TEST_PLATFORM names another platform to run the suite on ("xcb" on a virtual display,
// with or without a window manager), where focus and activation behave as on a desktop.
inline void UseOffscreenQt() {
  const char* chosen = getenv("KW_QT_TEST_PLATFORM");
  setenv("QT_QPA_PLATFORM", chosen && *chosen ? chosen : "offscreen", 1);
}

// The snapshot folder, Qt drawing offscreen.
inline std::filesystem::path OffscreenSnapshotDir() {
  UseOffscreenQt();
  return SnapshotDir();
}

// Saves `page` as "<name>.png" and "<name>.pdf" into the snapshot folder and answers the PDF's
// text (pdftotext, keeping the layout unless told otherwise); "" when the PNG cannot be written.
inline std::string SavePage(const rpt::TPage& page, const std::string& name, bool layout = true) {
  const std::filesystem::path dir = SnapshotDir();
  if (!qtfe::SaveReportPagePng(page, (dir / (name + ".png")).string())) return {};
  const std::string pdf = (dir / (name + ".pdf")).string();
  {
    qtfe::TPdfSink sink(pdf);
    sink.BeginRun(page.width, page.height);
    sink.AddPage(page);
    sink.EndRun();
  }
  return RunCommand(std::string("pdftotext ") + (layout ? "-layout " : "") + "'" + pdf + "' -");
}

// A suite of smoke tests on `TSuite`'s fixture: offscreen from its start, and Snapshot().
template <class TSuite = ::testing::Test>
class TQtSmokeSuite : public TSuite {
 protected:
  static void SetUpTestSuite() {
    UseOffscreenQt();
    TSuite::SetUpTestSuite();
  }
  // Shows `window`, lets `fill` put texts into it, and saves it as "<class>.png".
  void Snapshot(ui::TForm& window, const std::function<void()>& fill = {}) {
    const std::filesystem::path file = SnapshotDir() / (std::string(window.ClassName()) + ".png");
    {
      qtfe::TQtFrontEnd front_end;
      window.Show();
      if (fill) fill();
      ASSERT_TRUE(front_end.SaveSnapshot(window, file.string())) << window.ClassName();
      window.Hide();
    }
    EXPECT_GT(std::filesystem::file_size(file), 1000u) << window.ClassName();
  }
};

}  // namespace kwtest
