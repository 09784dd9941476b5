// The in-process cursor over a shared table object, and the BLOB stream it hands out.
//
// The cursor lives in the storage core, not with the dataset components: the storage core makes
// cursors of its own (index builds, foreign-key lookups, saving and loading tables, repair), and
// the SQL layer and the components both reach tables through it.
//
// Record buffer (RecordBufferSize = D + 7 bytes, D = RecordDataSize):
//   OFFSET  SIZE              MEANING
//   0       ceil(fields / 8)  null bitmap, one bit per field in field order, set = NULL
//   ...     field data sizes  each field at its data offset
//   D       6                 record ID: int32 page, uint16 item (StoreRecordID)
//   D + 6   1                 bookmark flag: 0 current, 1 before first, 2 after last, 3 inserted
// A key buffer (KeyBufferSize = D + 6) has no bookmark flag. Every read that stands the cursor on a
// record writes the record's ID and flag 0 behind its data; an update or a delete takes the record
// from there when the buffer is not the cursor's own, so a dataset may hand in any of its buffers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/foundation/blob_stream.h"
#include "engine/foundation/constants.h"
#include "engine/foundation/cursor.h"
#include "engine/foundation/idle_mark.h"
#include "engine/foundation/session.h"
#include "engine/foundation/temp_stream.h"
#include "engine/storage/index_base.h"
#include "engine/storage/record_bitmap.h"

namespace krb {

class TKRBTableData;
class TKRBMemoryTableData;
class TKRBDatabaseData;
class TKRBLocalCursor;
enum class TKRBHoldMode;

// The line break of the scripts and repair logs a local cursor writes.
inline constexpr const char* kLineBreak = "\r\n";

inline constexpr std::uint8_t kBookmarkCurrent = 0;
inline constexpr std::uint8_t kBookmarkBeforeFirst = 1;
inline constexpr std::uint8_t kBookmarkAfterLast = 2;
inline constexpr std::uint8_t kBookmarkInserted = 3;

// The dataset-level stream that wraps a cursor's BLOB stream while the platform uses it. The
// cursor tells it when the inner stream goes (closed or freed), so that it never reads a freed
// stream; the wrapper itself stays its owner's.
class TKRBBlobStreamWrapper {
 public:
  virtual ~TKRBBlobStreamWrapper() = default;
  virtual void InnerStreamReleased() = 0;
};

// The stream over one BLOB value that a cursor edits; it owns the compressed BLOB stream and the
// temporary stream beneath it.
class TKRBLocalBLOBStream : public TKRBStream {
 public:
  // open_mode: 0 write (starts empty, replaces the value), 1 read only, 2 read and write.
  TKRBLocalBLOBStream(std::unique_ptr<TKRBStream> base, const TKRBBLOBDescriptor& descriptor, bool is_new,
                      std::int32_t field_no, std::int32_t open_mode, TKRBLocalCursor* cursor);

  std::int64_t Read(void* buffer, std::int64_t count) override { return blob_->Read(buffer, count); }
  // A read-only stream refuses: "Cannot write to read only stream" (10115, SetSize 10116).
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, int origin) override { return blob_->Seek(offset, origin); }
  void SetSize(std::int64_t new_size) override;
  std::int64_t Size() override { return blob_->Size(); }

  TKRBCompressedBLOBStream& Compressed() { return *blob_; }
  TKRBStream& Base() { return *base_; }
  bool Writable() const { return OpenMode != 1; }
  bool Modified = false;
  std::int32_t FieldNo;
  std::int32_t OpenMode;
  TKRBBlobStreamWrapper* Outer = nullptr;

 private:
  std::unique_ptr<TKRBStream> base_;
  std::unique_ptr<TKRBCompressedBLOBStream> blob_;
};

class TKRBLocalCursor final : public TKRBCursor, public TKRBIndexCursor {
 public:
  TKRBLocalCursor();
  ~TKRBLocalCursor() override;

  // TKRBIndexCursor
  std::int32_t GetSessionID() const override { return Session != nullptr ? Session->SessionID : -2; }
  const std::uint8_t* GetRecordBuffer() const override { return static_cast<const std::uint8_t*>(CurrentBuffer); }
  const std::uint8_t* GetOldRecordBuffer() const override { return static_cast<const std::uint8_t*>(OldBuffer); }
  TKRBRecordID GetRecordID() const override { return RecordID; }

  // ---- table level (local_cursor.cpp) ----
  // An in-memory or temporary table of the name is replaced, in the same hold on the name as the
  // new table is made; a table of a database file is refused ("Cannot create table. Table '%s'
  // already exists", 30394). 10523 without a table object.
  void CreateTable(TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs, TKRBConstraintDefs& constraint_defs) override;
  // As CreateTable, but an existing table of any kind is refused (30394): looked for under the
  // hold that the creation runs in, so a table another session makes or renames to the name
  // meanwhile is refused too, and on a database file under the file's table-list lock.
  void CreateNewTable(TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs, TKRBConstraintDefs& constraint_defs);
  // 10838 inside a transaction on disk, 10027 not found.
  void DeleteTable(bool cascade) override;
  // 10073 not found.
  void EmptyTable() override;
  // 10839 inside a transaction on disk, 10151 not found.
  void RenameTable(const std::string& new_name) override;
  // 11165 inside a transaction on disk, 11166 not found; the table's own checks otherwise.
  void RenameField(const std::string& old_name, const std::string& new_name) override;
  // local_cursor_repair.cpp
  bool RepairTable(std::string& log, TKRBBaseSession* session) override;
  void AddForeignKey(TKRBConstraintDefForeignKey& foreign_key_def) override;
  void DropConstraint(const std::string& name, bool force, bool keep_linked) override;
  // Replaces the table of the saved name, or makes it: the table is read whole first, into an
  // object of its own, and only then takes the old one's place (TKRBDatabaseData::ReplaceTables).
  // A stream cut or damaged anywhere leaves the old table as it was.
  void LoadTableFromStream(TKRBStream& stream) override;
  // Reads the table saved at the stream's position into a table object not listed (its name is
  // the cursor's TableName afterwards); nothing of the database is touched.
  std::unique_ptr<TKRBTableData> ReadTableFromStream(TKRBStream& stream);
  // Saves the table through this cursor, opened first when it is not (as any cursor of the
  // session), and closed afterwards unless `keep_open`.
  void SaveTableToStream(TKRBStream& stream, const TKRBSaveOptions& options, bool keep_open) override;
  // local_cursor_script.cpp
  void GetTableSQLScript(bool with_table, bool drop_table_first, bool names_in_brackets, bool with_blobs,
                         bool with_rows, bool drop_index_first, bool with_indexes, std::string& text) override;
  int32_t ReadTableMetadata() override;
  // A table of the in-memory database that does not exist is made when field definitions are
  // given; otherwise 10028.
  void OpenTable(TKRBFieldDefs* field_defs, TKRBIndexDefs* index_defs, TKRBConstraintDefs* constraint_defs) override;
  void RefreshMetadata() override;
  // The table object's OpenCursor: RefreshMetadata, unless the cursor keeps its definitions on
  // reopening (KeepDefinitionsOnReopen) and opens again the table object it last read them
  // from, unchanged since (the same DefinitionsStamp). Then the definitions, the visible fields
  // (a projection included) and the buffer sizes stay as they are, and DefinitionsKept() says so.
  void RefreshMetadataOnOpen();
  bool DefinitionsKept() const { return definitions_kept_; }
  bool KeepDefinitionsOnReopen = false;
  // Set by the caller: the cursor is opened for one read that follows at once (a kept SQL read).
  // A table of a database file then holds S while the cursor is open where S can be had at once
  // (SharedOpen), so that the read takes no lock in the file of its own.
  bool OpenForOneRead = false;
  bool SharedOpen = false;
  // Read brackets of the cursor's session that run under the S of its open (SharedOpen), with
  // no S of their own.
  std::int32_t SharedOpenReads = 0;
  void CloseTable() override;

  // A memory table's cursor that a prepared statement keeps open between its runs yields to a
  // change of the table's structure in this process, on whatever thread it comes: the statement
  // points it to its idle mark (one for all the cursors it keeps, idle_mark.h), marks that idle
  // at the end of a run and takes it back at the top of the next; the change takes the cursor
  // of an idle mark (YieldToStructureChange), closes it and lets it go (FinishYield).
  void SetIdleMark(TKRBIdleMark* mark) { idle_mark_.store(mark, std::memory_order_release); }
  // For a change of structure, under the table's structure lock: true when the cursor was idle
  // and is the caller's to close now (then FinishYield).
  bool YieldToStructureChange() {
    TKRBIdleMark* mark = idle_mark_.load(std::memory_order_acquire);
    return mark != nullptr && mark->Yield();
  }
  void FinishYield() { idle_mark_.load(std::memory_order_acquire)->FinishYield(); }
  // The cursor is kept by a prepared statement that is between its runs (a look only: a change
  // takes it with YieldToStructureChange).
  bool KeptIdle() const {
    const TKRBIdleMark* mark = idle_mark_.load(std::memory_order_acquire);
    return mark != nullptr && mark->IsIdle();
  }
  void InitRecord(void* buffer, bool apply_defaults) override;

  // ---- indexes, ranges, filters, locate, locks (local_cursor_search.cpp) ----
  TKRBIndexDefs& GetIndexDefs() override;
  // 20022 for a name in use, before the table is touched.
  void AddIndex(TKRBIndexDef& index_def) override;
  // 20021 for an unknown name.
  void DeleteIndex(const std::string& name) override;
  int32_t DeleteAllIndexes() override;
  void FindIndexForFields(const std::vector<std::string>& field_names, const std::vector<std::string>& asc_desc,
                          std::string& index_name, const std::vector<std::string>& case_list) override;
  std::string FindIndexNameForFields(const std::vector<std::string>& field_names,
                                     const std::vector<std::string>& asc_desc,
                                     const std::vector<std::string>& case_list) override;
  void ResetRecordBitmap() override;
  void SetIndexFieldNames(const std::vector<std::string>& field_names, const std::vector<std::string>& asc_desc,
                          const std::vector<std::string>& case_list) override;
  // 10321 lists of different length, 10322 empty, 10323 unknown field (the visible fields are
  // cleared by then). A non-empty display name renames the visible field.
  void SetProjection(const std::vector<std::string>& field_names,
                     const std::vector<std::string>& display_names) override;
  void SetFilter(const std::string& text, bool case_insensitive, bool partial_compare) override;
  // Nothing while a link expression is in force: the query's condition stays.
  void ClearFilter() override;
  // Not found: the cursor stays where it was.
  bool Locate(const std::vector<std::string>& field_names, const std::vector<TKRBVariant*>& key_values,
              TKRBLocateOptions options) override;
  bool GotoKey(uint8_t search_type) override;
  void CancelRange() override;
  // The key buffers are copied (KeyBufferSize bytes); a field count of 0 means every field of
  // the index.
  void SetRange(void* start_key, void* end_key, bool start_exclusive, bool end_exclusive, int32_t start_field_count,
                int32_t end_field_count) override;
  // The cursor takes ownership of the expression (the WHERE condition of a live query).
  void SetFilterExpression(TKRBExpression* expression) override;
  int32_t BeginRead() override;
  int32_t EndRead() override;
  // A disk table's: the cache of its database file, which the file's other tables share.
  int32_t SetPageCacheCapacity(int32_t pages) override;
  // Slots 53-64: disk tables outside a transaction only; a refusal raises with the caller's
  // code. A wait for another session can be given up through TKRBWaitCancelScope.
  void LockShared(int32_t error_code) override;
  void UnlockShared(int32_t error_code) override;
  void LockIntentReadWrite(int32_t error_code) override;
  void UnlockIntentReadWrite(int32_t error_code) override;
  void LockReadWrite(int32_t error_code) override;
  void UnlockReadWrite(int32_t error_code) override;
  bool TryLockShared() override;
  bool TryUnlockShared() override;
  bool TryLockIntentReadWrite() override;
  bool TryUnlockIntentReadWrite() override;
  bool TryLockReadWrite() override;
  bool TryUnlockReadWrite() override;

  // ---- records, editing, BLOBs (local_cursor_records.cpp) ----
  bool IsTemporaryTable() override { return table_temporary_; }
  bool IsInMemoryTable() override { return table_in_memory_; }
  bool IsRecordValid() override;
  // Read errors of the table raise; they never read as an empty table.
  int64_t GetRecordCount() override;
  // Room for `rows` more records in the table, taken ahead of that many inserts
  // (TKRBTableData::ReserveRecords).
  void ReserveRecords(int64_t rows);
  int32_t GetRecord(int32_t mode) override;
  // Reads up to `count` records after the current one as GetRecord(grmNext) would, into
  // `images` (see TKRBTableData::ReadNextRecords), under one hold of the table's data lock; -1
  // (nothing read) where the table does not read the records that way (a temporary table, a
  // memory table's cursor with a filter or range or an index order).
  int32_t ReadNextRecords(std::uint8_t* images, std::size_t stride, int32_t count);
  void SetRecNo(int64_t record_no) override;
  int64_t GetRecNo() override;
  void BeginInsert() override;
  // -9 on a temporary result table.
  void BeginEdit() override;
  // -11 on a temporary result table.
  void CancelEdit(bool is_insert) override;
  // 0, -1 insert refused, -2 update failed, -8 constraint check raised. A refused insert leaves
  // the record buffer as it was.
  void PostRecord(bool is_insert) override;
  // 0, -3, -10 on a temporary result table.
  void DeleteRecord() override;
  int32_t DeleteAllRecords() override;
  void UpdateAllRecords(const std::vector<std::string>& field_names, const std::vector<TKRBVariant*>& values,
                        bool skip_foreign_keys) override;
  // field_no counts the visible fields. 10110 beyond them, 10113 without a stream list, 10115 a
  // second writer of one field; readers may stand side by side.
  TKRBStream* OpenBlob(int32_t is_new_record, int32_t field_no, int32_t mode) override;
  // Stores what the field's writers hold and frees every stream of the field (10118).
  void CloseBlob(int32_t field_no) override;
  TKRBStream* OpenTableFieldBlob(int32_t is_new_record, int32_t table_field_no, int32_t mode) override;
  void CloseTableFieldBlob(int32_t table_field_no) override;
  void FreeBlobs(bool only_writable) override;
  int64_t GetLastAutoincValue(int32_t field_no) override;
  void SetLastAutoincValue(int32_t field_no, int64_t value) override;

  // ---- the local cursor's own ----
  // Opens the cursor over a table object that is already open (an index build over its rows);
  // such a cursor never closes the table object's use.
  void AttachToTableData(TKRBTableData* table);
  // The state a transaction keeps at its start and puts back at a rollback.
  void SaveState();
  void RestoreState();
  void FreeSavedState();
  TKRBDatabaseData* GetDatabase() const;
  TKRBTableData* Table() const { return table_; }
  TKRBRecordBitmap* Bitmap() const { return bitmap_.get(); }
  // The cursor stands on the last record of its own built record set: a step forward ends the
  // set, whatever the table holds now (a memory table's read of the next record needs no row).
  bool AtEndOfBuiltSet() const {
    return !Bof && !Eof && IsRestricted() && bitmap_ != nullptr && bitmap_->EndsAt(RecordID);
  }
  // For callers without a dataset: the current buffer becomes a new record with its defaults
  // (and the next autoincrement values), and open BLOB streams go.
  void StartNewRecord();
  // Writes the BLOB streams opened for writing and changed into the current buffer.
  void WriteChangedBlobs();
  // Copies a field value into the current buffer as the dataset layer does (empty text null).
  void SetField(const std::string& name, const TKRBVariant& value);
  void SetFieldNull(const std::string& name);
  // The named field's value of the current buffer.
  void GetField(const std::string& name, TKRBVariant& value);
  // Writes the cursor's record ID and the flag behind the data of the current buffer.
  void MarkBuffer(std::uint8_t bookmark_flag) {
    if (CurrentBuffer == nullptr || RecordDataSize <= 0) return;
    MarkImage(static_cast<std::uint8_t*>(CurrentBuffer), RecordID, bookmark_flag);
  }
  // The same into `image`, a record buffer of this cursor's, for the record `id`.
  void MarkImage(std::uint8_t* image, const TKRBRecordID& id, std::uint8_t bookmark_flag) const {
    StoreRecordID(image + RecordDataSize, id);
    image[RecordDataSize + 6] = bookmark_flag;
  }
  std::int32_t OpenBlobCount() const { return static_cast<std::int32_t>(blobs_.size()); }
  // Whether a TKRBMemoryPostRun holds `table`'s data lock for this cursor's reads and posts.
  bool InPostRunOf(const TKRBTableData& table) const { return post_run_ == &table; }

  bool ReadOnly = false;
  bool InMemory = false;
  bool Temporary = false;
  std::int32_t MemoryTableAllocBy = DefaultMemoryTableAllocBy;
  bool Loading = false;
  bool Repair = false;  // `Repairing`: unreadable values read as null meanwhile
  bool KeepUnsorted = false;
  bool Attached = false;
  std::int32_t FirstFieldOffset = 0;
  std::int32_t RecordDataSize = 0;
  std::int32_t KeyBufferSize = 0;
  // Set by the table object while this cursor holds the record lock of an edit, so that a
  // cancel, a post or a close knows whether there is a lock to give back.
  bool EditLocked = false;
  // The table fields GetRecord must fill (bit i: field i); empty: every one. Set by a reader that
  // looks at no other field of the rows it reads: the others may read as null meanwhile.
  std::vector<std::uint8_t> FieldsRead;
  // The link expression (MasterExpression) when the cursor owns it.
  std::unique_ptr<TKRBExpression> OwnedMasterExpression;
  std::unique_ptr<TKRBExpression> OwnedFilterExpression;

 private:
  friend class TKRBMemoryPostRun;
  TKRBTableData& OpenedTable(int native_code) const {
    if (table_ == nullptr) RaiseTableNotFound(native_code);
    return *table_;
  }
  [[noreturn]] void RaiseTableNotFound(int native_code) const;
  // `table` (the opened one) as a memory table, told by what SetTable noted instead of a cast
  // per call; null for any other kind.
  TKRBMemoryTableData* AsMemoryTable(TKRBTableData& table) const;
  void FreeBuffers();
  // Drops the current and old record (and their BLOBs) but keeps the cursor's own buffers.
  void LetGoOfBuffers();
  void AllocBuffers();
  void JoinTable(TKRBTableData* table);
  void AfterOpen(TKRBTableData* table);
  std::int32_t FieldNoByName(const std::string& name) const;
  // The table object for an operation that changes the table's identity: shared for in-memory
  // and temporary tables, a private one (owned by the caller) for a disk table.
  TKRBTableData* IdentityTable(bool& is_private, int in_transaction_code, int not_found_code);
  // The database whose table objects the sessions share (memory and temporary tables): an
  // empty, a column rename or a load holds the table's name there for its run. Nil for a
  // database file.
  TKRBDatabaseData* SharedTableDatabase() const;
  // How a drop or rename holds the table's name for its run, in every database: a shared table
  // object once the other sessions' cursors on it are closed (Alone); a table of a database file
  // with its X, which waits for them (AloneLater, TKRBDiskTableData): either wait is known to
  // the cycle look, and the other sessions' cursors wait at the name meanwhile.
  TKRBHoldMode IdentityHoldMode() const;
  void ReleaseIdentityTable(TKRBTableData* table, bool is_private);
  void RefreshDefinitions(bool with_constraints);
  // The database of a memory table, whose definitions every session's cursors share and copy
  // without a lock (RefreshDefinitions): a change of them (an index, a foreign key, a table
  // made with keys) holds the tables it changes alone (TKRBTableHold). Nil for other tables.
  TKRBDatabaseData* MemoryTableDatabase() const;
  void ReleaseBlob(std::size_t position);
  void MakeTable(TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs, TKRBConstraintDefs& constraint_defs,
                 bool replace);
  void TakeRecordIDFromBuffer();
  // PostRecord's work; `memory_checked` when a memory table's data lock is held across the
  // constraint check and the insert.
  void PostRecordTo(TKRBTableData& table, bool is_insert, bool memory_checked);
  // The insert of a checked record; sets Status and LastError when the table refuses it.
  void InsertInto(TKRBTableData& table, bool memory_checked);
  // Marks the inserted record, or sets the refusal's Status and LastError and gives the cursor
  // back the record ID it had `before`.
  void FinishInsert(TKRBTableData& table, bool inserted, const TKRBRecordID& before) {
    if (inserted) MarkBuffer(kBookmarkInserted);
    else RefuseInsert(table, before);
  }
  // FinishInsert of a record the table refused.
  void RefuseInsert(TKRBTableData& table, const TKRBRecordID& before);
  void SessionLock(std::uint8_t lock_type, bool lock, int32_t error_code);
  bool TrySessionLock(std::uint8_t lock_type, bool lock);
  // The rows of the script (local_cursor_script.cpp).
  void AppendInsertStatements(std::string& text, const std::string& table, bool names_in_brackets, bool with_blobs);

  TKRBTableData* table_ = nullptr;
  // What IsTemporaryTable and IsInMemoryTable tell of table_ (fixed for a table object), set
  // with it by SetTable.
  bool table_temporary_ = false;
  bool table_in_memory_ = false;
  void SetTable(TKRBTableData* table);
  std::unique_ptr<TKRBRecordBitmap> bitmap_;
  void* saved_position_ = nullptr;
  void* saved_buffer_ = nullptr;
  std::vector<std::unique_ptr<TKRBLocalBLOBStream>> blobs_;
  bool has_blob_list_ = false;
  // ReadTableMetadata ran since JoinTable began (the table's OpenCursor reads it under its lock).
  bool metadata_fresh_ = false;
  // The table object and its DefinitionsStamp of the last RefreshMetadata.
  const TKRBTableData* definitions_table_ = nullptr;
  std::uint64_t definitions_stamp_ = 0;
  bool definitions_kept_ = false;
  // The idle mark of the prepared statement that keeps the cursor between its runs (SetIdleMark),
  // read by a change of structure on another thread.
  std::atomic<TKRBIdleMark*> idle_mark_{nullptr};
  void* own_buffer_ = nullptr;  // the current buffer the cursor allocated itself
  void* own_old_buffer_ = nullptr;
  std::int32_t buffers_size_ = 0;  // RecordBufferSize when own_buffer_ and own_old_buffer_ were made
  // The memory table a TKRBMemoryPostRun holds for this cursor's posts.
  const TKRBTableData* post_run_ = nullptr;
};

// The cursor as a local cursor, or null. The class is final: its objects are told by their type
// alone, without a cast through the class tree (the pooled tables ask for every statement).
inline TKRBLocalCursor* AsLocalCursor(TKRBCursor* cursor) {
  return cursor != nullptr && typeid(*cursor) == typeid(TKRBLocalCursor) ? static_cast<TKRBLocalCursor*>(cursor)
                                                                         : nullptr;
}

// A field of a record buffer in the dataset's form: field_no counts the cursor's visible fields
// (10005 / 10006 beyond them). False for a null field; a null source sets the field null.
bool CursorGetFieldData(TKRBCursor& cursor, std::int32_t field_no, void* dest, const void* buffer);
void CursorSetFieldData(TKRBCursor& cursor, std::int32_t field_no, const void* source, void* buffer);

}  // namespace krb
