// TShowSetupStore: the reads and writes of the show's set-up tables: fees and control data
// (KONDA1), the general show data (KONDA4) with the organiser's lines of the address file
// (AUSSTELLUNG), the departments (ABTEILUNG), the preferred breeds (KONDA3) and the prize table
// (KONDA2).
//
// Every write runs in one transaction of its connection and is rolled back whole when any of its
// statements fails; the engine's error then reaches the caller, which shows it. Values reach SQL
// only as parameters. Amounts travel as numbers and are written in the dialect's German notation.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/setup/setup_rules.h"

namespace kw {

// One row of a single-row table, by column name; every value as text.
using TColumnValues = std::map<std::string, std::string>;

struct TPreferredBreed {
  std::string group;
  std::string breed;
  std::string name;
};

class TShowSetupStore {
 public:
  explicit TShowSetupStore(TSqlExecutor& executor) : executor_(executor) {}

  // The columns of KONDA1 that the fee window reads and writes (every one but the maker flag
  // and AUSNR_AUTOM), amounts first.
  static const std::vector<std::string>& FeeAmountColumns();
  static const std::vector<std::string>& FeeNameColumns();
  // KONDA1's first row (columns as above plus KAEUFERNR and KATALOGISIERT); empty values when
  // the table is empty.
  TColumnValues ReadFees();
  // Writes the fee row: amounts as numbers, names, buyer number and flag as given.
  void SaveFees(const std::map<std::string, double>& amounts, const TColumnValues& texts);

  // KONDA4's first row: the columns the general show data window shows.
  static const std::vector<std::string>& ShowDataColumns();
  TColumnValues ReadShowData();
  void SaveShowData(const TColumnValues& values);
  // The organiser's lines of the address file: AUS_ABSENDER and AUS_REKLTEXT1 to 5, first row.
  static const std::vector<std::string>& SenderColumns();
  TColumnValues ReadSenderLines();
  void SaveSenderLines(const TColumnValues& values);
  // The show's name as the main window reads it.
  std::string ShowName();

  // The nine lines in ZEILE order.
  std::array<TDepartment, 9> ReadDepartments();
  // Writes all nine lines or none.
  void SaveDepartments(const std::array<TDepartment, 9>& lines);
  // The departments in use: number above "0", distinct by number and name, ordered by number.
  std::vector<TDepartment> DepartmentsInUse();

  // KONDA3, ordered by the breed's name.
  std::vector<TPreferredBreed> PreferredBreeds();
  // Adds the breed unless it is there; true when a row was added.
  bool AddPreferredBreed(const TPreferredBreed& breed);
  void DeletePreferredBreed(const std::string& group, const std::string& breed);

  TPrizeTable ReadPrizeTable();
  // Stores "E" and "Z" as the first two names and clears the older prize-in-kind fields.
  void SavePrizeTable(const TPrizeTable& table);

 private:
  TColumnValues ReadFirstRow(const std::string& alias, const std::string& table, const std::vector<std::string>& columns);
  // Updates the table's row, or inserts one into an empty table; `values` are parameters, those
  // of the `numbers` columns in SqlNumber notation.
  void WriteFirstRow(const std::string& alias, const std::string& table, const TColumnValues& values,
                     const std::set<std::string>& numbers = {});

  TSqlExecutor& executor_;
};

}  // namespace kw
