#include "engine/storage/memory_engine.h"

#include <algorithm>
#include <cstring>

#include "engine/base/cleanup.h"
#include "engine/base/coding.h"
#include "engine/foundation/compression.h"
#include "engine/foundation/constants.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/stream_utils.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"

namespace krb {

namespace {

using DataLock = TKRBTableDataLock;

}  // namespace

// ---- table ----------------------------------------------------------------------------

TKRBMemoryTableData::TKRBMemoryTableData(TKRBDatabaseData* database, std::int32_t alloc_by)
    : TKRBTableData(database), AllocBy(alloc_by), page_manager_(std::make_unique<TKRBMemoryPageManager>()) {
  IsInMemory = true;
  IsTemporary = false;
  NewDefinitions();
}

TKRBMemoryTableData::~TKRBMemoryTableData() {
  // A destructor cannot report; rows, indexes and pages are this object's memory.
  IgnoreCleanupFailure([this] {
    if (RecordManager) EmptyRecords();
    SequenceManager.reset();
    if (IndexManager) {
      Cursors.clear();
      TKRBTableData::DropAllIndexes(nullptr);
    }
    IndexManager.reset();
    page_manager_->CommitPages(SystemSessionID);
  });
}

void TKRBMemoryTableData::CreateRecordManager() {
  RecordManager = std::make_unique<TKRBMemoryRecordManager>(this, AllocBy, GetRecordBufferSize());
}

void TKRBMemoryTableData::CreateTable(TKRBLocalCursor& cursor, TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs,
                                      TKRBConstraintDefs& constraint_defs) {
  if (field_defs.GetCount() == 0) throw EKRBException("Error creating table - no fields were specified", 10025);
  SetTableName(cursor.TableName);
  ValidateFieldDefs(field_defs);
  ValidateIndexDefs(index_defs);
  ValidateConstraintDefs(constraint_defs);
  NewDefinitions();
  SetUpNewTable(field_defs, index_defs, constraint_defs);
  if (ConstraintDefs().HasForeignKey) CreateForeignKeys(cursor);
  GetRecordBufferInfo(cursor);
  NewDefinitions();
}

void TKRBMemoryTableData::DeleteTable(TKRBBaseSession* session, bool cascade, bool force) {
  TKRBTableData::DeleteTable(session, cascade, force);
  const std::int32_t sid = session != nullptr ? session->SessionID : -2;
  if (HasIndexes()) {
    IndexManager->DropAllIndexes(sid);
    page_manager_->CommitPages(sid);
  }
  if (force && !Cursors.empty()) return;
  Database->FreeTableData(this);
}

void TKRBMemoryTableData::EmptyRecords() {
  if (HasBlobs && RecordManager->GetRecordCount() > 0) {
    TKRBMemoryRecordManager& rm = Records();
    for (std::int32_t s = rm.MinSlot; s <= rm.MaxSlot; ++s)
      if (!rm.IsDeleted(s)) FreeBlobs(rm.Slot(s));
  }
  RecordManager->EmptyTable(-2);
  page_manager_->CommitPages(SystemSessionID);
}

void TKRBMemoryTableData::ReserveRecords(std::int64_t rows) {
  DataLock lock(*this);
  Records().ReserveRoom(rows);
}

void TKRBMemoryTableData::EmptyTable(TKRBLocalCursor* cursor, bool force) {
  DataLock lock(*this);
  if (!force && HasDeleteActions())
    RaiseEngineError("Cannot empty table '%s' - foreign key(s) with delete action referencing this table exists",
                     {TableName}, 11494);
  TKRBTableData::EmptyTable(cursor, force);
  EmptyRecords();
  page_manager_->CommitPages(cursor != nullptr ? cursor->GetSessionID() : SystemSessionID);
}

void TKRBMemoryTableData::RenameTable(TKRBLocalCursor& cursor, const std::string& new_name) {
  TKRBTableData* other = Database->FindTableByName(new_name);
  if (other != nullptr && other != this)
    RaiseEngineError("Cannot rename table '%s' to '%s' - table with such name already exists", {TableName, new_name},
                     11491);
  TKRBTableData::RenameTable(cursor, new_name);
  NewDefinitions();
}

void TKRBMemoryTableData::RenameField(TKRBLocalCursor& cursor, const std::string& old_name,
                                      const std::string& new_name) {
  DataLock lock(*this);
  for (TKRBLocalCursor* other : Cursors)
    if (other != &cursor)
      RaiseEngineError("Error - table '%s' is not opened in exclusive mode", {TableName}, 10804);
  NewDefinitions();
  TKRBTableData::RenameField(cursor, old_name, new_name);
  NewDefinitions();
}

void TKRBMemoryTableData::DropConstraint(TKRBLocalCursor& cursor, const std::string& name, bool keep_linked,
                                         bool force) {
  DataLock lock(*this);
  NewDefinitions();
  TKRBTableData::DropConstraint(cursor, name, keep_linked, force);
  NewDefinitions();
  page_manager_->CommitPages(cursor.GetSessionID());
}

void TKRBMemoryTableData::AddForeignKey(TKRBLocalCursor& cursor, const TKRBConstraintDefForeignKey& foreign_key) {
  NewDefinitions();
  TKRBTableData::AddForeignKey(cursor, foreign_key);
  NewDefinitions();
}

void TKRBMemoryTableData::RenameReferencedTable(TKRBLocalCursor& cursor, const std::string& old_name,
                                                const std::string& new_name) {
  NewDefinitions();
  TKRBTableData::RenameReferencedTable(cursor, old_name, new_name);
  NewDefinitions();
}

bool TKRBMemoryTableData::LinkedByForeignKey() const {
  if (ConstraintManager == nullptr) return false;
  const TKRBConstraintDefs& defs = ConstraintManager->ConstraintDefs;
  return defs.HasForeignKey || defs.HasAction;
}

[[gnu::hot]] void TKRBMemoryTableData::LockData(bool write) NO_THREAD_SAFETY_ANALYSIS {
  if (LinkedByForeignKey()) {
    // Only a memory database makes memory tables (CreateTableData).
    static_cast<TKRBMemoryDatabaseData*>(Database)->ForeignKeySync.Enter();
    PushHold(true);
    return;
  }
  TKRBTableData::LockData(write);
  PushHold(false);
}

[[gnu::hot]] void TKRBMemoryTableData::UnlockData() NO_THREAD_SAFETY_ANALYSIS {
  if (PopHold())
    static_cast<TKRBMemoryDatabaseData*>(Database)->ForeignKeySync.Leave();
  else
    TKRBTableData::UnlockData();
}

[[gnu::hot]] TKRBLinkedTablesAhead::TKRBLinkedTablesAhead(TKRBLocalCursor& cursor) {
  const TKRBTableData* table = cursor.Table();
  if (table == nullptr || !table->IsInMemory || table->IsTemporary) return;
  // (LinkedByForeignKey, in line: every write of a memory table passes here.)
  if (const TKRBBaseConstraintManager* m = table->ConstraintManager.get();
      m != nullptr && (m->ConstraintDefs.HasForeignKey || m->ConstraintDefs.HasAction))
    key_links_.emplace(cursor.Session);
  // Where no session holds any name, none of the linked tables is opened ahead (an open and a
  // close a table, for every write): a hold taken meanwhile refuses the write's own open under
  // the lock at once instead of keeping it waiting there. One write's scope stands for the
  // writes nested in it (its key actions).
  if (cursor.Session != nullptr && (cursor.Session->OpensWithoutHoldWait > 0 || table->Database->NoTableHeld())) {
    session_ = cursor.Session;
    ++session_->OpensWithoutHoldWait;
    return;
  }
  OpenLinkedAhead(cursor, *table);
}

// Apart from the constructor: every write of a memory table passes that one, and its code stays
// on the insert's path in the instruction cache only as long as it is short.
void TKRBLinkedTablesAhead::OpenLinkedAhead(TKRBLocalCursor& cursor, const TKRBTableData& table) {
  // The cursor's copy of the links: they change only under holds of both tables, which wait
  // for this cursor. A key action reaches on from a linked table to the tables linked to that
  // one (a cascade through several levels): all of them are opened, each with its own links.
  std::vector<std::string> seen{table.TableName};
  const auto unseen = [&seen](const TKRBLocalCursor& from, const std::string& own) {
    std::vector<std::string> names;
    for (std::string& name : TKRBTableData::LinkedTableNames(from.ConstraintDefs, own)) {
      if (std::any_of(seen.begin(), seen.end(), [&name](const std::string& s) { return SameName(s, name); }))
        continue;
      seen.push_back(name);
      names.push_back(std::move(name));
    }
    return names;
  };
  for (std::vector<std::string> names = unseen(cursor, table.TableName); !names.empty();) {
    const std::size_t first = cursors_.size();
    Open(cursor, names, true, false);
    names.clear();
    for (std::size_t i = first; i < cursors_.size(); ++i)
      for (std::string& name : unseen(*cursors_[i], cursors_[i]->TableName)) names.push_back(std::move(name));
  }
}

TKRBLinkedTablesAhead::TKRBLinkedTablesAhead(TKRBLocalCursor& cursor, ForChange) {
  // (Inside a transaction the change of a file's table is refused.)
  if (cursor.Temporary || cursor.Table() != nullptr || cursor.Session == nullptr ||
      (!cursor.InMemory && cursor.Session->InTransaction()))
    return;
  std::vector<std::string> names;
  if (cursor.InMemory) {
    // The change's hold of the table keeps its links as they are.
    TKRBDatabaseData* database = cursor.GetDatabase();
    TKRBTableData* table = database != nullptr ? database->FindTableByName(cursor.TableName) : nullptr;
    if (table == nullptr || table->ConstraintManager == nullptr) return;
    names = TKRBTableData::LinkedTableNames(table->ConstraintDefs(), table->TableName);
  } else {
    // The links as the table's definitions hold them; a table that cannot be read is left to the
    // change, which reports it.
    TKRBLocalCursor reader;
    reader.Session = cursor.Session;
    reader.TableName = cursor.TableName;
    try {
      reader.OpenTable(nullptr, nullptr, nullptr);
      names = TKRBTableData::LinkedTableNames(reader.ConstraintDefs, reader.TableName);
      reader.CloseTable();
    } catch (const rtl::Exception&) {
      return;
    }
  }
  HoldAhead(cursor, names);
}

TKRBLinkedTablesAhead::TKRBLinkedTablesAhead(TKRBLocalCursor& cursor, const std::vector<std::string>& names) {
  if (cursor.Temporary || cursor.Session == nullptr) return;
  HoldAhead(cursor, names);
}

void TKRBLinkedTablesAhead::HoldAhead(TKRBLocalCursor& cursor, const std::vector<std::string>& names) {
  if (cursor.InMemory) {
    // A refusal of one (another session's cursor kept longer than the wait) comes before the
    // change has taken any key out of the others; the change's own holds nest in these.
    for (const std::string& name : names)
      holds_.emplace_back(cursor.GetDatabase(), name, cursor.Session, TKRBHoldMode::Alone);
    return;
  }
  // Inside a transaction the linked tables are left to the change.
  if (cursor.Session->InTransaction()) return;
  for (const std::string& name : names)
    holds_.emplace_back(cursor.GetDatabase(), name, cursor.Session, TKRBHoldMode::AloneLater);
  Open(cursor, names, false, true);
}

void TKRBLinkedTablesAhead::Open(const TKRBLocalCursor& cursor, const std::vector<std::string>& names,
                                 bool in_memory, bool exclusive) {
  for (const std::string& name : names) {
    auto linked = std::make_unique<TKRBLocalCursor>();
    linked->Session = cursor.Session;
    linked->InMemory = in_memory;
    linked->Exclusive = exclusive;
    linked->TableName = name;
    try {
      linked->OpenTable(nullptr, nullptr, nullptr);
    } catch (const EKRBException& e) {
      if (e.NativeError() == 10800 || e.NativeError() == 10799) throw;
      continue;
    }
    cursors_.push_back(std::move(linked));
  }
}

[[gnu::hot]] TKRBLinkedTablesAhead::~TKRBLinkedTablesAhead() {
  if (session_ != nullptr) --session_->OpensWithoutHoldWait;
  if (!cursors_.empty()) CloseAhead();
}

void TKRBLinkedTablesAhead::CloseAhead() {
  // Closed in reverse; a close that fails leaves the table to the session's next look.
  while (!cursors_.empty()) {
    IgnoreCleanupFailure([this] { cursors_.back()->CloseTable(); });
    cursors_.pop_back();
  }
}

void TKRBMemoryTableData::OpenCursor(TKRBLocalCursor& cursor) {
  cursor.TableName = TableName;
  LockStructure();
  try {
    TKRBTableData::OpenCursor(cursor);
  } catch (...) {
    UnlockStructure();
    throw;
  }
  UnlockStructure();
}

void TKRBMemoryTableData::CloseCursor(TKRBLocalCursor& cursor) NO_THREAD_SAFETY_ANALYSIS {
  // The close clears the session's key paths in the indexes, which a writer opens and walks
  // under the data lock. The structure lock goes last: a change that sees the cursor gone under
  // it (TKRBDatabaseData::WaitForOtherSessions) may free the object at once.
  LockData(true);
  LockStructure();
  try {
    TKRBTableData::CloseCursor(cursor);
  } catch (...) {
    UnlockData();
    UnlockStructure();
    throw;
  }
  UnlockData();
  UnlockStructure();
}

void TKRBMemoryTableData::AddIndex(TKRBIndexDef& index_def, TKRBLocalCursor& cursor) {
  DataLock lock(*this);
  LockStructure();
  NewDefinitions();
  try {
    TKRBTableData::AddIndex(index_def, cursor);
    page_manager_->CommitPages(cursor.GetSessionID());
  } catch (...) {
    page_manager_->CommitPages(cursor.GetSessionID());
    NewDefinitions();
    UnlockStructure();
    throw;
  }
  NewDefinitions();
  UnlockStructure();
}

void TKRBMemoryTableData::DropIndex(std::int32_t index_id, TKRBLocalCursor* cursor) {
  DataLock lock(*this);
  LockStructure();
  NewDefinitions();
  try {
    TKRBTableData::DropIndex(index_id, cursor);
  } catch (...) {
    NewDefinitions();
    UnlockStructure();
    throw;
  }
  NewDefinitions();
  UnlockStructure();
}

bool TKRBMemoryTableData::LocateRecord(TKRBLocalCursor& cursor, TKRBExpression* expression, bool first_only,
                                       TKRBRecordBitmap* bitmap, TKRBRecordID* record_id, bool forward,
                                       bool from_edge, const TKRBScanSearchCondition* condition) {
  DataLock lock(*this);
  return TKRBTableData::LocateRecord(cursor, expression, first_only, bitmap, record_id, forward, from_edge, condition);
}

bool TKRBMemoryTableData::IsRecordValid(TKRBLocalCursor& cursor) {
  DataLock lock(*this);
  return TKRBTableData::IsRecordValid(cursor);
}

std::int32_t TKRBMemoryTableData::GetRecord(TKRBLocalCursor& cursor, std::int32_t mode) {
  // A step forward from the last record of the cursor's own built record set ends the set,
  // whatever the table holds now: the set is the cursor's, and no row is read.
  if (mode == grmNext && cursor.AtEndOfBuiltSet()) {
    cursor.Eof = true;
    return grrEOF;
  }
  // A post run of the cursor holds the lock already.
  if (cursor.InPostRunOf(*this)) return TKRBTableData::GetRecord(cursor, mode);
  DataLock lock(*this);
  return TKRBTableData::GetRecord(cursor, mode);
}

std::int32_t TKRBMemoryTableData::ReadNextRecords(TKRBLocalCursor& cursor, std::uint8_t* images, std::size_t stride,
                                                 std::int32_t count) {
  if (cursor.IsRestricted() || cursor.HasIndex()) return -1;
  void* const own = cursor.CurrentBuffer;
  std::int32_t read = 0;
  DataLock lock(*this);
  if (RecordManager != nullptr && IndexManager != nullptr && cursor.IndexID == -1 && images != nullptr &&
      cursor.RecordDataSize > 0) {
    // The rows one after another as TKRBTableData::GetRecord reads each (no index, no record
    // set), the navigation made once and carried from row to row.
    if (GetRecordCount() == 0) return 0;
    TKRBNavigationInfo nav = NavFromCursor(cursor, grmNext);
    if (!cursor.FieldsRead.empty()) nav.FieldsRead = cursor.FieldsRead.data();
    RecordManager->RepairRead = RepairRead;
    for (; read < count; ++read) {
      std::uint8_t* image = images + static_cast<std::size_t>(read) * stride;
      nav.Buffer = image;
      RecordManager->GetRecord(nav);
      cursor.RecordID = nav.RecordID;
      cursor.Bof = nav.Bof;
      cursor.Eof = nav.Eof;
      if (nav.Result != grrRead) break;
      cursor.MarkImage(image, nav.RecordID, kBookmarkCurrent);
    }
    return read;
  }
  try {
    for (; read < count; ++read) {
      cursor.CurrentBuffer = images + static_cast<std::size_t>(read) * stride;
      if (TKRBTableData::GetRecord(cursor, grmNext) != grrRead) break;
      cursor.MarkBuffer(kBookmarkCurrent);
    }
  } catch (...) {
    cursor.CurrentBuffer = own;
    throw;
  }
  cursor.CurrentBuffer = own;
  return read;
}

void TKRBMemoryTableData::CheckConstraints(TKRBLocalCursor& cursor, std::int32_t session_id, bool skip_foreign_keys,
                                           const TKRBRecordID& record_id, bool is_insert,
                                           const std::uint8_t* old_buffer, const std::uint8_t* new_buffer) {
  DataLock lock(*this);
  TKRBTableData::CheckConstraints(cursor, session_id, skip_foreign_keys, record_id, is_insert, old_buffer, new_buffer);
}

void TKRBMemoryTableData::ApplyDefaults(TKRBLocalCursor& cursor, std::uint8_t* buffer, bool with_autoinc) {
  DataLock lock(*this);
  TKRBTableData::ApplyDefaults(cursor, buffer, with_autoinc);
}

bool TKRBMemoryTableData::InsertRecord(TKRBLocalCursor& cursor) {
  DataLock lock(*this);
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10010);
  if (cursor.CurrentBuffer == nullptr) throw EKRBException("Nil pointer occured", 10018);
  // Another session may have taken the key since the cursor's check: look again under the lock.
  if (ConstraintManager)
    ConstraintManager->CheckKeyConstraints(cursor.GetSessionID(), cursor.RecordID, true, nullptr,
                                           static_cast<std::uint8_t*>(cursor.CurrentBuffer));
  return InsertCheckedRecord(cursor);
}

[[gnu::hot]] bool TKRBMemoryTableData::InsertCheckedRecord(TKRBLocalCursor& cursor) {
  // Under the caller's hold of the data lock (memory_engine.h).
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10010);
  if (cursor.CurrentBuffer == nullptr) throw EKRBException("Nil pointer occured", 10018);
  // The row takes over the BLOB values of the buffer; they are the buffer's again when it fails.
  MarkBlobsInBuffer(false, cursor);
  // The steps reach the table and the cursor through one pointer: a step that small is kept
  // inside its function object, so a row written allocates nothing for them.
  struct Write {
    TKRBMemoryTableData& table;
    TKRBLocalCursor& cursor;
    void Commit() { table.CommitPending(cursor.GetSessionID()); }
    void GiveBack() { table.MarkBlobsInBuffer(true, cursor); }
  } write{*this, cursor};
  Write* w = &write;
  return InsertRowAndKeys(cursor, true,
                          {[w] {
                             if (w->table.HasIndexes()) w->Commit();
                           },
                           [w] {
                             w->GiveBack();
                             w->Commit();
                           },
                           [w] { w->GiveBack(); }});
}

bool TKRBMemoryTableData::DeleteRecord(TKRBLocalCursor& cursor) {
  DataLock lock(*this);
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10013);
  const std::int32_t sid = cursor.GetSessionID();
  auto commit = [&] { page_manager_->CommitPages(sid); };
  return DeleteRowAndKeys(cursor, {[&] {
                                     if (HasIndexes()) commit();
                                   },
                                   commit,
                                   [&] {
                                     // The row stays: so do its keys.
                                     if (!HasIndexes()) return;
                                     IndexManager->InsertKeys(cursor);
                                     commit();
                                   }});
}

bool TKRBMemoryTableData::UpdateRecord(TKRBLocalCursor& cursor) { return WriteChangedRecord(cursor, true); }

bool TKRBMemoryTableData::UpdateCheckedRecord(TKRBLocalCursor& cursor) { return WriteChangedRecord(cursor, false); }

bool TKRBMemoryTableData::WriteChangedRecord(TKRBLocalCursor& cursor, bool check_keys) NO_THREAD_SAFETY_ANALYSIS {
  // A post run of the cursor holds the lock already.
  std::optional<DataLock> lock;
  if (!cursor.InPostRunOf(*this)) lock.emplace(*this);
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10014);
  if (cursor.CurrentBuffer == nullptr) throw EKRBException("Nil pointer occured", 10017);
  // As for an insert: the steps reach the table and the cursor through one pointer, so a row
  // written allocates nothing for them.
  struct Write {
    TKRBMemoryTableData& table;
    TKRBLocalCursor& cursor;
    void Commit() { table.CommitPending(cursor.GetSessionID()); }
    void Publish() {
      table.MarkBlobsInBuffer(false, cursor);
      if (table.HasIndexes()) Commit();
    }
    void Undo() {
      // The row keeps its old values: so do its keys. A key that cannot be put back is
      // reported, never left wrong.
      if (!table.HasIndexes() || cursor.OldBuffer == nullptr) return;
      std::swap(cursor.CurrentBuffer, cursor.OldBuffer);
      try {
        table.IndexManager->UpdateKeys(cursor);
      } catch (...) {
        std::swap(cursor.CurrentBuffer, cursor.OldBuffer);
        throw;
      }
      std::swap(cursor.CurrentBuffer, cursor.OldBuffer);
      Commit();
    }
  } write{*this, cursor};
  Write* w = &write;
  return UpdateRowAndKeys(cursor, {[w] { w->Publish(); }, [w] { w->Commit(); }, [w] { w->Undo(); }}, check_keys);
}

void TKRBMemoryTableData::CommitPending(std::int32_t session_id) {
  if (page_manager_->HasPagesToCommit(session_id)) page_manager_->CommitPages(session_id);
}

void TKRBMemoryTableData::DeleteRecords(TKRBLocalCursor& cursor) {
  DataLock lock(*this);
  if (!RecordManager) throw EKRBException("Nil pointer occured", 11312);
  const std::int32_t sid = cursor.GetSessionID();
  SnapshotRecordCount = GetRecordCount();
  const bool built = cursor.Bitmap() != nullptr && cursor.Bitmap()->IsBuilt();
  const std::int64_t count = built ? cursor.Bitmap()->GetCount() : SnapshotRecordCount;
  if (count > 0) {
    if (count > SnapshotRecordCount)
      RaiseEngineError("Invalid record count = %d. Limit is %d", {count, SnapshotRecordCount}, 11311);
    if (count < SnapshotRecordCount || HasDeleteActions()) {
      try {
        TKRBTableData::DeleteRecords(cursor);
      } catch (...) {
        if (HasIndexes()) page_manager_->CommitPages(sid);
        throw;
      }
    } else {
      EmptyRecords();
      EmptyAllIndexes(sid);
    }
    if (built) cursor.Bitmap()->SetBuilt(false);
  }
  if (HasIndexes()) page_manager_->CommitPages(sid);
  cursor.SetBOF();
}

void TKRBMemoryTableData::UpdateRecords(TKRBLocalCursor& cursor, const std::vector<std::string>& field_names,
                                        const std::vector<TKRBVariant*>& values, bool skip_foreign_keys) {
  DataLock lock(*this);
  if (!RecordManager) throw EKRBException("Nil pointer occured", 11450);
  try {
    TKRBTableData::UpdateRecords(cursor, field_names, values, skip_foreign_keys);
  } catch (...) {
    if (HasIndexes()) page_manager_->CommitPages(cursor.GetSessionID());
    throw;
  }
  if (HasIndexes()) page_manager_->CommitPages(cursor.GetSessionID());
}

void TKRBMemoryTableData::SetPhysicalRecNo(TKRBLocalCursor& cursor, std::int64_t rec_no) {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10074);
  const std::int32_t slot = Records().SlotOfRecNo(rec_no);
  if (slot >= 0) cursor.RecordID = TKRBRecordID{slot, 0};
}

std::int64_t TKRBMemoryTableData::GetPhysicalRecNo(TKRBLocalCursor& cursor) {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10033);
  return Records().RecNoOfSlot(cursor.RecordID.PageNo);
}

std::int64_t TKRBMemoryTableData::GetRecordCount() {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10009);
  return RecordManager->GetRecordCount();
}

std::int64_t TKRBMemoryTableData::GetLastAutoincValue(std::int32_t field_no, TKRBBaseSession* session) {
  DataLock lock(*this);
  if (field_no < 0 || field_no >= FieldDefs().GetCount()) RaiseEngineError("Field #%d not found", {field_no}, 30335);
  return SequenceManager->LastValue(session, FieldDefs().GetFieldDef(field_no)->SequenceID);
}

void TKRBMemoryTableData::SetAutoincValue(std::int32_t field_no, TKRBLocalCursor* /*cursor*/, std::int64_t value) {
  DataLock lock(*this);
  if (field_no < 0 || field_no >= FieldDefs().GetCount()) RaiseEngineError("Field #%d not found", {field_no}, 10575);
  SequenceManager->GetSequence(FieldDefs().GetFieldDef(field_no)->SequenceID)->CurrentValue = value;
}

std::int64_t TKRBMemoryTableData::LockedGetCursorRecordCount(TKRBLocalCursor& cursor) {
  DataLock lock(*this);
  return GetCursorRecordCount(cursor);
}

void TKRBMemoryTableData::LockedSetRecNo(TKRBLocalCursor& cursor, std::int64_t rec_no) {
  DataLock lock(*this);
  SetRecNo(cursor, rec_no);
}

std::int64_t TKRBMemoryTableData::LockedGetRecNo(TKRBLocalCursor& cursor) {
  DataLock lock(*this);
  return GetRecNo(cursor);
}

}  // namespace krb
