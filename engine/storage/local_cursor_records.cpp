// TKRBLocalCursor: reading, record numbers, editing, BLOB streams and autoincrement values.
#include <cstring>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/memory_engine.h"
#include "engine/storage/table_data.h"

namespace krb {

namespace {
const char* TrueFalse(bool value) { return value ? "True" : "False"; }
}  // namespace


bool TKRBLocalCursor::IsRecordValid() { return OpenedTable(10028).IsRecordValid(*this); }

TKRBMemoryTableData* TKRBLocalCursor::AsMemoryTable(TKRBTableData& table) const {
  return table_in_memory_ ? static_cast<TKRBMemoryTableData*>(&table) : nullptr;
}

int64_t TKRBLocalCursor::GetRecordCount() {
  TKRBTableData& table = OpenedTable(10028);
  if (auto* m = AsMemoryTable(table)) return m->LockedGetCursorRecordCount(*this);
  return table.GetCursorRecordCount(*this);
}

void TKRBLocalCursor::ReserveRecords(int64_t rows) { OpenedTable(10028).ReserveRecords(rows); }

int32_t TKRBLocalCursor::GetRecord(int32_t mode) {
  const int32_t result = OpenedTable(10028).GetRecord(*this, mode);
  if (result == 0) MarkBuffer(kBookmarkCurrent);
  return result;
}

int32_t TKRBLocalCursor::ReadNextRecords(std::uint8_t* images, std::size_t stride, int32_t count) {
  return OpenedTable(10028).ReadNextRecords(*this, images, stride, count);
}

void TKRBLocalCursor::SetRecNo(int64_t record_no) {
  TKRBTableData& table = OpenedTable(10028);
  if (auto* m = AsMemoryTable(table)) m->LockedSetRecNo(*this, record_no);
  else table.SetRecNo(*this, record_no);
}

int64_t TKRBLocalCursor::GetRecNo() {
  TKRBTableData& table = OpenedTable(10028);
  if (auto* m = AsMemoryTable(table)) return m->LockedGetRecNo(*this);
  return table.GetRecNo(*this);
}

// A dataset hands in the buffer of the record it means, with the record's ID behind the data; in
// the cursor's own buffer the cursor's position is the record.
void TKRBLocalCursor::TakeRecordIDFromBuffer() {
  if (CurrentBuffer == nullptr || CurrentBuffer == own_buffer_) return;
  RecordID = LoadRecordID(static_cast<std::uint8_t*>(CurrentBuffer) + RecordDataSize);
}

void TKRBLocalCursor::BeginInsert() {}

void TKRBLocalCursor::StartNewRecord() {
  FreeBlobs(false);
  OpenedTable(10028);
  InitRecord(CurrentBuffer, true);
}

void TKRBLocalCursor::BeginEdit() {
  TKRBTableData& table = OpenedTable(10028);
  Status = kEditOk;
  if (table.IsTemporary) {
    Status = kEditOnTemporaryTable;
    return;
  }
  table.LockRecordForEdit(*this);
  // The record as it was, for the post's key checks, unless the dataset hands one in: the data
  // and the record ID, which fit a dataset buffer as well.
  if (OldBuffer != nullptr && CurrentBuffer != nullptr && OldBuffer != CurrentBuffer)
    std::memcpy(OldBuffer, CurrentBuffer, static_cast<std::size_t>(RecordDataSize + 6));
}

void TKRBLocalCursor::CancelEdit(bool is_insert) {
  TKRBTableData& table = OpenedTable(10028);
  Status = kEditOk;
  if (table.IsTemporary) {
    Status = kEditCancelOnTemporaryTable;
    return;
  }
  FreeBlobs(true);
  // Only an edit that holds its record lock has one to give back.
  table.CancelEdit(*this, is_insert || !EditLocked);
}

void TKRBLocalCursor::WriteChangedBlobs() {
  for (auto& blob : blobs_) {
    if (!blob->Writable() || !blob->Modified) continue;
    table_->WriteBlob(*this, blob->FieldNo, *blob);
    blob->Modified = false;
  }
}

[[gnu::hot]] void TKRBLocalCursor::PostRecord(bool is_insert) {
  TKRBTableData& table = OpenedTable(10028);
  // A row for a temporary table without BLOB streams or constraints (a query's result rows) has
  // nothing to write or check first.
  if (is_insert && table.IsTemporary && blobs_.empty() && !table.HasConstraints()) {
    LastError.clear();
    Status = kEditOk;
    InsertInto(table, false);
    return;
  }
  // A memory table checks a new or changed record and writes it under one hold of its data lock:
  // no other session can take the record's key in between, so the write does not look it up
  // again. (A temporary table, the usual target of row after row, is never one.)
  // (Only a memory table's constructor sets IsInMemory: the test is the type's without a cast.)
  auto* memory = table.IsInMemory && !table.IsTemporary ? static_cast<TKRBMemoryTableData*>(&table) : nullptr;
  if (memory == nullptr) {
    PostRecordTo(table, is_insert, false);
    return;
  }
  // A run of posts holds the lock and the leaves for all of its rows.
  if (post_run_ == memory) {
    PostRecordTo(table, is_insert, true);
    return;
  }
  const TKRBLinkedTablesAhead ahead(*this);
  TKRBTableDataLock lock(*memory);
  // Under the same hold the insert writes the leaf the key's test found (TKRBLeafHold).
  TKRBLeafHold leaves(memory->IndexManager.get());
  PostRecordTo(table, is_insert, true);
  leaves.End();
}

TKRBMemoryPostRun::TKRBMemoryPostRun(TKRBLocalCursor& cursor) : cursor_(cursor) {
  TKRBTableData* table = cursor.table_;
  if (table == nullptr || !table->IsInMemory || table->IsTemporary || cursor.post_run_ != nullptr) return;
  auto* memory = static_cast<TKRBMemoryTableData*>(table);
  ahead_.emplace(cursor);
  lock_.emplace(*memory);
  leaves_.emplace(memory->IndexManager.get());
  cursor.post_run_ = memory;
}

TKRBMemoryPostRun::~TKRBMemoryPostRun() noexcept(false) {
  if (!lock_) return;
  cursor_.post_run_ = nullptr;
  leaves_.reset();
}

[[gnu::hot]] void TKRBLocalCursor::PostRecordTo(TKRBTableData& table, bool is_insert,
                                                bool memory_checked) {
  LastError.clear();
  Status = kEditOk;
  auto* buffer = static_cast<std::uint8_t*>(CurrentBuffer);
  if (!is_insert) TakeRecordIDFromBuffer();
  // A table that checks a new record under the lock of its insert (a disk table) looks its keys
  // up once; a record with BLOB streams to write first goes the usual way.
  if (is_insert && !memory_checked && blobs_.empty()) {
    const TKRBRecordID before = RecordID;
    std::string failure;
    switch (table.CheckAndInsertRecord(*this, failure)) {
      case TKRBTableData::TKRBCheckedInsert::kNotServed:
        break;
      case TKRBTableData::TKRBCheckedInsert::kCheckFailed:
        Status = kEditConstraintFailed;
        LastError = std::move(failure);
        return;
      case TKRBTableData::TKRBCheckedInsert::kInserted:
        FinishInsert(table, true, before);
        return;
      case TKRBTableData::TKRBCheckedInsert::kRefused:
        FinishInsert(table, false, before);
        return;
    }
  }
  try {
    // A stream still open for writing belongs to this post: its value is checked and stored.
    if (!blobs_.empty()) WriteChangedBlobs();
    // Under a held memory data lock the check goes past the override that would take it again.
    const auto* old_buffer = static_cast<const std::uint8_t*>(OldBuffer);
    if (memory_checked)
      table.TKRBTableData::CheckConstraints(*this, GetSessionID(), false, RecordID, is_insert, old_buffer, buffer);
    else
      table.CheckConstraints(*this, GetSessionID(), false, RecordID, is_insert, old_buffer, buffer);
  } catch (const rtl::Exception& e) {
    Status = kEditConstraintFailed;
    LastError = e.Message();
    return;
  }
  if (!blobs_.empty()) FreeBlobs(true);
  if (is_insert) {
    InsertInto(table, memory_checked);
    return;
  }
  try {
    if (!(memory_checked ? static_cast<TKRBMemoryTableData&>(table).UpdateCheckedRecord(*this)
                         : table.UpdateRecord(*this))) {
      Status = kEditUpdateFailed;
      LastError = "Error updating record: ";
    }
  } catch (const rtl::Exception& e) {
    Status = kEditUpdateFailed;
    LastError = "Error updating record: " + e.Message();
  }
}

[[gnu::hot]] void TKRBLocalCursor::InsertInto(TKRBTableData& table, bool memory_checked) {
  const TKRBRecordID before = RecordID;
  FinishInsert(table,
               memory_checked ? static_cast<TKRBMemoryTableData&>(table).InsertCheckedRecord(*this)
                              : table.InsertRecord(*this),
               before);
}

void TKRBLocalCursor::RefuseInsert(TKRBTableData& table, const TKRBRecordID& before) {
  // The buffer stays as the caller filled it: a refused record has no identity to carry.
  RecordID = before;
  Status = kEditInsertRefused;
  LastError = FormatMessageText("Error adding record, table name = %s, InMemory = %s, Temporary = %s",
                               {TableName, TrueFalse(table.IsInMemory), TrueFalse(table.IsTemporary)});
}

void TKRBLocalCursor::DeleteRecord() {
  TKRBTableData& table = OpenedTable(10028);
  LastError.clear();
  Status = kEditOk;
  if (table.IsTemporary) {
    Status = kEditDeleteOnTemporaryTable;
    return;
  }
  TakeRecordIDFromBuffer();
  const TKRBLinkedTablesAhead ahead(*this);
  try {
    if (!table.DeleteRecord(*this)) Status = kEditDeleteFailed;
  } catch (const rtl::Exception& e) {
    Status = kEditDeleteFailed;
    LastError = e.Message();
  }
}

int32_t TKRBLocalCursor::DeleteAllRecords() {
  TKRBTableData& table = OpenedTable(10028);
  const TKRBLinkedTablesAhead ahead(*this);
  table.DeleteRecords(*this);
  return 0;
}

void TKRBLocalCursor::UpdateAllRecords(const std::vector<std::string>& field_names,
                                       const std::vector<TKRBVariant*>& values, bool skip_foreign_keys) {
  // The table works on copies: the caller's values stay as they are.
  std::vector<TKRBVariant> copies(values.size());
  std::vector<TKRBVariant*> pointers(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] != nullptr) copies[i].Assign(*values[i], 1);
    pointers[i] = &copies[i];
  }
  TKRBTableData& table = OpenedTable(10028);
  const TKRBLinkedTablesAhead ahead(*this);
  table.UpdateRecords(*this, field_names, pointers, skip_foreign_keys);
}

// ---- BLOB streams ---------------------------------------------------------------------

TKRBStream* TKRBLocalCursor::OpenBlob(int32_t is_new_record, int32_t field_no, int32_t mode) {
  if (field_no < 0 || field_no >= VisibleFieldDefs.GetCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {field_no, VisibleFieldDefs.GetCount()},
                     10110);
  return OpenTableFieldBlob(is_new_record, VisibleFieldDefs.GetFieldDef(field_no)->TableFieldNo, mode);
}

TKRBStream* TKRBLocalCursor::OpenTableFieldBlob(int32_t is_new_record, int32_t table_field_no, int32_t mode) {
  if (table_field_no < 0 || table_field_no >= FieldDefs.GetCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {table_field_no, FieldDefs.GetCount()},
                     10110);
  if (!has_blob_list_ || table_ == nullptr) throw EKRBException("Nil pointer occured", 10113);
  if (mode != 1) {
    for (const auto& open : blobs_) {
      if (open == nullptr) throw EKRBException("Nil pointer occured", 10114);
      if (open->FieldNo == table_field_no && open->Writable())
        RaiseEngineError("BLOB field already opened. FieldNo = %d, FieldName = %s",
                         {table_field_no, FieldDefs.GetFieldDef(table_field_no)->Name()}, 10115);
    }
  }
  (void)is_new_record;
  std::unique_ptr<TKRBLocalBLOBStream> blob(table_->OpenBlob(*this, mode == 0, mode != 0, table_field_no));
  if (blob == nullptr) return nullptr;
  blob->OpenMode = mode;
  // A stream opened for writing alone replaces the value, even when nothing is written.
  if (mode == 0) blob->Modified = true;
  blobs_.push_back(std::move(blob));
  return blobs_.back().get();
}

void TKRBLocalCursor::ReleaseBlob(std::size_t position) {
  std::unique_ptr<TKRBLocalBLOBStream> blob = std::move(blobs_[position]);
  blobs_.erase(blobs_.begin() + static_cast<std::ptrdiff_t>(position));
  if (blob != nullptr && blob->Outer != nullptr) blob->Outer->InnerStreamReleased();
}

void TKRBLocalCursor::CloseBlob(int32_t field_no) {
  if (field_no < 0 || field_no >= VisibleFieldDefs.GetCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {field_no, VisibleFieldDefs.GetCount()},
                     10118);
  CloseTableFieldBlob(VisibleFieldDefs.GetFieldDef(field_no)->TableFieldNo);
}

void TKRBLocalCursor::CloseTableFieldBlob(int32_t table_field_no) {
  if (table_field_no < 0 || table_field_no >= FieldDefs.GetCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {table_field_no, FieldDefs.GetCount()},
                     10118);
  if (!has_blob_list_) throw EKRBException("Nil pointer occured", 10119);
  for (std::size_t i = 0; i < blobs_.size();) {
    TKRBLocalBLOBStream* blob = blobs_[i].get();
    if (blob == nullptr) throw EKRBException("Nil pointer occured", 10120);
    if (blob->FieldNo != table_field_no) {
      ++i;
      continue;
    }
    if (blob->Writable() && blob->Modified && table_ != nullptr) {
      table_->WriteBlob(*this, blob->FieldNo, *blob);
      blob->Modified = false;
    }
    ReleaseBlob(i);
  }
}

void TKRBLocalCursor::FreeBlobs(bool only_writable) {
  for (std::size_t i = blobs_.size(); i-- > 0;) {
    if (blobs_[i] == nullptr) throw EKRBException("Nil pointer occured", 10121);
    if (only_writable && !blobs_[i]->Writable()) continue;
    ReleaseBlob(i);
  }
}

int64_t TKRBLocalCursor::GetLastAutoincValue(int32_t field_no) {
  return OpenedTable(10028).GetLastAutoincValue(field_no, Session);
}

void TKRBLocalCursor::SetLastAutoincValue(int32_t field_no, int64_t value) {
  OpenedTable(10028).SetAutoincValue(field_no, this, value);
}

}  // namespace krb
