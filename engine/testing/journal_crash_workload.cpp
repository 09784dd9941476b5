/*
 * Commits seeded changes to a small paged file directly through TKRBJournal, ends the process at a
 * chosen write, runs RecoverDatabaseFile and compares the result byte for byte with a prediction.
 * Nothing about a run has to be saved for that: the plan of transaction t follows from the seed, t
 * and the page count, so replaying the plans up to the number in the root page gives the expected
 * writer of each page. The options must therefore be the same for creating, running and checking a
 * file. The campaign repeats this for a series of write numbers and can also interrupt the
 * recovery itself.
 */
#include "engine/testing/journal_crash_workload.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/base/coding.h"
#include "engine/base/krb_exception.h"
#include "platform/rtl/exceptions.h"

namespace krb {

namespace {

constexpr std::uint8_t kMagic[4] = {'K', 'R', 'S', 'T'};
constexpr std::int64_t kHeaderSize = 64;
constexpr std::int32_t kMaxLogicalPages = 40;

// The constant is added first so that an input of 0 does not stay 0. The products wrap at 64 bits,
// as unsigned arithmetic does.
std::uint64_t Mix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// What transaction t does to a file of `logical` pages.
struct Plan {
  // At most one of shrink and grow is above zero, since MakePlan sets them in opposite branches.
  std::int32_t shrink = 0;
  std::int32_t grow = 0;
  std::set<std::int32_t> modified;  // kept pages (1 .. logical - shrink - 1) rewritten
  std::int32_t NewLogical(std::int32_t logical) const { return logical - shrink + grow; }
};

// Must stay a pure function of its arguments: the workload and the check call it separately and
// have to get the same plan. Reordering the draws changes the later transactions on both sides
// alike.
Plan MakePlan(std::uint32_t seed, std::int64_t t, std::int32_t logical) {
  std::uint64_t state = Mix64(seed * 0x100000001B3ull + static_cast<std::uint64_t>(t));
  auto next = [&state] { return state = Mix64(state); };
  Plan plan;
  if (logical > 3 && next() % 4 == 0) {
    // At least four pages exist here and at most two go, so the root and one data page remain.
    plan.shrink = 1 + static_cast<std::int32_t>(next() % 2);
    if (logical - plan.shrink < 2) plan.shrink = logical - 2;
  } else {
    plan.grow = static_cast<std::int32_t>(next() % 4);
    // Growth past the limit is dropped whole, not cut down: 38 pages and a draw of 3 stay at 38.
    if (logical + plan.grow > kMaxLogicalPages) plan.grow = 0;
  }
  std::int32_t kept = logical - plan.shrink;
  std::int32_t count = 1 + static_cast<std::int32_t>(next() % 3);
  // With five pages kept, the draw gives pages 1 to 4. The test of kept avoids a remainder by
  // zero, and a page drawn twice counts once in the set.
  for (std::int32_t i = 0; i < count && kept > 1; ++i) {
    plan.modified.insert(1 + static_cast<std::int32_t>(next() % static_cast<std::uint64_t>(kept - 1)));
  }
  return plan;
}

// The logical state after a transaction.
struct Model {
  // These starting values are also the file that CreateCrashWorkloadFile writes, since it builds
  // from a default Model.
  std::int32_t logical = 4;
  std::int64_t transaction = 0;
  std::vector<std::int64_t> writer = std::vector<std::int64_t>(4, 0);  // per page; [0] unused

  // The resize drops the pages that were cut. The last loop covers the added ones: growing from 6
  // by 2 marks pages 6 and 7, and after a shrink its range is empty.
  void Apply(const Plan& plan, std::int64_t t) {
    std::int32_t next_logical = plan.NewLogical(logical);
    writer.resize(static_cast<std::size_t>(next_logical), 0);
    for (std::int32_t p : plan.modified) writer[static_cast<std::size_t>(p)] = t;
    for (std::int32_t p = logical - plan.shrink; p < next_logical; ++p) writer[static_cast<std::size_t>(p)] = t;
    logical = next_logical;
    transaction = t;
  }
};

Model ModelAfter(const TKRBCrashWorkloadOptions& options, std::int64_t t) {
  Model model;
  for (std::int64_t i = 1; i <= t; ++i) model.Apply(MakePlan(options.Seed, i, model.logical), i);
  return model;
}

// The whole page follows from writer and page_no, so the check can build the expected bytes anew.
// page_size must be at least 12.
void FillDataPage(std::uint8_t* page, std::int32_t page_size, std::int64_t writer, std::int32_t page_no) {
  std::memset(page, 0, static_cast<std::size_t>(page_size));
  StoreLE64(page, writer);
  StoreLE32(page + 8, page_no);
  std::uint64_t x = Mix64(static_cast<std::uint64_t>(writer) * 1000003u + static_cast<std::uint64_t>(page_no));
  for (std::int32_t i = 12; i < page_size; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    page[i] = static_cast<std::uint8_t>(x >> 56);
  }
}

// Bytes after the first 12 are zero, which lets the check compare the full page.
void FillRootPage(std::uint8_t* page, std::int32_t page_size, std::int32_t logical, std::int64_t transaction) {
  std::memset(page, 0, static_cast<std::size_t>(page_size));
  StoreLE32(page, logical);
  StoreLE64(page + 4, transaction);
}

// The header comes before page 0, so with 512-byte pages page 2 starts at 64 + 1024 = 1088. The
// product is taken in 64 bits.
std::int64_t PageOffset(std::int32_t page_no, std::int32_t page_size) {
  return kHeaderSize + static_cast<std::int64_t>(page_no) * page_size;
}

std::vector<std::uint8_t> MakeHeader(std::int32_t count, std::int32_t page_size) {
  std::vector<std::uint8_t> header(kHeaderSize, 0);
  std::memcpy(header.data(), kMagic, 4);
  StoreLE32(header.data() + 4, count);
  StoreLE32(header.data() + 8, page_size);
  return header;
}

// One commit of the workload, in the order the disk page manager commits. `synced`: no commit
// wrote the file since its last sync (the commit before flushed); updated for the next one.
void Commit(rtl::FileEnv& fs, rtl::FileHandle& file, const TKRBCrashWorkloadOptions& options,
            const Model& before, const Plan& plan, std::int64_t t, std::int32_t& physical, bool& synced) {
  const std::int32_t size = options.PageSize;
  const bool flush = t % options.FlushEvery == 0;
  const std::int32_t logical = plan.NewLogical(before.logical);
  // With 6 pages, a growth of 2 and page 3 modified, this becomes 0, 3, 6 and 7. Pages cut by a
  // shrink are not in it, as the commit writes nothing to them.
  std::set<std::int32_t> written = plan.modified;
  for (std::int32_t p = before.logical - plan.shrink; p < logical; ++p) written.insert(p);
  written.insert(0);

  TKRBJournal journal(fs, file);
  TKRBJournalStart start;
  start.PageSize = size;
  // Size and header are taken before this commit's first write to the database, so they describe
  // the state a playback has to return to.
  start.OriginalSize = file.Size();
  start.HeaderOffset = 0;
  start.Header.resize(kHeaderSize);
  file.ReadAt(0, start.Header.data(), start.Header.size());
  start.RestoreStructure = true;
  start.DatabaseSynced = synced;
  journal.Begin(start, flush);
  // The pages are added and the journal sealed before the database is written. With the order
  // turned round, a crash could leave overwritten pages whose old bytes are nowhere.
  for (std::int32_t p : written) journal.AddPage(PageOffset(p, size));
  journal.Seal(flush);

  std::vector<std::uint8_t> page(static_cast<std::size_t>(size));
  auto write_page = [&](std::int32_t p) {
    if (p == 0) {
      FillRootPage(page.data(), size, logical, t);
    } else {
      FillDataPage(page.data(), size, t, p);
    }
    file.WriteAt(PageOffset(p, size), page.data(), page.size());
  };
  // Kept because physical changes when the file grows, while the second loop must still leave out
  // the pages that the first one wrote.
  const std::int32_t old_physical = physical;
  if (logical > physical) {
    // Grow: extend, write the new pages, then the header's count.
    file.SetEndOfFile(PageOffset(logical, size));
    for (std::int32_t p : written) {
      if (p >= old_physical) write_page(p);
    }
    auto header = MakeHeader(logical, size);
    file.WriteAt(0, header.data(), header.size());
    physical = logical;
  }
  for (std::int32_t p : written) {
    if (p < old_physical && p != 0) write_page(p);
  }
  // The root, with the new page count and t, is the last page written before the journal is
  // finished.
  write_page(0);
  journal.Finish(flush);
  // RunCrashWorkload carries this to the next commit, which passes it on as DatabaseSynced.
  synced = flush;

  if (plan.shrink > 0 && physical > logical) {
    // Shrink, only now that the commit is final: header first, then cut the file. Against a
    // power loss the header must be on disk before the cut: a disk may keep the cut and lose
    // the header, which then counts pages beyond the end.
    auto header = MakeHeader(logical, size);
    file.WriteAt(0, header.data(), header.size());
    if (flush) file.Flush();
    // A crash just before the cut leaves a file longer than its header counts. The check accepts
    // that and rejects only a file that is too short.
    file.SetEndOfFile(PageOffset(logical, size));
    physical = logical;
  }
}

}  // namespace

void CreateCrashWorkloadFile(rtl::FileEnv& fs, const std::string& path,
                             const TKRBCrashWorkloadOptions& options) {
  // Removed before the new file is written, since a journal from an earlier run could otherwise be
  // played back onto it.
  fs.RemoveFile(JournalFileName(path));
  auto file = fs.OpenFile(path, rtl::FileAccess::kReadWrite, rtl::FileShare::kNone,
                          rtl::FileCreation::kCreateAlways);
  Model model;
  std::vector<std::uint8_t> page(static_cast<std::size_t>(options.PageSize));
  auto header = MakeHeader(model.logical, options.PageSize);
  file->WriteAt(0, header.data(), header.size());
  FillRootPage(page.data(), options.PageSize, model.logical, 0);
  file->WriteAt(PageOffset(0, options.PageSize), page.data(), page.size());
  for (std::int32_t p = 1; p < model.logical; ++p) {
    FillDataPage(page.data(), options.PageSize, 0, p);
    file->WriteAt(PageOffset(p, options.PageSize), page.data(), page.size());
  }
  file->Flush();
}

// The model starts at transaction 0, so the file must be newly created; it does not pick up from
// the number in the root.
void RunCrashWorkload(rtl::FileEnv& fs, const std::string& path, const TKRBCrashWorkloadOptions& options,
                      const TKRBReportFunction& report) {
  RecoverDatabaseFile(fs, path);
  auto file = fs.OpenFile(path, rtl::FileAccess::kReadWrite, rtl::FileShare::kReadWrite,
                          rtl::FileCreation::kOpenExisting);
  std::uint8_t header[kHeaderSize];
  file->ReadAt(0, header, sizeof header);
  std::int32_t physical = LoadLEInt32(header + 4);
  Model model;
  bool synced = false;
  for (std::int64_t t = 1; t <= options.Transactions; ++t) {
    Plan plan = MakePlan(options.Seed, t, model.logical);
    // Commit needs the model as it was before t, so Apply comes after it. The report comes last: a
    // number is sent only when its commit has returned.
    Commit(fs, *file, options, model, plan, t, physical, synced);
    model.Apply(plan, t);
    report(t);
  }
}

// Recovers first, so the check itself changes the file and removes the journal. An exception on
// the way becomes a Problem text.
TKRBCrashCheck CheckCrashWorkloadFile(rtl::FileEnv& fs, const std::string& path,
                                      const TKRBCrashWorkloadOptions& options, std::int64_t lowest,
                                      std::int64_t highest) {
  TKRBCrashCheck check;
  auto fail = [&check](std::string problem) {
    check.Problem = std::move(problem);
    return check;
  };
  try {
    TKRBRecoveryResult recovered = RecoverDatabaseFile(fs, path, TKRBJournalWait{1, 1});
    check.PagesRestored = recovered.PlayedBack ? recovered.PagesRestored : 0;
    if (fs.FileExists(JournalFileName(path))) return fail("the journal is still there after recovery");
    auto file = fs.OpenFile(path, rtl::FileAccess::kRead, rtl::FileShare::kReadWrite,
                            rtl::FileCreation::kOpenExisting);
    const std::int32_t size = options.PageSize;
    const std::int64_t file_size = file->Size();
    std::uint8_t header[kHeaderSize] = {};
    if (file->ReadAt(0, header, sizeof header) != sizeof header) return fail("the header is cut off");
    if (std::memcmp(header, kMagic, 4) != 0) return fail("the header's magic is gone");
    const std::int32_t physical = LoadLEInt32(header + 4);
    if (LoadLEInt32(header + 8) != size) return fail("the header's page size changed");
    // With 4 pages of 512 bytes the file must have at least 64 + 2048 = 2112 bytes.
    if (physical < 1 || file_size < PageOffset(physical, size)) {
      return fail("the header counts " + std::to_string(physical) + " pages, the file is " +
                  std::to_string(file_size) + " bytes");
    }
    std::vector<std::uint8_t> page(static_cast<std::size_t>(size)), expected(page.size());
    file->ReadAt(PageOffset(0, size), page.data(), page.size());
    const std::int32_t logical = LoadLEInt32(page.data());
    const std::int64_t transaction = LoadLEInt64(page.data() + 4);
    check.Transaction = transaction;
    // This also bounds the replay below, which would otherwise run up to whatever number a damaged
    // root holds.
    if (transaction < lowest || transaction > highest) {
      return fail("the file holds transaction " + std::to_string(transaction) + ", expected " +
                  std::to_string(lowest) + " to " + std::to_string(highest));
    }
    const Model model = ModelAfter(options, transaction);
    FillRootPage(expected.data(), size, model.logical, transaction);
    if (page != expected) return fail("the root page is not that of transaction " + std::to_string(transaction));
    // The comparison above has fixed logical to the model's count, so passing this test means that
    // the pages read next lie within the file.
    if (logical > physical) return fail("the root counts pages beyond the header's count");
    for (std::int32_t p = 1; p < model.logical; ++p) {
      file->ReadAt(PageOffset(p, size), page.data(), page.size());
      FillDataPage(expected.data(), size, model.writer[static_cast<std::size_t>(p)], p);
      if (page != expected) {
        return fail("page " + std::to_string(p) + " is not as transaction " + std::to_string(transaction) +
                    " left it (written by " + std::to_string(LoadLEInt64(page.data())) + ")");
      }
    }
    check.Ok = true;
  } catch (const std::exception& e) {
    check.Problem = std::string("the file cannot be opened: ") + e.what();
  }
  return check;
}

TKRBCrashCampaignResult RunCrashCampaign(const std::string& folder, const TKRBCrashWorkloadOptions& options,
                                         TKRBFault fault, std::int64_t first, std::int64_t step,
                                         std::int64_t max_points) {
  TKRBCrashCampaignResult result;
  const std::string path = folder + "/crash.kst";
  // Setting up and checking go through the file system too, without a fault: its syncs are only
  // recorded, which keeps a campaign of thousands of children fast.
  TKRBFaultInjectionFileSystem quiet;

  // One run without a fault counts the writes and proves the workload itself.
  CreateCrashWorkloadFile(quiet, path, options);
  {
    TKRBFaultInjectionFileSystem counting;
    RunCrashWorkload(counting, path, options, [](std::int64_t) {});
    result.WritesInWorkload = counting.WriteCount();
    result.SyncsInWorkload = counting.SyncCount();
  }
  // With no fault the last transaction must be there, so both ends of the range are the same.
  TKRBCrashCheck clean = CheckCrashWorkloadFile(quiet, path, options, options.Transactions, options.Transactions);
  if (!clean.Ok) result.Failures.push_back("without a fault: " + clean.Problem);

  std::int64_t journals_left = 0;
  // first and step are raised to at least 1, so the loop moves on whatever the caller passes.
  for (std::int64_t k = std::max<std::int64_t>(first, 1);
       k <= result.WritesInWorkload && result.CrashPoints < max_points; k += std::max<std::int64_t>(step, 1)) {
    CreateCrashWorkloadFile(quiet, path, options);
    TKRBChildOutcome outcome = RunInChildProcess([&](const TKRBReportFunction& report) {
      TKRBFaultInjectionFileSystem injecting;
      // Armed before the workload opens the file, because WritesInWorkload was counted over the
      // whole run as well.
      injecting.Arm(fault, k);
      RunCrashWorkload(injecting, path, options, report);
    });
    const std::string where = "fault at write " + std::to_string(k) + ": ";
    if (!outcome.Faulted) {
      result.Failures.push_back(where + (outcome.Completed ? "the fault never struck" : outcome.Failure));
      continue;
    }
    ++result.CrashPoints;
    std::int64_t reported = outcome.Reports.empty() ? 0 : outcome.Reports.back();
    std::int64_t flushed = 0;
    for (std::int64_t t : outcome.Reports) {
      if (t % options.FlushEvery == 0) flushed = t;
    }
    // A crash keeps every commit that returned; a power loss every one that returned flushed.
    std::int64_t lowest = fault == TKRBFault::kCrash ? reported : flushed;
    // Capped because no transaction follows the last one: of 12, a report of 5 allows 6, and a
    // report of 12 allows only 12.
    std::int64_t highest = std::min<std::int64_t>(reported + 1, options.Transactions);
    if (HasSealedJournal(quiet, path)) ++result.HotJournals;
    // The counter moves only when a journal is present. With a value of 3, the first, fourth and
    // seventh journals are chosen.
    if (options.CrashDuringRecoveryEvery > 0 && quiet.FileExists(JournalFileName(path)) &&
        journals_left++ % options.CrashDuringRecoveryEvery == 0) {
      // The file is not restored between rounds, so each recovery starts from what the interrupted
      // one left. The fault strikes one write later each time, until a recovery finishes before
      // reaching it.
      for (std::int64_t r = 1;; ++r) {
        TKRBChildOutcome recovery = RunInChildProcess([&](const TKRBReportFunction&) {
          TKRBFaultInjectionFileSystem injecting;
          injecting.Arm(fault, r);
          RecoverDatabaseFile(injecting, path, TKRBJournalWait{1, 1});
        });
        if (recovery.Completed) break;
        if (!recovery.Faulted) {
          result.Failures.push_back(where + "recovery failed after " + std::to_string(r - 1) +
                                    " crashes of its own: " + recovery.Failure);
          break;
        }
        ++result.RecoveryCrashPoints;
      }
    }
    TKRBCrashCheck check = CheckCrashWorkloadFile(quiet, path, options, lowest, highest);
    if (!check.Ok) result.Failures.push_back(where + check.Problem);
  }
  return result;
}

}  // namespace krb
