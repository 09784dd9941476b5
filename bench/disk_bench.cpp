// Disk tables next to SQLite on a file: 100,000 rows into a table with an integer primary key
// and a text index, once in one transaction and once row by row without one, then random point
// lookups by the primary key.
//
// What each side promises, and how SQLite is set to match:
// - in one transaction: the engine commits with a flush (Commit(true)); SQLite runs one
//   BEGIN ... COMMIT with journal_mode DELETE and synchronous FULL;
// - row by row: each engine write commits its pages at once without a flush (atomic, visible to
//   other processes, not synced); SQLite autocommits each INSERT with journal_mode DELETE and
//   synchronous OFF.
// Run with -DKW_BUILD_BENCH=ON; the ratios of the two sides are what to read. First run (Release,
// 8 cores, shared machine): one transaction 4.9 s against 0.14 s (35x), row by row 42.7 s
// against 8.1 s (5.3x), a point lookup 246 us against 12.8 us (19x). Each engine write re-reads
// the page maps and the most-updated file and runs the cursor's search machinery; that is where
// the gap lies.
// After the page cache was validated once per lock scope through the change counter (own
// commits keep it), table objects reload their maps only when the file or another object of the
// process changed them, and the searches for room, the header reads and the CRC got cheaper
// (RelWithDebInfo, same loaded machine, both builds in one run): one transaction 7.3 s -> 0.78 s
// against 0.23 s (3.3x), row by row 54.4 s -> 22.8 s against 11.1 s (2.1x), a point lookup
// 380 us -> 55 us against 14-19 us (3-4x). What remains: row by row, the journal of every
// commit (create, before-images with their checksums, remove) and the table lock and counter
// bump per write; a lookup, the S lock and the header read of each read bracket and the page
// reads of a 200-page cache.
// With KRB_BENCH_JOURNAL=off in the environment both sides run without their rollback journal
// (the engine writes pages in place, SQLite with journal_mode OFF), which gives each journal's
// cost as the ratio of two runs. Measured so (RelWithDebInfo, same loaded machine, best of two
// runs each way): one transaction 1.11 s with the journal against 0.91 s without (1.2x; SQLite
// 0.171 s against 0.155 s, 1.1x), row by row 18.3 s against 6.4 s (2.9x; SQLite 9.6 s against
// 3.5 s, 2.8x). A big transaction journals only the few pages that existed before it; a commit
// of one row creates, fills, seals and removes a journal file of its own.
// System calls were the gap (this machine runs under a hypervisor: a call costs 1-2 us). A lookup
// made 21 (the S lock of its read bracket 6, two header reads 6, three page reads each with a
// look for a dead commit's journal 6, ...), a row commit about 60. Now: the journal is looked for
// once per locked scope instead of before every page read, a lock range is tested with one
// query instead of a lock and an unlock, page-number bound checks use the page count already
// seen, the counter bump writes the header alone and the journal reads its before-images
// without asking the file's size: 12 calls per lookup, about 45 per row commit. Old (main at
// c70f9f4) and new code and SQLite in one run (RelWithDebInfo, CPU time, machine at load 45):
// one transaction 1,501 -> 1,090 ms against 248-306 ms (4.9x -> 4.4x), row by row
// 27.6 -> 24.7 s against 13.7-14.0 s (2.0x -> 1.76x), a point lookup 52.1 -> 46.4 us against
// 21.7-23.0 us (2.4x -> 2.0x; at load 30: 42.3 -> 31.1 us against 15-16 us). What remains: a
// lookup's S lock (5 calls), header read under the free-space byte (3) and page reads of the
// 200-page cache (3, a 2,000-page cache measured no better); a row commit journals six pages
// (row slot, data item, two index leaves, the table's space map and its map of maps) where SQLite
// journals two or three; the one transaction spends its time in page allocation (each takes the
// free-space byte and reads three map pages), the B-tree and the per-row save of the
// most-updated file.
// Next round (old = main at 0d20f8f, new = this code, SQLite beside each; RelWithDebInfo, CPU
// time, machine at load 10-15 with wall times up to twice the CPU times, so single figures
// move by 20%; the ratio is of the SQLite run beside each):
//   line              Korbis old   Korbis new   SQLite          ratio old -> new
//   one transaction   999 ms       787-793 ms   192-212 ms      4.7x -> 4.0-4.1x
//   row by row        21.4-24.2 s  18.9 s       11.5-12.8 s     1.86-1.89x -> 1.51x
//   point lookup      43-53 us     22.3-28.5 us 16.8-21.6 us    2.4x -> 1.33x
// (row by row before the journal's salt and the counter parts below: 21.4 s, 1.78x).
// Where the time went and what changed: a lookup made 10-12 system calls (the S lock 5, a look
// for a dead commit's journal, the header read under the free-space byte 3, 1-3 page reads of
// the 200-page cache that evicted in the order pages came in); now 8: the cache keeps the 2,000
// pages last taken, a table's locked scope looks for a journal only when the change counter
// moved since its last look (a dead commit to the table held RW and bumped the counter first),
// and an index point search finds the end of its run of equal keys in its leaf instead of a
// second descent. The S lock and the locked header read stay: they are what other processes see
// and what keeps a header read whole. Page allocation read each map page in two calls and wrote
// all three maps and header and tail every time (about 17 calls); now each map page is one call,
// only changed maps are written, the extent map is read only when it changes, header and tail go
// out together (about 7). The most-updated file was serialised and compared after every row
// write (18% of the one transaction's instructions); now only when an index root or a sequence
// moved. Allocations, frees and table-list saves (ours included) made every cached page stale;
// now only the commits part of the counter does. A journal was looked for twice and cut before
// its removal, and its salt came from a std::random_device set up per commit (4% of a row). A
// row commit now makes 45 calls (48 before): the RW lock 7, two header reads 7, journal
// creation 6, six before-images read and written 12, seal, six page writes, removal. Left: the
// one transaction holds all 3,000 pages it writes in memory (SQLite spills at 2 MB), and each
// first touch of a page buffer costs a page fault here (about 15% of it), the B-tree's text
// compares, the record manager's search for room, the 6 journaled pages per row commit (the
// table's space map and its map of maps change with every row: file format), the CRC of the
// before-images (8% of a row).
//
// Later round (idle machine, six runs): one transaction 1.28-1.61x SQLite (median 1.47; before
// 1.6-1.7): field values of the field's own type written without copies, a page's checked item
// directory kept while its bytes are unchanged, the most-updated marks compared in place, a page
// cache hit that moves no list node. Left: the page manager's lock taken about 30 times a row
// (12% of instructions), the search for a page with room taking each full map page again (13%),
// the kernel zeroing fresh page memory (10-13%), the map file saved with every row (3%).
//
// Next round (idle machine, five alternating runs each): one transaction 1.22-1.37x SQLite
// (median 1.26; the program before it 1.34-1.49, median 1.39); instructions 1.864 G -> 1.560 G.
// The page manager's lock is taken once per row (re-entrant for its holder); a map page found
// full, or whose first entry with room is known, is answered without taking it while the copy it
// was seen on is the one a take would give (a rollback or another process's commit makes it take
// the page again); a run of allocations grows the file once and gives unused pages back at the
// end. Left: page faults on fresh page memory (about 7%), the map file saved with every row (3%),
// the B-tree insert (44% of instructions).
//
// 2026-12-16 (loaded machine, three alternating runs each, Korbis/SQLite CPU): a point lookup
// 1.00-1.08 -> 0.87-0.96 (16.6-17.0 us -> 14.7-14.9 us against 15.4-16.9 us). Its read bracket's
// S lock sets its byte and then asks about the locks file's guard and the other slots' RW bytes
// instead of taking the guard around that look: 6 -> 5 system calls a lookup (S 3, the counter,
// S given back).
//
// Row by row after the journal was kept between flushed commits (2026-12-16; a machine at load
// 17-40, where single runs scatter by a third; CPU time ratio Korbis/SQLite, runs taken in turns
// on one core, two programs side by side on two cores; medians): the code before the kept journal
// 1.13-1.36 (median 1.15, 11 runs, Korbis 12.6 s), the code with it 1.16-1.38 (median 1.26,
// 7 runs, 14.1 s), after the mend 0.82-1.35 (median 1.13, 12 runs, 12.4 s). Every row's commit
// (unflushed) looked for the kept journal first, though the unflushed commit before it had
// removed it: a failed open, reported by an exception (its message built, thrown, caught), and the
// file's time asked for a sync that was not known. 33.3 -> 35.3 -> 33.3 system calls a row
// (SQLite 35.8), 99k -> 137k -> 95k instructions a row in the commit's line (callgrind, at 10,000-
// 80,000 rows; 38k of the rise the exception). Now the kept journal is looked for first only
// after a commit that kept one, the time only when a sync is known, and a commit's journal
// entries take their buffer once (68k instructions a row, of which memset counts 26k byte by
// byte: the entries' zeroed room). The sessions' private page copies, which came in the same
// round, add no measurable instructions here (one session; the instructions a row, less the
// kept journal's look, went down). Left of the gap (SQLite's row is about 105 us of CPU, two
// thirds of it in the kernel, as is ours): a row changes six pages (row slot, text item, two
// index leaves, the table's space map and its map of maps) where SQLite changes three, and each
// is read back for its before-image (6 preads; SQLite keeps the original in memory), journaled
// and written.
//
// Row by row, 2026-12-16 (old = main at fed7ae9, new = this code, SQLite beside each; CPU time,
// runs in turns on one core, mostly while crash campaigns ran on three others, machine at load
// 9 and more; Korbis/SQLite, 15 runs each): 1.05-1.87 (median 1.19, Korbis 15.3 s) -> 0.79-1.05
// (median 0.95, 11.5 s); SQLite's runs 9.1-16.9 s. The other lines, three runs each: one
// transaction 0.90-1.24 -> 0.81-0.91, a point lookup 0.70-0.85 -> 0.79-0.88 (noise). 33.3 ->
// 29.3 system calls a row (SQLite 35.8). What changed:
// - the journal read each before-image back from the file, though the commit before had written
//   five of the six pages. The page manager keeps the bytes its commits wrote (the last 64 pages,
//   as written: enciphered where the file is), and the journal takes them from there while they
//   are the file's: a page's copy goes when the page is freed or written outside a commit, all of
//   them when a commit fails, a journal is played back or the cache generation shows another
//   process's commit since they were made; under the commit lock byte one read of the counter
//   catches a commit that came in between this commit's bump and its lock (8 -> 4 preads a row:
//   the text index's leaf, a random one of hundreds, is mostly not among the 64);
// - the journal's entries no longer zero their room before the page is copied in (the 26k
//   instructions of memset a row), and its sealed header goes out with the entries in one write;
// - an unflushed commit created its journal and removed it: a file made and freed in the folder
//   each row (a loop of create, write, remove takes 49 us here, one of open, write, cut 41 us).
//   It now cuts it and leaves it beside the file, as a flushed commit does, and the next commit
//   opens it; a flushed commit after it syncs the folder for a name no sync made durable.
// Left: the table's RW lock (5 fcntl a row), the counter read twice, the journal's open, flock,
// size and close (a journal kept open between commits would hold its flock against the other
// processes' commits), six page writes and 25 KB of journal a row, where SQLite changes three
// pages.
//
// 2026-12-18, a row found by a key search is checked against the search (a row a damaged page
// makes up is refused): the look-up's row against its condition, 143 instructions of about
// 22,000 a look-up here (callgrind, its pages mostly read from the file); a row read in the
// key's order against its entry's key, a row of a key range against the range. Three runs each
// before and after in turns on one core of a machine at load 30-50 (Korbis / SQLite): PointLookup
// 0.80-1.06 -> 0.78-0.89; sql_bench's Disk_PointLookupPos 0.60-0.98 -> 0.71-0.80, Disk_KeyRange
// 0.42-0.71 -> 0.52-1.03, Disk_InsertPrepared 0.41-0.89 -> 0.63-1.16: unchanged within the
// load's scatter.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/disk/disk_database.h"
#include "engine/disk/disk_table.h"
#include "engine/sql/sql_expression.h"
#include "engine/testing/unjournaled_page_manager.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"

namespace {

using namespace krb;

std::string Folder() {
  static std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "krbdiskbench-XXXXXX").string();
    return std::string(::mkdtemp(pattern.data()));
  }();
  return folder;
}

bool JournalOff() {
  const char* journal = ::getenv("KRB_BENCH_JOURNAL");
  return journal != nullptr && std::string(journal) == "off";
}

std::string Key(std::int64_t i) { return "Huhn-" + std::to_string((i * 7919) % 1000003); }

// One database file with a connected session and a cursor on the table ROWS.
class Engine {
 public:
  explicit Engine(const std::string& name) : file_(Folder() + "/" + name) {
    std::filesystem::remove(file_);
    RegisterSQLExpressions();  // Locate builds its condition as an SQL expression
    InitializeDatabaseDataList();
    db_ = std::make_unique<TKRBDiskDatabaseData>();
    db_->DatabaseName = name;
    db_->DatabaseFileName = std::u16string(file_.begin(), file_.end());
    if (JournalOff())
      db_->SetPageManagerFactory(
          [](const TKRBRetryParams& params) { return std::make_unique<TKRBUnjournaledPageManager>(params); });
    TKRBLocalSession creator;
    Configure(creator);
    db_->CreateDatabase(&creator);
    {
      auto& list = DatabaseDataList();
      std::lock_guard<std::recursive_mutex> guard(list.Mutex);
      list.Items.push_back(db_.get());
    }
    Configure(session_);
    session_.SetConnected(true);
    TKRBFieldDefs fields;
    AddField(fields, "ID", aftInteger, 0);
    AddField(fields, "NAME", aftVarchar, 30);
    TKRBIndexDefs indexes;
    AddIndexDef(indexes, "PK_ROWS", "ID", true);
    AddIndexDef(indexes, "IX_NAME", "NAME", false);
    TKRBConstraintDefs constraints;
    TKRBLocalCursor creator_cursor;
    creator_cursor.Session = &session_;
    creator_cursor.TableName = "ROWS";
    creator_cursor.CreateTable(fields, indexes, constraints);
    cursor_.Session = &session_;
    cursor_.TableName = "ROWS";
    cursor_.OpenTable(nullptr, nullptr, nullptr);
  }
  ~Engine() {
    cursor_.CloseTable();
    session_.SetConnected(false);
    auto& list = DatabaseDataList();
    std::lock_guard<std::recursive_mutex> guard(list.Mutex);
    list.Items.erase(std::remove(list.Items.begin(), list.Items.end(), db_.get()), list.Items.end());
    db_.reset();
    std::filesystem::remove(file_);
  }

  void Insert(std::int64_t i) {
    cursor_.StartNewRecord();
    TKRBVariant id(bftInteger);
    id.SetAsInteger(static_cast<std::int32_t>(i));
    cursor_.SetField("ID", id);
    TKRBVariant name(bftString);
    name.SetAsString(Key(i));
    cursor_.SetField("NAME", name);
    cursor_.PostRecord(true);
    if (cursor_.Status != 0) throw std::runtime_error(cursor_.LastError);
  }
  bool Find(std::int64_t i) {
    TKRBVariant id(bftInteger);
    id.SetAsInteger(static_cast<std::int32_t>(i));
    return cursor_.Locate({"ID"}, {&id}, {});
  }
  TKRBLocalSession& Session() { return session_; }

 private:
  void Configure(TKRBLocalSession& s) {
    s.DatabaseName = db_->DatabaseName;
    s.DatabaseFileName = file_;
    s.DatabaseFileNameWide = std::u16string(file_.begin(), file_.end());
    s.LockRetryCount = 20000;
    s.LockDelay = 16;
    s.Options = {4096, 8, 367, 4};
  }
  static void AddField(TKRBFieldDefs& defs, const char* name, std::uint8_t type, std::int32_t size) {
    TKRBFieldDef* f = defs.AddFieldDef();
    f->SetName(name);
    f->SetDataType(type, size);
  }
  static void AddIndexDef(TKRBIndexDefs& defs, const char* name, const char* column, bool primary) {
    TKRBIndexDef* d = defs.AddIndexDef();
    d->SetName(name);
    d->Primary = primary;
    d->Unique = primary;
    d->SetColumnCount(1);
    d->GetColumn(0).Name = column;
  }

  std::string file_;
  std::unique_ptr<TKRBDiskDatabaseData> db_;
  TKRBLocalSession session_;
  TKRBLocalCursor cursor_;
};

class Lite {
 public:
  Lite(const std::string& name, bool synchronous_full) : file_(Folder() + "/" + name) {
    std::filesystem::remove(file_);
    sqlite3_open(file_.c_str(), &db_);
    Exec("PRAGMA page_size=4096");
    Exec(JournalOff() ? "PRAGMA journal_mode=OFF" : "PRAGMA journal_mode=DELETE");
    Exec(synchronous_full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    Exec("CREATE TABLE rows(id INTEGER PRIMARY KEY, name VARCHAR(30))");
    Exec("CREATE INDEX ix_name ON rows(name)");
    sqlite3_prepare_v2(db_, "INSERT INTO rows VALUES(?, ?)", -1, &insert_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT name FROM rows WHERE id = ?", -1, &find_, nullptr);
  }
  ~Lite() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(find_);
    sqlite3_close(db_);
    std::filesystem::remove(file_);
  }
  void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  void Insert(std::int64_t i) {
    const std::string key = Key(i);
    sqlite3_bind_int64(insert_, 1, i);
    sqlite3_bind_text(insert_, 2, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert_);
    sqlite3_reset(insert_);
  }
  bool Find(std::int64_t i) {
    sqlite3_bind_int64(find_, 1, i);
    const bool found = sqlite3_step(find_) == SQLITE_ROW;
    sqlite3_reset(find_);
    return found;
  }

 private:
  std::string file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* find_ = nullptr;
};

void BM_KorbisInsertOneTransaction(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<Engine>("tx.vlt");
    state.ResumeTiming();
    e->Session().StartTransaction();
    for (std::int64_t i = 0; i < state.range(0); ++i) e->Insert(i);
    e->Session().Commit(true);
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SQLiteInsertOneTransaction(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto l = std::make_unique<Lite>("tx.sqlite", true);
    state.ResumeTiming();
    l->Exec("BEGIN");
    for (std::int64_t i = 0; i < state.range(0); ++i) l->Insert(i);
    l->Exec("COMMIT");
    state.PauseTiming();
    l.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_KorbisInsertRowByRow(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<Engine>("rows.vlt");
    state.ResumeTiming();
    for (std::int64_t i = 0; i < state.range(0); ++i) e->Insert(i);
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SQLiteInsertRowByRow(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto l = std::make_unique<Lite>("rows.sqlite", false);
    state.ResumeTiming();
    for (std::int64_t i = 0; i < state.range(0); ++i) l->Insert(i);
    state.PauseTiming();
    l.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

constexpr std::int64_t kRows = 100000;

void BM_KorbisPointLookup(benchmark::State& state) {
  static Engine* e = [] {
    auto* engine = new Engine("lookup.vlt");
    engine->Session().StartTransaction();
    for (std::int64_t i = 0; i < kRows; ++i) engine->Insert(i);
    engine->Session().Commit(true);
    return engine;
  }();
  std::mt19937_64 random(42);
  for (auto _ : state) benchmark::DoNotOptimize(e->Find(static_cast<std::int64_t>(random() % kRows)));
  state.SetItemsProcessed(state.iterations());
}

void BM_SQLitePointLookup(benchmark::State& state) {
  static Lite* l = [] {
    auto* lite = new Lite("lookup.sqlite", true);
    lite->Exec("BEGIN");
    for (std::int64_t i = 0; i < kRows; ++i) lite->Insert(i);
    lite->Exec("COMMIT");
    return lite;
  }();
  std::mt19937_64 random(42);
  for (auto _ : state) benchmark::DoNotOptimize(l->Find(static_cast<std::int64_t>(random() % kRows)));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_KorbisInsertOneTransaction)->Arg(kRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteInsertOneTransaction)->Arg(kRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KorbisInsertRowByRow)->Arg(kRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteInsertRowByRow)->Arg(kRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KorbisPointLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SQLitePointLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
