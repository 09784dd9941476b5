// The crash campaign of the program's schema upgrade: a base-layout show (the scripts' files, a
// show of a few hundred animals written by the generator) is upgraded in a child process that a
// crash (the last write half done) or a power loss (everything after the last sync dropped) ends
// at every k-th write of any of the program's database files or their journals. After each
// fault the next start reads its files whole (it refuses a file that cannot be read whole or
// lacks a table) and runs the upgrade again, as the program does at every start; it must
// succeed, and every table of the six files must then hold exactly what an upgrade without a
// fault leaves: every step wholly there, no row and no column value lost or doubled.
// Prints the crash points tried and every failure with its fault and write. A standalone
// program, not a timing benchmark; exit code 1 when anything failed. With --jobs N the points
// are shared among N worker processes, each with a program folder of its own. The faults are
// simulated, so the folders may lie on a memory file system (TMPDIR=/dev/shm): a point then
// costs a fraction of a second instead of the disk's syncs.
//
//   show_upgrade_crash_bench [--animals N] [--step K] [--first K] [--jobs N]
//                            [--power-loss-only | --crash-only]
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/connect/engine_databases.h"
#include "app/core/aliases.h"
#include "app/core/schema_upgrade.h"
#include "app/schema/database_files.h"
#include "app/schema/schema_model.h"
#include "app/schema/show_generator.h"
#include "engine/components/database_component.h"
#include "engine/disk/disk_database.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_session.h"
#include "engine/testing/fault_injection.h"
#include "platform/rtl/codepage.h"

namespace {

namespace fs = std::filesystem;

struct Settings {
  int animals = 300;
  long step = 1;
  long first = 1;
  int jobs = 1;
  bool crash = true;
  bool power_loss = true;
};

Settings Parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--power-loss-only" || name == "--crash-only") {
      (name == "--crash-only" ? settings.power_loss : settings.crash) = false;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "option %s needs a value\n", argv[i]);
      std::exit(2);
    }
    const char* value = argv[++i];
    if (name == "--animals") {
      settings.animals = std::atoi(value);
    } else if (name == "--step") {
      settings.step = std::atol(value);
    } else if (name == "--first") {
      settings.first = std::atol(value);
    } else if (name == "--jobs") {
      settings.jobs = std::atoi(value);
    } else {
      std::fprintf(stderr, "unknown option %s\n", name.c_str());
      std::exit(2);
    }
  }
  if (settings.animals < 20 || settings.step < 1 || settings.first < 1 || settings.jobs < 1) {
    std::fprintf(stderr, "animals must be 20 or more, step, first and jobs positive\n");
    std::exit(2);
  }
  return settings;
}

const char* const kAliases[] = {kw::kAliasShow, kw::kAliasAddresses, kw::kAliasBreeds, kw::kAliasBankCodes, kw::kAliasJudges, kw::kAliasMail};

// Every file under the program folder, by its path inside the folder.
using Snapshot = std::map<std::string, std::vector<char>>;

Snapshot Take(const fs::path& root) {
  Snapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), root).string()].assign(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>());
  }
  return files;
}

// The program folder as the snapshot has it: files made since (journals, the address copy) go.
void Restore(const fs::path& root, const Snapshot& files) {
  std::vector<fs::path> present;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) present.push_back(entry.path());
  for (const fs::path& p : present)
    if (files.count(fs::relative(p, root).string()) == 0) fs::remove(p);
  for (const auto& [path, bytes] : files) {
    const fs::path target = root / path;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

fs::path TemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "kwupgradecrash-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  return pattern;
}

// FNV-1a over every table of the six files: names, columns and the rows in sorted order.
// With KW_UPGRADE_DUMP set, the text it is made of goes to that file as well (to compare a
// failure's files with a clean upgrade's).
std::int64_t Fingerprint(kw::TEngineDatabases& databases) {
  std::uint64_t hash = 1469598103934665603ull;
  std::string dump;
  auto add = [&](const std::string& text) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    hash = (hash ^ 0xFFu) * 1099511628211ull;
    dump += text + "\n";
  };
  for (const char* alias : kAliases) {
    krb::TKRBDatabase& d = databases.Database(alias);
    if (!d.Connected()) d.Open();
    std::vector<std::string> tables;
    d.SessionObject()->GetTableNames(tables);
    std::sort(tables.begin(), tables.end());
    for (const std::string& table : tables) {
      add(std::string(alias) + "." + table);
      if (auto columns = databases.Executor().Columns(alias, table)) {
        for (const auto& c : *columns) add(c.name + "/" + std::to_string(c.size));
      }
      std::vector<kw::TSqlRow> rows = databases.Executor().Query(alias, "select * from " + table);
      std::sort(rows.begin(), rows.end());
      for (const auto& row : rows)
        for (const auto& value : row) add(value);
    }
  }
  if (const char* path = std::getenv("KW_UPGRADE_DUMP")) std::ofstream(path, std::ios::app) << dump << "====\n";
  return static_cast<std::int64_t>(hash >> 1);
}

// In a child: the database objects of the six files write through `fs` (when given).
class FaultObjects {
 public:
  FaultObjects(kw::TEngineDatabases& databases, krb::TKRBFaultInjectionFileSystem* file_system) {
    if (file_system == nullptr) return;
    krb::InitializeDatabaseDataList();
    for (const char* alias : kAliases) {
      const std::string path = databases.FilePath(alias);
      auto object = std::make_unique<krb::TKRBDiskDatabaseData>();
      object->DatabaseName = alias;
      object->DatabaseFileName = rtl::Utf8ToUtf16(path);
      object->SetPageManagerFactory([file_system](const krb::TKRBRetryParams& params) {
        return std::make_unique<krb::TKRBDiskPageManager>(params, file_system);
      });
      auto& list = krb::DatabaseDataList();
      std::lock_guard<std::recursive_mutex> guard(list.Mutex);
      list.Items.push_back(object.get());
      objects_.push_back(std::move(object));
    }
  }

 private:
  std::vector<std::unique_ptr<krb::TKRBDiskDatabaseData>> objects_;
};

class Hooks : public kw::TUpgradeHooks {
 public:
  explicit Hooks(kw::TEngineDatabases& databases) : databases_(databases) {}
  void KeepAddressCopy() override { databases_.KeepAddressCopy(); }
  void DropAddressCopy() override { databases_.DropAddressCopy(); }

 private:
  kw::TEngineDatabases& databases_;
};

// In a child: one start of the program's upgrade (through `file_system` armed by `arm`): the
// start's read of its files, which refuses one that cannot be read whole or lacks a table, then
// the upgrade; then the fingerprint of the files, reported after the write count (a value above
// kWrites).
constexpr std::int64_t kWrites = std::int64_t{1} << 40;

krb::TKRBChildOutcome Start(bool with_faults, const std::function<void(krb::TKRBFaultInjectionFileSystem&)>& arm,
                            bool fingerprint) {
  return krb::RunInChildProcess([&](const krb::TKRBReportFunction& report) {
    krb::TKRBFaultInjectionFileSystem file_system;
    kw::TEngineDatabases databases;
    FaultObjects objects(databases, with_faults ? &file_system : nullptr);
    Hooks hooks(databases);
    arm(file_system);
    if (const auto unusable = kw::ReadStartFilesWhole(databases))
      throw std::runtime_error("the start refused " + databases.FilePath(unusable->alias) + ": " + unusable->reason);
    const kw::TUpgradeResult result = kw::TSchemaUpgrade(databases.Executor(), hooks).Run();
    if (!result.ok) throw std::runtime_error("the upgrade failed: " + result.Message());
    report(kWrites + file_system.WriteCount());
    if (fingerprint) report(Fingerprint(databases));
    databases.CloseAll();
  });
}

// The points of one fault that fall to worker `worker` of `jobs` (every jobs-th from its own),
// each tried on the base files in `root`; failures are printed as they are found.
struct Tally {
  long long tried = 0, failed = 0;
};

Tally RunPoints(const Settings& settings, const fs::path& root, const Snapshot& base, krb::TKRBFault fault,
                std::int64_t writes, std::int64_t expected, int worker) {
  const char* name = fault == krb::TKRBFault::kCrash ? "crash" : "power loss";
  Tally tally;
  long index = 0;
  for (std::int64_t k = settings.first; k <= writes; k += settings.step, ++index) {
    if (index % settings.jobs != worker) continue;
    Restore(root, base);
    const krb::TKRBChildOutcome hit = Start(true, [&](krb::TKRBFaultInjectionFileSystem& fs) { fs.Arm(fault, k); }, false);
    std::string problem;
    if (!hit.Faulted) {
      problem = "the fault did not end the upgrade" + (hit.Failure.empty() ? "" : ": " + hit.Failure);
    } else {
      const krb::TKRBChildOutcome next = Start(false, [](krb::TKRBFaultInjectionFileSystem&) {}, true);
      if (!next.Completed || next.Reports.size() != 2)
        problem = "the next start failed: " + next.Failure;
      else if (next.Reports[1] != expected)
        problem = "the files differ from those of an upgrade without a fault";
    }
    ++tally.tried;
    if (!problem.empty()) {
      ++tally.failed;
      std::printf("  FAILED: %s at write %lld: %s\n", name, static_cast<long long>(k), problem.c_str());
      std::fflush(stdout);
    }
  }
  return tally;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = Parse(argc, argv);
  const fs::path root = TemporaryFolder();
  ::setenv("KAMMWERK_ROOT", root.c_str(), 1);
  const auto started = std::chrono::steady_clock::now();
  // The base files in a child, so that this process never holds the engine's objects.
  krb::TKRBChildOutcome made = krb::RunInChildProcess([&](const krb::TKRBReportFunction&) {
    kw::CreateDatabaseFiles(KW_SCHEMA_DIR);
    kw::schema::TSchemaModel breeds;
    breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen.sql"));
    breeds.Run(kw::ReadSchemaScript(KW_SCHEMA_DIR, "rassen_beispiel.sql"));
    kw::TShowShape shape;
    shape.name = "Kreisschau";
    shape.animals = settings.animals;
    shape.exhibitors = std::max(1, settings.animals / 20);
    kw::TEngineDatabases databases;
    databases.Executor().Execute(kw::kAliasShow, kw::GenerateShowSql(shape, kw::BreedColours(breeds)));
    databases.CloseAll();
  });
  if (!made.Completed) {
    std::fprintf(stderr, "the base show could not be made: %s\n", made.Failure.c_str());
    return 2;
  }
  const Snapshot base = Take(root);
  const krb::TKRBChildOutcome clean = Start(true, [](krb::TKRBFaultInjectionFileSystem&) {}, true);
  if (!clean.Completed || clean.Reports.size() != 2) {
    std::fprintf(stderr, "the upgrade without a fault failed: %s\n", clean.Failure.c_str());
    return 2;
  }
  const std::int64_t writes = clean.Reports[0] - kWrites;
  const std::int64_t expected = clean.Reports[1];
  std::printf("upgrade of a show of %d animals: %lld writes\n", settings.animals, static_cast<long long>(writes));
  std::fflush(stdout);

  long long points = 0, failures = 0;
  for (krb::TKRBFault fault : {krb::TKRBFault::kCrash, krb::TKRBFault::kPowerLoss}) {
    if ((fault == krb::TKRBFault::kCrash && !settings.crash) ||
        (fault == krb::TKRBFault::kPowerLoss && !settings.power_loss))
      continue;
    Tally all;
    if (settings.jobs == 1) {
      all = RunPoints(settings, root, base, fault, writes, expected, 0);
    } else {
      // Each worker in a process of its own, on a program folder of its own; its tally comes
      // back through a pipe.
      struct Worker {
        pid_t pid;
        int pipe;
        fs::path root;
      };
      std::vector<Worker> workers;
      for (int w = 0; w < settings.jobs; ++w) {
        int fds[2];
        if (::pipe(fds) != 0) {
          std::perror("pipe");
          return 2;
        }
        const fs::path own = TemporaryFolder();
        std::fflush(stdout);
        const pid_t pid = ::fork();
        if (pid < 0) {
          std::perror("fork");
          return 2;
        }
        if (pid == 0) {
          ::close(fds[0]);
          ::setenv("KAMMWERK_ROOT", own.c_str(), 1);
          const Tally t = RunPoints(settings, own, base, fault, writes, expected, w);
          const bool sent = ::write(fds[1], &t, sizeof t) == static_cast<ssize_t>(sizeof t);
          std::fflush(stdout);
          ::_exit(sent ? 0 : 3);
        }
        ::close(fds[1]);
        workers.push_back({pid, fds[0], own});
      }
      for (const Worker& w : workers) {
        Tally t;
        const bool read = ::read(w.pipe, &t, sizeof t) == static_cast<ssize_t>(sizeof t);
        ::close(w.pipe);
        int status = 0;
        ::waitpid(w.pid, &status, 0);
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
          std::printf("  FAILED: a worker ended without its tally\n");
          ++all.failed;
        }
        all.tried += t.tried;
        all.failed += t.failed;
        std::error_code ignored;
        fs::remove_all(w.root, ignored);
      }
    }
    const char* name = fault == krb::TKRBFault::kCrash ? "crash" : "power loss";
    std::printf("%-10s: %lld crash points, %lld failures\n", name, all.tried, all.failed);
    std::fflush(stdout);
    points += all.tried;
    failures += all.failed;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("total: %lld crash points, %lld failures (%.1f s)\n", points, failures, seconds);
  fs::remove_all(root);
  return failures == 0 ? 0 : 1;
}
