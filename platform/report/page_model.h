// The page model: what a run of a report produces, page by page. Tests inspect it without
// rendering; platform/qt paints it to preview, printer, PDF and PNG; the exports turn it
// into text, CSV and spreadsheets. All coordinates are layout units (1/96 inch) from the
// top-left corner of the paper.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/graphics/picture.h"
#include "platform/report/font.h"

namespace rpt {

using gfx::TPicture;

// A run of text in its box; the renderer aligns it inside the box and clips nothing.
struct TTextItem {
  double x = 0, y = 0, width = 0, height = 0;
  std::string text;  // UTF-8
  TFont font;
  TAlignment alignment = taLeftJustify;
  // Where the printed characters stand (blanks at either end left out), measured by the run's
  // font metrics with the alignment applied: what the layout check holds against the page.
  double ink_x = 0, ink_width = 0;
  // A line of a multi-line text (memo, rich text, a wrapped label) keeps to the box of its
  // control: between box_left and box_right, and above box_bottom unless the control grows with
  // its text. A single-line text has no box of its own (box_right <= box_left).
  double box_left = 0, box_right = 0, box_bottom = std::numeric_limits<double>::infinity();
};

struct TLineItem {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double pen_width = 1;
  std::uint32_t color = 0x000000;
};

struct TBoxItem {
  double x = 0, y = 0, width = 0, height = 0;
  double pen_width = 1;
  std::uint32_t pen_color = 0x000000;
  bool filled = false;
  std::uint32_t fill_color = 0xFFFFFF;
};

struct TImageItem {
  double x = 0, y = 0, width = 0, height = 0;
  std::shared_ptr<const TPicture> picture;
};

using TPageItem = std::variant<TTextItem, TLineItem, TBoxItem, TImageItem>;

// Where a band (or a part of a growing band) was placed: the record that tests read.
struct TBandPlacement {
  std::string band;
  int column = 0;  // 0-based; full-width bands count as column 0
  double x = 0, y = 0, height = 0;
  double width = 0;  // the column's (or the printable area's) width the band was laid out in
  size_t first_item = 0, item_count = 0;  // the page items it printed
};

struct TPage {
  int number = 0;  // 1-based within the run
  double width = 0, height = 0;
  double left_margin = 0, top_margin = 0, right_margin = 0, bottom_margin = 0;
  std::vector<TPageItem> items;
  std::vector<TBandPlacement> bands;
  // Labels of heading bands (title, page and column header) that printed no text here.
  std::vector<std::string> empty_titles;

  // The texts of all text items in placement order: handy for tests and text export.
  std::vector<std::string> Texts() const;
};

// Where the second of two runs' pages first differs from the first, item for item (a picture
// compared by its bytes), for a reader: "page 2, item 57 (band QRBdSumme): ..."; empty when the
// two are the same.
std::string FirstDifference(const std::vector<TPage>& first, const std::vector<TPage>& second);

// Receives the pages of a run as they are finished; a run holds only the page it is laying
// out, so a sink that writes each page away keeps memory flat however long the run is.
class TPageSink {
 public:
  virtual ~TPageSink() = default;
  virtual void BeginRun(double /*paper_width*/, double /*paper_height*/) {}
  virtual void AddPage(TPage page) = 0;
  // Called once after the last page of a run that completed; not called when the run fails.
  virtual void EndRun() {}
};

// Keeps every page (preview, tests).
class TPageCollector : public TPageSink {
 public:
  void BeginRun(double, double) override { pages_.clear(); }
  void AddPage(TPage page) override { pages_.push_back(std::move(page)); }
  const std::vector<TPage>& Pages() const { return pages_; }
  std::vector<TPage>& Pages() { return pages_; }

 private:
  std::vector<TPage> pages_;
};

}  // namespace rpt
