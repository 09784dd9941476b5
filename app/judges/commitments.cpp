/*
 * Keeps a judge's commitment as a row in one of two tables, chosen by the kind, and supplies the
 * file paths and the proposed text for the letter. Has, Save and Remove form the key alike:
 * PreCommitmentId's text for a pre-commitment, the plain number otherwise. A change to the key has
 * to be made in all three.
 */
#include "app/judges/commitments.h"

#include "app/core/schema_upgrade.h"
#include "app/judges/judge_keys.h"
#include "platform/rtl/paths.h"

namespace kw {

// Only whether a row comes back matters, so one is enough. Judge 42 is looked up as "0000042" in
// PVV_ID but as "42" in PRO_PRID.
bool TCommitmentStore::Has(TCommitmentKind kind, int judge) const {
  const std::string select = kind == TCommitmentKind::kPre
                                 ? "select TOP 1 PVV_PRID from PRVORVERPFLICHTET where PVV_ID = :id"
                                 : "select TOP 1 PRO_PRID from PROHNEAUFTRAG where PRO_PRID = :id";
  const std::string id = kind == TCommitmentKind::kPre ? PreCommitmentId(judge) : std::to_string(judge);
  return !executor_.Query(kAliasShow, select, {{"id", id}}).empty();
}

// The name is copied into the row on insert, so a later change of the judge's name does not reach
// it through Save.
void TCommitmentStore::Save(TCommitmentKind kind, const TJudge& judge) {
  TTransactionGuard transaction(executor_, kAliasShow);
  // The check runs inside the transaction, together with the insert that depends on it.
  if (!Has(kind, judge.id)) {
    if (kind == TCommitmentKind::kPre)
      executor_.Execute(kAliasShow,
                        "insert into PRVORVERPFLICHTET (PVV_ID, PVV_PRID, PVV_SOVID, PVV_NAME, PVV_VORNAME,\n"
                        "  PVV_VEREINNAME, PVV_PRIMAERRASSE, PVV_STATUS) values (:id, :p, 0, :n, :v, '', '', '')",
                        {{"id", PreCommitmentId(judge.id)}, {"p", std::to_string(judge.id)}, {"n", judge.surname},
                         {"v", judge.first_name}});
    else
      executor_.Execute(kAliasShow,
                        "insert into PROHNEAUFTRAG (PRO_PRID, PRO_NAME, PRO_VORNAME, PRO_NUMMERN, PRO_FUNKTION)\n"
                        "values (:p, :n, :v, 0, '')",
                        {{"p", std::to_string(judge.id)}, {"n", judge.surname}, {"v", judge.first_name}});
  }
  // Reached also when nothing was inserted. An exception from Execute skips it, and the guard ends
  // without a commit.
  transaction.Commit();
}

// Touches only the table of the given kind; a judge without a row there is no error.
void TCommitmentStore::Remove(TCommitmentKind kind, int judge) {
  TTransactionGuard transaction(executor_, kAliasShow);
  if (kind == TCommitmentKind::kPre)
    executor_.Execute(kAliasShow, "delete from PRVORVERPFLICHTET where PVV_ID = :id", {{"id", PreCommitmentId(judge)}});
  else
    executor_.Execute(kAliasShow, "delete from PROHNEAUFTRAG where PRO_PRID = :id", {{"id", std::to_string(judge)}});
  transaction.Commit();
}

std::string TCommitmentStore::AlreadyMessage(TCommitmentKind kind) {
  return kind == TCommitmentKind::kPre ? "ist bereits vor-verpflichtet" : "ist bereits end-verpflichtet";
}

std::string CommitmentLetterPath() { return rtl::MapPath("C:\\ZRW\\Veradirad\\Vorlagen\\TBVVpfl1.txt"); }
std::string SignaturePath() { return rtl::MapPath("C:\\ZRW\\Veradirad\\Vorlagen\\Unterschrift.JPG"); }

// The parts in angle brackets are for the user to replace; nothing here fills them in.
std::string CommitmentLetterProposal() {
  return "diesen Textvorschlag bitte auf Ihre Ausstellung anpassen.\n"
         "danke für die Zusage einen Bewertungsauftrag für unsere <Name der Ausstellung> \n"
         "zu übernehmen.\n"
         "Richttag ist <Datum des Bewertungstages>\n"
         "Wir führen unsere Ausstellung in der Ausstellungshalle in <Ort> durch.\n"
         "\n"
         "Vor der Schau informieren wir noch mal über den Bewertungsauftrag und evtl. \n"
         "Besonderheiten.\n"
         "\n"
         "Mit freundlichen Grüßen\n"
         "\n"
         "<die AL>";
}

}  // namespace kw
