#include "platform/qt/report_host.h"

#include "platform/qt/preview_window.h"
#include "platform/qt/report_font_metrics.h"
#include "platform/qt/report_printer.h"
#include "platform/ui/application.h"

namespace qtfe {

TQtReportHost::TQtReportHost() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

void TQtReportHost::Preview(rpt::TQuickRep& report) {
  // The preview takes the keyboard: a key held down in a window is released there.
  ui::Application().NoteKeyboardTakeover();
  TPreviewWindow window(report);
  window.Exec();
}

bool TQtReportHost::PrinterSetup(rpt::TQuickRep&) {
  ui::Application().NoteKeyboardTakeover();
  return ShowPrinterSetup(*printer_);
}

void TQtReportHost::Print(rpt::TQuickRep& report) {
  TPrinterSink sink(*printer_);
  report.Run(sink);
}

TQtReportHost& InstallQtReports() {
  static TQtReportHost host;
  rpt::SetDefaultFontMetrics(std::make_shared<TQtFontMetrics>());
  rpt::SetReportHost(&host);
  return host;
}

}  // namespace qtfe
