/*
 * Reads and writes the set-up tables through the executor, each call naming the database alias it
 * works on. Fees, show data, prize table and sender lines are treated as tables of one row and go
 * through ReadFirstRow and WriteFirstRow, with the column lists deciding what is read. Departments
 * and preferred breeds have several rows and use SQL of their own. Each write runs in a
 * transaction that ends with Commit. Values travel as text, and numbers pass through NumberOf and
 * SqlNumber at the edges.
 */
#include "app/setup/setup_store.h"

#include <functional>
#include <set>

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"

namespace kw {
namespace {

// Counting starts at 1 without leading zeros: "DIVK", 10 and "_DM" give DIVK1_DM to DIVK10_DM.
std::vector<std::string> Numbered(const std::string& prefix, int count, const std::string& suffix = "") {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back(prefix + std::to_string(i) + suffix);
  return names;
}

// The separator goes in front of every part but the first, so the SQL lists have no trailing
// comma. The function passed in shapes each column, for example into "BIC = :BIC" for an update.
std::string Joined(const std::vector<std::string>& columns, const std::string& separator,
                   const std::function<std::string(const std::string&)>& each) {
  std::string text;
  for (const std::string& c : columns) text += (text.empty() ? "" : separator) + each(c);
  return text;
}

}  // namespace

// Built on the first call and kept, so the reference stays valid. The names go into the SQL text
// as they stand and must match the columns of KONDA1. ReadFees uses this list for its query.
const std::vector<std::string>& TShowSetupStore::FeeAmountColumns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> c = {"KAEFIG_DM",     "VOLIERE_DM",      "STAMM_DM",       "ZIERGEF_DM", "EIER_DM",
                                  "NEUZUCHT_DM",   "UNKOSTEN_DM",     "KATALOG_DM",     "JUG_KAEFIG_DM",
                                  "JUG_UNKOSTEN_DM", "JUG_KATALOG_DM", "DEUTSCHM_DM",   "LANDM_DM",   "JUGM_DM"};
    for (const std::string& d : Numbered("DIVK", 10, "_DM")) c.push_back(d);
    c.push_back("PROV_TVK");
    return c;
  }();
  return columns;
}

const std::vector<std::string>& TShowSetupStore::FeeNameColumns() {
  static const std::vector<std::string> columns = Numbered("DIVK", 10, "_TEXT");
  return columns;
}

// The constant list is copied because the name columns and the two control columns are appended to
// it. Amounts come back as text too.
TColumnValues TShowSetupStore::ReadFees() {
  std::vector<std::string> columns = FeeAmountColumns();
  for (const std::string& c : FeeNameColumns()) columns.push_back(c);
  columns.push_back("KAEUFERNR");
  columns.push_back("KATALOGISIERT");
  return ReadFirstRow(kAliasShow, "KONDA1", columns);
}

// The texts are laid down first, so an amount given for the same column replaces the text. Only
// the columns handed in are written; an update leaves the others as they are.
void TShowSetupStore::SaveFees(const std::map<std::string, double>& amounts, const TColumnValues& texts) {
  TColumnValues values = texts;
  std::set<std::string> numbers;
  for (const auto& [column, amount] : amounts) {
    values[column] = SqlNumber(amount);
    // Marks the column as a number, so that WriteFirstRow casts it when it has to insert the row.
    numbers.insert(column);
  }
  WriteFirstRow(kAliasShow, "KONDA1", values, numbers);
}

// The same list serves every read of the show data, so a column added here is read as well, while
// SaveShowData writes whatever columns its caller passes.
const std::vector<std::string>& TShowSetupStore::ShowDataColumns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> c = {"AUSSTELLUNG", "VERANSTALER",  "ZEITRAUM",         "AUSSTELLUNGSORT", "BEWKARTENTEXT",
                                  "IBAN",        "BIC",          "GLAEUBID",         "AUFTRAGGEBER",    "VERWENDUNGSZWECK",
                                  "ABSENDER"};
    for (const std::string& t : Numbered("REKLTEXT", 5)) c.push_back(t);
    for (const std::string& t : Numbered("TEXT", 10)) c.push_back(t);
    return c;
  }();
  return columns;
}

TColumnValues TShowSetupStore::ReadShowData() { return ReadFirstRow(kAliasShow, "KONDA4", ShowDataColumns()); }

void TShowSetupStore::SaveShowData(const TColumnValues& values) { WriteFirstRow(kAliasShow, "KONDA4", values); }

// These columns belong to the table AUSSTELLUNG under the address alias, not to the column of that
// name in KONDA4.
const std::vector<std::string>& TShowSetupStore::SenderColumns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> c = {"AUS_ABSENDER"};
    for (const std::string& t : Numbered("AUS_REKLTEXT", 5)) c.push_back(t);
    return c;
  }();
  return columns;
}

TColumnValues TShowSetupStore::ReadSenderLines() { return ReadFirstRow(kAliasAddresses, "AUSSTELLUNG", SenderColumns()); }

// Runs a transaction of its own under kAliasAddresses, apart from the one SaveShowData runs under
// kAliasShow.
void TShowSetupStore::SaveSenderLines(const TColumnValues& values) {
  WriteFirstRow(kAliasAddresses, "AUSSTELLUNG", values);
}

// Gives an empty text when KONDA4 has no row yet.
std::string TShowSetupStore::ShowName() { return ReadFirstRow(kAliasShow, "KONDA4", {"AUSSTELLUNG"})["AUSSTELLUNG"]; }

std::array<TDepartment, 9> TShowSetupStore::ReadDepartments() {
  std::array<TDepartment, 9> lines;
  for (const TSqlRow& row : executor_.Query(kAliasShow, "select ZEILE, ABTNR, TEXT from ABTEILUNG order by ZEILE")) {
    const int line = cells::Int(row, 0);
    if (line >= 1 && line <= 9) lines[line - 1] = {cells::Text(row, 1), cells::Text(row, 2)};
  }
  return lines;
}

void TShowSetupStore::SaveDepartments(const std::array<TDepartment, 9>& lines) {
  TTransactionGuard transaction(executor_, kAliasShow);
  for (std::size_t i = 0; i < lines.size(); ++i)
    executor_.Execute(kAliasShow, "update ABTEILUNG set TEXT = :t, ABTNR = :n where ZEILE = :z",
                      {{"t", lines[i].name}, {"n", lines[i].number}, {"z", std::to_string(i + 1)}});
  transaction.Commit();
}

// Lines numbered "0" are left out. Distinct applies to number and text together, so one number
// stored with two texts gives two entries.
std::vector<TDepartment> TShowSetupStore::DepartmentsInUse() {
  std::vector<TDepartment> departments;
  for (const TSqlRow& row : executor_.Query(
           kAliasShow, "select distinct ABTNR, TEXT from ABTEILUNG where ABTNR > '0' order by ABTNR, TEXT"))
    departments.push_back({cells::Text(row, 0), cells::Text(row, 1)});
  return departments;
}

std::vector<TPreferredBreed> TShowSetupStore::PreferredBreeds() {
  std::vector<TPreferredBreed> breeds;
  for (const TSqlRow& row :
       executor_.Query(kAliasShow, "select K3GRUPPE, K3RASSE, K3RASSETEXT from KONDA3 order by K3RASSETEXT"))
    breeds.push_back({cells::Text(row, 0), cells::Text(row, 1), cells::Text(row, 2)});
  return breeds;
}

// Group and breed together identify an entry. If the pair is already there, the answer is false
// and the stored name stays, even when the new one differs.
bool TShowSetupStore::AddPreferredBreed(const TPreferredBreed& breed) {
  // Opened before the lookup so that check and insert belong to the same transaction.
  TTransactionGuard transaction(executor_, kAliasShow);
  const TSqlParams keys = {{"g", breed.group}, {"r", breed.breed}};
  if (!executor_.Query(kAliasShow, "select K3GRUPPE from KONDA3 where K3GRUPPE = :g and K3RASSE = :r", keys).empty())
    return false;
  executor_.Execute(kAliasShow, "insert into KONDA3 (K3GRUPPE, K3RASSE, K3RASSETEXT) values (:g, :r, :t)",
                    {{"g", breed.group}, {"r", breed.breed}, {"t", breed.name}});
  transaction.Commit();
  return true;
}

// Deleting a pair that is not in the table changes nothing.
void TShowSetupStore::DeletePreferredBreed(const std::string& group, const std::string& breed) {
  TTransactionGuard transaction(executor_, kAliasShow);
  executor_.Execute(kAliasShow, "delete from KONDA3 where K3GRUPPE = :g and K3RASSE = :r", {{"g", group}, {"r", breed}});
  transaction.Commit();
}

// Entry i of the table comes from BEZ and WERT with the number i + 1, so index 0 is BEZ1 and
// WERT1. Without a row, every name is empty and every value 0, because NumberOf reads an empty
// text as 0.
TPrizeTable TShowSetupStore::ReadPrizeTable() {
  std::vector<std::string> columns = Numbered("BEZ", 20);
  for (const std::string& w : Numbered("WERT", 20)) columns.push_back(w);
  TColumnValues row = ReadFirstRow(kAliasShow, "KONDA2", columns);
  TPrizeTable table;
  for (int i = 0; i < 20; ++i) {
    table.names[i] = row["BEZ" + std::to_string(i + 1)];
    table.values[i] = NumberOf(row["WERT" + std::to_string(i + 1)]);
  }
  return table;
}

void TShowSetupStore::SavePrizeTable(const TPrizeTable& table) {
  TColumnValues values;
  std::set<std::string> numbers;
  for (int i = 0; i < 20; ++i) {
    values["BEZ" + std::to_string(i + 1)] = table.names[i];
    values["WERT" + std::to_string(i + 1)] = SqlNumber(table.values[i]);
    numbers.insert("WERT" + std::to_string(i + 1));
  }
  // Set after the loop on purpose: the first two names are fixed and replace whatever the table
  // holds there, while their values are saved as given.
  values["BEZ1"] = "E";
  values["BEZ2"] = "Z";
  // These three columns are reset at every save and are not part of what ReadPrizeTable returns.
  values["SACHPRNR_VON"] = "0";
  values["SACHPRNR_BIS"] = "0";
  values["SACHESTATTE"] = "";
  WriteFirstRow(kAliasShow, "KONDA2", values, numbers);
}

// The cells are matched to the names by position, so the query must list the columns in the order
// of the vector.
TColumnValues TShowSetupStore::ReadFirstRow(const std::string& alias, const std::string& table,
                                            const std::vector<std::string>& columns) {
  const auto rows = executor_.Query(
      alias, "select " + Joined(columns, ", ", [](const std::string& c) { return c; }) + " from " + table);
  TColumnValues values;
  // Every requested column gets an entry, empty if the table has no row, so callers can look up
  // each name without checking first.
  for (std::size_t i = 0; i < columns.size(); ++i) values[columns[i]] = rows.empty() ? "" : cells::Text(rows.front(), i);
  return values;
}

// Updates the row or inserts it if the table is empty. The update has no where clause and would
// change every row, which fits only tables of one row. At least one column must be given, or the
// SQL would have an empty list.
void TShowSetupStore::WriteFirstRow(const std::string& alias, const std::string& table, const TColumnValues& values,
                                    const std::set<std::string>& numbers) {
  std::vector<std::string> columns;
  TSqlParams params;
  for (const auto& [column, value] : values) {
    columns.push_back(column);
    // Each parameter bears the name of its column, which is how the placeholders built below find
    // their values. Only values are bound; table and column names become part of the statement.
    params.emplace_back(column, value);
  }
  // Starts before the count, so the choice between insert and update and the write itself share
  // one transaction.
  TTransactionGuard transaction(executor_, alias);
  // The tables hold one row; an empty one gets it now.
  if (executor_.Query(alias, "select count(*) from " + table).front().at(0) == "0")
    executor_.Execute(alias,
                      "insert into " + table + " (" + Joined(columns, ", ", [](const std::string& c) { return c; }) +
                          ") values (" +
                          Joined(columns, ", ",
                                 [&](const std::string& c) {
                                   // An inserted number goes through the cast that reads a decimal point.
                                   return numbers.count(c) ? "cast(:" + c + " as float)" : ":" + c;
                                 }) +
                          ")",
                      params);
  else
    executor_.Execute(
        alias, "update " + table + " set " + Joined(columns, ", ", [](const std::string& c) { return c + " = :" + c; }),
        params);
  transaction.Commit();
}

}  // namespace kw
