/*
 * Starts a report from a filled-in TReportCall: the SQL lines and parameters are set while the
 * query is closed, then it is opened and its rows go to the installed host. The host pointer is
 * one process-wide variable and must be set before a run that finds rows. PrintButtonClick and
 * BeginOutput pass the choice between print and preview through the window's mode string.
 */
#include "platform/report/report_call.h"

#include "platform/db/dataset.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"

namespace rpt {

namespace {
TReportHost* current_host = nullptr;

class QueryCloser {
 public:
  explicit QueryCloser(db::TDataSet& query) : query_(query) {}
  ~QueryCloser() {
    try {
      query_.Close();
    } catch (...) {
      // Closing after a failed run must not hide the run's own error.
    }
  }

 private:
  db::TDataSet& query_;
};
}  // namespace

TReportHost* ReportHost() { return current_host; }
void SetReportHost(TReportHost* host) { current_host = host; }

bool RunReport(const TReportCall& call) {
  if (call.report == nullptr || call.query == nullptr) throw rtl::Exception("Bericht ohne Abfrage aufgerufen");
  db::TDataSet& query = *call.query;
  query.Close();
  if (!call.replace_lines.empty()) {
    if (call.sql == nullptr) throw rtl::Exception("Bericht ohne SQL-Text aufgerufen");
    for (const auto& [index, text] : call.replace_lines) call.sql->SetStrings(index, text);
  }
  if (call.set_params) call.set_params();
  call.report->SetDataSet(&query);
  // Built before Open so that each way out below, by return or exception, closes the query.
  QueryCloser closer(query);
  query.Open();
  if (query.IsEmpty()) {
    if (call.on_empty) call.on_empty();
    return false;
  }
  TReportHost* host = ReportHost();
  if (host == nullptr) throw rtl::Exception("Keine Druckausgabe eingerichtet");
  if (call.output == TReportOutput::kPreview) {
    host->Preview(*call.report);
    return true;
  }
  // kDirectPrint fails the first test, so it prints without the dialog.
  if (call.output == TReportOutput::kPrint && !host->PrinterSetup(*call.report)) return false;
  host->Print(*call.report);
  return true;
}

void PrintButtonClick(std::string& mode, const std::function<void()>& preview_handler) {
  mode = "D";
  if (preview_handler) preview_handler();
}

TReportOutput BeginOutput(std::string& mode) {
  if (mode.empty()) mode = "V";
  // Any text other than "D" counts as preview.
  return mode == "D" ? TReportOutput::kPrint : TReportOutput::kPreview;
}

}  // namespace rpt
