// The one object per open database per process through which every session reaches it: the
// connected sessions, the open table objects, the page manager and the sequence that numbers
// every metadata object. The disk, memory and temporary engines derive from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/foundation/metadata.h"
#include "engine/foundation/rw_lock.h"
#include "engine/foundation/session.h"
#include "engine/storage/page_manager.h"

namespace krb {

class TKRBTableData;
class TKRBLocalCursor;

class TKRBDatabaseData {
 public:
  TKRBDatabaseData();
  virtual ~TKRBDatabaseData();
  TKRBDatabaseData(const TKRBDatabaseData&) = delete;
  TKRBDatabaseData& operator=(const TKRBDatabaseData&) = delete;

  virtual void ConnectSession(TKRBBaseSession* session) { AddSession(session); }
  virtual void DisconnectSession(TKRBBaseSession* session) { RemoveSession(session); }
  virtual void AfterDisconnect() {}
  virtual void GetTableNames(std::vector<std::string>& list);
  virtual bool TableExists(const std::string& table_name);
  // Only the memory engine reads and writes whole databases: 11392 elsewhere.
  virtual void LoadFromStream(TKRBBaseSession* session, TKRBStream& stream);
  virtual void SaveToStream(TKRBBaseSession* session, TKRBStream& stream, std::uint8_t algorithm,
                            std::uint8_t mode, std::int32_t size_argument);
  virtual void CreateDatabase(TKRBBaseSession*) {}
  virtual TKRBTableData* CreateTableData(TKRBLocalCursor& cursor) = 0;
  virtual TKRBTableData* FindTableData(const TKRBLocalCursor& cursor);
  virtual TKRBTableData* GetTableData(TKRBLocalCursor& cursor);
  // A table object, not listed, for a table read from a stream (TKRBLocalCursor::
  // ReadTableFromStream); ReplaceTables lists it once it is whole. Only the memory and temporary
  // engines read tables from streams: 11668 elsewhere, before anything is touched.
  virtual std::unique_ptr<TKRBTableData> CreateUnlistedTableData(TKRBLocalCursor& cursor);
  // Puts the table objects `tables` (each whole, not listed) in the place of the tables of their
  // names, for `session` under its holds of the names (TKRBHoldMode::Alone); of two of one name
  // the later counts. A table the session itself has open is refused (20017) before any is
  // touched, and so is a change for which a table linked to an old one cannot be held alone
  // (its key goes with the old table): every hold is taken first. The old tables go first, then the new ones are listed: the old ones' foreign keys
  // are taken out of the tables still listed, never out of the new ones. Should an old table's
  // drop fail, the new tables whose old ones are gone take their places and the others are let
  // go. Answers with `tables` emptied.
  void ReplaceTables(TKRBBaseSession* session, std::vector<std::unique_ptr<TKRBTableData>>& tables);
  virtual void FlushBuffers() {}
  virtual double GetFormatVersion(TKRBBaseSession*) { return 0.0; }
  virtual std::int32_t GetPageCount(TKRBBaseSession*) { return 0; }
  virtual std::int32_t GetFreePageCount(TKRBBaseSession*) { return 0; }
  virtual bool IsEncrypted(TKRBBaseSession*) { return false; }
  virtual bool IsKeyFromPassword(TKRBBaseSession*) { return true; }
  virtual bool IsPasswordValid(TKRBBaseSession*) { return true; }
  virtual bool IsDatabaseFile(TKRBBaseSession*) { return false; }
  // A carrier file that holds another file followed by the database, and cutting it off again.
  virtual void AppendToFile(TKRBBaseSession* /*session*/, const std::string& /*source*/,
                            const std::string& /*target*/) {}
  virtual void RemoveFromFile(TKRBBaseSession* /*session*/) {}
  virtual bool LockTable(const std::string&, std::int32_t, std::int32_t*, std::int32_t) { return true; }
  virtual bool UnlockTable(const std::string&, std::int32_t, std::int32_t*) { return true; }
  virtual void RemoveSessionLocks(std::int32_t) {}
  // The lock type X of a database file's table locks (an exclusive open, a drop, a rename).
  static constexpr std::uint8_t kExclusiveLock = 5;
  // The sessions other than `session` whose table locks on `name` keep it from a lock of type
  // `lock_type` now, appended to `out`; only a database file has table locks.
  virtual void SessionsRefusingLock(const std::string& /*name*/, const TKRBBaseSession* /*session*/,
                                    std::uint8_t /*lock_type*/, std::vector<const TKRBBaseSession*>& /*out*/) {}
  // The connected session with that ID, or nil.
  const TKRBBaseSession* SessionByID(std::int32_t session_id);
  // Whether `session` has a cursor open on a table object named `name`.
  bool OpenInSession(const std::string& name, const TKRBBaseSession* session);
  // Transactions need a database file: the memory and temporary databases refuse them.
  virtual bool SupportsTransactions() const { return false; }
  // The session's transaction has committed or rolled back (also one that failed to start).
  virtual void TransactionEnded(std::int32_t /*session_id*/) {}
  // A table on which the session holds a lock that a transaction cannot carry over (S, IRW, RW
  // or a record lock), or an empty name.
  virtual std::string TableLockedAgainstTransaction(std::int32_t /*session_id*/) { return {}; }

  void Lock(bool write);
  void Unlock();
  void AddSession(TKRBBaseSession* session);
  void RemoveSession(TKRBBaseSession* session);
  void AddTableData(TKRBTableData* table);
  void RemoveTableData(TKRBTableData* table);
  // Takes the object off the list, then frees it: a thread that walks the list never meets an
  // object half freed.
  void FreeTableData(TKRBTableData* table);
  // Lets go of an object whose making failed (CreateTable, LoadFromStream): freed here, unless
  // the database frees its objects itself once idle.
  virtual void DiscardTableData(TKRBTableData* table) { FreeTableData(table); }
  std::int32_t GetSessionCount();
  std::int32_t GetFreeSessionID();
  void FreeAllTableData();
  std::int32_t NextObjectID();
  // The last ID handed out (a saved table carries it).
  std::int64_t LastObjectID();
  // No ID at or below `largest` is handed out from now on: IDs stored in a file stay unique.
  void KeepObjectIDsAbove(std::int64_t largest);
  void ClearPageCache();
  // The open table object of that name: found by hash, confirmed by the name itself.
  TKRBTableData* FindTableByName(const std::string& table_name);

  // ---- holds on table names ----
  // A change of a table's structure holds the table's name for its whole run (a restructure; a
  // drop and rename; the empty of a memory or temporary table; a load of a table from a stream):
  // a cursor of another session does not open the table meanwhile but waits, as for a table
  // lock and with its session's lock settings, and then opens what stands under the name. The
  // gate makes the look-up of a shared table object (memory and temporary tables) and its
  // cursor's registration one step against a holder that renames or frees the object: a holder
  // waits for the cursors registered before its hold to close. In the lock order the gate comes
  // after the database list and before ThreadSync.
  std::recursive_mutex& TableGate() { return table_gate_; }
  // What a look under the gate finds at `name` for `session`: no other session's hold; another
  // session's hold; or a hold in a cycle of waits that `session` closes and is the one to break
  // (WaitsInACycle). A session that would wait in such a cycle is refused at once: otherwise the
  // sessions of the cycle wait on each other until one's lock wait runs out.
  // With `shared_too` another session's shared hold (HoldAllTablesShared) counts as well.
  enum class HoldLook { Free, Held, WaitsInACycle };
  HoldLook LookAtHold(const std::string& name, const TKRBBaseSession* session, bool shared_too = false);
  // LookAtHold for a session that waits while the name is held: the first look that finds it
  // held begins the wait (`waiting` is 0 until then; EndWait ends it), so that a cycle through
  // the wait is found by the others' looks too.
  HoldLook LookAtHoldWaiting(const std::string& name, const TKRBBaseSession* session, bool shared_too,
                             std::uint64_t& waiting);
  // No hold at all (a look without the gate, for the common case).
  bool NoTableHeld() const { return held_count_.load(std::memory_order_acquire) == 0; }
  // Calls `attempt` under the gate until it answers True or `session`'s lock wait has passed
  // (sleeping outside the gate in between, after `between` when given); answers the last answer.
  bool RetryUnderGate(const TKRBBaseSession* session, const std::function<bool()>& attempt,
                      const std::function<void()>& between = {});
  // Calls `attempt` under the gate once no other session holds `name` (with `shared_too` shared
  // as well), waiting as RetryUnderGate; False when the wait ran out, and at once when the wait
  // would close a cycle (LookAtHold).
  template <typename Attempt>
  bool WhenNotHeld(const std::string& name, const TKRBBaseSession* session, Attempt&& attempt,
                   bool shared_too = false) {
    if (session != nullptr && session->OpensWithoutHoldWait > 0) {
      // Once, without a wait: False where another session holds the name.
      std::lock_guard<std::recursive_mutex> gate(table_gate_);
      if (LookAtHold(name, session, shared_too) != HoldLook::Free) return false;
      attempt();
      return true;
    }
    // One pointer to what the look needs: a retry handed a small callable allocates nothing.
    struct Look {
      TKRBDatabaseData* Database;
      const std::string& Name;
      const TKRBBaseSession* Session;
      Attempt& Work;
      bool SharedToo;
      bool Refused;
      std::uint64_t Waiting;
    } look{this, name, session, attempt, shared_too, false, 0};
    const bool done = RetryUnderGate(session, [l = &look] {
      switch (l->Database->LookAtHoldWaiting(l->Name, l->Session, l->SharedToo, l->Waiting)) {
        case HoldLook::Free:
          l->Work();
          return true;
        case HoldLook::Held:
          return false;
        case HoldLook::WaitsInACycle:
          break;
      }
      l->Refused = true;
      return true;
    });
    if (look.Waiting != 0) EndWait(look.Waiting);
    return done && !look.Refused;
  }
  // Waits (as RetryUnderGate) until no other session holds `name`, shared holds included, then
  // holds it for `session` (a session's holds nest); False when the wait ran out, and at once
  // when it would close a cycle (LookAtHold). With `alone` the holder waits, now or later, for
  // the other sessions' cursors on the table of that name (WaitForOtherSessions, or a table lock
  // X): a session with such a cursor then waits for the holder only where the holder does not
  // wait for it.
  bool HoldTable(const std::string& name, const TKRBBaseSession* session, bool alone);
  // Under `session`'s hold of `name`: waits (as RetryUnderGate) until no cursor of another
  // session is open on the shared table object of that name, and no such cursor is still
  // closing; at every look the cursors idle prepared statements keep are closed (they give way
  // to a change of structure, TKRBLocalCursor::YieldToStructureChange). False when the wait ran
  // out, and at once when it closes a cycle of waits that this session is the one to break.
  bool WaitForOtherSessions(const std::string& name, const TKRBBaseSession* session);
  // Under the gate, at each look of a wait of `session` for the other sessions' cursors on the
  // table `name` (WaitForOtherSessions, or a table lock X of a database file refused by their
  // IS): the first look begins the wait (`waiting` is 0 until then; EndWait ends it). True where
  // the wait closes a cycle of waits and `session` is the one of it to give way (GivesWay).
  bool WaitForCursorsGivesWay(const std::string& name, const TKRBBaseSession* session, std::uint64_t& waiting);
  // Under the gate, at each look of a wait of `session` for a table lock of type `lock_type` on
  // the table `name` (a lock of a database file refused by other sessions of the process): the
  // first look begins the wait (`waiting` is 0 until then; EndWait ends it). True where the wait
  // closes a cycle of waits and `session` is the one of it to give way (GivesWay).
  bool WaitForLockGivesWay(const std::string& name, const TKRBBaseSession* session, std::uint8_t lock_type,
                           std::uint64_t& waiting);
  void EndWait(std::uint64_t order);
  // Lets go of one hold of `name`, taken with `alone` as given.
  void ReleaseTable(const std::string& name, const TKRBBaseSession* session, bool alone);
  // Holds the names of all the database's tables, listed into `names`, for `session`, shared: a
  // change of structure (HoldTable) waits for them, other sessions' cursors do not, and two
  // shared holders do not wait for each other. They are taken all at once under the gate, once
  // no other session holds a name for a change (waiting as RetryUnderGate): the holder never
  // waits holding some, and finds every table under its name, between two changes of
  // structure. The wait is one for every hold of another session, known to the looks: False
  // when it ran out, and at once when it closes a cycle of waits that `session` is the one to
  // break (`held`: a name held at the last look).
  bool HoldAllTablesShared(const TKRBBaseSession* session, std::vector<std::string>& names, std::string& held);
  void ReleaseSharedTables(const std::vector<std::string>& names, const TKRBBaseSession* session);

  TKRBReadWriteThreadSyncByCriticalSections ThreadSync;
  std::vector<TKRBBaseSession*> Sessions;
  std::vector<TKRBTableData*> Tables;  // owned; a nil entry is skipped
  std::string DatabaseName;
  std::u16string DatabaseFileName;
  TKRBPageManager* PageManager = nullptr;
  bool InMemory = false;
  bool Temporary = false;
  // Made by a session for a database file: the session that leaves it without sessions frees it.
  bool FreedWithLastSession = false;
  // The canonical path of DatabaseFileName (worked out again only when the name changes).
  const std::string& CanonicalFileName();

 private:
  // FindTableByName for a caller that holds ThreadSync.
  TKRBTableData* FindListedTable(const std::string& table_name) const;
  std::mutex object_id_mutex_;
  // The sequence that numbers every metadata object: read and written only under
  // object_id_mutex_ (NextObjectID, LastObjectID, KeepObjectIDsAbove).
  TKRBSequenceDef object_ids_;
  struct TableHold {
    std::string Name;
    const TKRBBaseSession* Holder;
    std::int32_t Count;
    std::int32_t AloneCount;  // the holds among Count that wait for the other sessions' cursors
  };
  // A session in a wait of the gate: for the other sessions' holds of `Name` (with SharedToo
  // their shared holds as well; with AnyName their holds of any name), for the other sessions'
  // cursors on the table `Name` (ForCursors), or for the other sessions' table locks on it that
  // refuse a lock of type LockType (ForLock). `Order` counts the waits as they begin.
  struct Wait {
    const TKRBBaseSession* Session;
    std::string Name;
    bool ForCursors;
    std::uint64_t Order;
    bool SharedToo = false;
    bool AnyName = false;
    bool ForLock = false;
    std::uint8_t LockType = 0;
  };
  // Under the gate: the session's wait begins (once it had to wait); answers the wait's order,
  // by which it ends.
  std::uint64_t BeginWait(Wait wait);
  // Under the gate: whether the wait `asked` of its session closes a cycle of waits, and the
  // session is the one of it to give way: of the sessions that wait for a hold, the last to
  // begin waiting; else, of the sessions that wait for cursors, the last to begin, once every
  // member of the cycle is waiting.
  bool GivesWay(const Wait& asked);
  // Under the gate: appends the sessions other than `session` that have a cursor in use on a
  // table object named `name` (a database file may have several).
  void SessionsUsing(const std::string& name, const TKRBBaseSession* session,
                     std::vector<const TKRBBaseSession*>& out);
  // Calls `visit` with each listed table object named `name` (a database file may have several).
  // The objects are read under the list's lock: a thread that frees an idle table object takes
  // it off the list under that lock first.
  void ForEachNamed(const std::string& name, const std::function<void(TKRBTableData&)>& visit);
  std::recursive_mutex table_gate_;
  std::vector<TableHold> holds_;         // under table_gate_
  std::vector<TableHold> shared_holds_;  // under table_gate_
  std::vector<Wait> waits_;       // under table_gate_
  std::uint64_t wait_order_ = 0;  // under table_gate_
  std::atomic<std::int32_t> held_count_{0};
  std::u16string canonical_of_;
  std::string canonical_file_name_;
};

// The process-wide list of database objects; holds the built-in "MEMORY" and "TEMP" objects.
class TKRBDatabaseDataList {
 public:
  std::recursive_mutex Mutex;
  std::vector<TKRBDatabaseData*> Items;  // not owned, except the two built-in objects
};
TKRBDatabaseDataList& DatabaseDataList();
// Creates "MEMORY" and "TEMP" on first call; later calls do nothing.
void InitializeDatabaseDataList();

// Makes the object of a database file; the disk engine registers it (the engine's start-up, and
// tests that open files through sessions). Without one, a session can reach only "MEMORY", "TEMP"
// and database objects that someone put into the list.
using TKRBDiskDatabaseFactory = TKRBDatabaseData* (*)();
void SetDiskDatabaseFactory(TKRBDiskDatabaseFactory factory);
TKRBDiskDatabaseFactory GetDiskDatabaseFactory();

// An in-memory or the temporary database by its name, case-insensitively; a database file by
// its exact canonical path (file names are case-sensitive: "show.vlt" and "SHOW.vlt" are two
// files, and two spellings of one path are one file).
TKRBDatabaseData* FindDatabaseData(bool in_memory, bool temporary, const std::string& database_name,
                                   const std::u16string& database_file_name);

// The absolute path of a file with every symbolic link, "." and ".." resolved (as far as the
// path exists), as UTF-8.
std::string CanonicalFilePath(const std::u16string& file_name);

// "Error - cannot lock table in '<mode>' mode ..." with `native_code`: a table lock, or a hold on
// the table's name, not had within the lock wait.
[[noreturn]] void RaiseTableLockError(const char* mode, const std::string& table, std::int32_t session_id,
                                      int native_code);

// What a hold of a table name keeps from other sessions: the name alone (the name a CREATE or a
// RENAME gives: the holder waits for no cursor of another session); the name and the shared
// table object free of other sessions' cursors, waited for at once (Alone); or the name of a
// table whose holder waits for the others' cursors itself afterwards (AloneLater: a
// restructure, drop or rename of a database file's table, which holds it through its X).
enum class TKRBHoldMode { Name, Alone, AloneLater };

// A table name held by a session for a scope (TKRBDatabaseData::HoldTable), as `mode` says;
// raises the table lock error ("cannot lock table in 'X' mode", 10799) when another session
// keeps the name or its cursors longer than the session's lock wait, or at once where the two
// would wait on each other. Without a database nothing is held.
class TKRBTableHold {
 public:
  TKRBTableHold(TKRBDatabaseData* database, const std::string& name, const TKRBBaseSession* session,
                TKRBHoldMode mode = TKRBHoldMode::Name);
  ~TKRBTableHold();
  TKRBTableHold(const TKRBTableHold&) = delete;
  TKRBTableHold& operator=(const TKRBTableHold&) = delete;

 private:
  TKRBDatabaseData* database_;
  std::string name_;
  const TKRBBaseSession* session_;
  bool alone_;
};

// The names of all tables of a database held shared for a scope (HoldAllTablesShared); raises the
// table lock error of an open ("cannot lock table in 'IS' mode", 10800) when changes of
// structure keep one longer than the session's lock wait.
class TKRBAllTablesHold {
 public:
  TKRBAllTablesHold(TKRBDatabaseData* database, const TKRBBaseSession* session);
  ~TKRBAllTablesHold();
  TKRBAllTablesHold(const TKRBAllTablesHold&) = delete;
  TKRBAllTablesHold& operator=(const TKRBAllTablesHold&) = delete;
  // The tables held, in the database's list order.
  const std::vector<std::string>& Names() const { return names_; }

 private:
  TKRBDatabaseData* database_;
  const TKRBBaseSession* session_;
  std::vector<std::string> names_;
};

// The holds of several table names for a scope, each as TKRBTableHold Alone.
class TKRBTableHolds {
 public:
  TKRBTableHolds(TKRBDatabaseData* database, const std::vector<std::string>& names, const TKRBBaseSession* session);

 private:
  std::list<TKRBTableHold> holds_;
};

// Case-insensitive (cp1252) equality of two names.
bool SameName(const std::string& a, const std::string& b);

}  // namespace krb
