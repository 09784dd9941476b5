// Table and record locks of the sessions of one database file, within the process and, through
// each table's locks file, between processes.
//
// Lock types: 0 IS (a cursor has the table open), 1 S (one consistent read), 2 IRW (a
// transaction includes the table), 3 RW (a single write, a commit), 5 X (exclusive open, drop,
// rename). Requested type / refused while another session holds:
//   IS: X     S: X, RW     IRW: X, IRW, RW     RW: X, S, IRW, RW     X: anything at all
// A session's own holdings never block it.
//
// A lock the session already holds in the file that refuses other processes everything a new
// lock would refuse covers it: S is counted here only while the session holds IRW or RW in the
// file (a read bracket inside a transaction or a single write). Before the covering lock leaves
// the file, a covered S still held takes its own byte (under the guard), so other processes never
// see the table without it.
//
// Table locks file (locked internal file of type 9, owner: the table id; N = slots, the
// database's MaxSessionCount when the table was created):
//   DATA POSITION  SIZE        MEANING
//   0*N + s        1 per slot  IS byte of slot s
//   1*N + s        1 per slot  S byte of slot s
//   2*N + s        1 per slot  IRW byte of slot s
//   3*N + s        1 per slot  RW byte of slot s
//   4*N + s        1 per slot  record-lock byte of slot s
//   5*N + 6*s      6 per slot  record ID locked by slot s: int32 page, word item
// A slot holds a lock type exactly while the byte-range lock on its byte is held; the byte values
// are never read. The file's guard is the byte lock on the first byte of its first page: taken
// exclusively around every other request's look and the setting of its byte (IS, IRW, RW, record
// locks), and held for as long as a process holds X on the table. An X request checks every kind
// of lock that other slots hold (IS, S, IRW, RW and record locks). S, the lock of every read,
// takes no guard: it sets its byte first and then looks at the guard and at the other slots' RW
// bytes, and gives the byte back when either is held. An RW or X request looks at the S bytes
// under the guard and sets its own byte (X: keeps the guard) before it lets the guard go, so
// whichever of the two looks comes second sees the other. Locks vanish with the handle, so a
// process that dies gives its locks back.
//
// The manager keeps a table's locks file open once no session of the process holds a lock on
// the table any more; the next lock reads only the file's first page to see that the table
// entry still names the same one-page file (same page, owner and size) before it uses it again.
//
// Waiting: a refused request sleeps outside the manager's mutex (at least 1 ms) and tries again
// until the configured wait (RetryCount x Delay ms) has passed, or gives up at once where its
// wait for sessions of this process closes a cycle of waits (TKRBLockWaitLook); the guard and the
// locks file are only ever tried once per attempt, never waited for under the mutex. A locks file that cannot be
// read or used (a destroyed page) raises its error at once: no wait mends it.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/disk/database_file.h"
#include "engine/disk/internal_file.h"
#include "engine/disk/system_files.h"
#include "engine/foundation/containers.h"
#include "platform/rtl/threads.h"

namespace krb {

class TKRBDiskPageManager;

enum TKRBLockType : std::uint8_t { ltIS = 0, ltS = 1, ltIRW = 2, ltRW = 3, ltRecord = 4, ltX = 5 };

struct TKRBLockCounters {
  std::int32_t X = 0;
  std::int32_t IS = 0;
  std::int32_t S = 0;
  std::int32_t IRW = 0;
  std::int32_t RW = 0;
  std::uint8_t RecordLocked = 0;
  TKRBRecordID Record;
  bool Empty() const { return X == 0 && IS == 0 && S == 0 && IRW == 0 && RW == 0; }
};

struct TKRBTableLockEntry {
  std::string TableName;
  std::uint32_t NameHash = 0;
  TKRBLockCounters Counters;
};

class TKRBTableLocksFile {
 public:
  TKRBTableLocksFile(TKRBDiskPageManager& pm, const TKRBRetryParams& lock_params);
  std::int32_t CreateFile(std::int32_t slot_count, std::int32_t table_id);
  // One attempt at the file's guard (shared) while the chain is read: False while another
  // process holds X on the table.
  bool OpenFile(std::int32_t first_page);
  // The open file is still the one-page locks file of table `table_id` at `first_page` (one
  // read of that page; an error reading it answers False).
  bool IsCurrent(std::int32_t first_page, std::int32_t table_id);
  void DeleteFile(std::int32_t session);
  // One attempt each: False when the guard is busy or the lock is refused. `own` names the types
  // whose byte the slot itself holds (one bit per type, as the manager counts them).
  bool LockTableType(std::int32_t slot, std::uint8_t type, std::uint8_t own);
  bool UnlockTableType(std::int32_t slot, std::uint8_t type);
  // `busy` tells a guard that could not be had (try again) from a refusal.
  bool LockRecord(std::int32_t slot, const TKRBRecordID& id, bool& busy);
  bool UnlockRecord(std::int32_t slot, bool& busy);
  bool IsRecordLockedByOther(std::int32_t slot, const TKRBRecordID& id, bool& busy);
  std::int32_t GetSlotCount() const { return slots_; }
  std::int32_t FirstPage() const { return file_.FirstPage(); }

 private:
  std::int32_t GetByteOffset(std::uint8_t type, std::int32_t slot) const;
  bool OtherSlotHolds(std::uint8_t type, std::int32_t slot);
  // Whether another slot holds a byte of the types first..last (adjacent regions).
  bool OtherSlotHoldsAny(std::uint8_t first, std::uint8_t last, std::int32_t slot, std::uint8_t own);
  // S without the guard: its byte is set, then the guard and the RW bytes of others looked at.
  bool LockShared(std::int32_t slot, std::uint8_t own);
  bool RecordLockedByOtherUnguarded(std::int32_t slot, const TKRBRecordID& id);
  void ReleaseGuard(int native_code);

  TKRBDiskPageManager& pm_;
  TKRBInternalLockedDBFile file_;
  std::int32_t slots_ = 0;
  TKRBRetryParams lock_params_;
};

// The look at the waits of the process's sessions that a lock wait goes through (the
// database's cycle look): a wait for locks that sessions of this process hold can close a cycle
// of waits, which is refused at once; a lock of another process is not seen, and a wait for it
// runs its course.
class TKRBLockWaitLook {
 public:
  virtual ~TKRBLockWaitLook() = default;
  // At each refused attempt of `session`'s wait for a lock of type `type` on `table`: the first
  // look begins the wait (`waiting` is 0 until then; EndLockWait ends it). True where the wait
  // closes a cycle of waits and `session` is the one of it to give way.
  virtual bool LockWaitGivesWay(const std::string& table, std::int32_t session, std::uint8_t type,
                                std::uint64_t& waiting) = 0;
  virtual void EndLockWait(std::uint64_t waiting) = 0;
};

class TKRBTableLocksManager {
 public:
  TKRBTableLocksManager(TKRBDiskPageManager& pm, bool exclusive, const TKRBRetryParams& lock_params);
  ~TKRBTableLocksManager();
  // Raises 10811 when locks remain; frees everything either way.
  void Destroy();

  // `entry_current`: the caller knows that nothing was committed to the file since the session
  // last held a lock of the table through `table_entry`'s locks file; a file kept open at that
  // entry's page is then used without a look at its page (IsCurrent). `wait` False: one attempt.
  // A locks file that cannot be read or used raises its error at once, without the wait.
  bool LockTable(const TKRBTableListEntry& table_entry, const std::string& table_name, TKRBLockCounters* counters,
                 std::uint8_t type, std::int32_t session, bool entry_current = false, bool wait = true);
  bool UnlockLockType(const std::string& table_name, std::int32_t session, bool all, TKRBLockCounters* counters,
                      std::uint8_t type);
  bool UnlockTable(const std::string& table_name, std::int32_t session, TKRBLockCounters* counters);
  bool LockRecord(const std::string& table_name, std::int32_t session, const TKRBRecordID& id);
  bool UnlockRecord(const std::string& table_name, std::int32_t session, const TKRBRecordID& id);
  bool IsRecordLocked(const std::string& table_name, std::int32_t session, const TKRBRecordID& id);
  void GetSessionTableLocks(std::int32_t session, std::vector<TKRBTableLockEntry>& list);
  void RemoveSessionLocks(std::int32_t session);
  // Every refused attempt of a lock wait goes through `look` (nil: none); it outlives the manager.
  void SetWaitLook(TKRBLockWaitLook* look) { look_ = look; }
  // The sessions of the process other than `session` that keep it from a lock of type `type` on
  // `table_name` now: those whose locks refuse it, and the older waiters its wait lets go first.
  void SessionsRefusing(const std::string& table_name, std::int32_t session, std::uint8_t type,
                        std::vector<std::int32_t>& out);

  std::uint32_t TotalWait() const { return total_wait_; }
  std::uint32_t SecondDelay() const { return delays_[1]; }
  bool HasLocksFile(const std::string& table_name);
  // The name of the item through which `session` holds X on the table whose locks file begins at
  // `locks_page` (a table renamed while held keeps its lock under its old name), or, without
  // locks files, on `table_name`; empty when it holds none.
  std::string ExclusiveHolding(std::int32_t locks_page, const std::string& table_name, std::int32_t session);

 private:
  struct SessionEntry {
    std::int32_t SessionID;
    TKRBLockCounters Counters;
    std::uint32_t WaitStart = 0;
    bool Waiting = false;
    std::uint8_t RequestedType = 0;
    // The types whose byte (for X: the guard) this session holds in the locks file, one bit each.
    std::uint8_t InFile = 0;
  };
  struct Item {
    std::string Name;
    std::uint32_t Hash;
    std::unique_ptr<TKRBTableLocksFile> File;
    // No session held a lock through File since it was last checked (see IsCurrent).
    bool FileIdle = false;
    std::vector<std::unique_ptr<SessionEntry>> Entries;
  };
  enum class Try { Granted, Refused };

  Item* FindTableItem(const std::string& name) REQUIRES(lock_);
  Item& AddTableItem(const std::string& name) REQUIRES(lock_);
  void FreeTableItem(Item* item) REQUIRES(lock_);
  // An item without sessions: freed, or kept with its locks file for the next lock.
  void ReleaseUnusedItem(Item* item) REQUIRES(lock_);
  SessionEntry* FindSessionEntry(Item& item, std::int32_t session) REQUIRES(lock_);
  void RemoveSessionEntry(Item& item, SessionEntry* entry) REQUIRES(lock_);
  static std::int32_t& Counter(TKRBLockCounters& c, std::uint8_t type, int native_code);
  static std::int32_t GetCounter(const TKRBLockCounters& c, std::uint8_t type);
  static bool IsCompatible(std::uint8_t type, const TKRBLockCounters& other);
  bool CanGrant(Item& item, SessionEntry& entry, std::uint8_t type) REQUIRES(lock_);
  std::uint8_t GetWaitAge(const SessionEntry& entry) const;
  std::uint32_t GetWaitDelay(std::uint32_t start) const;
  // Whether `entry`, whose wait is `age` old, lets the waiter `other` go first.
  bool LetsGoFirst(const SessionEntry& entry, std::uint8_t age, const SessionEntry& other) const;
  bool OlderWaiterFirst(Item& item, SessionEntry& entry) REQUIRES(lock_);
  // `failure`: the error of a locks file that could not be read or used (a damaged page, a
  // failed lock call), which no wait mends: LockTable raises it at once.
  bool TryLockTable(const TKRBTableListEntry& table_entry, const std::string& name, TKRBLockCounters* counters,
                    std::uint8_t type, std::int32_t session, std::uint32_t& wait_start, bool entry_current,
                    std::exception_ptr& failure);
  bool LockInFile(Item& item, const TKRBTableListEntry& table_entry, std::int32_t session, std::uint8_t type,
                  std::uint8_t own, bool entry_current, std::exception_ptr& failure)
      REQUIRES(lock_);
  bool UnlockInFile(Item& item, std::int32_t session, std::uint8_t type) REQUIRES(lock_);
  // A covered S that would be left without a covering lock once `type` leaves the file takes its
  // own byte first; False when that cannot be had now.
  bool KeepCoveredInFile(Item& item, SessionEntry& entry, std::uint8_t type) REQUIRES(lock_);

  rtl::CriticalSection lock_;
  TKRBDiskPageManager& pm_;
  bool exclusive_;
  TKRBRetryParams lock_params_;
  TKRBLockWaitLook* look_ = nullptr;
  std::uint32_t total_wait_;
  std::uint32_t delays_[3];
  std::vector<std::unique_ptr<Item>> items_ GUARDED_BY(lock_);
  Item* last_found_ GUARDED_BY(lock_) = nullptr;
  // The memory of the session entry removed last, for the next one.
  std::unique_ptr<SessionEntry> spare_entry_ GUARDED_BY(lock_);
};

}  // namespace krb
