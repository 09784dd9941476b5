// TPositionStore: the animals of an entry form (AUSPOS of the show file, "DB").
//
// A take-over of n positions is one transaction (all n rows or none), and "Bogen ist fertig"
// writes the positions, their deletions and renumbering and the header's totals in one more, so
// that the header never disagrees with its positions. A failure rolls back and raises.
//
// Two workplaces may enter animals of one form at the same time: both writes hold the form's
// header row first, and then read the form's positions within their transaction. A take-over
// numbers its positions on from the last one stored, and the finishing pass keeps, numbers and
// counts the positions its window does not show.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/core/take_over_rows.h"
#include "app/entries/entry_fees.h"
#include "app/entries/position_rules.h"

namespace kw {

struct TStoredPosition {
  int posnr = 0;
  std::string code;
  int kaefignr = 0;
  std::string kaefigalpha;
  std::string group, breed, colour;
  std::string breed_text, colour_text;
  int vk_preis = 0;
  float standgeld = 0;
  std::string note;
};

// What the finishing pass wrote.
struct TFinishedForm {
  float summe_errechnet = 0;  // the computed total after the positions' cage fees
  float standgeld_pos = 0;    // the cage fees of the positions kept
  // Rows flagged "L" whose position is judged in a cage above 10: kept and saved.
  std::vector<int> refused_deletions;
};

// The header's part of the computed total and what the finishing pass needs to know of the form.
struct TFormTotals {
  int ausnr = 0;
  std::string name, vorname;
  bool jugend = false;
  float summe_errechnet = 0;  // header's part plus championship fees
  float meister_betrag = 0;
};

class TPositionStore {
 public:
  explicit TPositionStore(TSqlExecutor& executor) : executor_(executor) {}

  std::vector<TStoredPosition> Load(int ausnr);
  // The position number of the first of the positions written. A take-over that would run past
  // the form's last row is refused before anything is written.
  int TakeOver(const TTakeOver& take_over);
  TFinishedForm Finish(const TFormTotals& form, const std::vector<TCheckedPosition>& positions,
                       const TGebuehren& fees);

 private:
  // Inside a transaction: keeps other workplaces' writes of the form out until it ends.
  void HoldForm(int ausnr);
  // Inside a transaction: the number after the form's last stored position.
  int FirstFreePosition(int ausnr);

  TSqlExecutor& executor_;
};

}  // namespace kw
