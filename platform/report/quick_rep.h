// A banded report: its dataset, page set-up, bands and events. Run() lays the report out
// page by page into a page sink; rendering and export happen behind the sink.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/font_metrics.h"
#include "platform/report/layout_check.h"
#include "platform/report/page_model.h"
#include "platform/report/page_setup.h"
#include "platform/report/report_bands.h"

namespace db {
class TDataSet;
}

namespace rpt {

class TQuickRep {
 public:
  using TReportBeforePrintEvent = std::function<void(TQuickRep& report, bool& print)>;
  using TReportNotifyEvent = std::function<void(TQuickRep& report)>;

  explicit TQuickRep(std::string name = "QuickRep");
  ~TQuickRep();
  TQuickRep(const TQuickRep&) = delete;
  TQuickRep& operator=(const TQuickRep&) = delete;

  const std::string& Name() const { return name_; }
  TPageSetup& Page() { return page_; }
  const TPageSetup& Page() const { return page_; }

  // The records of the run; without a dataset the report prints its detail band once.
  void SetDataSet(db::TDataSet* dataset) { dataset_ = dataset; }
  db::TDataSet* DataSet() const { return dataset_; }

  // Title, page header, column header, detail, summary and page footer exist once each;
  // group footers as often as groups need them. Raises rtl::Exception on a second one.
  TQRBand& AddBand(std::string name, TQRBandType type);
  TQRGroup& AddGroup(std::string name);
  // Raises rtl::Exception when the parent already has a child.
  TQRChildBand& AddChildBand(std::string name, TQRCustomBand& parent);
  TQRCustomBand* FindBand(std::string_view name) const;
  TQRCustomBand* BandOfType(TQRBandType type) const;
  const std::vector<std::unique_ptr<TQRCustomBand>>& Bands() const { return bands_; }
  std::vector<TQRGroup*> Groups() const;

  // The page header prints on the first page too, the page footer on the last page too.
  bool print_first_page_header = true;
  bool print_last_page_footer = true;
  // With an empty dataset nothing prints unless this is set.
  bool print_if_empty = false;

  // The report's own metrics source; without one it follows the process-wide default at
  // the time of use (the front end installs its source after the windows exist).
  void SetFontMetrics(std::shared_ptr<const TFontMetrics> metrics) { metrics_ = std::move(metrics); }
  std::shared_ptr<const TFontMetrics> FontMetrics() const { return metrics_ ? metrics_ : DefaultFontMetrics(); }
  double TextWidth(const TFont& font, std::string_view text) const { return FontMetrics()->TextWidth(font, text); }

  // The report font's name set at run time: every control of every band takes it (label
  // formats for continuous paper switch to the printer's font this way).
  void SetFontName(const std::string& name);

  // Where the report's design puts texts on one spot on purpose (for the layout check).
  TLayoutAllowances& LayoutAllowances() { return allowances_; }
  const TLayoutAllowances& LayoutAllowances() const { return allowances_; }

  // The page being laid out (1-based) during a run; the last page's number after it.
  int PageNumber() const { return page_number_; }

  // Start of each run (may cancel it; a report's running values start afresh here) and end.
  TReportBeforePrintEvent BeforePrint;
  TReportNotifyEvent AfterPrint;

  // Lays the report out into `sink`. Events run on this thread while pages are produced.
  // Returns the number of pages; an exception from an event or the dataset ends the run
  // without EndRun on the sink.
  int Run(TPageSink& sink);

 private:
  friend class TReportRunner;
  TQRCustomBand& Adopt(std::unique_ptr<TQRCustomBand> band);

  std::string name_;
  TPageSetup page_;
  db::TDataSet* dataset_ = nullptr;
  std::vector<std::unique_ptr<TQRCustomBand>> bands_;
  std::shared_ptr<const TFontMetrics> metrics_;
  TLayoutAllowances allowances_;
  int page_number_ = 0;
};

}  // namespace rpt
