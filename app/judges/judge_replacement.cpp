/*
 * Checks the request, then moves the old judge's rows to the new number table by table. The checks
 * and the reading of the old animal count come before the transaction; the writes come after it
 * opens and take effect together at Commit. In the commitment, prize and breed tables the new rows
 * are inserted before the old ones are deleted, because the copies are made from the old rows.
 */
#include "app/judges/judge_replacement.h"

#include "app/core/schema_upgrade.h"
#include "app/judges/judge_keys.h"
#include "app/judges/judge_register.h"
#include "app/judges/prize_store.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/format.h"

namespace kw {

TReplacementResult TJudgeReplacement::Replace(int old_judge, const std::string& old_name,
                                              const std::vector<TCageRange>& ranges, int new_judge) {
  const char* DB = kAliasShow;
  TReplacementResult result;
  if (old_judge == 0 || old_name.empty() || ranges.empty()) {
    result.message = "zum Ersetzen zuerst den Preisrichter mit seiner Einteilung suchen";
    return result;
  }
  const std::optional<TJudge> judge = TJudgeRegister(executor_).Find(new_judge);
  // ok stays false and the message empty, so the caller can tell a cancelled search from a
  // refusal.
  if (!judge) return result;  // the search was cancelled
  // This has to precede the probes, which would otherwise find the judge's own rows and report him
  // as already assigned.
  if (new_judge == old_judge) {
    result.message = "der neue Preisrichter ist derselbe wie der bisherige";
    return result;
  }
  const TSqlParams by_new{{"p", std::to_string(new_judge)}};
  // One row in one of the four tables is enough to refuse. Without this the moved ids could
  // collide with ids the new judge already has.
  for (const char* probe : {"select TOP 1 PRID from PREINT where PRID = :p",
                            "select TOP 1 PRV_PRID from PRVERPFLICHTET where PRV_PRID = :p",
                            "select TOP 1 PRP_ID from PRPREISE where PRP_PRID = :p",
                            "select TOP 1 PRB_ID from PRBRASSEN where PRB_PRID = :p"}) {
    if (!executor_.Query(DB, probe, by_new).empty()) {
      result.message = "der Preisrichter " + judge->surname + " " + judge->first_name +
                       "\nist bereits eingeteilt und kann nicht als Ersatz gewählt werden";
      return result;
    }
  }
  const std::string new_name = judge->ShowName();
  const TSqlParams by_old{{"p", std::to_string(old_judge)}};
  // Read before the row is deleted below. A missing row or a count that is not a number becomes 0.
  const auto committed = executor_.Query(DB, "select PRV_NUMMERN from PRVERPFLICHTET where PRV_PRID = :p", by_old);
  const int animals = committed.empty() ? 0 : rtl::StrToIntDef(committed.front()[0], 0);
  // Four digits with leading zeros: judge 2 gives "0002", the start of his slot and breed ids.
  const std::string new_prefix = rtl::Format("%4.4d", {new_judge});

  // An exception before Commit leaves through this guard, which rolls the writes back.
  TTransactionGuard transaction(executor_, DB);
  TAssignmentStore(executor_).WriteRanges(old_judge, old_name, new_judge, new_name, ranges);
  executor_.Execute(DB, "insert into PRVERPFLICHTET (PRV_PRID, PRV_NAME, PRV_VORNAME, PRV_NUMMERN, PRV_STATUS)\n"
                        "values (:p, :n, '', :c, '')",
                    {{"p", std::to_string(new_judge)}, {"n", new_name}, {"c", std::to_string(animals)}});
  executor_.Execute(DB, "delete from PRVERPFLICHTET where PRV_PRID = :p", by_old);

  TPrizeStore prizes(executor_);
  for (TPrizeSlot slot : prizes.Slots(old_judge)) {
    // The part after the judge number is kept: "0001012" becomes "0002" + "012". The id needs at
    // least four characters, otherwise substr throws.
    slot.id = new_prefix + slot.id.substr(4);
    slot.judge = new_judge;
    prizes.InsertSlot(slot);
  }
  executor_.Execute(DB, "delete from PRPREISE where PRP_PRID = :p", by_old);

  for (const TSqlRow& r : executor_.Query(DB,
                                          "select PRB_ID, PRB_ABTJUG, PRB_ABT, PRB_GRUPPE, PRB_RASSE, PRB_FARBE,\n"
                                          "  PRB_RASSEFARBETEXT, PRB_ANZAHL, PRB_GESAMT from PRBRASSEN where PRB_PRID = :p",
                                          by_old)) {
    executor_.Execute(DB,
                      "insert into PRBRASSEN (PRB_ID, PRB_PRID, PRB_ABTJUG, PRB_ABT, PRB_GRUPPE, PRB_RASSE, PRB_FARBE,\n"
                      "  PRB_RASSEFARBETEXT, PRB_ANZAHL, PRB_GESAMT) values (:id, :p, :j, :a, :g, :r, :f, :t, :n, :ges)",
                      {{"id", new_prefix + r[0].substr(4)},
                       {"p", std::to_string(new_judge)},
                       {"j", r[1]},
                       {"a", r[2]},
                       {"g", r[3]},
                       {"r", r[4]},
                       {"f", r[5]},
                       {"t", r[6]},
                       {"n", r[7].empty() ? "0" : r[7]},
                       {"ges", r[8].empty() ? "0" : r[8]}});
  }
  executor_.Execute(DB, "delete from PRBRASSEN where PRB_PRID = :p", by_old);
  // The catalogue rows are found by name, not number, so old_name must be spelled as it is stored
  // there.
  executor_.Execute(DB, "update AUSPOS set PR_NAME = :neu where PR_NAME = :alt", {{"neu", new_name}, {"alt", old_name}});
  transaction.Commit();

  result.ok = true;
  result.new_name = new_name;
  result.message = "der Preisrichter " + old_name + "\nwurde gelöscht und durch\nden Preisrichter " + new_name + " ersetzt";
  return result;
}

}  // namespace kw
