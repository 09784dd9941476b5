/*
 * Answers each question with one select on the show's connection, run anew at every call, and
 * takes the first value of the first row.
 */
#include "app/core/show_settings.h"

#include "app/core/schema_upgrade.h"

namespace kw {

std::string TShowSettings::MakerKey() { return First("select POSERFKEY1 from KONDA1"); }

std::string TShowSettings::ShowName() { return First("select AUSSTELLUNG from KONDA4"); }

// Values arrive as text, so the count is compared with "0".
bool TShowSettings::HasEntries() { return First("select count(*) as Anzahl from AUSKOPF") != "0"; }

std::string TShowSettings::First(const std::string& select) {
  const std::vector<TSqlRow> rows = executor_.Query(kAliasShow, select);
  return rows.empty() || rows.front().empty() ? "" : rows.front().front();
}

}  // namespace kw
