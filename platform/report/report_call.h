// How windows start their reports: bind the report to its query, replace numbered SQL
// lines, set parameters, open; an empty result gives the caller's own message and no
// report; otherwise the preview, or the printer set-up followed by printing. The front end
// that shows previews and talks to printers is installed as the report host (platform/qt
// for users, a recording host in tests).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/report/quick_rep.h"

namespace db {
class TDataSet;
}
namespace rtl {
class TStringList;
}

namespace rpt {

class TReportHost {
 public:
  virtual ~TReportHost() = default;
  // Lays the report out and shows it in the modal preview; returns when it is closed.
  virtual void Preview(TQuickRep& report) = 0;
  // The printer set-up dialog; false when the user cancels it.
  virtual bool PrinterSetup(TQuickRep& report) = 0;
  // Lays the report out and prints it on the printer chosen in the set-up.
  virtual void Print(TQuickRep& report) = 0;
};

TReportHost* ReportHost();
// Not owned; nullptr removes the host.
void SetReportHost(TReportHost* host);

// kDirectPrint prints at once on the current printer, without preview or set-up dialog (the
// receipts of a cash desk).
enum class TReportOutput { kPreview, kPrint, kDirectPrint };

struct TReportCall {
  TQuickRep* report = nullptr;
  db::TDataSet* query = nullptr;
  // The query's SQL lines and the numbered lines to replace (counted from 0) before opening;
  // a line number the text does not have raises the list's index error.
  rtl::TStringList* sql = nullptr;
  std::vector<std::pair<int, std::string>> replace_lines;
  // Sets the query's parameters (by name) after the lines are replaced.
  std::function<void()> set_params;
  // The caller's own message for an empty result ("keine Daten vorhanden" ...).
  std::function<void()> on_empty;
  TReportOutput output = TReportOutput::kPreview;
};

// Runs the protocol; true when the report was previewed or printed, false for an empty
// result or a cancelled printer set-up. The query is closed afterwards, also on errors.
// Raises rtl::Exception when no report host is installed.
bool RunReport(const TReportCall& call);

// The one-letter output mode of a window with "Vorschau" and "Druck" buttons: "Druck" sets
// "D" and runs the "Vorschau" handler; the handler takes "" or "V" as preview and "D" as
// print, and the mode is emptied after each run.
void PrintButtonClick(std::string& mode, const std::function<void()>& preview_handler);
// Inside the preview handler: an empty mode becomes "V"; returns the output to use.
TReportOutput BeginOutput(std::string& mode);
inline void EndOutput(std::string& mode) { mode.clear(); }

}  // namespace rpt
