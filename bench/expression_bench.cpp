// A four-part WHERE condition over 1,000,000 rows through the expression tree, next to SQLite
// running the same predicate over the same rows in one run:
//   X BETWEEN 200000 AND 800000 AND N = 'Meier' AND S LIKE 'Ka%' AND Z IS NOT NULL
// Korbis evaluates the parsed tree on each record buffer; SQLite counts the matching rows of an
// in-memory table (LIKE made case-sensitive, as ours is). Compare BM_Korbis_Where with
// BM_SQLite_Where by their time per iteration.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/sql/sql_expression.h"
#include "engine/storage/table_data.h"
#include "engine/storage/table_test_support.h"
#include "platform/rtl/codepage.h"

namespace {

using namespace krb;
using namespace krb::testing_support;

constexpr int kRows = 1000000;
// Both engines get this same text, so it must stay in syntax both accept. BETWEEN includes both
// ends, so 600,001 of 1,000,000 X values pass, then 1 of 8 names, 3 of 6 streets and 9 of 10 Z:
// about 0.6 * 0.125 * 0.5 * 0.9 = 0.03375, or some 33,750 matches.
const char* const kWhere = "X BETWEEN 200000 AND 800000 AND N = 'Meier' AND S LIKE 'Ka%' AND Z IS NOT NULL";
const char* const kNames[] = {"Meier", "Müller", "Schulze", "Meyer", "Becker", "Maier", "Weber", "Meiers"};
const char* const kStreets[] = {"Kastanienweg", "Am Markt", "Karlstraße", "Bahnhofstraße", "Kanalweg", "Lindenallee"};

// name and street are indexes into kNames and kStreets, so the moduli 8 and 6 in Rows() must
// follow the lengths of those arrays.
struct Row {
  int x;
  int name;
  int street;
  bool z_null;
};

// Built once, on the first call, from a fixed seed, so both benchmarks read identical rows. The
// order of the four draws per row is part of the data: swapping them changes the match count.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    std::mt19937 rng(42);
    std::vector<Row> r(kRows);
    for (Row& row : r) {
      row.x = static_cast<int>(rng() % 1000000);
      row.name = static_cast<int>(rng() % 8);
      row.street = static_cast<int>(rng() % 6);
      row.z_null = rng() % 10 == 0;
    }
    return r;
  }();
  return rows;
}

struct KorbisData {
  KorbisData() {
    session = MemorySession(FreshName("BENCH"));
    TKRBFieldDefs fields;
    TKRBIndexDefs indexes;
    TKRBConstraintDefs constraints;
    AddField(fields, "X", aftInteger);
    AddField(fields, "N", aftVarchar, 20);
    AddField(fields, "S", aftVarchar, 20);
    AddField(fields, "Z", aftInteger);
    cursor = CreateAndOpen(*session, "T", fields, indexes, constraints);
    const TKRBFieldDefs& defs = cursor->FieldDefs;
    size = static_cast<std::size_t>(cursor->RecordBufferSize);
    // One block holds all records; record i starts at i * size, the same stride the timed loop
    // uses.
    buffers.resize(size * kRows);
    std::vector<std::uint8_t> text(24);
    for (int i = 0; i < kRows; ++i) {
      const Row& r = Rows()[static_cast<std::size_t>(i)];
      std::uint8_t* b = buffers.data() + size * static_cast<std::size_t>(i);
      cursor->InitRecord(b, false);
      std::int32_t x = r.x;
      // The field numbers 0 to 3 follow the order of the AddField calls above.
      TKRBTableData::SetRecordFieldData(0, defs, &x, b);
      // The literals are UTF-8 and the record takes one byte per character: "Bahnhofstraße"
      // shrinks from 14 bytes to 13. SQLite keeps the UTF-8 form, which leaves the matches equal
      // because the predicate's own literals are ASCII.
      const std::string n = rtl::Utf8ToCp1252(kNames[r.name]);
      const std::string s = rtl::Utf8ToCp1252(kStreets[r.street]);
      TKRBTableData::SetRecordFieldData(1, defs, n.c_str(), b);
      TKRBTableData::SetRecordFieldData(2, defs, s.c_str(), b);
      // For a null Z nothing is written, so the field stays as InitRecord left it.
      if (!r.z_null) {
        std::int32_t z = 1;
        TKRBTableData::SetRecordFieldData(3, defs, &z, b);
      }
    }
    expression.ParseFilter(cursor.get(), kWhere, false, false);
  }
  std::unique_ptr<TKRBLocalSession> session;
  std::unique_ptr<TKRBLocalCursor> cursor;
  std::vector<std::uint8_t> buffers;
  std::size_t size = 0;
  TKRBSQLExpression expression;
};

void BM_Korbis_Where(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; the
  // static keeps loading and parsing to one run, outside the timed loop.
  static KorbisData data;
  std::int64_t count = 0;
  for (auto _ : state) {
    // Starts again each iteration, so the counter reports one pass and can be compared with
    // SQLite's.
    count = 0;
    for (int i = 0; i < kRows; ++i) {
      data.expression.SetRecordBuffer(data.buffers.data() + data.size * static_cast<std::size_t>(i));
      if (data.expression.GetBooleanResult()) ++count;
    }
    benchmark::DoNotOptimize(count);
  }
  state.counters["matches"] = static_cast<double>(count);
}
BENCHMARK(BM_Korbis_Where)->Unit(benchmark::kMillisecond);

void BM_SQLite_Where(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "PRAGMA case_sensitive_like = ON; CREATE TABLE T (X INTEGER, N VARCHAR(20), S VARCHAR(20), Z INTEGER)",
               nullptr, nullptr, nullptr);
  // One transaction around all inserts spares a commit per row.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO T VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
  for (const Row& r : Rows()) {
    sqlite3_bind_int(insert, 1, r.x);
    // SQLITE_STATIC lets SQLite use the text without copying it, which holds because the arrays
    // live as long as the program.
    sqlite3_bind_text(insert, 2, kNames[r.name], -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, kStreets[r.street], -1, SQLITE_STATIC);
    if (r.z_null) sqlite3_bind_null(insert, 4);
    else sqlite3_bind_int(insert, 4, 1);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM T WHERE ") + kWhere).c_str(), -1, &query, nullptr);
  std::int64_t count = 0;
  for (auto _ : state) {
    // count(*) yields a single row, so this one step runs the whole scan. The result must be read
    // before the reset, which readies the statement for the next iteration.
    sqlite3_step(query);
    count = sqlite3_column_int64(query, 0);
    sqlite3_reset(query);
    benchmark::DoNotOptimize(count);
  }
  state.counters["matches"] = static_cast<double>(count);
  // The statement goes first, since sqlite3_close refuses to close a connection that still has
  // one.
  sqlite3_finalize(query);
  sqlite3_close(db);
}
BENCHMARK(BM_SQLite_Where)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
