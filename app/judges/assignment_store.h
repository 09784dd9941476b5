// TAssignmentStore: a judge's cage ranges (PREINT of the show, alias "DB") and the rebuild that
// carries the whole assignment into the catalogue (AUSPOS.PR_NAME) and the derived tables of the
// committed judges (PRVERPFLICHTET) and of each judge's breeds (PRBRASSEN).
//
// PREINT keeps a judge's ranges until a save that passed every check replaces them; every write
// is one transaction of "DB", rolled back whole when a statement fails.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"

namespace kw {

struct TCageRange {
  int first = 0;
  int last = 0;
  bool operator==(const TCageRange&) const = default;
};

// Whether a cell of the cage ranges says "nein" (or "Nein").
bool IsNo(const std::string& cell);

// One row of PREINT.
struct TAssignmentRow {
  std::string name;
  int first = 0;
  int last = 0;
  int judge = 0;
};

// The outcome of checking the grid's cells before a save.
struct TRangeCheck {
  bool ok = true;
  bool skip = false;          // the first cell says "nein"/"Nein": nothing to save, no rebuild
  bool without_cages = false; // the first cell is "0": the judge is registered without cages
  std::vector<TCageRange> ranges;
  std::string message;        // the reason when not ok
  bool emphasised = false;    // the message is shown large and red
};

// Checks the rows in use of the grid (each a first and a last cell as typed; the rows in use end
// at the first row whose first cell is empty; anything typed from that row on is refused, as it
// would not be saved). `cage_exists` answers whether a catalogue row carries a cage number.
TRangeCheck CheckRangeCells(const std::vector<std::pair<std::string, std::string>>& cells,
                            const std::function<bool(int)>& cage_exists);

// The sum of last − first + 1 over the ranges.
int CountCages(const std::vector<TCageRange>& ranges);

// A notice of the rebuild: an exhibitor whose name equals the judge's at a cage.
struct TNameNotice {
  std::string name;
  int cage = 0;
};

class TAssignmentStore {
 public:
  explicit TAssignmentStore(TSqlExecutor& executor) : executor_(executor) {}

  // Adds PREINT.PRID and PRVERPFLICHTET.PRV_NUMMERN where an older show lacks them, and creates
  // PRVERPFLICHTET and PRBRASSEN when missing. Outside any transaction: the engine refuses to
  // change a table's layout inside one.
  void PrepareTables();

  // The judge's ranges in order of their first cage: the rows of his number, and older rows
  // without a number that carry his name.
  std::vector<TCageRange> Ranges(int judge, const std::string& name) const;
  bool CageExists(int cage) const;
  // Replaces the judge's ranges by `ranges` (rows as Ranges selects them), in one transaction.
  void ReplaceRanges(int judge, const std::string& name, const std::vector<TCageRange>& ranges);
  // The statements of ReplaceRanges for a caller's transaction: removes the ranges of `judge`
  // and writes `ranges` under `new_judge` and `new_name`.
  void WriteRanges(int judge, const std::string& name, int new_judge, const std::string& new_name,
                   const std::vector<TCageRange>& ranges);
  // Removes the judge's ranges, in one transaction.
  void RemoveRanges(int judge, const std::string& name) { ReplaceRanges(judge, name, {}); }
  // Every PREINT row in order of the first cage (then the last cage and the name).
  std::vector<TAssignmentRow> AllRows() const;
  bool HasRows(int judge) const;
  // The rows whose name sorts at or after `name`, by name and first cage (the pick list of the
  // assigned judges).
  std::vector<TAssignmentRow> RowsFrom(const std::string& name) const;

  // Writes each range's name into the catalogue rows of its cages (a blank where no range
  // holds a cage; a later range wins a shared cage) and rebuilds PRVERPFLICHTET and PRBRASSEN
  // from PREINT, in one transaction. `progress` is called after each range.
  // Returns the name-equality notices in cage order.
  std::vector<TNameNotice> Rebuild(const std::function<void(const TAssignmentRow&)>& progress = {});

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw
