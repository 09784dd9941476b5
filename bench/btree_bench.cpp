// The B-tree index against SQLite on the same work in one run: an index over 1,000,000 integer
// keys and one over 200,000 German text keys (varchar(30)), random point lookups and range
// scans of 100 keys. SQLite works on an in-memory table with an index over the same keys.
// Compare the pairs BM_Korbis_* / BM_SQLite_* by their time per iteration.
// Text point lookup (old = main at 0d20f8f, new = this code; two runs, CPU time, loaded machine):
// 2,779-3,724 ns -> 2,139-2,670 ns against SQLite's 1,767-3,001 ns (1.24-1.39x -> 0.95-1.21x). A point search
// descended from the root twice (once for the first equal key, once for the last); it now finds
// the end of the run in the leaf it starts in when the leaf holds it. Memory storage keeps every
// page object in its cache, so a miss no longer makes a new one.
//
// Later round: 1,149-1,524 ns against SQLite's 1,344-1,721 ns (0.79-0.98x): one-column text and
// integer keys compare without the loop over columns, text compares find the first difference
// by a bit scan, a cache hit marks its page instead of moving it in a list.
//
// Key changes in a run of equal keys (BM_Korbis_KeyChangeInEqualRun, a row's key 0 -> own -> 0,
// CPU time per pair, runs of 1,000 / 10,000 / 100,000): 4.6 / 52 / 508 us when an entry among
// equal keys was found by walking the run from its start; 1.4 / 1.6 / 2.7 us now that equal keys
// stand in record ID order and the entry is found by one descent of (key, record ID).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/field_types.h"
#include "engine/foundation/metadata_lists.h"
#include "engine/storage/btree_index.h"
#include "engine/storage/memory_page_manager.h"
#include "platform/rtl/codepage.h"

namespace {

using namespace krb;

constexpr std::int32_t kSession = 1;
constexpr int kIntKeys = 1000000;
constexpr int kTextKeys = 200000;
constexpr int kScanLength = 100;

// An index over rows that only the index holds (the benchmark reads record IDs, not rows).
class BenchTable : public TKRBIndexHost {
 public:
  BenchTable(std::uint8_t advanced_type, std::int32_t size) {
    TKRBFieldDef* f = fields.AddFieldDef();
    f->SetName("K");
    f->SetDataType(advanced_type, size);
    fields.CalcOffsets();
    def.SetName("IDX_K");
    def.SetColumnCount(1);
    def.GetColumn(0).Name = fields.GetFieldDef(0)->Name();
    index = std::make_unique<TKRBBTreeIndex>(this);
    index->Open(def);
  }
  TKRBPageManager& GetPageManager() override { return pages; }
  const TKRBFieldDefs* GetFieldDefs() const override { return &fields; }
  void ReadRecord(std::int32_t, const TKRBRecordID&, std::uint8_t*) override {}
  std::unique_ptr<TKRBTableScanCursor> AttachScanCursor(const TKRBIndexCursor&) override { return nullptr; }

  std::int32_t RecordSize() const { return fields.RecordBufferSize(); }
  std::uint8_t* Value(std::vector<std::uint8_t>& record) const {
    return record.data() + fields.GetFieldDef(0)->BufferOffset;
  }

  TKRBMemoryPageManager pages;
  TKRBFieldDefs fields;
  TKRBIndexDef def;
  std::unique_ptr<TKRBBTreeIndex> index;
};

class InsertCursor : public TKRBIndexCursor {
 public:
  std::int32_t GetSessionID() const override { return kSession; }
  const std::uint8_t* GetRecordBuffer() const override { return buffer.data(); }
  const std::uint8_t* GetOldRecordBuffer() const override { return buffer.data(); }
  TKRBRecordID GetRecordID() const override { return id; }
  std::vector<std::uint8_t> buffer;
  TKRBRecordID id;
};

std::vector<std::int32_t> IntKeys() {
  std::vector<std::int32_t> keys(kIntKeys);
  for (int i = 0; i < kIntKeys; ++i) keys[static_cast<std::size_t>(i)] = i * 3;
  std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
  return keys;
}

// German-looking names in cp1252, up to 30 characters, with repeats as real data has.
std::vector<std::string> TextKeys() {
  static const char* const first[] = {"Müller", "Schäfer", "Bäcker", "Groß", "Köhler", "Weiß", "Schröder",
                                      "Hoffmann", "Krüger", "Böhm", "Jäger", "Fuß", "Löwe", "Würz", "Zöllner"};
  static const char* const second[] = {"straße", "hof", "bach", "gärten", "mühle", "weg", "höhe", "brück"};
  std::mt19937 rng(7);
  std::vector<std::string> out;
  out.reserve(kTextKeys);
  for (int i = 0; i < kTextKeys; ++i) {
    std::string s = std::string(first[rng() % 15]) + "-" + second[rng() % 8] + " " + std::to_string(rng() % 50000);
    s = rtl::Utf8ToCp1252(s);
    if (s.size() > 30) s.resize(30);
    out.push_back(s);
  }
  return out;
}

struct KorbisInts {
  BenchTable table{aftInteger, 0};
  std::vector<std::int32_t> keys = IntKeys();
  KorbisInts() {
    InsertCursor c;
    c.buffer.assign(static_cast<std::size_t>(table.RecordSize()), 0);
    for (int i = 0; i < kIntKeys; ++i) {
      std::memcpy(table.Value(c.buffer), &keys[static_cast<std::size_t>(i)], 4);
      c.id = TKRBRecordID{i + 1, 0};
      table.index->InsertKey(c);
      if (i % 1000 == 999) table.pages.CommitPages(kSession);
    }
    table.pages.CommitPages(kSession);
  }
};

struct KorbisTexts {
  BenchTable table{aftVarchar, 30};
  std::vector<std::string> keys = TextKeys();
  KorbisTexts() {
    InsertCursor c;
    c.buffer.assign(static_cast<std::size_t>(table.RecordSize()), 0);
    for (int i = 0; i < kTextKeys; ++i) {
      std::uint8_t* v = table.Value(c.buffer);
      std::memset(v, 0, 31);
      std::memcpy(v, keys[static_cast<std::size_t>(i)].data(), keys[static_cast<std::size_t>(i)].size());
      c.id = TKRBRecordID{i + 1, 0};
      table.index->InsertKey(c);
      if (i % 1000 == 999) table.pages.CommitPages(kSession);
    }
    table.pages.CommitPages(kSession);
  }
};

KorbisInts& Ints() {
  static KorbisInts instance;
  return instance;
}
KorbisTexts& Texts() {
  static KorbisTexts instance;
  return instance;
}

// One search with a start (and optional end) condition; counts up to `limit` records.
int KorbisSearch(BenchTable& t, std::vector<std::uint8_t>& from, std::uint8_t from_kind,
                 std::vector<std::uint8_t>* to, int limit) {
  TKRBScanSearchCondition start, end;
  start.Kind = from_kind;
  start.KeyBuffer = from.data();
  start.KeyFieldCount = 1;
  if (to) {
    end.Kind = sckLess;
    end.KeyBuffer = to->data();
    end.KeyFieldCount = 1;
  }
  TKRBIndexSearchState state;
  TKRBRecordID id;
  int n = 0;
  for (bool first = true;
       n < limit && t.index->FindKey(kSession, first, &state, id, nullptr, to ? &end : nullptr, &start, true);
       first = false)
    ++n;
  return n;
}

class Sqlite {
 public:
  explicit Sqlite(bool text) {
    sqlite3_open(":memory:", &db_);
    Exec(text ? "CREATE TABLE t(k TEXT)" : "CREATE TABLE t(k INTEGER)");
    Exec("CREATE INDEX t_k ON t(k)");
  }
  ~Sqlite() { sqlite3_close(db_); }
  void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
    return s;
  }

 private:
  sqlite3* db_ = nullptr;
};

struct SqliteInts {
  Sqlite db{false};
  std::vector<std::int32_t> keys = IntKeys();
  SqliteInts() {
    db.Exec("BEGIN");
    sqlite3_stmt* s = db.Prepare("INSERT INTO t(k) VALUES(?)");
    for (std::int32_t k : keys) {
      sqlite3_bind_int(s, 1, k);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    db.Exec("COMMIT");
  }
};

struct SqliteTexts {
  Sqlite db{true};
  std::vector<std::string> keys = TextKeys();
  std::vector<std::string> utf8;
  SqliteTexts() {
    for (const std::string& k : keys) utf8.push_back(rtl::Cp1252ToUtf8(k));
    db.Exec("BEGIN");
    sqlite3_stmt* s = db.Prepare("INSERT INTO t(k) VALUES(?)");
    for (const std::string& k : utf8) {
      sqlite3_bind_text(s, 1, k.c_str(), static_cast<int>(k.size()), SQLITE_STATIC);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    db.Exec("COMMIT");
  }
};

SqliteInts& SInts() {
  static SqliteInts instance;
  return instance;
}
SqliteTexts& STexts() {
  static SqliteTexts instance;
  return instance;
}

// ---- building ----

void BM_Korbis_BuildIntIndex(benchmark::State& state) {
  for (auto _ : state) {
    KorbisInts built;
    benchmark::DoNotOptimize(built.table.index->RootPage());
    state.PauseTiming();
    built.table.index->FreePages(kSession);
    built.table.pages.CommitPages(kSession);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Korbis_BuildIntIndex)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SQLite_BuildIntIndex(benchmark::State& state) {
  for (auto _ : state) {
    SqliteInts built;
    benchmark::DoNotOptimize(&built);
  }
}
BENCHMARK(BM_SQLite_BuildIntIndex)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- integer keys ----

void BM_Korbis_IntPointLookup(benchmark::State& state) {
  KorbisInts& k = Ints();
  std::mt19937 rng(1);
  std::vector<std::uint8_t> key(static_cast<std::size_t>(k.table.RecordSize()), 0);
  int found = 0;
  for (auto _ : state) {
    std::int32_t v = k.keys[rng() % kIntKeys];
    std::memcpy(k.table.Value(key), &v, 4);
    found += KorbisSearch(k.table, key, sckEqual, nullptr, 1);
  }
  if (found != static_cast<int>(state.iterations())) state.SkipWithError("a key was not found");
}
BENCHMARK(BM_Korbis_IntPointLookup);

void BM_SQLite_IntPointLookup(benchmark::State& state) {
  SqliteInts& s = SInts();
  sqlite3_stmt* q = s.db.Prepare("SELECT rowid FROM t WHERE k = ?");
  std::mt19937 rng(1);
  int found = 0;
  for (auto _ : state) {
    sqlite3_bind_int(q, 1, s.keys[rng() % kIntKeys]);
    if (sqlite3_step(q) == SQLITE_ROW) ++found;
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  if (found != static_cast<int>(state.iterations())) state.SkipWithError("a key was not found");
}
BENCHMARK(BM_SQLite_IntPointLookup);

void BM_Korbis_IntRangeScan(benchmark::State& state) {
  KorbisInts& k = Ints();
  std::mt19937 rng(2);
  std::vector<std::uint8_t> from(static_cast<std::size_t>(k.table.RecordSize()), 0), to = from;
  std::int64_t rows = 0;
  for (auto _ : state) {
    std::int32_t lo = static_cast<std::int32_t>(rng() % (kIntKeys - kScanLength)) * 3;
    std::int32_t hi = lo + kScanLength * 3;
    std::memcpy(k.table.Value(from), &lo, 4);
    std::memcpy(k.table.Value(to), &hi, 4);
    rows += KorbisSearch(k.table, from, sckGreaterOrEqual, &to, kIntKeys);
  }
  if (rows != static_cast<std::int64_t>(state.iterations()) * kScanLength) state.SkipWithError("wrong row count");
}
BENCHMARK(BM_Korbis_IntRangeScan);

void BM_SQLite_IntRangeScan(benchmark::State& state) {
  SqliteInts& s = SInts();
  sqlite3_stmt* q = s.db.Prepare("SELECT rowid FROM t WHERE k >= ? AND k < ?");
  std::mt19937 rng(2);
  std::int64_t rows = 0;
  for (auto _ : state) {
    int lo = static_cast<int>(rng() % (kIntKeys - kScanLength)) * 3;
    sqlite3_bind_int(q, 1, lo);
    sqlite3_bind_int(q, 2, lo + kScanLength * 3);
    while (sqlite3_step(q) == SQLITE_ROW) ++rows;
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  if (rows != static_cast<std::int64_t>(state.iterations()) * kScanLength) state.SkipWithError("wrong row count");
}
BENCHMARK(BM_SQLite_IntRangeScan);

// ---- German text keys ----

void BM_Korbis_TextPointLookup(benchmark::State& state) {
  KorbisTexts& k = Texts();
  std::mt19937 rng(3);
  std::vector<std::uint8_t> key(static_cast<std::size_t>(k.table.RecordSize()), 0);
  int found = 0;
  for (auto _ : state) {
    const std::string& v = k.keys[rng() % kTextKeys];
    std::uint8_t* at = k.table.Value(key);
    std::memset(at, 0, 31);
    std::memcpy(at, v.data(), v.size());
    found += KorbisSearch(k.table, key, sckEqual, nullptr, 1);
  }
  if (found != static_cast<int>(state.iterations())) state.SkipWithError("a key was not found");
}
BENCHMARK(BM_Korbis_TextPointLookup);

void BM_SQLite_TextPointLookup(benchmark::State& state) {
  SqliteTexts& s = STexts();
  sqlite3_stmt* q = s.db.Prepare("SELECT rowid FROM t WHERE k = ?");
  std::mt19937 rng(3);
  int found = 0;
  for (auto _ : state) {
    const std::string& v = s.utf8[rng() % kTextKeys];
    sqlite3_bind_text(q, 1, v.c_str(), static_cast<int>(v.size()), SQLITE_STATIC);
    if (sqlite3_step(q) == SQLITE_ROW) ++found;
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  if (found != static_cast<int>(state.iterations())) state.SkipWithError("a key was not found");
}
BENCHMARK(BM_SQLite_TextPointLookup);

// From a random key, the next 100 keys in order.
void BM_Korbis_TextRangeScan(benchmark::State& state) {
  KorbisTexts& k = Texts();
  std::mt19937 rng(4);
  std::vector<std::uint8_t> from(static_cast<std::size_t>(k.table.RecordSize()), 0);
  std::int64_t rows = 0;
  for (auto _ : state) {
    const std::string& v = k.keys[rng() % kTextKeys];
    std::uint8_t* at = k.table.Value(from);
    std::memset(at, 0, 31);
    std::memcpy(at, v.data(), v.size());
    rows += KorbisSearch(k.table, from, sckGreaterOrEqual, nullptr, kScanLength);
  }
  benchmark::DoNotOptimize(rows);
}
BENCHMARK(BM_Korbis_TextRangeScan);

void BM_SQLite_TextRangeScan(benchmark::State& state) {
  SqliteTexts& s = STexts();
  sqlite3_stmt* q = s.db.Prepare("SELECT rowid FROM t WHERE k >= ? ORDER BY k LIMIT 100");
  std::mt19937 rng(4);
  std::int64_t rows = 0;
  for (auto _ : state) {
    const std::string& v = s.utf8[rng() % kTextKeys];
    sqlite3_bind_text(q, 1, v.c_str(), static_cast<int>(v.size()), SQLITE_STATIC);
    while (sqlite3_step(q) == SQLITE_ROW) ++rows;
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  benchmark::DoNotOptimize(rows);
}
BENCHMARK(BM_SQLite_TextRangeScan);

}  // namespace

// ---- key changes inside a run of equal keys ----

// A row whose key is 0 in an index where `run` rows share that key changes to a key of its own
// and back, as a first numbering changes every row of a run: each change finds the row's entry
// among the equal keys. The time per pair of changes should not grow with the run.
class ChangeCursor : public InsertCursor {
 public:
  const std::uint8_t* GetOldRecordBuffer() const override { return old.data(); }
  std::vector<std::uint8_t> old;
};

void BM_Korbis_KeyChangeInEqualRun(benchmark::State& state) {
  const int run = static_cast<int>(state.range(0));
  BenchTable table{aftInteger, 0};
  ChangeCursor c;
  c.buffer.assign(static_cast<std::size_t>(table.RecordSize()), 0);
  c.old = c.buffer;
  for (int i = 0; i < run; ++i) {
    c.id = TKRBRecordID{i + 1, 0};
    table.index->InsertKey(c);
  }
  table.pages.CommitPages(kSession);
  std::mt19937 rng(11);
  std::vector<std::uint8_t> zero = c.buffer;
  std::vector<std::uint8_t> own = c.buffer;
  for (auto _ : state) {
    const std::int32_t row = static_cast<std::int32_t>(rng() % static_cast<unsigned>(run)) + 1;
    const std::int32_t key = 1000000 + row;
    std::memcpy(table.Value(own), &key, 4);
    c.id = TKRBRecordID{row, 0};
    c.old = zero;
    c.buffer = own;
    table.index->UpdateKey(c);
    c.old = own;
    c.buffer = zero;
    table.index->UpdateKey(c);
    table.pages.CommitPages(kSession);
  }
}
BENCHMARK(BM_Korbis_KeyChangeInEqualRun)->Arg(1000)->Arg(10000)->Arg(100000);

BENCHMARK_MAIN();
