// One run of an exhibitor paper over a range of entry-form numbers: the report over its query
// with :paausnr_von and :paausnr_bis bound (and any further parameters the caller sets).
#pragma once

#include <functional>

#include "app/papers/papers_rules.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

bool RunExhibitorRangeReport(rpt::TQuickRep& report, krb::TKRBQuery& query, const TExhibitorRange& range,
                             rpt::TReportOutput output, const std::function<void()>& on_empty,
                             const std::function<void()>& further_params = {});

}  // namespace kw
