#include "platform/report/report_runner.h"

#include <algorithm>

#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/report/units.h"

namespace rpt {

namespace {

double ItemTop(const TPageItem& item) {
  if (const auto* text = std::get_if<TTextItem>(&item)) return text->y;
  if (const auto* line = std::get_if<TLineItem>(&item)) return std::min(line->y1, line->y2);
  if (const auto* box = std::get_if<TBoxItem>(&item)) return box->y;
  return std::get<TImageItem>(item).y;
}

void Shift(TPageItem& item, double dx, double dy) {
  if (auto* text = std::get_if<TTextItem>(&item)) {
    text->x += dx;
    text->ink_x += dx;
    text->y += dy;
    text->box_left += dx;
    text->box_right += dx;
    text->box_bottom += dy;
  } else if (auto* line = std::get_if<TLineItem>(&item)) {
    line->x1 += dx;
    line->x2 += dx;
    line->y1 += dy;
    line->y2 += dy;
  } else if (auto* box = std::get_if<TBoxItem>(&item)) {
    box->x += dx;
    box->y += dy;
  } else {
    auto& image = std::get<TImageItem>(item);
    image.x += dx;
    image.y += dy;
  }
}

}  // namespace

TReportRunner::TReportRunner(TQuickRep& report, TPageSink& sink)
    : report_(report), sink_(sink), metrics_holder_(report.FontMetrics()), metrics_(*metrics_holder_) {}

double TReportRunner::ColumnX() const { return report_.Page().ColumnLeft(column_); }

TReportRunner::RenderedBand TReportRunner::Render(TQRCustomBand& band, bool full_width) {
  const TPageSetup& page = report_.Page();
  double width = band.Width();
  if (width <= 0) {
    width = full_width ? MmToUnits(page.PaperWidthMm() - page.left_margin_mm - page.right_margin_mm)
                       : page.ColumnWidth();
  }
  RenderedBand rendered;
  rendered.name = band.Name();
  rendered.full_width = full_width;
  rendered.page_number = page_number_;
  rendered.width = width;
  TRenderContext context{metrics_, width, page_number_, detail_number_, rendered.items, rendered.breaks,
                         rendered.page_number_items, &rendered.empty_titles};
  double height = std::max(0.0, band.Height());
  for (const auto& control : band.Controls()) {
    if (!control->Enabled()) continue;
    height = std::max(height, control->PrintedBottom(metrics_, width));
    control->Render(context);
  }
  rendered.height = height;
  std::sort(rendered.breaks.begin(), rendered.breaks.end());
  rendered.breaks.erase(std::unique(rendered.breaks.begin(), rendered.breaks.end()), rendered.breaks.end());
  std::erase_if(rendered.breaks, [&](double b) { return b <= kLayoutEpsilon || b >= height - kLayoutEpsilon; });
  return rendered;
}

void TReportRunner::Emit(const RenderedBand& band, double x, double y) {
  const std::string number = std::to_string(page_number_);
  const std::string old_number = std::to_string(band.page_number);
  size_t first = page_.items.size();
  for (const TPageItem& item : band.items) {
    page_.items.push_back(item);
    Shift(page_.items.back(), x, y);
  }
  if (band.page_number != page_number_) {
    for (size_t index : band.page_number_items) {
      auto& text = std::get<TTextItem>(page_.items[first + index]).text;
      if (text.size() >= old_number.size()) text = text.substr(0, text.size() - old_number.size()) + number;
    }
  }
  page_.bands.push_back(
      {band.name, band.full_width ? 0 : column_, x, y, band.height, band.width, first, page_.items.size() - first});
  page_.empty_titles.insert(page_.empty_titles.end(), band.empty_titles.begin(), band.empty_titles.end());
}

TReportRunner::RenderedBand TReportRunner::SplitOff(RenderedBand& band, double at) {
  RenderedBand rest;
  rest.name = band.name;
  rest.full_width = band.full_width;
  rest.page_number = band.page_number;
  rest.width = band.width;
  rest.height = band.height - at;
  std::vector<TPageItem> kept;
  std::vector<size_t> kept_numbers;
  for (size_t i = 0; i < band.items.size(); ++i) {
    bool numbered = std::find(band.page_number_items.begin(), band.page_number_items.end(), i) !=
                    band.page_number_items.end();
    if (ItemTop(band.items[i]) < at - kLayoutEpsilon) {
      if (numbered) kept_numbers.push_back(kept.size());
      kept.push_back(std::move(band.items[i]));
    } else {
      if (numbered) rest.page_number_items.push_back(rest.items.size());
      rest.items.push_back(std::move(band.items[i]));
      Shift(rest.items.back(), 0, -at);
    }
  }
  for (double b : band.breaks) {
    if (b > at + kLayoutEpsilon) rest.breaks.push_back(b - at);
  }
  band.items = std::move(kept);
  band.page_number_items = std::move(kept_numbers);
  band.breaks.clear();
  band.height = at;
  return rest;
}

void TReportRunner::Place(RenderedBand band) {
  for (;;) {
    const double available = body_bottom_ - y_;
    if (band.height <= available + kLayoutEpsilon) break;
    double split_at = 0;
    for (double b : band.breaks) {
      if (b <= available + kLayoutEpsilon) split_at = b;
    }
    if (split_at > 0) {
      RenderedBand rest = SplitOff(band, split_at);
      Emit(band, ColumnX(), y_);
      column_has_content_ = page_has_content_ = true;
      NextColumn();
      band = std::move(rest);
      continue;
    }
    if (!column_has_content_) break;  // taller than a whole column: it overflows here
    NextColumn();
  }
  Emit(band, ColumnX(), y_);
  y_ += band.height;
  column_has_content_ = page_has_content_ = true;
}

void TReportRunner::PlaceAtBottom(RenderedBand band) {
  if (y_ + band.height > body_bottom_ + kLayoutEpsilon && column_has_content_) NextColumn();
  const double y = std::max(y_, body_bottom_ - band.height);
  Emit(band, ColumnX(), y);
  y_ = std::max(body_bottom_, y + band.height);
  column_has_content_ = page_has_content_ = true;
}

void TReportRunner::FlushPending() {
  if (pending_.empty()) return;
  std::vector<RenderedBand> chain = std::move(pending_);
  pending_.clear();
  const double total = pending_height_;
  pending_height_ = 0;
  if (total > body_bottom_ - y_ + kLayoutEpsilon && column_has_content_ &&
      total <= body_bottom_ - col_top_ + kLayoutEpsilon) {
    NextColumn();
  }
  for (RenderedBand& band : chain) Place(std::move(band));
}

void TReportRunner::ApplyForcedBreaks(const TQRCustomBand& band) {
  if (band.ForceNewPage()) {
    if (page_has_content_ || !pending_.empty()) {
      FlushPending();
      NewPage();
    }
    return;
  }
  if (band.ForceNewColumn()) {
    const bool first = !forced_column_seen_;
    forced_column_seen_ = true;
    if (first && column_ == 0) return;
    FlushPending();
    NextColumn();
  }
}

bool TReportRunner::ProcessOne(TQRCustomBand& band) {
  if (!band.Enabled()) return false;
  bool print = true;
  if (band.BeforePrint) band.BeforePrint(band, print);
  if (print) {
    ApplyForcedBreaks(band);
    RenderedBand rendered = Render(band, false);
    if (band.BandType() == rbDetail) ++detail_number_;
    const auto* child = band.BandType() == rbChild ? static_cast<const TQRChildBand*>(&band) : nullptr;
    if (child != nullptr && child->AlignToBottom()) {
      FlushPending();
      PlaceAtBottom(std::move(rendered));
    } else {
      pending_height_ += rendered.height;
      pending_.push_back(std::move(rendered));
      // A chain taller than a column cannot stay together: hold no more of it.
      if (pending_height_ > body_bottom_ - col_top_) FlushPending();
    }
  }
  if (band.AfterPrint) band.AfterPrint(band, print);
  return band.KeepWithNext();
}

void TReportRunner::ProcessChain(TQRCustomBand& first) {
  bool keep = false;
  for (TQRCustomBand* band = &first; band != nullptr; band = band->ChildBand()) {
    if (ProcessOne(*band)) keep = true;
  }
  if (!keep) FlushPending();
}

void TReportRunner::ProcessFixedChain(TQRCustomBand* first, bool full_width) {
  const double x = full_width ? MmToUnits(report_.Page().left_margin_mm) : ColumnX();
  for (TQRCustomBand* band = first; band != nullptr; band = band->ChildBand()) {
    if (!band->Enabled()) continue;
    bool print = true;
    if (band->BeforePrint) band->BeforePrint(*band, print);
    if (print) {
      RenderedBand rendered = Render(*band, full_width);
      Emit(rendered, x, y_);
      y_ += rendered.height;
    }
    if (band->AfterPrint) band->AfterPrint(*band, print);
  }
}

double TReportRunner::ChainHeight(const TQRCustomBand* first) const {
  double height = 0;
  for (const TQRCustomBand* band = first; band != nullptr; band = band->ChildBand()) {
    if (band->Enabled()) height += std::max(0.0, band->Height());
  }
  return height;
}

void TReportRunner::StartPage() {
  const TPageSetup& setup = report_.Page();
  ++page_number_;
  report_.page_number_ = page_number_;
  page_ = TPage();
  page_.number = page_number_;
  page_.width = MmToUnits(setup.PaperWidthMm());
  page_.height = MmToUnits(setup.PaperLengthMm());
  page_.left_margin = MmToUnits(setup.left_margin_mm);
  page_.top_margin = MmToUnits(setup.top_margin_mm);
  page_.right_margin = MmToUnits(setup.right_margin_mm);
  page_.bottom_margin = MmToUnits(setup.bottom_margin_mm);
  column_ = 0;
  column_has_content_ = page_has_content_ = false;
  y_ = MmToUnits(setup.top_margin_mm);
  body_bottom_ = page_.height - MmToUnits(setup.bottom_margin_mm) - ChainHeight(page_footer_);
  if (page_header_ != nullptr && (page_number_ > 1 || report_.print_first_page_header)) {
    ProcessFixedChain(page_header_, true);
  }
  if (page_number_ == 1 && title_ != nullptr) ProcessFixedChain(title_, true);
  col_top_ = y_;
  if (column_header_ != nullptr) ProcessFixedChain(column_header_, false);
}

void TReportRunner::EndPage(bool last) {
  if (page_footer_ != nullptr && (!last || report_.print_last_page_footer)) {
    y_ = body_bottom_;
    ProcessFixedChain(page_footer_, true);
  }
  ++pages_done_;
  sink_.AddPage(std::move(page_));
  page_ = TPage();
}

void TReportRunner::NewPage() {
  EndPage(false);
  StartPage();
}

void TReportRunner::NextColumn() {
  if (column_ + 1 < report_.Page().Columns()) {
    ++column_;
    y_ = col_top_;
    column_has_content_ = false;
    if (column_header_ != nullptr) ProcessFixedChain(column_header_, false);
  } else {
    NewPage();
  }
}

std::string TReportRunner::GroupValue(const TQRGroup& group) const {
  if (group.ExpressionFunc()) return group.ExpressionFunc()();
  db::TDataSet* dataset = report_.DataSet();
  if (dataset == nullptr || group.Expression().empty()) return std::string();
  const db::TField& field = dataset->FieldByName(group.Expression());
  return field.IsNull() ? std::string() : field.AsString();
}

void TReportRunner::ProcessRecords() {
  db::TDataSet* dataset = report_.DataSet();
  const size_t n = groups_.size();
  std::vector<std::string> values(n);
  for (size_t i = 0; i < n; ++i) {
    values[i] = GroupValue(*groups_[i]);
    ProcessChain(*groups_[i]);
  }
  for (;;) {
    if (detail_ != nullptr) ProcessChain(*detail_);
    if (dataset == nullptr) break;
    dataset->Next();
    if (dataset->Eof()) break;
    size_t level = n;
    std::vector<std::string> next(n);
    for (size_t i = 0; i < n; ++i) {
      next[i] = GroupValue(*groups_[i]);
      if (level == n && next[i] != values[i]) level = i;
    }
    if (level == n) continue;
    // Footers see the group's last record.
    bool footers = false;
    for (size_t i = level; i < n; ++i) footers = footers || groups_[i]->FooterBand() != nullptr;
    if (footers) {
      dataset->Prior();
      for (size_t i = n; i-- > level;) {
        if (groups_[i]->FooterBand() != nullptr) ProcessChain(*groups_[i]->FooterBand());
      }
      dataset->Next();
    }
    for (size_t i = level; i < n; ++i) {
      values[i] = std::move(next[i]);
      ProcessChain(*groups_[i]);
    }
  }
  for (size_t i = n; i-- > 0;) {
    if (groups_[i]->FooterBand() != nullptr) ProcessChain(*groups_[i]->FooterBand());
  }
}

int TReportRunner::Run() {
  report_.page_number_ = 0;
  title_ = report_.BandOfType(rbTitle);
  page_header_ = report_.BandOfType(rbPageHeader);
  column_header_ = report_.BandOfType(rbColumnHeader);
  detail_ = report_.BandOfType(rbDetail);
  summary_ = report_.BandOfType(rbSummary);
  page_footer_ = report_.BandOfType(rbPageFooter);
  groups_ = report_.Groups();

  bool print = true;
  if (report_.BeforePrint) report_.BeforePrint(report_, print);
  if (!print) return 0;
  report_.Page().Check();  // after the start event, which may set the page up
  db::TDataSet* dataset = report_.DataSet();
  if (dataset != nullptr) {
    if (!dataset->Active()) dataset->Open();
    dataset->First();
    if (dataset->Eof() && !report_.print_if_empty) {
      if (report_.AfterPrint) report_.AfterPrint(report_);
      return 0;
    }
  }
  sink_.BeginRun(MmToUnits(report_.Page().PaperWidthMm()), MmToUnits(report_.Page().PaperLengthMm()));
  StartPage();
  if (dataset == nullptr || !dataset->Eof()) ProcessRecords();
  if (summary_ != nullptr) ProcessChain(*summary_);
  FlushPending();
  EndPage(true);
  sink_.EndRun();
  if (report_.AfterPrint) report_.AfterPrint(report_);
  return pages_done_;
}

}  // namespace rpt
