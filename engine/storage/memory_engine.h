// The memory engine: whole databases in process memory. Rows live in one block of fixed-size
// slots with a bitmap of deleted slots; index pages in a memory page manager of the table.
//
// Saved form of a table (little-endian), header of 43 bytes:
//   0  4  signature "KRS1"
//   4  8  format version, double 4.97
//   12 8  record count, int64
//   20 8  uncompressed body size when compressed, else 0
//   28 8  reserved, 0
//   36 4  compressed body size when compressed, else the save's size argument
//   40 1  compression algorithm (0 none, 1 ZLIB, 2 BZIP, 3 PPM)
//   41 1  compression mode (0 written as 1)
//   42 1  N, length of the table name
// then the name (N bytes), the database's object-ID sequence value (int64) and the body:
// sequences, field definitions, constraint definitions, index definitions with the page
// manager's pages, and, when there are records, the record store (int32 capacity, byte
// compact, int32 min slot, int32 max slot, the deleted bits) and every record in slot order.
// In a saved record the first 8 bytes of each non-null BLOB slot hold the body position of its
// entry: int32 block count, int64 size, int64 stored length L, L bytes.
// A saved database is an int32 table count followed by the tables.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/database_data.h"
#include "engine/storage/key_link_cursors.h"
#include "engine/storage/memory_page_manager.h"
#include "engine/storage/record_manager.h"
#include "engine/storage/table_data.h"

namespace krb {

class TKRBMemoryTableData;

class TKRBMemoryRecordManager : public TKRBBaseRecordManager {
 public:
  // "Invalid record size = 0" (10011).
  TKRBMemoryRecordManager(TKRBMemoryTableData* table, std::int32_t alloc_by, std::int32_t record_size);
  ~TKRBMemoryRecordManager() override;

  void EmptyTable(std::int32_t session_id) override;
  bool InsertRecord(const std::uint8_t* buffer, TKRBRecordID& id, std::int32_t session_id) override;
  bool UpdateRecord(std::uint8_t* buffer, const TKRBRecordID& id, std::int32_t session_id) override;
  bool DeleteRecord(TKRBRecordID& id, std::int32_t session_id) override;
  bool RecordExists(const TKRBRecordID& id, std::int32_t session_id) override;
  void GetRecord(TKRBNavigationInfo& nav) override;
  bool LendsStoredRecords() const override { return true; }
  const std::uint8_t* GetStoredRecord(TKRBNavigationInfo& nav) override;
  std::int32_t LendNextRecords(TKRBNavigationInfo& nav, const std::uint8_t** rows, TKRBRecordID* ids,
                               std::int32_t max) override;
  std::int64_t GetRecNo(const TKRBRecordID& id, std::int32_t session_id) override;
  void LoadFromStream(TKRBStream& stream) override;
  void SaveToStream(TKRBStream& stream) override;
  void AppendLoadedRecord(const std::uint8_t* buffer, std::int32_t& slot) override;

  // Room in the record block for `rows` records after the last one, taken at once ahead of that
  // many inserts. Grown step by step, the block would be moved (its pages touched afresh) again
  // and again; the capacity, which a saved table records, still grows by its steps. A room the
  // memory limit does not allow is not taken: the inserts then grow the block as they go.
  void ReserveRoom(std::int64_t rows);
  // Slot of the rec_no-th record (1-based), -1 when none.
  std::int32_t SlotOfRecNo(std::int64_t rec_no) const;
  // 1-based position of the slot among the records, -1 at or above Capacity.
  std::int64_t RecNoOfSlot(std::int32_t slot) const;
  bool IsDeleted(std::int32_t slot) const { return GetBufferBit(slot, deleted_); }
  std::uint8_t* Slot(std::int32_t slot) const { return records_ + static_cast<std::int64_t>(slot) * RecordSize; }

  std::int32_t Capacity = 0;
  std::int32_t AllocBy;
  std::int32_t MinSlot = 0;
  std::int32_t MaxSlot = 0;
  bool Compact = true;

 private:
  void SetCapacity(std::int32_t capacity);
  // Makes the record block hold `slots` records (room_).
  void ResizeRecordBlock(std::int32_t slots);
  void FreeRecordBlock() noexcept;
  bool HoldsRecord(std::int32_t slot) const {
    return RecordCount > 0 && slot >= MinSlot && slot <= MaxSlot && !IsDeleted(slot);
  }

  TKRBMemoryTableData* table_;
  std::uint8_t* records_ = nullptr;
  // The slots the record block holds: Capacity, or more after ReserveRoom. Set with the block.
  std::int32_t room_ = 0;
  std::uint8_t* deleted_ = nullptr;
  std::uint8_t live_bits_[256];
};

class TKRBMemoryTableData : public TKRBTableData {
 public:
  TKRBMemoryTableData(TKRBDatabaseData* database, std::int32_t alloc_by);
  ~TKRBMemoryTableData() override;

  TKRBPageManager* GetPageManager() override { return page_manager_.get(); }
  void CreateRecordManager() override;
  void CreateTable(TKRBLocalCursor& cursor, TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs,
                   TKRBConstraintDefs& constraint_defs) override;
  void DeleteTable(TKRBBaseSession* session, bool cascade, bool force) override;
  void EmptyTable(TKRBLocalCursor* cursor, bool ignore_actions) override;
  void RenameTable(TKRBLocalCursor& cursor, const std::string& new_name) override;
  // Only the renaming cursor may hold the table: the others keep copies of the field names.
  void RenameField(TKRBLocalCursor& cursor, const std::string& old_name, const std::string& new_name) override;
  void DropConstraint(TKRBLocalCursor& cursor, const std::string& name, bool keep_linked, bool force) override;
  void AddForeignKey(TKRBLocalCursor& cursor, const TKRBConstraintDefForeignKey& foreign_key) override;
  void RenameReferencedTable(TKRBLocalCursor& cursor, const std::string& old_name, const std::string& new_name) override;
  // A foreign key made on another table changed this one's constraints.
  void SaveMetadata(std::int32_t /*session_id*/) override { NewDefinitions(); }
  void LoadFromStream(TKRBLocalCursor& cursor, TKRBStream& stream) override;
  void SaveToStream(TKRBLocalCursor& cursor, TKRBStream& stream, std::uint8_t algorithm, std::uint8_t mode,
                    std::int32_t size_argument, bool allow_attached) override;
  void OpenCursor(TKRBLocalCursor& cursor) override;
  void CloseCursor(TKRBLocalCursor& cursor) override;
  void AddIndex(TKRBIndexDef& index_def, TKRBLocalCursor& cursor) override;
  void DropIndex(std::int32_t index_id, TKRBLocalCursor* cursor) override;
  std::int64_t RecordIDToBookmark(const TKRBRecordID& id) override { return id.PageNo; }
  TKRBRecordID BookmarkToRecordID(std::int64_t bookmark) override {
    return TKRBRecordID{static_cast<std::int32_t>(bookmark & 0xFFFFFFFF), 0};
  }
  bool LocateRecord(TKRBLocalCursor& cursor, TKRBExpression* expression, bool first_only, TKRBRecordBitmap* bitmap,
                    TKRBRecordID* record_id, bool forward, bool from_edge,
                    const TKRBScanSearchCondition* condition) override;
  bool IsRecordValid(TKRBLocalCursor& cursor) override;
  int CompareRecordIDs(const TKRBRecordID& a, const TKRBRecordID& b) override {
    return a.PageNo < b.PageNo ? -1 : (a.PageNo > b.PageNo ? 1 : 0);
  }
  std::int32_t GetRecord(TKRBLocalCursor& cursor, std::int32_t mode) override;
  void CheckConstraints(TKRBLocalCursor& cursor, std::int32_t session_id, bool skip_foreign_keys,
                        const TKRBRecordID& record_id, bool is_insert, const std::uint8_t* old_buffer,
                        const std::uint8_t* new_buffer) override;
  void ApplyDefaults(TKRBLocalCursor& cursor, std::uint8_t* buffer, bool with_autoinc) override;
  bool InsertRecord(TKRBLocalCursor& cursor) override;
  // Inserts a record whose constraints the caller checked under the data lock it still holds:
  // the keys are not looked up again.
  bool InsertCheckedRecord(TKRBLocalCursor& cursor);
  bool DeleteRecord(TKRBLocalCursor& cursor) override;
  bool UpdateRecord(TKRBLocalCursor& cursor) override;
  // Writes a changed record whose constraints the caller checked under the data lock it still
  // holds: the keys are not looked up again.
  bool UpdateCheckedRecord(TKRBLocalCursor& cursor);
  void DeleteRecords(TKRBLocalCursor& cursor) override;
  void UpdateRecords(TKRBLocalCursor& cursor, const std::vector<std::string>& field_names,
                     const std::vector<TKRBVariant*>& values, bool skip_foreign_keys) override;
  void SetPhysicalRecNo(TKRBLocalCursor& cursor, std::int64_t rec_no) override;
  std::int64_t GetPhysicalRecNo(TKRBLocalCursor& cursor) override;
  std::int64_t GetRecordCount() override;
  std::int64_t GetLastAutoincValue(std::int32_t field_no, TKRBBaseSession* session) override;
  void SetAutoincValue(std::int32_t field_no, TKRBLocalCursor* cursor, std::int64_t value) override;
  // A read bracket is counted only by tables of a database file (their file lock): a memory
  // table's read takes no lock and keeps no count (a dataset skips the bracket of a table
  // IsInMemory: TKRBSQLTableDataSet::BeginRead).
  void BeginRead(std::int32_t /*session_id*/) override {}
  void EndRead(std::int32_t /*session_id*/) override {}
  // The data lock of a table linked to another by a foreign key is its database's
  // ForeignKeySync (see TKRBMemoryDatabaseData); any other table's is its own DataSync.
  void LockData(bool write) ACQUIRE(DataSync) override;
  void UnlockData() RELEASE(DataSync) override;
  std::int64_t LockedGetCursorRecordCount(TKRBLocalCursor& cursor);
  void LockedSetRecNo(TKRBLocalCursor& cursor, std::int64_t rec_no);
  std::int64_t LockedGetRecNo(TKRBLocalCursor& cursor);
  // Under one hold of the data lock; not for a cursor with a filter or range or an index order.
  std::int32_t ReadNextRecords(TKRBLocalCursor& cursor, std::uint8_t* images, std::size_t stride,
                               std::int32_t count) override;

  TKRBMemoryRecordManager& Records() { return static_cast<TKRBMemoryRecordManager&>(*RecordManager); }
  void ReserveRecords(std::int64_t rows) override;
  void EmptyRecords();

  std::int32_t LoadedRecordCount = 0;
  std::int32_t AllocBy;
  bool LocateHoldsLock = false;

 private:
  // Every change of the fields, indexes or constraints (and the object's making) gives the table a
  // new DefinitionsStamp: a cursor that keeps its definitions on reopening reads them again.
  void NewDefinitions() { DefinitionsStamp = NewDefinitionsStamp(); }
  // UpdateRecord's work; without `check_keys` the key constraints are not looked up again.
  bool WriteChangedRecord(TKRBLocalCursor& cursor, bool check_keys);
  // Commits the session's index pages when a row write left any (an update that changes no
  // key leaves none).
  void CommitPending(std::int32_t session_id);
  bool LinkedByForeignKey() const;

  std::unique_ptr<TKRBMemoryPageManager> page_manager_;
  // Whether each nested hold of the data lock took ForeignKeySync rather than DataSync (the links
  // can change while the lock is held: a key dropped by the holder): bit d for the hold at depth
  // d, counted from the outermost, for the first kHoldBits; the deeper ones, innermost last, in
  // deeper_holds_. Read and written by the lock's holder alone.
  static constexpr std::uint32_t kHoldBits = 64;
  void PushHold(bool linked) {
    if (hold_depth_ < kHoldBits) {
      const std::uint64_t bit = std::uint64_t{1} << hold_depth_;
      foreign_key_holds_ = linked ? foreign_key_holds_ | bit : foreign_key_holds_ & ~bit;
    } else {
      deeper_holds_.push_back(linked);
    }
    ++hold_depth_;
  }
  bool PopHold() {
    --hold_depth_;
    if (hold_depth_ < kHoldBits) return ((foreign_key_holds_ >> hold_depth_) & 1) != 0;
    const bool linked = deeper_holds_.back();
    deeper_holds_.pop_back();
    return linked;
  }
  std::uint64_t foreign_key_holds_ = 0;
  std::uint32_t hold_depth_ = 0;
  std::vector<bool> deeper_holds_;
};

class TKRBMemoryDatabaseData : public TKRBDatabaseData {
 public:
  TKRBMemoryDatabaseData();
  void ConnectSession(TKRBBaseSession* session) override;
  void LoadFromStream(TKRBBaseSession* session, TKRBStream& stream) override;
  void SaveToStream(TKRBBaseSession* session, TKRBStream& stream, std::uint8_t algorithm, std::uint8_t mode,
                    std::int32_t size_argument) override;
  TKRBTableData* CreateTableData(TKRBLocalCursor& cursor) override;
  std::unique_ptr<TKRBTableData> CreateUnlistedTableData(TKRBLocalCursor& cursor) override;

  std::int32_t LastSessionID = -1;
  // The one data lock of all the tables of the database linked to another by a foreign key. A
  // write of a child checks its parent under both tables' data locks, and a write of a parent
  // looks at (or changes) its children under both: with a lock of their own each, the order
  // child, parent in one thread and parent, child in another would deadlock. It stands where a
  // table's DataSync stands in the process's lock order.
  rtl::CriticalSection ForeignKeySync;
};

// The table name of the saved table at the stream's position (the position is kept); empty
// when it cannot be read.
std::string ReadSavedTableName(TKRBStream& stream);

// For the length of a write through `cursor` to a memory table linked by foreign keys: the
// session's cursors on the linked tables, and on the tables linked to those in turn (a key
// action cascades through them), opened before the write takes the data lock the linked tables
// share (ForeignKeySync). The write's key checks and actions open those tables again
// under that lock. Had such an open to wait there for another session's hold of the name, the
// other sessions' cursors on linked tables could not close meanwhile (a close takes the data
// lock), and a holder that waits for one of them would wait in a cycle the look cannot see. With
// the cursors open ahead, a hold is waited for before the lock; one taken later waits for them,
// so that the wait under the lock closes a cycle the look sees, and the writer gives way at once.
// Does nothing for other tables. A cursor that cannot be opened ahead is left to the write's own
// open, except for the table lock error, which the write raises at once. Where no session holds
// any name as the write begins (the common case), nothing is opened ahead: the session's opens
// until the write ends are refused at once where a hold has come meanwhile
// (TKRBBaseSession::OpensWithoutHoldWait), so that no wait under the lock can close a cycle.
class TKRBLinkedTablesAhead {
 public:
  explicit TKRBLinkedTablesAhead(TKRBLocalCursor& cursor);
  // For a drop or rename of a database file's table through `cursor` (not open): the tables a
  // foreign key links to it, their names held and the tables opened exclusively as the change
  // opens them to change their keys (a restructure holds its linked tables so), but before the
  // change takes the database's structure mutex, so that their wait for other sessions' cursors
  // holds no mutex. A link made meanwhile is opened by the change itself. For a memory table
  // (its name held by the change) the names of the tables linked to it are held alone, before
  // the change touches any of their keys: a refusal of one leaves every key as it was. Nothing
  // for a temporary table.
  struct ForChange {};
  TKRBLinkedTablesAhead(TKRBLocalCursor& cursor, ForChange);
  // For a drop of a key of the table open through `cursor` that takes with it the keys of the
  // tables `names` (the other side of the key, or the actions of a primary key dropped with
  // force): held and opened as for ForChange, before the drop touches any key.
  TKRBLinkedTablesAhead(TKRBLocalCursor& cursor, const std::vector<std::string>& names);
  ~TKRBLinkedTablesAhead();
  TKRBLinkedTablesAhead(const TKRBLinkedTablesAhead&) = delete;
  TKRBLinkedTablesAhead& operator=(const TKRBLinkedTablesAhead&) = delete;

 private:
  [[gnu::cold, gnu::noinline]] void OpenLinkedAhead(TKRBLocalCursor& cursor,
                                                    const TKRBTableData& table);
  [[gnu::cold, gnu::noinline]] void CloseAhead();
  void HoldAhead(TKRBLocalCursor& cursor, const std::vector<std::string>& names);
  void Open(const TKRBLocalCursor& cursor, const std::vector<std::string>& names, bool in_memory, bool exclusive);
  std::list<TKRBTableHold> holds_;  // let go after the cursors
  std::vector<std::unique_ptr<TKRBLocalCursor>> cursors_;
  TKRBBaseSession* session_ = nullptr;  // its opens refused rather than kept waiting meanwhile
  std::optional<TKRBKeyLinkCursors::Scope> key_links_;  // the write's key checks and actions
};

// Rows posted one after another through one cursor (INSERT ... SELECT's rows, each run read
// from its source first; UPDATE's rows, each read by its record ID and changed) under one hold
// of a memory table's data lock and leaf hold, where each read and post would take and give back
// its own: no other session writes in between, so every row is read, checked and written as its
// own read and post would. Nothing that takes another table's lock may run within it (the
// process's lock order). A cursor on any other table reads and posts as usual.
class TKRBMemoryPostRun {
 public:
  explicit TKRBMemoryPostRun(TKRBLocalCursor& cursor);
  ~TKRBMemoryPostRun() noexcept(false);
  TKRBMemoryPostRun(const TKRBMemoryPostRun&) = delete;
  TKRBMemoryPostRun& operator=(const TKRBMemoryPostRun&) = delete;

 private:
  TKRBLocalCursor& cursor_;
  std::optional<TKRBLinkedTablesAhead> ahead_;  // opened before the lock
  std::optional<TKRBTableDataLock> lock_;
  std::optional<TKRBLeafHold> leaves_;  // given back before the lock
};

}  // namespace krb
