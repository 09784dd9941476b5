// TJudgeMailingList: the judges' mailing list of the maker mode, the table EMPFAENGER of the
// mail file (`kAliasMail`), which the mail program reads for the one judge whose letter is
// printed next, and the committed judges it is filled from one by one.
#pragma once

#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/judges/judge_register.h"

namespace kw {

struct TMailJudge {
  int id = 0;
  std::string name;  // PRV_NAME, the judge's name in the show
};

class TJudgeMailingList {
 public:
  explicit TJudgeMailingList(TSqlExecutor& executor) : executor_(executor) {}

  // False when the mail file's list cannot be opened.
  bool Available();
  void Clear();
  // The show's committed judges by name.
  std::vector<TMailJudge> CommittedJudges();
  // Makes the judge the list's only recipient: emptying and filling are one transaction, so a
  // failure keeps the previous recipient.
  void AddressTo(int id, const TJudge& judge);

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw
