// The donated prizes (ABWPREISGELD) and a judge's prize slots (PRPREISE) as the prize windows
// read them; every key and text goes in as a parameter.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/donated_prize_row.h"
#include "app/core/sql_executor.h"

namespace kw {

// A donated prize as the judges hand it out: its row, and how many pieces are still open.
struct TDonatedPrize : TDonatedPrizeRow {
  int Open() const { return count - given; }
};

// One slot of PRPREISE.
struct TPrizeSlot {
  std::string id;  // PRP_ID
  int judge = 0;
  int prize = 0;  // PRP_ABWID
  int count = 0;
  std::string designation;
  int number_from = 0, number_to = 0;
  std::string text, note;
  bool Free() const { return designation.empty(); }
};

class TPrizeStore {
 public:
  explicit TPrizeStore(TSqlExecutor& executor) : executor_(executor) {}

  std::optional<TDonatedPrize> Prize(int id) const;
  // Donated prizes matching `condition` (SQL over ABWPREISGELD's columns with parameters) in `order`.
  std::vector<TDonatedPrize> Prizes(const std::string& condition, const TSqlParams& params,
                                    const std::string& order) const;
  // The judge's slots in order of PRP_ID.
  std::vector<TPrizeSlot> Slots(int judge) const;
  // Every judge's slots, by judge, each in order of PRP_ID (one read for a whole print run).
  std::map<int, std::vector<TPrizeSlot>> AllSlots() const;
  std::optional<TPrizeSlot> Slot(const std::string& id) const;
  // Writes every column of the slot (by its PRP_ID).
  void WriteSlot(const TPrizeSlot& slot);
  void InsertSlot(const TPrizeSlot& slot);
  // ABWVERGEBEN grows by `change`; ABWDRUFO becomes `last_judge`.
  void AddGiven(int prize, int change, int last_judge);
  // ABWVERGEBEN shrinks by `count`; ABWDRUFO stays.
  void TakeBack(int prize, int count);

  TSqlExecutor& Executor() const { return executor_; }

 private:
  TSqlExecutor& executor_;
};

// One of a judge's breeds (PRBRASSEN) as the prize windows list it.
struct TJudgeBreed {
  std::string text;
  int animals = 0;
  int total = 0;
  std::string group, breed, department;  // PRB_GRUPPE, PRB_RASSE, PRB_ABT
};
// The judge's breeds by group, breed and colour.
std::vector<TJudgeBreed> JudgeBreeds(TSqlExecutor& executor, int judge);
// Every judge's breeds, by judge, each by group, breed and colour (one read for a whole print run).
std::map<int, std::vector<TJudgeBreed>> AllJudgeBreeds(TSqlExecutor& executor);
// True when the prize table lacks the money value of E or Z (KONDA2.WERT1, WERT2).
bool PrizeValuesMissing(TSqlExecutor& executor);

// "PRR_NAME PRR_VORNAME" of the register; empty when the judge is not there.
std::string RegisterName(TSqlExecutor& executor, int judge);

}  // namespace kw
