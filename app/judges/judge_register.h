// TJudgeRegister: the register of judges (PREISRICHTER of the judges' file, alias "DBPR"),
// shared by all shows. Every user text goes in as a parameter; each write is one transaction.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/schema_upgrade.h"
#include "app/core/sql_executor.h"

namespace kw {


struct TJudge {
  int id = 0;
  int association_number = 0;  // PRR_LVNR
  std::string salutation, title, surname, first_name, street, postcode, town, country, association;
  std::string telephone, fax, mobile, email, homepage, bank, iban, bic, groups, special_judge;

  // Surname, a blank and first name cut to 20 characters: the judge's name in a show.
  std::string ShowName() const;
};

// The judges' associations offered by the register, in their order.
const std::vector<std::string>& JudgeAssociations();

class TJudgeRegister {
 public:
  explicit TJudgeRegister(TSqlExecutor& executor) : executor_(executor) {}

  // By number; the look-up is prepared at the first call, so that a register kept for a run over
  // many judges reads each one without parsing the select again.
  std::optional<TJudge> Find(int id) const;
  // The judges whose surname contains `part` (case-sensitive; "%" and "_" are plain characters),
  // ordered by surname and first name.
  std::vector<TJudge> Search(const std::string& part) const;
  // Stores the judge under `judge.id`, or under the highest number + 1 when it is 0, and returns
  // the number. An existing judge keeps his stored association number; a new one gets 0.
  int Save(const TJudge& judge);
  // What of the show still refers to the judge (his cage ranges, his commitment, his prize
  // slots), by the names the judges' menu gives them; empty when nothing does.
  std::vector<std::string> References(int id) const;
  // Deletes the judge; false when there is none of that number. A judge the show still refers
  // to is kept, with an exception naming what refers to him: his rows would be orphaned.
  bool Remove(int id);

 private:
  TSqlExecutor& executor_;
  mutable std::unique_ptr<TSqlStatement> find_;
};

}  // namespace kw
