// The controls that bands hold: labels, database text, computed text, system data,
// shapes, images, memos and rich text. Positions and sizes are layout units relative to
// the band; event handlers may change any property while a report runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/font.h"
#include "platform/report/font_metrics.h"
#include "platform/report/page_model.h"
#include "platform/report/rtf.h"
#include "platform/report/text_layout.h"

namespace db {
class TDataSet;
class TField;
}  // namespace db

namespace rpt {

class TQRCustomBand;

// What a control needs to print itself into a band.
struct TRenderContext {
  const TFontMetrics& metrics;
  double band_width = 0;
  int page_number = 0;
  int detail_number = 0;
  std::vector<TPageItem>& items;          // relative to the band's top-left corner
  std::vector<double>& break_points;      // offsets at which a growing band may be split
  std::vector<size_t>& page_number_items;  // items that show the page number
  std::vector<std::string>* empty_titles = nullptr;  // labels of heading bands that print nothing
};

// Where a text printed in a box of `box_width` at `alignment` puts its characters, blanks at
// either end left out: the offset from the box's left edge and the width.
struct TInk {
  double offset = 0, width = 0;
};
TInk MeasureInk(const TFontMetrics& metrics, const TFont& font, std::string_view text, double box_width,
                TAlignment alignment);

// A font fitted to a box: `font` itself, or a smaller size down to a floor at which every given
// text keeps within the box's width; `wrapped` when even the floor is too wide.
struct TFittedFont {
  TFont font;
  bool wrapped = false;
};
// A floor of 0 fits nothing: the font is returned as it is.
TFittedFont FitFont(const TFontMetrics& metrics, const TFont& font, double floor,
                    const std::vector<std::string_view>& texts, double box_width);

class TQRPrintable {
 public:
  explicit TQRPrintable(std::string name) : name_(std::move(name)) {}
  virtual ~TQRPrintable() = default;
  TQRPrintable(const TQRPrintable&) = delete;
  TQRPrintable& operator=(const TQRPrintable&) = delete;

  const std::string& Name() const { return name_; }
  TQRCustomBand* Band() const { return band_; }

  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  void SetLeft(double value) { left_ = value; }
  void SetTop(double value) { top_ = value; }
  void SetWidth(double value) { width_ = value; }
  void SetHeight(double value) { height_ = value; }
  void SetBounds(double left, double top, double width, double height);

  // A disabled control prints nothing (the platform's Enabled/Visible).
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }

  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font) { font_ = font; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value) { alignment_ = value; }
  // Aligns the control within the whole band instead of its own box.
  bool AlignToBand() const { return align_to_band_; }
  void SetAlignToBand(bool value) { align_to_band_ = value; }

  // For controls that grow with their text, the bottom edge of what they print, relative to
  // the band (the band grows to hold it); 0 for all others, which may stand out of their band.
  virtual double PrintedBottom(const TFontMetrics& /*metrics*/, double /*band_width*/) const { return 0; }
  virtual void Render(TRenderContext& context) const = 0;

 private:
  friend class TQRCustomBand;
  std::string name_;
  TQRCustomBand* band_ = nullptr;
  double left_ = 0, top_ = 0, width_ = 65, height_ = 17;
  bool enabled_ = true;
  TFont font_;
  TAlignment alignment_ = taLeftJustify;
  bool align_to_band_ = false;
};

// One line of text in a box; AutoSize makes the box as wide as the text.
class TQRCustomLabel : public TQRPrintable {
 public:
  using TQRPrintable::TQRPrintable;
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool value) { auto_size_ = value; }
  virtual std::string Text(int page_number, int detail_number) const = 0;
  // A fixed caption (not data): in a heading band it is a title and must print something.
  virtual bool IsCaption() const { return false; }
  // A text wider than its box prints smaller, down to `floor` points, and when it still does
  // not fit it wraps at that size onto further lines, and the band grows to hold them. 0 (the
  // default) prints the text as it is.
  void SetFitFloor(double points) { fit_floor_ = points; }
  double FitFloor() const { return fit_floor_; }
  // The width the label prints with: its text's width when auto-sized.
  double PrintWidth(const TFontMetrics& metrics, const std::string& text) const;
  double PrintedBottom(const TFontMetrics& metrics, double band_width) const override;
  void Render(TRenderContext& context) const override;

 protected:
  virtual bool ShowsPageNumber() const { return false; }

 private:
  double BoxWidth(double band_width) const { return AlignToBand() ? band_width : Width(); }
  TFittedFont Fit(const TFontMetrics& metrics, const std::string& text, double box_width) const;
  std::vector<TTextLine> WrappedLines(const TFontMetrics& metrics, const std::string& text, const TFont& font,
                                      double box_width) const;

  bool auto_size_ = false;
  double fit_floor_ = 0;
};

class TQRLabel : public TQRCustomLabel {
 public:
  using TQRCustomLabel::TQRCustomLabel;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string value) { caption_ = std::move(value); }
  std::string Text(int, int) const override { return caption_; }
  bool IsCaption() const override { return true; }

 private:
  std::string caption_;
};

// A field of a dataset, formatted with a display mask ("0.00", "#,###", "#") for numbers
// and dates; a NULL value prints nothing.
class TQRDBText : public TQRCustomLabel {
 public:
  using TQRCustomLabel::TQRCustomLabel;
  void SetDataSet(db::TDataSet* dataset) { dataset_ = dataset; }
  db::TDataSet* DataSet() const { return dataset_; }
  void SetDataField(std::string field) { field_ = std::move(field); }
  const std::string& DataField() const { return field_; }
  void SetMask(std::string mask) { mask_ = std::move(mask); }
  const std::string& Mask() const { return mask_; }
  // Raises the dataset's error when the field does not exist.
  std::string Text(int, int) const override;

 private:
  db::TDataSet* dataset_ = nullptr;
  std::string field_;
  std::string mask_;
};

// Text computed by the report's code when the band prints.
class TQRExpr : public TQRCustomLabel {
 public:
  using TQRCustomLabel::TQRCustomLabel;
  void SetExpression(std::function<std::string()> expression) { expression_ = std::move(expression); }
  std::string Text(int, int) const override { return expression_ ? expression_() : std::string(); }

 private:
  std::function<std::string()> expression_;
};

enum TQRSysDataType { qrsPageNumber, qrsDate, qrsTime, qrsDateTime, qrsDetailNo };

class TQRSysData : public TQRCustomLabel {
 public:
  using TQRCustomLabel::TQRCustomLabel;
  void SetData(TQRSysDataType data) { data_ = data; }
  TQRSysDataType Data() const { return data_; }
  // Printed before the value ("Seite ").
  void SetText(std::string text) { text_ = std::move(text); }
  const std::string& TextPrefix() const { return text_; }
  std::string Text(int page_number, int detail_number) const override;

 protected:
  bool ShowsPageNumber() const override { return data_ == qrsPageNumber; }

 private:
  TQRSysDataType data_ = qrsPageNumber;
  std::string text_;
};

enum TQRShapeType { qrsHorLine, qrsVertLine, qrsRectangle };

// Lines stand in the middle of the box, as drawn in the designer.
class TQRShape : public TQRPrintable {
 public:
  using TQRPrintable::TQRPrintable;
  void SetShape(TQRShapeType shape) { shape_ = shape; }
  TQRShapeType Shape() const { return shape_; }
  void SetPenWidth(double width) { pen_width_ = width; }
  double PenWidth() const { return pen_width_; }
  // A dashed rule prints as dashes of kDash units kGap apart (a frame stays solid).
  void SetDashed(bool value) { dashed_ = value; }
  bool Dashed() const { return dashed_; }
  static constexpr double kDash = 6, kGap = 4;
  void Render(TRenderContext& context) const override;

 private:
  TQRShapeType shape_ = qrsRectangle;
  double pen_width_ = 1;
  bool dashed_ = false;
};

class TQRImage : public TQRPrintable {
 public:
  using TQRPrintable::TQRPrintable;
  // Raises rtl::Exception when the file is missing or no readable JPEG; the control then
  // keeps its previous picture.
  void LoadFromFile(const std::string& path);
  void SetPicture(std::shared_ptr<const TPicture> picture) { picture_ = std::move(picture); }
  const std::shared_ptr<const TPicture>& Picture() const { return picture_; }
  void Clear() { picture_.reset(); }
  // Stretch fills the box; otherwise the picture keeps its size (1 pixel = 1 unit), shrunk
  // in proportion when it is larger than the box, and Center centres it.
  void SetStretch(bool value) { stretch_ = value; }
  void SetCenter(bool value) { center_ = value; }
  void Render(TRenderContext& context) const override;

 private:
  std::shared_ptr<const TPicture> picture_;
  bool stretch_ = false;
  bool center_ = false;
};

// Text that wraps inside the control's width and makes the band grow (AutoStretch).
class TQRMemo : public TQRPrintable {
 public:
  using TQRPrintable::TQRPrintable;
  void SetLines(std::string text) { text_ = std::move(text); }
  void AddLine(std::string_view line);
  const std::string& Lines() const { return text_; }
  void SetWordWrap(bool value) { word_wrap_ = value; }
  void SetAutoStretch(bool value) { auto_stretch_ = value; }
  // Lines wider than the memo print smaller, all at one size, down to `floor` points; then they
  // wrap. 0 (the default) prints them at the memo's size.
  void SetFitFloor(double points) { fit_floor_ = points; }
  double PrintedBottom(const TFontMetrics& metrics, double band_width) const override;
  void Render(TRenderContext& context) const override;

 private:
  TRichDocument Document(const TFontMetrics& metrics) const;
  std::string text_;
  bool word_wrap_ = true;
  bool auto_stretch_ = true;
  double fit_floor_ = 0;
};

class TQRRichText : public TQRPrintable {
 public:
  using TQRPrintable::TQRPrintable;
  void SetDocument(TRichDocument document) { document_ = std::move(document); }
  const TRichDocument& Document() const { return document_; }
  // Rich text (or plain text) from a file; raises rtl::Exception when it cannot be read.
  void LoadFromFile(const std::string& path);
  void Clear() { document_ = TRichDocument(); }
  void SetAutoStretch(bool value) { auto_stretch_ = value; }
  double PrintedBottom(const TFontMetrics& metrics, double band_width) const override;
  void Render(TRenderContext& context) const override;

 private:
  TRichDocument document_;
  bool auto_stretch_ = true;
};

}  // namespace rpt
