#include "app/judges/assignment_check.h"

#include <algorithm>

namespace kw {

std::vector<bool> AssignmentFlags(const std::vector<TAssignmentRow>& rows) {
  std::vector<bool> flags;
  flags.reserve(rows.size());
  // The highest last cage so far: a range nested in an earlier one does not hide that earlier
  // range's end from the next range.
  long long highest = 0;
  for (const TAssignmentRow& row : rows) {
    flags.push_back(row.first != highest + 1 || row.last < row.first);
    highest = std::max<long long>(highest, row.last);
  }
  return flags;
}

}  // namespace kw
