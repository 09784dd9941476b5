// Small helpers with which the papers' reports put their controls into bands, and read the
// current row of their query as the reports print it.
#pragma once

#include <functional>
#include <string>

#include "platform/db/dataset.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"

namespace kw::paper {

struct TStyle {
  double size = 10;
  bool bold = false;
  rpt::TAlignment alignment = rpt::taLeftJustify;
  bool italic = false;
};

rpt::TQRLabel& Label(rpt::TQRCustomBand& band, const std::string& name, const std::string& caption, double left,
                     double top, double width, TStyle style = {});
rpt::TQRExpr& Expr(rpt::TQRCustomBand& band, const std::string& name, std::function<std::string()> text,
                   double left, double top, double width, TStyle style = {});
// A horizontal rule across `width` units.
rpt::TQRShape& Rule(rpt::TQRCustomBand& band, const std::string& name, double left, double top, double width,
                    double pen = 1);
rpt::TQRShape& Frame(rpt::TQRCustomBand& band, const std::string& name, double left, double top, double width,
                     double height);

// The current row's value of a column: text without trailing blanks, numbers (NULL reads 0).
std::string Text(db::TDataSet& data, const std::string& field);
double Number(db::TDataSet& data, const std::string& field);
int Integer(db::TDataSet& data, const std::string& field);

}  // namespace kw::paper
