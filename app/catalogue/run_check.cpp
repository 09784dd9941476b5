#include "app/catalogue/run_check.h"

#include <map>
#include <set>
#include <tuple>

#include "app/core/schema_upgrade.h"

namespace kw {

std::vector<TRunRow> ReadRunRows(TSqlExecutor& executor) {
  std::vector<TRunRow> rows;
  for (const TSqlRow& r : executor.Query(kAliasShow, kRunCheckSelect))
    rows.push_back({{TextCell(r, 0), TextCell(r, 1), TextCell(r, 2), TextCell(r, 3), TextCell(r, 4)},
                    IntCell(r, 5),
                    TextCell(r, 6),
                    IntCell(r, 7),
                    TextCell(r, 8),
                    TextCell(r, 9)});
  return rows;
}

std::vector<bool> RunCheck(const std::vector<TRunRow>& rows) {
  using TKey = std::tuple<std::string, std::string, std::string, std::string, std::string>;
  auto key_of = [](const TClassKey& k) { return TKey{k.abt, k.gruppe, k.rasse, k.farbe, k.geschlecht}; };
  std::map<TKey, std::set<int>> exhibitors;
  for (const TRunRow& r : rows)
    if (r.ausnr != 0) exhibitors[key_of(r.klass)].insert(r.ausnr);

  std::vector<bool> prints(rows.size(), false);
  const TRunRow* previous = nullptr;
  int run = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TRunRow& r = rows[i];
    if (previous == nullptr || !(previous->klass == r.klass) || previous->ausnr != r.ausnr) run = 0;
    ++run;
    prints[i] = run > 2 && exhibitors[key_of(r.klass)].size() > 2;
    previous = &r;
  }
  return prints;
}

}  // namespace kw
