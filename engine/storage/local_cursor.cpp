#include "engine/storage/local_cursor.h"

#include <cstring>

#include "engine/foundation/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_session.h"
#include "engine/storage/memory_engine.h"
#include "engine/storage/table_data.h"

namespace krb {

// ---- BLOB stream ----------------------------------------------------------------------

TKRBLocalBLOBStream::TKRBLocalBLOBStream(std::unique_ptr<TKRBStream> base, const TKRBBLOBDescriptor& descriptor,
                                         bool is_new, std::int32_t field_no, std::int32_t open_mode,
                                         TKRBLocalCursor* /*cursor*/)
    : FieldNo(field_no), OpenMode(open_mode), base_(std::move(base)) {
  blob_ = std::make_unique<TKRBCompressedBLOBStream>(*base_, false, is_new, descriptor);
}

std::int64_t TKRBLocalBLOBStream::Write(const void* buffer, std::int64_t count) {
  Modified = true;
  return blob_->Write(buffer, count);
}

void TKRBLocalBLOBStream::SetSize(std::int64_t new_size) {
  Modified = true;
  blob_->SetSize(new_size);
}

// ---- cursor ---------------------------------------------------------------------------

namespace {
[[noreturn]] void NotSupported(int code) { throw EKRBException("Error - operation is not supported", code); }
}  // namespace

TKRBLocalCursor::TKRBLocalCursor() = default;

TKRBLocalCursor::~TKRBLocalCursor() {
  try {
    if (table_ != nullptr) CloseTable();
  } catch (...) {
  }
  FreeBuffers();
  if (saved_position_) FreePosition(saved_position_);
  if (saved_buffer_) FreeRecordBuffer(saved_buffer_);
  if (RangeStartKey) MemoryManager().FreeAndNillMem(RangeStartKey);
  if (RangeEndKey) MemoryManager().FreeAndNillMem(RangeEndKey);
}

std::int32_t TKRBLocalCursor::GetSessionID() const { return Session != nullptr ? Session->SessionID : -2; }

TKRBDatabaseData* TKRBLocalCursor::GetDatabase() const {
  auto* s = dynamic_cast<TKRBLocalSession*>(Session);
  return s != nullptr ? s->DatabaseData : nullptr;
}

void TKRBLocalCursor::FreeBuffers() {
  blobs_.clear();
  if (CurrentBuffer) FreeRecordBuffer(CurrentBuffer);
  if (OldBuffer) FreeRecordBuffer(OldBuffer);
  if (WorkBuffer) FreeRecordBuffer(WorkBuffer);
}

void TKRBLocalCursor::AllocBuffers() {
  FreeBuffers();
  CurrentBuffer = AllocRecordBuffer();
  OldBuffer = AllocRecordBuffer();
  InitRecord(CurrentBuffer, false);
  InitRecord(OldBuffer, false);
}

void TKRBLocalCursor::CreateTable(TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs,
                                  TKRBConstraintDefs& constraint_defs) {
  TKRBDatabaseData* db = GetDatabase();
  if (db == nullptr) throw EKRBException("Nil pointer occured", 11762);
  if (db->TableExists(TableName)) RaiseEngineError("Table '%s' already exists", {TableName}, 10027);
  TKRBTableData* table = db->CreateTableData(*this);
  try {
    table->CreateTable(*this, field_defs, index_defs, constraint_defs);
  } catch (...) {
    delete table;
    throw;
  }
}

void TKRBLocalCursor::DeleteTable(bool cascade) {
  TKRBDatabaseData* db = GetDatabase();
  TKRBTableData* table = table_ != nullptr ? table_ : (db ? db->FindTableData(*this) : nullptr);
  if (table == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 10028);
  if (table_ != nullptr) CloseTable();
  table->DeleteTable(Session, cascade, false);
}

void TKRBLocalCursor::EmptyTable() {
  TKRBDatabaseData* db = GetDatabase();
  const bool was_open = table_ != nullptr;
  TKRBTableData* table = table_ != nullptr ? table_ : (db ? db->FindTableData(*this) : nullptr);
  if (table == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 10028);
  if (was_open) CloseTable();
  table->EmptyTable(this, false);
  if (was_open) OpenTable(nullptr, nullptr, nullptr);
}

void TKRBLocalCursor::RenameTable(const std::string& new_name) {
  TKRBDatabaseData* db = GetDatabase();
  TKRBTableData* table = table_ != nullptr ? table_ : (db ? db->FindTableData(*this) : nullptr);
  if (table == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 10028);
  if (table_ != nullptr) CloseTable();
  table->RenameTable(*this, new_name);
  TableName = new_name;
}

bool TKRBLocalCursor::RepairTable(std::string&, TKRBBaseSession*) { NotSupported(11392); }

void TKRBLocalCursor::AddForeignKey(TKRBConstraintDefForeignKey& foreign_key_def) {
  if (table_ == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 11582);
  if (!Exclusive) RaiseEngineError("Error - table '%s' is not opened in exclusive mode", {TableName}, 11583);
  table_->AddForeignKey(*this, foreign_key_def);
}

void TKRBLocalCursor::DropConstraint(const std::string& name, bool force, bool keep_linked) {
  if (table_ == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 11484);
  if (!Exclusive) RaiseEngineError("Error - table '%s' is not opened in exclusive mode", {TableName}, 11486);
  table_->DropConstraint(*this, name, keep_linked, force);
}

void TKRBLocalCursor::LoadTableFromStream(TKRBStream& stream) {
  Loading = true;
  try {
    TableName = ReadSavedTableName(stream);
    TKRBDatabaseData* db = GetDatabase();
    if (db == nullptr) throw EKRBException("Nil pointer occured", 11762);
    if (TKRBTableData* old = db->FindTableData(*this)) old->DeleteTable(Session, true, false);
    TKRBTableData* table = db->GetTableData(*this);
    if (table == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 10154);
    try {
      table->LoadFromStream(*this, stream);
    } catch (...) {
      delete table;
      throw;
    }
    TableName = table->TableName;
  } catch (...) {
    Loading = false;
    throw;
  }
  Loading = false;
}

void TKRBLocalCursor::SaveTableToStream(TKRBStream& stream, uint8_t algorithm, uint8_t mode, int32_t size_argument,
                                        bool allow_attached, bool stay_attached) {
  if (Session == nullptr) throw EKRBException("Nil pointer occured", 11762);
  TKRBDatabaseData* db = GetDatabase();
  if (db == nullptr)
    RaiseEngineError(
        "DatabaseData not found. DatabaseName = %s, DatabaseFileName = %s, DatabaseFileNameUnicode = %s, InMemory = "
        "%s, Temporary = %s",
        {Session->DatabaseName, Session->DatabaseFileName, Session->DatabaseFileName, InMemory ? "True" : "False",
         Temporary ? "True" : "False"},
        11761);
  TKRBTableData* table = table_ != nullptr ? table_ : db->FindTableData(*this);
  if (table == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 10154);
  table->SaveToStream(stream, algorithm, mode, size_argument, allow_attached);
  if (!stay_attached && table_ != nullptr) CloseTable();
}

void TKRBLocalCursor::GetTableSQLScript(int32_t, std::string&) { NotSupported(11392); }

int32_t TKRBLocalCursor::ReadTableMetadata() {
  FieldDefs.Assign(table_->FieldDefs());
  VisibleFieldDefs.Assign(table_->FieldDefs());
  for (std::int32_t i = 0; i < FieldDefs.GetCount(); ++i) {
    FieldDefs.GetFieldDef(i)->TableFieldNo = i;
    VisibleFieldDefs.GetFieldDef(i)->TableFieldNo = i;
  }
  FieldDefs.CalcOffsets();
  VisibleFieldDefs.CalcOffsets();
  table_->GetRecordBufferInfo(*this);
  DataSetRecordSize = RecordBufferSize;
  return 0;
}

void TKRBLocalCursor::OpenTable(TKRBFieldDefs*, TKRBIndexDefs*, TKRBConstraintDefs*) {
  TKRBDatabaseData* db = GetDatabase();
  TKRBTableData* table = db != nullptr ? db->FindTableData(*this) : nullptr;
  if (table == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 10028);
  table_ = table;
  table->OpenCursor(*this);
  ReadTableMetadata();
  bitmap_ = std::make_unique<TKRBRecordBitmap>(table);
  RecordBitmap = bitmap_.get();
  AllocBuffers();
  SetBOF();
}

void TKRBLocalCursor::AttachToTableData(TKRBTableData* table) {
  table_ = table;
  table->OpenCursor(*this);
  ReadTableMetadata();
  bitmap_ = std::make_unique<TKRBRecordBitmap>(table);
  RecordBitmap = bitmap_.get();
  AllocBuffers();
  SetBOF();
}

void TKRBLocalCursor::RefreshMetadata() {
  if (table_ == nullptr) return;
  IndexDefs.Assign(table_->IndexDefs());
  ConstraintDefs.Assign(table_->ConstraintDefs());
}

void TKRBLocalCursor::CloseTable() {
  if (table_ == nullptr) return;
  blobs_.clear();
  TKRBTableData* table = table_;
  table_ = nullptr;
  RecordBitmap = nullptr;
  bitmap_.reset();
  FreeBuffers();
  table->CloseCursor(*this);
}

void TKRBLocalCursor::InitRecord(void* buffer, bool apply_defaults) {
  auto* b = static_cast<std::uint8_t*>(buffer);
  std::memset(b, 0, static_cast<std::size_t>(RecordBufferSize));
  for (std::int32_t i = 0; i < FieldDefs.GetCount(); ++i) SetBufferBit(true, i, b);
  if (apply_defaults && !Temporary && table_ != nullptr) table_->ApplyDefaults(*this, b, true);
}

void TKRBLocalCursor::AddIndex(TKRBIndexDef& index_def) {
  if (table_ == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 10028);
  table_->AddIndex(index_def, *this);
}

void TKRBLocalCursor::DeleteIndex(const std::string& name) {
  if (table_ == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 10028);
  const TKRBIndexDef* d = table_->IndexDefs().FindByName(name);
  if (d == nullptr) throw EKRBException("Index not found", 20018);
  table_->DropIndex(d->ObjectID, this);
}

int32_t TKRBLocalCursor::DeleteAllIndexes() {
  if (table_ == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 10028);
  table_->DropAllIndexes(this);
  return 0;
}

void TKRBLocalCursor::FindIndexForFields(const std::vector<std::string>& field_names,
                                         const std::vector<std::string>& asc_desc, std::string& index_name,
                                         const std::vector<std::string>& case_list) {
  index_name = table_->GetIndexNameByFields(field_names, case_list, asc_desc);
}

std::string TKRBLocalCursor::FindIndexNameForFields(const std::vector<std::string>&, const std::vector<std::string>&,
                                                    const std::vector<std::string>&) {
  NotSupported(11394);
}

bool TKRBLocalCursor::IsRecordValid() { return table_->IsRecordValid(*this); }

int64_t TKRBLocalCursor::GetRecordCount() {
  if (auto* m = dynamic_cast<TKRBMemoryTableData*>(table_)) return m->LockedGetCursorRecordCount(*this);
  return table_->GetCursorRecordCount(*this);
}

int32_t TKRBLocalCursor::GetRecord(int32_t mode) { return table_->GetRecord(*this, mode); }

void TKRBLocalCursor::SetRecNo(int64_t record_no) {
  if (auto* m = dynamic_cast<TKRBMemoryTableData*>(table_)) m->LockedSetRecNo(*this, record_no);
  else table_->SetRecNo(*this, record_no);
}

int64_t TKRBLocalCursor::GetRecNo() {
  if (auto* m = dynamic_cast<TKRBMemoryTableData*>(table_)) return m->LockedGetRecNo(*this);
  return table_->GetRecNo(*this);
}

void TKRBLocalCursor::BeginInsert() {
  blobs_.clear();
  InitRecord(CurrentBuffer, true);
}

void TKRBLocalCursor::BeginEdit() {
  if (Temporary) {
    Status = -9;
    return;
  }
  table_->LockRecordForEdit(*this);
  std::memcpy(OldBuffer, CurrentBuffer, static_cast<std::size_t>(RecordBufferSize));
}

void TKRBLocalCursor::CancelEdit(bool ignore_unlock_failure) {
  blobs_.clear();
  // An insert holds no record lock: only an edit has one to give back.
  try {
    table_->CancelEdit(*this, !EditLocked);
  } catch (...) {
    if (!ignore_unlock_failure) throw;
  }
}

void TKRBLocalCursor::WriteChangedBlobs() {
  for (auto& [field_no, blob] : blobs_) {
    if (!blob->Modified) continue;
    table_->WriteBlob(*this, field_no, *blob);
    blob->Modified = false;
  }
}

void TKRBLocalCursor::PostRecord(bool is_insert) {
  Status = 0;
  LastError.clear();
  try {
    WriteChangedBlobs();
    table_->CheckConstraints(*this, GetSessionID(), false, RecordID, is_insert,
                             static_cast<const std::uint8_t*>(OldBuffer),
                             static_cast<const std::uint8_t*>(CurrentBuffer));
  } catch (const rtl::Exception& e) {
    Status = -8;
    LastError = e.Message();
    return;
  }
  blobs_.clear();
  try {
    const bool ok = is_insert ? table_->InsertRecord(*this) : table_->UpdateRecord(*this);
    if (!ok) {
      Status = -1;
      LastError = is_insert ? "Error inserting record" : "Error updating record";
    }
  } catch (const rtl::Exception& e) {
    Status = -1;
    LastError = e.Message();
  }
}

void TKRBLocalCursor::DeleteRecord() {
  Status = 0;
  if (Temporary) {
    Status = -10;
    return;
  }
  try {
    if (!table_->DeleteRecord(*this)) {
      Status = -1;
      LastError = "Error deleting record";
    }
  } catch (const rtl::Exception& e) {
    Status = -1;
    LastError = e.Message();
  }
}

int32_t TKRBLocalCursor::DeleteAllRecords() {
  table_->DeleteRecords(*this);
  return 0;
}

void TKRBLocalCursor::UpdateAllRecords(const std::vector<std::string>& field_names,
                                       const std::vector<TKRBVariant*>& values, bool skip_foreign_keys) {
  table_->UpdateRecords(*this, field_names, values, skip_foreign_keys);
}

void TKRBLocalCursor::ResetRecordBitmap() {
  if (bitmap_) bitmap_->SetBuilt(false);
}

void TKRBLocalCursor::SetIndexFieldNames(const std::vector<std::string>&, const std::vector<std::string>&,
                                         const std::vector<std::string>&) {
  NotSupported(11393);
}

void TKRBLocalCursor::SetProjection(const std::vector<std::string>&, const std::vector<std::string>&) {
  NotSupported(11392);
}

void TKRBLocalCursor::SetFilter(const std::string&, bool, bool) { NotSupported(11392); }

void TKRBLocalCursor::ClearFilter() {
  FilterExpression = nullptr;
  ResetRecordBitmap();
}

bool TKRBLocalCursor::Locate(const std::vector<std::string>& field_names, const std::vector<TKRBVariant*>& key_values,
                             bool partial_key, bool case_insensitive) {
  auto e = NewExpression();
  e->InitLocate(this, field_names, key_values, case_insensitive, partial_key);
  return table_->FindFirstByExpression(*this, e.get(), true, true);
}

bool TKRBLocalCursor::GotoKey(bool) { NotSupported(11392); }

void TKRBLocalCursor::CancelRange() {
  if (RangeStartKey) MemoryManager().FreeAndNillMem(RangeStartKey);
  if (RangeEndKey) MemoryManager().FreeAndNillMem(RangeEndKey);
  ResetRecordBitmap();
}

void TKRBLocalCursor::SetRange(void* start_key, void* end_key, bool start_exclusive, bool end_exclusive,
                               int32_t start_field_count, int32_t end_field_count) {
  CancelRange();
  if (start_key != nullptr) {
    RangeStartKey = MemoryManager().GetMem(RecordBufferSize);
    std::memcpy(RangeStartKey, start_key, static_cast<std::size_t>(RecordBufferSize));
  }
  if (end_key != nullptr) {
    RangeEndKey = MemoryManager().GetMem(RecordBufferSize);
    std::memcpy(RangeEndKey, end_key, static_cast<std::size_t>(RecordBufferSize));
  }
  RangeStartExclusive = start_exclusive;
  RangeEndExclusive = end_exclusive;
  RangeStartFieldCount = start_field_count;
  RangeEndFieldCount = end_field_count;
  ResetRecordBitmap();
}

void TKRBLocalCursor::SetFilterExpression(TKRBExpression* expression) {
  FilterExpression = expression;
  ResetRecordBitmap();
}

TKRBStream* TKRBLocalCursor::OpenBlob(int32_t, int32_t field_no, int32_t mode) {
  auto it = blobs_.find(field_no);
  if (it != blobs_.end()) return it->second.get();
  std::unique_ptr<TKRBLocalBLOBStream> blob(table_->OpenBlob(*this, mode == 0, mode != 0, field_no));
  TKRBStream* result = blob.get();
  blobs_[field_no] = std::move(blob);
  return result;
}

void TKRBLocalCursor::CloseBlob(int32_t field_no) {
  auto it = blobs_.find(field_no);
  if (it != blobs_.end() && !it->second->Modified) blobs_.erase(it);
}

void TKRBLocalCursor::FreeBlobs(bool only_unchanged) {
  for (auto it = blobs_.begin(); it != blobs_.end();) {
    if (!only_unchanged || !it->second->Modified) it = blobs_.erase(it);
    else ++it;
  }
}

int64_t TKRBLocalCursor::GetLastAutoincValue(int32_t field_no) { return table_->GetLastAutoincValue(field_no, Session); }

void TKRBLocalCursor::SetLastAutoincValue(int32_t field_no, int64_t value) { table_->SetAutoincValue(field_no, value); }

int32_t TKRBLocalCursor::BeginRead() {
  if (table_) table_->BeginRead(GetSessionID());
  return 0;
}

int32_t TKRBLocalCursor::EndRead() {
  if (table_) table_->EndRead(GetSessionID());
  return 0;
}

void TKRBLocalCursor::SaveState() {
  if (saved_position_) FreePosition(saved_position_);
  if (saved_buffer_) FreeRecordBuffer(saved_buffer_);
  if (CurrentBuffer != nullptr) {
    saved_buffer_ = MemoryManager().GetMem(RecordBufferSize);
    std::memcpy(saved_buffer_, CurrentBuffer, static_cast<std::size_t>(RecordBufferSize));
  }
  saved_position_ = SavePosition();
  has_saved_state_ = true;
}

void TKRBLocalCursor::RestoreState() {
  if (!has_saved_state_) return;
  RestorePosition(saved_position_);
  if (saved_buffer_ != nullptr && CurrentBuffer != nullptr)
    std::memcpy(CurrentBuffer, saved_buffer_, static_cast<std::size_t>(RecordBufferSize));
  else if (saved_buffer_ == nullptr && CurrentBuffer != nullptr)
    FreeRecordBuffer(CurrentBuffer);
  FreePosition(saved_position_);
  if (saved_buffer_) FreeRecordBuffer(saved_buffer_);
  has_saved_state_ = false;
}

std::int32_t TKRBLocalCursor::FieldNoByName(const std::string& name) const {
  const std::int32_t fi = FieldDefs.IndexOfName(name);
  if (fi < 0) RaiseEngineError("Cannot find field %s in table %s", {name, TableName}, 11447);
  return fi;
}

void TKRBLocalCursor::SetField(const std::string& name, const TKRBVariant& value) {
  const std::int32_t fi = FieldNoByName(name);
  const TKRBFieldDef* f = FieldDefs.GetFieldDef(fi);
  auto* buffer = static_cast<std::uint8_t*>(CurrentBuffer);
  if (value.IsNull()) {
    SetBufferBit(true, fi, buffer);
    return;
  }
  TKRBVariant v;
  v.Assign(value, 1);
  v.CastTo(f->BaseType);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(std::max(v.DataSize(), f->DataSize)) + 2, 0);
  std::memcpy(data.data(), v.Data(), static_cast<std::size_t>(v.DataSize()));
  TKRBTableData::SetRecordFieldData(fi, FieldDefs, data.data(), buffer);
}

void TKRBLocalCursor::SetFieldNull(const std::string& name) {
  SetBufferBit(true, FieldNoByName(name), CurrentBuffer);
}

void TKRBLocalCursor::GetField(const std::string& name, TKRBVariant& value) {
  GetFieldValue(value, FieldNoByName(name), true, true);
}

}  // namespace krb
