// The rows of a statement's result as the SQL test files write them (sql_test_file.h).
#pragma once

#include <string>
#include <vector>

#include "engine/sql/algebra_seams.h"
#include "engine/sql/sql_test_file.h"

namespace krb::sqltest {

// Every row from the current one on, each value formatted by FormatSQLTestValue; `columns`
// gets the number of result columns (0 without a result).
inline std::vector<std::vector<std::string>> ReadSQLTestRows(TKRBAODataSet* result, int& columns) {
  std::vector<std::vector<std::string>> rows;
  columns = result != nullptr ? result->FieldCount() : 0;
  if (result == nullptr) return rows;
  TKRBVariant value;
  for (; !result->Eof(); result->Next()) {
    std::vector<std::string> row;
    for (int i = 0; i < columns; ++i) {
      result->GetFieldValue(value, i);
      row.push_back(FormatSQLTestValue(value));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace krb::sqltest
