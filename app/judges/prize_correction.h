// TPrizeCorrection: one judge's 30 prize slots as an editing buffer. Loading writes nothing: the
// donated counts of the loaded lines are taken back in memory only, so that the open prizes and
// the proposed prize numbers are those of a judge without them. A save checks all 30 rows first
// and then writes the slots and each donated prize's net change in one transaction.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/judges/prize_store.h"

namespace kw {

// The refusal of a prize count below 1, in the count dialog and in the grid.
inline constexpr char kCountNotAllowed[] = "Wert 0 ist nicht erlaubt";

// One grid row: designation, count, first and last prize number, use, donated prize id.
struct TSlotCells {
  std::string designation, count, number_from, number_to, text, prize;
  bool operator==(const TSlotCells&) const = default;
};
using TSlotGrid = std::array<TSlotCells, 30>;

struct TCopyResult {
  bool placed = false;
  std::string message;  // shown when not empty
};

class TPrizeCorrection {
 public:
  explicit TPrizeCorrection(TSqlExecutor& executor) : store_(executor) {}

  // Loads the judge's slots into `grid` (counts and numbers of 0 shown empty, the id column kept);
  // false when the judge has no slots (the grid is then emptied).
  bool Load(int judge, TSlotGrid& grid);
  int Judge() const { return judge_; }
  bool Loaded() const { return judge_ != 0; }

  // The open donated "BLP" prizes not last given to this judge, counting the loaded lines as not given.
  std::vector<TDonatedPrize> OpenPrizes() const;
  // What is given of the prize, without the loaded judge's lines.
  int Given(const TDonatedPrize& prize) const;
  // Copies `count` of the prize into the first free row of its section; a count above what is
  // still open becomes 1 with a message.
  TCopyResult Copy(TSlotGrid& grid, int prize_id, int count) const;
  // Checks every row, then writes; the message of the first faulty row (nothing written), or
  // empty when saved. The shortcuts "1" and "2" are applied to `grid`.
  std::string Save(TSlotGrid& grid);
  // Deletes the judge's slots and takes back their donated counts, in one transaction.
  void RemoveAll();
  void Unload() {
    judge_ = 0;
    loaded_.clear();
  }

 private:
  TPrizeStore store_;
  int judge_ = 0;
  std::map<int, int> loaded_;  // donated prize -> count on the loaded lines
};

}  // namespace kw
