/*
 * Reads the committed judges from the show's data and keeps the mail table EMPFAENGER down to one
 * recipient, replaced as a whole for each judge.
 */
#include "app/judges/mailing_list.h"

#include "app/core/aliases.h"
#include "platform/rtl/convert.h"

namespace kw {

bool TJudgeMailingList::Available() { return executor_.Probe(kAliasMail, "select * from EMPFAENGER"); }

void TJudgeMailingList::Clear() { executor_.Execute(kAliasMail, "delete from EMPFAENGER"); }

std::vector<TMailJudge> TJudgeMailingList::CommittedJudges() {
  std::vector<TMailJudge> judges;
  // An id that is not a number becomes 0, and the row stays in the list.
  for (const TSqlRow& row : executor_.Query(kAliasShow, "select PRV_PRID, PRV_NAME from PRVERPFLICHTET order by prv_name"))
    judges.push_back({rtl::StrToIntDef(row[0], 0), row[1]});
  return judges;
}

void TJudgeMailingList::AddressTo(int id, const TJudge& judge) {
  TTransactionGuard transaction(executor_, kAliasMail);
  // Runs on the alias of the guard above, so the deletion belongs to the same transaction as the
  // insert.
  Clear();
  executor_.Execute(kAliasMail,
                    "insert into EMPFAENGER (EML_ID, EML_ANREDE, EML_TITEL, EML_NAME, EML_VORNAME, EML_STRASSE,"
                    " EML_PLZ, EML_ORT, EML_EMAIL) values (:i, :a, :t, :n, :v, :s, :p, :o, :e)",
                    {{"i", std::to_string(id)}, {"a", judge.salutation}, {"t", judge.title}, {"n", judge.surname},
                     {"v", judge.first_name}, {"s", judge.street}, {"p", judge.postcode}, {"o", judge.town},
                     {"e", judge.email}});
  // An exception before this point skips the commit.
  transaction.Commit();
}

}  // namespace kw
