/*
 * Heading rows are read and written by the full four-part key, so the same statements serve a
 * department's own row and a breed's. A write opens a transaction guard, does its reads and
 * statements, and commits last; an exception on the way skips the commit, so the guard rolls back
 * and the caller gets the error.
 */
#include "app/catalogue/heading_store.h"

#include "app/core/schema_upgrade.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

constexpr const char* kKey = "KUABT = :a and KUGRUPPE = :g and KURASSE = :r and KUFARBE = :f";
constexpr const char* kInsert =
    "insert into KATUEBSCHR (KUABT, KUGRUPPE, KURASSE, KUFARBE, KUTEXT, KUNPC) values (:a, :g, :r, :f, :t, :n)";

// The names match the placeholders in kKey and kInsert. Callers that write a heading append "t"
// and "n" to this list.
TSqlParams KeyParams(const THeadingKey& key) {
  return {{"a", key.abt}, {"g", key.gruppe}, {"r", key.rasse}, {"f", key.farbe}};
}

}  // namespace

void TCatalogueHeadingStore::AddMissingDepartments() {
  const std::vector<TSqlRow> departments = executor_.Query(
      kAliasShow,
      "select distinct ABTNR, TEXT from AUSPOS join ABTEILUNG on (ABTEILUNG.ABTNR = AUSPOS.KEY2_ABT) order by ABTNR");
  TTransactionGuard transaction(executor_, kAliasShow);
  for (const TSqlRow& department : departments) {
    const THeadingKey key{rtl::TrimRight(department.at(0))};
    // Checking inside the loop and the transaction also covers a department listed twice with
    // different TEXT values: the second pass finds the row the first one inserted and skips it.
    if (!executor_.Query(kAliasShow, std::string("select KUNPC from KATUEBSCHR where ") + kKey, KeyParams(key)).empty())
      continue;
    TSqlParams row = KeyParams(key);
    row.push_back({"t", rtl::TrimRight(department.at(1))});
    row.push_back({"n", "C"});
    executor_.Execute(kAliasShow, kInsert, row);
  }
  transaction.Commit();
}

std::optional<THeading> TCatalogueHeadingStore::Read(const THeadingKey& key) {
  const std::vector<TSqlRow> rows =
      executor_.Query(kAliasShow, std::string("select KUTEXT, KUNPC from KATUEBSCHR where ") + kKey, KeyParams(key));
  if (rows.empty()) return std::nullopt;
  return THeading{rows[0].at(0), rows[0].at(1)};
}

void TCatalogueHeadingStore::Save(const THeadingKey& key, const std::string& text, bool new_column, bool new_page) {
  TTransactionGuard transaction(executor_, kAliasShow);
  const std::vector<TSqlRow> rows =
      executor_.Query(kAliasShow, std::string("select KUNPC from KATUEBSCHR where ") + kKey, KeyParams(key));
  // The stored break is the starting value, empty for a new row. A stored "C" stays "C" with
  // neither flag set and becomes "P" with new_page; with both flags set the result is "P", because
  // the page is tested last.
  std::string npc = rows.empty() ? std::string() : rows[0].at(0);
  if (new_column) npc = "C";
  if (new_page) npc = "P";
  TSqlParams row = KeyParams(key);
  row.push_back({"t", text});
  row.push_back({"n", npc});
  // Insert and update use the same six parameter names, so one list fits both.
  if (rows.empty())
    executor_.Execute(kAliasShow, kInsert, row);
  else
    executor_.Execute(kAliasShow, std::string("update KATUEBSCHR set KUTEXT = :t, KUNPC = :n where ") + kKey, row);
  transaction.Commit();
}

void TCatalogueHeadingStore::Remove(const THeadingKey& key) {
  TTransactionGuard transaction(executor_, kAliasShow);
  executor_.Execute(kAliasShow, std::string("delete from KATUEBSCHR where ") + kKey, KeyParams(key));
  transaction.Commit();
}

}  // namespace kw
