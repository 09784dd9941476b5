// The run check: the cages at which one exhibitor has more than two animals in a row within a
// class (in cage order, letters included) although the class has at least three exhibitors.
// A run restarts at every change of department, group, breed, colour, sex or exhibitor; the
// third to last cage of a run print. Exhibitor 0 is not counted among a class's exhibitors; the
// exhibitors are counted once per class.
#pragma once

#include <string>
#include <vector>

#include "app/catalogue/catalogue_order.h"
#include "app/core/sql_executor.h"

namespace kw {

struct TRunRow {
  TClassKey klass;
  int kaefignr = 0;
  std::string alpha;
  int ausnr = 0;
  std::string name, vorname;
};

// The rows of the show in cage order (ties by exhibitor and position), as the report reads them.
inline constexpr const char* kRunCheckSelect =
    "select KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, "
    "KEY1_AUSNR, NAME, VORNAME from AUSPOS order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, KEY1_AUSNR, KEY1_POSNR";
std::vector<TRunRow> ReadRunRows(TSqlExecutor& executor);
// For each row of `rows` (in cage order) whether it prints.
std::vector<bool> RunCheck(const std::vector<TRunRow>& rows);

}  // namespace kw
