// The query component as the target of SQL test records (engine/sql/sql_test_file.h): statements
// and queries run through TKRBQuery on a fresh in-memory database or database file; fixture
// tables are made directly through the table component.
#pragma once

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/components/component_test_support.h"
#include "engine/components/query_component.h"
#include "engine/foundation/value_text.h"
#include "engine/sql/sql_expression.h"
#include "engine/sql/sql_test_file.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"

namespace krb::sqltest {

using componenttest::TestDatabase;

// A fixture value as the column stores it.
inline void FixtureValue(const std::string& text, std::uint8_t type, TKRBVariant& value) {
  // Clearing to the column's base type first leaves the value null, so the text "NULL" can return
  // here and CreateTable skips the field. The other branches parse into a type that is easy to
  // set, and the cast at the end brings the value to the column's own type.
  const std::uint8_t base = AdvancedToBaseType(type);
  value.Clear(base);
  if (text == "NULL") return;
  if (type == aftBoolean) {
    value.SetAsBoolean(text == "true");
  } else if (type == aftDate || type == aftDateTime || type == aftTimeStamp) {
    int y = 0, m = 0, d = 0;
    // Three numbers must be read; sscanf ignores whatever follows the day, so a time part in the
    // text is dropped without an error.
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) != 3) throw std::runtime_error("bad date " + text);
    value.Clear(bftDateTime);
    value.SetTimeStampAsDateTime(rtl::EncodeDate(y, m, d));
  } else if (IsIntegerBaseType(base)) {
    std::int64_t n = 0;
    if (!valuetext::TryTextToInt64(text, n)) throw std::runtime_error("bad integer " + text);
    // Read as 64 bits whatever the column's width; the closing CastTo narrows it.
    value.Clear(bftInt64);
    value.SetAsLargeInt(n);
  } else if (IsNumericBaseType(base)) {
    long double x = 0;
    if (!valuetext::TryTextToFloatDot(text, x)) throw std::runtime_error("bad number " + text);
    value.Clear(bftDouble);
    value.SetAsDouble(static_cast<double>(x));
  } else if (IsWideTextBaseType(base)) {
    value.SetAsWideString(rtl::Utf8ToUtf16(text));  // the file's UTF-8 as the column stores it
  } else {
    value.SetAsString(rtl::Utf8ToCp1252(text));
  }
  value.CastTo(base);
}

// Empty fields are kept, since values belong to columns by position: "a", tab, tab, "b" gives "a",
// "", "b", and an empty line gives one empty string.
inline std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> values;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    values.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return values;
    start = tab + 1;
  }
}

// Runs each statement through a query component of its own on one database, whose connection stays
// open from constructor to destructor. Reopen alone interrupts it, and only for a database file.
class QueryTarget : public SQLTestTarget {
 public:
  explicit QueryTarget(bool on_disk) : db_(on_disk), component_(db_.Component()) { component_->Open(); }
  ~QueryTarget() override { component_->Close(); }

  void Execute(const std::string& sql) override {
    TKRBQuery q;
    q.SetDatabaseName(db_.Alias());
    q.SQL().SetText(sql);
    q.ExecSQL();
  }

  std::vector<std::vector<std::string>> Query(const std::string& sql, int& columns) override {
    TKRBQuery q;
    q.SetDatabaseName(db_.Alias());
    q.SQL().SetText(sql);
    q.Open();
    // Taken from the field definitions, so a result without rows still reports its column count.
    columns = q.FieldDefs().Count();
    std::vector<std::vector<std::string>> rows;
    TKRBVariant value;
    for (q.First(); !q.Eof(); q.Next()) {
      std::vector<std::string> row;
      for (int i = 0; i < columns; ++i) {
        q.GetFieldValue(value, i, true, false);
        row.push_back(FormatSQLTestValue(value));
      }
      rows.push_back(std::move(row));
    }
    q.Close();
    return rows;
  }

  const TestDatabase& Database() const { return db_; }
  TKRBDatabase& Component() { return *component_; }

  void Reopen() override {
    if (!db_.OnDisk()) return;
    component_->Close();
    component_->Open();
  }

  // Each line of the record's SQL part describes an index or a column, told apart by the first
  // word, so a fixture column cannot be named "index". The table is created once all lines are
  // read, then filled from the record's rows.
  void CreateTable(const std::string& name, const SQLTestRecord& record) override {
    TKRBTable t;
    t.SetDatabaseName(db_.Alias());
    t.SetTableName(name);
    for (const std::string& line : SplitLines(record.SQL)) {
      std::istringstream words(line);
      std::string first, second, third;
      words >> first >> second;
      if (first == "index") {
        words >> third;
        db::TIndexOptions options;
        std::string option, nocase;
        while (words >> option) {
          if (option == "unique") options.Include(db::ixUnique);
          // The option applies to the index's own field list: "index IX_N NAME unique nocase"
          // makes NAME both the key and the case-insensitive field. Unknown options are passed
          // over.
          if (option == "nocase") nocase = third;
        }
        t.IndexDefs().Add(second, third, options).SetCaseInsFields(nocase);
        continue;
      }
      TKRBAdvFieldDef& def = t.AdvFieldDefs.Add();
      def.Name = first;
      std::string type = second;
      const std::size_t paren = type.find('(');
      if (paren != std::string::npos) {
        // For "VarChar(12)" stoi reads "12)" and stops at the bracket, giving 12. The size must be
        // read before the resize cuts the text to "VarChar".
        def.Size = std::stoi(type.substr(paren + 1));
        type.resize(paren);
      }
      def.DataType = FieldTypeFromSQLName(valuetext::UpperAnsi(type));
      if (def.DataType == 0) throw std::runtime_error("unknown type " + second);
    }
    std::vector<std::uint8_t> types;
    for (int i = 0; i < t.AdvFieldDefs.Count(); ++i) types.push_back(t.AdvFieldDefs.Items(i).DataType);
    t.CreateTable();
    t.Open();
    TKRBVariant value;
    for (const std::string& row : record.Rows) {
      const std::vector<std::string> values = SplitTabs(row);
      t.Append();
      // Values match columns by position; surplus values are ignored and columns without a value
      // are not set.
      for (std::size_t i = 0; i < values.size() && i < types.size(); ++i) {
        FixtureValue(values[i], types[i], value);
        if (!value.IsNull()) t.SetFieldValue(value, static_cast<int>(i), true);
      }
      t.Post();
    }
    t.Close();
  }

 private:
  // Declared before component_, which is built from it and is destroyed first.
  TestDatabase db_;
  std::unique_ptr<TKRBDatabase> component_;
};

}  // namespace krb::sqltest
