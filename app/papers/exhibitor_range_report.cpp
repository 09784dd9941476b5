/*
 * Binds an exhibitor range to a paper's query and runs the report over it, passing on the runner's
 * result.
 */
#include "app/papers/exhibitor_range_report.h"

namespace kw {

bool RunExhibitorRangeReport(rpt::TQuickRep& report, krb::TKRBQuery& query, const TExhibitorRange& range,
                             rpt::TReportOutput output, const std::function<void()>& on_empty,
                             const std::function<void()>& further_params) {
  rpt::TReportCall call;
  call.report = &report;
  call.query = &query;
  call.set_params = [&] {
    query.ParamByName("paausnr_von").SetAsInteger(range.von);
    query.ParamByName("paausnr_bis").SetAsInteger(range.bis);
    // Comes after the range is bound, and is skipped when the caller passed no function.
    if (further_params) further_params();
  };
  call.on_empty = on_empty;
  call.output = output;
  return rpt::RunReport(call);
}

}  // namespace kw
