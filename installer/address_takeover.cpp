/*
 * Reads ADRESSE of the show file whole, then writes it row by row through one prepared insert into
 * the address book. The select list, the insert columns and the placeholders are built in step
 * from one array, and each row's parameters are bound by those same names. The inserts run under a
 * transaction guard whose Commit is reached only after the last row, so an error thrown on the way
 * skips it.
 */
#include "installer/address_takeover.h"

#include <algorithm>

#include "app/core/schema_upgrade.h"
#include "app/core/sql_executor.h"

namespace kl {
namespace {

// The order fixes the row positions: ID is 0 and entry i is i + 1, so NAME must stay first,
// because on_name is given position 1.
constexpr const char* kTextColumns[] = {"NAME",   "STRASSE", "PLZ",      "ORT",    "LAND",       "TELEFON",
                                        "FAX",    "EMAIL",   "BANKNAME", "BLZ",    "KONTONR",    "REGVETNR",
                                        "VEREIN", "VEREIN_VST", "KREIS", "KREIS_VST"};

bool Has(const std::vector<kw::TColumnInfo>& columns, const std::string& name) {
  return std::any_of(columns.begin(), columns.end(), [&](const kw::TColumnInfo& c) { return c.name == name; });
}

}  // namespace

std::optional<int> AdressenUebernehmen(kw::TSqlExecutor& executor, const std::function<void(const std::string&)>& on_name) {
  // A missing table gives nothing, an empty one gives 0.
  if (!executor.Columns(kw::kAliasShow, "ADRESSE")) return std::nullopt;
  std::string select = "select ID";
  std::string columns = "ID";
  std::string values = ":ID";
  for (const char* c : kTextColumns) {
    select += std::string(", ") + c;
    columns += std::string(", ") + c;
    values += std::string(", :") + c;
  }
  const auto rows = executor.Query(kw::kAliasShow, select + " from ADRESSE");

  // An insert that names a column the table lacks would fail, so BIC and IBAN join only when
  // found.
  const auto target = executor.Columns(kw::kAliasAddresses, "ADRESSE");
  std::vector<std::string> empty_columns;
  for (const char* c : {"BIC", "IBAN"})
    if (target && Has(*target, c)) {
      empty_columns.push_back(c);
      columns += std::string(", ") + c;
      values += std::string(", :") + c;
    }
  const std::string insert = "insert into ADRESSE (" + columns + ") values (" + values + ")";

  kw::TTransactionGuard transaction(executor, kw::kAliasAddresses);
  const auto write = executor.Prepare(kw::kAliasAddresses, insert);
  for (const kw::TSqlRow& row : rows) {
    kw::TSqlParams params{{"ID", row.at(0)}};
    for (std::size_t i = 0; i < std::size(kTextColumns); ++i) params.emplace_back(kTextColumns[i], row.at(i + 1));
    for (const std::string& c : empty_columns) params.emplace_back(c, "");
    if (on_name) on_name(row.at(1));
    write->Execute(params);
  }
  transaction.Commit();
  return static_cast<int>(rows.size());
}

}  // namespace kl
