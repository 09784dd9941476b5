// The shared object of one database file for all sessions of the process: it opens the file for
// the first session, gives each session its slot of the active-sessions file (its session ID),
// keeps the table list and the table locks manager, writes new database files and answers the
// questions about a file (format version, page count, encryption, password).
//
// The table objects of a disk database are made by the disk table layer, which derives from
// this class and supplies CreateTableData.
//
// Lock order. The mutexes of the process are taken top to bottom, never upwards (a thread may
// enter one it holds again; all of them are re-entrant except the leaves):
//   0. the components' session section (session_component.cpp)
//   1. the database list (DatabaseDataList().Mutex, database_data.h); no wait for another
//      session's table lock runs under it (a transaction's start joins its tables outside it)
//   1a. a database's table gate (TableGate, database_data.h: holds on table names, and the
//      look-up and join of a shared table object). An open takes it, and a foreign key's check
//      opens its parent under the data lock: under the gate no data lock is taken, only the
//      list's and a table's structure lock (the one exception, a memory table made by its
//      first open, makes a new object that nobody else holds yet)
//   2. a database's ThreadSync (its list of table objects)
//   3. a table object's DataSync (TKRBTableDataLock, table_data.h); the memory tables linked by
//      foreign keys share their database's ForeignKeySync as theirs (memory_engine.h), and a
//      write of one opens the linked tables before it takes that lock (TKRBLinkedTablesAhead),
//      so that its key checks do not wait for another session's hold under it. A cursor's
//      filter is evaluated under it, so the filter's sub-queries, which open tables, run before
//      it is handed over (TKRBExprNode::RunSubQueriesAhead)
//   4. the database's structure mutex (StructureMutex below); no wait for another session's
//      table lock or cursors runs under it (a drop's or rename's X is tried under it, waited
//      for outside it, disk_table.h)
//   5. a table object's StructureSync, then its ReadStateSync (table_data.h)
//   6. the database's table-list mutex (TableListMutex below, through TKRBTableListLock)
//   7. the page manager's manager lock, then its commit mutex, then its header lock
//      (disk_page_manager.h)
//   8. leaves, held inside one call only and calling nothing that locks: the table locks
//      manager's section, the table transactions' and local-writes' mutexes, the memory
//      manager's and a stream's syncs.
// The locks between processes and sessions are asked for with retries and a time limit
// (TKRBRetryParams), never waited for without end, so a mutex above may be held while asking:
// a table's lock (IS/S/IRW/RW/X) and a record's edit lock in the table's locks file (through
// the locks manager), then the Tables byte (with the table-list mutex held), then the commit
// byte (with the commit mutex held), then the free-space byte, which is taken before the
// header lock (database_format.h has the bytes' offsets).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/disk/disk_page_manager.h"
#include "engine/disk/system_files.h"
#include "engine/disk/table_locks.h"
#include "engine/disk/table_transactions.h"
#include "engine/storage/database_data.h"

namespace krb {

// Makes the page manager through which an open reaches the file.
using TKRBDiskPageManagerFactory = std::function<std::unique_ptr<TKRBDiskPageManager>(const TKRBRetryParams&)>;

// Lets sessions make the database objects of files (SetDiskDatabaseFactory of the storage core).
void RegisterDiskDatabaseEngine();

class TKRBDiskDatabaseData : public TKRBDatabaseData, private TKRBLockWaitLook {
 public:
  TKRBDiskDatabaseData();
  ~TKRBDiskDatabaseData() override;

  void ConnectSession(TKRBBaseSession* session) override;
  void DisconnectSession(TKRBBaseSession* session) override;
  void GetTableNames(std::vector<std::string>& list) override;
  bool TableExists(const std::string& table_name) override;
  void CreateDatabase(TKRBBaseSession* session) override;
  void FlushBuffers() override;
  double GetFormatVersion(TKRBBaseSession* session) override;
  std::int32_t GetPageCount(TKRBBaseSession* session) override;
  std::int32_t GetFreePageCount(TKRBBaseSession* session) override;
  bool IsEncrypted(TKRBBaseSession* session) override;
  bool IsKeyFromPassword(TKRBBaseSession* session) override;
  // False when the file cannot be opened: a password is never confirmed for a file that was
  // not looked at.
  bool IsPasswordValid(TKRBBaseSession* session) override;
  bool IsDatabaseFile(TKRBBaseSession* session) override;
  bool LockTable(const std::string& table_name, std::int32_t session_id, std::int32_t* counters,
                 std::int32_t lock_type) override;
  bool UnlockTable(const std::string& table_name, std::int32_t session_id, std::int32_t* counters) override;
  void RemoveSessionLocks(std::int32_t session_id) override;
  void SessionsRefusingLock(const std::string& name, const TKRBBaseSession* session, std::uint8_t lock_type,
                            std::vector<const TKRBBaseSession*>& out) override;
  bool SupportsTransactions() const override { return true; }
  void TransactionEnded(std::int32_t session_id) override { transactions_.LeaveAll(session_id); }
  std::string TableLockedAgainstTransaction(std::int32_t session_id) override;
  // Every cursor gets a table object of its own (disk_table.cpp).
  TKRBTableData* CreateTableData(TKRBLocalCursor& cursor) override;
  // An object whose operation has ended is idle, and another thread's CreateTableData may free
  // it at any moment: it is left to that.
  void DiscardTableData(TKRBTableData* /*table*/) override {}
  TKRBTableData* FindTableData(const TKRBLocalCursor& cursor) override;

  void AppendToFile(TKRBBaseSession* session, const std::string& source, const std::string& target) override;
  void RemoveFromFile(TKRBBaseSession* session) override;
  void GetSessionTableLocks(std::int32_t session_id, std::vector<TKRBTableLockEntry>& list);
  bool LockTableCounted(const std::string& table_name, std::int32_t session_id, TKRBLockCounters* counters,
                        std::uint8_t lock_type);
  bool FindTableEntry(const std::string& name, TKRBTableListEntry& entry);
  bool LockTables(bool exclusive);
  bool UnlockTables(bool exclusive);

  // The next open makes its page manager with `factory` (empty: the plain one over the real file
  // system). Crash tests put one over a fault-injecting file system here, benchmarks one
  // without the journal.
  void SetPageManagerFactory(TKRBDiskPageManagerFactory factory) { page_manager_factory_ = std::move(factory); }
  void OpenDatabase(TKRBBaseSession* session);
  // Parked table objects go first: what they keep uses the page manager.
  void CloseDatabase();
  // Frees the table objects that only keep structures for a next cursor (disk_table.h).
  void FreeParkedTables();
  bool IsOpen() const { return page_manager_ != nullptr; }
  TKRBDiskPageManager* DiskPageManager() { return page_manager_.get(); }
  TKRBTableListFile* TableList() REQUIRES(table_list_mutex_) { return table_list_.get(); }
  TKRBTableLocksManager* LocksManager() { return locks_.get(); }
  const TKRBDatabaseOptions& Options() const { return options_; }
  const std::string& FileName() const { return file_name_; }
  TKRBRetryParams LockParams() const { return {retry_count_, delay_}; }
  TKRBTableTransactions& TableTransactions() { return transactions_; }
  // Structure changes stage their pages under the one system session -2 and take X for it, which
  // keeps out other processes but not other threads: within the process they take turns here,
  // from the table lock to the commit. Re-entrant: replacing a table drops the old one inside the
  // create.
  rtl::CriticalSection& StructureMutex() RETURN_CAPABILITY(structure_mutex_) { return structure_mutex_; }
  // The table-list object is shared by the threads of the process; taken before the Tables byte.
  rtl::CriticalSection& TableListMutex() RETURN_CAPABILITY(table_list_mutex_) { return table_list_mutex_; }
  // How often table objects of this process wrote the table or dropped writes of it; an object
  // whose count and the file's change counter are unchanged still holds the table's state.
  std::uint64_t LocalTableWrites(std::int32_t table_id) {
    return LocalTableWritesOf(table_id).load();
  }
  // Counts one more and answers the new count.
  std::uint64_t NoteLocalTableWrite(std::int32_t table_id) {
    return LocalTableWritesOf(table_id).fetch_add(1) + 1;
  }
  // The count of one table. It stays at its place while this object lives, so a table object
  // may keep the reference and count without looking the table up each time.
  std::atomic<std::uint64_t>& LocalTableWritesOf(std::int32_t table_id);

 private:
  // The open page manager, or a temporary one opened read-only without the key check.
  // Object IDs handed out from now on stay above every ID stored in the file's tables
  // (disk_table_object_ids.cpp).
  void SeedObjectIDs();
  // `answer` gets a copy of the header, read under the free-space byte and the header lock.
  using HeaderBytes = std::array<std::uint8_t, DatabaseHeaderSize>;
  // The look of a lock wait: the gate is only tried, since a wait may run under locks that come
  // after the gate in the lock order (an empty's RW under its object's data lock); a look that
  // cannot be had now is made at the next attempt.
  bool LockWaitGivesWay(const std::string& table, std::int32_t session, std::uint8_t type,
                        std::uint64_t& waiting) override;
  void EndLockWait(std::uint64_t waiting) override { EndWait(waiting); }
  template <typename F>
  auto WithHeader(TKRBBaseSession* session, F&& answer) -> decltype(answer(std::declval<const HeaderBytes&>()));

  TKRBDiskPageManagerFactory page_manager_factory_;
  std::unique_ptr<TKRBDiskPageManager> page_manager_;
  std::unique_ptr<TKRBSystemDirectory> directory_;
  std::unique_ptr<TKRBActiveSessionsFile> sessions_file_;
  std::unique_ptr<TKRBTableListFile> table_list_;
  std::unique_ptr<TKRBTableLocksManager> locks_;
  TKRBTableTransactions transactions_;
  rtl::CriticalSection structure_mutex_;
  rtl::CriticalSection table_list_mutex_;
  std::string file_name_;
  TKRBCryptoInfo crypto_;
  TKRBDatabaseOptions options_;
  std::int32_t retry_count_ = 20000;
  std::int32_t delay_ = 16;
  bool exclusive_ = false;
  std::mutex local_writes_mutex_;
  std::unordered_map<std::int32_t, std::atomic<std::uint64_t>> local_writes_;  // never erased
  // CreateTableData's list of the names whose parked object it keeps, reused under ThreadSync.
  std::vector<std::uint32_t> kept_parked_;
};

// The table list for one operation: the process's table-list mutex, then the Tables byte of the
// file, shared to read the list and exclusive to change it. Release() gives the byte back at
// the operation's normal end and raises `unlock_code` when that fails; a scope left by an error
// gives it back without raising, so that the error on its way stays the one reported.
class SCOPED_CAPABILITY TKRBTableListLock {
 public:
  // Waits for the byte as a table lock waits; not had in time: raises "Error locking Tables"
  // with `lock_code`.
  TKRBTableListLock(TKRBDiskDatabaseData& database, bool exclusive, int lock_code)
      ACQUIRE(database.TableListMutex());
  // Waits as above; not had in time: Held() answers false (the mutex is held either way).
  TKRBTableListLock(TKRBDiskDatabaseData& database, bool exclusive, std::try_to_lock_t)
      ACQUIRE(database.TableListMutex());
  ~TKRBTableListLock() RELEASE();
  TKRBTableListLock(const TKRBTableListLock&) = delete;
  TKRBTableListLock& operator=(const TKRBTableListLock&) = delete;

  bool Held() const { return held_; }
  void Release(int unlock_code);

 private:
  bool Take();
  void GiveBackQuietly() noexcept;

  TKRBDiskDatabaseData& database_;
  bool exclusive_;
  bool held_ = false;
};

}  // namespace krb
