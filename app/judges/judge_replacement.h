// TJudgeReplacement: hands a cancelling judge's whole order to another judge: his ranges, his
// row of the committed judges, his prize slots, his breeds and his name in the catalogue, in one
// transaction. Refused, with nothing changed, unless the old judge is loaded with ranges and the
// new one is another judge of the register without ranges, commitment row, slots or breeds.
#pragma once

#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/judges/assignment_store.h"

namespace kw {

struct TReplacementResult {
  bool ok = false;
  std::string new_name;
  std::string message;  // the outcome shown to the user (several lines)
};

class TJudgeReplacement {
 public:
  explicit TJudgeReplacement(TSqlExecutor& executor) : executor_(executor) {}
  TReplacementResult Replace(int old_judge, const std::string& old_name, const std::vector<TCageRange>& ranges,
                             int new_judge);

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw
