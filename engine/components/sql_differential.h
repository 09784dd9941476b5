// Generated SELECTs over small generated tables, run on Korbis and on SQLite: both must find the
// same rows. Used by the differential test (a fixed list of query shapes a round) and by the long
// seeded run under bench/ (random query shapes).
//
// The documented differences of the dialect are normalised in one place (SQLiteText): an empty
// text is NULL (the tables hold none), "<>" with a NULL operand is TRUE, and SUM over only NULL
// values is 0. The generated queries keep to what both define alike:
// - no ordering of texts (text order follows the locale's collation here) and no MIN/MAX of a
//   text (case-insensitive here); no text comparison but = and <> (BETWEEN ignores case here);
// - no arithmetic (NULL + 5 is not NULL here) and no AVG (its result type differs);
// - dates are compared only with dates (ordering, grouping, MIN/MAX, joins), never with a
//   literal (a date literal's form follows the format settings here); SQLite holds them as
//   yyyy-mm-dd texts, whose order is the dates' order;
// - floats are binary fractions (exact in both), printed alike ("%.15g");
// - a set operation combines columns of the same type; an ordered result orders by every output
//   column (ties would leave the order open), TOP only with such an ORDER BY;
// - an integer meets a text only in T3.W, whose texts are letters or digits without a leading
//   zero or blank (SQLite compares such a pair as numbers, Korbis as texts: '01' = 1 only there);
// - a text constant longer than the columns (VarChar(5)) is compared by = and <> only.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/components/sql_test_target.h"

namespace krb::sqltest {

// The SQLite form of a Korbis condition text: "a <> b" becomes "(a <> b OR a IS NULL OR b IS NULL)".
// The generator writes every "<>" as "{a} <> {b}" with its operands in braces.
inline std::string SQLiteText(const std::string& text) {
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

inline std::string KorbisText(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '{'), text.end());
  text.erase(std::remove(text.begin(), text.end(), '}'), text.end());
  return text;
}

class SQLite {
 public:
  SQLite() { sqlite3_open(":memory:", &db_); }
  ~SQLite() { sqlite3_close(db_); }
  SQLite(const SQLite&) = delete;
  SQLite& operator=(const SQLite&) = delete;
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
    char buffer[64];
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (i > 0) row += "\t";
        switch (sqlite3_column_type(statement, i)) {
          case SQLITE_NULL: row += "NULL"; break;
          case SQLITE_INTEGER: row += std::to_string(sqlite3_column_int64(statement, i)); break;
          case SQLITE_FLOAT:
            // As the test files print a float.
            std::snprintf(buffer, sizeof buffer, "%.15g", sqlite3_column_double(statement, i));
            row += buffer;
            break;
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

// T1 (K text, N int, V int, L largeint, F float, D date), T2 (K text, M int), T3 (M int,
// W text): keys that differ in case, duplicates, NULLs; now and then an empty table.
struct Tables {
  std::vector<std::vector<std::string>> T1, T2, T3;
};

inline const char* const kT1 = "K VarChar(5)\nN Integer\nV Integer\nL LargeInt\nF Float\nD Date";
inline const char* const kT2 = "K VarChar(5)\nM Integer\nindex T2_K K\nindex T2_M M";
inline const char* const kT3 = "M Integer\nW VarChar(5)\nindex T3_M M";

// `scale` multiplies the largest row counts (8, 6, 5).
inline Tables Generate(std::mt19937& random, int scale = 1) {
  const char* keys[] = {"a", "A", "b", "c", "NULL"};
  const char* larges[] = {"5000000000", "5000000001", "-5000000000", "5000000001", "NULL"};
  const char* floats[] = {"-1.5", "0.25", "2.5", "2.5", "100.75", "NULL"};
  const char* dates[] = {"2024-02-29", "2024-03-01", "1999-12-31", "2024-03-01", "NULL"};
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto number = [&]() { return pick(6) == 0 ? std::string("NULL") : std::to_string(pick(5)); };
  Tables t;
  const int n1 = pick(8) == 0 ? 0 : 1 + pick(8 * scale);
  const int n2 = pick(8) == 0 ? 0 : 1 + pick(6 * scale);
  const int n3 = pick(8) == 0 ? 0 : 1 + pick(5 * scale);
  for (int i = 0; i < n1; ++i)
    t.T1.push_back({keys[pick(5)], number(), number(), larges[pick(5)], floats[pick(6)], dates[pick(5)]});
  for (int i = 0; i < n2; ++i) t.T2.push_back({keys[pick(5)], number()});
  // W holds digit texts too: they meet T1's integers in joins and set operations.
  const char* words[] = {"a", "1", "2", "b", "NULL"};
  for (int i = 0; i < n3; ++i) t.T3.push_back({number(), words[pick(5)]});
  return t;
}

// Makes the table `name` of `definition` (one "NAME Type" a line) with `rows` in both engines.
inline void Load(QueryTarget& korbis, SQLite& sqlite, const std::string& name, const std::string& definition,
                 const std::vector<std::vector<std::string>>& rows) {
  SQLTestRecord record;
  record.SQL = definition;
  std::string columns;
  std::vector<bool> quoted;
  for (const std::string& line : SplitLines(definition)) {
    if (line.rfind("index ", 0) == 0) continue;  // an index of the Korbis table only
    const std::string column = line.substr(0, line.find(' '));
    const bool text = line.find("VarChar") != std::string::npos;
    const bool date = line.find("Date") != std::string::npos;
    const bool real = line.find("Float") != std::string::npos;
    quoted.push_back(text || date);
    columns += (columns.empty() ? "" : ", ") + column + (text || date ? " TEXT" : real ? " REAL" : " INTEGER");
  }
  sqlite.Exec("CREATE TABLE " + name + " (" + columns + ")");
  for (const auto& row : rows) {
    std::string line, values;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += (i ? "\t" : "") + row[i];
      values += (i ? ", " : "") + (row[i] == "NULL" || !quoted[i] ? row[i] : "'" + row[i] + "'");
    }
    record.Rows.push_back(line);
    sqlite.Exec("INSERT INTO " + name + " VALUES (" + values + ")");
  }
  korbis.CreateTable(name, record);
}

// Both engines with the tables of one seed; Korbis's in memory or in a database file.
struct Round {
  explicit Round(std::mt19937& random, int scale = 1, bool on_disk = false) : korbis(on_disk) {
    const Tables t = Generate(random, scale);
    Load(korbis, sqlite, "T1", kT1, t.T1);
    Load(korbis, sqlite, "T2", kT2, t.T2);
    Load(korbis, sqlite, "T3", kT3, t.T3);
  }
  QueryTarget korbis;
  SQLite sqlite;
};

// A query: Korbis text with "<>" operands in braces, whether the order of the rows counts, and
// the SQLite text when it is written differently (TOP).
struct Case {
  Case(std::string text, bool ordered = false, std::string sqlite_only = {})
      : Text(std::move(text)), Ordered(ordered), SQLiteOnly(std::move(sqlite_only)) {}
  std::string Text;
  bool Ordered;
  std::string SQLiteOnly;
};

// The fixed query shapes of a round, with a random key and constant.
inline std::vector<Case> Queries(std::mt19937& random) {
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
      // Equal values of different types: an integer and its text.
      {"select T1.K, T3.W from T1 join T3 on T1.N = T3.W"},
      {"select T3.W, T1.V from T3 left join T1 on T3.W = T1.V"},
      // Text constants longer than the column (VarChar(5)), on an indexed and an unindexed column.
      {"select K, M from T2 where K = 'abcdef'"},
      {"select K, M from T2 where K = 'abcdef' or M = " + c},
      {"select K, N from T1 where {K} <> {'abcdef'}"},
      {"select T1.N, T2.M from T1 join T2 on T1.K = T2.K where T2.K = 'aaaaaa'"},
  };
  return cases;
}

// Random query shapes over the tables of Generate: projections, conditions, grouping, DISTINCT,
// ORDER BY with TOP, joins of two and three tables (also outer joins without an equality), set
// operations and IN (sub-query), within the limits in this file's head.
class QueryMaker {
 public:
  explicit QueryMaker(std::mt19937& random) : random_(random) {}

  Case Next() {
    switch (Pick(6)) {
      case 0: return Grouped();
      case 1: return Joined();
      case 2: return SetOperation();
      case 3: return Ordered();
      default: return Filtered();
    }
  }

 private:
  struct Column {
    const char* Name;
    char Kind;  // 't' text, 'i' integer, 'l' large integer, 'f' float, 'd' date
  };
  static constexpr Column kColumns[] = {{"K", 't'}, {"N", 'i'}, {"V", 'i'}, {"L", 'l'}, {"F", 'f'}, {"D", 'd'}};

  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  const Column& AnyColumn() { return kColumns[Pick(6)]; }
  const Column& Numeric() { return kColumns[1 + Pick(4)]; }  // N, V, L, F

  std::string Constant(char kind) {
    switch (kind) {
      case 't':
        // Now and then longer than the columns (VarChar(5)): no row can equal it.
        if (Pick(8) == 0) return "'" + std::string(6, "aAbc"[Pick(4)]) + "'";
        return std::string("'") + "aAbc"[Pick(4)] + "'";
      case 'l': return std::vector<std::string>{"5000000000", "5000000001", "-5000000000", "0"}[Pick(4)];
      case 'f': return std::vector<std::string>{"-1.5", "0.25", "2.5", "3", "100.75"}[Pick(5)];
      default: return std::to_string(Pick(6) - 1);
    }
  }

  // One predicate on T1 (columns qualified with `q`).
  std::string Predicate(const std::string& q) { return PredicateOn(q, AnyColumn()); }

  // NOT of a predicate: a comparison that meets a NULL is FALSE here (two-valued), so its
  // negation is TRUE where SQLite's stays UNKNOWN; only a non-NULL operand is negated.
  std::string Negated(const std::string& q) {
    const Column& c = AnyColumn();
    return "(" + q + c.Name + " is not null and not (" + PredicateOn(q, c) + "))";
  }

  std::string PredicateOn(const std::string& q, const Column& c) {
    const std::string name = q + c.Name;
    if (c.Kind == 'd' || Pick(6) == 0) return name + (Pick(2) ? " is null" : " is not null");
    if (c.Kind == 't') {
      if (Pick(3) == 0) return name + " in (" + Constant('t') + ", " + Constant('t') + ")";
      return Pick(2) ? name + " = " + Constant('t') : "{" + name + "} <> {" + Constant('t') + "}";
    }
    switch (Pick(5)) {
      case 0: return name + " between " + Constant(c.Kind) + " and " + Constant(c.Kind);
      case 1:
        if (Pick(3) == 0) return "(" + name + " is not null and " + name + " not in (" + Constant(c.Kind) + ", " +
                                 Constant(c.Kind) + "))";  // NOT IN as NOT above
        return name + " in (" + Constant(c.Kind) + ", " + Constant(c.Kind) + ")";
      case 2: return "{" + name + "} <> {" + Constant(c.Kind) + "}";
      default: return name + " " + std::vector<std::string>{"=", "<", "<=", ">", ">="}[Pick(5)] + " " + Constant(c.Kind);
    }
  }

  std::string Where(const std::string& q) {
    switch (Pick(5)) {
      case 0: return "";
      case 4: return " where " + Negated(q);
      case 1: return " where " + Predicate(q);
      case 2: return " where " + Predicate(q) + " and " + Predicate(q);
      default: return " where (" + Predicate(q) + " or " + Predicate(q) + ")" + (Pick(2) ? " and " + Predicate(q) : "");
    }
  }

  std::string Projection(int count, const std::string& q) {
    std::string list;
    for (int i = 0; i < count; ++i) list += (i ? ", " : "") + q + AnyColumn().Name;
    return list;
  }

  Case Filtered() {
    const std::string distinct = Pick(3) == 0 ? "distinct " : "";
    return {"select " + distinct + Projection(1 + Pick(3), "") + " from T1" + Where("")};
  }

  Case Grouped() {
    const Column& g = AnyColumn();
    const Column& n = Numeric();
    const Column& m = kColumns[1 + Pick(5)];  // MIN/MAX of a number or a date
    std::string list = std::string(g.Name) + ", count(*), count(" + AnyColumn().Name + "), sum(" + n.Name + ")";
    if (Pick(3) == 0) list += std::string(", count(distinct ") + AnyColumn().Name + ")";
    list += std::string(", ") + (Pick(2) ? "min(" : "max(") + m.Name + ")";
    std::string text = "select " + std::string(Pick(4) == 0 ? "distinct " : "") + list + " from T1" + Where("") +
                       " group by " + g.Name;
    if (Pick(4) == 0) {
      // Two columns, now and then the same one twice ("select V, V, count(*) ... group by V, V").
      const Column& h = Pick(5) == 0 ? g : &g == &kColumns[0] ? kColumns[1 + Pick(5)] : kColumns[0];
      text = "select " + std::string(g.Name) + ", " + h.Name + ", count(*), sum(" + n.Name + ") from T1" + Where("") +
             " group by " + g.Name + ", " + h.Name;
    }
    if (Pick(3) == 0) text += " having count(*) > " + std::to_string(Pick(3));
    if (Pick(4) == 0) text = "select count(*), sum(" + std::string(n.Name) + "), min(" + m.Name + "), max(" + m.Name +
                             ") from T1" + Where("");
    return {text};
  }

  Case Ordered() {
    // Every output column orders (numbers and dates only), so the order is fully defined. A
    // column is named once: a repeated ORDER BY column with the other direction
    // ("order by V, V desc") orders by its last direction here, not its first (a fault, reported).
    std::vector<std::string> columns;
    const int count = 1 + Pick(3);
    for (int i = 0; i < count; ++i) {
      const std::string name = kColumns[1 + Pick(5)].Name;
      if (std::find(columns.begin(), columns.end(), name) == columns.end()) columns.push_back(name);
    }
    std::string list, order;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      list += (i ? ", " : "") + columns[i];
      order += (i ? ", " : "") + columns[i] + (Pick(2) ? " desc" : "");
    }
    const std::string distinct = Pick(3) == 0 ? "distinct " : "";
    const std::string rest = list + " from T1" + Where("") + " order by " + order;
    if (Pick(2) == 0) return {"select " + distinct + rest, true};
    const std::string n = std::to_string(1 + Pick(4));
    return {"select " + distinct + "top " + n + " " + rest, true, SQLiteText("select " + distinct + rest) + " limit " + n};
  }

  Case Joined() {
    const char* kinds[] = {"join", "left join", "right join", "full join"};
    const std::string kind = kinds[Pick(4)];
    switch (Pick(9)) {
      case 4:  // an integer equal to a text of its digits
        return {"select T1.N, T3.W from T1 " + kind + " T3 on T1.V = T3.W" + Where("T1.")};
      case 5:  // an inner join without an equality, also grouped
        return Pick(2) ? Case{"select T1.K, T2.K from T1 join T2 on T1.N >= T2.M" + Where("T1.")}
                       : Case{"select T2.M, count(*), max(T1.L) from T1 join T2 on T1.V < T2.M group by T2.M"};
      case 6:
        return {"select T1.N, T2.M, T3.W from T1 left join T2 on T1.K = T2.K left join T3 on T3.M = T2.M where " +
                (Pick(2) ? std::string("T3.W is null") : "T2.M is not null")};
      case 7:  // EXISTS of an uncorrelated sub-query (a sub-query names no outer column here)
        return {"select T1.K, T1.N from T1 where " + std::string(Pick(2) ? "" : "not ") +
                "exists (select * from T2 where M > " + Constant('i') + ")" + (Pick(2) ? " and " + Predicate("") : "")};
      case 0:  // no equality between the sides
        return {"select T1.N, T2.M from T1 " + std::string(Pick(2) ? "left join" : "full join") + " T2 on T1.N " +
                std::vector<std::string>{"<", ">", "<="}[Pick(3)] + " T2.M" + Where("T1.")};
      case 1:
        return {"select T1.K, T1.D, T2.M, T3.W from T1 " + kind + " T2 on T1.K = T2.K " + kinds[Pick(2)] +
                " T3 on T2.M = T3.M" + (Pick(2) ? " and T3.W = " + Constant('t') : "")};
      case 2:
        return {"select T1.K, count(*), count(T2.M), sum(T2.M) from T1 " + kind + " T2 on T1.K = T2.K group by T1.K"};
      case 3:
        return {"select a.K, a.N, b.L from T1 a " + kind + " T1 b on a.K = b.K and a.N = b.V" + Where("a.")};
      default:
        return {"select T1.K, T1.F, T2.M from T1 " + kind + " T2 on T1.K = T2.K" +
                (Pick(2) ? " and " + Predicate("T1.") : "") + Where("T1.")};
    }
  }

  Case SetOperation() {
    const char* ops[] = {" union ", " union all ", " except ", " intersect "};
    const std::string op = ops[Pick(4)];
    switch (Pick(6)) {
      case 0: return {"select K, N from T1" + Where("") + op + "select K, M from T2"};
      case 1: return {"select D, L from T1" + Where("") + op + "select D, L from T1" + Where("")};
      case 2: return {"select F from T1" + Where("") + op + "select F from T1" + Where("")};
      case 4:
        return {"select N from T1 where N is not null" + op + "select M from T2 where M is not null order by 1" +
                    (Pick(2) ? " desc" : ""),
                true};
      case 5:
        return {"select K, N from T1 where N = (select max(M) from T2" +
                (Pick(2) ? " where {K} <> {" + Constant('t') + "}" : std::string()) + ")"};
      default:
        return {"select K from T1 where N in (select M from T2 where " +
                (Pick(2) ? "M > " + Constant('i') : "{K} <> {" + Constant('t') + "}") + ")" +
                (Pick(2) ? " and " + Predicate("") : "")};
    }
  }

  std::mt19937& random_;
};

inline std::vector<std::string> KorbisRows(QueryTarget& korbis, const std::string& sql) {
  int columns = 0;
  return JoinRows(korbis.Query(sql, columns));
}

// "" when both engines find the same rows for `c`, otherwise what differs (an error of either
// engine included).
inline std::string Compare(Round& round, const Case& c) {
  const std::string korbis_text = KorbisText(c.Text);
  std::vector<std::string> expected, got;
  try {
    expected = round.sqlite.Query(c.SQLiteOnly.empty() ? SQLiteText(c.Text) : c.SQLiteOnly);
  } catch (const std::exception& e) {
    return korbis_text + "\n  the reference fails: " + e.what();
  }
  try {
    got = KorbisRows(round.korbis, korbis_text);
  } catch (const std::exception& e) {
    return korbis_text + "\n  Korbis fails: " + e.what();
  }
  if (!c.Ordered) {
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
  }
  if (got == expected) return {};
  std::string text = korbis_text + "\n  expected:";
  for (const std::string& row : expected) text += "\n    " + row;
  text += "\n  got:";
  for (const std::string& row : got) text += "\n    " + row;
  return text;
}

}  // namespace krb::sqltest
