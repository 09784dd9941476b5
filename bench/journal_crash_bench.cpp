// The long crash test of the rollback journal: the page-file workload of the engine tests over
// several seeds and more transactions, ended at every write by a crash (half-written last
// write), by a power loss (everything after the last sync dropped) and by a partial power loss
// (a random part of the writes since the last sync kept); every
// recovery is itself ended at each of its writes. Prints how many crash points were tried and
// every one whose file broke the invariant (a committed transaction not wholly there or wholly
// absent). Then the same through the real disk page manager (a database file whose pages are
// changed, allocated and freed and committed with CommitPages; once on a small file and once on
// one large enough to grow ahead), unless --commit-transactions 0. Then the recovery that a
// commit runs: that workload ended by a crash at every write while a second process has the file
// open, whose commit then plays back what is left -- ended at each of its own writes by a crash,
// a power loss or a partial power loss, failed there by an I/O error, or meeting the journal held
// by a third process -- unless --recovery-transactions 0.
// A standalone program, not a timing benchmark; exit code 1 when anything failed.
//
//   journal_crash_bench [--seeds N] [--transactions N] [--commit-transactions N]
//                       [--recovery-transactions N] [--step K] [--folder PATH]
//                       [--fault crash|power|partial|io]
// --fault runs one kind of fault only, so that the kinds can run side by side; the default runs
// all of them (an I/O error only strikes the second process's commit).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/testing/journal_commit_workload.h"
#include "engine/testing/journal_crash_workload.h"

namespace {

struct Settings {
  int seeds = 4;
  int transactions = 60;
  int commit_transactions = 40;
  int recovery_transactions = 12;
  long step = 1;
  std::string folder;
  std::string fault;  // empty: all three
};

Settings Parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    if (name == "--seeds") {
      settings.seeds = std::atoi(argv[i + 1]);
    } else if (name == "--transactions") {
      settings.transactions = std::atoi(argv[i + 1]);
    } else if (name == "--commit-transactions") {
      settings.commit_transactions = std::atoi(argv[i + 1]);
    } else if (name == "--recovery-transactions") {
      settings.recovery_transactions = std::atoi(argv[i + 1]);
    } else if (name == "--step") {
      settings.step = std::atol(argv[i + 1]);
    } else if (name == "--folder") {
      settings.folder = argv[i + 1];
    } else if (name == "--fault") {
      settings.fault = argv[i + 1];
      if (settings.fault != "crash" && settings.fault != "power" && settings.fault != "partial" &&
          settings.fault != "io") {
        std::fprintf(stderr, "--fault takes crash, power, partial or io\n");
        std::exit(2);
      }
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      std::exit(2);
    }
  }
  if (settings.seeds < 1 || settings.transactions < 1 || settings.step < 1 || settings.commit_transactions < 0 ||
      settings.recovery_transactions < 0) {
    std::fprintf(stderr, "seeds, transactions and step must be positive\n");
    std::exit(2);
  }
  return settings;
}

const char* Option(krb::TKRBFault fault) {
  return fault == krb::TKRBFault::kCrash       ? "crash"
         : fault == krb::TKRBFault::kPowerLoss ? "power"
         : fault == krb::TKRBFault::kIOError   ? "io"
                                               : "partial";
}

bool Chosen(const Settings& settings, krb::TKRBFault fault) {
  return settings.fault.empty() || settings.fault == Option(fault);
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings = Parse(argc, argv);
  std::string folder = settings.folder;
  bool own_folder = folder.empty();
  if (own_folder) {
    std::string pattern = (std::filesystem::temp_directory_path() / "krbjournalbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      return 2;
    }
    folder = pattern;
  }
  long long points = 0, recovery_points = 0, hot_journals = 0, failures = 0;
  auto started = std::chrono::steady_clock::now();
  for (krb::TKRBFault fault : {krb::TKRBFault::kCrash, krb::TKRBFault::kPowerLoss, krb::TKRBFault::kPartialPowerLoss}) {
    const char* name = fault == krb::TKRBFault::kCrash       ? "crash"
                       : fault == krb::TKRBFault::kPowerLoss ? "power loss"
                                                             : "partial power loss";
    if (!Chosen(settings, fault)) continue;
    for (int seed = 1; seed <= settings.seeds; ++seed) {
      krb::TKRBCrashWorkloadOptions options;
      options.Transactions = settings.transactions;
      options.Seed = static_cast<std::uint32_t>(seed);
      // A crash keeps every commit that returned, flushed or not; a power loss only the flushed
      // ones, and the program flushes every commit.
      options.FlushEvery = fault == krb::TKRBFault::kCrash ? 2 : 1;
      options.CrashDuringRecoveryEvery = 1;
      krb::TKRBCrashCampaignResult result = krb::RunCrashCampaign(folder, options, fault, 1, settings.step);
      std::printf("%-18s seed %d: %lld writes and %lld syncs in the workload, %lld crash points, %lld during "
                  "recovery, %lld hot journals, %zu failures\n",
                  name, seed, static_cast<long long>(result.WritesInWorkload),
                  static_cast<long long>(result.SyncsInWorkload), static_cast<long long>(result.CrashPoints),
                  static_cast<long long>(result.RecoveryCrashPoints), static_cast<long long>(result.HotJournals),
                  result.Failures.size());
      for (const auto& failure : result.Failures) std::printf("  FAILED: %s\n", failure.c_str());
      std::fflush(stdout);
      points += result.CrashPoints;
      recovery_points += result.RecoveryCrashPoints;
      hot_journals += result.HotJournals;
      failures += static_cast<long long>(result.Failures.size());
    }
  }
  long long commit_points = 0;
  for (krb::TKRBFault fault : {krb::TKRBFault::kCrash, krb::TKRBFault::kPowerLoss, krb::TKRBFault::kPartialPowerLoss}) {
    if (settings.commit_transactions == 0) break;
    const char* name = fault == krb::TKRBFault::kCrash       ? "crash"
                       : fault == krb::TKRBFault::kPowerLoss ? "power loss"
                                                             : "partial power loss";
    if (!Chosen(settings, fault)) continue;
    // A small file grows page by page; one of more than 64 pages grows ahead in steps.
    for (std::int32_t filler : {0, 70}) {
      krb::TKRBCommitWorkloadOptions options;
      options.Transactions = settings.commit_transactions;
      options.FillerPages = filler;
      krb::TKRBCommitCampaignResult result = krb::RunCommitCampaign(folder, options, fault, 1, settings.step);
      std::printf("disk page manager, %-18s, %2d filler pages: %lld writes in the workload, %lld crash points, %zu "
                  "failures\n",
                  name, filler, static_cast<long long>(result.WritesInWorkload),
                  static_cast<long long>(result.CrashPoints), result.Failures.size());
      for (const auto& failure : result.Failures) std::printf("  FAILED: %s\n", failure.c_str());
      std::fflush(stdout);
      commit_points += result.CrashPoints;
      failures += static_cast<long long>(result.Failures.size());
    }
  }
  long long commit_recovery_points = 0;
  for (krb::TKRBFault fault : {krb::TKRBFault::kCrash, krb::TKRBFault::kPowerLoss, krb::TKRBFault::kPartialPowerLoss,
                               krb::TKRBFault::kIOError}) {
    if (settings.recovery_transactions == 0) break;
    if (!Chosen(settings, fault)) continue;
    krb::TKRBCommitWorkloadOptions options;
    options.Transactions = settings.recovery_transactions;
    krb::TKRBCommitRecoveryCampaignResult result = krb::RunCommitRecoveryCampaign(folder, options, fault, 1, settings.step);
    std::printf("a commit's recovery in a second process, %-7s: %lld writes in the workload, %lld of them left a "
                "journal, %lld faults in the second process's commit, %zu failures\n",
                Option(fault), static_cast<long long>(result.WritesInWorkload),
                static_cast<long long>(result.HotJournals), static_cast<long long>(result.CrashPoints),
                result.Failures.size());
    for (const auto& failure : result.Failures) std::printf("  FAILED: %s\n", failure.c_str());
    std::fflush(stdout);
    commit_recovery_points += result.CrashPoints;
    failures += static_cast<long long>(result.Failures.size());
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("total: %lld crash points in commits, %lld in recoveries, %lld hot journals, %lld through the disk "
              "page manager, %lld in a commit's recovery in a second process, %lld failures (%.1f s)\n",
              points, recovery_points, hot_journals, commit_points, commit_recovery_points, failures, seconds);
  if (own_folder) std::filesystem::remove_all(folder);
  return failures == 0 ? 0 : 1;
}
