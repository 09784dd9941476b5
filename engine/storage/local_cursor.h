// The in-process cursor over a shared table object, and the BLOB stream it hands out.
// The dataset components extend it; the storage core uses it for its internal cursors (index
// builds, foreign-key lookups, saving and loading tables).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/blob_stream.h"
#include "engine/foundation/constants.h"
#include "engine/foundation/cursor.h"
#include "engine/foundation/temp_stream.h"
#include "engine/storage/index_base.h"
#include "engine/storage/record_bitmap.h"

namespace krb {

class TKRBTableData;
class TKRBDatabaseData;
class TKRBLocalCursor;

// The stream over one BLOB value that a cursor edits; it owns the compressed BLOB stream and
// the temporary stream beneath it.
class TKRBLocalBLOBStream : public TKRBStream {
 public:
  // open_mode: 0 write, 1 read, 2 read-write.
  TKRBLocalBLOBStream(std::unique_ptr<TKRBStream> base, const TKRBBLOBDescriptor& descriptor, bool is_new,
                      std::int32_t field_no, std::int32_t open_mode, TKRBLocalCursor* cursor);

  std::int64_t Read(void* buffer, std::int64_t count) override { return blob_->Read(buffer, count); }
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, int origin) override { return blob_->Seek(offset, origin); }
  void SetSize(std::int64_t new_size) override;
  std::int64_t Size() override { return blob_->Size(); }

  TKRBCompressedBLOBStream& Compressed() { return *blob_; }
  TKRBStream& Base() { return *base_; }
  bool Modified = false;
  std::int32_t FieldNo;
  std::int32_t OpenMode;

 private:
  std::unique_ptr<TKRBStream> base_;
  std::unique_ptr<TKRBCompressedBLOBStream> blob_;
};

class TKRBLocalCursor : public TKRBCursor, public TKRBIndexCursor {
 public:
  TKRBLocalCursor();
  ~TKRBLocalCursor() override;

  // TKRBIndexCursor
  std::int32_t GetSessionID() const override;
  const std::uint8_t* GetRecordBuffer() const override { return static_cast<const std::uint8_t*>(CurrentBuffer); }
  const std::uint8_t* GetOldRecordBuffer() const override { return static_cast<const std::uint8_t*>(OldBuffer); }
  TKRBRecordID GetRecordID() const override { return RecordID; }

  // TKRBCursor
  void CreateTable(TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs, TKRBConstraintDefs& constraint_defs) override;
  void DeleteTable(bool cascade) override;
  void EmptyTable() override;
  void RenameTable(const std::string& new_name) override;
  bool RepairTable(std::string& log, TKRBBaseSession* session) override;
  void AddForeignKey(TKRBConstraintDefForeignKey& foreign_key_def) override;
  void DropConstraint(const std::string& name, bool force, bool keep_linked) override;
  void LoadTableFromStream(TKRBStream& stream) override;
  void SaveTableToStream(TKRBStream& stream, uint8_t algorithm, uint8_t mode, int32_t size_argument,
                         bool allow_attached, bool stay_attached) override;
  void GetTableSQLScript(int32_t options, std::string& text) override;
  int32_t ReadTableMetadata() override;
  void OpenTable(TKRBFieldDefs* field_defs, TKRBIndexDefs* index_defs, TKRBConstraintDefs* constraint_defs) override;
  void RefreshMetadata() override;
  void CloseTable() override;
  void InitRecord(void* buffer, bool apply_defaults) override;
  void AddIndex(TKRBIndexDef& index_def) override;
  void DeleteIndex(const std::string& name) override;
  int32_t DeleteAllIndexes() override;
  void FindIndexForFields(const std::vector<std::string>& field_names, const std::vector<std::string>& asc_desc,
                          std::string& index_name, const std::vector<std::string>& case_list) override;
  std::string FindIndexNameForFields(const std::vector<std::string>& field_names,
                                     const std::vector<std::string>& asc_desc,
                                     const std::vector<std::string>& case_list) override;
  bool IsTemporaryTable() override { return Temporary; }
  bool IsInMemoryTable() override { return InMemory; }
  bool IsRecordValid() override;
  int64_t GetRecordCount() override;
  int32_t GetRecord(int32_t mode) override;
  void SetRecNo(int64_t record_no) override;
  int64_t GetRecNo() override;
  void BeginInsert() override;
  void BeginEdit() override;
  void CancelEdit(bool ignore_unlock_failure) override;
  // Failures become Status (-8 constraints, -1 the engine refused the write) with LastError.
  void PostRecord(bool is_insert) override;
  void DeleteRecord() override;
  int32_t DeleteAllRecords() override;
  void UpdateAllRecords(const std::vector<std::string>& field_names, const std::vector<TKRBVariant*>& values,
                        bool skip_foreign_keys) override;
  void ResetRecordBitmap() override;
  void SetIndexFieldNames(const std::vector<std::string>& field_names, const std::vector<std::string>& asc_desc,
                          const std::vector<std::string>& case_list) override;
  void SetProjection(const std::vector<std::string>& field_names,
                     const std::vector<std::string>& display_names) override;
  void SetFilter(const std::string& text, bool case_insensitive, bool no_partial_compare) override;
  void ClearFilter() override;
  bool Locate(const std::vector<std::string>& field_names, const std::vector<TKRBVariant*>& key_values,
              bool partial_key, bool case_insensitive) override;
  bool GotoKey(bool exact) override;
  void CancelRange() override;
  void SetRange(void* start_key, void* end_key, bool start_exclusive, bool end_exclusive, int32_t start_field_count,
                int32_t end_field_count) override;
  void SetFilterExpression(TKRBExpression* expression) override;
  TKRBStream* OpenBlob(int32_t flag, int32_t field_no, int32_t mode) override;
  void CloseBlob(int32_t field_no) override;
  void FreeBlobs(bool only_unchanged) override;
  int64_t GetLastAutoincValue(int32_t field_no) override;
  void SetLastAutoincValue(int32_t field_no, int64_t value) override;
  int32_t BeginRead() override;
  int32_t EndRead() override;
  void LockShared(int32_t) override {}
  void UnlockShared(int32_t) override {}
  void LockIntentReadWrite(int32_t) override {}
  void UnlockIntentReadWrite(int32_t) override {}
  void LockReadWrite(int32_t) override {}
  void UnlockReadWrite(int32_t) override {}
  bool TryLockShared() override { return true; }
  bool TryUnlockShared() override { return true; }
  bool TryLockIntentReadWrite() override { return true; }
  bool TryUnlockIntentReadWrite() override { return true; }
  bool TryLockReadWrite() override { return true; }
  bool TryUnlockReadWrite() override { return true; }

  // ---- the local cursor's own ----
  // Opens the cursor over an already open table object, before the first record.
  void AttachToTableData(TKRBTableData* table);
  void SaveState();
  void RestoreState();
  TKRBDatabaseData* GetDatabase() const;
  TKRBTableData* Table() const { return table_; }
  TKRBRecordBitmap* Bitmap() const { return bitmap_.get(); }
  // Writes the BLOB streams that were changed into the current buffer (before a post).
  void WriteChangedBlobs();
  // Copies a field value into the current buffer as the dataset layer does (empty text null).
  void SetField(const std::string& name, const TKRBVariant& value);
  void SetFieldNull(const std::string& name);
  // The named field's value of the current buffer.
  void GetField(const std::string& name, TKRBVariant& value);

  bool ReadOnly = false;
  bool InMemory = false;
  bool Temporary = false;
  std::int32_t MemoryTableAllocBy = DefaultMemoryTableAllocBy;
  bool Loading = false;
  bool Repair = false;
  bool KeepUnsorted = false;
  std::int32_t FirstFieldOffset = 0;
  // Set by the table object while this cursor holds the record lock of an edit, so that a
  // cancel, a post or a close knows whether there is a lock to give back.
  bool EditLocked = false;
  // Filters owned by the cursor (a filter set through SetFilterExpression is the caller's).
  std::unique_ptr<TKRBExpression> OwnedMasterExpression;

 private:
  void FreeBuffers();
  void AllocBuffers();
  std::int32_t FieldNoByName(const std::string& name) const;

  TKRBTableData* table_ = nullptr;
  std::unique_ptr<TKRBRecordBitmap> bitmap_;
  void* saved_position_ = nullptr;
  void* saved_buffer_ = nullptr;
  bool has_saved_state_ = false;
  std::map<std::int32_t, std::unique_ptr<TKRBLocalBLOBStream>> blobs_;
};

}  // namespace krb
