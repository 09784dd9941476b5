// The long crash test of disk tables: the scripted table workload of the engine tests (tables
// created and dropped, row-by-row inserts, updates and deletes, transactions committed with
// flush that split index pages, small and multi-page BLOBs) over several seeds and more steps,
// ended at every k-th write system call of the database file and the journal by a crash (the
// last write half done), by a power loss (everything after the last sync dropped) and by a
// partial power loss (a random part of the writes since the last sync kept; by default without
// the row-by-row writes, which do not flush their commits, so that a disk reordering its cache
// may keep any part of them; --partial-all runs them there too). After every fault the file is
// reopened (recovery runs) and checked: every table opens and reads, every index agrees with a full
// scan, every step wholly there or wholly absent, nothing acknowledged (crash) or synced (power
// loss) lost. Prints the crash points tried, the hot journals played back and every failure with
// its seed and write. A standalone program, not a timing benchmark; exit code 1 when anything
// failed.
//
//   journal_table_crash_bench [--seeds N] [--steps N] [--step K] [--folder PATH] [--unjournaled]
//                             [--partial-all] [--fault crash|power|partial] [--seed N]
// --fault runs one kind of fault only and --seed one seed only, so that parts of the campaign
// can run side by side.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/sql/sql_expression.h"
#include "engine/testing/table_crash_workload.h"

namespace {

struct Settings {
  int seeds = 3;
  int steps = 40;
  long step = 1;
  bool unjournaled = false;
  bool partial_all = false;
  std::string fault;  // empty: all three
  int only_seed = 0;   // 0: seeds 1 .. seeds
  std::string folder;
};

Settings Parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--unjournaled" || name == "--partial-all") {
      (name == "--unjournaled" ? settings.unjournaled : settings.partial_all) = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "option %s needs a value\n", argv[i]);
      std::exit(2);
    }
    const char* value = argv[++i];
    if (name == "--seeds") {
      settings.seeds = std::atoi(value);
    } else if (name == "--steps") {
      settings.steps = std::atoi(value);
    } else if (name == "--step") {
      settings.step = std::atol(value);
    } else if (name == "--folder") {
      settings.folder = value;
    } else if (name == "--seed") {
      settings.only_seed = std::atoi(value);
    } else if (name == "--fault") {
      settings.fault = value;
      if (settings.fault != "crash" && settings.fault != "power" && settings.fault != "partial") {
        std::fprintf(stderr, "--fault takes crash, power or partial\n");
        std::exit(2);
      }
    } else {
      std::fprintf(stderr, "unknown option %s\n", name.c_str());
      std::exit(2);
    }
  }
  if (settings.seeds < 1 || settings.steps < 1 || settings.step < 1) {
    std::fprintf(stderr, "seeds, steps and step must be positive\n");
    std::exit(2);
  }
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  // The workload finds rows with Locate, whose conditions are SQL expressions.
  krb::RegisterSQLExpressions();
  const Settings settings = Parse(argc, argv);
  // The workload's lookups build their conditions as SQL expressions.
  krb::RegisterSQLExpressions();
  std::string folder = settings.folder;
  const bool own_folder = folder.empty();
  if (own_folder) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "krbtablecrash-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      return 2;
    }
    folder = pattern;
  }
  long long points = 0, hot_journals = 0, failures = 0;
  const auto started = std::chrono::steady_clock::now();
  for (krb::TKRBFault fault :
       {krb::TKRBFault::kCrash, krb::TKRBFault::kPowerLoss, krb::TKRBFault::kPartialPowerLoss}) {
    const char* name = fault == krb::TKRBFault::kCrash       ? "crash"
                       : fault == krb::TKRBFault::kPowerLoss ? "power loss"
                                                             : "partial power loss";
    const char* option = fault == krb::TKRBFault::kCrash ? "crash" : fault == krb::TKRBFault::kPowerLoss ? "power" : "partial";
    if (!settings.fault.empty() && settings.fault != option) continue;
    for (int seed = 1; seed <= settings.seeds; ++seed) {
      if (settings.only_seed > 0 && seed != settings.only_seed) continue;
      krb::TKRBTableCrashOptions options;
      options.Steps = settings.steps;
      options.Seed = static_cast<std::uint32_t>(seed);
      options.RowByRow = fault != krb::TKRBFault::kPartialPowerLoss || settings.partial_all;
      options.Unjournaled = settings.unjournaled;
      const krb::TKRBTableCrashCampaignResult result =
          krb::RunTableCrashCampaign(folder, options, fault, 1, settings.step);
      std::printf(
          "%-18s seed %d: %lld writes in the workload, %lld crash points, %lld hot journals, %zu "
          "failures\n",
          name, seed, static_cast<long long>(result.WritesInWorkload),
          static_cast<long long>(result.CrashPoints), static_cast<long long>(result.HotJournals),
          result.Failures.size());
      for (const auto& failure : result.Failures) std::printf("  FAILED: %s\n", failure.c_str());
      std::fflush(stdout);
      points += result.CrashPoints;
      hot_journals += result.HotJournals;
      failures += static_cast<long long>(result.Failures.size());
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("total: %lld crash points, %lld hot journals played back, %lld failures (%.1f s)\n",
              points, hot_journals, failures, seconds);
  if (own_folder) std::filesystem::remove_all(folder);
  return failures == 0 ? 0 : 1;
}
