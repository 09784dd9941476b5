/*
 * Reads and writes the judges' register through SQL built from one column list and a parallel list
 * of member pointers, so that select, update and insert share the same order. Reading turns a row
 * into a TJudge by position; saving binds the members as numbered parameters. Deleting first asks
 * the show's tables whether they still refer to the judge, and both writes take effect only with
 * the commit at their end.
 */
#include "app/judges/judge_register.h"

#include <string>

#include "app/judges/judge_keys.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"

namespace kw {
namespace {

// The text columns in the order of TJudge's members; PRR_ID and PRR_LVNR come first in selects.
constexpr const char* kTextColumns[] = {"PRR_ANREDE", "PRR_TITEL", "PRR_NAME",     "PRR_VORNAME", "PRR_STRASSE",
                                        "PRR_PLZ",    "PRR_ORT",   "PRR_LAND",     "PRR_PV",      "PRR_TELEFON",
                                        "PRR_FAX",    "PRR_HANDY", "PRR_EMAIL",    "PRR_HTTPWWW", "PRR_BANKNAME",
                                        "PRR_IBAN",   "PRR_BIC",   "PRR_GRUPPEN",  "PRR_SR"};

// Must match kTextColumns entry by entry: the two are joined by index alone, so a new column needs
// its place in both, or values land in the wrong fields. The pointers lead into `j` and are valid
// only as long as it lives.
std::vector<std::string*> TextMembers(TJudge& j) {
  return {&j.salutation, &j.title, &j.surname, &j.first_name, &j.street, &j.postcode, &j.town,
          &j.country,    &j.association, &j.telephone, &j.fax, &j.mobile, &j.email, &j.homepage,
          &j.bank,       &j.iban,  &j.bic,     &j.groups,     &j.special_judge};
}

std::string SelectList() {
  std::string list = "PRR_ID, PRR_LVNR";
  for (const char* c : kTextColumns) list += std::string(", ") + c;
  return list;
}

TJudge FromRow(const TSqlRow& row) {
  TJudge j;
  j.id = rtl::StrToIntDef(row[0], 0);
  j.association_number = rtl::StrToIntDef(row[1], 0);
  std::vector<std::string*> members = TextMembers(j);
  // The offset skips PRR_ID and PRR_LVNR, which SelectList puts in front: the surname, member 2,
  // comes from row[4].
  for (std::size_t i = 0; i < members.size(); ++i) *members[i] = row[i + 2];
  return j;
}

}  // namespace

std::string TJudge::ShowName() const { return JudgeShowName(surname, first_name); }

const std::vector<std::string>& JudgeAssociations() {
  static const std::vector<std::string> list = {
      "keiner PV zugeordnet", "Baden",        "Bayern",          "Berlin & Brandenburg",  "Bremen",
      "Hamburg",              "Hannover",     "Hessen-Nassau",   "Kurhessen",             "Mecklenburg-Vorpommern",
      "Rheinland",            "Rheinland-Pfalz", "Saar",         "Sachsen",               "Sachsen-Anhalt",
      "Schleswig-Holstein",   "Thüringen",    "Weser-Ems",       "Westfalen-Lippe",       "Württemberg-Hohenzollern"};
  return list;
}

std::optional<TJudge> TJudgeRegister::Find(int id) const {
  // The statement is kept in a mutable member, which is why a const look-up can prepare it; later
  // calls only bind another number.
  if (!find_) find_ = executor_.Prepare(kAliasJudges, "select " + SelectList() + " from PREISRICHTER where PRR_ID = :prid");
  const auto rows = find_->Query({{"prid", std::to_string(id)}});
  if (rows.empty()) return std::nullopt;
  return FromRow(rows.front());
}

std::vector<TJudge> TJudgeRegister::Search(const std::string& part) const {
  // POSITION takes the text literally: a typed "%" or "_" matches only itself.
  const auto rows = executor_.Query(kAliasJudges,
                                    "select " + SelectList() +
                                        " from PREISRICHTER where POSITION(:pasuch IN PRR_NAME) > 0"
                                        " order by PRR_NAME, PRR_VORNAME",
                                    {{"pasuch", part}});
  std::vector<TJudge> found;
  for (const TSqlRow& row : rows) found.push_back(FromRow(row));
  return found;
}

// The number is determined inside the same transaction that stores the row. If a statement throws,
// the commit is not reached.
int TJudgeRegister::Save(const TJudge& judge) {
  TTransactionGuard transaction(executor_, kAliasJudges);
  int id = judge.id;
  bool exists = false;
  if (id == 0) {
    const auto max = executor_.Query(kAliasJudges, "select MAX(PRR_ID) as PRNR from PREISRICHTER");
    // With 41 as the highest number the new judge gets 42; an empty table has no readable maximum,
    // counts as 0 and gives 1.
    id = (max.empty() ? 0 : rtl::StrToIntDef(max.front()[0], 0)) + 1;
  } else {
    // A number other than 0 does not prove that the row exists; if it is missing, the judge is
    // inserted under just that number.
    exists = !executor_.Query(kAliasJudges, "select PRR_ID from PREISRICHTER where PRR_ID = :prid",
                              {{"prid", std::to_string(id)}})
                  .empty();
  }
  // TextMembers needs an object it may point into for writing, so it works on a copy of the const
  // argument.
  TJudge copy = judge;
  std::vector<std::string*> members = TextMembers(copy);
  TSqlParams params{{"prid", std::to_string(id)}};
  std::string sql;
  if (exists) {
    sql = "update PREISRICHTER set ";
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Builds "PRR_ANREDE = :p0, PRR_TITEL = :p1" and so on. PRR_LVNR is left out, so an update
      // does not touch the stored association number.
      sql += std::string(i ? ", " : "") + kTextColumns[i] + " = :p" + std::to_string(i);
    }
    sql += " where PRR_ID = :prid";
  } else {
    std::string columns = "PRR_ID, PRR_LVNR", values = ":prid, 0";
    for (std::size_t i = 0; i < members.size(); ++i) {
      columns += std::string(", ") + kTextColumns[i];
      values += ", :p" + std::to_string(i);
    }
    sql = "insert into PREISRICHTER (" + columns + ") values (" + values + ")";
  }
  // The parameter names carry the same index as the column in the statement, which fits both the
  // update and the insert.
  for (std::size_t i = 0; i < members.size(); ++i) params.push_back({"p" + std::to_string(i), *members[i]});
  executor_.Execute(kAliasJudges, sql, params);
  transaction.Commit();
  return id;
}

// Cage ranges count by the judge's number, and by his show name only where the range has no number
// or 0. One row per table is enough, as just the existence matters.
std::vector<std::string> TJudgeRegister::References(int id) const {
  const std::optional<TJudge> judge = Find(id);
  const struct {
    const char* table;
    const char* select;
    const char* what;
  } uses[] = {
      {"PREINT", "select TOP 1 KAEFIG_VON from PREINT where PRID = :prid or ((PRID is null or PRID = 0) and "
                 "PREINT_NAME = :prname)", "Einteilung der Preisrichter"},
      {"PRVERPFLICHTET", "select TOP 1 PRV_PRID from PRVERPFLICHTET where PRV_PRID = :prid", "PR-Zusage"},
      {"PRPREISE", "select TOP 1 PRP_ID from PRPREISE where PRP_PRID = :prid", "Preise je PR"}};
  std::vector<std::string> found;
  for (const auto& use : uses) {
    // A show that never had the table holds nothing of him.
    if (!executor_.Columns(kAliasShow, use.table)) continue;
    TSqlParams params = {{"prid", std::to_string(id)}};
    // Only the PREINT select contains :prname, so the other two are not given it.
    if (std::string(use.table) == "PREINT") params.push_back({"prname", judge ? judge->ShowName() : std::string()});
    if (!executor_.Query(kAliasShow, use.select, params).empty()) found.push_back(use.what);
  }
  return found;
}

bool TJudgeRegister::Remove(int id) {
  // 0 marks a judge not yet stored, as in Save, and is turned away before anything is looked up.
  if (id == 0 || !Find(id)) return false;
  // Checked before the transaction opens, so a refusal has nothing to undo. The text ends, for
  // example, in "PR-Zusage, Preise je PR".
  if (const std::vector<std::string> uses = References(id); !uses.empty()) {
    std::string listed;
    for (const std::string& use : uses) listed += (listed.empty() ? "" : ", ") + use;
    throw rtl::Exception("er ist in dieser Ausstellung noch eingetragen: " + listed);
  }
  TTransactionGuard transaction(executor_, kAliasJudges);
  executor_.Execute(kAliasJudges, "delete from PREISRICHTER where PRR_ID = :prid", {{"prid", std::to_string(id)}});
  transaction.Commit();
  return true;
}

}  // namespace kw
