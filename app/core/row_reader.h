// Reading the rows that TSqlExecutor::Query gives: fixed-width texts come back with their trailing
// blanks, numbers in the German form; an empty (NULL) or unreadable number reads as 0.
//
// A select of one or two columns reads its cells by position (cells::Text(row, 0)). A select of
// many columns names them once in a TColumnList, builds its text from that list and reads each
// cell by name, so a column added to or moved within the list cannot shift the others:
//
//   constexpr TColumnList kColumns("NAME, VORNAME, ORT");
//   for (const TSqlRow& r : executor.Query(kAliasAddresses, kColumns.Select("ADRESSE"))) {
//     const TRowReader row(kColumns, r);
//     ... row.Text("ORT") ...
//   }
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/core/sql_executor.h"

namespace kw {

namespace cells {

// The cell without its trailing blanks.
std::string Text(const TSqlRow& row, std::size_t i);
int Int(const TSqlRow& row, std::size_t i);
float Float(const TSqlRow& row, std::size_t i);

}  // namespace cells

// The columns of a select, written as in its text ("NAME, VORNAME, ORT").
class TColumnList {
 public:
  constexpr explicit TColumnList(std::string_view columns) : columns_(columns) {}

  std::string_view Columns() const { return columns_; }
  // "select <columns> from <rest>": the rest is the table and whatever follows it.
  std::string Select(std::string_view rest) const;
  // The position of a column in the list; a name that is not listed is a fault of the caller
  // and raises std::logic_error.
  std::size_t Index(std::string_view column) const;

 private:
  std::string_view columns_;
};

// One row of a select built from a TColumnList, read by column name.
class TRowReader {
 public:
  TRowReader(const TColumnList& columns, const TSqlRow& row) : columns_(columns), row_(row) {}

  // The cell as stored, trailing blanks included.
  const std::string& Raw(std::string_view column) const { return row_.at(columns_.Index(column)); }
  std::string Text(std::string_view column) const { return cells::Text(row_, columns_.Index(column)); }
  int Int(std::string_view column) const { return cells::Int(row_, columns_.Index(column)); }
  float Float(std::string_view column) const { return cells::Float(row_, columns_.Index(column)); }

 private:
  const TColumnList& columns_;
  const TSqlRow& row_;
};

}  // namespace kw
