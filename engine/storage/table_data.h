// The one object per open table through which every cursor reaches the table's storage. It
// owns the table's field, constraint, index, record and sequence managers and the list of the
// cursors attached to it; the disk, memory and temporary engines derive from it.
//
// Its operations are spread over a few files: structure and lifecycle (table_data.cpp), record
// operations and constraints (table_data_records.cpp), navigation, record numbers and record
// sets (table_data_navigation.cpp), the search (search_planner.cpp) and foreign keys
// (foreign_keys.cpp).
//
// BLOB slot of a record buffer (8 bytes): bytes 0..3 the handle of an in-memory BLOB block
// (or bytes 0..5 a stored reference), the 16-bit word at bytes 6..7 $0F0F for an in-memory
// block owned by the buffer, $F0F0 otherwise. In-memory BLOB block: int32 block count,
// int64 uncompressed size, then the stored bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/foundation/expression.h"
#include "engine/foundation/metadata_lists.h"
#include "engine/foundation/rw_lock.h"
#include "engine/foundation/scan_conditions.h"
#include "engine/foundation/session.h"
#include "engine/foundation/variant.h"
#include "engine/storage/buffer_cache.h"
#include "engine/storage/record_bitmap.h"
#include "engine/storage/record_manager.h"
#include "engine/storage/table_managers.h"

namespace krb {

class TKRBDatabaseData;
class TKRBLocalCursor;
class TKRBLocalBLOBStream;

// Engine-internal cursors on the tables that a new table's foreign keys refer to.
using TKRBParentCursors = std::vector<std::unique_ptr<TKRBLocalCursor>>;

// Copies constraint definitions one by one (unnamed ones included).
void CopyConstraintDefs(const TKRBConstraintDefs& from, TKRBConstraintDefs& to);

inline constexpr std::uint16_t BlobInMemoryMarker = 0x0F0F;
inline constexpr std::uint16_t BlobStoredMarker = 0xF0F0;
inline constexpr std::int32_t BlobBlockHeadSize = 12;

class TKRBTableData {
 public:
  explicit TKRBTableData(TKRBDatabaseData* database);
  virtual ~TKRBTableData();
  TKRBTableData(const TKRBTableData&) = delete;
  TKRBTableData& operator=(const TKRBTableData&) = delete;

  // ---- virtual operations ----
  virtual TKRBPageManager* GetPageManager() = 0;
  virtual std::int32_t GetTableID() { return -1; }
  virtual void CreateRecordManager() = 0;
  virtual void CreateIndexManager(TKRBIndexDefs& index_defs);
  virtual void GetRecordBufferInfo(TKRBLocalCursor& cursor);
  // The table's data lock (DataSync); the single section serves both modes.
  virtual void LockData(bool write) ACQUIRE(DataSync);
  virtual void UnlockData() RELEASE(DataSync);
  virtual void CreateTable(TKRBLocalCursor& cursor, TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs,
                           TKRBConstraintDefs& constraint_defs) = 0;
  // May free the object (the engines do when the table goes away).
  virtual void DeleteTable(TKRBBaseSession* session, bool cascade, bool force);
  virtual void EmptyTable(TKRBLocalCursor* cursor, bool ignore_actions);
  virtual void RenameTable(TKRBLocalCursor& cursor, const std::string& new_name);
  virtual void AddForeignKey(TKRBLocalCursor& cursor, const TKRBConstraintDefForeignKey& foreign_key);
  virtual void DropConstraint(TKRBLocalCursor& cursor, const std::string& name, bool keep_linked, bool force);
  // Renames a field that no index and no foreign key names; the NOT NULL and CHECK constraints
  // of the field follow the new name.
  virtual void RenameField(TKRBLocalCursor& cursor, const std::string& old_name, const std::string& new_name);
  virtual void RenameReferencedTable(TKRBLocalCursor& cursor, const std::string& old_name,
                                     const std::string& new_name);
  virtual void LoadFromStream(TKRBLocalCursor& cursor, TKRBStream& stream);
  // Through `cursor`, open on the table: the table is open by another dataset when another
  // cursor is (10153, unless `allow_attached`).
  virtual void SaveToStream(TKRBLocalCursor& cursor, TKRBStream& stream, std::uint8_t algorithm, std::uint8_t mode,
                            std::int32_t size_argument, bool allow_attached);
  virtual void OpenCursor(TKRBLocalCursor& cursor);
  virtual void CloseCursor(TKRBLocalCursor& cursor);
  virtual void AddIndex(TKRBIndexDef& index_def, TKRBLocalCursor& cursor);
  virtual void DropIndex(std::int32_t index_id, TKRBLocalCursor* cursor);
  // Makes a dropped index's freed pages final; a table that commits the drop together with its
  // definitions leaves it to that commit.
  virtual void CommitDroppedIndex(std::int32_t session_id);
  virtual void EmptyIndex(std::int32_t session_id, std::int32_t index_id);
  virtual void DropAllIndexes(TKRBLocalCursor* cursor);
  virtual void EmptyAllIndexes(std::int32_t session_id);
  virtual void SaveMetadata(std::int32_t /*session_id*/) {}
  virtual std::int64_t RecordIDToBookmark(const TKRBRecordID& id) = 0;
  virtual TKRBRecordID BookmarkToRecordID(std::int64_t bookmark) = 0;
  virtual bool LocateRecord(TKRBLocalCursor& cursor, TKRBExpression* expression, bool first_only,
                            TKRBRecordBitmap* bitmap, TKRBRecordID* record_id, bool forward, bool from_edge,
                            const TKRBScanSearchCondition* condition);
  virtual bool IsRecordValid(TKRBLocalCursor& cursor);
  virtual int CompareRecordIDs(const TKRBRecordID& a, const TKRBRecordID& b) = 0;
  virtual std::int32_t GetRecord(TKRBLocalCursor& cursor, std::int32_t mode);
  // Reads up to `count` records after the cursor's as GetRecord(grmNext) would, record i into
  // `images` + i * `stride` as GetRecord leaves the cursor's buffer (data, record ID and bookmark
  // flag), the cursor left where the last read left it; how many were read, or -1 (nothing read)
  // where the table does not read the cursor's records that way.
  virtual std::int32_t ReadNextRecords(TKRBLocalCursor& cursor, std::uint8_t* images, std::size_t stride,
                                       std::int32_t count) {
    (void)cursor;
    (void)images;
    (void)stride;
    (void)count;
    return -1;
  }
  // The navigation request of a move of `cursor` (mode grm*) from where it stands.
  static TKRBNavigationInfo NavFromCursor(TKRBLocalCursor& cursor, std::int32_t mode);
  virtual TKRBLocalBLOBStream* OpenBlob(TKRBLocalCursor& cursor, bool new_value, bool read_existing,
                                        std::int32_t field_no);
  virtual void WriteBlob(TKRBLocalCursor& cursor, std::int32_t field_no, TKRBLocalBLOBStream& blob);
  virtual void FreeBlob(std::uint8_t* buffer, std::int32_t field_no);
  virtual void CheckConstraints(TKRBLocalCursor& cursor, std::int32_t session_id, bool skip_foreign_keys,
                                const TKRBRecordID& record_id, bool is_insert, const std::uint8_t* old_buffer,
                                const std::uint8_t* new_buffer);
  virtual void ApplyDefaults(TKRBLocalCursor& cursor, std::uint8_t* buffer, bool with_autoinc);
  virtual bool InsertRecord(TKRBLocalCursor& cursor) = 0;
  // Checks the cursor's new record against the table's constraints and inserts it under one hold
  // of the lock the insert takes, so that its keys are looked up once. kNotServed: the table
  // leaves this record to CheckConstraints and InsertRecord (nothing was done); kCheckFailed: the
  // record breaks a constraint (the check's message in `failure`) and nothing was written.
  enum class TKRBCheckedInsert { kNotServed, kInserted, kRefused, kCheckFailed };
  virtual TKRBCheckedInsert CheckAndInsertRecord(TKRBLocalCursor& /*cursor*/, std::string& /*failure*/) {
    return TKRBCheckedInsert::kNotServed;
  }
  virtual bool DeleteRecord(TKRBLocalCursor& cursor) = 0;
  virtual bool UpdateRecord(TKRBLocalCursor& cursor) = 0;
  // Room for `rows` more records, taken ahead of that many inserts; a table that has no use for
  // it ignores it.
  virtual void ReserveRecords(std::int64_t /*rows*/) {}
  virtual void LockRecordForEdit(TKRBLocalCursor& /*cursor*/) {}
  // Frees the abandoned edit's BLOB values; the disk table also gives back the record lock of an
  // edit (an insert holds none).
  virtual void CancelEdit(TKRBLocalCursor& cursor, bool is_insert);
  virtual void DeleteRecords(TKRBLocalCursor& cursor);
  virtual void UpdateRecords(TKRBLocalCursor& cursor, const std::vector<std::string>& field_names,
                             const std::vector<TKRBVariant*>& values, bool skip_foreign_keys);
  virtual std::int64_t GetCursorRecordCount(TKRBLocalCursor& cursor);
  virtual void SetRecNo(TKRBLocalCursor& cursor, std::int64_t rec_no);
  virtual std::int64_t GetRecNo(TKRBLocalCursor& cursor);
  virtual void SetPhysicalRecNo(TKRBLocalCursor& cursor, std::int64_t rec_no) = 0;
  virtual std::int64_t GetPhysicalRecNo(TKRBLocalCursor& cursor) = 0;
  virtual std::int64_t GetRecordCount() = 0;
  virtual std::int64_t GetLastAutoincValue(std::int32_t /*field_no*/, TKRBBaseSession* /*session*/) { return 0; }
  // The cursor's session writes the sequence (nullptr: the engine's own session).
  virtual void SetAutoincValue(std::int32_t /*field_no*/, TKRBLocalCursor* /*cursor*/, std::int64_t /*value*/) {}
  virtual void BeginRead(std::int32_t /*session_id*/) { ++ReadNesting; }
  virtual void EndRead(std::int32_t /*session_id*/) { --ReadNesting; }
  virtual bool IsPageRefreshNeeded(std::uint32_t /*stamp*/) { return false; }
  // A session's transaction on the table: only the disk engine keeps state for it.
  virtual void BeginTransaction(std::int32_t /*session_id*/) {}
  virtual void CommitTransaction(std::int32_t /*session_id*/) {}
  virtual void RollbackTransaction(std::int32_t /*session_id*/) {}
  // Makes the session's transaction the one that writes the table.
  virtual void SetActiveTransaction(std::int32_t /*session_id*/) {}
  // A session's table lock outside a transaction (types as the disk's locks number them: 1 S,
  // 2 IRW, 3 RW); only a table in a database file has such locks, the others grant every one.
  virtual bool SessionTableLock(std::int32_t /*session_id*/, std::uint8_t /*lock_type*/, bool /*lock*/) {
    return true;
  }
  virtual bool IsDiskTable() const { return false; }

  // ---- structure (table_data.cpp) ----
  void SetTableName(const std::string& name);
  void AssignObjectIDs(TKRBMetaObjectDefs& defs);
  std::int32_t GetRecordBufferSize() const;
  // Defaults of another type than their field are converted here, once, so that every
  // record gets a value of the field's own type.
  void SetFieldDefs(const TKRBFieldDefs& field_defs);
  void SetConstraintDefs(TKRBConstraintDefs& constraint_defs);
  void CreateSequenceManager();
  void CreateAutoincSequences();
  // The definitions of a new table and its managers, its record manager last (CreateTable of
  // every engine).
  void SetUpNewTable(const TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs,
                     TKRBConstraintDefs& constraint_defs);
  void LoadSequences(TKRBStream& stream);
  void SaveSequences(TKRBStream& stream);
  void LockStructure() ACQUIRE(StructureSync) { StructureSync.BeginWrite(); }
  void UnlockStructure() RELEASE(StructureSync) { StructureSync.EndReadWrite(); }
  void LockReadState() ACQUIRE(ReadStateSync) { ReadStateSync.BeginWrite(); }
  void UnlockReadState() RELEASE(ReadStateSync) { ReadStateSync.EndReadWrite(); }
  void ValidateFieldDefs(const TKRBFieldDefs& field_defs) const;
  void ValidateIndexDefs(const TKRBIndexDefs& index_defs) const;
  void ValidateConstraintDefs(const TKRBConstraintDefs& constraint_defs) const;
  std::string GetIndexNameByFields(const std::vector<std::string>& field_names,
                                   const std::vector<std::string>& case_insensitive,
                                   const std::vector<std::string>& descending);
  [[noreturn]] void UnsupportedOperation();
  TKRBFieldDefs& FieldDefs() { return FieldManager->FieldDefs; }
  const TKRBIndexDefs& IndexDefs() const { return IndexManager->IndexDefs; }
  TKRBConstraintDefs& ConstraintDefs() { return ConstraintManager->ConstraintDefs; }
  bool HasConstraints() const { return ConstraintManager != nullptr && ConstraintManager->ConstraintDefs.GetCount() > 0; }
  bool HasIndexes() const { return IndexManager != nullptr && IndexManager->HasIndexes(); }
  bool HasDeleteActions() const;
  bool HasUpdateActions() const;

  // ---- records (table_data_records.cpp) ----
  // What the engines do differently around the shared record writes below. `Publish` makes the
  // staged row and keys count (a commit of the pages; the disk table also writes its maps);
  // `Failed` runs when the write raises before it was published, `Refused` when the record
  // manager refuses the row (both may be empty).
  // A step refers to its callable, which the caller's call of the write keeps alive (the
  // lambdas written into the call): a row written copies and allocates nothing for its steps.
  class TKRBWriteStep {
   public:
    TKRBWriteStep() = default;
    TKRBWriteStep(std::nullptr_t) {}  // an empty step
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TKRBWriteStep>>>
    TKRBWriteStep(const F& f)
        : object_(&f), call_([](const void* object) { (*static_cast<const F*>(object))(); }) {}
    void Run() const {
      if (call_ != nullptr) call_(object_);
    }

   private:
    const void* object_ = nullptr;
    void (*call_)(const void*) = nullptr;
  };
  struct TKRBRecordWriteSteps {
    TKRBWriteStep Publish;
    TKRBWriteStep Failed;
    TKRBWriteStep Refused;
  };
  // The record writes of the disk, memory and temporary tables. Insert: the row, then its keys
  // (keys that fail take the row back when `take_back_row`: a disk table outside a transaction
  // drops the staged pages instead), then the cursor stands on the new row, its position back
  // where it was when the insert fails. Update: key constraints and update actions, keys,
  // row. Delete: delete actions, keys (or the row read for its BLOBs), row, BLOBs, and the
  // cursor moves to the neighbour.
  bool InsertRowAndKeys(TKRBLocalCursor& cursor, bool take_back_row, const TKRBRecordWriteSteps& steps);
  // Without `check_keys` the caller has checked the key constraints under the data lock it holds.
  bool UpdateRowAndKeys(TKRBLocalCursor& cursor, const TKRBRecordWriteSteps& steps, bool check_keys = true);
  bool DeleteRowAndKeys(TKRBLocalCursor& cursor, const TKRBRecordWriteSteps& steps);
  bool IsKeyTaken(std::int32_t session_id, std::int32_t index_id, const TKRBRecordID& record_id, bool is_insert,
                  const std::uint8_t* old_buffer, const std::uint8_t* new_buffer);
  static bool IsBlobInMemory(const std::uint8_t* buffer, const TKRBFieldDef& field);
  static void SetBlobInMemory(bool in_memory, std::uint8_t* buffer, const TKRBFieldDef& field);
  static std::uint8_t* GetBlobBlock(const std::uint8_t* buffer, const TKRBFieldDef& field);
  // Registers the block and puts its handle into the slot (nil: an empty slot).
  static void SetBlobBlock(std::uint8_t* buffer, const TKRBFieldDef& field, std::uint8_t* block);
  // Forgets the slot's block (the caller frees it).
  static void ReleaseBlobBlock(std::uint8_t* buffer, const TKRBFieldDef& field);
  void FreeBlobs(std::uint8_t* buffer);
  void FreeEditBlobs(std::uint8_t* buffer);
  void MarkBlobsInBuffer(bool in_memory, TKRBLocalCursor& cursor);
  static bool GetRecordFieldData(std::int32_t field_no, const TKRBFieldDefs& field_defs, void* dest,
                                 const std::uint8_t* buffer);
  // An empty text is stored as null; a text longer than its slot is cut so that it and its
  // terminator fill the slot exactly.
  static void SetRecordFieldData(std::int32_t field_no, const TKRBFieldDefs& field_defs, const void* value,
                                 std::uint8_t* buffer);

  // ---- navigation (table_data_navigation.cpp) ----
  void ReadRecord(std::int32_t session_id, TKRBNavigationInfo& nav);
  void BuildRecordBitmap(TKRBLocalCursor& cursor) { BuildRecordBitmap(cursor, GetRecordCount() > 0); }
  // `any`: whether the table holds records, known to a caller that asked already.
  void BuildRecordBitmap(TKRBLocalCursor& cursor, bool any);
  // The record set of a cursor restricted by nothing but one expression (filter or master) that
  // is one equality per column of a unique index (TKRBExpression::UniqueKeyEquality): the one
  // record, if any, found by one search of that index. False, with nothing done, otherwise.
  bool BuildUniqueKeyBitmap(TKRBLocalCursor& cursor, TKRBRecordBitmap& bitmap);
  bool IsInRange(TKRBLocalCursor& cursor);
  bool RecordPassesFilter(TKRBLocalCursor& cursor);
  // A database file's row read for a record ID that an index search gave, which does not
  // satisfy that search: the row changed since, and every index holds its key for the ID, or it
  // is not the row the index holds (a page zeroed or written over whose slots and counts still
  // agree with the maps reads as rows): 10999 naming the table. Asked only on a mismatch, and
  // only of a row read whole (a cursor reading some fields may leave a text of the key null).
  void CheckRowOfIndexSearch(const TKRBLocalCursor& cursor, const TKRBRecordID& id, const std::uint8_t* row);
  // GotoKey's check of the row it read: it satisfies the key search of `kind` (kSearchKey...)
  // for `key` over `key_field_count` columns of the cursor's index, or CheckRowOfIndexSearch.
  void CheckRowOfKeySearch(TKRBLocalCursor& cursor, std::uint8_t kind, const void* key, std::int32_t key_field_count);
  void AfterInsertBitmap(TKRBLocalCursor& cursor, const void* saved_position);
  void AfterUpdateBitmap(TKRBLocalCursor& cursor);
  void InsertIntoBitmapByIndex(TKRBLocalCursor& cursor);

  // ---- search (search_planner.cpp) ----
  virtual bool FindFirstByExpression(TKRBLocalCursor& cursor, TKRBExpression* expression, bool forward,
                                     bool from_edge);
  bool FindFirstByCondition(TKRBLocalCursor& cursor, std::uint8_t kind, void* key, std::int32_t key_field_count);
  bool IsIndexUnique(std::int32_t index_id);
  // `condition` is an equality on every column of a unique (or primary) index and the cursor has
  // nothing else to check (no filter, master, callback or range): its one row is found by one
  // search of that index (FindUniqueKey), as the general scan would find it.
  bool IsWholeUniqueKeyProbe(const TKRBLocalCursor& cursor, const TKRBScanSearchCondition& condition);

  // ---- foreign keys (foreign_keys.cpp) ----
  // The tables that the foreign keys of `defs` refer to, each opened once and exclusively (a key
  // of the table `own_name` on itself needs none). A disk table opens them before it locks the
  // table list: opening a table reads that list.
  TKRBParentCursors OpenForeignKeyParents(TKRBLocalCursor& cursor, const TKRBConstraintDefs& defs,
                                          const std::string& own_name);
  void CreateForeignKeys(TKRBLocalCursor& cursor);
  // Links each foreign key into its referenced table; with `save_parents` the referenced tables'
  // definitions are saved (and, on disk, committed) at once, otherwise the caller saves them.
  void CreateForeignKeys(TKRBLocalCursor& cursor, TKRBParentCursors& parents, bool save_parents = true);
  // Takes the links of the table `child_table_id` out of the referenced tables' definitions (a
  // create that failed after linking); nothing is saved.
  static void ForgetForeignKeyLinks(TKRBParentCursors& parents, std::int32_t child_table_id);
  // The other tables that the foreign keys and actions of `defs` link to, each once.
  static std::vector<std::string> LinkedTableNames(const TKRBConstraintDefs& defs, const std::string& own);
  // A cursor of `session` opened exclusively on the linked table `name`, for a change of this
  // table's links. A database file's change runs under the database's structure mutex, where no open may
  // wait: the tables linked when the change began were opened ahead (TKRBLinkedTablesAhead); one
  // the session does not have open (linked by another process since) is tried once and the
  // change refused with the table lock error where another session has it.
  std::unique_ptr<TKRBLocalCursor> OpenLinkedTable(TKRBBaseSession* session, const std::string& name);
  // Rewrites the table's old name in every linked table and in its own links.
  void RenameTableInReferences(TKRBLocalCursor& cursor, const std::string& old_name, const std::string& new_name);
  // The table's own constraints take its new name (RenameTable).
  void RenameOwnConstraints(const std::string& old_name, const std::string& new_name);
  // Within a write to a key-linked memory table the check is prepared once for the write's scope
  // (TKRBKeyLinkCursors): a row's check is then one search of the parent's primary index.
  bool IsForeignKeyViolated(TKRBLocalCursor& cursor, const TKRBConstraintDefForeignKey& foreign_key);
  // Whether a changed row holds the same values (and nulls) in the key's columns as before.
  bool ForeignKeyColumnsKept(const TKRBConstraintDefForeignKey& foreign_key, const std::uint8_t* old_buffer,
                             const std::uint8_t* new_buffer);
  void ApplyForeignKeyActions(TKRBLocalCursor& cursor, bool is_update);
  bool PrimaryKeyChanged(TKRBLocalCursor& cursor);
  // A name that begins with "KRBFKTNP_" (any case) is the temporary name a table restructure
  // gives a foreign key (and its action) while the key it replaces still exists; a rename of the
  // table takes the prefix off the definition's name and its linked name. A name that is the
  // prefix alone raises 11585. While another constraint of this table holds the plain name, the
  // definition keeps its temporary name (two constraints of one name could not be told apart).
  void StripForeignKeyTempPrefix(TKRBConstraintDefForeignKeyAction& def);

  // ---- fields ----
  TKRBReadWriteThreadSyncBySingleCriticalSection DataSync;
  bool DetachedFromList = false;
  bool RepairRead = false;
  TKRBDatabaseData* Database;
  std::string TableName;
  std::uint32_t TableNameHash = 0;
  std::unique_ptr<TKRBBaseFieldManager> FieldManager;
  std::unique_ptr<TKRBBaseConstraintManager> ConstraintManager;
  std::unique_ptr<TKRBBaseIndexManager> IndexManager;
  std::unique_ptr<TKRBBaseRecordManager> RecordManager;
  std::unique_ptr<TKRBBaseSequenceManager> SequenceManager;
  // The cursors open on the object. The thread of a cursor's session adds and removes it under
  // the engine's own locks of the object (OpenCursor, CloseCursor), and that thread reads the
  // list as it likes; another session's thread reads it only through CursorsOfSession, since
  // those locks are not its to take there. Changes and that reading hold cursors_sync_, a leaf.
  std::vector<TKRBLocalCursor*> Cursors;
  // Appends the open cursors of the session to `out`.
  void CursorsOfSession(std::int32_t session_id, std::vector<TKRBLocalCursor*>& out);
  // Whether a cursor of another session than `session` is open on the object.
  bool OpenInOtherSession(const TKRBBaseSession* session);
  // Whether a cursor of `session` has the object open.
  bool OpenInSession(const TKRBBaseSession* session);
  // Whether a cursor other than `cursor` is open on the object and not kept idle by a prepared
  // statement (TKRBLocalCursor::KeptIdle).
  bool OpenInAnotherCursor(const TKRBLocalCursor& cursor);
  // Appends to `out` the sessions other than `session` not yet in it with a cursor open on the
  // object and not kept idle by a prepared statement (TKRBLocalCursor::KeptIdle).
  void SessionsInUse(const TKRBBaseSession* session, std::vector<const TKRBBaseSession*>& out);
  TKRBReadWriteThreadSyncBySingleCriticalSection StructureSync;
  TKRBReadWriteThreadSyncBySingleCriticalSection ReadStateSync;
  bool HasBlobs = false;
  bool IsInMemory = false;  // set by TKRBMemoryTableData alone: the cursor takes it for the type
  bool IsTemporary = false;
  std::int32_t ReadNesting = 0;
  std::int64_t SnapshotRecordCount GUARDED_BY(DataSync) = 0;
  // Marks the definitions (fields, indexes, constraints) this object holds, unique in the process
  // and new with every load or change of them; 0 where the object keeps no such mark (its
  // cursors read the definitions at every open). A memory table's changes of structure take no
  // lock that the opening of another session's cursor takes, hence atomic.
  std::atomic<std::uint64_t> DefinitionsStamp{0};
  static std::uint64_t NewDefinitionsStamp();
  std::unique_ptr<TKRBRecordBufferCache> RecordBufferCache;

 protected:
  std::mutex cursors_sync_;

  // GetRecord of a table that holds records.
  std::int32_t GetRecordOfNonEmpty(TKRBLocalCursor& cursor, std::int32_t mode);
  // The record a cursor stands on after its current record is deleted: the next one, else the
  // prior one. The cursor's position and buffer are left as they were.
  bool FindDeleteNeighbour(TKRBLocalCursor& cursor, TKRBRecordID& neighbour);

  // The search's parts (search_planner.cpp).
  struct ScanRequest;
  bool RunScan(ScanRequest& request);
  bool ScanInCursorOrder(ScanRequest& request);
  // ScanInCursorOrder forward over the records a memory store lends.
  bool ScanLentRecords(ScanRequest& request, TKRBNavigationInfo& nav);
  bool ScanCursorIndex(ScanRequest& request);
  bool ScanIndexForPhysicalOrder(ScanRequest& request);
  bool ScanOtherIndex(ScanRequest& request);
  bool RecordMatches(ScanRequest& request, const std::uint8_t* buffer);
  // Takes the conditions left to test record by record as Integer comparisons where it can.
  void PrepareIntegerTests(ScanRequest& request);
  bool NeedsRecordCheck(ScanRequest& request);
  void NormalizeConditions(TKRBScanSearchConditionArray& conditions, bool& impossible,
                           std::vector<std::unique_ptr<std::uint8_t[]>>& merged_keys);
  void ChooseScan(ScanRequest& request);
  bool ChooseRangeByCost(ScanRequest& request);
  // Foreign-key helpers (foreign_keys.cpp).
  bool GetForeignKeyNullState(TKRBLocalCursor& cursor, const TKRBConstraintDefForeignKeyAction& fk, bool& mixed);
  bool HasNoReferencingRows(TKRBLocalCursor& child, TKRBLocalCursor& parent, bool is_update,
                            const TKRBConstraintDefForeignKeyAction& action);
  void ApplyActionToChildren(TKRBLocalCursor& child, TKRBLocalCursor& parent, std::uint8_t rule,
                             const TKRBConstraintDefForeignKeyAction& action);
  // The values an action of `rule` writes into the key's columns of the child's rows.
  void ActionValues(TKRBLocalCursor& child, TKRBLocalCursor& parent, std::uint8_t rule,
                    const TKRBConstraintDefForeignKeyAction& action, std::vector<std::string>& names,
                    std::vector<std::unique_ptr<TKRBVariant>>& values);
  // A memory table cannot take back what a key action wrote before a refusal further down the
  // cascade (a database file's statement rolls back instead): the refusals are looked for before
  // the first action writes. CheckKeyActionsAhead raises what the actions of the row under
  // `cursor` would raise at any depth: a child row kept by NO ACTION, a child row that its new
  // key's values do not fit. `check` carries the rows walked (a cycle of rows is walked once) and
  // the rows of a statement checked ahead as a whole, which a NO ACTION of the table itself does
  // not count: they go in the same statement.
  struct KeyActionCheck;
  void CheckKeyActionsAhead(TKRBLocalCursor& cursor, bool is_update, KeyActionCheck& check);
  // Whether a delete of rows of the table under `cursor` can be refused by its key actions (every
  // action on the way a cascading delete). `known` keeps the answer for the write where given;
  // `cut` tells that a table already in `seen` was passed over.
  bool DeleteActionsCanRefuse(TKRBLocalCursor& cursor, std::int8_t* known, std::vector<const TKRBTableData*>& seen,
                              bool& cut);
  // The check ahead of a statement's delete (`field_names` null) or change of the rows `rows`
  // (empty: every row) of a memory table, before its first row is written: a refusal in the
  // cascade of any of them leaves every row of the statement, as a database file's statement
  // does by its rollback. Rows of the table that the statement itself deletes keep none of it.
  void CheckStatementActionsAhead(TKRBLocalCursor& cursor, const std::vector<TKRBRecordID>& rows,
                                  const std::vector<std::string>* field_names,
                                  const std::vector<TKRBVariant*>* values);
  void ValidateForeignKey(const TKRBConstraintDefForeignKey& fk, TKRBLocalCursor& parent, bool same_table);
  void CheckForeignKeyRows(TKRBLocalCursor& cursor, TKRBLocalCursor& parent, const TKRBConstraintDefForeignKey& fk);
};

struct TKRBTableData::KeyActionCheck {
  // Table, page, item and whether the row's key changes (else it is deleted).
  std::set<std::tuple<const TKRBTableData*, std::int32_t, std::uint16_t, bool>> Walked;
  const TKRBTableData* Statement = nullptr;
  std::vector<TKRBRecordID> StatementRows;  // sorted by page, then item
};

// Holds the table's data lock for writing for one scope.
class SCOPED_CAPABILITY TKRBTableDataLock {
 public:
  explicit TKRBTableDataLock(TKRBTableData& table) ACQUIRE(table.DataSync) : table_(table) { table_.LockData(true); }
  ~TKRBTableDataLock() RELEASE() { table_.UnlockData(); }
  TKRBTableDataLock(const TKRBTableDataLock&) = delete;
  TKRBTableDataLock& operator=(const TKRBTableDataLock&) = delete;

 private:
  TKRBTableData& table_;
};

}  // namespace krb
