// The maker's condition for the mixing (the hidden edit EdSQLAUPMischenWhere): it is read by the
// program, never put into SQL as typed. Accepted is an optional "where" and comparisons
// (=, <>, <, <=, >, >=) of the order columns KEY2_ABT ... KEY2_FOLGE and KEY1_AUSNR with literal
// values ('text' with '' for a quote, or a whole number), joined by and/or, in parentheses.
// The result is a condition built by the program whose values are parameters.
#pragma once

#include <string>

#include "app/core/sql_executor.h"

namespace kw {

struct TMixingCondition {
  std::string sql;    // empty: every row; else "(...)" naming the parameters :w0, :w1 ...
  TSqlParams params;
};

// The edit's own default text and an empty text mean no condition. Anything else that is not a
// condition of the form above raises rtl::Exception naming what was found.
TMixingCondition ParseMixingCondition(const std::string& text);

inline constexpr const char* kMixingConditionDefault = "EdSQLAUPMischenWhere";

}  // namespace kw
