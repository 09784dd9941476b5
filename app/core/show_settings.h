// TShowSettings: the facts of the show's set-up that several folders ask, read afresh from the
// show file at each question, so that a change made in the set-up windows counts at once: the
// maker mode (KONDA1.POSERFKEY1 = "J", which shows the maker's extra controls and lists) and the
// show's name (KONDA4.AUSSTELLUNG), and whether entry forms are taken (AUSKOPF). The engine's
// error reaches the caller.
#pragma once

#include <string>

#include "app/core/sql_executor.h"

namespace kw {

// The name of a show that has none of its own yet: the empty show's.
inline constexpr const char* kDefaultShowName = "Name der Ausstellung";

class TShowSettings {
 public:
  explicit TShowSettings(TSqlExecutor& executor) : executor_(executor) {}

  // KONDA1.POSERFKEY1 as stored; "" when the table has no row.
  std::string MakerKey();
  bool MakerMode() { return MakerKey() == "J"; }
  // KONDA4.AUSSTELLUNG; "" when the table has no row.
  std::string ShowName();
  // True once the show file holds an entry form: its data are then not overwritten.
  bool HasEntries();

 private:
  std::string First(const std::string& select);
  TSqlExecutor& executor_;
};

}  // namespace kw
