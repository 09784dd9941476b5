// TKRBLocalCursor: table-level operations, opening and closing, metadata and the state a
// transaction keeps.
#include "engine/storage/local_cursor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_session.h"
#include "engine/storage/memory_engine.h"
#include "engine/storage/table_data.h"
#include "platform/rtl/flag_scope.h"

namespace krb {

// ---- BLOB stream ----------------------------------------------------------------------

TKRBLocalBLOBStream::TKRBLocalBLOBStream(std::unique_ptr<TKRBStream> base, const TKRBBLOBDescriptor& descriptor,
                                         bool is_new, std::int32_t field_no, std::int32_t open_mode,
                                         TKRBLocalCursor* /*cursor*/)
    : FieldNo(field_no), OpenMode(open_mode), base_(std::move(base)) {
  blob_ = std::make_unique<TKRBCompressedBLOBStream>(*base_, false, is_new, descriptor);
}

std::int64_t TKRBLocalBLOBStream::Write(const void* buffer, std::int64_t count) {
  if (OpenMode == 1) throw EKRBException("Cannot write to read only stream", 10115);
  Modified = true;
  return blob_->Write(buffer, count);
}

void TKRBLocalBLOBStream::SetSize(std::int64_t new_size) {
  if (OpenMode == 1) throw EKRBException("Cannot write to read only stream", 10116);
  Modified = true;
  blob_->SetSize(new_size);
}

// ---- cursor ---------------------------------------------------------------------------

TKRBLocalCursor::TKRBLocalCursor() = default;

TKRBLocalCursor::~TKRBLocalCursor() {
  // A destructor cannot report; a table lock a failed close leaves stays the session's until
  // its locks are removed.
  IgnoreCleanupFailure([this] { CloseTable(); });
  FreeBuffers();
  FreeSavedState();
  if (RangeStartKey) MemoryManager().FreeAndNillMem(RangeStartKey);
  if (RangeEndKey) MemoryManager().FreeAndNillMem(RangeEndKey);
}


TKRBDatabaseData* TKRBLocalCursor::GetDatabase() const {
  auto* s = dynamic_cast<TKRBLocalSession*>(Session);
  return s != nullptr ? s->DatabaseData : nullptr;
}

void TKRBLocalCursor::RaiseTableNotFound(int native_code) const {
  RaiseEngineError("Table not found, table name = %s", {TableName}, native_code);
}

void TKRBLocalCursor::FreeBuffers() {
  LetGoOfBuffers();
  if (own_buffer_ != nullptr) FreeRecordBuffer(own_buffer_);
  if (own_old_buffer_ != nullptr) FreeRecordBuffer(own_old_buffer_);
  if (WorkBuffer) FreeRecordBuffer(WorkBuffer);
}

void TKRBLocalCursor::LetGoOfBuffers() {
  FreeBlobs(false);
  // A buffer the dataset lent is the dataset's to free.
  CurrentBuffer = nullptr;
  OldBuffer = nullptr;
}

void TKRBLocalCursor::AllocBuffers() {
  // A cursor opened again (a statement's pooled or kept cursor) takes back the buffers of its
  // last opening when the record is of the same size.
  if (own_buffer_ != nullptr && own_old_buffer_ != nullptr && WorkBuffer != nullptr &&
      buffers_size_ == RecordBufferSize) {
    LetGoOfBuffers();
  } else {
    FreeBuffers();
    own_buffer_ = AllocRecordBuffer();
    own_old_buffer_ = AllocRecordBuffer();
    buffers_size_ = RecordBufferSize;
  }
  CurrentBuffer = own_buffer_;
  OldBuffer = own_old_buffer_;
  InitRecord(CurrentBuffer, false);
  InitRecord(OldBuffer, false);
}

// ---- table level ----------------------------------------------------------------------

TKRBDatabaseData* TKRBLocalCursor::SharedTableDatabase() const {
  return InMemory || Temporary ? GetDatabase() : nullptr;
}

TKRBTableData* TKRBLocalCursor::IdentityTable(bool& is_private, int in_transaction_code, int not_found_code) {
  TKRBDatabaseData* db = GetDatabase();
  is_private = false;
  const bool shared = InMemory || Temporary;
  if (!shared && Session != nullptr && Session->InTransaction())
    throw EKRBException("Cannot perform this operation inside a transaction", in_transaction_code);
  CloseTable();
  TKRBTableData* table = nullptr;
  if (db != nullptr) {
    // A disk database hands every caller a private table object; it frees it once idle.
    table = db->FindTableData(*this);
    is_private = !shared;
  }
  if (table == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, not_found_code);
  return table;
}

void TKRBLocalCursor::CreateTable(TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs,
                                  TKRBConstraintDefs& constraint_defs) {
  MakeTable(field_defs, index_defs, constraint_defs, true);
}

void TKRBLocalCursor::CreateNewTable(TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs,
                                     TKRBConstraintDefs& constraint_defs) {
  MakeTable(field_defs, index_defs, constraint_defs, false);
}

void TKRBLocalCursor::MakeTable(TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs,
                                TKRBConstraintDefs& constraint_defs, bool replace) {
  CloseTable();
  TKRBDatabaseData* db = GetDatabase();
  if (db == nullptr) throw EKRBException("Nil pointer occured", 10523);
  // The name is held from the look for a table of that name until the new table is listed: of
  // two sessions that create one name, or one that creates it and one that renames a table to
  // it, the second sees the first's table. A memory table, listed as it is made, is joined only
  // once complete. Its keys give the tables they reference an action: those are held alone. (A
  // temporary table takes a name of its own.) A table that has the name already is refused, or
  // replaced, before those holds: the name alone waits for no cursor, and a writer whose key
  // check waits for it under the lock the linked tables share must not wait behind a wait for
  // the cursors of other tables, whose closes need that lock.
  const TKRBTableHold hold(Temporary ? nullptr : db, TableName, Session);
  if (db->TableExists(TableName)) {
    if (!replace || !(InMemory || Temporary))
      RaiseEngineError("Cannot create table. Table '%s' already exists", {TableName}, 30394);
    DeleteTable(false);
  }
  const TKRBTableHolds linked(MemoryTableDatabase(), TKRBTableData::LinkedTableNames(constraint_defs, TableName),
                              Session);
  for (std::int32_t i = 0; i < index_defs.GetCount(); ++i) index_defs.GetIndexDef(i)->RootPage = -1;
  TKRBTableData* table = db->CreateTableData(*this);
  if (table == nullptr) throw EKRBException("Nil pointer occured", 10523);
  try {
    table->CreateTable(*this, field_defs, index_defs, constraint_defs);
  } catch (...) {
    db->DiscardTableData(table);
    throw;
  }
}

TKRBHoldMode TKRBLocalCursor::IdentityHoldMode() const {
  return InMemory || Temporary ? TKRBHoldMode::Alone : TKRBHoldMode::AloneLater;
}

void TKRBLocalCursor::DeleteTable(bool cascade) {
  // Closed first: the tables linked to it are opened ahead only for a cursor that is not open.
  CloseTable();
  const TKRBTableHold hold(GetDatabase(), TableName, Session, IdentityHoldMode());
  const TKRBLinkedTablesAhead linked(*this, TKRBLinkedTablesAhead::ForChange{});
  bool is_private = false;
  TKRBTableData* table = IdentityTable(is_private, 10838, 10027);
  table->DeleteTable(Session, cascade, false);
}

void TKRBLocalCursor::EmptyTable() {
  CloseTable();
  const TKRBTableHold hold(SharedTableDatabase(), TableName, Session, TKRBHoldMode::Alone);
  TKRBDatabaseData* db = GetDatabase();
  TKRBTableData* table = nullptr;
  if (db != nullptr) table = (InMemory || Temporary) ? db->FindTableData(*this) : db->GetTableData(*this);
  if (table == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 10073);
  table->EmptyTable(this, false);
}

void TKRBLocalCursor::RenameTable(const std::string& new_name) {
  CloseTable();
  {
    const TKRBTableHold hold(GetDatabase(), TableName, Session, IdentityHoldMode());
    const TKRBTableHold hold_new_name(GetDatabase(), new_name, Session);
    const TKRBLinkedTablesAhead linked(*this, TKRBLinkedTablesAhead::ForChange{});
    bool is_private = false;
    TKRBTableData* table = IdentityTable(is_private, 10839, 10151);
    table->RenameTable(*this, new_name);
  }
  TableName = new_name;
}

void TKRBLocalCursor::RenameField(const std::string& old_name, const std::string& new_name) {
  // Other sessions' cursors copy a shared table object's definitions as they open it.
  const TKRBTableHold hold(SharedTableDatabase(), TableName, Session, TKRBHoldMode::Alone);
  bool is_private = false;
  TKRBTableData* table = IdentityTable(is_private, 11165, 11166);
  table->OpenCursor(*this);
  try {
    table->RenameField(*this, old_name, new_name);
  } catch (...) {
    // The rename's error is the one to report.
    IgnoreCleanupFailure([&] { table->CloseCursor(*this); });
    throw;
  }
  table->CloseCursor(*this);
}

void TKRBLocalCursor::AddForeignKey(TKRBConstraintDefForeignKey& foreign_key_def) {
  if (table_ == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 11582);
  if (!Exclusive) RaiseEngineError("Error - table '%s' is not opened in exclusive mode", {TableName}, 11583);
  const TKRBTableHolds holds(MemoryTableDatabase(), {TableName, foreign_key_def.Name1}, Session);
  table_->AddForeignKey(*this, foreign_key_def);
}

void TKRBLocalCursor::DropConstraint(const std::string& name, bool force, bool keep_linked) {
  if (table_ == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 11484);
  if (!Exclusive) RaiseEngineError("Error - table '%s' is not opened in exclusive mode", {TableName}, 11486);
  // The tables whose keys the drop takes out too: the other side of a key or action unless it is
  // kept, and for a primary key dropped with force the tables of all the table's actions.
  std::vector<std::string> linked;
  const TKRBConstraintDefs& defs = table_->ConstraintDefs();
  const auto* dropped = static_cast<const TKRBConstraintDef*>(defs.FindByName(name));
  if (const auto* link = dynamic_cast<const TKRBConstraintDefForeignKeyAction*>(dropped)) {
    if (!keep_linked && !SameName(link->Name1, TableName)) linked.push_back(link->Name1);
  } else if (dropped != nullptr && dropped->ConstraintType == ctPrimaryKey && force) {
    for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
      const TKRBConstraintDef* d = defs.GetConstraintDef(i);
      if (d->ConstraintType != ctForeignKeyAction) continue;
      const std::string& child = static_cast<const TKRBConstraintDefForeignKeyAction*>(d)->Name1;
      if (!SameName(child, TableName)) linked.push_back(child);
    }
  }
  const TKRBTableHold hold(MemoryTableDatabase(), TableName, Session, TKRBHoldMode::Alone);
  const TKRBLinkedTablesAhead ahead(*this, linked);
  table_->DropConstraint(*this, name, keep_linked, force);
}

void TKRBLocalCursor::LoadTableFromStream(TKRBStream& stream) {
  const rtl::FlagScope loading(Loading);
  CloseTable();
  std::vector<std::unique_ptr<TKRBTableData>> tables;
  tables.push_back(ReadTableFromStream(stream));
  TableName = tables.front()->TableName;
  GetDatabase()->ReplaceTables(Session, tables);
}

std::unique_ptr<TKRBTableData> TKRBLocalCursor::ReadTableFromStream(TKRBStream& stream) {
  TKRBDatabaseData* db = GetDatabase();
  if (db == nullptr) throw EKRBException("Nil pointer occured", 11762);
  TableName = ReadSavedTableName(stream);
  std::unique_ptr<TKRBTableData> table = db->CreateUnlistedTableData(*this);
  table->LoadFromStream(*this, stream);
  return table;
}

void TKRBLocalCursor::SaveTableToStream(TKRBStream& stream, const TKRBSaveOptions& options, bool keep_open) {
  if (Session == nullptr) throw EKRBException("Nil pointer occured", 11762);
  TKRBDatabaseData* db = GetDatabase();
  if (db == nullptr)
    RaiseEngineError(
        "DatabaseData not found. DatabaseName = %s, DatabaseFileName = %s, DatabaseFileNameUnicode = %s, InMemory = "
        "%s, Temporary = %s",
        {Session->DatabaseName, Session->DatabaseFileName, Session->DatabaseFileName,
         Session->InMemory ? "True" : "False", Session->Temporary ? "True" : "False"},
        11761);
  // The table is read through this cursor, opened as any cursor of the session is: a change of
  // the table's structure (which holds its name and waits for the cursors open on it) waits for
  // the save, and the save for the change.
  if (table_ == nullptr) {
    try {
      OpenTable(nullptr, nullptr, nullptr);
    } catch (const EKRBException& e) {
      if (e.NativeError() == 10028) RaiseTableNotFound(10154);
      throw;
    }
  }
  try {
    table_->SaveToStream(*this, stream, options.Algorithm, options.Mode, options.SizeArgument, options.AllowAttached);
  } catch (...) {
    // The save's error is the one to report.
    if (!keep_open) IgnoreCleanupFailure([this] { CloseTable(); });
    throw;
  }
  if (!keep_open) CloseTable();
}

// ---- open, metadata, close ------------------------------------------------------------

int32_t TKRBLocalCursor::ReadTableMetadata() {
  TKRBTableData& table = OpenedTable(10028);
  FieldDefs.Assign(table.FieldDefs());
  for (std::int32_t i = 0; i < FieldDefs.GetCount(); ++i) FieldDefs.GetFieldDef(i)->TableFieldNo = i;
  FieldDefs.CalcOffsets();
  if (!KeepVisibleFields) {
    VisibleFieldDefs.Assign(table.FieldDefs());
    for (std::int32_t i = 0; i < VisibleFieldDefs.GetCount(); ++i) VisibleFieldDefs.GetFieldDef(i)->TableFieldNo = i;
    VisibleFieldDefs.CalcOffsets();
  }
  table.GetRecordBufferInfo(*this);
  // The table reports the data part; the record ID and the bookmark flag follow it.
  RecordDataSize = RecordBufferSize;
  RecordBufferSize = RecordDataSize + 7;
  KeyBufferSize = RecordDataSize + 6;
  DataSetRecordSize = RecordDataSize + 6;
  CopyConstraintDefs(table.ConstraintDefs(), ConstraintDefs);
  metadata_fresh_ = true;
  return 0;
}

void TKRBLocalCursor::SetTable(TKRBTableData* table) {
  table_ = table;
  table_temporary_ = table != nullptr && table->IsTemporary;
  table_in_memory_ = table != nullptr && table->IsInMemory;
}

void TKRBLocalCursor::AfterOpen(TKRBTableData* table) {
  SetTable(table);
  if (!metadata_fresh_) ReadTableMetadata();
  bitmap_ = std::make_unique<TKRBRecordBitmap>(table);
  RecordBitmap = bitmap_.get();
  has_blob_list_ = true;
  AllocBuffers();
  SetBOF();
}

// The table object's OpenCursor refreshes the cursor's metadata: the cursor knows its table by
// then.
void TKRBLocalCursor::JoinTable(TKRBTableData* table) {
  SetTable(table);
  metadata_fresh_ = false;
  try {
    table->OpenCursor(*this);
  } catch (...) {
    SetTable(nullptr);
    throw;
  }
}

void TKRBLocalCursor::OpenTable(TKRBFieldDefs* field_defs, TKRBIndexDefs* index_defs,
                                TKRBConstraintDefs* constraint_defs) {
  FreeSavedState();
  if (table_ != nullptr) return;
  TKRBDatabaseData* db = GetDatabase();
  TKRBTableData* table = nullptr;
  auto find_and_join = [&] {
    if (db != nullptr) table = (InMemory || Temporary) ? db->FindTableData(*this) : db->GetTableData(*this);
    if (table == nullptr && db != nullptr && InMemory && field_defs != nullptr) {
      // A table of the in-memory database comes into being at its first open.
      TKRBIndexDefs no_indexes;
      TKRBConstraintDefs no_constraints;
      table = db->CreateTableData(*this);
      try {
        table->CreateTable(*this, *field_defs, index_defs ? *index_defs : no_indexes,
                           constraint_defs ? *constraint_defs : no_constraints);
      } catch (...) {
        db->DiscardTableData(table);
        throw;
      }
    }
    if (table == nullptr) RaiseEngineError("Table not found, table name = %s", {TableName}, 10028);
    JoinTable(table);
  };
  if (db != nullptr && (InMemory || Temporary)) {
    // A shared object is looked up and joined in one step, and not while another session holds
    // its name: that session may rename or free it (TKRBDatabaseData::HoldTable). A table of a
    // database file waits under its table lock (the disk table's AttachCursor).
    if (!db->WhenNotHeld(TableName, Session, find_and_join))
      RaiseTableLockError("IS", TableName, GetSessionID(), 10800);
  } else {
    find_and_join();
  }
  Attached = false;
  try {
    AfterOpen(table);
  } catch (...) {
    CloseTable();
    throw;
  }
}

void TKRBLocalCursor::AttachToTableData(TKRBTableData* table) {
  FreeSavedState();
  // Registered with the table for the length of the attachment (the index build reads through
  // it); unlike a cursor of its own it never closes the table object's use.
  JoinTable(table);
  Attached = true;
  IndexDefs.Assign(table->IndexDefs());
  AfterOpen(table);
}

void TKRBLocalCursor::RefreshMetadata() {
  definitions_kept_ = false;
  if (table_ == nullptr) return;
  IndexDefs.Assign(table_->IndexDefs());
  ReadTableMetadata();
  definitions_table_ = table_;
  definitions_stamp_ = table_->DefinitionsStamp;
}

void TKRBLocalCursor::RefreshMetadataOnOpen() {
  if (KeepDefinitionsOnReopen && table_ != nullptr && table_ == definitions_table_ && table_->DefinitionsStamp != 0 &&
      table_->DefinitionsStamp == definitions_stamp_) {
    metadata_fresh_ = true;
    definitions_kept_ = true;
    return;
  }
  RefreshMetadata();
}

void TKRBLocalCursor::CloseTable() {
  FreeSavedState();
  if (table_ == nullptr) return;
  FreeBlobs(false);
  has_blob_list_ = false;
  TKRBTableData* table = table_;
  SetTable(nullptr);
  RecordBitmap = nullptr;
  bitmap_.reset();
  OwnedFilterExpression.reset();
  FilterExpression = nullptr;
  OwnedMasterExpression.reset();
  MasterExpression = nullptr;
  // The cursor's own buffers stay for its next opening; the destructor frees them.
  LetGoOfBuffers();
  table->CloseCursor(*this);
  Attached = false;
}

[[gnu::hot]] void TKRBLocalCursor::InitRecord(void* buffer, bool apply_defaults) {
  auto* b = static_cast<std::uint8_t*>(buffer);
  std::memset(b, 0, static_cast<std::size_t>(RecordBufferSize));
  // Every field null: whole bytes of the null bitmap, then the low bits of the last one, each
  // written once (no read of a byte just cleared).
  const std::int32_t fields = FieldDefs.GetCount();
  if (fields >= 8) std::memset(b, 0xFF, static_cast<std::size_t>(fields / 8));
  if (fields % 8 != 0) b[fields / 8] = static_cast<std::uint8_t>((1u << (fields % 8)) - 1);
  // The cursor's copy of the field definitions says whether the table has defaults or
  // autoincrement fields to apply (a table's fields are set when it is made or loaded, neither
  // while a cursor has it open): without them the table is not asked.
  if (apply_defaults && table_ != nullptr && !table_->IsTemporary && (FieldDefs.HasDefault || FieldDefs.HasAutoInc))
    table_->ApplyDefaults(*this, b, true);
}

// ---- transaction state ----------------------------------------------------------------

void TKRBLocalCursor::SaveState() {
  FreeSavedState();
  if (CurrentBuffer != nullptr) {
    saved_buffer_ = MemoryManager().GetMem(RecordBufferSize);
    std::memcpy(saved_buffer_, CurrentBuffer, static_cast<std::size_t>(RecordBufferSize));
  }
  saved_position_ = SavePosition();
}

void TKRBLocalCursor::RestoreState() {
  if (saved_position_ == nullptr) {
    // Opened inside the transaction: no state to go back to, but the records it knew to pass
    // filter and range may be gone.
    ResetRecordBitmap();
    return;
  }
  RestorePosition(saved_position_);
  if (saved_buffer_ != nullptr && CurrentBuffer != nullptr)
    std::memcpy(CurrentBuffer, saved_buffer_, static_cast<std::size_t>(RecordBufferSize));
  FreeSavedState();
  // The record set may have changed with the rollback.
  ResetRecordBitmap();
}

void TKRBLocalCursor::FreeSavedState() {
  if (saved_position_) FreePosition(saved_position_);
  if (saved_buffer_) MemoryManager().FreeAndNillMem(saved_buffer_);
}

// ---- field helpers --------------------------------------------------------------------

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
  // A value of the field's own type is written as it is; only another type is converted first.
  const TKRBVariant* v = &value;
  TKRBVariant converted;
  if (value.DataType() != f->BaseType) {
    converted.Assign(value, 1);
    converted.CastTo(f->BaseType);
    v = &converted;
  }
  // The field's bytes, zero-padded to its size: on the stack for the usual short field.
  const auto size = static_cast<std::size_t>(std::max(v->DataSize(), f->DataSize)) + 2;
  std::array<std::uint8_t, 256> small;
  std::vector<std::uint8_t> large;
  std::uint8_t* data = small.data();
  if (size > small.size()) {
    large.resize(size);
    data = large.data();
  }
  std::memset(data, 0, size);
  if (v->DataSize() > 0) std::memcpy(data, v->Data(), static_cast<std::size_t>(v->DataSize()));
  TKRBTableData::SetRecordFieldData(fi, FieldDefs, data, buffer);
}

void TKRBLocalCursor::SetFieldNull(const std::string& name) { SetBufferBit(true, FieldNoByName(name), CurrentBuffer); }

void TKRBLocalCursor::GetField(const std::string& name, TKRBVariant& value) {
  GetFieldValue(value, FieldNoByName(name), true, true);
}

namespace {
std::int32_t VisibleSource(TKRBCursor& cursor, std::int32_t field_no, int native_code) {
  if (field_no < 0 || field_no >= cursor.VisibleFieldDefs.GetCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d",
                     {field_no, cursor.VisibleFieldDefs.GetCount()}, native_code);
  return cursor.VisibleFieldDefs.GetFieldDef(field_no)->TableFieldNo;
}
}  // namespace

bool CursorGetFieldData(TKRBCursor& cursor, std::int32_t field_no, void* dest, const void* buffer) {
  const std::int32_t source = VisibleSource(cursor, field_no, 10005);
  return TKRBTableData::GetRecordFieldData(source, cursor.FieldDefs, dest, static_cast<const std::uint8_t*>(buffer));
}

void CursorSetFieldData(TKRBCursor& cursor, std::int32_t field_no, const void* source, void* buffer) {
  const std::int32_t target = VisibleSource(cursor, field_no, 10006);
  TKRBTableData::SetRecordFieldData(target, cursor.FieldDefs, source, static_cast<std::uint8_t*>(buffer));
}

}  // namespace krb
