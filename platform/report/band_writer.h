// The band writer: how every report puts its texts, rules and frames on a band. A report says
// once how it measures (the unit of its positions, the height of a text line of a given size,
// its typeface) and then places each control with one call in one parameter order:
// band, name, [caption or source], box, style.
#pragma once

#include <functional>
#include <string>

#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"

namespace db {
class TDataSet;
}

namespace rpt {

// Where a control stands, in the report's own unit. A text box without a height gets one line
// of its style's size.
struct TBox {
  double left = 0, top = 0, width = 0, height = 0;
};

struct TTextStyle {
  double size = 10;  // points
  bool bold = false;
  bool italic = false;
  TAlignment alignment = taLeftJustify;
  double fit_floor = 0;  // points; above 0 a text too long for its box is fitted (SetFitFloor)
};

struct TBandMeasure {
  // Turns the report's positions into layout units; null: they are layout units already.
  double (*length)(double) = nullptr;
  // The height in layout units of one text line of `points`; null: 1.6 * points + 2.
  double (*line_height)(double points) = nullptr;
  // The typeface of every text; empty keeps the control's default.
  std::string font = {};
};

class TBandWriter {
 public:
  explicit TBandWriter(TBandMeasure measure = {}) : measure_(std::move(measure)) {}

  TQRLabel& Label(TQRCustomBand& band, const std::string& name, const std::string& caption, TBox box,
                  const TTextStyle& style = {}) const;
  TQRExpr& Expr(TQRCustomBand& band, const std::string& name, std::function<std::string()> text, TBox box,
                const TTextStyle& style = {}) const;
  // The column `field` of `data`'s current row.
  TQRDBText& Field(TQRCustomBand& band, const std::string& name, db::TDataSet& data, const std::string& field,
                   TBox box, const TTextStyle& style = {}) const;

  // A horizontal rule `width` long and a vertical one `height` long, as thick as their pen.
  TQRShape& Rule(TQRCustomBand& band, const std::string& name, double left, double top, double width,
                 double pen = 1) const;
  TQRShape& VerticalRule(TQRCustomBand& band, const std::string& name, double left, double top, double height,
                         double pen = 1) const;
  // Any shape in its box (frames, rules drawn inside a taller box).
  TQRShape& Shape(TQRCustomBand& band, const std::string& name, TQRShapeType shape, TBox box) const;
  // A cut line across the box's width: dashes through the middle of one text line of `style`,
  // `caption` centred in a gap of `caption_width` between them and, with `scissors`, a scissors
  // at either end. Its controls are named `name` + "Links", "Rechts", "Text", "Schere1",
  // "Schere2".
  void CutLine(TQRCustomBand& band, const std::string& name, TBox box, const std::string& caption,
               double caption_width, bool scissors, const TTextStyle& style = {}) const;

  // A length of the report in layout units.
  double Units(double length) const { return measure_.length ? measure_.length(length) : length; }
  double LineHeight(double points) const;

 private:
  template <class C>
  C& Styled(C& control, TBox box, const TTextStyle& style) const;

  TBandMeasure measure_;
};

}  // namespace rpt
