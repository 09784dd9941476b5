// The countries of the postal addresses (table LAND of the address file, alias DBADR): a code of
// up to three capitals and the country's name in capitals. Every write runs in a transaction of
// DBADR committed with flush and rolled back when it fails (the engine's error is raised then).
#pragma once

#include <string>

#include "app/core/sql_executor.h"

namespace kw {

class TCountryList {
 public:
  explicit TCountryList(TSqlExecutor& executor) : executor_(executor) {}

  void Insert(const std::string& code, const std::string& name);
  // Gives the country of this code a new name (the code stays); raises when it is gone.
  void Rename(const std::string& code, const std::string& name);
  void Delete(const std::string& code);

 private:
  // Runs the statement in a transaction of its own.
  void Write(const std::string& sql, const TSqlParams& params);
  TSqlExecutor& executor_;
};

}  // namespace kw
