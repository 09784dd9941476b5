/*
 * Reads the show's rows in cage order and flags those that continue one exhibitor's run beyond two
 * animals in a class with enough exhibitors.
 */
#include "app/catalogue/run_check.h"

#include <map>
#include <set>
#include <tuple>

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"

namespace kw {

std::vector<TRunRow> ReadRunRows(TSqlExecutor& executor) {
  std::vector<TRunRow> rows;
  for (const TSqlRow& r : executor.Query(kAliasShow, kRunCheckSelect))
    rows.push_back({{cells::Text(r, 0), cells::Text(r, 1), cells::Text(r, 2), cells::Text(r, 3), cells::Text(r, 4)},
                    cells::Int(r, 5),
                    cells::Text(r, 6),
                    cells::Int(r, 7),
                    cells::Text(r, 8),
                    cells::Text(r, 9)});
  return rows;
}

std::vector<bool> RunCheck(const std::vector<TRunRow>& rows) {
  using TKey = std::tuple<std::string, std::string, std::string, std::string, std::string>;
  auto key_of = [](const TClassKey& k) { return TKey{k.abt, k.gruppe, k.rasse, k.farbe, k.geschlecht}; };
  std::map<TKey, std::set<int>> exhibitors;
  // The exhibitors of a class must all be known before the first flag is set, hence a pass of its
  // own.
  for (const TRunRow& r : rows)
    if (r.ausnr != 0) exhibitors[key_of(r.klass)].insert(r.ausnr);

  std::vector<bool> prints(rows.size(), false);
  const TRunRow* previous = nullptr;
  int run = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TRunRow& r = rows[i];
    if (previous == nullptr || !(previous->klass == r.klass) || previous->ausnr != r.ausnr) run = 0;
    ++run;
    // With exhibitors 4, 4, 4, 7, 9, 4 in one class, run goes 1, 2, 3, 1, 1, 1 and only the third
    // row is flagged.
    prints[i] = run > 2 && exhibitors[key_of(r.klass)].size() > 2;
    previous = &r;
  }
  return prints;
}

}  // namespace kw
