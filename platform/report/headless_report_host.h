// A report host without a screen or printer, for the tests of report windows: it records
// what was asked (preview, printer set-up, print), answers the printer set-up as told, and
// lays every previewed or printed report out into pages that the test can inspect. Told to, it
// lays each report out a second time straight after, as the preview does when its pages are
// saved or printed, and tells where the second run's pages differ.
#pragma once

#include <string>
#include <vector>

#include "platform/report/report_call.h"

namespace rpt {

class THeadlessReportHost : public TReportHost {
 public:
  // Installs itself as the report host; the previous host comes back on destruction.
  THeadlessReportHost();
  ~THeadlessReportHost() override;
  THeadlessReportHost(const THeadlessReportHost&) = delete;
  THeadlessReportHost& operator=(const THeadlessReportHost&) = delete;

  void Preview(TQuickRep& report) override;
  bool PrinterSetup(TQuickRep& report) override;
  void Print(TQuickRep& report) override;

  // "Vorschau <report>", "Druckereinrichtung <report>", "Druck <report>" in order.
  const std::vector<std::string>& Calls() const { return calls_; }
  // The pages of the last previewed or printed run.
  const std::vector<TPage>& Pages() const { return pages_.Pages(); }
  // What the printer set-up answers (true: OK).
  bool accept_printer_setup = true;
  // Every preview and print lays the report out twice in a row.
  bool lay_out_twice = false;
  // "<report>: <where>" when the second run of the last preview or print differed from its
  // first; empty when they were the same (or the report was laid out once).
  const std::string& SecondRunDifference() const { return second_run_difference_; }

 private:
  void LayOut(TQuickRep& report);

  TReportHost* previous_;
  std::vector<std::string> calls_;
  TPageCollector pages_;
  std::string second_run_difference_;
};

}  // namespace rpt
