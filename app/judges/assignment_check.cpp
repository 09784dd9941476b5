/*
 * Carries the highest cage reached from one range to the next, so the order of the calls decides
 * the result.
 */
#include "app/judges/assignment_check.h"

#include <algorithm>

namespace kw {

bool TGapCheck::Flag(int first, int last) {
  const bool flag = first != highest_ + 1 || last < first;
  // After 1-10, a nested 5-8 is flagged but highest_ stays 10, so 11-20 passes.
  highest_ = std::max<long long>(highest_, last);
  return flag;
}

std::vector<bool> AssignmentFlags(const std::vector<TAssignmentRow>& rows) {
  TGapCheck check;
  std::vector<bool> flags;
  flags.reserve(rows.size());
  for (const TAssignmentRow& row : rows) flags.push_back(check.Flag(row.first, row.last));
  return flags;
}

}  // namespace kw
