// TPrizeDistribution: hands the donated prizes out to the judges one at a time, by the kind of
// breed key they carry ("Rasse und Farbe", "nur Rasse", "nur Gruppe:", "ohne Zuordnung"). The
// judges eligible for a prize are folded from PRBRASSEN in memory; a give and a removal are each
// one transaction of "DB".
#pragma once

#include <string>
#include <vector>

#include "app/judges/prize_store.h"

namespace kw {

enum class TPrizeKind { kBreedAndColour, kBreed, kGroup, kWithout };

// One line of the eligible judges: a judge and a department with his animals for the prize.
struct TEligibleJudge {
  std::string key;  // PRBTEMP_ID
  int judge = 0;
  std::string department, group, breed, colour, text;
  int animals = 0;
  std::string judge_name;  // PRV_NAME
};

struct TEligibleList {
  std::vector<TEligibleJudge> judges;  // ordered by the judge's name
  int total = 0;
};

struct TGiveResult {
  bool given = false;
  bool no_slots = false;  // the judge has no slots yet: nothing else happened
  int count = 0;
  std::vector<std::string> messages;  // each one message box; a box may hold several lines
};

class TPrizeDistribution {
 public:
  explicit TPrizeDistribution(TSqlExecutor& executor) : store_(executor) {}

  // The kind's open prizes in the kind's order; `group` narrows "nur Gruppe:" to one group code.
  std::vector<TDonatedPrize> OpenPrizes(TPrizeKind kind, const std::string& group = {}) const;
  // The judges who judge animals the prize is meant for; `first_listing` folds "Rasse und
  // Farbe" by breed and leaves the breed of "ohne Zuordnung" at "000".
  TEligibleList Eligible(TPrizeKind kind, const TDonatedPrize& prize, bool first_listing) const;
  // The message when no judge judges what the prize is meant for.
  static std::string NoJudgeMessage(TPrizeKind kind);

  // Gives `count` of the prize to the judge: into the first free slot of its section, counted
  // as given. A count above what is open becomes 1; a full section gives nothing.
  TGiveResult Give(int prize, int judge, int count);
  // Blanks the slot and takes its donated count back; false when there is no such slot.
  bool RemoveSlot(const std::string& slot_id);

  const TPrizeStore& Store() const { return store_; }

 private:
  TPrizeStore store_;
};

}  // namespace kw
