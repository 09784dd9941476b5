#include "platform/report/band_writer.h"

namespace rpt {

double TBandWriter::LineHeight(double points) const {
  return measure_.line_height ? measure_.line_height(points) : points * 1.6 + 2;
}

template <class C>
C& TBandWriter::Styled(C& control, TBox box, const TTextStyle& style) const {
  if (!measure_.font.empty()) control.Font().name = measure_.font;
  control.Font().size = style.size;
  control.Font().bold = style.bold;
  control.Font().italic = style.italic;
  control.SetAlignment(style.alignment);
  if (style.fit_floor > 0) control.SetFitFloor(style.fit_floor);
  const double height = box.height > 0 ? Units(box.height) : LineHeight(style.size);
  control.SetBounds(Units(box.left), Units(box.top), Units(box.width), height);
  return control;
}

TQRLabel& TBandWriter::Label(TQRCustomBand& band, const std::string& name, const std::string& caption, TBox box,
                             const TTextStyle& style) const {
  TQRLabel& label = band.Add<TQRLabel>(name);
  label.SetCaption(caption);
  return Styled(label, box, style);
}

TQRExpr& TBandWriter::Expr(TQRCustomBand& band, const std::string& name, std::function<std::string()> text, TBox box,
                           const TTextStyle& style) const {
  TQRExpr& expr = band.Add<TQRExpr>(name);
  expr.SetExpression(std::move(text));
  return Styled(expr, box, style);
}

TQRDBText& TBandWriter::Field(TQRCustomBand& band, const std::string& name, db::TDataSet& data,
                              const std::string& field, TBox box, const TTextStyle& style) const {
  TQRDBText& text = band.Add<TQRDBText>(name);
  text.SetDataSet(&data);
  text.SetDataField(field);
  return Styled(text, box, style);
}

TQRShape& TBandWriter::Rule(TQRCustomBand& band, const std::string& name, double left, double top, double width,
                            double pen) const {
  TQRShape& rule = Shape(band, name, qrsHorLine, {left, top, width});
  rule.SetPenWidth(pen);
  rule.SetHeight(pen);
  return rule;
}

TQRShape& TBandWriter::VerticalRule(TQRCustomBand& band, const std::string& name, double left, double top,
                                    double height, double pen) const {
  TQRShape& rule = Shape(band, name, qrsVertLine, {left, top, 0, height});
  rule.SetPenWidth(pen);
  rule.SetWidth(pen);
  return rule;
}

TQRShape& TBandWriter::Shape(TQRCustomBand& band, const std::string& name, TQRShapeType shape, TBox box) const {
  TQRShape& control = band.Add<TQRShape>(name);
  control.SetShape(shape);
  control.SetBounds(Units(box.left), Units(box.top), Units(box.width), Units(box.height));
  return control;
}

void TBandWriter::CutLine(TQRCustomBand& band, const std::string& name, TBox box,
                          const std::string& caption, double caption_width, bool scissors,
                          const TTextStyle& style) const {
  // The scissors glyph's box, and the room left between it and the dashes.
  constexpr double kScissors = 16, kSpace = 2;
  const double right = box.left + box.width;
  const double middle = box.left + box.width / 2;
  const double line = Units(box.top) + LineHeight(style.size) / 2;
  const double ends = scissors ? kScissors + kSpace : 0;
  const auto dashes = [&](const std::string& part, double from, double to) {
    TQRShape& rule = Shape(band, name + part, qrsHorLine, {from, 0, to - from});
    rule.SetTop(line - 0.5);
    rule.SetHeight(1);
    rule.SetDashed(true);
  };
  dashes("Links", box.left + ends, middle - caption_width / 2 - kSpace);
  dashes("Rechts", middle + caption_width / 2 + kSpace, right - ends);
  TTextStyle centred = style;
  centred.alignment = taCenter;
  Label(band, name + "Text", caption, {middle - caption_width / 2, box.top, caption_width},
        centred);
  if (!scissors) return;
  TTextStyle plain = style;
  plain.bold = plain.italic = false;
  Label(band, name + "Schere1", "✂", {box.left, box.top, kScissors}, plain);
  Label(band, name + "Schere2", "✂", {right - kScissors, box.top, kScissors}, plain);
}

}  // namespace rpt
