// The stack numbers of the A4 judging cards (AUSPOS.LFDNR_TVK): printed in stack-number order,
// four cards to a sheet, the sheets cut into four piles that each hold a run of consecutive cages
// in cage order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"

namespace kw {

// The stack numbers of N rows in cage order: the first N mod 4 quarters hold ceil(N/4) rows,
// the others floor(N/4); row j (from 0) of quarter k (0-3) gets 4j + k + 1. So the numbers are
// 1 ... N, and a multiple of 4 keeps the classic interleaving (N = 8: 1, 5, 2, 6, 3, 7, 4, 8).
std::vector<int> StackNumbers(int n);

class TStackNumbering {
 public:
  explicit TStackNumbering(TSqlExecutor& executor) : executor_(executor) {}
  // Numbers every AUSPOS row of the show in cage order, in one transaction of the show file
  // (nothing changes when it fails). `progress` gets the count of rows numbered so far.
  // Returns the number of rows.
  int Build(const std::function<void(int)>& progress = {});

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw

namespace kw {

// The heading printed on every judging card (KONDA4.BEWKARTENTEXT).
class TCardHeading {
 public:
  explicit TCardHeading(TSqlExecutor& executor) : executor_(executor) {}
  std::string Read() const;
  // Writes the heading into the single KONDA4 row.
  void Write(const std::string& heading);

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw
