// Generated SELECTs over small generated tables, run on Korbis and on SQLite: both must find the
// same rows. The documented differences of the dialect are normalised in one place
// (SQLiteText): an empty text is NULL (the tables hold none), "<>" with a NULL operand is TRUE,
// and SUM over only NULL values is 0. The generated queries keep to what both define alike: integer ordering (text order
// follows the locale's collation here), no MAX of a text (case-insensitive here), no
// arithmetic with NULL.
#ifdef KW_HAVE_SQLITE

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>

#include "engine/components/sql_test_target.h"

namespace krb::sqltest {
namespace {

// The SQLite form of a Korbis condition text: "a <> b" becomes "(a <> b OR a IS NULL OR b IS NULL)".
// The generator writes every "<>" as "{a} <> {b}" with its operands in braces.
std::string SQLiteText(const std::string& text) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = text.find("} <> {", pos);
    if (at == std::string::npos) break;
    const std::size_t open = text.rfind('{', at);
    const std::size_t close = text.find('}', at + 6);
    const std::string a = text.substr(open + 1, at - open - 1);
    const std::string b = text.substr(at + 6, close - at - 6);
    out += text.substr(pos, open - pos) + "(" + a + " <> " + b + " OR " + a + " IS NULL OR " + b + " IS NULL)";
    pos = close + 1;
  }
  out += text.substr(pos);
  // SUM of a group whose values are all NULL is 0 here (NULL only for no rows at all).
  std::string summed;
  pos = 0;
  for (;;) {
    const std::size_t at = out.find("sum(", pos);
    if (at == std::string::npos) break;
    const std::size_t close = out.find(')', at);
    summed += out.substr(pos, at - pos) + "(CASE WHEN COUNT(*) > 0 THEN COALESCE(" + out.substr(at, close - at + 1) +
              ", 0) END)";
    pos = close + 1;
  }
  return summed + out.substr(pos);
}

std::string KorbisText(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '{'), text.end());
  text.erase(std::remove(text.begin(), text.end(), '}'), text.end());
  return text;
}

class SQLite {
 public:
  SQLite() { sqlite3_open(":memory:", &db_); }
  ~SQLite() { sqlite3_close(db_); }
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error != nullptr ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error("SQLite: " + text + " in " + sql);
    }
  }
  std::vector<std::string> Query(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_) + " in " + sql);
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (i > 0) row += "\t";
        switch (sqlite3_column_type(statement, i)) {
          case SQLITE_NULL: row += "NULL"; break;
          case SQLITE_INTEGER: row += std::to_string(sqlite3_column_int64(statement, i)); break;
          default: row += reinterpret_cast<const char*>(sqlite3_column_text(statement, i)); break;
        }
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

// T1 (K text, N int, V int), T2 (K text, M int), T3 (M int, W text): keys that differ in case,
// duplicates, NULLs; now and then an empty table.
struct Tables {
  std::vector<std::vector<std::string>> T1, T2, T3;
};

Tables Generate(std::mt19937& random) {
  const char* keys[] = {"a", "A", "b", "c", "NULL"};
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto number = [&]() { return pick(6) == 0 ? std::string("NULL") : std::to_string(pick(5)); };
  Tables t;
  const int n1 = pick(8) == 0 ? 0 : 1 + pick(8);
  const int n2 = pick(8) == 0 ? 0 : 1 + pick(6);
  const int n3 = pick(8) == 0 ? 0 : 1 + pick(5);
  for (int i = 0; i < n1; ++i) t.T1.push_back({keys[pick(5)], number(), number()});
  for (int i = 0; i < n2; ++i) t.T2.push_back({keys[pick(5)], number()});
  for (int i = 0; i < n3; ++i) t.T3.push_back({number(), keys[pick(5)]});
  return t;
}

std::string SQLiteValue(const std::string& v, bool text) {
  if (v == "NULL") return v;
  return text ? "'" + v + "'" : v;
}

void Load(QueryTarget& korbis, SQLite& sqlite, const std::string& name, const std::string& definition,
          const std::vector<bool>& text_columns, const std::vector<std::vector<std::string>>& rows) {
  SQLTestRecord record;
  record.SQL = definition;
  std::string columns;
  for (const std::string& line : SplitLines(definition)) {
    const std::string column = line.substr(0, line.find(' '));
    const bool text = line.find("VarChar") != std::string::npos;
    columns += (columns.empty() ? "" : ", ") + column + (text ? " TEXT" : " INTEGER");
  }
  sqlite.Exec("CREATE TABLE " + name + " (" + columns + ")");
  for (const auto& row : rows) {
    std::string line, values;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += (i ? "\t" : "") + row[i];
      values += (i ? ", " : "") + SQLiteValue(row[i], text_columns[i]);
    }
    record.Rows.push_back(line);
    sqlite.Exec("INSERT INTO " + name + " VALUES (" + values + ")");
  }
  korbis.CreateTable(name, record);
}

// The queries of one round: Korbis text with "<>" operands in braces, whether the order of the
// rows counts, and the SQLite text when it is written differently (TOP).
struct Case {
  Case(std::string text, bool ordered = false, std::string sqlite_only = {})
      : Text(std::move(text)), Ordered(ordered), SQLiteOnly(std::move(sqlite_only)) {}
  std::string Text;
  bool Ordered;
  std::string SQLiteOnly;
};

std::vector<Case> Queries(std::mt19937& random) {
  const char* keys[] = {"a", "A", "b", "c"};
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string k = std::string("'") + keys[pick(4)] + "'";
  const std::string c = std::to_string(pick(5));
  std::vector<Case> cases = {
      {"select K, N from T1 where N > " + c},
      {"select K, N, V from T1 where {K} <> {" + k + "} and N <= " + c},
      {"select N from T1 where K = " + k + " or V between 1 and " + c},
      {"select K from T1 where N in (select M from T2)"},
      {"select T1.K, T2.M from T1 join T2 on T1.K = T2.K"},
      {"select T1.K, T1.N, T2.M from T1 left join T2 on T1.K = T2.K"},
      {"select T1.N, T2.M from T1 left join T2 on T1.K = T2.K and T1.N > " + c},
      {"select T1.N, T2.M from T1 left join T2 on T1.K = T2.K where T2.M >= " + c},
      {"select T2.K, T1.V from T1 right join T2 on T1.K = T2.K"},
      {"select T1.K, T2.K from T1 full join T2 on T1.K = T2.K"},
      {"select T1.K, T2.M, T3.W from T1 join T2 on T1.K = T2.K left join T3 on T2.M = T3.M"},
      {"select T1.N, T3.W from T1, T2, T3 where T1.K = T2.K and T2.M = T3.M"},
      {"select K, count(*), sum(N), max(V) from T1 group by K"},
      {"select K, count(N) from T1 group by K having count(*) > 1"},
      {"select count(*), min(N), max(N) from T1 where N > " + c},
      {"select distinct K, N from T1"},
      {"select K from T1 union select K from T2"},
      {"select K from T1 union all select K from T2"},
      {"select K, N from T1 except select K, M from T2"},
      {"select K, N from T1 intersect select K, M from T2"},
      {"select N, V from T1 where N is not null order by N, V", true},
      {"select top 3 N, V from T1 where N is not null and V is not null order by N desc, V", true,
       "select N, V from T1 where N is not null and V is not null order by N desc, V limit 3"},
      {"select distinct N from T1 where N is not null union select M from T2 where M is not null order by N", true},
  };
  return cases;
}

std::vector<std::string> KorbisRows(QueryTarget& korbis, const std::string& sql) {
  int columns = 0;
  return JoinRows(korbis.Query(sql, columns));
}

TEST(SQLDifferential, GeneratedSelectsFindTheSameRowsAsSQLite) {
  int compared = 0;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    std::mt19937 random(seed);
    QueryTarget korbis(false);
    SQLite sqlite;
    const Tables t = Generate(random);
    Load(korbis, sqlite, "T1", "K VarChar(5)\nN Integer\nV Integer", {true, false, false}, t.T1);
    Load(korbis, sqlite, "T2", "K VarChar(5)\nM Integer", {true, false}, t.T2);
    Load(korbis, sqlite, "T3", "M Integer\nW VarChar(5)", {false, true}, t.T3);
    for (const Case& c : Queries(random)) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ": " + KorbisText(c.Text));
      std::vector<std::string> expected = sqlite.Query(c.SQLiteOnly.empty() ? SQLiteText(c.Text) : c.SQLiteOnly);
      std::vector<std::string> got;
      try {
        got = KorbisRows(korbis, KorbisText(c.Text));
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        continue;
      }
      if (!c.Ordered) {
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
      }
      EXPECT_EQ(got, expected);
      ++compared;
    }
  }
  EXPECT_GE(compared, 300);
}

}  // namespace
}  // namespace krb::sqltest

#endif  // KW_HAVE_SQLITE
