// The rules of the judges' print programs that need no report: the settings the print menu
// hands to its reports, the prize text and share per judge, the recipient line of the judges'
// notification letter, and how the prize distribution list fills its slots.
#pragma once

#include "app/core/sex_kind_text.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/judges/commitment_letter.h"
#include "app/judges/judge_register.h"
#include "app/judges/prize_store.h"

namespace kw {

// What the print menu's controls say when a report starts; the reports read only this.
struct TJudgePrintSettings {
  std::string name_from = "A";  // EdPRName_von
  std::string name_to = "Zz";   // EdPRName_bis
  std::string subject;          // EdBetreff
  TSalutationKind salutation = TSalutationKind::kFormal;
  bool without_breeds = false;     // CBohneRassen
  bool by_animal_count = false;    // RBTierzahl (else RBPRName)
  bool with_blocks = false;        // CBKaefigvonbis
  bool with_phone_mail = false;    // CBTelEMail
  bool with_address = false;       // CBmitAdresse
  bool by_club_number = false;     // RBSVNr (else RBRassen)
  bool with_club_number = false;   // CBmitSVNr

  // An empty "von" name widens the range to "A" .. "Zzz".
  void WidenEmptyRange();
};

// The judge's id (PRID) of his first assignment row by cage; 0 when he has none.
int AssignedJudgeId(TSqlExecutor& executor, const std::string& name);
// The same for a run over many judges: the look-up is prepared once.
class TAssignedJudgeIds {
 public:
  explicit TAssignedJudgeIds(TSqlExecutor& executor);
  int Of(const std::string& name);

 private:
  std::unique_ptr<TSqlStatement> select_;
};

// The subject as stored: characters 1-40 and 41-80 (characters, never cut inside one).
std::pair<std::string, std::string> SplitSubject(const std::string& subject);

// "4 E, 12 Z, ": count, blank, designation and ", " for every line with a designation.
std::string PrizeText(const std::vector<TPrizeSlot>& lines);
// The sum of the counts of the lines with a designation.
int PrizeTotal(const std::vector<TPrizeSlot>& lines);
// prizes × 100 / animals without decimals, followed by "%": two significant digits below 100 %,
// the whole number from 100 % on ("120%"); "0%" for a judge without animals.
std::string PrizeShare(int prizes, int animals);

// The letter's recipient line: title, first name and name; first name, title and name when the
// title begins with a lower-case "v"; first name and name without a title.
std::string RecipientLine(const TJudge& judge);

// One page of the prize distribution list: general slots GP 1-24 (13-24 on the continuation
// block) and 51 detail slots; an empty text is an empty slot.
struct TDistributionPage {
  std::array<std::string, 24> general;
  std::array<std::string, 51> detail;
  // The continuation block (GP 13-24) prints.
  bool continuation = false;
};
// Fills the slots from the judge's prize lines in their stored order (lines without a
// designation are left out by the caller). Units beyond GP slot 24 or detail slot 51 continue
// on a further page; there is always at least one page.
std::vector<TDistributionPage> FillDistribution(const std::vector<TPrizeSlot>& lines);

// One page of the variant list: 7 general slots with their lines' texts, 10 E slots and 20 Z
// slots; an empty text is an empty slot.
struct TDistributionVariant {
  std::array<std::string, 7> general;
  std::array<std::string, 7> general_text;
  std::array<std::string, 10> honour;
  std::array<std::string, 20> extra;
};
// Fills the variant's slots from the judge's prize lines in their stored order: the units of the
// "E" lines take the E slots one after the other, those of the "Z" lines the Z slots, those of
// every other line the general slots. Units beyond a block's slots continue on a further page;
// there is always at least one page.
std::vector<TDistributionVariant> FillDistributionVariant(const std::vector<TPrizeSlot>& lines);

}  // namespace kw
