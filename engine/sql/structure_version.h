// The structure version: one number that every change of a table's structure or indexes and
// every session's end raises. A prepared statement notes it when it is built and compares it
// once at the top of each run (TKRBPreparedStatement::ReadyForRun); any other value means what
// it keeps may rest on a structure that is gone, and it is built anew.
//
// This process's changes raise it where they happen: SQL DDL and DROP DATABASE before and after
// their work (TKRBStructureChange), a table component's exclusive or private open (restructure,
// index changes, empty, delete, rename) as it opens, and a session's end. Another process's change
// cannot raise it here; it shows where a table closed between runs opens again and finds its
// definitions read anew from the file (TKRBKeptTableRead::ReopenTables), which the same check
// counts as stale.
//
// One number serves the whole process rather than one per database: a statement of one text may
// read tables of several databases (the file and MEMORY), a change of structure is rare, and
// what it costs another database's prepared statements is one parse.
#pragma once

#include <atomic>
#include <cstdint>

namespace krb {

class TKRBStructureVersion {
 public:
  static std::uint64_t Current() { return value_.load(std::memory_order_acquire); }
  static void Raise() { value_.fetch_add(1, std::memory_order_acq_rel); }

 private:
  static std::atomic<std::uint64_t> value_;
};

// Raises the structure version when a change begins and again when it ends, however it ends:
// a statement built between the two sees the second raise at its next run.
class TKRBStructureChange {
 public:
  TKRBStructureChange() { TKRBStructureVersion::Raise(); }
  ~TKRBStructureChange() { TKRBStructureVersion::Raise(); }
  TKRBStructureChange(const TKRBStructureChange&) = delete;
  TKRBStructureChange& operator=(const TKRBStructureChange&) = delete;
};

}  // namespace krb
