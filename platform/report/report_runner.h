// The layout of one run of a report: records, groups and bands into pages.
//
// Rules the reports rely on:
// - BeforePrint may suppress a band: it takes no space and its forced breaks have no
//   effect, while its AfterPrint still runs and its child band is still processed.
// - A forced break takes effect after BeforePrint and before the band prints. A forced new
//   page starts a new page unless nothing has printed on the current page below its page
//   header yet (no empty pages). A forced new column moves to the next column, from the
//   last one to a new page; the first forced new column of a run has no effect when it
//   falls in the first column of a page.
// - A band with a child, or with KeepWithNext, is held back until the chain it starts is
//   complete; the chain then goes to the next column as a whole when it does not fit the
//   rest of the current one (unless it is taller than a whole column).
// - Growing bands (memo, rich text) split between lines across columns and pages.
// - Page header (with its child chain) and page footer span the page; the column header
//   prints at the top of every column.
#pragma once

#include <string>
#include <vector>

#include "platform/report/quick_rep.h"

namespace rpt {

class TReportRunner {
 public:
  TReportRunner(TQuickRep& report, TPageSink& sink);
  int Run();

 private:
  struct RenderedBand {
    std::string name;
    double height = 0;
    bool full_width = false;
    int page_number = 0;  // when rendered: page-number texts are corrected on placement
    std::vector<TPageItem> items;
    std::vector<double> breaks;
    std::vector<size_t> page_number_items;
    std::vector<std::string> empty_titles;
    double width = 0;
  };

  RenderedBand Render(TQRCustomBand& band, bool full_width);
  void ProcessChain(TQRCustomBand& first);
  bool ProcessOne(TQRCustomBand& band);
  void ProcessFixedChain(TQRCustomBand* first, bool full_width);
  void ApplyForcedBreaks(const TQRCustomBand& band);
  void FlushPending();
  void Place(RenderedBand band);
  void PlaceAtBottom(RenderedBand band);
  void Emit(const RenderedBand& band, double x, double y);
  static RenderedBand SplitOff(RenderedBand& band, double at);
  void StartPage();
  void EndPage(bool last);
  void NextColumn();
  void NewPage();
  double ChainHeight(const TQRCustomBand* first) const;
  double ColumnX() const;
  std::string GroupValue(const TQRGroup& group) const;
  void ProcessRecords();

  TQuickRep& report_;
  TPageSink& sink_;
  std::shared_ptr<const TFontMetrics> metrics_holder_;  // kept for the whole run
  const TFontMetrics& metrics_;
  TQRCustomBand* title_ = nullptr;
  TQRCustomBand* page_header_ = nullptr;
  TQRCustomBand* column_header_ = nullptr;
  TQRCustomBand* detail_ = nullptr;
  TQRCustomBand* summary_ = nullptr;
  TQRCustomBand* page_footer_ = nullptr;
  std::vector<TQRGroup*> groups_;

  TPage page_;
  int pages_done_ = 0;
  int page_number_ = 0;
  int detail_number_ = 0;
  int column_ = 0;
  double y_ = 0;
  double col_top_ = 0;
  double body_bottom_ = 0;
  bool column_has_content_ = false;
  bool page_has_content_ = false;
  bool forced_column_seen_ = false;
  std::vector<RenderedBand> pending_;
  double pending_height_ = 0;
};

}  // namespace rpt
