#include "app/papers/paper_bands.h"

#include "platform/db/field.h"
#include "platform/rtl/utf8_string.h"

namespace kw::paper {
namespace {

template <class C>
C& Styled(C& control, double left, double top, double width, const TStyle& style) {
  control.Font().size = style.size;
  control.Font().bold = style.bold;
  control.Font().italic = style.italic;
  control.SetAlignment(style.alignment);
  control.SetBounds(left, top, width, style.size * 1.6 + 2);
  return control;
}

}  // namespace

rpt::TQRLabel& Label(rpt::TQRCustomBand& band, const std::string& name, const std::string& caption, double left,
                     double top, double width, TStyle style) {
  rpt::TQRLabel& label = band.Add<rpt::TQRLabel>(name);
  label.SetCaption(caption);
  return Styled(label, left, top, width, style);
}

rpt::TQRExpr& Expr(rpt::TQRCustomBand& band, const std::string& name, std::function<std::string()> text,
                   double left, double top, double width, TStyle style) {
  rpt::TQRExpr& expr = band.Add<rpt::TQRExpr>(name);
  expr.SetExpression(std::move(text));
  return Styled(expr, left, top, width, style);
}

rpt::TQRShape& Rule(rpt::TQRCustomBand& band, const std::string& name, double left, double top, double width,
                    double pen) {
  rpt::TQRShape& rule = band.Add<rpt::TQRShape>(name);
  rule.SetShape(rpt::qrsHorLine);
  rule.SetPenWidth(pen);
  rule.SetBounds(left, top, width, pen);
  return rule;
}

rpt::TQRShape& Frame(rpt::TQRCustomBand& band, const std::string& name, double left, double top, double width,
                     double height) {
  rpt::TQRShape& frame = band.Add<rpt::TQRShape>(name);
  frame.SetShape(rpt::qrsRectangle);
  frame.SetBounds(left, top, width, height);
  return frame;
}

std::string Text(db::TDataSet& data, const std::string& field) {
  return rtl::TrimRight(data.FieldByName(field).AsString());
}

double Number(db::TDataSet& data, const std::string& field) {
  const db::TField& f = data.FieldByName(field);
  return f.IsNull() ? 0.0 : f.AsFloat();
}

int Integer(db::TDataSet& data, const std::string& field) {
  const db::TField& f = data.FieldByName(field);
  return f.IsNull() ? 0 : f.AsInteger();
}

}  // namespace kw::paper
