// The dataset's insert and read path into a temporary result table: 1,000,000 rows of six
// columns appended through TKRBTable into "TEMP" and walked, next to SQLite inserting and reading
// the same rows through prepared statements into a temporary table (one transaction) in the
// same run. The ratio of the two sides is what to read (goal: within 2x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/components/table_component.h"
#include "engine/foundation/field_types.h"
#include "platform/db/field.h"

namespace {

using namespace krb;

// KRB_BENCH_ROWS overrides the row count (for profiling runs).
const int kRows = [] {
  const char* v = std::getenv("KRB_BENCH_ROWS");
  return v != nullptr ? std::atoi(v) : 1000000;
}();

std::string NameOf(int i) { return "Tier " + std::to_string(i % 5000); }

void KorbisAppendAndWalk(benchmark::State& state) {
  for (auto _ : state) {
    TKRBTable t;
    t.SetTemporary(true);
    t.SetConnectionFlag(1, true);  // the result table lives as long as its connection
    const std::pair<const char*, std::uint8_t> columns[] = {{"ID", aftInteger},   {"NAME", aftChar},
                                                            {"CLASS", aftChar},   {"POINTS", aftInteger},
                                                            {"PRICE", aftDouble}, {"BORN", aftDate}};
    for (auto [name, type] : columns) {
      TKRBAdvFieldDef& f = t.AdvFieldDefs.Add();
      f.Name = name;
      f.DataType = type;
      f.Size = type == aftChar ? 20 : 0;
    }
    t.CreateTable();
    t.Open();
    db::TField& id = t.FieldByName("ID");
    db::TField& name = t.FieldByName("NAME");
    db::TField& cls = t.FieldByName("CLASS");
    db::TField& points = t.FieldByName("POINTS");
    db::TField& price = t.FieldByName("PRICE");
    db::TField& born = t.FieldByName("BORN");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRows; ++i) {
      t.Append();
      id.SetAsInteger(i);
      name.SetAsString(NameOf(i));
      cls.SetAsString("A");
      points.SetAsInteger(90 + i % 8);
      price.SetAsFloat(2.5 * (i % 40));
      born.SetAsDateTime(45000 + i % 365);
      t.Post();
    }
    const auto appended = std::chrono::steady_clock::now();
    std::int64_t sum = 0;
    for (t.First(); !t.Eof(); t.Next()) sum += points.AsInteger() + static_cast<std::int64_t>(name.AsString().size());
    const auto walked = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(sum);
    state.counters["append_s"] = std::chrono::duration<double>(appended - start).count();
    state.counters["walk_s"] = std::chrono::duration<double>(walked - appended).count();
    t.Close();
    t.SetConnectionFlag(1, false);
  }
}

void SqliteAppendAndWalk(benchmark::State& state) {
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "CREATE TEMP TABLE R (ID INTEGER, NAME VARCHAR(20), CLASS VARCHAR(20), POINTS INTEGER, "
                 "PRICE DOUBLE, BORN INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO R VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const std::string name = NameOf(i);
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_text(insert, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, "A", 1, SQLITE_STATIC);
      sqlite3_bind_int(insert, 4, 90 + i % 8);
      sqlite3_bind_double(insert, 5, 2.5 * (i % 40));
      sqlite3_bind_int(insert, 6, 45000 + i % 365);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const auto appended = std::chrono::steady_clock::now();
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID, NAME, CLASS, POINTS, PRICE, BORN FROM R", -1, &select, nullptr);
    std::int64_t sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW)
      sum += sqlite3_column_int(select, 3) + sqlite3_column_bytes(select, 1);
    const auto walked = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(sum);
    state.counters["append_s"] = std::chrono::duration<double>(appended - start).count();
    state.counters["walk_s"] = std::chrono::duration<double>(walked - appended).count();
    sqlite3_finalize(select);
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
}

BENCHMARK(KorbisAppendAndWalk)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteAppendAndWalk)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
