// The band writer the papers' reports put their controls into bands with, and the reading of
// the current row of their query as the reports print it.
#pragma once

#include <string>

#include "platform/db/dataset.h"
#include "platform/report/band_writer.h"

namespace kw::paper {

// The papers place their texts, rules and frames in layout units, each text line 1.6 times its
// size high and 2 more.
inline const rpt::TBandWriter kBands;

// The current row's value of a column: text without trailing blanks, numbers (NULL reads 0).
std::string Text(db::TDataSet& data, const std::string& field);
double Number(db::TDataSet& data, const std::string& field);
int Integer(db::TDataSet& data, const std::string& field);

}  // namespace kw::paper
