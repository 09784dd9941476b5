/*
 * Checks the entered counts, then rebuilds the whole prize slot table for the committed judges.
 * The input is judged completely before the first write, so a refused input returns a message and
 * leaves the database as it was. After that the judges and their animal totals are read, and the
 * clearing and refilling run under one transaction guard that is committed at the end.
 */
#include "app/judges/prize_prefill.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <map>

#include "app/core/schema_upgrade.h"
#include "app/judges/judge_keys.h"
#include "app/judges/prize_store.h"
#include "platform/rtl/convert.h"

namespace kw {

// With a 53-bit long double, 40 animals at 1 per 80 would round to exactly 0.5 and give 0 instead
// of 1.
static_assert(std::numeric_limits<long double>::digits == 64, "the counts are formed in x87 extended precision");

// Exact halves go to the even neighbour: 24 animals at 5 per 80 form 1.5 and give 2.
int PrizeCount(int animals, int per80) {
  const double factor = static_cast<double>(per80) / 80.0;
  const long double product = static_cast<long double>(animals) * static_cast<long double>(factor);
  // The default rounding mode rounds halves to even.
  return static_cast<int>(std::nearbyintl(product));
}

TPrefillResult TPrizePrefill::Run(const TPrefillInput& input, const std::function<void(const std::string&)>& progress) {
  TPrefillResult result;
  int e_per80 = 0, z_per80 = 0;
  if (input.e_per80.empty() || input.z_per80.empty()) {
    result.message = "die Anzahl der E- und Z-Preise je 80 Nummern muss erfasst werden";
    return result;
  }
  if (!rtl::TryStrToInt(input.e_per80, e_per80) || !rtl::TryStrToInt(input.z_per80, z_per80) || e_per80 < 0 ||
      z_per80 < 0) {
    result.message = "die Anzahl der E- und Z-Preise je 80 Nummern muss eine Zahl sein";
    return result;
  }
  // A count only with a designation, as the correction of a judge's prizes checks it; a
  // designation without a count is a prize given per judge later.
  std::array<int, 5> counts{};
  for (std::size_t s = 0; s < input.lines.size(); ++s) {
    const std::string& count = input.lines[s].count;
    const std::string r = std::to_string(s + 1);
    if (!count.empty() && !rtl::TryStrToInt(count, counts[s])) {
      result.message = "die Preis-Anzahl in Zeile " + r + " ist keine Zahl";
      return result;
    }
    // Tests the text, not the value, so even a "0" without a designation is refused.
    if (input.lines[s].designation.empty() && !count.empty()) {
      result.message = "Einträge in Zeile: " + r + " sind nicht plausibel";
      return result;
    }
  }

  const char* DB = kAliasShow;
  const auto judges = executor_.Query(DB, "select PRV_PRID, PRV_NAME from PRVERPFLICHTET order by PRV_PRID");
  std::map<int, int> animals;
  // A judge without rows in PRBRASSEN is absent from the map and gets E and Z counts of 0.
  for (const TSqlRow& row : executor_.Query(DB, "select PRB_PRID, SUM(PRB_ANZAHL) as ANZ from PRBRASSEN group by PRB_PRID"))
    animals[rtl::StrToIntDef(row[0], 0)] = rtl::StrToIntDef(row[1], 0);

  TPrizeStore store(executor_);
  TTransactionGuard transaction(executor_, DB);
  executor_.Execute(DB, "update ABWPREISGELD set ABWVERGEBEN = 0, ABWDRUFO = 0");
  // No filter by judge: slots of judges no longer in PRVERPFLICHTET go too.
  executor_.Execute(DB, "Delete from PRPREISE");
  for (const TSqlRow& judge_row : judges) {
    const int judge = rtl::StrToIntDef(judge_row[0], 0);
    const int n = animals.count(judge) ? animals[judge] : 0;
    // Slots 6-10, 12-20 and 22-30 are stored as well, with empty texts and a count of 0.
    for (int slot = 1; slot <= 30; ++slot) {
      std::string designation, text;
      int count = 0;
      if (slot <= 5) {
        designation = input.lines[slot - 1].designation;
        text = input.lines[slot - 1].explanation;
        count = counts[slot - 1];
      } else if (slot == 11) {
        designation = "E";
        count = PrizeCount(n, e_per80);
      } else if (slot == 21) {
        designation = "Z";
        count = PrizeCount(n, z_per80);
      }
      TPrizeSlot entry;
      entry.id = SlotId(judge, slot);
      entry.judge = judge;
      entry.count = count;
      entry.designation = designation;
      entry.text = text;
      store.InsertSlot(entry);
    }
    ++result.judges;
    // Called before the commit, so a reported name does not yet mean that the slots are kept.
    if (progress) progress(judge_row[1]);
  }
  transaction.Commit();
  result.ok = true;
  return result;
}

}  // namespace kw
