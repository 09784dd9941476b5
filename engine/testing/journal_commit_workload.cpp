/*
 * Builds a database file whose pages name the transaction that wrote them, commits repeatable
 * changes to it in child processes that a fault ends, then reopens it and compares it with what
 * its own root page lists. The root page carries the state from one run to the next: the workload
 * takes its page map and last transaction from there, and the check follows the same map. What a
 * child reported before it ended gives the range of transactions the file may hold. Both campaigns
 * count the writes of an undisturbed run first and put the same base bytes back before each later
 * run.
 */
#include "engine/testing/journal_commit_workload.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "engine/base/coding.h"
#include "engine/disk/disk_test_util.h"
#include "engine/disk/disk_page_manager.h"
#include "engine/base/krb_exception.h"

namespace krb {


namespace {

constexpr TKRBRetryParams kRetry{200, 1};
// The page, commit and rollback calls here pass this one session number, so the changes of a
// transaction belong to one session.
constexpr std::int32_t kSession = 1;
// Tested before up to three pages are added, so the map can reach 23 + 3 = 26 entries. The root
// then needs 16 + 26 * 12 = 328 bytes of its data area.
constexpr std::int32_t kMaxDataPages = 24;

using PageStamps = std::map<std::int32_t, std::int64_t>;  // page number -> transaction

// Neighbouring transactions differ by 31 in each byte, so a page torn between two of them shows.
// For page 3, byte 12, transaction 2 gives 62 + 21 + 12 = 95 and transaction 3 gives 126.
std::uint8_t FillByte(std::int64_t stamp, std::int32_t page_no, std::int32_t i) {
  return static_cast<std::uint8_t>(stamp * 31 + page_no * 7 + i);
}

// The area is zeroed first so that no entry of an earlier, longer list stays behind the new one.
// The caller must keep 16 + 12 * pages.size() within data_size; four pages take 64 bytes.
void FillRoot(TKRBPage& page, std::int32_t data_size, std::int64_t t, const PageStamps& pages) {
  std::uint8_t* d = page.GetData();
  std::memset(d, 0, static_cast<std::size_t>(data_size));
  std::memcpy(d, "ROOT", 4);
  StoreLE64(d + 4, t);
  StoreLE32(d + 12, static_cast<std::int32_t>(pages.size()));
  std::int32_t at = 16;
  for (const auto& [no, stamp] : pages) {
    StoreLE32(d + at, no);
    StoreLE64(d + at + 4, stamp);
    at += 12;
  }
}

// t is set before the count is examined, so it may have changed even when the answer is false;
// pages is cleared only once the count has been accepted.
bool ReadRoot(const std::uint8_t* d, std::int32_t data_size, std::int64_t& t, PageStamps& pages) {
  if (std::memcmp(d, "ROOT", 4) != 0) return false;
  t = LoadLEInt64(d + 4);
  const std::int32_t n = LoadLEInt32(d + 12);
  if (n < 0 || 16 + n * 12 > data_size) return false;
  pages.clear();
  for (std::int32_t i = 0; i < n; ++i) pages[LoadLEInt32(d + 16 + i * 12)] = LoadLEInt64(d + 20 + i * 12);
  return true;
}

// Gets, fills, marks and releases the page in one go, so the workload holds no page while it
// commits. The change is not committed here; that waits for CommitPages.
void WritePageNow(TKRBDiskPageManager& m, std::int32_t page_no, const std::function<void(TKRBPage&)>& fill) {
  TKRBPagePtr page = m.GetPage(kSession, page_no);
  fill(*page);
  page->Dirty = true;
  m.ReleasePage(page);
}

std::int32_t NewPageNow(TKRBDiskPageManager& m, const std::function<void(TKRBPage&)>& fill) {
  TKRBPagePtr page = m.NewPage(kSession);
  fill(*page);
  m.ReleasePage(page);
  return page->PageNo;
}

// Each step can be undone, so different inputs give different results. Zero maps to zero, which is
// why the generator in RunCommitWorkload adds a constant before mixing.
std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  return x ^ (x >> 16);
}

}  // namespace

void FillDataPage(TKRBPage& page, std::int32_t data_size, std::int64_t stamp) {
  std::uint8_t* d = page.GetData();
  StoreLE64(d, stamp);
  StoreLE32(d + 8, page.PageNo);
  for (std::int32_t i = 12; i < data_size; ++i) d[i] = FillByte(stamp, page.PageNo, i);
}

// The stamp and page number are compared before the other bytes, so a whole page of another
// transaction is reported by its number and not as a first wrong byte.
std::string CheckDataPage(const std::uint8_t* d, std::int32_t data_size, std::int32_t page_no, std::int64_t stamp) {
  if (LoadLEInt64(d) != stamp || LoadLEInt32(d + 8) != page_no)
    return "page " + std::to_string(page_no) + " holds transaction " + std::to_string(LoadLEInt64(d)) + " of page " +
           std::to_string(LoadLEInt32(d + 8)) + ", expected transaction " + std::to_string(stamp);
  for (std::int32_t i = 12; i < data_size; ++i)
    if (d[i] != FillByte(stamp, page_no, i)) return "page " + std::to_string(page_no) + " byte " + std::to_string(i);
  return {};
}

std::int32_t CreateCommitWorkloadFile(const std::string& path, const TKRBCommitWorkloadOptions& options,
                                      std::int32_t* side) {
  {
    TKRBDiskPageManager m(kRetry);
    m.CreateDatabaseFile(path, 8, options.PageSize);
    m.CloseDatabaseFile();
  }
  TKRBDiskPageManager m(kRetry);
  bool read_only = false;
  m.OpenDatabaseFile(path, true, false, read_only);
  const std::int32_t data_size = m.GetPageDataSize();
  // The root is allocated before the other pages because the check rejects a listed page whose
  // number is not above the root's. Its content follows further down, once the data pages have
  // their numbers.
  const std::int32_t root = NewPageNow(m, [](TKRBPage&) {});
  PageStamps pages;
  for (int i = 0; i < 4; ++i) pages[NewPageNow(m, [&](TKRBPage& p) { FillDataPage(p, data_size, 0); })] = 0;
  // Filler pages and the side page are not entered in the map, so the workload never picks them
  // for a rewrite or a delete.
  for (int i = 0; i < options.FillerPages; ++i) NewPageNow(m, [](TKRBPage&) {});
  if (side != nullptr) *side = NewPageNow(m, [&](TKRBPage& p) { FillDataPage(p, data_size, 0); });
  WritePageNow(m, root, [&](TKRBPage& p) { FillRoot(p, data_size, 0, pages); });
  m.CommitPages(kSession, true);
  m.CloseDatabaseFile();
  return root;
}

// Goes on from the transaction the root holds, which is 0 for a new file. A number is reported
// only after CommitPages returns, so a fault during commit t leaves t - 1 as the last report while
// the file may hold either.
void RunCommitWorkload(rtl::FileEnv& fs, const std::string& path, std::int32_t root,
                       const TKRBCommitWorkloadOptions& options, const TKRBReportFunction& report,
                       const std::function<void()>& before_first) {
  TKRBDiskPageManager m(kRetry, &fs);
  bool read_only = false;
  m.OpenDatabaseFile(path, true, false, read_only);
  const std::int32_t data_size = m.GetPageDataSize();
  std::int64_t last = 0;
  PageStamps pages;
  {
    TKRBPagePtr page = m.GetPage(kSession, root);
    const bool ok = ReadRoot(page->GetData(), data_size, last, pages);
    m.ReleasePage(page);
    if (!ok) RaiseEngineError("workload root page unreadable", 1);
  }
  if (before_first) before_first();
  for (std::int64_t t = last + 1; t <= last + options.Transactions; ++t) {
    // The seed depends on t alone, so the same t with the same page map makes the same choices in
    // each run.
    std::uint32_t r = Mix(static_cast<std::uint32_t>(t) * 2654435761U);
    // Gives 0 to n - 1; n must not be 0. Each call moves r on, so adding, dropping or reordering a
    // call changes the choices that follow it.
    auto next = [&r](std::uint32_t n) {
      r = Mix(r + 0x9e3779b9U);
      return static_cast<std::int32_t>(r % n);
    };
    std::vector<std::int32_t> live;
    for (const auto& entry : pages) live.push_back(entry.first);
    const std::int32_t rewrites = 1 + next(3);
    // The list is never empty, since a delete needs more than three pages and takes one. The same
    // page may be drawn twice, so three rewrites can change fewer than three pages.
    for (std::int32_t i = 0; i < rewrites; ++i) {
      const std::int32_t no = live[static_cast<std::size_t>(next(static_cast<std::uint32_t>(live.size())))];
      WritePageNow(m, no, [&](TKRBPage& p) { FillDataPage(p, data_size, t); });
      pages[no] = t;
    }
    // The draw comes before the size test and is used up even when the map is full.
    if (next(3) == 0 && pages.size() < kMaxDataPages) {
      const std::int32_t added = 1 + next(3);
      for (std::int32_t i = 0; i < added; ++i) pages[NewPageNow(m, [&](TKRBPage& p) { FillDataPage(p, data_size, t); })] = t;
    }
    if (next(3) == 0 && pages.size() > 3) {
      // The highest page most of the time: its free trims the file.
      const std::int32_t no = next(4) == 0 ? live.front() : pages.rbegin()->first;
      // A page rewritten or added by this transaction is kept, so a delete that was drawn may not
      // happen. After an allocation the highest page is often such a page.
      if (pages[no] != t) {
        m.DeletePage(kSession, no);
        pages.erase(no);
      }
    }
    // Written after the other changes because it lists their outcome. As the root changes in each
    // transaction, a root of t beside a data page still at an older stamp than listed gives away a
    // half-applied commit.
    WritePageNow(m, root, [&](TKRBPage& p) { FillRoot(p, data_size, t, pages); });
    // With FlushEvery 4 and 12 transactions, commits 4, 8 and 12 flush.
    m.CommitPages(kSession, t % options.FlushEvery == 0);
    report(t);
  }
  m.CloseDatabaseFile();
}

// Stops at the first problem, and Ok is set only at the very end. Transaction is filled in before
// the range test, so the caller can see it after a failure too.
TKRBCommitCheck CheckCommitWorkloadFile(const std::string& path, std::int32_t root, std::int64_t lowest,
                                        std::int64_t highest, std::int32_t side, std::int64_t side_stamp,
                                        bool side_committed) {
  TKRBCommitCheck check;
  try {
    TKRBDiskPageManager m(kRetry);
    bool read_only = false;
    m.OpenDatabaseFile(path, true, false, read_only);
    if (std::filesystem::exists(JournalFileName(path))) {
      check.Problem = "a journal is left after the open";
      return check;
    }
    const std::int32_t data_size = m.GetPageDataSize();
    PageStamps pages;
    {
      TKRBPagePtr page = m.GetPage(kSession, root);
      const bool ok = ReadRoot(page->GetData(), data_size, check.Transaction, pages);
      m.ReleasePage(page);
      if (!ok) {
        check.Problem = "root page unreadable";
        return check;
      }
    }
    if (check.Transaction < lowest || check.Transaction > highest) {
      check.Problem = "file holds transaction " + std::to_string(check.Transaction) + ", expected " +
                      std::to_string(lowest) + " .. " + std::to_string(highest);
      return check;
    }
    const std::int32_t count = m.GetPageCount();
    for (const auto& [no, stamp] : pages) {
      // Tested before GetPage, so a bad number is never asked for. With root 1 and a count of 9,
      // pages 2 to 8 pass.
      if (no <= root || no >= count) {
        check.Problem = "root lists page " + std::to_string(no) + " outside 1.." + std::to_string(count);
        return check;
      }
      TKRBPagePtr page = m.GetPage(kSession, no);
      check.Problem = CheckDataPage(page->GetData(), data_size, no, stamp);
      m.ReleasePage(page);
      if (!check.Problem.empty()) return check;
    }
    if (side >= 0) {
      TKRBPagePtr page = m.GetPage(kSession, side);
      const std::int64_t stamp = LoadLEInt64(page->GetData());
      // Without side_committed the new stamp is still accepted, because the commit may have become
      // final before its process could report it. Whichever stamp is accepted, the rest of the
      // page must match it.
      check.Problem = stamp == side_stamp || (stamp == 0 && !side_committed)
                          ? CheckDataPage(page->GetData(), data_size, side, stamp)
                          : "the side page holds " + std::to_string(stamp) + (side_committed ? ", committed " : ", not ") +
                                std::to_string(side_stamp);
      m.ReleasePage(page);
      if (!check.Problem.empty()) return check;
    }
    // The maps are readable and still hand out a page that no live page uses.
    if (m.GetFreePageCount() < 0) {
      check.Problem = "free page count";
      return check;
    }
    // The stamp -1 belongs to no transaction. The page only probes the allocator, and the rollback
    // below drops it again.
    const std::int32_t fresh = NewPageNow(m, [&](TKRBPage& p) { FillDataPage(p, data_size, -1); });
    if (fresh == root || fresh == side || pages.count(fresh) != 0) {
      check.Problem = "allocation handed out live page " + std::to_string(fresh);
      return check;
    }
    m.RollbackPages(kSession);
    m.CloseDatabaseFile();
    check.Ok = true;
  } catch (const std::exception& e) {
    check.Problem = e.what();
  }
  return check;
}

namespace {

// The workload's run without a fault on the file as it is, in a child: its count of writes goes
// to the result (false, with the failure recorded, when it did not finish).
bool CountWorkloadWrites(const std::string& path, std::int32_t root, const TKRBCommitWorkloadOptions& options,
                         TKRBCommitCampaignResult& result) {
  const TKRBChildOutcome dry = RunInChildProcess([&](const TKRBReportFunction& report) {
    TKRBFaultInjectionFileSystem fs;
    RunCommitWorkload(fs, path, root, options, report);
    // The base added to the count sets it apart from the transaction numbers sent through the same
    // reports. The caller's test relies on it being the last one.
    report(kWriteCountBase + fs.WriteCount());
  });
  if (!dry.Completed || dry.Reports.empty() || dry.Reports.back() < kWriteCountBase) {
    result.Failures.push_back("workload without a fault failed: " + dry.Failure);
    return false;
  }
  result.WritesInWorkload = dry.Reports.back() - kWriteCountBase;
  return true;
}

}  // namespace

TKRBCommitCampaignResult RunCommitCampaign(const std::string& folder, const TKRBCommitWorkloadOptions& options,
                                           TKRBFault fault, std::int64_t first, std::int64_t step,
                                           std::int64_t max_points) {
  TKRBCommitCampaignResult result;
  const std::string base = folder + "/base.kdb";
  const std::string path = folder + "/crash.kdb";
  const std::int32_t root = CreateCommitWorkloadFile(base, options);
  const std::vector<std::uint8_t> base_bytes = disktest::ReadAll(base);
  auto fresh = [&] {
    // The journal goes first: one left by the run before could be played back onto the restored
    // bytes at the next open.
    std::filesystem::remove(JournalFileName(path));
    disktest::WriteAll(path, base_bytes);
  };

  fresh();
  if (!CountWorkloadWrites(path, root, options, result)) return result;

  // step must be positive, or k never moves on. A child that its fault did not end is recorded as
  // a failure and does not count towards max_points.
  for (std::int64_t k = first; k <= result.WritesInWorkload && result.CrashPoints < max_points; k += step) {
    fresh();
    TKRBChildOutcome outcome = RunInChildProcess([&](const TKRBReportFunction& report) {
      TKRBFaultInjectionFileSystem fs;
      RunCommitWorkload(fs, path, root, options, report, [&] { fs.Arm(fault, k); });
    });
    const std::string at = "write " + std::to_string(k) + ": ";
    if (!outcome.Faulted) {
      result.Failures.push_back(at + "the child was not ended by its fault " + outcome.Failure);
      continue;
    }
    ++result.CrashPoints;
    const std::int64_t reported = outcome.Reports.empty() ? 0 : outcome.Reports.back();
    // A crash keeps every write the process made; a power loss keeps what was synced, which is
    // every commit that returned flushed.
    std::int64_t flushed = 0;
    for (std::int64_t t : outcome.Reports) {
      if (t % options.FlushEvery == 0) flushed = t;
    }
    // With FlushEvery 4 and reports 1 to 6, a crash must leave transaction 6 or 7, while a power
    // loss may leave 4 to 7. The upper end is one more because the commit under way may already be
    // final.
    const std::int64_t lowest = fault == TKRBFault::kCrash ? reported : flushed;
    TKRBCommitCheck check = CheckCommitWorkloadFile(path, root, lowest, reported + 1);
    if (!check.Ok) result.Failures.push_back(at + check.Problem);
  }
  return result;
}

TKRBCommitRecoveryCampaignResult RunCommitRecoveryCampaign(const std::string& folder,
                                                           const TKRBCommitWorkloadOptions& options, TKRBFault fault,
                                                           std::int64_t first, std::int64_t step,
                                                           std::int64_t max_points) {
  TKRBCommitRecoveryCampaignResult result;
  const std::string base = folder + "/base.kdb";
  const std::string path = folder + "/crash.kdb";
  std::int32_t side = -1;
  const std::int32_t root = CreateCommitWorkloadFile(base, options, &side);
  const std::vector<std::uint8_t> base_bytes = disktest::ReadAll(base);
  // What the second process reports beside the workload's transactions (which it passes on).
  constexpr std::int64_t kSideStamp = 1 << 30, kWorkloadEnded = -1, kJournalHot = -2, kSideCommitted = -3;

  // The workload ended at its k-th write, then the second process's commit, `second` striking at
  // its n-th write; `held`: the journal held by a third process while that commit runs.
  auto fresh = [&] {
    std::filesystem::remove(JournalFileName(path));
    disktest::WriteAll(path, base_bytes);
  };
  auto run = [&](std::int64_t k, TKRBFault second, std::int64_t n, bool held) {
    fresh();
    return RunInChildProcess([&](const TKRBReportFunction& report) {
      TKRBFaultInjectionFileSystem fs;
      TKRBDiskPageManager m(kRetry, &fs);
      bool read_only = false;
      // Opened before the workload starts. Opening after its crash would play the journal back
      // here and leave the commit below nothing to recover.
      m.OpenDatabaseFile(path, true, false, read_only);
      WritePageNow(m, side, [&](TKRBPage& p) { FillDataPage(p, m.GetPageDataSize(), kSideStamp); });
      const TKRBChildOutcome workload = RunInChildProcess([&](const TKRBReportFunction& r) {
        // The workload has a fault file system of its own and is always ended by a crash; the
        // campaign's fault is kept for the second process.
        TKRBFaultInjectionFileSystem own;
        RunCommitWorkload(own, path, root, options, r, [&] { own.Arm(TKRBFault::kCrash, k); });
      });
      for (std::int64_t t : workload.Reports) report(t);
      if (!workload.Faulted) return;
      report(kWorkloadEnded);
      if (HasSealedJournal(rtl::DefaultFileEnv(), path)) report(kJournalHot);
      // What the dead workload wrote is on the disk as far as this process's faults go.
      fs.TakeAllAsDurable();
      disktest::Pipe to_second, to_holder;
      pid_t holder = -1;
      if (held && HasJournalBeside(rtl::DefaultFileEnv(), path)) {
        holder = disktest::StartChild([&] {
          // Opened without sharing and kept open until the 'G' arrives, so the commit meets a
          // journal it cannot open.
          rtl::WinFile journal(JournalFileName(path), rtl::FileAccess::kReadWrite, rtl::FileShare::kNone,
                               rtl::FileCreation::kOpenExisting);
          to_second.Send('H');
          to_holder.Receive();
          return 0;
        });
        // Waits for the holder's word; otherwise the commit could reach the journal before it is
        // held.
        if (to_second.Receive() != 'H') RaiseEngineError("the journal could not be held", 1);
      }
      // Armed only now, so that n counts from the commit's first write, the same point from which
      // the reported count is taken.
      fs.Arm(second, n);
      const std::int64_t before = fs.WriteCount();
      try {
        m.CommitPages(kSession, true);
        report(kSideCommitted);
      } catch (const EKRBException&) {
        m.RollbackPages(kSession);  // refused: the journal held, or the fault's error
      }
      report(kWriteCountBase + fs.WriteCount() - before);
      if (holder > 0) {
        to_holder.Send('G');
        disktest::WaitChild(holder);
      }
    });
  };
  // Checks the file after a run; answers the writes the second process's commit made (-1: the
  // run failed before it, or its fault ended it).
  auto check = [&](const TKRBChildOutcome& outcome, const std::string& at) -> std::int64_t {
    std::int64_t reported = 0, writes = -1;
    bool ended = false, committed = false;
    for (std::int64_t value : outcome.Reports) {
      if (value == kWorkloadEnded) ended = true;
      if (value == kSideCommitted) committed = true;
      if (value >= kWriteCountBase) writes = value - kWriteCountBase;
      // Only values before the end marker are the workload's transactions; the markers are
      // negative and the write count starts at its base.
      if (value > 0 && value < kWriteCountBase && !ended) reported = value;
    }
    if (!ended || (!outcome.Completed && !outcome.Faulted)) {
      result.Failures.push_back(at + "the run failed: " + outcome.Failure);
      return -1;
    }
    const TKRBCommitCheck check = CheckCommitWorkloadFile(path, root, reported, reported + 1, side, kSideStamp, committed);
    if (!check.Ok) result.Failures.push_back(at + check.Problem);
    // The -1 after a fault or a failed run makes the caller's loop over n empty.
    return outcome.Faulted ? -1 : writes;
  };

  fresh();
  if (!CountWorkloadWrites(path, root, options, result)) return result;
  std::int64_t tried = 0;
  for (std::int64_t k = first; k <= result.WritesInWorkload && tried < max_points; k += step, ++tried) {
    const std::string at = "workload write " + std::to_string(k) + ", ";
    const TKRBChildOutcome clean = run(k, TKRBFault::kNone, 0, false);
    const std::int64_t writes = check(clean, at + "no fault: ");
    if (std::find(clean.Reports.begin(), clean.Reports.end(), kJournalHot) != clean.Reports.end()) ++result.HotJournals;
    if (fault == TKRBFault::kCrash) {
      check(run(k, TKRBFault::kNone, 0, true), at + "journal held: ");
      ++result.CrashPoints;
    }
    // Each n starts again from the base file and a new workload crash at k. A clean commit of five
    // writes gives five runs.
    for (std::int64_t n = 1; n <= writes; ++n) {
      const TKRBChildOutcome outcome = run(k, fault, n, false);
      check(outcome, at + "second process's write " + std::to_string(n) + ": ");
      // An I/O error does not have to end the process: the commit throws, the change is rolled
      // back and the run goes on to report.
      if (fault != TKRBFault::kIOError && !outcome.Faulted)
        result.Failures.push_back(at + "second process's write " + std::to_string(n) + ": not ended by its fault");
      ++result.CrashPoints;
    }
  }
  return result;
}

}  // namespace krb
