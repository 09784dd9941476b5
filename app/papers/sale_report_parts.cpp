#include "app/papers/sale_report_parts.h"

namespace kw {

rpt::TQRLabel& Label(rpt::TQRCustomBand& band, const std::string& name, const std::string& caption, double left,
                     double top, double width, int size, bool bold) {
  rpt::TQRLabel& label = band.Add<rpt::TQRLabel>(name);
  label.SetCaption(caption);
  label.SetBounds(left, top, width, size + 8);
  label.Font().size = size;
  label.Font().bold = bold;
  return label;
}

rpt::TQRExpr& Expr(rpt::TQRCustomBand& band, const std::string& name, std::function<std::string()> value,
                   double left, double top, double width, int size, bool bold) {
  rpt::TQRExpr& expr = band.Add<rpt::TQRExpr>(name);
  expr.SetExpression(std::move(value));
  expr.SetBounds(left, top, width, size + 8);
  expr.Font().size = size;
  expr.Font().bold = bold;
  return expr;
}

void Rule(rpt::TQRCustomBand& band, const std::string& name, double left, double top, double width) {
  rpt::TQRShape& rule = band.Add<rpt::TQRShape>(name);
  rule.SetShape(rpt::qrsHorLine);
  rule.SetBounds(left, top, width, 2);
}

std::string Field(krb::TKRBQuery& q, const char* name) { return q.FieldByName(name).AsString(); }

// KONDA4's three show lines, read once per run.
void ReadShow(krb::TKRBQuery& konda4, std::string (&lines)[3]) {
  konda4.Close();
  konda4.Open();
  lines[0] = konda4.IsEmpty() ? "" : Field(konda4, "AUSSTELLUNG");
  lines[1] = konda4.IsEmpty() ? "" : Field(konda4, "VERANSTALER");
  lines[2] = konda4.IsEmpty() ? "" : Field(konda4, "ZEITRAUM");
  konda4.Close();
}



}  // namespace kw
