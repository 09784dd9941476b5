/*
 * Turns the controls of a band into page items: texts, lines, boxes and pictures placed relative
 * to the band. Controls that grow report their lower edge through PrintedBottom, so that the band
 * can be made tall enough; Render then appends to the lists in TRenderContext. Both steps use the
 * same fitting and layout functions, so a change to one must be matched in the other. Labels print
 * one line unless a fit floor makes them wrap, while memos and rich text go through LayoutText as
 * paragraphs.
 */
#include "platform/report/report_controls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/report/report_bands.h"
#include "platform/report/text_layout.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/float_format.h"

namespace rpt {

void TQRPrintable::SetBounds(double left, double top, double width, double height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

double TQRCustomLabel::PrintWidth(const TFontMetrics& metrics, const std::string& text) const {
  return auto_size_ ? metrics.TextWidth(Font(), text) : Width();
}

// The text is placed with its blanks first, then the offset moves past the leading ones. If a
// right-justified text is 20 wide, 8 of it leading blanks, it starts at 80 in a box of 100; the
// result is offset 88 and width 12. A text wider than its box gets a negative start when centred
// or right-justified. Empty and all-blank texts give zero for both values.
TInk MeasureInk(const TFontMetrics& metrics, const TFont& font, std::string_view text, double box_width,
                TAlignment alignment) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  const double whole = metrics.TextWidth(font, text);
  // Without outer blanks the whole width is the ink width, which saves a second measurement.
  const bool trimmed = first == 0 && last + 1 == text.size();
  const double lead = first == 0 ? 0 : metrics.TextWidth(font, text.substr(0, first));
  const double ink = trimmed ? whole : metrics.TextWidth(font, text.substr(first, last + 1 - first));
  double start = 0;
  if (alignment == taRightJustify) start = box_width - whole;
  if (alignment == taCenter) start = (box_width - whole) / 2;
  return {start + lead, ink};
}

namespace {

// Title, page header and column header, and the child bands that hang from them.
bool IsHeadingBand(const TQRCustomBand* band) {
  while (band != nullptr && band->BandType() == rbChild) band = &static_cast<const TQRChildBand*>(band)->ParentBand();
  // A control that sits in no band is not in a heading.
  return band != nullptr &&
         (band->BandType() == rbTitle || band->BandType() == rbPageHeader || band->BandType() == rbColumnHeader);
}

// A fitted text may be this much wider than its box: rounding, not overflow.
constexpr double kFitTolerance = 0.01;

// The last line's lower edge is the height of the whole block.
double LinesHeight(const std::vector<TTextLine>& lines) {
  return lines.empty() ? 0 : lines.back().y + lines.back().height;
}

// The box the lines of a multi-line text keep to, relative to the band.
struct TBlockBox {
  double left, right, bottom;
};

// Adds one item per piece, so a line of mixed fonts becomes several items. Alignment is not set on
// them: the paragraphs took it into LayoutText, which returned each piece with its own x and
// width.
void RenderLines(TRenderContext& context, const std::vector<TTextLine>& lines, double left, double top,
                 const TBlockBox& box) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const TTextLine& line = lines[i];
    // Splits are offered between lines, not above the first. Lines at 0, 14 and 28 in a block at
    // top 10 give 24 and 38.
    if (i > 0) context.break_points.push_back(top + line.y);
    for (const TLinePiece& piece : line.pieces) {
      TTextItem item;
      item.x = left + piece.x;
      item.y = top + line.y;
      item.width = piece.width;
      item.height = line.height;
      item.text = piece.text;
      item.font = piece.font;
      const TInk ink = MeasureInk(context.metrics, item.font, item.text, item.width, item.alignment);
      item.ink_x = item.x + ink.offset;
      item.ink_width = ink.width;
      item.box_left = box.left;
      item.box_right = box.right;
      item.box_bottom = box.bottom;
      context.items.emplace_back(std::move(item));
    }
  }
}

// Bottom limit for texts whose band grows to hold them.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

}  // namespace

// All texts share one size, so the widest decides. With a 10 point font, a text 130 wide and a box
// of 100, the first guess is 7.69 rounded down to 7.5; if that is still too wide, 7 follows, then
// 6.5, and so on to the floor. Blanks at either end do not count towards the width.
TFittedFont FitFont(const TFontMetrics& metrics, const TFont& font, double floor,
                    const std::vector<std::string_view>& texts, double box_width) {
  TFittedFont fitted{font};
  if (floor <= 0 || font.size <= 0) return fitted;
  // Reads fitted.font by reference, so each call measures at the size being tried.
  const auto widest = [&] {
    double width = 0;
    for (std::string_view text : texts)
      width = std::max(width, MeasureInk(metrics, fitted.font, text, box_width, taLeftJustify).width);
    return width;
  };
  double width = widest();
  if (width <= box_width + kFitTolerance) return fitted;
  // Widths grow with the size, so the first guess is the proportional size, then half points
  // down until it fits or the floor is reached.
  double size = std::floor(font.size * box_width / width * 2) / 2;
  for (size = std::max(size, floor);; size -= 0.5) {
    // Half-point steps can jump past a floor such as 6.3, so the last try is held at the floor
    // itself.
    fitted.font.size = std::max(size, floor);
    width = widest();
    if (width <= box_width + kFitTolerance) return fitted;
    if (size <= floor) break;
  }
  // The font stays at the floor size; breaking the text into lines is left to the caller.
  fitted.wrapped = true;
  return fitted;
}

// An auto-sized label takes its width from its text, so it is neither shrunk nor wrapped, whatever
// its floor.
TFittedFont TQRCustomLabel::Fit(const TFontMetrics& metrics, const std::string& text, double box_width) const {
  if (AutoSize()) return {Font()};
  return FitFont(metrics, Font(), fit_floor_, {text}, box_width);
}

// Turns the text into a document with the label's alignment, so that its lines come from the same
// layout as a memo's.
std::vector<TTextLine> TQRCustomLabel::WrappedLines(const TFontMetrics& metrics, const std::string& text,
                                                    const TFont& font, double box_width) const {
  TRichDocument document = TRichDocument::FromPlainText(text, font);
  for (TRichParagraph& paragraph : document.paragraphs) paragraph.alignment = Alignment();
  return LayoutText(document, box_width, true, metrics);
}

// Returns 0 when the text still fits on one line, since the band then needs no extra room. With a
// fit floor set, Text is called here and again in Render, so an expression behind such a label
// must not count or add up anything.
double TQRCustomLabel::PrintedBottom(const TFontMetrics& metrics, double band_width) const {
  if (fit_floor_ <= 0 || !Enabled()) return 0;
  const std::string text = Text(0, 0);
  const double box = BoxWidth(band_width);
  const TFittedFont fitted = Fit(metrics, text, box);
  if (!fitted.wrapped) return 0;
  return Top() + LinesHeight(WrappedLines(metrics, text, fitted.font, box));
}

void TQRCustomLabel::Render(TRenderContext& context) const {
  TTextItem item;
  item.text = Text(context.page_number, context.detail_number);
  item.alignment = Alignment();
  item.y = Top();
  item.height = Height();
  // Left and Width are ignored here: the alignment works across the whole band.
  if (AlignToBand()) {
    item.x = 0;
    item.width = context.band_width;
  } else {
    item.width = PrintWidth(context.metrics, item.text);
    item.x = Left();
    // An auto-sized right-aligned label keeps its right edge, a centred one its middle.
    if (AutoSize() && Alignment() == taRightJustify) item.x = Left() + Width() - item.width;
    // For a box at 20 that is 60 wide, a text of 40 starts at 30 when centred and at 40 when
    // right-aligned.
    if (AutoSize() && Alignment() == taCenter) item.x = Left() + (Width() - item.width) / 2;
  }
  // Unless the label is auto-sized, item.width equals BoxWidth, so this repeats the fit
  // PrintedBottom made.
  const TFittedFont fitted = Fit(context.metrics, item.text, item.width);
  item.font = fitted.font;
  if (fitted.wrapped) {
    RenderLines(context, WrappedLines(context.metrics, item.text, item.font, item.width), item.x, item.y,
                {item.x, item.x + item.width, kUnbounded});
    return;
  }
  const TInk ink = MeasureInk(context.metrics, item.font, item.text, item.width, item.alignment);
  item.ink_x = item.x + ink.offset;
  item.ink_width = ink.width;
  // Only fixed captions are reported, by control name; a data label in a heading may well be
  // blank.
  if (ink.width <= 0 && IsCaption() && context.empty_titles != nullptr && IsHeadingBand(Band()))
    context.empty_titles->push_back(Name());
  // The index is that of the item appended next, so this must stay ahead of emplace_back.
  if (ShowsPageNumber()) context.page_number_items.push_back(context.items.size());
  context.items.emplace_back(std::move(item));
}

// The mask applies to numbers and dates only; other types print their usual text even when a mask
// is set. A missing dataset or field name gives an empty text, like NULL.
std::string TQRDBText::Text(int, int) const {
  if (dataset_ == nullptr || field_.empty()) return std::string();
  const db::TField& field = dataset_->FieldByName(field_);
  if (field.IsNull()) return std::string();
  if (!mask_.empty()) {
    switch (field.DataType()) {
      case db::ftSmallint:
      case db::ftInteger:
      case db::ftWord:
      case db::ftFloat:
      case db::ftCurrency:
      case db::ftBCD:
      case db::ftLargeint:
        return rtl::FormatFloat(mask_, field.AsFloat());
      case db::ftDate:
      case db::ftTime:
      case db::ftDateTime:
        return rtl::FormatDateTime(mask_, field.AsDateTime());
      default:
        break;
    }
  }
  // A memo prints its text, not the grid's placeholder.
  if (field.DataType() == db::ftMemo) return field.AsString();
  return field.DisplayText();
}

// Date and time are read at each call, so two bands of one report can show different times.
std::string TQRSysData::Text(int page_number, int detail_number) const {
  switch (data_) {
    case qrsPageNumber:
      return text_ + std::to_string(page_number);
    case qrsDate:
      return text_ + rtl::DateToStr(rtl::Date());
    case qrsTime:
      return text_ + rtl::TimeToStr(rtl::Now());
    case qrsDateTime:
      return text_ + rtl::DateTimeToStr(rtl::Now());
    case qrsDetailNo:
      return text_ + std::to_string(detail_number);
  }
  return text_;
}

void TQRShape::Render(TRenderContext& context) const {
  // The page model has solid lines only: a dashed rule is its dashes, which every output draws
  // alike.
  const auto rule = [&](double x1, double y1, double x2, double y2) {
    if (!dashed_) {
      context.items.emplace_back(TLineItem{x1, y1, x2, y2, pen_width_, Font().color});
      return;
    }
    // Both callers pass exactly equal y values for a horizontal rule, so comparing doubles is
    // enough here.
    const bool across = y1 == y2;
    const double length = across ? x2 - x1 : y2 - y1;
    // A rule 25 long gives dashes from 0 to 6, 10 to 16 and 20 to 25, the last one cut at the
    // rule's end.
    for (double at = 0; at < length; at += kDash + kGap) {
      const double end = std::min(length, at + kDash);
      context.items.emplace_back(TLineItem{across ? x1 + at : x1, across ? y1 : y1 + at,
                                           across ? x1 + end : x1, across ? y1 : y1 + end,
                                           pen_width_, Font().color});
    }
  };
  if (shape_ == qrsHorLine) {
    double y = Top() + Height() / 2;
    rule(Left(), y, Left() + Width(), y);
  } else if (shape_ == qrsVertLine) {
    double x = Left() + Width() / 2;
    rule(x, Top(), x, Top() + Height());
  } else {
    TBoxItem box;
    box.x = Left();
    box.y = Top();
    box.width = Width();
    box.height = Height();
    box.pen_width = pen_width_;
    context.items.emplace_back(box);
  }
}

void TQRImage::LoadFromFile(const std::string& path) { picture_ = TPicture::LoadFromFile(path); }

void TQRImage::Render(TRenderContext& context) const {
  // Besides printing nothing, this keeps zero sizes out of the divisions below.
  if (!picture_ || picture_->Width() <= 0 || picture_->Height() <= 0) return;
  TImageItem item;
  item.picture = picture_;
  if (stretch_) {
    item.x = Left();
    item.y = Top();
    item.width = Width();
    item.height = Height();
  } else {
    double w = picture_->Width();
    double h = picture_->Height();
    // The 1.0 keeps small pictures from being enlarged. A picture of 200 by 100 in a box of 50 by
    // 50 gets scale 0.25 and prints 50 by 25, moved down by 12.5 when centred.
    double scale = std::min({1.0, Width() / w, Height() / h});
    item.width = w * scale;
    item.height = h * scale;
    item.x = Left() + (center_ ? (Width() - item.width) / 2 : 0);
    item.y = Top() + (center_ ? (Height() - item.height) / 2 : 0);
  }
  context.items.emplace_back(std::move(item));
}


// No line break goes before the first text, so adding an empty line to an empty memo changes
// nothing.
void TQRMemo::AddLine(std::string_view line) {
  if (!text_.empty()) text_ += '\n';
  text_ += line;
}

// PrintedBottom and Render both build the document here, so they measure and print at the same
// size. The fit's wrapped flag is not needed, as LayoutText breaks lines according to word_wrap_.
TRichDocument TQRMemo::Document(const TFontMetrics& metrics) const {
  TFont font = Font();
  if (fit_floor_ > 0) {
    std::vector<std::string_view> lines;
    // For "ab\ncd" start runs 0, 3, 6 and yields two lines. The <= lets an empty text, or one
    // ending in a line break, yield its last empty line too.
    for (size_t start = 0; start <= text_.size();) {
      const size_t end = std::min(text_.find('\n', start), text_.size());
      lines.push_back(std::string_view(text_).substr(start, end - start));
      start = end + 1;
    }
    font = FitFont(metrics, font, fit_floor_, lines, Width()).font;
  }
  TRichDocument document = TRichDocument::FromPlainText(text_, font);
  for (TRichParagraph& paragraph : document.paragraphs) paragraph.alignment = Alignment();
  return document;
}

double TQRMemo::PrintedBottom(const TFontMetrics& metrics, double) const {
  if (!auto_stretch_ || !Enabled()) return 0;
  return Top() + std::max(Height(), LinesHeight(LayoutText(Document(metrics), Width(), word_wrap_, metrics)));
}

void TQRMemo::Render(TRenderContext& context) const {
  RenderLines(context, LayoutText(Document(context.metrics), Width(), word_wrap_, context.metrics), Left(), Top(),
              {Left(), Left() + Width(), auto_stretch_ ? kUnbounded : Top() + Height()});
}

// Render takes no font from the control, so Font() has to be set before loading.
void TQRRichText::LoadFromFile(const std::string& path) { document_ = LoadRtfFile(path, Font()); }

double TQRRichText::PrintedBottom(const TFontMetrics& metrics, double) const {
  if (!auto_stretch_ || !Enabled()) return 0;
  return Top() + std::max(Height(), LinesHeight(LayoutText(document_, Width(), true, metrics)));
}

// The document brings its own fonts and alignment, and long lines are always wrapped. Without
// stretching, the box's lower edge is passed on as the limit.
void TQRRichText::Render(TRenderContext& context) const {
  RenderLines(context, LayoutText(document_, Width(), true, context.metrics), Left(), Top(),
              {Left(), Left() + Width(), auto_stretch_ ? kUnbounded : Top() + Height()});
}

}  // namespace rpt
