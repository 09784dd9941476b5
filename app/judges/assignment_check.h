// The check of the assignment: which cage ranges, taken in order of their first and last cage,
// do not continue the ranges before them without a gap or an overlap.
#pragma once

#include <vector>

#include "app/judges/assignment_store.h"

namespace kw {

// The flag of each range in turn: kept between the rows of a run (the check report's bands).
class TGapCheck {
 public:
  bool Flag(int first, int last);

 private:
  // The highest last cage so far: a range nested in an earlier one does not hide that earlier
  // range's end from the next range.
  long long highest_ = 0;
};

// One flag per row of `rows` (already in order of first cage, then last cage): set when the
// range's first cage is not the highest last cage of all earlier ranges + 1 (0 before the first),
// or when its last cage is below its first.
std::vector<bool> AssignmentFlags(const std::vector<TAssignmentRow>& rows);

}  // namespace kw
