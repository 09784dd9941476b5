// The killed-writers campaign of the rollback journal: several processes commit to one database
// file at once, each commit rewriting every data page with a stamp of its own, with no table locks
// (only the commit lock byte orders them), and every process is killed at a random moment -- in
// its open, in a commit, in the playback of a journal that another one left behind when it was
// killed, or in the playback of one whose first playback was itself cut short. After each round,
// once every writer is gone, a fresh open (which plays back what is left) checks every page: all
// hold the values of one commit, each page whole, and no journal was set aside as stale. Prints
// the rounds, kills, commits and every violation. A standalone program, not a timing benchmark;
// exit code 1 when anything failed.
//
// With --exclusive N, N more processes open the file exclusively beside the writers, again and
// again, as soon as no writer has it open: often just after one was killed, and, since each takes
// up to 0.4 ms to have the file alone, often between its look for a journal and its open. Each
// open checks every page as the final check does,
// then reads only, commits a page it allocates (no journal of its own) or rewrites every page,
// and closes. They are killed with the writers. A torn page an exclusive open read, an error of
// one but the file being open elsewhere, or a journal set aside is a violation.
//
// With --replacers N, N more processes replace the file beside the writers, again and again, as
// soon as no process has it open: they copy a file with the first pages over it, or delete it
// and copy that file to its name; the writers then open the new file and die in its commits. They
// are killed with the writers, often half way through. A file missing at the end of a round
// (deleted, not copied yet) is created anew; a torn page, a journal set aside as foreign, a
// journal with content beside the missing file or an error of an open but the file being open
// elsewhere or missing is a violation.
//
//   journal_writers_crash_bench [--rounds N] [--writers N] [--exclusive N] [--replacers N]
//                               [--pages N] [--kill-ms M] [--spread-us U] [--seed S]
//                               [--folder PATH]
// --folder chooses the file system (by default a new folder under the temporary folder). The
// first writer is killed at a moment drawn from 0 .. kill-ms milliseconds after the round
// starts, each further one at a moment drawn from 0 .. spread-us microseconds after the one
// before: the others are then often killed while they play back what the first left.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/coding.h"
#include "engine/base/krb_exception.h"
#include "engine/disk/database_copy.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/disk/journal.h"
#include "engine/testing/fault_injection.h"
#include "engine/testing/journal_commit_workload.h"

namespace {

struct Settings {
  long rounds = 3000;
  int writers = 3;
  int exclusive = 0;
  int replacers = 0;
  int pages = 6;
  int kill_ms = 40;
  int spread_us = 3000;
  std::uint32_t seed = 1;
  std::string folder;
};

Settings Parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--rounds") {
      settings.rounds = std::atol(value);
    } else if (name == "--writers") {
      settings.writers = std::atoi(value);
    } else if (name == "--exclusive") {
      settings.exclusive = std::atoi(value);
    } else if (name == "--replacers") {
      settings.replacers = std::atoi(value);
    } else if (name == "--pages") {
      settings.pages = std::atoi(value);
    } else if (name == "--kill-ms") {
      settings.kill_ms = std::atoi(value);
    } else if (name == "--spread-us") {
      settings.spread_us = std::atoi(value);
    } else if (name == "--seed") {
      settings.seed = static_cast<std::uint32_t>(std::atol(value));
    } else if (name == "--folder") {
      settings.folder = value;
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      std::exit(2);
    }
  }
  if (settings.rounds < 1 || settings.writers < 1 || settings.exclusive < 0 || settings.replacers < 0 ||
      settings.pages < 1 || settings.kill_ms < 1 || settings.spread_us < 1) {
    std::fprintf(stderr,
                 "rounds, writers, pages, kill-ms and spread-us must be positive, exclusive and replacers not negative\n");
    std::exit(2);
  }
  return settings;
}

// Waits long enough for a writer to outlast another one's death in a commit (the lock waits of
// the program's own settings would only make the rounds longer).
constexpr krb::TKRBRetryParams kRetry{2000, 1};
constexpr std::int32_t kSession = 1;

// Counts the writers keep across their deaths (a page shared by every process of the run).
struct Counts {
  std::atomic<long long> commits;
  std::atomic<long long> failed_commits;  // refused with an engine error, rolled back, tried again
  std::atomic<long long> failed_opens;
  std::atomic<long long> exclusive_opens;
  std::atomic<long long> replacements;
  // What the exclusive openers found wrong: counted, the first one of a round kept for the report.
  std::atomic<long long> exclusive_violations;
  std::atomic<int> problem_taken;
  char problem[512];
};

void ReportProblem(Counts& counts, const std::string& problem) {
  ++counts.exclusive_violations;
  if (counts.problem_taken.exchange(1) != 0) return;
  std::snprintf(counts.problem, sizeof counts.problem, "%s", problem.c_str());
}

// A writer: opens the file and commits for ever, every data page rewritten with the commit's
// stamp; with a flush three times in four (a kill takes nothing that was written either way).
// Beside replacers it closes the file after a few commits and opens it again.
[[noreturn]] void Writer(const std::string& path, const std::vector<std::int32_t>& pages, const Settings& settings,
                         std::int64_t round, int writer, Counts& counts) {
  std::mt19937 random(settings.seed * 7919u + static_cast<std::uint32_t>(round * 31 + writer));
  std::int64_t commit = 0;
  for (;;) {
    try {
      krb::TKRBDiskPageManager m(kRetry);
      bool read_only = false;
      m.OpenDatabaseFile(path, true, false, read_only);
      const std::int32_t data_size = m.GetPageDataSize();
      // Beside replacers the file is closed now and then, which lets them replace it.
      for (bool more = true; more; more = settings.replacers == 0 || random() % 4 != 0) {
        ++commit;
        const std::int64_t stamp = round << 24 | std::int64_t{writer} << 20 | commit;
        try {
          for (std::int32_t no : pages) {
            krb::TKRBPagePtr page = m.GetPage(kSession, no);
            krb::FillDataPage(*page, data_size, stamp);
            page->Dirty = true;
            m.ReleasePage(page);
          }
          m.CommitPages(kSession, random() % 4 != 0);
          ++counts.commits;
        } catch (const krb::EKRBException&) {
          ++counts.failed_commits;
          m.RollbackPages(kSession);
        }
      }
    } catch (const std::exception&) {
      ++counts.failed_opens;  // an open refused while another writer died with a journal: again
    }
    if (settings.replacers > 0) ::usleep(static_cast<useconds_t>(random() % 500));
  }
}

// Creates the file under `path` (over one there, which must not be open) and commits its data
// pages; answers their numbers, which are the same every time.
std::vector<std::int32_t> MakeFile(const std::string& path, int count) {
  {
    krb::TKRBDiskPageManager m(kRetry);
    m.CreateDatabaseFile(path, 8, 512);
    m.CloseDatabaseFile();
  }
  krb::TKRBDiskPageManager m(kRetry);
  bool read_only = false;
  m.OpenDatabaseFile(path, true, false, read_only);
  std::vector<std::int32_t> pages;
  for (int i = 0; i < count; ++i) {
    krb::TKRBPagePtr page = m.NewPage(kSession);
    pages.push_back(page->PageNo);
    krb::FillDataPage(*page, m.GetPageDataSize(), 0);
    m.ReleasePage(page);
  }
  m.CommitPages(kSession, true);
  m.CloseDatabaseFile();
  return pages;
}

// A new file, with nothing left beside it of one before.
std::vector<std::int32_t> CreateFile(const std::string& path, int count) {
  for (const std::string& name : {path, krb::JournalFileName(path), krb::ForeignJournalFileName(path)})
    std::filesystem::remove(name);
  return MakeFile(path, count);
}

// Checks every page of the open file: all hold one commit, each whole. Answers what is wrong, or
// an empty text.
std::string CheckPages(krb::TKRBDiskPageManager& m, const std::vector<std::int32_t>& pages) {
  const std::int32_t data_size = m.GetPageDataSize();
  std::int64_t stamp = -1;
  std::string problem;
  for (std::int32_t no : pages) {
    krb::TKRBPagePtr page = m.GetPage(kSession, no);
    const std::uint8_t* d = page->GetData();
    if (no == pages.front()) stamp = krb::LoadLEInt64(d);  // the first page's commit: every other page holds it too
    problem = krb::CheckDataPage(d, data_size, no, stamp);
    m.ReleasePage(page);
    if (!problem.empty()) return problem + " (page " + std::to_string(pages.front()) + " holds it)";
  }
  return {};
}

// An exclusive opener: opens the file alone whenever it can, checks every page, then reads only,
// commits a page it allocated (given back once committed) or rewrites every page with a stamp of
// its own, and closes again.
[[noreturn]] void ExclusiveOpener(const std::string& path, const std::vector<std::int32_t>& pages,
                                  const Settings& settings, std::int64_t round, int opener, Counts& counts) {
  std::mt19937 random(settings.seed * 104729u + static_cast<std::uint32_t>(round * 37 + opener));
  const int writer = settings.writers + opener;  // its stamps are told from the writers' by this number
  // It takes up to 0.4 ms to have the file alone, as on a busy machine.
  krb::TKRBOpenWatchingFileSystem fs([&random](const std::string&, rtl::FileShare share, rtl::FileCreation) {
    if (share == rtl::FileShare::kNone) ::usleep(static_cast<useconds_t>(random() % 400));
  });
  for (std::int64_t turn = 1;; ++turn) {
    try {
      krb::TKRBDiskPageManager m(kRetry, &fs);
      bool read_only = false;
      m.OpenDatabaseFile(path, true, true, read_only);
      ++counts.exclusive_opens;
      const std::string problem = CheckPages(m, pages);
      if (!problem.empty()) ReportProblem(counts, "an exclusive open read " + problem);
      const std::int64_t stamp = round << 24 | std::int64_t{writer} << 20 | turn;
      switch (random() % 3) {
        case 0: break;
        case 1: {
          krb::TKRBPagePtr page = m.NewPage(kSession);
          const std::int32_t no = page->PageNo;
          krb::FillDataPage(*page, m.GetPageDataSize(), stamp);
          page->Dirty = true;
          m.ReleasePage(page);
          m.CommitPages(kSession, true);
          m.FreePage(no);
          break;
        }
        default:
          for (std::int32_t no : pages) {
            krb::TKRBPagePtr page = m.GetPage(kSession, no);
            krb::FillDataPage(*page, m.GetPageDataSize(), stamp);
            page->Dirty = true;
            m.ReleasePage(page);
          }
          m.CommitPages(kSession, random() % 4 != 0);
          ++counts.commits;
      }
      m.CloseDatabaseFile();
    } catch (const krb::EKRBException& e) {
      // Refused while another process has the file open (30364): the expected outcome of most tries;
      // or, beside replacers, while the file is deleted (11351).
      if (e.NativeError() != 30364 && (settings.replacers == 0 || e.NativeError() != 11351))
        ReportProblem(counts, std::string("an exclusive open failed: ") + e.what());
    } catch (const std::exception& e) {
      ReportProblem(counts, std::string("an exclusive open failed: ") + e.what());
    }
    ::usleep(static_cast<useconds_t>(random() % 50));
  }
}

// A replacer: copies `base` (the file as first created, its own) over the file, or deletes the
// file and copies `base` to its name, whenever no other process has it open.
[[noreturn]] void Replacer(const std::string& path, const std::string& base, const Settings& settings,
                           std::int64_t round, int replacer, Counts& counts) {
  std::mt19937 random(settings.seed * 15485863u + static_cast<std::uint32_t>(round * 41 + replacer));
  bool deleted = false;
  for (;;) {
    // A file comes under the name whole or not at all, as a copy does: one created there afresh
    // would be read half made when its replacer is killed. A file deleted is copied again.
    try {
      if (!deleted && random() % 2 == 0) {
        krb::DeleteDatabaseFile(path);
        deleted = true;
        ++counts.replacements;
      }
      krb::CopyDatabaseFile(base, path, rtl::DefaultFileEnv(), krb::TKRBJournalWait{1, 1});
      deleted = false;
      ++counts.replacements;
    } catch (const std::exception&) {
      // Refused while another process has the file open, or gone meanwhile: again.
    }
    ::usleep(static_cast<useconds_t>(random() % 200));
  }
}

// Opens the file as the program does (recovery first) and checks every page; answers what is
// wrong, or an empty text.
std::string Check(const std::string& path, const std::vector<std::int32_t>& pages) {
  try {
    krb::TKRBDiskPageManager m(kRetry);
    bool read_only = false;
    m.OpenDatabaseFile(path, true, false, read_only);
    const std::string problem = CheckPages(m, pages);
    m.CloseDatabaseFile();
    if (!problem.empty()) return problem;
  } catch (const std::exception& e) {
    return std::string("the open failed: ") + e.what();
  }
  if (std::filesystem::exists(krb::StaleJournalFileName(path))) return "a journal was set aside as stale";
  if (std::filesystem::exists(krb::ForeignJournalFileName(path))) return "a journal was set aside as foreign";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = Parse(argc, argv);
  std::string folder = settings.folder;
  const bool own_folder = folder.empty();
  if (own_folder) folder = (std::filesystem::temp_directory_path() / "krbwritersbench-XXXXXX").string();
  else folder += "/krbwritersbench-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::string path = folder + "/writers.kdb";
  void* shared = ::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    std::perror("mmap");
    return 2;
  }
  Counts& counts = *new (shared) Counts{};
  std::vector<std::int32_t> pages = CreateFile(path, settings.pages);
  // Each replacer copies a file of its own, which no other process opens meanwhile.
  auto base = [&folder](int replacer) { return folder + "/base" + std::to_string(replacer) + ".kdb"; };
  for (int r = 0; r < settings.replacers; ++r) MakeFile(base(r), settings.pages);

  std::mt19937 random(settings.seed);
  long long kills = 0, hot_after_round = 0, missing_after_round = 0, violations = 0;
  const auto started = std::chrono::steady_clock::now();
  for (long round = 1; round <= settings.rounds; ++round) {
    struct Kill {
      pid_t pid;
      int at_us;
    };
    std::vector<Kill> writers;
    int at_us = static_cast<int>(random() % (static_cast<unsigned>(settings.kill_ms) * 1000u));
    for (int w = 0; w < settings.writers + settings.exclusive + settings.replacers; ++w) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        if (w < settings.writers) Writer(path, pages, settings, round, w, counts);
        if (w < settings.writers + settings.exclusive)
          ExclusiveOpener(path, pages, settings, round, w - settings.writers, counts);
        const int replacer = w - settings.writers - settings.exclusive;
        Replacer(path, base(replacer), settings, round, replacer, counts);
      }
      writers.push_back({pid, at_us});
      at_us += static_cast<int>(random() % static_cast<unsigned>(settings.spread_us));
    }
    const auto round_start = std::chrono::steady_clock::now();
    for (const Kill& writer : writers) {
      std::this_thread::sleep_until(round_start + std::chrono::microseconds(writer.at_us));
      ::kill(writer.pid, SIGKILL);
    }
    for (const Kill& writer : writers) {
      int status = 0;
      ::waitpid(writer.pid, &status, 0);
      if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        ++kills;
      } else {
        ++violations;
        std::printf("round %ld: a writer ended by itself (status %d)\n", round, status);
      }
    }
    if (krb::HasJournalBeside(rtl::DefaultFileEnv(), path)) ++hot_after_round;
    std::string problem;
    if (counts.problem_taken.exchange(0) != 0) problem = counts.problem;
    if (settings.replacers > 0 && !std::filesystem::exists(path)) {
      // Deleted, and its replacer killed before it created the file anew: nothing to open. A
      // journal with content beside the missing name is a violation (an empty one, kept by a
      // writer for its next commit, is never hot).
      ++missing_after_round;
      if (krb::HasJournalBeside(rtl::DefaultFileEnv(), path))
        problem += (problem.empty() ? "" : "; then ") + std::string("a journal beside the deleted file");
    } else {
      const std::string checked = Check(path, pages);
      if (!checked.empty()) problem += (problem.empty() ? "" : "; then ") + checked;
    }
    if (!problem.empty()) {
      ++violations;
      std::printf("round %ld: VIOLATION: %s\n", round, problem.c_str());
      std::fflush(stdout);
      for (const std::string& name : {path, krb::JournalFileName(path), krb::ForeignJournalFileName(path),
                                       krb::StaleJournalFileName(path)})
        std::filesystem::remove(name);
      pages = CreateFile(path, settings.pages);
    } else if (!std::filesystem::exists(path)) {
      pages = CreateFile(path, settings.pages);
    }
    if (round % 500 == 0) {
      std::printf("%ld rounds, %lld kills, %lld commits, %lld violations so far\n", round, kills,
                  counts.commits.load(), violations);
      std::fflush(stdout);
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%ld rounds of %d writers, %d exclusive openers and %d replacers on %s: %lld kills, %lld commits, "
              "%lld commits refused and tried again, %lld opens refused and tried again, %lld exclusive opens, %lld "
              "found wrong by them, %lld deletes and copies, %lld rounds left a journal to the check's open, %lld ended "
              "with the file deleted, %lld violations, %.1f s\n",
              settings.rounds, settings.writers, settings.exclusive, settings.replacers, folder.c_str(), kills,
              counts.commits.load(), counts.failed_commits.load(), counts.failed_opens.load(),
              counts.exclusive_opens.load(), counts.exclusive_violations.load(), counts.replacements.load(),
              hot_after_round, missing_after_round, violations, seconds);
  std::filesystem::remove_all(folder);
  return violations == 0 ? 0 : 1;
}
