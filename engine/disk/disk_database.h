// The shared object of one database file for all sessions of the process: it opens the file for
// the first session, gives each session its slot of the active-sessions file (its session ID),
// keeps the table list and the table locks manager, writes new database files and answers the
// questions about a file (format version, page count, encryption, password).
//
// The table objects of a disk database are made by the disk table layer, which derives from
// this class and supplies CreateTableData.
#pragma once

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

class TKRBDiskDatabaseData : public TKRBDatabaseData {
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
  bool SupportsTransactions() const override { return true; }
  void TransactionEnded(std::int32_t session_id) override { transactions_.LeaveAll(session_id); }
  std::string TableLockedAgainstTransaction(std::int32_t session_id) override;
  // Every cursor gets a table object of its own (disk_table.cpp).
  TKRBTableData* CreateTableData(TKRBLocalCursor& cursor) override;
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
  void CloseDatabase();
  bool IsOpen() const { return page_manager_ != nullptr; }
  TKRBDiskPageManager* DiskPageManager() { return page_manager_.get(); }
  TKRBTableListFile* TableList() { return table_list_.get(); }
  TKRBTableLocksManager* LocksManager() { return locks_.get(); }
  const TKRBDatabaseOptions& Options() const { return options_; }
  const std::string& FileName() const { return file_name_; }
  TKRBRetryParams LockParams() const { return {retry_count_, delay_}; }
  TKRBTableTransactions& TableTransactions() { return transactions_; }
  // Structure changes stage their pages under the one system session -2 and take X for it, which
  // keeps out other processes but not other threads: within the process they take turns here,
  // from the table lock to the commit. Re-entrant: replacing a table drops the old one inside the
  // create.
  std::recursive_mutex& StructureMutex() { return structure_mutex_; }
  // The table-list object is shared by the threads of the process; taken before the Tables byte.
  std::recursive_mutex& TableListMutex() { return table_list_mutex_; }
  // How often table objects of this process wrote the table or dropped writes of it; an object
  // whose count and the file's change counter are unchanged still holds the table's state.
  std::uint64_t LocalTableWrites(std::int32_t table_id);
  // Counts one more and answers the new count.
  std::uint64_t NoteLocalTableWrite(std::int32_t table_id);

 private:
  // The open page manager, or a temporary one opened read-only without the key check.
  // Object IDs handed out from now on stay above every ID stored in the file's tables
  // (disk_table_object_ids.cpp).
  void SeedObjectIDs();
  template <typename F>
  auto WithHeader(TKRBBaseSession* session, F&& answer) -> decltype(answer(std::declval<TKRBDiskPageManager&>()));

  TKRBDiskPageManagerFactory page_manager_factory_;
  std::unique_ptr<TKRBDiskPageManager> page_manager_;
  std::unique_ptr<TKRBSystemDirectory> directory_;
  std::unique_ptr<TKRBActiveSessionsFile> sessions_file_;
  std::unique_ptr<TKRBTableListFile> table_list_;
  std::unique_ptr<TKRBTableLocksManager> locks_;
  TKRBTableTransactions transactions_;
  std::recursive_mutex structure_mutex_;
  std::recursive_mutex table_list_mutex_;
  std::string file_name_;
  TKRBCryptoInfo crypto_;
  TKRBDatabaseOptions options_;
  std::int32_t retry_count_ = 20000;
  std::int32_t delay_ = 16;
  bool exclusive_ = false;
  std::mutex local_writes_mutex_;
  std::unordered_map<std::int32_t, std::uint64_t> local_writes_;
};

// The table list for one operation: the process's table-list mutex, then the Tables byte of the
// file, shared to read the list and exclusive to change it. Release() gives the byte back at
// the operation's normal end and raises `unlock_code` when that fails; a scope left by an error
// gives it back without raising, so that the error on its way stays the one reported.
class TKRBTableListLock {
 public:
  // Waits for the byte as a table lock waits; not had in time: raises "Error locking Tables"
  // with `lock_code`.
  TKRBTableListLock(TKRBDiskDatabaseData& database, bool exclusive, int lock_code);
  // Waits as above; not had in time: Held() answers false.
  TKRBTableListLock(TKRBDiskDatabaseData& database, bool exclusive, std::try_to_lock_t);
  ~TKRBTableListLock();
  TKRBTableListLock(const TKRBTableListLock&) = delete;
  TKRBTableListLock& operator=(const TKRBTableListLock&) = delete;

  bool Held() const { return held_; }
  void Release(int unlock_code);

 private:
  bool Take();

  TKRBDiskDatabaseData& database_;
  std::unique_lock<std::recursive_mutex> mutex_;
  bool exclusive_;
  bool held_ = false;
};

}  // namespace krb
