// The idle mark of a prepared statement's kept read or kept table: one atomic word that all of
// its memory tables' cursors point to (TKRBLocalCursor::SetIdleMark), so that a run takes them
// all back with one exchange at its top and lets them all go with one store at its end.
//
// While the mark is idle, a change of a table's structure in this process, on any thread, may
// take one of its cursors (Yield, under the table's structure lock), close it and let it go
// (FinishYield); several changes may do so at once, each for its own cursor. The owner's Resume
// waits while a change is closing one, and answers whether none was closed: a read whose cursor
// a change closed is stale and is built anew (the change raised the structure version as well).
//
//   state                        Idle      Resume                  Yield             FinishYield
//   in use (0)                   idle      true, in use            false             -
//   idle                         -         true, in use            yielding(1)       -
//   yielding(n), n changes       -         waits for n = 0         yielding(n+1)     n-1, yielded
//   idle, yielded (n = 0)        -         false, in use           yielding(1)       -
//
// The mark must outlive every cursor that points to it; the owner resumes it before it lets its
// cursors go.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace krb {

// Lock rules.
// - Other sessions' cursors on a table (TKRBTableData::Cursors) are walked only by a change of
//   that table's structure in this process (PrepareStructureChange, table_component.cpp), and
//   only while it holds the table's structure lock. It may: a memory table adds and removes
//   every session's cursors only under that lock (TKRBMemoryTableData::OpenCursor and
//   CloseCursor), so no cursor in the list can go away while it walks, and the one thing it asks
//   of each cursor there, Yield, never waits. Any other walk of other sessions' cursors goes
//   through TKRBTableData::CursorsOfSession.
// - The cursors Yield gave it are closed after the structure lock is let go (closing takes that
//   lock again), then FinishYield; until then the owner does not touch them.
// - Resume must not be called holding a table's structure lock: it waits for the changes that
//   are closing a yielded cursor, and each of them needs that lock to close it.
class TKRBIdleMark {
 public:
  // The owner, at the end of a run: its cursors may be taken by a change from now on.
  void Idle() { word_.store(kIdle, std::memory_order_release); }
  // The owner, at the top of a run (and before it lets its cursors go): true when its cursors
  // are its own again as it left them, false when a change closed one meanwhile. Either way the
  // mark is in use afterwards; in use already, it answers true.
  bool Resume() {
    std::uint32_t word = kIdle;
    if (word_.compare_exchange_strong(word, 0, std::memory_order_acq_rel) || word == 0) return true;
    for (;;) {
      if (word >= kOneYielder) {
        std::this_thread::yield();
        word = word_.load(std::memory_order_acquire);
        continue;
      }
      if (word_.compare_exchange_weak(word, 0, std::memory_order_acq_rel)) return (word & kYielded) == 0;
    }
  }
  // A change of structure, under the structure lock of the table of one of the owner's cursors:
  // true when the mark is idle and that cursor is the caller's to close now (then FinishYield).
  bool Yield() {
    std::uint32_t word = word_.load(std::memory_order_acquire);
    do {
      if ((word & kIdle) == 0) return false;
    } while (!word_.compare_exchange_weak(word, word + kOneYielder, std::memory_order_acq_rel));
    return true;
  }
  // The change has closed the cursor it took: the owner finds its read yielded.
  void FinishYield() {
    word_.fetch_or(kYielded, std::memory_order_relaxed);
    word_.fetch_sub(kOneYielder, std::memory_order_release);
  }
  // A look, for a session that asks whether its own cursor is one a change could take.
  bool IsIdle() const { return (word_.load(std::memory_order_acquire) & kIdle) != 0; }

 private:
  // Bit 0: idle; bit 1: a change closed a cursor; above: the changes closing one now.
  static constexpr std::uint32_t kIdle = 1, kYielded = 2, kOneYielder = 4;
  std::atomic<std::uint32_t> word_{0};
};

}  // namespace krb
