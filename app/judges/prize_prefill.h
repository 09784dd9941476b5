// The pre-fill of the prize slots: every committed judge gets his 30 slots anew, the special
// prizes that every judge receives in slots 1-5, and E and Z counts in proportion to his animals.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "app/core/sql_executor.h"

namespace kw {

// E or Z count for `animals` at `per80` prizes per 80 numbers: the factor per80 ÷ 80 held as a
// double, the product formed in x87 extended precision and rounded half to even, so that 40
// animals at 1 per 80 (a factor a little above 1/80) give 1, and 8 animals at 5 per 80 give 0.
int PrizeCount(int animals, int per80);

struct TPrizeLine {
  std::string designation;  // up to 5 characters
  std::string explanation;  // up to 30
  std::string count;        // one digit, or empty
};

struct TPrefillInput {
  std::string e_per80, z_per80;
  std::array<TPrizeLine, 5> lines;
};

struct TPrefillResult {
  bool ok = false;
  std::string message;  // why nothing was done
  int judges = 0;
};

class TPrizePrefill {
 public:
  explicit TPrizePrefill(TSqlExecutor& executor) : executor_(executor) {}
  // Checks the counts first; then, in one transaction, opens every donated prize again, deletes
  // every slot and writes 30 slots for each judge of PRVERPFLICHTET. `progress` gets each judge's
  // name after his slots.
  TPrefillResult Run(const TPrefillInput& input, const std::function<void(const std::string&)>& progress = {});

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw
