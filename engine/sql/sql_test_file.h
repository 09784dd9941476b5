// The SQL test-file driver: behaviour of the dialect written as text files, run against the
// engine by one GoogleTest runner (sql_script_test.cpp).
//
// Format. A file is a sequence of records; a blank line ends a record; a line starting with
// "#" is a comment (outside the expected rows). Records:
//
//   statement ok                   the SQL on the following lines runs without error
//   <sql>
//
//   statement error [what]         the SQL raises an error; [what] is optional: five digits
//   <sql>                          are the native code, any other text must be part of the
//                                  message
//
//   query <columns> [rowsort]      the SQL returns rows of <columns> values; with rowsort the
//   <sql>                          returned and the expected rows are both sorted as text
//   ----                           before they are compared
//   <row>                          one row a line, values separated by one tab
//
//   reopen                         closes the disk database and opens it again
//
//   table <name>                   a fixture table made directly through the engine (not by
//   <column> <type>[(<size>)]      SQL), one column a line, then index lines
//   index <name> <col>[;<col>...]  ("unique" and "nocase" may follow), then the rows after
//   ----                           "----" as in a query; NULL for null, dates as yyyy-mm-dd
//   <row>
//
// The files are UTF-8 (SQL, expected rows and fixture values alike).
//
// Values of a row: NULL for null, numbers with a '.' decimal point (up to 15 significant
// digits), dates as yyyy-mm-dd, times as hh:nn:ss, timestamps as both separated by a blank,
// Booleans as true/false, texts as stored.
//
// The runner runs every *.test file under the engine's SQL test folder (engine/sql/testdata/sql)
// and, when KRB_SQL_TEST_PATH names more files or folders (colon-separated), those too.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/foundation/date_routines.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/variant.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"

namespace krb::sqltest {

struct SQLTestRecord {
  enum Kind { StatementOk, StatementError, Query, Reopen, Table } RecordKind = StatementOk;
  int Line = 0;  // of the record's first line
  std::string SQL;
  int ExpectedCode = -1;
  std::string ExpectedMessagePart;
  int Columns = 0;
  bool RowSort = false;
  std::vector<std::string> Rows;  // values joined by tabs
  std::string TableName;
};

// What the records run against.
class SQLTestTarget {
 public:
  virtual ~SQLTestTarget() = default;
  virtual void Execute(const std::string& sql) = 0;
  // The rows of the text's result, each value formatted by FormatSQLTestValue; `columns` gets
  // the number of result columns.
  virtual std::vector<std::vector<std::string>> Query(const std::string& sql, int& columns) = 0;
  virtual void Reopen() = 0;
  // A table record: `record.SQL` holds its column and index lines, `record.Rows` its rows.
  virtual void CreateTable(const std::string& name, const SQLTestRecord& record) = 0;
};

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

inline bool IsBlank(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

// Raises std::runtime_error naming `file` and the line for a malformed record.
inline std::vector<SQLTestRecord> ParseSQLTestText(const std::string& text, const std::string& file) {
  const std::vector<std::string> lines = SplitLines(text);
  std::vector<SQLTestRecord> records;
  auto fail = [&](std::size_t i, const std::string& why) {
    throw std::runtime_error(file + ":" + std::to_string(i + 1) + ": " + why);
  };
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string& head = lines[i];
    if (IsBlank(head) || head[0] == '#') {
      ++i;
      continue;
    }
    SQLTestRecord record;
    record.Line = static_cast<int>(i + 1);
    std::istringstream words(head);
    std::string word, second;
    words >> word;
    if (word == "reopen") {
      record.RecordKind = SQLTestRecord::Reopen;
      records.push_back(record);
      ++i;
      continue;
    }
    if (word == "table") {
      record.RecordKind = SQLTestRecord::Table;
      if (!(words >> record.TableName)) fail(i, "table needs a name");
    } else if (word == "statement") {
      words >> second;
      if (second == "ok") {
        record.RecordKind = SQLTestRecord::StatementOk;
      } else if (second == "error") {
        record.RecordKind = SQLTestRecord::StatementError;
        std::string rest;
        std::getline(words, rest);
        rest.erase(0, rest.find_first_not_of(" \t"));
        if (rest.size() == 5 && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
          record.ExpectedCode = std::stoi(rest);
        else
          record.ExpectedMessagePart = rest;
      } else {
        fail(i, "statement must be followed by ok or error");
      }
    } else if (word == "query") {
      record.RecordKind = SQLTestRecord::Query;
      if (!(words >> record.Columns) || record.Columns < 1) fail(i, "query needs a column count");
      std::string option;
      while (words >> option) {
        if (option != "rowsort") fail(i, "unknown query option " + option);
        record.RowSort = true;
      }
    } else {
      fail(i, "unknown record '" + word + "'");
    }
    ++i;
    std::string sql;
    while (i < lines.size() && !IsBlank(lines[i]) && lines[i] != "----") {
      sql += (sql.empty() ? "" : "\n") + lines[i];
      ++i;
    }
    if (sql.empty()) fail(i, "record without SQL");
    record.SQL = sql;
    if (i < lines.size() && lines[i] == "----") {
      if (record.RecordKind != SQLTestRecord::Query && record.RecordKind != SQLTestRecord::Table)
        fail(i, "---- after a statement");
      ++i;
      while (i < lines.size() && !lines[i].empty()) record.Rows.push_back(lines[i++]);
    }
    records.push_back(std::move(record));
  }
  return records;
}

inline std::string FormatSQLTestValue(const TKRBVariant& value) {
  if (value.IsNull()) return "NULL";
  const std::uint8_t type = value.DataType();
  char buffer[64];
  if (IsIntegerBaseType(type)) return std::to_string(value.AsLargeInt());
  if (type == bftBoolean) return value.AsBoolean() ? "true" : "false";
  auto date_text = [&](std::int32_t day) {
    int y, m, d;
    rtl::DecodeDate(EngineDateToDateTime(day), y, m, d);
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
    return std::string(buffer);
  };
  auto time_text = [&](std::int32_t ms) {
    const int s = ms / 1000;
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return std::string(buffer);
  };
  if (type == bftDate) return date_text(value.AsDate());
  if (type == bftTime) return time_text(value.AsTime());
  if (type == bftDateTime) {
    const EngineTimeStamp stamp = value.AsTimeStamp();
    return date_text(stamp.Date) + " " + time_text(stamp.Time < 0 ? 0 : stamp.Time);
  }
  if (IsNumericBaseType(type)) {
    std::snprintf(buffer, sizeof buffer, "%.15g", value.AsDouble());
    return buffer;
  }
  // The files are UTF-8; the engine keeps cp1252 and UTF-16.
  if (value.IsWideText()) return rtl::Utf16ToUtf8(value.AsWideString());
  return rtl::Cp1252ToUtf8(value.AsString());
}

// The rows of a query as the files write them: values joined by tabs.
inline std::vector<std::string> JoinRows(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "\t" : "") + row[i];
    out.push_back(line);
  }
  return out;
}

// Runs the records in order; returns one text per failed record ("file:line: ...").
inline std::vector<std::string> RunSQLTestRecords(const std::vector<SQLTestRecord>& records, SQLTestTarget& target,
                                                  const std::string& file) {
  std::vector<std::string> failures;
  for (const SQLTestRecord& r : records) {
    const std::string where = file + ":" + std::to_string(r.Line) + ": ";
    try {
      switch (r.RecordKind) {
        case SQLTestRecord::Reopen:
          target.Reopen();
          break;
        case SQLTestRecord::Table:
          target.CreateTable(r.TableName, r);
          break;
        case SQLTestRecord::StatementOk:
          target.Execute(r.SQL);
          break;
        case SQLTestRecord::StatementError: {
          bool raised = false;
          try {
            target.Execute(r.SQL);
          } catch (const std::exception& e) {
            raised = true;
            const std::string message = e.what();
            const int code = [&] {
              const std::string marker = " - Native error: ";
              const auto at = message.rfind(marker);
              return at == std::string::npos ? -1 : std::atoi(message.c_str() + at + marker.size());
            }();
            if (r.ExpectedCode >= 0 && code != r.ExpectedCode)
              failures.push_back(where + "expected error " + std::to_string(r.ExpectedCode) + ", got: " + message);
            if (!r.ExpectedMessagePart.empty() && message.find(r.ExpectedMessagePart) == std::string::npos)
              failures.push_back(where + "expected an error with '" + r.ExpectedMessagePart + "', got: " + message);
          }
          if (!raised) failures.push_back(where + "expected an error, the statement ran");
          break;
        }
        case SQLTestRecord::Query: {
          int columns = 0;
          std::vector<std::string> got = JoinRows(target.Query(r.SQL, columns));
          std::vector<std::string> expected = r.Rows;
          if (columns != r.Columns)
            failures.push_back(where + "expected " + std::to_string(r.Columns) + " columns, got " +
                               std::to_string(columns));
          if (r.RowSort) {
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
          }
          if (got != expected) {
            std::string text = where + "rows differ\n  expected:\n";
            for (const auto& row : expected) text += "    " + row + "\n";
            text += "  got:\n";
            for (const auto& row : got) text += "    " + row + "\n";
            failures.push_back(text);
          }
          break;
        }
      }
    } catch (const std::exception& e) {
      failures.push_back(where + "unexpected error: " + e.what());
    }
  }
  return failures;
}

// Every *.test file under `folder` (sorted), then those that `path_list` names (files or
// folders, colon-separated).
inline std::vector<std::string> CollectSQLTestFiles(const std::string& folder, const char* path_list) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  auto add = [&](const fs::path& p) {
    if (fs::is_directory(p)) {
      std::vector<std::string> found;
      for (const auto& entry : fs::recursive_directory_iterator(p))
        if (entry.is_regular_file() && entry.path().extension() == ".test") found.push_back(entry.path().string());
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else if (fs::exists(p)) {
      files.push_back(p.string());
    } else {
      throw std::runtime_error("SQL test path not found: " + p.string());
    }
  };
  if (!folder.empty() && fs::exists(folder)) add(folder);
  if (path_list != nullptr) {
    std::string list = path_list;
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      if (end > start) add(list.substr(start, end - start));
      start = end + 1;
    }
  }
  return files;
}

inline std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace krb::sqltest
