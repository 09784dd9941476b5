/*
 * Edits one judge's prize slots in a grid held in memory and writes them back as a whole. Load
 * fills the grid and notes in loaded_ how many units of each donated prize it already holds;
 * Given, OpenPrizes and Copy subtract these from the stored counts, and Save and RemoveAll use
 * them to correct those counts. Load must therefore come first, and loaded_ may only change
 * together with what the database holds.
 */
#include "app/judges/prize_correction.h"

#include "app/core/schema_upgrade.h"
#include "app/judges/judge_keys.h"
#include "app/judges/prize_sections.h"
#include "platform/rtl/convert.h"

namespace kw {
namespace {

std::string Shown(int value) { return value == 0 ? std::string() : std::to_string(value); }

// The parsed value is dropped; only whether the text can be read as a number matters.
bool IsInt(const std::string& s) {
  int v = 0;
  return rtl::TryStrToInt(s, v);
}

}  // namespace

bool TPrizeCorrection::Load(int judge, TSlotGrid& grid) {
  grid = TSlotGrid{};
  // Unloading before the query means that a judge without slots leaves no earlier judge's id or
  // counts behind.
  Unload();
  const std::vector<TPrizeSlot> slots = store_.Slots(judge);
  if (slots.empty()) return false;
  judge_ = judge;
  for (std::size_t k = 0; k < slots.size() && k < grid.size(); ++k) {
    const TPrizeSlot& s = slots[k];
    grid[k] = {s.designation, Shown(s.count), Shown(s.number_from), Shown(s.number_to), s.text, std::to_string(s.prize)};
    // The same prize may stand on several rows, so the counts add up. Id 0 means that the row has
    // no donated prize.
    if (s.prize != 0) loaded_[s.prize] += s.count;
  }
  return true;
}

int TPrizeCorrection::Given(const TDonatedPrize& prize) const {
  const auto it = loaded_.find(prize.id);
  // Expects the count as stored: with 3 given and 2 of them on the loaded rows it returns 1. A
  // prize whose count was already adjusted would be reduced twice.
  return prize.given - (it == loaded_.end() ? 0 : it->second);
}

std::vector<TDonatedPrize> TPrizeCorrection::OpenPrizes() const {
  std::vector<TDonatedPrize> open;
  for (TDonatedPrize& p : store_.Prizes("ABWDRUFO <> :judge and ABWBEZ = 'BLP'", {{"judge", std::to_string(judge_)}},
                                        "ABWGRUPPE, ABWRASSE, ABWFARBE, ABWID")) {
    // Adjusted before the comparison, so a prize whose last units are on this judge's rows still
    // counts as open.
    p.given = Given(p);
    if (p.given < p.count) open.push_back(p);
  }
  return open;
}

TCopyResult TPrizeCorrection::Copy(TSlotGrid& grid, int prize_id, int count) const {
  TCopyResult result;
  std::optional<TDonatedPrize> prize = store_.Prize(prize_id);
  if (!prize) return result;
  prize->given = Given(*prize);
  if (prize->Open() < count) {
    result.message = "die Zuteilung ist zu hoch, sie wird auf den Wert 1 gesetzt";
    count = 1;
  }
  const std::optional<TSlotSection> section = CorrectionSection(prize->designation);
  if (!section) return result;
  // Sections count rows from 1 and include their last row, hence r - 1 for the grid. A row is free
  // when its designation is empty, whatever its other cells hold.
  for (int r = section->first; r <= section->last; ++r) {
    TSlotCells& row = grid[r - 1];
    if (!row.designation.empty()) continue;
    row.designation = prize->designation;
    row.count = std::to_string(count);
    row.text = prize->text;
    row.prize = std::to_string(prize->id);
    const bool numbered = prize->number_from > 0;
    row.number_from = numbered ? std::to_string(prize->number_from + prize->given) : "0";
    // With first number 101, 1 given elsewhere and a count of 2 the row gets 102 to 103.
    row.number_to = numbered ? std::to_string(prize->number_from + prize->given + count - 1) : "0";
    result.placed = true;
    return result;
  }
  return result;
}

std::string TPrizeCorrection::Save(TSlotGrid& grid) {
  // All checks and replacements work on a copy, so a refused or failed save leaves the caller's
  // grid as typed.
  TSlotGrid checked = grid;
  for (std::size_t i = 0; i < checked.size(); ++i) {
    TSlotCells& row = checked[i];
    const std::string r = std::to_string(i + 1);
    // The prize cell is not tested here because Load puts "0" into it on unused rows too.
    if (row.designation.empty() && (!row.count.empty() || !row.number_from.empty() || !row.number_to.empty()))
      return "Einträge in Zeile: " + r + " sind nicht plausibel";
    // Replaced before the count check, so a row holding nothing but the shortcut passes with a
    // count of 1.
    if (row.designation == "1") row = {"VDTB", "1", row.number_from, row.number_to, "VDT-Band", row.prize};
    else if (row.designation == "2") row = {"HM", "1", row.number_from, row.number_to, "Hannover-Medaille", row.prize};
    if (!row.designation.empty()) {
      if (!IsInt(row.count)) row.count.clear();
      if (row.count.empty()) return "in Zeile: " + r + " fehlt die Anzahl der Preise";
      // A count below 1 would drive the donated prize's given count down and offer its numbers again.
      if (rtl::StrToInt(row.count) < 1) return "in Zeile: " + r + "\n" + kCountNotAllowed;
      if (!row.number_from.empty() && !IsInt(row.number_from)) return "in Zeile: " + r + " ist die Preis-Nr. falsch";
    }
    if (!row.number_to.empty() && !IsInt(row.number_to)) return "in Zeile: " + r + " ist die Preis-Nr. bis falsch";
    if (!row.prize.empty() && !IsInt(row.prize)) return "in Zeile: " + r + " ist die ID falsch";
  }

  // The checks above ensure that each non-empty cell read through this is a number.
  const auto value = [](const std::string& cell) { return cell.empty() ? 0 : rtl::StrToInt(cell); };
  std::map<int, int> saved;
  for (const TSlotCells& row : checked)
    if (value(row.prize) != 0) saved[value(row.prize)] += value(row.count);

  TSqlExecutor& executor = store_.Executor();
  TTransactionGuard transaction(executor, kAliasShow);
  executor.Execute(kAliasShow, "delete from PRPREISE where PRP_PRID = :p", {{"p", std::to_string(judge_)}});
  // Empty rows are written as well, so the judge keeps a slot for each grid position, with the id
  // built from that position.
  for (std::size_t i = 0; i < checked.size(); ++i) {
    const TSlotCells& row = checked[i];
    TPrizeSlot slot;
    slot.id = SlotId(judge_, static_cast<int>(i + 1));
    slot.judge = judge_;
    slot.designation = row.designation;
    slot.text = row.text;
    slot.count = value(row.count);
    slot.number_from = value(row.number_from);
    slot.number_to = value(row.number_to);
    slot.prize = value(row.prize);
    store_.InsertSlot(slot);
  }
  // Each donated prize changes by what the grid now holds of it less what was loaded.
  for (const auto& [prize, count] : saved) {
    const auto loaded = loaded_.find(prize);
    // Called for a difference of 0 too, which still records this judge as the last one given the
    // prize.
    store_.AddGiven(prize, count - (loaded == loaded_.end() ? 0 : loaded->second), judge_);
  }
  for (const auto& [prize, count] : loaded_) {
    // Prizes still in the grid were settled in the loop above; only those that have gone return
    // their whole loaded count.
    if (saved.count(prize)) continue;
    store_.TakeBack(prize, count);
  }
  transaction.Commit();
  grid = checked;
  // The saved counts become the new starting point; with the old ones a second save would add the
  // same difference again.
  loaded_ = saved;
  return {};
}

void TPrizeCorrection::RemoveAll() {
  TSqlExecutor& executor = store_.Executor();
  TTransactionGuard transaction(executor, kAliasShow);
  executor.Execute(kAliasShow, "delete from PRPREISE where PRP_PRID = :p", {{"p", std::to_string(judge_)}});
  for (const auto& [prize, count] : loaded_)
    store_.TakeBack(prize, count);
  transaction.Commit();
  // Cleared only after the commit, so a failure keeps the counts for another try. judge_ stays
  // set.
  loaded_.clear();
}

}  // namespace kw
