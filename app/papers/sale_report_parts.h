// Pieces the sales' reports share: their band writer (layout units, each text line 8 units
// higher than its size), a field of the current row, and the show's three heading lines read
// once per run.
#pragma once

#include <string>

#include "engine/components/query_component.h"
#include "platform/report/band_writer.h"

namespace kw {

inline const rpt::TBandWriter kSaleBands({.line_height = [](double points) { return points + 8; }});
// A field of the query's current row as text.
std::string Field(krb::TKRBQuery& q, const char* name);
// KONDA4's AUSSTELLUNG, VERANSTALER and ZEITRAUM through `konda4` (which selects them).
void ReadShow(krb::TKRBQuery& konda4, std::string (&lines)[3]);

}  // namespace kw
