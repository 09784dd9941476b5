// TKeyNames: what a show's key stands for: the department's name in the show file (ABTEILUNG),
// the group's, breed's and colour's names in the breed file (GRUPPE, RASSE, FARBE), each read
// by its key as parameters and trimmed of the fixed width's blanks. Nothing when the key is not
// there; the engine's error reaches the caller.
#pragma once

#include <optional>
#include <string>

#include "app/core/sql_executor.h"

namespace kw {

class TKeyNames {
 public:
  explicit TKeyNames(TSqlExecutor& executor) : executor_(executor) {}

  std::optional<std::string> Department(const std::string& abt);
  std::optional<std::string> Group(const std::string& group);
  std::optional<std::string> Breed(const std::string& group, const std::string& breed);
  std::optional<std::string> Colour(const std::string& group, const std::string& breed, const std::string& colour);

 private:
  std::optional<std::string> First(const char* alias, const std::string& select, const TSqlParams& params);
  TSqlExecutor& executor_;
};

}  // namespace kw
