// The crash workload of disk tables: a scripted run through the real engine (sessions, cursors,
// transactions, table create and drop, BLOBs) on a database file, in a child process that a
// fault ends at its k-th write system call (journal and database file alike); the parent
// reopens the file (recovery runs) and checks it. Shared by the engine tests (a short campaign)
// and bench/journal_table_crash_bench.cpp (a long one).
//
// The script is deterministic from its seed. Every table has the fields ID integer (primary
// key), NAME varchar (a non-unique index), TAG integer (the step that last wrote the row) and
// DATA BLOB (null, a small item or several pages, its bytes derived from a seed). Steps:
// create a table, drop a table, one row-by-row insert, update or delete outside a
// transaction, or a transaction of many inserts, updates and deletes committed with flush (enough
// rows to split index pages). The parent replays the script on a model and knows the exact
// state after every step; after a fault the file must hold the state after one step j with
//   crash:       r <= j <= r + 1 (r = the last step the child saw return; nothing acknowledged
//                is lost, the step in progress is wholly there or wholly absent);
//   power loss:  d <= j <= r + 1 (d = the last returned step that synced: a transaction
//                committed with flush, a table create or drop).
// Checked on every table in the table list: it opens, a full scan reads every row and BLOB,
// the record count agrees, and every index walks the same rows in key order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/disk/disk_page_manager.h"
#include "engine/testing/fault_injection.h"

namespace krb {

struct TKRBTableCrashOptions {
  std::int32_t Steps = 40;
  std::uint32_t Seed = 1;
  std::int32_t PageSize = 1024;
  std::int32_t TransactionRows = 40;  // a transaction writes 8 .. this many rows
  // Row-by-row writes outside transactions (never synced). Off, every row is written in a
  // transaction committed with flush.
  bool RowByRow = true;
  // After the check, a table is created and a row with a BLOB of several pages written, and
  // every table is read again: the free-space maps must not hand out pages in use.
  bool ProbeWrite = true;
  // Switches the rollback journal off in the child (to show that the check finds the damage).
  bool Unjournaled = false;
};

// One row as the model and the check see it.
struct TKRBCrashRow {
  std::string Name;
  std::int32_t Tag = 0;
  std::int32_t BlobLength = 0;  // 0: null
  std::uint64_t BlobHash = 0;
  bool operator==(const TKRBCrashRow&) const = default;
};
using TKRBCrashTable = std::map<std::int32_t, TKRBCrashRow>;   // ID -> row
using TKRBCrashState = std::map<std::string, TKRBCrashTable>;  // table name -> rows

// A script step as the child runs it.
struct TKRBCrashOp {
  enum TKind { kInsert, kUpdate, kDelete };
  TKind Kind = kInsert;
  std::int32_t ID = 0;
  std::string Name;
  std::int32_t BlobLength = -1;  // update: -1 keeps the BLOB; 0 sets it null
  std::uint32_t BlobSeed = 0;
};
struct TKRBCrashStep {
  enum TKind { kCreate, kDrop, kRow, kTransaction };
  TKind Kind = kRow;
  std::string Table;
  std::vector<TKRBCrashOp> Ops;
  bool Synced() const { return Kind != kRow; }
};

struct TKRBCrashScript {
  std::vector<TKRBCrashStep> Steps;    // step i + 1 is Steps[i]
  std::vector<TKRBCrashState> States;  // States[j]: after step j (0: no tables)
};

// The script of the options' seed and step count, with its states.
TKRBCrashScript MakeCrashScript(const TKRBTableCrashOptions& options);
// Computes the states of a script written by hand (step i + 1 tags its rows with i + 1).
void ReplayCrashScript(TKRBCrashScript& script);

// Creates the empty database file the workload starts from.
void CreateTableCrashFile(const std::string& path, const TKRBTableCrashOptions& options);

// Opens the file through `fs` (database file and journal) and runs the script, reporting each
// step's number once it has returned. `before_first` runs once the file is open.
void RunTableCrashWorkload(TKRBFaultInjectionFileSystem& fs, const std::string& path,
                           const TKRBCrashScript& script, const TKRBTableCrashOptions& options,
                           const TKRBReportFunction& report,
                           const std::function<void()>& before_first = {});

struct TKRBTableCrashCheck {
  bool Ok = false;
  bool HotJournal = false;  // a sealed journal lay beside the file before the open
  std::int32_t Step = -1;   // the step whose state the file holds
  std::string Problem;
};

// Opens the file the way the engine does (recovery first) and checks it as described above,
// against the states after steps lowest .. highest.
TKRBTableCrashCheck CheckTableCrashFile(const std::string& path, const TKRBCrashScript& script,
                                        const TKRBTableCrashOptions& options, std::int32_t lowest,
                                        std::int32_t highest);

struct TKRBTableCrashCampaignResult {
  std::int64_t WritesInWorkload = 0;
  std::int64_t CrashPoints = 0;
  std::int64_t HotJournals = 0;
  std::vector<std::string> Failures;
};

// Ends a child at write k = first, first + step, ... (at most max_points children; a step of 0
// spreads them over the whole workload), each on a fresh copy of the empty file in `folder`,
// and checks every file.
TKRBTableCrashCampaignResult RunTableCrashCampaign(const std::string& folder,
                                                   const TKRBCrashScript& script,
                                                   const TKRBTableCrashOptions& options,
                                                   TKRBFault fault, std::int64_t first = 1,
                                                   std::int64_t step = 1,
                                                   std::int64_t max_points = 1 << 30);
// The same with the script of the options.
TKRBTableCrashCampaignResult RunTableCrashCampaign(const std::string& folder,
                                                   const TKRBTableCrashOptions& options,
                                                   TKRBFault fault, std::int64_t first = 1,
                                                   std::int64_t step = 1,
                                                   std::int64_t max_points = 1 << 30);

}  // namespace krb
