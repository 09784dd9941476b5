// TKRBCursor: the interface through which datasets and the SQL layer work on one
// table. The in-process cursor implements the virtual operations over the shared table
// object; this base carries the cursor state that the table object reads and writes and
// the routines that need nothing but that state.
//
// Position record (SavePosition: a block of engine memory; SavePositionTo: PositionSize bytes of
// the caller's):
//   offset  size  content
//   0       1     BOF
//   1       1     EOF
//   2       4     record ID page, int32
//   6       2     record ID item, uint16
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/expression.h"
#include "engine/foundation/metadata_lists.h"
#include "engine/foundation/session.h"
#include "engine/foundation/variant.h"

namespace krb {

class TKRBBaseSession;
class TKRBStream;
class TKRBRecordBitmap;
class TKRBCursor;

// What a cursor asks of the dataset that owns it.
class TKRBCursorDataSet {
 public:
  virtual ~TKRBCursorDataSet() = default;
  // Rebuilds the dataset's index definitions from the cursor's GetIndexDefs.
  virtual void ReadIndexDefs(TKRBCursor& cursor) = 0;
};

// The options of a Locate (slot 41).
struct TKRBLocateOptions {
  bool CaseInsensitive = false;
  bool PartialKey = false;
};

// The search types of GotoKey (slot 42), as the scan conditions number them: 1 the key itself,
// 3 the first key above it, 5 the first key at or above it.
inline constexpr uint8_t kSearchKeyEqual = 1;
inline constexpr uint8_t kSearchKeyAfter = 3;
inline constexpr uint8_t kSearchKeyAtOrAfter = 5;

// The edit outcome of a cursor (its `EditStatus`, kept in Status; the text in LastError, the
// `EditErrorText`): what a dataset makes its error of instead of catching an exception.
inline constexpr int32_t kEditOk = 0;
inline constexpr int32_t kEditInsertRefused = -1;
inline constexpr int32_t kEditUpdateFailed = -2;
inline constexpr int32_t kEditDeleteFailed = -3;
inline constexpr int32_t kEditConstraintFailed = -8;
inline constexpr int32_t kEditOnTemporaryTable = -9;
inline constexpr int32_t kEditDeleteOnTemporaryTable = -10;
inline constexpr int32_t kEditCancelOnTemporaryTable = -11;

class TKRBCursor {
 public:
  // The dataset's OnFilterRecord: sets accept to false to skip the record.
  using TFilterCallback = std::function<void(bool& accept)>;

  virtual ~TKRBCursor();

  // ---- virtual operations, in slot order ----
  virtual void CreateTable(TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs,
                           TKRBConstraintDefs& constraint_defs) = 0;
  virtual void DeleteTable(bool cascade) = 0;
  virtual void EmptyTable() = 0;
  virtual void RenameTable(const std::string& new_name) = 0;
  // Base: renames in the cursor's field definitions; "Field '%s' not found" (30345),
  // "Cannot rename field '%s'. Field '%s' already exists" (30346).
  virtual void RenameField(const std::string& old_name, const std::string& new_name);
  virtual bool RepairTable(std::string& log, TKRBBaseSession* session) = 0;
  virtual void AddForeignKey(TKRBConstraintDefForeignKey& foreign_key_def) = 0;
  virtual void DropConstraint(const std::string& name, bool force, bool keep_linked) = 0;
  virtual void LoadTableFromStream(TKRBStream& stream) = 0;
  // Slot 9 (also written as Stream, Algorithm, Mode, SizeArgument, AllowAttached, StayAttached):
  // without keep_open the cursor lets go of the table afterwards.
  virtual void SaveTableToStream(TKRBStream& stream, const TKRBSaveOptions& options, bool keep_open) = 0;
  virtual void GetTableSQLScript(bool with_table, bool drop_table_first, bool names_in_brackets,
                                 bool with_blobs, bool with_rows, bool drop_index_first, bool with_indexes,
                                 std::string& text) = 0;
  virtual int32_t ReadTableMetadata() = 0;
  virtual void OpenTable(TKRBFieldDefs* field_defs, TKRBIndexDefs* index_defs,
                         TKRBConstraintDefs* constraint_defs) = 0;
  // Base: nothing.
  virtual void RefreshMetadata() {}
  virtual void CloseTable() = 0;
  virtual void InitRecord(void* buffer, bool apply_defaults) = 0;
  // Base: the cursor's index definitions.
  virtual TKRBIndexDefs& GetIndexDefs() { return IndexDefs; }
  virtual void AddIndex(TKRBIndexDef& index_def) = 0;
  virtual void DeleteIndex(const std::string& name) = 0;
  virtual int32_t DeleteAllIndexes() = 0;
  virtual void FindIndexForFields(const std::vector<std::string>& field_names,
                                  const std::vector<std::string>& asc_desc, std::string& index_name,
                                  const std::vector<std::string>& case_list) = 0;
  // Slot 21 (also written Unsupported21 with two Int32): not supported (11394).
  virtual std::string FindIndexNameForFields(const std::vector<std::string>& field_names,
                                             const std::vector<std::string>& asc_desc,
                                             const std::vector<std::string>& case_list) = 0;
  virtual bool IsTemporaryTable() = 0;
  virtual bool IsInMemoryTable() = 0;
  virtual bool IsRecordValid() = 0;
  virtual int64_t GetRecordCount() = 0;
  // Mode 0 current, 1 next, 2 prior; 0 found, 1 BOF, 2 EOF, 3 error.
  virtual int32_t GetRecord(int32_t mode) = 0;
  virtual void SetRecNo(int64_t record_no) = 0;
  virtual int64_t GetRecNo() = 0;
  virtual void BeginInsert() = 0;
  virtual void BeginEdit() = 0;
  // Slot 31 (also written with IgnoreUnlockFailure): the edit or insert is abandoned.
  virtual void CancelEdit(bool is_insert) = 0;
  virtual void PostRecord(bool is_insert) = 0;
  virtual void DeleteRecord() = 0;
  virtual int32_t DeleteAllRecords() = 0;
  virtual void UpdateAllRecords(const std::vector<std::string>& field_names,
                                const std::vector<TKRBVariant*>& values, bool skip_foreign_keys) = 0;
  virtual void ResetRecordBitmap() = 0;
  // Slot 37 (also written Unsupported37 with two Int32): not supported (11393).
  virtual void SetIndexFieldNames(const std::vector<std::string>& field_names,
                                  const std::vector<std::string>& asc_desc,
                                  const std::vector<std::string>& case_list) = 0;
  virtual void SetProjection(const std::vector<std::string>& field_names,
                             const std::vector<std::string>& display_names) = 0;
  // Slot 39 (also written with NoPartialCompare, the opposite polarity): with partial_compare a
  // text constant ending in "*" matches every value that starts with the text before it.
  virtual void SetFilter(const std::string& text, bool case_insensitive, bool partial_compare) = 0;
  virtual void ClearFilter() = 0;
  // Slot 41 (also written with PartialKey, CaseInsensitive as two flags).
  virtual bool Locate(const std::vector<std::string>& field_names,
                      const std::vector<TKRBVariant*>& key_values, TKRBLocateOptions options) = 0;
  // Slot 42 (also written with one Exact flag): one of the kSearchKey types, over the current
  // index with SearchKey and SearchKeyFieldCount.
  virtual bool GotoKey(uint8_t search_type) = 0;
  virtual void CancelRange() = 0;
  virtual void SetRange(void* start_key, void* end_key, bool start_exclusive, bool end_exclusive,
                        int32_t start_field_count, int32_t end_field_count) = 0;
  virtual void SetFilterExpression(TKRBExpression* expression) = 0;
  // Mode 1 yields the stored value.
  virtual TKRBStream* OpenBlob(int32_t flag, int32_t field_no, int32_t mode) = 0;
  virtual void CloseBlob(int32_t field_no) = 0;
  // The same by table field number, so that a field a projection hides is reached as well; the
  // base reaches the visible fields only (10110 for a hidden one).
  virtual TKRBStream* OpenTableFieldBlob(int32_t flag, int32_t table_field_no, int32_t mode);
  virtual void CloseTableFieldBlob(int32_t table_field_no);
  // Slot 48 (also written with OnlyUnchanged): frees the open BLOB streams without writing
  // them back; with only_writable only those opened for writing.
  virtual void FreeBlobs(bool only_writable) = 0;
  virtual int64_t GetLastAutoincValue(int32_t field_no) = 0;
  virtual void SetLastAutoincValue(int32_t field_no, int64_t value) = 0;
  virtual int32_t BeginRead() = 0;
  virtual int32_t EndRead() = 0;
  // The number of pages the page cache of the table's storage keeps, set to `pages`; returns the
  // number before, or -1 for a table whose storage keeps no cache of its own (the base: none).
  virtual int32_t SetPageCacheCapacity(int32_t /*pages*/) { return -1; }
  virtual void LockShared(int32_t error_code) = 0;
  virtual void UnlockShared(int32_t error_code) = 0;
  virtual void LockIntentReadWrite(int32_t error_code) = 0;
  virtual void UnlockIntentReadWrite(int32_t error_code) = 0;
  virtual void LockReadWrite(int32_t error_code) = 0;
  virtual void UnlockReadWrite(int32_t error_code) = 0;
  virtual bool TryLockShared() = 0;
  virtual bool TryUnlockShared() = 0;
  virtual bool TryLockIntentReadWrite() = 0;
  virtual bool TryUnlockIntentReadWrite() = 0;
  virtual bool TryLockReadWrite() = 0;
  virtual bool TryUnlockReadWrite() = 0;

  // ---- routines of the base ----
  // The index ID becomes that of the named index, -1 (physical order) when there is none;
  // the name is kept either way.
  void SetIndexName(const std::string& name);
  // Reads a field of the current buffer. ByTableField counts all fields (10317), else
  // the visible fields (10737).
  void GetFieldValue(TKRBVariant& value, int32_t field_no, bool copy_data, bool by_table_field);
  // Writes a field into `buffer` (nullptr: the current buffer); 10318 / 10738 for a bad
  // number, 11589 / 11591 for a BLOB field given a value.
  void SetFieldValue(TKRBVariant& value, int32_t field_no, void* buffer, bool by_table_field);
  void* AllocRecordBuffer();
  void FreeRecordBuffer(void*& buffer);
  void* AllocDataSetBuffer();
  void InitDataSetBuffer(void* buffer);
  void SetBOF() {
    Bof = true;
    Eof = false;
  }
  void SetEOF() {
    Bof = false;
    Eof = true;
  }
  void* SavePosition() const;
  static constexpr std::int32_t PositionSize = 8;
  void SavePositionTo(std::uint8_t* position) const;
  void RestorePosition(const void* position);
  void FreePosition(void*& position);
  bool HasIndex() const { return IndexID != -1; }
  bool IsFiltered() const {
    return FilterExpression != nullptr || FilterCallback != nullptr || MasterExpression != nullptr;
  }
  bool HasRange() const { return RangeStartKey != nullptr || RangeEndKey != nullptr; }
  bool IsRestricted() const { return IsFiltered() || HasRange(); }
  void UpdateDataSetIndexDefs();
  // The visible position of a field of the table; -1 when it is not visible.
  int32_t VisiblePosition(int32_t table_field_no) const;

  // ---- state ----
  std::string TableName;
  std::string IndexName;
  int32_t IndexID = -1;
  bool Exclusive = false;
  TKRBBaseSession* Session = nullptr;
  void* WorkBuffer = nullptr;
  void* CurrentBuffer = nullptr;
  void* OldBuffer = nullptr;
  TKRBConstraintDefs ConstraintDefs;
  TKRBFieldDefs FieldDefs;
  TKRBFieldDefs VisibleFieldDefs;
  TKRBIndexDefs IndexDefs;
  TKRBRecordBitmap* RecordBitmap = nullptr;
  int32_t Status = 0;     // the edit outcome, `EditStatus` (kEdit... above)
  std::string LastError;  // `EditErrorText`
  int32_t RecordBufferSize = 0;
  int32_t DataSetRecordSize = 0;
  TKRBExpression* FilterExpression = nullptr;
  TKRBExpression* MasterExpression = nullptr;
  void* RangeStartKey = nullptr;
  void* RangeEndKey = nullptr;
  int32_t RangeStartFieldCount = 0;
  int32_t RangeEndFieldCount = 0;
  bool RangeStartExclusive = false;
  bool RangeEndExclusive = false;
  TKRBRecordID RecordID;
  bool Bof = false;  // before the first record
  bool Eof = false;  // after the last record
  TFilterCallback FilterCallback;
  TKRBCursorDataSet* DataSet = nullptr;
  // While set, reading the metadata keeps the visible fields (a projected dataset reopens).
  bool KeepVisibleFields = false;
  // The key GotoKey looks for (a key buffer of the dataset, not owned) and its field count
  // (0: every field of the index).
  void* SearchKey = nullptr;
  int32_t SearchKeyFieldCount = 0;

 protected:
  TKRBCursor() = default;

 private:
  TKRBFieldDef& CheckedField(int32_t field_no, bool by_table_field, int all_code, int visible_code);
};

}  // namespace krb
