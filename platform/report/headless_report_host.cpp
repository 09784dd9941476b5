#include "platform/report/headless_report_host.h"

namespace rpt {

THeadlessReportHost::THeadlessReportHost() : previous_(ReportHost()) { SetReportHost(this); }

THeadlessReportHost::~THeadlessReportHost() { SetReportHost(previous_); }

void THeadlessReportHost::LayOut(TQuickRep& report) {
  second_run_difference_.clear();
  report.Run(pages_);
  if (!lay_out_twice) return;
  TPageCollector again;
  report.Run(again);
  const std::string difference = FirstDifference(pages_.Pages(), again.Pages());
  if (!difference.empty()) second_run_difference_ = report.Name() + ": " + difference;
}

void THeadlessReportHost::Preview(TQuickRep& report) {
  calls_.push_back("Vorschau " + report.Name());
  LayOut(report);
}

bool THeadlessReportHost::PrinterSetup(TQuickRep& report) {
  calls_.push_back("Druckereinrichtung " + report.Name());
  return accept_printer_setup;
}

void THeadlessReportHost::Print(TQuickRep& report) {
  calls_.push_back("Druck " + report.Name());
  LayOut(report);
}

}  // namespace rpt
