// What the rollback journal costs a commit, on a page file of 4096-byte pages: a small commit
// (three existing pages rewritten, as one row insert touches a row page, an index page and a
// page map) and one big commit (1000 existing pages rewritten and 1000 added), each flushed,
// with the journal and without it. Next to it SQLite on a file with its rollback journal
// (journal_mode DELETE) and without one (journal_mode OFF), synchronous FULL in both, on the
// same shapes of work: one row insert per transaction, and 2000 row inserts in one transaction
// into a table with an integer key and a text index. The ratio journal / no journal of each
// side is what to compare. The same two shapes also run through the engine's own commit path
// (TKRBDiskPageManager::CommitPages with a flush, page cache included), with the journal and
// with its hooks switched off.
//
// Figures of the round that cut a flushed commit's syncs from six (seven through a transaction's
// Commit) to four, SQLite's count for the same commit (strace: journal, folder, pages, the
// journal's cut; SQLite: journal, folder, journal header, pages). RelWithDebInfo, the shared
// machine at load 21-37, three runs each. One-row commit, separate benchmarks: before 26.8 /
// 48.0 / 44.8 ms against SQLite's 24.9 / 20.9 / 24.7 ms; after 16.0 / 19.8 / 27.6 against 11.3 /
// 16.1 / 21.4. Those two benchmarks run seconds apart and drift with the disk's other load; in
// turns (BM_RowCommitInTurns) the engine's commit took 0.72-1.43x SQLite's over nine runs
// (median 1.03), the previous code 1.53-1.95x. The big commit with the journal against without
// it: engine median 1.40x (1.00-2.03 over six runs), SQLite 1.95x (1.22-3.01); before 1.30-1.74x
// against 2.86-3.15x.
// The next round kept the journal beside the file, cut to nothing, between commits, so that a
// commit neither creates nor removes it and syncs no folder: three syncs per one-row commit in
// the steady state (strace: journal, pages, the journal's cut) against SQLite's four. In turns,
// at load 34-36, the engine's commit took 0.82 / 0.77 / 0.84x SQLite's, the previous code's
// 1.04 / 1.02 / 1.40x in the same minutes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_short.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/disk/journal.h"

namespace {

constexpr std::int32_t kPageSize = 4096;
constexpr std::int64_t kDataOffset = 298;
constexpr std::int32_t kPages = 1000;

std::string TempFolder() {
  static std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "krbjournalcost-XXXXXX").string();
    return std::string(::mkdtemp(pattern.data()));
  }();
  return folder;
}

std::int64_t PageOffset(std::int32_t page) { return kDataOffset + static_cast<std::int64_t>(page) * kPageSize; }

// Writes `pages` (new ones beyond the end included) in one flushed commit, through the journal
// when `journaled`.
void Commit(rtl::FileHandle& file, const std::vector<std::int32_t>& pages, bool journaled, std::uint8_t fill) {
  rtl::FileEnv& fs = rtl::DefaultFileEnv();
  krb::TKRBJournal journal(fs, file);
  if (journaled) {
    krb::TKRBJournalStart start;
    start.PageSize = kPageSize;
    start.OriginalSize = file.Size();
    start.Header.resize(kDataOffset);
    file.ReadAt(0, start.Header.data(), start.Header.size());
    // Every commit here flushes, so the file holds none that is not durable yet (as the page
    // manager finds by its change counter).
    start.DatabaseSynced = true;
    journal.Begin(start, true);
    for (std::int32_t p : pages) journal.AddPage(PageOffset(p));
    journal.Seal(true);
  }
  std::vector<std::uint8_t> page(kPageSize, fill);
  for (std::int32_t p : pages) file.WriteAt(PageOffset(p), page.data(), page.size());
  if (journaled) {
    journal.Finish(true);
  } else {
    file.Flush();
  }
}

std::unique_ptr<rtl::FileHandle> FreshPageFile(const std::string& name) {
  const std::string path = TempFolder() + "/" + name;
  auto file = rtl::DefaultFileEnv().OpenFile(path, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone,
                                             rtl::FileCreation::kCreateAlways);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(PageOffset(kPages)), 0x5A);
  file->WriteAt(0, bytes.data(), bytes.size());
  file->Flush();
  return file;
}

void BM_PageFileSmallCommit(benchmark::State& state) {
  const bool journaled = state.range(0) != 0;
  auto file = FreshPageFile("small.kst");
  std::uint8_t fill = 0;
  std::int32_t base = 0;
  for (auto _ : state) {
    Commit(*file, {base % kPages, (base * 7 + 1) % kPages, (base * 13 + 2) % kPages}, journaled, ++fill);
    ++base;
  }
  state.SetLabel(journaled ? "journal" : "no journal");
}
BENCHMARK(BM_PageFileSmallCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(kwbench::MinTime(1.0))->UseRealTime();

void BM_PageFileBigCommit(benchmark::State& state) {
  const bool journaled = state.range(0) != 0;
  std::uint8_t fill = 0;
  std::vector<std::int32_t> pages;
  for (std::int32_t p = 0; p < 2 * kPages; ++p) pages.push_back(p);
  for (auto _ : state) {
    state.PauseTiming();
    auto file = FreshPageFile("big.kst");
    state.ResumeTiming();
    Commit(*file, pages, journaled, ++fill);
  }
  state.SetLabel(journaled ? "journal" : "no journal");
}
BENCHMARK(BM_PageFileBigCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(kwbench::MinTime(1.0))->UseRealTime();

// The disk page manager with the commit hooks of the journal switched off: pages are written in
// place and flushed.
class UnjournaledPageManager final : public krb::TKRBDiskPageManager {
 public:
  using krb::TKRBDiskPageManager::TKRBDiskPageManager;

 protected:
  void BeforeWritePages(const std::vector<std::int32_t>&, bool) override {}
  void AfterWritePages(bool flush) override {
    if (flush) Flush();
  }
  void AbortWritePages() noexcept override {}
};

constexpr krb::TKRBRetryParams kRetry{200, 1};

// A database file with `pages` committed data pages; answers their numbers.
std::unique_ptr<krb::TKRBDiskPageManager> FreshDatabase(const std::string& name, bool journaled, std::int32_t pages,
                                                        std::vector<std::int32_t>& numbers) {
  const std::string path = TempFolder() + "/" + name;
  std::filesystem::remove(path);
  {
    krb::TKRBDiskPageManager creator(kRetry);
    creator.CreateDatabaseFile(path, 8, kPageSize);
    creator.CloseDatabaseFile();
  }
  std::unique_ptr<krb::TKRBDiskPageManager> m;
  if (journaled) {
    m = std::make_unique<krb::TKRBDiskPageManager>(kRetry);
  } else {
    m = std::make_unique<UnjournaledPageManager>(kRetry);
  }
  bool read_only = false;
  m->OpenDatabaseFile(path, true, false, read_only);
  numbers.clear();
  for (std::int32_t i = 0; i < pages; ++i) {
    krb::TKRBPagePtr page = m->NewPage(1);
    numbers.push_back(page->PageNo);
    m->ReleasePage(page);
  }
  m->CommitPages(1, true);
  return m;
}

void Rewrite(krb::TKRBDiskPageManager& m, std::int32_t page_no, std::uint8_t fill) {
  krb::TKRBPagePtr page = m.GetPage(1, page_no);
  std::memset(page->GetData(), fill, static_cast<std::size_t>(m.GetPageDataSize()));
  page->Dirty = true;
  m.ReleasePage(page);
}

void BM_EngineRowCommit(benchmark::State& state) {
  const bool journaled = state.range(0) != 0;
  std::vector<std::int32_t> pages;
  auto m = FreshDatabase("row.kdb", journaled, 100, pages);
  std::uint8_t fill = 0;
  std::size_t base = 0;
  for (auto _ : state) {
    ++fill;
    for (std::size_t k : {base, base * 7 + 1, base * 13 + 2}) Rewrite(*m, pages[k % pages.size()], fill);
    m->CommitPages(1, true);
    ++base;
  }
  m->CloseDatabaseFile();
  state.SetLabel(journaled ? "journal" : "no journal");
}
BENCHMARK(BM_EngineRowCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(kwbench::MinTime(1.0))->UseRealTime();

void BM_EngineBigCommit(benchmark::State& state) {
  const bool journaled = state.range(0) != 0;
  std::uint8_t fill = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::int32_t> pages;
    auto m = FreshDatabase("big.kdb", journaled, 1000, pages);
    state.ResumeTiming();
    ++fill;
    for (std::int32_t no : pages) Rewrite(*m, no, fill);
    for (int i = 0; i < 1000; ++i) {
      krb::TKRBPagePtr page = m->NewPage(1);
      std::memset(page->GetData(), fill, static_cast<std::size_t>(m->GetPageDataSize()));
      m->ReleasePage(page);
    }
    m->CommitPages(1, true);
    state.PauseTiming();
    m->CloseDatabaseFile();
    m.reset();
    state.ResumeTiming();
  }
  state.SetLabel(journaled ? "journal" : "no journal");
}
BENCHMARK(BM_EngineBigCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(kwbench::MinTime(1.0))->UseRealTime();

sqlite3* OpenSqlite(const std::string& name, bool journaled) {
  const std::string path = TempFolder() + "/" + name;
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-journal");
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, journaled ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE birds(id INTEGER PRIMARY KEY, name TEXT); CREATE INDEX birds_name ON birds(name)",
               nullptr, nullptr, nullptr);
  return db;
}

void Insert(sqlite3_stmt* insert, std::int64_t id) {
  std::string name = "Bird " + std::to_string(id * 7919 % 100003);
  sqlite3_bind_int64(insert, 1, id);
  sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(insert);
  sqlite3_reset(insert);
}

void BM_SqliteRowCommit(benchmark::State& state) {
  const bool journaled = state.range(0) != 0;
  sqlite3* db = OpenSqlite("small.db", journaled);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO birds VALUES(?, ?)", -1, &insert, nullptr);
  std::int64_t id = 0;
  for (auto _ : state) Insert(insert, ++id);
  sqlite3_finalize(insert);
  sqlite3_close(db);
  state.SetLabel(journaled ? "journal DELETE" : "journal OFF");
}
BENCHMARK(BM_SqliteRowCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(kwbench::MinTime(1.0))->UseRealTime();

void BM_SqliteBigTransaction(benchmark::State& state) {
  const bool journaled = state.range(0) != 0;
  std::int64_t id = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = OpenSqlite("big.db", journaled);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO birds VALUES(?, ?)", -1, &insert, nullptr);
    // A first batch, so that the big transaction also rewrites pages that existed before it.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < 2000; ++i) Insert(insert, ++id);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < 2000; ++i) Insert(insert, ++id);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetLabel(journaled ? "journal DELETE" : "journal OFF");
}
BENCHMARK(BM_SqliteBigTransaction)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(kwbench::MinTime(1.0))->UseRealTime();

// The one-row commit of the engine and of SQLite (journal DELETE) taken in turns within one
// loop, each timed on its own: on a disk that other work shares, a second of one side's commits
// and then a second of the other's meet different loads, and the ratio of two separate
// benchmarks drifts with it. Each iteration runs a turn of 8 commits of each side, the side
// that goes first alternating: short enough to meet the same load, long enough that each side
// mostly pays for its own file system work (a commit's sync also commits whatever metadata the
// other side left behind). Counters: each side's mean real time per commit and their ratio.
void BM_RowCommitInTurns(benchmark::State& state) {
  std::vector<std::int32_t> pages;
  auto m = FreshDatabase("turns.kdb", true, 100, pages);
  sqlite3* db = OpenSqlite("turns.db", true);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO birds VALUES(?, ?)", -1, &insert, nullptr);
  using Clock = std::chrono::steady_clock;
  Clock::duration engine{}, sqlite{};
  std::uint8_t fill = 0;
  std::size_t base = 0;
  std::int64_t id = 0;
  auto engine_commit = [&] {
    const auto start = Clock::now();
    ++fill;
    for (std::size_t k : {base, base * 7 + 1, base * 13 + 2}) Rewrite(*m, pages[k % pages.size()], fill);
    m->CommitPages(1, true);
    ++base;
    engine += Clock::now() - start;
  };
  auto sqlite_commit = [&] {
    const auto start = Clock::now();
    Insert(insert, ++id);
    sqlite += Clock::now() - start;
  };
  constexpr int kTurn = 8;
  bool engine_first = true;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      for (int i = 0; i < kTurn; ++i) {
        if (engine_first == (side == 0)) {
          engine_commit();
        } else {
          sqlite_commit();
        }
      }
    }
    engine_first = !engine_first;
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  m->CloseDatabaseFile();
  const double n = static_cast<double>(state.iterations()) * kTurn;
  const double engine_ms = std::chrono::duration<double, std::milli>(engine).count() / n;
  const double sqlite_ms = std::chrono::duration<double, std::milli>(sqlite).count() / n;
  state.counters["engine_ms"] = engine_ms;
  state.counters["sqlite_ms"] = sqlite_ms;
  state.counters["ratio"] = sqlite_ms > 0 ? engine_ms / sqlite_ms : 0;
}
BENCHMARK(BM_RowCommitInTurns)->Unit(benchmark::kMillisecond)->MinTime(kwbench::MinTime(3.0))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
