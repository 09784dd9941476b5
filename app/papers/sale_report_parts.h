// Pieces the sales' reports share: labels, computed fields and rules placed in layout units,
// and the show's three heading lines read once per run.
#pragma once

#include <functional>
#include <string>

#include "engine/components/query_component.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"

namespace kw {

rpt::TQRLabel& Label(rpt::TQRCustomBand& band, const std::string& name, const std::string& caption, double left,
                     double top, double width, int size = 10, bool bold = false);
rpt::TQRExpr& Expr(rpt::TQRCustomBand& band, const std::string& name, std::function<std::string()> value,
                   double left, double top, double width, int size = 10, bool bold = false);
void Rule(rpt::TQRCustomBand& band, const std::string& name, double left, double top, double width);
// A field of the query's current row as text.
std::string Field(krb::TKRBQuery& q, const char* name);
// KONDA4's AUSSTELLUNG, VERANSTALER and ZEITRAUM through `konda4` (which selects them).
void ReadShow(krb::TKRBQuery& konda4, std::string (&lines)[3]);

}  // namespace kw
