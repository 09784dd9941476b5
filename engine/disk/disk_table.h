// The table object of a table in a database file. Every cursor gets an object of its own; the
// definitions (fields, constraints, indexes, sequences) are loaded from the table's internal
// files when the cursor opens the table and dropped when it closes.
//
// A table lives in four internal files named by its table-list entry: the metadata file (field
// definitions, then constraint definitions), the most-updated file (the autoinc sequences, then
// the index definitions with their root pages), the PFS map file (the page maps of its rows) and
// the locks file (its table and record locks between processes).
//
// Sharing: a cursor holds IS on the table (X when it opened the table exclusively). Outside an
// exclusive open, every write takes RW, re-reads the page maps and the most-updated file, and
// commits its pages at once; a failure on the way drops the session's pages, so a write is
// either wholly in the file or not at all. Reads hold S for their duration. Structure changes
// (create, drop, rename) stage their pages under the system session -2 and change the table
// list under the exclusive Tables byte; within the process they take turns through the
// database's structure mutex. None waits for other sessions under that mutex: a drop's or
// rename's X is only tried under it (UnderStructureX), and the tables a change opens to change
// their keys are opened before it.
//
// Parking: an object whose last cursor closes, with what it loaded checked against the file,
// keeps its structures (holding no lock) for the next cursor of the process that opens the table
// (TKRBDiskDatabaseData::CreateTableData hands it out). That cursor uses them only when the
// file's change counter, read before its IS and again under it, is the one they were checked at
// and no object of this process wrote the table since: nothing was committed meanwhile, so the
// entry, the locks file and the structures are still the table's. Structures parked inside a
// transaction may hold its uncommitted writes: they serve only a cursor of the same session in
// the same transaction (each statement of a transaction opens its table again), never one after
// the transaction's commit or rollback. Otherwise they are loaded again as for a new object.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/disk/disk_database.h"
#include "engine/disk/disk_record_manager.h"
#include "engine/disk/system_files.h"
#include "engine/disk/table_locks.h"
#include "engine/storage/table_data.h"

namespace krb {

class TKRBTransaction;
class TKRBDiskTableData;

// A table lock of one session for a scope: RW around a write, X around a structure change.
// Release() gives it back at the operation's normal end and raises `unlock_code` ("cannot unlock
// table") when that fails; a scope left by an error gives it back without raising, so that the
// error on its way stays the one reported.
class TKRBTableLockGuard {
 public:
  // Raises `lock_code` ("cannot lock table") when the lock is not had in time.
  TKRBTableLockGuard(TKRBDiskTableData& table, std::int32_t session, std::uint8_t type, int lock_code);
  // Takes over a lock the caller already holds; `held` false: nothing to give back (a write
  // inside a transaction works under the transaction's lock).
  static TKRBTableLockGuard Adopt(TKRBDiskTableData& table, std::int32_t session, std::uint8_t type, bool held) {
    return TKRBTableLockGuard(table, session, type, held);
  }
  // Takes over a lock the caller has just taken (for a guard in place, e.g. in a std::optional).
  struct Taken {};
  TKRBTableLockGuard(TKRBDiskTableData& table, std::int32_t session, std::uint8_t type, Taken)
      : TKRBTableLockGuard(table, session, type, true) {}
  ~TKRBTableLockGuard();
  TKRBTableLockGuard(const TKRBTableLockGuard&) = delete;
  TKRBTableLockGuard& operator=(const TKRBTableLockGuard&) = delete;

  void Release(int unlock_code);
  bool Held() const { return held_; }
  // The lock outlives the scope: a cursor's IS or X, given back when the cursor closes.
  void Keep() { held_ = false; }

 private:
  TKRBTableLockGuard(TKRBDiskTableData& table, std::int32_t session, std::uint8_t type, bool held)
      : table_(table), session_(session), type_(type), held_(held) {}

  TKRBDiskTableData& table_;
  std::int32_t session_;
  std::uint8_t type_;
  bool held_;
};

// The edit lock (mode "U") of one record for a scope, as TKRBTableLockGuard: taken or raises
// `lock_code`; Release() raises `unlock_code` when it cannot be given back.
class TKRBRecordLockGuard {
 public:
  TKRBRecordLockGuard(TKRBDiskTableData& table, std::int32_t session, const TKRBRecordID& id, int lock_code);
  ~TKRBRecordLockGuard();
  TKRBRecordLockGuard(const TKRBRecordLockGuard&) = delete;
  TKRBRecordLockGuard& operator=(const TKRBRecordLockGuard&) = delete;

  void Release(int unlock_code);

 private:
  TKRBDiskTableData& table_;
  std::int32_t session_;
  TKRBRecordID id_;
  bool held_ = true;
};

class TKRBDiskTableData final : public TKRBTableData, public TKRBDiskBlobValues {
 public:
  explicit TKRBDiskTableData(TKRBDiskDatabaseData* database);
  ~TKRBDiskTableData() override;

  // ---- structure ----
  TKRBPageManager* GetPageManager() override;
  std::int32_t GetTableID() override { return entry_.TableID(); }
  void CreateRecordManager() override;
  void CreateTable(TKRBLocalCursor& cursor, TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs,
                   TKRBConstraintDefs& constraint_defs) override;
  void DeleteTable(TKRBBaseSession* session, bool cascade, bool force) override;
  void EmptyTable(TKRBLocalCursor* cursor, bool ignore_actions) override;
  void RenameTable(TKRBLocalCursor& cursor, const std::string& new_name) override;
  void RenameField(TKRBLocalCursor& cursor, const std::string& old_name, const std::string& new_name) override;
  void AddForeignKey(TKRBLocalCursor& cursor, const TKRBConstraintDefForeignKey& foreign_key) override;
  void DropConstraint(TKRBLocalCursor& cursor, const std::string& name, bool keep_linked, bool force) override;
  void RenameReferencedTable(TKRBLocalCursor& cursor, const std::string& old_name,
                             const std::string& new_name) override;
  void LoadFromStream(TKRBLocalCursor& cursor, TKRBStream& stream) override;
  void SaveToStream(TKRBLocalCursor& cursor, TKRBStream& stream, std::uint8_t algorithm, std::uint8_t mode,
                    std::int32_t size_argument, bool allow_attached) override;
  void OpenCursor(TKRBLocalCursor& cursor) override;
  void CloseCursor(TKRBLocalCursor& cursor) override;
  void AddIndex(TKRBIndexDef& index_def, TKRBLocalCursor& cursor) override;
  void DropIndex(std::int32_t index_id, TKRBLocalCursor* cursor) override;
  void DropAllIndexes(TKRBLocalCursor* cursor) override;
  // Dropped index pages are committed with the definitions (ChangeIndexes).
  void CommitDroppedIndex(std::int32_t /*session_id*/) override {}
  void SaveMetadata(std::int32_t session_id) override;

  // ---- records ----
  // Bookmark = (page << d) | item, d the bit length of the records per page; computed in 64 bits
  // so that high page numbers keep their value.
  std::int64_t RecordIDToBookmark(const TKRBRecordID& id) override;
  TKRBRecordID BookmarkToRecordID(std::int64_t bookmark) override;
  bool LocateRecord(TKRBLocalCursor& cursor, TKRBExpression* expression, bool first_only, TKRBRecordBitmap* bitmap,
                    TKRBRecordID* record_id, bool forward, bool from_edge,
                    const TKRBScanSearchCondition* condition) override;
  // Finds and reads the record in one read bracket: the record found cannot go before it is read.
  bool FindFirstByExpression(TKRBLocalCursor& cursor, TKRBExpression* expression, bool forward,
                             bool from_edge) override;
  bool IsRecordValid(TKRBLocalCursor& cursor) override;
  int CompareRecordIDs(const TKRBRecordID& a, const TKRBRecordID& b) override;
  std::int32_t GetRecord(TKRBLocalCursor& cursor, std::int32_t mode) override;
  // Under one read bracket and one hold of the data lock, whatever the cursor's order and range.
  std::int32_t ReadNextRecords(TKRBLocalCursor& cursor, std::uint8_t* images, std::size_t stride,
                               std::int32_t count) override;
  TKRBLocalBLOBStream* OpenBlob(TKRBLocalCursor& cursor, bool new_value, bool read_existing,
                                std::int32_t field_no) override;
  void FreeBlob(std::uint8_t* buffer, std::int32_t field_no) override;
  void CheckConstraints(TKRBLocalCursor& cursor, std::int32_t session_id, bool skip_foreign_keys,
                        const TKRBRecordID& record_id, bool is_insert, const std::uint8_t* old_buffer,
                        const std::uint8_t* new_buffer) override;
  void ApplyDefaults(TKRBLocalCursor& cursor, std::uint8_t* buffer, bool with_autoinc) override;
  bool InsertRecord(TKRBLocalCursor& cursor) override;
  // The check under RW (or the transaction's IRW), right before the insert: a write lock not had
  // in time lets the check run first as before a write of its own (S), so a record that breaks a
  // constraint reports that rather than the lock.
  TKRBCheckedInsert CheckAndInsertRecord(TKRBLocalCursor& cursor, std::string& failure) override;
  bool DeleteRecord(TKRBLocalCursor& cursor) override;
  bool UpdateRecord(TKRBLocalCursor& cursor) override;
  void DeleteRecords(TKRBLocalCursor& cursor) override;
  void UpdateRecords(TKRBLocalCursor& cursor, const std::vector<std::string>& field_names,
                     const std::vector<TKRBVariant*>& values, bool skip_foreign_keys) override;
  std::int64_t GetCursorRecordCount(TKRBLocalCursor& cursor) override;
  void SetRecNo(TKRBLocalCursor& cursor, std::int64_t rec_no) override;
  std::int64_t GetRecNo(TKRBLocalCursor& cursor) override;
  void SetPhysicalRecNo(TKRBLocalCursor& cursor, std::int64_t rec_no) override;
  std::int64_t GetPhysicalRecNo(TKRBLocalCursor& cursor) override;
  std::int64_t GetRecordCount() override;
  std::int64_t GetLastAutoincValue(std::int32_t field_no, TKRBBaseSession* session) override;
  void SetAutoincValue(std::int32_t field_no, TKRBLocalCursor* cursor, std::int64_t value) override;
  void BeginRead(std::int32_t session_id) override;
  void EndRead(std::int32_t session_id) override;
  // The same, raising `lock_code` or `unlock_code` when the S lock is not had or given back.
  void BeginRead(std::int32_t session_id, int lock_code);
  void EndRead(std::int32_t session_id, int unlock_code);
  // The session's cursor of this object that holds S since its open (SharedOpen); with
  // `with_reads`, one under whose S read brackets run.
  TKRBLocalCursor* SharedOpenCursor(std::int32_t session_id, bool with_reads) const;
  bool IsPageRefreshNeeded(std::uint32_t stamp) override;
  // Record locks of edits (mode "U"): one record per session and table, between sessions and
  // processes through the table's locks file.
  void LockRecordForEdit(TKRBLocalCursor& cursor) override;
  void CancelEdit(TKRBLocalCursor& cursor, bool is_insert) override;
  // The table's part in transactions: which session's transaction writes it is kept for all
  // table objects of the process by the database (TKRBTableTransactions).
  void BeginTransaction(std::int32_t session_id) override;
  void CommitTransaction(std::int32_t session_id) override;
  // The transaction's pages were dropped: what this object cached is read again.
  void RollbackTransaction(std::int32_t session_id) override;
  void SetActiveTransaction(std::int32_t session_id) override;

  // ---- TKRBDiskBlobValues ----
  const std::uint8_t* GetBlock(const std::uint8_t* slot, std::int64_t& size) override;
  void ReleaseBlock(std::uint8_t* slot) override;

  // ---- table locks (the locks manager of the database, with this table's entry) ----
  bool LockIntentShared(std::int32_t session) { return Lock(session, ltIS); }
  bool UnlockIntentShared(std::int32_t session) { return Unlock(session, ltIS); }
  bool IsDiskTable() const override { return true; }
  bool SessionTableLock(std::int32_t session, std::uint8_t lock_type, bool lock) override {
    return lock ? Lock(session, lock_type) : Unlock(session, lock_type);
  }
  bool LockShared(std::int32_t session) { return Lock(session, ltS); }
  bool UnlockShared(std::int32_t session) { return Unlock(session, ltS); }
  bool LockIntentReadWrite(std::int32_t session) { return Lock(session, ltIRW); }
  bool UnlockIntentReadWrite(std::int32_t session) { return Unlock(session, ltIRW); }
  bool LockReadWrite(std::int32_t session) { return Lock(session, ltRW); }
  bool UnlockReadWrite(std::int32_t session) { return Unlock(session, ltRW); }
  bool LockExclusive(std::int32_t session) { return Lock(session, ltX); }
  bool UnlockExclusive(std::int32_t session) { return Unlock(session, ltX); }
  bool LockRecord(std::int32_t session, const TKRBRecordID& id);
  bool UnlockRecord(std::int32_t session, const TKRBRecordID& id);

  // The largest object ID of the loaded definitions, and of a table's stored ones
  // (disk_table_object_ids.cpp).
  std::int32_t LargestObjectID() const;
  std::int32_t LargestStoredObjectID(const TKRBTableListEntry& entry);

  const TKRBTableListEntry& Entry() const { return entry_; }
  bool IsLoaded() const { return loaded_; }
  // An object that no cursor and no operation uses any more (the database frees it).
  // Asked by other threads (under the database's list lock), while the threads that use the
  // object go on: use_ is read before and after the flags, and an object whose use changed in
  // between (an operation begun, however short) is not idle. Its cursor list is read last, only
  // when everything else says idle, so that a list its own thread is still changing is never
  // taken for the answer.
  // One handed out parked whose first operation opened no cursor holds structures nobody uses.
  bool IsIdle() const {
    return UnusedWhile([this] { return !parked_.load() && (!loaded_.load() || resume_.load()) && Cursors.empty(); });
  }
  // Parked (see the head comment) and not in use; asked under the database's list lock.
  bool IsParked() const {
    return UnusedWhile([this] { return parked_.load() && Cursors.empty(); });
  }
  // Hands a parked object to the cursor about to open it (under the database's list lock). The
  // object stays in use until that cursor's first operation has begun.
  void Unpark() {
    use_.fetch_add(1);
    handed_out_.store(true);
    resume_.store(true);
    parked_.store(false);
  }
  // Counted while an operation runs; the first operation ends the hold of a fresh or unparked
  // object, once its own count stands.
  void SetBusy(bool busy) {
    if (!busy) {
      use_.fetch_sub(1);
      return;
    }
    use_.fetch_add(kOperationBegun + 1);
    if (handed_out_.exchange(false)) use_.fetch_sub(1);
  }

 private:
  friend class TKRBDiskTableScope;
  friend class TKRBTableLockGuard;
  friend class TKRBRecordLockGuard;
  TKRBDiskPageManager& Pm();
  TKRBDiskRecordManager& Records();
  // `wait` False: one attempt, False at once when refused.
  bool Lock(std::int32_t session, std::uint8_t type, bool wait = true);
  bool Unlock(std::int32_t session, std::uint8_t type);
  void LockOrRaise(std::int32_t session, std::uint8_t type, int native_code);
  void UnlockOrRaise(std::int32_t session, std::uint8_t type, int native_code);
  [[noreturn]] void RaiseRecordLockError(std::int32_t session, const TKRBRecordID& id, int native_code) const;
  [[noreturn]] void RaiseRecordUnlockError(std::int32_t session, const TKRBRecordID& id, int native_code) const;
  // The table's entry in the table list, read under the shared Tables byte.
  bool ReadEntry(const std::string& name, TKRBTableListEntry& entry, int lock_code, int unlock_code);

  // `shared`: the session holds S on the table (the load is then one consistent state).
  void OpenStructures(std::int32_t session, bool shared = false);
  void CloseStructures();
  void LoadMetadata(std::int32_t session);
  void SaveMetadataFile(std::int32_t session);
  void LoadMostUpdated(std::int32_t session) REQUIRES(DataSync);
  void SaveMostUpdated(std::int32_t session) REQUIRES(DataSync);
  // What a record write can change of the most-updated file: each index's root page and each
  // autoincrement sequence's value (everything else in it changes by structure changes only,
  // which save it in full). Equal marks mean an equal image.
  std::vector<std::int64_t> MostUpdatedMarks() const REQUIRES(DataSync);
  // Whether MostUpdatedMarks would give the marks kept, without building them.
  bool MostUpdatedMarksKept() const REQUIRES(DataSync);
  // Calls `visit` with each mark in order until it returns false; false then.
  template <typename Visit>
  bool VisitMostUpdatedMarks(Visit&& visit) const REQUIRES(DataSync);
  // The image and its marks as last loaded or saved.
  void KeepMostUpdatedImage(const std::uint8_t* bytes, std::size_t size) REQUIRES(DataSync);
  void MarkMostUpdatedImage() REQUIRES(DataSync);
  void ForgetMostUpdatedImage() REQUIRES(DataSync);
  std::int32_t GetRecordDataSize();
  // Frees the table's pages and internal files, staged for the system session.
  void FreeStorage();
  // Removes the entry and frees the storage of a table that is not loaded.
  void DoDeleteTable(TKRBBaseSession* session, bool cascade);
  // DoDeleteTable's work under the structure mutex and `drop_lock`, the system session's X.
  void DeleteUnderX(TKRBBaseSession* session, bool cascade, TKRBTableLockGuard& drop_lock);
  // RenameTable's work under the structure mutex and the X of `lock_session`, taken through the
  // lock item named `lock_name`.
  void RenameUnderX(TKRBLocalCursor& cursor, const std::string& old_name, const std::string& new_name,
                    const std::string& lock_name, std::int32_t lock_session);
  // Runs `change` under the structure mutex once `try_lock` (one attempt at the table's X) has
  // answered True under it. The X is never waited for under the mutex: while it is refused the
  // mutex is let go, and `session` waits for the other sessions' cursors on the table `name`
  // as a restructure's exclusive open does (known to the looks of the gate, and refused at once
  // with 10799 where the wait closes a cycle of waits); after the lock wait it raises
  // `lock_code`. An X refused while `session` itself has a cursor on the table is refused at
  // once as `own` says (no Code: not looked at), since that cursor's lock keeps the X out for
  // the whole wait: "Cannot <Verb> table ... open by another dataset".
  struct OwnCursorRefusal {
    const char* Verb;
    int Code;
  };
  template <typename TryLock, typename Change>
  void UnderStructureX(TKRBBaseSession* session, const std::string& name, int lock_code, OwnCursorRefusal own,
                       TryLock&& try_lock, Change&& change);
  void DeleteInternalFiles(const TKRBTableListEntry& entry);
  // Structure changes, which need an object that holds nothing, drop what a parked object
  // handed out to them keeps.
  void DropParked() {
    if (!resume_.exchange(false)) return;
    CloseStructures();
  }
  // OpenCursor's work after the checks of its arguments.
  void AttachCursor(TKRBLocalCursor& cursor, std::int32_t sid);
  // What a parked object last checked is still the file's state for the session (ResumeParked):
  // as far as this process knows (no look at the file), and with a look at the change counter.
  bool ParkedStateKnown(std::int32_t session) REQUIRES(DataSync);
  bool ParkedStateCurrent(std::int32_t session) REQUIRES(DataSync);
  // The open lock of a resumed parked object: True with it taken into `open_lock`.
  bool TakeParkedOpenLock(TKRBLocalCursor& cursor, std::int32_t sid, std::optional<TKRBTableLockGuard>& open_lock,
                          bool shared_only) REQUIRES(DataSync);
  // Tells the analysis that the data lock is held where it cannot follow it: in callbacks run at
  // once by code that holds it (the steps of a write, which StagedWrite runs; a clean-up); and the opening and closing
  // of the structures, which run under the structure lock, below the data lock in the lock
  // order (disk_database.h), while no read or write of this object runs (no cursor is open on
  // it yet, or none any more).
  void DataLockedByCaller() const ASSERT_CAPABILITY(DataSync) {}
  // A parked object's structures serve `cursor` (see the head comment): True with its open lock
  // taken into `open_lock`; False with no lock taken.
  bool ResumeParked(TKRBLocalCursor& cursor, std::optional<TKRBTableLockGuard>& open_lock);
  // The lock a cursor holds while open, into `open_lock`: X for an exclusive open; S for one
  // opened for one read (TKRBLocalCursor::OpenForOneRead) where S can be had at once, so that
  // the read's S needs no lock in the file of its own; IS otherwise.
  // `wait` False: one attempt, `open_lock` left empty when refused.
  void TakeOpenLock(TKRBLocalCursor& cursor, std::int32_t sid, std::optional<TKRBTableLockGuard>& open_lock,
                    bool wait = true);
  // The table's entry and the cursor's open lock in one step, into `open_lock`: the lock is
  // tried under the shared Tables byte, so it is taken through the entry listed under the name at
  // that moment (a drop, rename or restructure changes the list only while it holds the table's
  // X, which the lock would have to wait for). While the lock is refused, another session of
  // the process holds the name (a restructure, TKRBDatabaseData::HoldTable), or a table seen
  // before is missing (a restructure between its renames), the byte goes and the look is made
  // again after a pause, within the lock wait.
  void LockListedTable(TKRBLocalCursor& cursor, std::int32_t sid, std::optional<TKRBTableLockGuard>& open_lock);
  // Another session of the process holds the cursor's table name (TKRBDatabaseData::HoldTable).
  bool HeldByAnotherSession(const TKRBLocalCursor& cursor);
  // Under the structure mutex: the entry this object is about to change is still the one listed
  // under its name (another thread of the process may have changed it meanwhile).
  bool IsEntryCurrent(int lock_code, int unlock_code);

  // The transaction of the cursor's session, or nil.
  static TKRBTransaction* TransactionOf(const TKRBLocalCursor& cursor);
  // Before a write: the transaction's IRW (nothing for the guard to give back), or RW of its own.
  TKRBTableLockGuard LockForWrite(TKRBLocalCursor& cursor, int native_code);
  // How many low bits of a bookmark hold the item number.
  std::int32_t BookmarkItemBits();
  // An index change of a table opened exclusively by the cursor (else native_code): staged, then
  // committed with the definitions and a flush; a failure drops what it staged.
  template <typename Change>
  void ChangeIndexes(TKRBLocalCursor* cursor, int native_code, Change&& change);
  // One write of records under the data lock on the file's current state: `write(done)` sets
  // done once it has published; a failure or a write that did not happen drops what it staged.
  template <typename Write>
  bool StagedWrite(std::int32_t session, Write&& write);
  // The same under the table's RW lock of its own, or inside the cursor's transaction.
  // The insert of a checked row under the write lock and the data lock; `done` once published.
  void InsertLockedRow(TKRBLocalCursor& cursor, bool& done) REQUIRES(DataSync);
  // Whether the write about to run works inside the session's transaction (LockForWrite). It is
  // set under the table lock of the write (the transaction's IRW, or RW of its own), which keeps
  // every other session's write out until the write is done, and read by the same write: the
  // data lock adds nothing to that.
  void SetTransactionWrite(bool in_transaction) { tx_write_.store(in_transaction, std::memory_order_relaxed); }
  bool TransactionWrite() const { return tx_write_.load(std::memory_order_relaxed); }
  template <typename Write>
  bool LockedWrite(TKRBLocalCursor& cursor, int lock_code, int unlock_code, Write&& write);
  // Writes outside an exclusive open see the file's current state first. The maps and the
  // most-updated file are read again only when they may have changed since this object last
  // loaded or published them: the file's change counter moved (somebody committed) or another
  // table object of this process wrote or dropped writes of the table (its local write count
  // moved). It also validates the page cache, so the table's pages need no further look at the
  // counter while the scope's lock keeps other writers out.
  void Refresh(std::int32_t session) REQUIRES(DataSync);
  // The process's count of this table's local writes (TKRBDiskDatabaseData::LocalTableWritesOf),
  // kept for the table's id of the moment.
  std::atomic<std::uint64_t>& LocalWrites() REQUIRES(DataSync);
  // The session of a cursor of this object is in a transaction (it then holds IRW or X).
  bool InTransaction(std::int32_t session) const;
  // What this object loaded is to be checked against the file at the next Refresh.
  void ForgetFreshness() REQUIRES(DataSync);
  // This object wrote the table's state (committed or in its transaction).
  void MarkPublished(std::int32_t session, bool committed) REQUIRES(DataSync);
  // The write is done: page maps and most-updated file back into the file, pages committed
  // (synced when `flush`).
  void Publish(std::int32_t session, bool flush = false) REQUIRES(DataSync);
  // The write failed: the session's pages are dropped and the shared state re-read.
  void Abort(std::int32_t session) noexcept REQUIRES(DataSync);

  TKRBDiskDatabaseData* disk_;
  TKRBTableListEntry entry_;
  std::unique_ptr<TKRBTableMetadataFile> metadata_;
  std::unique_ptr<TKRBTableMostUpdatedFile> most_updated_;
  std::vector<std::uint8_t> most_updated_image_ GUARDED_BY(DataSync);
  std::vector<std::int64_t> most_updated_marks_ GUARDED_BY(DataSync);
  bool most_updated_marked_ GUARDED_BY(DataSync) = false;
  std::int32_t search_tries_ = 0;
  // The operations running and the hold of a cursor the object was handed to (low half), and
  // the operations begun (high half: a change of use between two reads is always seen). A fresh
  // object is held for the cursor it is made for.
  static constexpr std::uint64_t kOperationBegun = std::uint64_t{1} << 32;
  static std::uint32_t InUse(std::uint64_t use) { return static_cast<std::uint32_t>(use); }
  // Whether nothing used the object while `holds` was asked, and it held.
  template <typename Check>
  bool UnusedWhile(const Check& holds) const {
    const std::uint64_t use = use_.load();
    return InUse(use) == 0 && holds() && use_.load() == use;
  }
  std::atomic<std::uint64_t> use_{1};
  std::atomic<bool> handed_out_{true};
  std::atomic<bool> tx_write_{false};
  // The transaction (its serial; 0: none) that this object made the active one of the table
  // (its id then), having taken the transaction's IRW on it: LockForWrite asks the transaction's
  // locks and the table's transaction state only once per transaction.
  std::atomic<std::uint64_t> active_serial_{0};
  std::atomic<std::int32_t> active_table_{-1};
  std::atomic<bool> loaded_{false};
  bool exclusive_ = false;
  std::atomic<bool> parked_{false};
  // The serial of the transaction the structures were parked in, 0 outside one.
  std::uint64_t parked_transaction_ = 0;
  // Handed out parked: the next OpenCursor tries its structures first.
  std::atomic<bool> resume_{false};
  // While a parked object takes its open lock: the locks file it last locked through is taken
  // to be the table's still (see ResumeParked).
  bool entry_current_ = false;
  // State of the last load or publish of the maps and most-updated file (see Refresh).
  bool fresh_ GUARDED_BY(DataSync) = false;
  bool fresh_in_transaction_ GUARDED_BY(DataSync) = false;
  std::int32_t fresh_session_ GUARDED_BY(DataSync) = -1;
  std::uint64_t fresh_counter_ GUARDED_BY(DataSync) = 0;  // with the commit rounds
  std::uint64_t fresh_local_writes_ GUARDED_BY(DataSync) = 0;
  std::atomic<std::uint64_t>* local_writes_ GUARDED_BY(DataSync) = nullptr;
  std::int32_t local_writes_table_ GUARDED_BY(DataSync) = -1;
  // Set by Refresh under a lock that keeps other writers out; cleared when that lock goes.
  // Read by the page reads' refresh question (IsPageRefreshNeeded) and cleared by Unlock, both
  // outside the data lock; only this object's thread touches it.
  std::atomic<bool> scope_validated_{false};
};

}  // namespace krb
