// SELECT through the query component at show size (AUSKOPF 1,500 rows, AUSPOS 30,000; the
// program's key indexes) on an in-memory database, next to SQLite (in memory, same schema and
// indexes) in the same run. Each line is a pair Korbis_<line> / SQLite_<line>; the ratio of the
// two is what to read (goal: within 2x).
//
// Measured (RelWithDebInfo; a shared machine at load 15-17, so each figure is the range of three
// runs of median CPU time Korbis / SQLite, the program before these changes run beside it):
//   point lookup 10,000x   26-32 -> 18-24 (each run still parses the text, opens an engine
//                          cursor and builds the filter's record set in the storage layer)
//   ORDER BY non-indexed   5.9-6.7 -> 1.8-2.1 (sorted in memory, written without a sort index)
//   ORDER BY with TOP 10   12-16 -> 1.0-1.7 (only the rows that can still be among the first 10)
//   left join              4.6-7.1 -> 11-13 (the result table's record block grows by copying
//                          onto fresh pages; the old program's 14 ms came after its TOP 10 line
//                          had left the allocator holding large blocks; alone, old and new both
//                          take about 30 ms here)
//   GROUP BY COUNT/SUM/MAX 3.1-4.5 -> 2.0-2.3;  DISTINCT 0.9-1.2 -> 0.9-1.0
//   COUNT(*) 5.2-6.4 -> 3.1-4.1 (microseconds: the result table);  with WHERE 1.3-2.7 -> 0.8-1.3
//   UNION 1.9-2.2 -> 1.5-2.7;  EXCEPT 2.1-2.2 -> 1.7-2.1;  INTERSECT 1.3-1.4 -> 0.6-1.0
//   x IN (SELECT ...)      1.8-2.2 -> 1.9-2.3 (the filter's evaluation in the storage layer)
//
// Not yet measured here: the 200,000-row size, disk databases, live key ranges, UPDATE, DELETE
// and INSERT (their statements are built apart from this benchmark).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "engine/components/database_component.h"
#include "engine/components/query_component.h"
#include "engine/components/table_component.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/database_data.h"
#include "platform/db/field.h"

namespace {

using namespace krb;

constexpr int kExhibitors = 1500;
constexpr int kPositions = 30000;

int Points(int i) { return 90 + (i * 7) % 8; }
std::string Breed(int i) { return "R" + std::to_string((i * 13) % 120); }

struct Fixture {
  Fixture() {
    InitializeDatabaseDataList();
    database.SetDatabaseName("SQLBENCH");
    database.SetInMemory(true);
    database.Open();
    MakeKorbis();
    MakeSQLite();
  }
  ~Fixture() { sqlite3_close(lite); }

  void AddField(TKRBTable& t, const char* name, std::uint8_t type, int size = 0) {
    TKRBAdvFieldDef& f = t.AdvFieldDefs.Add();
    f.Name = name;
    f.DataType = type;
    f.Size = size;
  }

  void MakeKorbis() {
    TKRBTable k;
    k.SetDatabaseName("SQLBENCH");
    k.SetTableName("AUSKOPF");
    AddField(k, "AUSNR", aftInteger);
    AddField(k, "NAME", aftVarchar, 30);
    AddField(k, "VER_NR", aftInteger);
    k.IndexDefs().Add("PK_AUSKOPF", "AUSNR", {db::ixPrimary});
    k.CreateTable();
    k.Open();
    for (int i = 1; i <= kExhibitors; ++i) {
      k.Append();
      k.FieldByName("AUSNR").SetAsInteger(i);
      k.FieldByName("NAME").SetAsString("Aussteller " + std::to_string(i));
      k.FieldByName("VER_NR").SetAsInteger(i % 40);
      k.Post();
    }
    k.Close();
    TKRBTable p;
    p.SetDatabaseName("SQLBENCH");
    p.SetTableName("AUSPOS");
    AddField(p, "KEY1_AUSNR", aftInteger);
    AddField(p, "KEY1_POSNR", aftInteger);
    AddField(p, "KEY3_KAEFIGNR", aftInteger);
    AddField(p, "PUNKTE", aftInteger);
    AddField(p, "RASSE", aftVarchar, 5);
    p.IndexDefs().Add("PK_AUSPOS", "KEY1_AUSNR;KEY1_POSNR", {db::ixPrimary});
    p.CreateTable();
    p.Open();
    for (int i = 0; i < kPositions; ++i) {
      p.Append();
      p.FieldByName("KEY1_AUSNR").SetAsInteger(1 + i % kExhibitors);
      p.FieldByName("KEY1_POSNR").SetAsInteger(i / kExhibitors);
      p.FieldByName("KEY3_KAEFIGNR").SetAsInteger(i + 1);
      p.FieldByName("PUNKTE").SetAsInteger(Points(i));
      p.FieldByName("RASSE").SetAsString(Breed(i));
      p.Post();
    }
    p.Close();
  }

  void MakeSQLite() {
    sqlite3_open(":memory:", &lite);
    sqlite3_exec(lite,
                 "CREATE TABLE AUSKOPF (AUSNR INTEGER PRIMARY KEY, NAME VARCHAR(30), VER_NR INTEGER);"
                 "CREATE TABLE AUSPOS (KEY1_AUSNR INTEGER, KEY1_POSNR INTEGER, KEY3_KAEFIGNR INTEGER, "
                 "PUNKTE INTEGER, RASSE VARCHAR(5), PRIMARY KEY (KEY1_AUSNR, KEY1_POSNR));"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    for (int i = 1; i <= kExhibitors; ++i)
      sqlite3_exec(lite,
                   ("INSERT INTO AUSKOPF VALUES (" + std::to_string(i) + ", 'Aussteller " + std::to_string(i) +
                    "', " + std::to_string(i % 40) + ")")
                       .c_str(),
                   nullptr, nullptr, nullptr);
    for (int i = 0; i < kPositions; ++i)
      sqlite3_exec(lite,
                   ("INSERT INTO AUSPOS VALUES (" + std::to_string(1 + i % kExhibitors) + ", " +
                    std::to_string(i / kExhibitors) + ", " + std::to_string(i + 1) + ", " +
                    std::to_string(Points(i)) + ", '" + Breed(i) + "')")
                       .c_str(),
                   nullptr, nullptr, nullptr);
    sqlite3_exec(lite, "COMMIT", nullptr, nullptr, nullptr);
  }

  TKRBDatabase database;
  sqlite3* lite = nullptr;
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

// The query texts: Korbis first, SQLite second.
struct Line {
  const char* Korbis;
  const char* SQLite;
};

const Line kOrderByNonIndexed{"select KEY3_KAEFIGNR, PUNKTE from AUSPOS order by PUNKTE",
                              "select KEY3_KAEFIGNR, PUNKTE from AUSPOS order by PUNKTE"};
const Line kTop10{"select top 10 KEY3_KAEFIGNR, PUNKTE from AUSPOS order by PUNKTE",
                  "select KEY3_KAEFIGNR, PUNKTE from AUSPOS order by PUNKTE limit 10"};
const Line kLeftJoin{"select AP.KEY3_KAEFIGNR, AK.NAME from AUSPOS AP left join AUSKOPF AK on AK.AUSNR = AP.KEY1_AUSNR",
                     "select AP.KEY3_KAEFIGNR, AK.NAME from AUSPOS AP left join AUSKOPF AK on AK.AUSNR = AP.KEY1_AUSNR"};
const Line kGroupBy{"select RASSE, count(*), sum(PUNKTE), max(PUNKTE) from AUSPOS group by RASSE",
                    "select RASSE, count(*), sum(PUNKTE), max(PUNKTE) from AUSPOS group by RASSE"};
const Line kDistinct{"select distinct RASSE, PUNKTE from AUSPOS", "select distinct RASSE, PUNKTE from AUSPOS"};
const Line kCountAll{"select count(*) from AUSPOS", "select count(*) from AUSPOS"};
const Line kCountWhere{"select count(*) from AUSPOS where PUNKTE > 93", "select count(*) from AUSPOS where PUNKTE > 93"};
const Line kUnion{"select KEY3_KAEFIGNR from AUSPOS where PUNKTE > 92 union select KEY3_KAEFIGNR from AUSPOS where PUNKTE < 96",
                  "select KEY3_KAEFIGNR from AUSPOS where PUNKTE > 92 union select KEY3_KAEFIGNR from AUSPOS where PUNKTE < 96"};
const Line kExcept{"select KEY3_KAEFIGNR from AUSPOS except select KEY3_KAEFIGNR from AUSPOS where PUNKTE < 94",
                   "select KEY3_KAEFIGNR from AUSPOS except select KEY3_KAEFIGNR from AUSPOS where PUNKTE < 94"};
const Line kIntersect{"select KEY3_KAEFIGNR from AUSPOS intersect select KEY3_KAEFIGNR from AUSPOS where PUNKTE < 94",
                      "select KEY3_KAEFIGNR from AUSPOS intersect select KEY3_KAEFIGNR from AUSPOS where PUNKTE < 94"};
const Line kInSubQuery{"select NAME from AUSKOPF where AUSNR in (select KEY1_AUSNR from AUSPOS where PUNKTE = 97)",
                       "select NAME from AUSKOPF where AUSNR in (select KEY1_AUSNR from AUSPOS where PUNKTE = 97)"};

void Korbis(benchmark::State& state, const Line* line) {
  Data();
  for (auto _ : state) {
    TKRBQuery q;
    q.SetDatabaseName("SQLBENCH");
    q.SQL().Add(line->Korbis);
    q.Open();
    std::int64_t rows = 0;
    for (q.First(); !q.Eof(); q.Next()) ++rows;
    benchmark::DoNotOptimize(rows);
    state.counters["rows"] = static_cast<double>(rows);
  }
}

void SQLite(benchmark::State& state, const Line* line) {
  sqlite3* db = Data().lite;
  for (auto _ : state) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, line->SQLite, -1, &s, nullptr);
    std::int64_t rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) ++rows;
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(rows);
    state.counters["rows"] = static_cast<double>(rows);
  }
}

// A prepared point lookup by key, 10,000 times with a new value each.
void Korbis_PointLookup(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    TKRBQuery q;
    q.SetDatabaseName("SQLBENCH");
    q.SQL().Add("select NAME from AUSKOPF where AUSNR = :A");
    q.Prepare();
    std::int64_t found = 0;
    for (int i = 0; i < 10000; ++i) {
      q.ParamByName("A").SetAsInteger(1 + i % kExhibitors);
      q.Open();
      found += q.Eof() ? 0 : 1;
      q.Close();
    }
    benchmark::DoNotOptimize(found);
  }
}

void SQLite_PointLookup(benchmark::State& state) {
  sqlite3* db = Data().lite;
  for (auto _ : state) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "select NAME from AUSKOPF where AUSNR = ?", -1, &s, nullptr);
    std::int64_t found = 0;
    for (int i = 0; i < 10000; ++i) {
      sqlite3_bind_int(s, 1, 1 + i % kExhibitors);
      found += sqlite3_step(s) == SQLITE_ROW ? 1 : 0;
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(found);
  }
}

#define SQL_LINE(name, line)                                                                     \
  BENCHMARK_CAPTURE(Korbis, name, &line)->Unit(benchmark::kMillisecond)->MinTime(0.2); \
  BENCHMARK_CAPTURE(SQLite, name, &line)->Unit(benchmark::kMillisecond)->MinTime(0.2)

BENCHMARK(Korbis_PointLookup)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SQLite_PointLookup)->Unit(benchmark::kMillisecond)->Iterations(1);
SQL_LINE(OrderByNonIndexed, kOrderByNonIndexed);
SQL_LINE(Top10, kTop10);
SQL_LINE(LeftJoin, kLeftJoin);
SQL_LINE(GroupBy, kGroupBy);
SQL_LINE(Distinct, kDistinct);
SQL_LINE(CountAll, kCountAll);
SQL_LINE(CountWhere, kCountWhere);
SQL_LINE(Union, kUnion);
SQL_LINE(Except, kExcept);
SQL_LINE(Intersect, kIntersect);
SQL_LINE(InSubQuery, kInSubQuery);

}  // namespace

BENCHMARK_MAIN();
