#include "engine/disk/disk_table.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/stream_utils.h"
#include "engine/foundation/temp_stream.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"
#include "engine/storage/transaction.h"

namespace krb {

namespace {

// Structure changes (table list, metadata, page maps and indexes of a create, drop, rename or
// empty) are committed with a flush: a power loss then leaves the table list and a table's
// structure either before or after the change. Per-write commits of rows outside a transaction
// are not synced: they stay atomic against a crash of the process, and a transaction committed
// with a flush is the way to make rows durable.

const char* ModeName(std::uint8_t type) {
  switch (type) {
    case ltIS: return "IS";
    case ltS: return "S";
    case ltIRW: return "IRW";
    case ltRW: return "RW";
    case ltX: return "X";
    default: return "?";
  }
}

using DataLock = TKRBTableDataLock;

class StructureLock {
 public:
  explicit StructureLock(TKRBTableData& t) : t_(t) { t_.LockStructure(); }
  ~StructureLock() { t_.UnlockStructure(); }
  StructureLock(const StructureLock&) = delete;
  StructureLock& operator=(const StructureLock&) = delete;

 private:
  TKRBTableData& t_;
};

// Marks the object as in use for the duration of an operation, so the database does not free it.
class BusyScope {
 public:
  explicit BusyScope(TKRBDiskTableData& t) : t_(t) { t_.SetBusy(true); }
  ~BusyScope() { t_.SetBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  TKRBDiskTableData& t_;
};

TKRBDiskFieldLayout::Kind StorageKindOf(const TKRBFieldDef& f) {
  if (IsBLOBBaseType(f.BaseType)) return TKRBDiskFieldLayout::Blob;
  if (f.BaseType == bftString) return TKRBDiskFieldLayout::String;
  if (f.BaseType == bftWideString) return TKRBDiskFieldLayout::WideString;
  return TKRBDiskFieldLayout::Fixed;
}

// A field definition whose slot starts at the given address: the BLOB helpers of the table core
// address slots through a buffer and a field.
TKRBFieldDef& SlotField() {
  thread_local TKRBFieldDef field;
  field.BufferOffset = 0;
  return field;
}

}  // namespace

// The read bracket of one operation: S and the file's current state unless the table is
// exclusive or a read is already open. An S lock not had in time, or not given back, raises
// the operation's own codes (by default those of BeginRead and EndRead).
class TKRBDiskTableScope {
 public:
  TKRBDiskTableScope(TKRBDiskTableData& t, std::int32_t session, int lock_code = 11699, int unlock_code = 11700)
      : t_(t), session_(session), unlock_code_(unlock_code) {
    if (!t_.exclusive_ && t_.ReadNesting == 0) {
      t_.BeginRead(session_, lock_code);
      opened_ = true;
    }
  }
  ~TKRBDiskTableScope() noexcept(false) {
    if (!opened_) return;
    if (std::uncaught_exceptions() > 0) {
      // The error on its way is the one to report; an S not given back stays the session's
      // until its locks are removed.
      IgnoreCleanupFailure([this] { t_.EndRead(session_, unlock_code_); });
    } else {
      t_.EndRead(session_, unlock_code_);
    }
  }
  TKRBDiskTableScope(const TKRBDiskTableScope&) = delete;
  TKRBDiskTableScope& operator=(const TKRBDiskTableScope&) = delete;

 private:
  TKRBDiskTableData& t_;
  std::int32_t session_;
  int unlock_code_;
  bool opened_ = false;
};

TKRBDiskTableData::TKRBDiskTableData(TKRBDiskDatabaseData* database) : TKRBTableData(database), disk_(database) {}

TKRBDiskTableData::~TKRBDiskTableData() {
  // Closing only frees what this object loaded; nothing of the file changes.
  if (loaded_) IgnoreCleanupFailure([this] { CloseStructures(); });
}

TKRBDiskPageManager& TKRBDiskTableData::Pm() {
  TKRBDiskPageManager* pm = disk_->DiskPageManager();
  if (pm == nullptr) throw EKRBException("Nil pointer occured", 10557);
  return *pm;
}

TKRBPageManager* TKRBDiskTableData::GetPageManager() { return &Pm(); }

TKRBDiskRecordManager& TKRBDiskTableData::Records() {
  return static_cast<TKRBDiskRecordManager&>(*RecordManager);
}

// ---- locks ------------------------------------------------------------------------------

bool TKRBDiskTableData::Lock(std::int32_t session, std::uint8_t type) {
  TKRBTableLocksManager* locks = disk_->LocksManager();
  if (locks == nullptr) throw EKRBException("Nil pointer occured", 10559);
  if (!locks->LockTable(entry_, TableName, nullptr, type, session)) return false;
  // Held exclusively, the table's pages are read without a refresh test from here on
  // (IsPageRefreshNeeded): a commit that died writing them before X was had is undone first.
  if (type == ltX) {
    try {
      Pm().CheckDeadCommit();
    } catch (...) {
      // The check's error is the one to report; an X that cannot be given back here stays the
      // session's until its locks are removed.
      IgnoreCleanupFailure([&] { locks->UnlockLockType(TableName, session, false, nullptr, type); });
      throw;
    }
  }
  return true;
}

bool TKRBDiskTableData::Unlock(std::int32_t session, std::uint8_t type) {
  // Other writers may come in once a lock that kept them out goes.
  if (type == ltS || type == ltRW || type == ltX) scope_validated_ = false;
  TKRBTableLocksManager* locks = disk_->LocksManager();
  if (locks == nullptr) throw EKRBException("Nil pointer occured", 10559);
  return locks->UnlockLockType(TableName, session, false, nullptr, type);
}

void TKRBDiskTableData::LockOrRaise(std::int32_t session, std::uint8_t type, int native_code) {
  if (!Lock(session, type))
    RaiseEngineError("Error - cannot lock table in '%s' mode, table name = '%s', SessionID = %d",
                     {ModeName(type), TableName, session}, native_code);
}

void TKRBDiskTableData::UnlockOrRaise(std::int32_t session, std::uint8_t type, int native_code) {
  if (!Unlock(session, type))
    RaiseEngineError("Error - cannot unlock table in '%s' mode, table name = '%s', SessionID = %d",
                     {ModeName(type), TableName, session}, native_code);
}

void TKRBDiskTableData::RaiseRecordLockError(std::int32_t session, const TKRBRecordID& id, int native_code) const {
  RaiseEngineError(
      "Error editing record - cannot lock record in '%s' mode. TableName = '%s', SessionID = %d, PageNo = %d, "
      "PageItemNo = %d",
      {"U", TableName, session, id.PageNo, static_cast<int>(id.ItemNo)}, native_code);
}

void TKRBDiskTableData::RaiseRecordUnlockError(std::int32_t session, const TKRBRecordID& id,
                                               int native_code) const {
  RaiseEngineError(
      "Error editing or deleting record - cannot unlock record in '%s' mode. TableName = '%s', SessionID = %d, "
      "PageNo = %d, PageItemNo = %d",
      {"U", TableName, session, id.PageNo, static_cast<int>(id.ItemNo)}, native_code);
}

// ---- lock guards ----

TKRBTableLockGuard::TKRBTableLockGuard(TKRBDiskTableData& table, std::int32_t session, std::uint8_t type,
                                       int lock_code)
    : table_(table), session_(session), type_(type), held_(false) {
  table_.LockOrRaise(session_, type_, lock_code);
  held_ = true;
}

void TKRBTableLockGuard::Release(int unlock_code) {
  if (!held_) return;
  held_ = false;
  table_.UnlockOrRaise(session_, type_, unlock_code);
}

TKRBTableLockGuard::~TKRBTableLockGuard() {
  if (!held_) return;
  // A scope left by an error: that error is the one to report. A lock that cannot be given
  // back stays the session's until its locks are removed (session end or database close).
  IgnoreCleanupFailure([this] { table_.Unlock(session_, type_); });
}

TKRBRecordLockGuard::TKRBRecordLockGuard(TKRBDiskTableData& table, std::int32_t session, const TKRBRecordID& id,
                                         int lock_code)
    : table_(table), session_(session), id_(id) {
  if (!table_.LockRecord(session_, id_)) table_.RaiseRecordLockError(session_, id_, lock_code);
}

void TKRBRecordLockGuard::Release(int unlock_code) {
  if (!held_) return;
  held_ = false;
  if (!table_.UnlockRecord(session_, id_)) table_.RaiseRecordUnlockError(session_, id_, unlock_code);
}

TKRBRecordLockGuard::~TKRBRecordLockGuard() {
  if (!held_) return;
  // As for a table lock: the error on its way is reported, the record lock stays the session's
  // until its locks are removed.
  IgnoreCleanupFailure([this] { table_.UnlockRecord(session_, id_); });
}

bool TKRBDiskTableData::IsEntryCurrent(int lock_code, int unlock_code) {
  TKRBTableListEntry listed;
  return ReadEntry(TableName, listed, lock_code, unlock_code) && listed.TableID() == entry_.TableID();
}

bool TKRBDiskTableData::LockRecord(std::int32_t session, const TKRBRecordID& id) {
  TKRBTableLocksManager* locks = disk_->LocksManager();
  if (locks == nullptr) throw EKRBException("Nil pointer occured", 10559);
  return locks->LockRecord(TableName, session, id);
}

bool TKRBDiskTableData::UnlockRecord(std::int32_t session, const TKRBRecordID& id) {
  TKRBTableLocksManager* locks = disk_->LocksManager();
  if (locks == nullptr) throw EKRBException("Nil pointer occured", 10559);
  return locks->UnlockRecord(TableName, session, id);
}

bool TKRBDiskTableData::ReadEntry(const std::string& name, TKRBTableListEntry& entry, int lock_code,
                                  int unlock_code) {
  TKRBTableListLock tables(*disk_, false, lock_code);
  disk_->TableList()->Load();
  const bool found = disk_->TableList()->FindEntry(name, entry);
  tables.Release(unlock_code);
  return found;
}

// ---- definitions ------------------------------------------------------------------------

std::int32_t TKRBDiskTableData::GetRecordDataSize() {
  if (!FieldManager || FieldDefs().GetCount() == 0)
    throw EKRBException("Error creating table - no fields were specified", 10515);
  const TKRBFieldDef* last = FieldDefs().GetFieldDef(FieldDefs().GetCount() - 1);
  return last->DiskOffset + last->DiskSize;
}

void TKRBDiskTableData::CreateRecordManager() {
  TKRBDiskRowLayout layout;
  const TKRBFieldDefs& defs = FieldDefs();
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
    const TKRBFieldDef* f = defs.GetFieldDef(i);
    layout.Fields.push_back({f->BufferOffset, f->DataSize, f->DiskOffset, f->DiskSize, StorageKindOf(*f), f->Name()});
  }
  layout.RowSize = GetRecordDataSize();
  RecordManager.reset();
  RecordManager = std::make_unique<TKRBDiskRecordManager>(
      Pm(), entry_.TableID(), TableName, [this](std::uint32_t stamp) { return IsPageRefreshNeeded(stamp); },
      entry_.PFSMapPage(), exclusive_, std::move(layout), GetRecordBufferSize(), search_tries_, this);
}

void TKRBDiskTableData::LoadMetadata(std::int32_t session) {
  TKRBMemoryStream stream;
  metadata_->LoadToStream(session, entry_.MetadataPage(), stream);
  stream.SetPosition(0);
  FieldManager->FormatVersion = Pm().FormatVersion();
  FieldManager->LoadFromStream(stream);
  FieldDefs().CalcOffsets();
  ConstraintManager->LoadFromStream(stream);
  HasBlobs = false;
  for (std::int32_t i = 0; i < FieldDefs().GetCount(); ++i)
    if (IsBLOBBaseType(FieldDefs().GetFieldDef(i)->BaseType)) HasBlobs = true;
}

void TKRBDiskTableData::SaveMetadataFile(std::int32_t session) {
  TKRBMemoryStream stream;
  FieldManager->SaveToStream(stream);
  ConstraintManager->SaveToStream(stream);
  stream.SetPosition(0);
  metadata_->SaveFromStream(session, entry_.MetadataPage(), stream);
}

void TKRBDiskTableData::LoadMostUpdated(std::int32_t session) {
  most_updated_->Load(session);
  TKRBInternalDBFile& file = most_updated_->File();
  const std::int32_t size = file.Size();
  if (size >= 0 && static_cast<std::size_t>(size) == most_updated_image_.size() && IndexManager &&
      std::equal(most_updated_image_.begin(), most_updated_image_.end(), file.Buffer()))
    return;  // nobody changed it since we last read or wrote it
  most_updated_image_.assign(file.Buffer(), file.Buffer() + std::max<std::int32_t>(size, 0));
  TKRBMemoryStream stream;
  if (size > 0) stream.Write(file.Buffer(), size);
  stream.SetPosition(0);
  LoadSequences(stream);
  TKRBIndexDefs defs;
  defs.LoadFromStream(stream);
  bool same = IndexManager && IndexManager->IndexDefs.GetCount() == defs.GetCount();
  for (std::int32_t i = 0; same && i < defs.GetCount(); ++i)
    same = IndexManager->IndexDefs.GetIndexDef(i)->ObjectID == defs.GetIndexDef(i)->ObjectID;
  if (same) {
    // Only the roots move between writers: an index whose root moved is opened again.
    for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
      TKRBIndexDef* mine = IndexManager->IndexDefs.GetIndexDef(i);
      if (mine->RootPage != defs.GetIndexDef(i)->RootPage) {
        mine->RootPage = defs.GetIndexDef(i)->RootPage;
        IndexManager->CloseIndex(mine->ObjectID);
      }
    }
    IndexManager->ClearKeyPathCaches(-1);
  } else {
    IndexManager = std::make_unique<TKRBBaseIndexManager>(this);
    IndexManager->SetIndexDefs(defs);
  }
}

void TKRBDiskTableData::SaveMostUpdated(std::int32_t session) {
  TKRBMemoryStream stream;
  SaveSequences(stream);
  IndexManager->SaveToStream(stream);
  const auto size = static_cast<std::int32_t>(stream.Size());
  if (static_cast<std::size_t>(size) == most_updated_image_.size() &&
      std::equal(most_updated_image_.begin(), most_updated_image_.end(), stream.Memory()))
    return;
  TKRBInternalDBFile& file = most_updated_->File();
  file.SetBufferSize(size);
  if (size > 0) std::memcpy(file.Buffer(), stream.Memory(), static_cast<std::size_t>(size));
  most_updated_->Save(session);
  most_updated_image_.assign(stream.Memory(), stream.Memory() + size);
}

void TKRBDiskTableData::OpenStructures(std::int32_t session) {
  loaded_ = true;
  ReadNesting = 0;
  // Loaded under IS only: the first locked scope checks it against the file.
  ForgetFreshness();
  try {
    metadata_ = std::make_unique<TKRBTableMetadataFile>(Pm());
    most_updated_ = std::make_unique<TKRBTableMostUpdatedFile>(
        Pm(), [this](std::uint32_t stamp) { return IsPageRefreshNeeded(stamp); });
    most_updated_image_.clear();
    ConstraintManager = std::make_unique<TKRBBaseConstraintManager>(this);
    SequenceManager = std::make_unique<TKRBBaseSequenceManager>(Database);
    FieldManager = std::make_unique<TKRBBaseFieldManager>(this, SequenceManager.get());
    IndexManager.reset();
    LoadMetadata(session);
    most_updated_->OpenMostUpdatedFile(entry_.MostUpdatedPage(), exclusive_);
    LoadMostUpdated(session);
    CreateRecordManager();
    Records().LoadMap(session);
    SnapshotRecordCount = RecordManager->GetRecordCount();
    Database->KeepObjectIDsAbove(LargestObjectID());
  } catch (...) {
    CloseStructures();
    throw;
  }
}

void TKRBDiskTableData::CloseStructures() {
  RecordBufferCache.reset();
  RecordManager.reset();
  IndexManager.reset();
  SequenceManager.reset();
  ConstraintManager.reset();
  FieldManager.reset();
  most_updated_.reset();
  metadata_.reset();
  most_updated_image_.clear();
  loaded_ = false;
  ForgetFreshness();
}

// ---- cursors ----------------------------------------------------------------------------

void TKRBDiskTableData::OpenCursor(TKRBLocalCursor& cursor) {
  BusyScope busy(*this);
  const std::int32_t sid = cursor.GetSessionID();
  if (sid < 0) RaiseEngineError("Error - invalid session ID = %d", {sid}, 10669);
  if (!loaded_) {
    TKRBTableListEntry entry;
    if (!ReadEntry(cursor.TableName, entry, 10796, 10798))
      RaiseEngineError("Table '%s' does not exist in the database file '%s'", {cursor.TableName, disk_->FileName()},
                       10797);
    entry_ = entry;
    exclusive_ = cursor.Exclusive;
    SetTableName(entry_.Name());
    search_tries_ = cursor.Session != nullptr ? cursor.Session->Options.RandomSearchRetryCount : 0;
  } else if (exclusive_ && std::none_of(Cursors.begin(), Cursors.end(),
                                        [sid](TKRBLocalCursor* c) { return c->GetSessionID() == sid; })) {
    // The engine's own cursors of the exclusive holder (the scan of an index build) are let in.
    RaiseEngineError("Error - table '%s' is already opened in exclusive mode", {TableName}, 10810);
  }
  // Held for as long as the cursor is open: CloseCursor gives it back.
  TKRBTableLockGuard open_lock(*this, sid, cursor.Exclusive ? ltX : ltIS, cursor.Exclusive ? 10799 : 10800);
  if (TKRBTransaction* tx = TransactionOf(cursor)) {
    tx->AddTable(TableName, cursor.Exclusive);
    BeginTransaction(sid);
  }
  {
    StructureLock structure(*this);
    if (!loaded_) OpenStructures(sid);
    try {
      TKRBTableData::OpenCursor(cursor);
    } catch (...) {
      if (Cursors.empty()) CloseStructures();
      throw;
    }
  }
  open_lock.Keep();
  cursor.TableName = TableName;
}

void TKRBDiskTableData::CloseCursor(TKRBLocalCursor& cursor) {
  // Once the last cursor is gone the object looks idle, and another thread opening a table frees
  // idle objects: the scope keeps this one alive until the close is done.
  BusyScope busy(*this);
  if (!loaded_ || std::find(Cursors.begin(), Cursors.end(), &cursor) == Cursors.end()) return;
  const std::int32_t sid = cursor.GetSessionID();
  // A cursor closed in the middle of an edit gives its record back.
  if (cursor.EditLocked) {
    cursor.EditLocked = false;
    // The close goes on whatever happens: a record lock not given back stays the session's
    // until its locks are removed.
    IgnoreCleanupFailure([&] { UnlockRecord(sid, cursor.RecordID); });
  }
  std::exception_ptr failure;
  {
    StructureLock structure(*this);
    try {
      TKRBTableData::CloseCursor(cursor);
    } catch (...) {
      failure = std::current_exception();
    }
    if (Cursors.empty()) CloseStructures();
  }
  if (sid < 0) RaiseEngineError("Error - invalid session ID = %d", {sid}, 10801);
  if (cursor.Exclusive) UnlockOrRaise(sid, ltX, 10802);
  else UnlockOrRaise(sid, ltIS, 10803);
  if (failure) std::rethrow_exception(failure);
  if (Cursors.empty() && ReadNesting > 0)
    RaiseEngineError("UnlockTable was not called - table is still locked for read (mode s). Number of locks = %d",
                     {ReadNesting}, 11246);
}

// ---- create, drop, empty, rename --------------------------------------------------------

void TKRBDiskTableData::DeleteInternalFiles(const TKRBTableListEntry& entry) {
  TKRBDiskPageManager& pm = Pm();
  // Each file goes on its own: a failure leaves pages that no entry names (free space lost,
  // never data) and must not keep the other files.
  auto step = [](const auto& f) { IgnoreCleanupFailure(f); };
  if (entry.MetadataPage() > 0)
    step([&] { TKRBTableMetadataFile(pm).DeleteMetadataFile(SystemSessionID, entry.MetadataPage()); });
  if (entry.MostUpdatedPage() > 0)
    step([&] {
      TKRBTableMostUpdatedFile(pm, nullptr).DeleteMostUpdatedFile(SystemSessionID, entry.MostUpdatedPage());
    });
  if (entry.PFSMapPage() > 0)
    step([&] { TKRBTablePFSMapFile(pm, nullptr).DeleteMapFile(SystemSessionID, entry.PFSMapPage()); });
  if (entry.LocksPage() > 0)
    step([&] {
      TKRBTableLocksFile locks(pm, disk_->LockParams());
      if (locks.OpenFile(entry.LocksPage())) locks.DeleteFile(SystemSessionID);
    });
}

void TKRBDiskTableData::CreateTable(TKRBLocalCursor& cursor, TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs,
                                    TKRBConstraintDefs& constraint_defs) {
  BusyScope busy(*this);
  DataLock data(*this);
  if (field_defs.GetCount() == 0) throw EKRBException("Error creating table - no fields were specified", 10025);
  ValidateFieldDefs(field_defs);
  ValidateIndexDefs(index_defs);
  ValidateConstraintDefs(constraint_defs);
  if (loaded_) RaiseEngineError("Error - table '%s' is in use", {TableName}, 10779);
  std::lock_guard<std::recursive_mutex> structure(disk_->StructureMutex());
  TKRBDiskPageManager& pm = Pm();
  const std::string name = cursor.TableName.substr(0, 255);
  SetTableName(name);

  // A table of that name is replaced; it is held with X so that nobody uses it meanwhile, and it
  // is only dropped once the new table stands.
  TKRBTableListEntry old_entry;
  const bool replacing = ReadEntry(name, old_entry, 11503, 11504);
  if (replacing) entry_ = old_entry;
  // The replaced table's X is given back when the create ends, as it always was without a
  // report: once its entry is replaced, nothing asks for that lock again.
  std::optional<TKRBTableLockGuard> old_lock;
  if (replacing) old_lock.emplace(*this, SystemSessionID, ltX, 10783);

  TKRBTableListEntry entry;
  entry.SetName(name);
  bool listed = false;
  try {
    // Opening a table reads the table list, which is locked exclusively below; the referenced
    // tables stay held until the new table and their links to it are committed.
    TKRBParentCursors parents = OpenForeignKeyParents(cursor, constraint_defs, name);
    TKRBTableListLock tables(*disk_, true, 10616);
    {
      // Another process may have created, replaced or dropped the table since it was looked up.
      disk_->TableList()->Load();
      TKRBTableListEntry listed_now;
      const bool exists_now = disk_->TableList()->FindEntry(name, listed_now);
      if (exists_now != replacing || (replacing && listed_now.TableID() != old_entry.TableID()))
        RaiseEngineError("Error - table '%s' is in use", {name}, 10779);
    }
    try {
      disk_->TableList()->Load();
      entry.SetTableID(disk_->TableList()->NextTableID());
      entry.SetMetadataPage(TKRBTableMetadataFile(pm).CreateMetadataFile(SystemSessionID, entry.TableID()));
      entry.SetMostUpdatedPage(
          TKRBTableMostUpdatedFile(pm, nullptr).CreateMostUpdatedFile(SystemSessionID, entry.TableID()));
      entry.SetPFSMapPage(TKRBTablePFSMapFile(pm, nullptr).CreateMapFile(entry.TableID()));
      const std::int32_t slots = cursor.Session != nullptr ? cursor.Session->Options.MaxSessionCount : 0;
      entry.SetLocksPage(TKRBTableLocksFile(pm, disk_->LockParams()).CreateFile(slots, entry.TableID()));
      entry.Bytes()[536] = 0;
      if (replacing) disk_->TableList()->DeleteEntry(name);
      disk_->TableList()->AddEntry(entry);
      listed = true;
      entry_ = entry;
      exclusive_ = true;
      loaded_ = true;
      metadata_ = std::make_unique<TKRBTableMetadataFile>(pm);
      most_updated_ = std::make_unique<TKRBTableMostUpdatedFile>(
          pm, [this](std::uint32_t stamp) { return IsPageRefreshNeeded(stamp); });
      CreateSequenceManager();
      SetFieldDefs(field_defs);
      FieldManager->SequenceManager = SequenceManager.get();
      CreateIndexManager(index_defs);
      SetConstraintDefs(constraint_defs);
      CreateAutoincSequences();
      CreateRecordManager();
      GetRecordBufferInfo(cursor);
      if (ConstraintDefs().HasForeignKey) CreateForeignKeys(cursor, parents);
      SaveMetadataFile(SystemSessionID);
      most_updated_->OpenMostUpdatedFile(entry_.MostUpdatedPage(), true);
      SaveMostUpdated(SystemSessionID);
      disk_->TableList()->Save();
      pm.CommitPages(SystemSessionID, true);
    } catch (...) {
      // Nothing of the new table stays behind, and a replaced table is listed again.
      // Each step is best effort: the create's error is the one reported. What a failed step
      // leaves are pages of the new table that no entry names (free space lost, never data),
      // or, when the list cannot be written back, the state of the last commit, in which the
      // new table was never listed.
      std::exception_ptr failure = std::current_exception();
      CloseStructures();
      IgnoreCleanupFailure([&] { pm.RollbackPages(SystemSessionID); });
      IgnoreCleanupFailure([&] {
        TKRBTableListFile& list = *disk_->TableList();
        list.Load();
        TKRBTableListEntry listed_entry;
        if (listed && list.FindEntry(name, listed_entry) && listed_entry.TableID() == entry.TableID())
          list.DeleteEntry(name);
        if (replacing && !list.TableExists(name)) list.AddEntry(old_entry);
        list.Save();
      });
      DeleteInternalFiles(entry);
      IgnoreCleanupFailure([&] { pm.CommitPages(SystemSessionID, true); });
      std::rethrow_exception(failure);
    }
    CloseStructures();
    tables.Release(10617);
  } catch (...) {
    old_lock.reset();
    entry_ = entry;
    throw;
  }
  old_lock.reset();
  if (replacing) {
    // The old table's storage goes now that its entry has been replaced. Its entry is gone
    // from the list, so storage a failure leaves behind is free space lost, never data.
    TKRBDiskTableData old(disk_);
    old.entry_ = old_entry;
    old.SetTableName(name);
    IgnoreCleanupFailure([&] { old.FreeStorage(); });
  }
  entry_ = entry;
  exclusive_ = false;
}

void TKRBDiskTableData::FreeStorage() {
  std::lock_guard<std::recursive_mutex> structure(disk_->StructureMutex());
  TKRBDiskPageManager& pm = Pm();
  exclusive_ = true;
  std::exception_ptr failure;
  try {
    OpenStructures(SystemSessionID);
    if (HasIndexes()) IndexManager->DropAllIndexes(SystemSessionID);
    RecordManager->EmptyTable(SystemSessionID);
    CloseStructures();
  } catch (...) {
    failure = std::current_exception();
    CloseStructures();
  }
  DeleteInternalFiles(entry_);
  pm.CommitPages(SystemSessionID, true);
  if (failure) std::rethrow_exception(failure);
}

void TKRBDiskTableData::DoDeleteTable(TKRBBaseSession* session, bool cascade) {
  TKRBDiskPageManager& pm = Pm();
  std::lock_guard<std::recursive_mutex> structure(disk_->StructureMutex());
  TKRBTableLockGuard drop_lock(*this, SystemSessionID, ltX, 10783);
  try {
    // Another process may have dropped or replaced the table since it was looked up.
    if (!IsEntryCurrent(10616, 10624))
      RaiseEngineError("Table '%s' does not exist in the database file '%s'", {TableName, disk_->FileName()}, 10780);
    exclusive_ = true;
    OpenStructures(SystemSessionID);
    try {
      TKRBTableData::DeleteTable(session, cascade, false);
    } catch (...) {
      CloseStructures();
      throw;
    }
    CloseStructures();
    pm.CommitPages(SystemSessionID, true);
    TKRBTableListLock tables(*disk_, true, 10785);
    disk_->TableList()->Load();
    disk_->TableList()->DeleteEntry(TableName);
    disk_->TableList()->Save();
    pm.CommitPages(SystemSessionID, true);
    tables.Release(10786);
  } catch (...) {
    exclusive_ = false;
    throw;
  }
  drop_lock.Release(10784);
  try {
    FreeStorage();
  } catch (...) {
    exclusive_ = false;
    throw;
  }
  exclusive_ = false;
}

void TKRBDiskTableData::DeleteTable(TKRBBaseSession* session, bool cascade, bool /*force*/) {
  BusyScope busy(*this);
  DataLock data(*this);
  if (loaded_) RaiseEngineError("Error - table '%s' is in use", {TableName}, 10782);
  std::lock_guard<std::recursive_mutex> structure(disk_->StructureMutex());
  TKRBTableListEntry entry;
  if (!ReadEntry(TableName, entry, 10616, 10624))
    RaiseEngineError("Table '%s' does not exist in the database file '%s'", {TableName, disk_->FileName()}, 10780);
  entry_ = entry;
  SetTableName(entry.Name());
  DoDeleteTable(session, cascade);
}

void TKRBDiskTableData::EmptyTable(TKRBLocalCursor* cursor, bool ignore_actions) {
  if (cursor == nullptr) throw EKRBException("Nil pointer occured", 11505);
  BusyScope busy(*this);
  DataLock data(*this);
  if (loaded_) RaiseEngineError("Error - table '%s' is in use", {TableName}, 10785);
  if (cursor->Session != nullptr && cursor->Session->InTransaction())
    throw EKRBException("Cannot perform this operation inside a transaction", 10836);
  OpenCursor(*cursor);
  const std::int32_t sid = cursor->GetSessionID();
  std::exception_ptr failure;
  try {
    if (!ignore_actions && HasDeleteActions())
      RaiseEngineError("Cannot empty table '%s' - foreign key(s) with delete action referencing this table exists",
                       {TableName}, 11493);
    // Readers and writers of other sessions are kept out while the rows go.
    TKRBTableLockGuard write(*this, sid, ltRW, 10533);
    try {
      Refresh(sid);
      RecordManager->EmptyTable(sid);
      EmptyAllIndexes(sid);
      Publish(sid, true);
    } catch (...) {
      Abort(sid);
      throw;
    }
    write.Release(10534);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    CloseCursor(*cursor);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

void TKRBDiskTableData::RenameTable(TKRBLocalCursor& cursor, const std::string& new_name) {
  BusyScope busy(*this);
  DataLock data(*this);
  if (loaded_) RaiseEngineError("Error - table '%s' is in use", {TableName}, 10789);
  std::lock_guard<std::recursive_mutex> structure(disk_->StructureMutex());
  const std::string old_name = TableName;
  TKRBDiskPageManager& pm = Pm();
  TKRBTableListEntry entry;
  {
    TKRBTableListLock tables(*disk_, false, 10790);
    disk_->TableList()->Load();
    const bool target_taken = disk_->TableList()->TableExists(new_name) && !SameName(new_name, old_name);
    const bool found = disk_->TableList()->FindEntry(old_name, entry);
    tables.Release(10794);
    if (target_taken)
      RaiseEngineError("Cannot rename table '%s' to '%s' - table with such name already exists", {old_name, new_name},
                       11490);
    if (!found)
      RaiseEngineError("Table '%s' does not exist in the database file '%s'", {old_name, disk_->FileName()}, 10791);
  }
  entry_ = entry;
  SetTableName(entry.Name());
  const std::string stored_old = TableName;
  // The lock item is keyed by the old name: the name is set back before the lock goes.
  TKRBTableLockGuard rename_lock(*this, SystemSessionID, ltX, 10792);
  exclusive_ = true;
  try {
    if (!IsEntryCurrent(10790, 10794))
      RaiseEngineError("Table '%s' does not exist in the database file '%s'", {old_name, disk_->FileName()}, 10791);
    OpenStructures(SystemSessionID);
    try {
      TKRBTableData::RenameTable(cursor, new_name);
      SaveMetadataFile(SystemSessionID);
    } catch (...) {
      CloseStructures();
      throw;
    }
    CloseStructures();
    TKRBTableListLock tables(*disk_, true, 11507);
    disk_->TableList()->Load();
    if (disk_->TableList()->TableExists(new_name) && !SameName(new_name, stored_old))
      RaiseEngineError("Cannot rename table '%s' to '%s' - table with such name already exists",
                       {old_name, new_name}, 11490);
    disk_->TableList()->RenameEntry(stored_old, new_name);
    disk_->TableList()->Save();
    pm.CommitPages(cursor.GetSessionID(), true);
    pm.CommitPages(SystemSessionID, true);
    tables.Release(11508);
  } catch (...) {
    // The rename's error is the one to report. Dropping the staged pages fails only when the
    // page cache's own bookkeeping is broken (a staged page still in use), which the debug
    // build's invariant checks catch.
    IgnoreCleanupFailure([&] { pm.RollbackPages(SystemSessionID); });
    SetTableName(stored_old);
    exclusive_ = false;
    throw;
  }
  SetTableName(stored_old);
  exclusive_ = false;
  rename_lock.Release(10793);
  SetTableName(new_name);
  entry_.SetName(new_name);
}

void TKRBDiskTableData::AddForeignKey(TKRBLocalCursor& cursor, const TKRBConstraintDefForeignKey& foreign_key) {
  DataLock data(*this);
  TKRBTableData::AddForeignKey(cursor, foreign_key);
  SaveMetadata(cursor.GetSessionID());
}

void TKRBDiskTableData::DropConstraint(TKRBLocalCursor& cursor, const std::string& name, bool keep_linked,
                                       bool force) {
  DataLock data(*this);
  TKRBTableData::DropConstraint(cursor, name, keep_linked, force);
  SaveMetadata(cursor.GetSessionID());
}

void TKRBDiskTableData::RenameReferencedTable(TKRBLocalCursor& cursor, const std::string& old_name,
                                              const std::string& new_name) {
  DataLock data(*this);
  TKRBTableData::RenameReferencedTable(cursor, old_name, new_name);
  if (loaded_) SaveMetadata(cursor.GetSessionID());
}

void TKRBDiskTableData::LoadFromStream(TKRBLocalCursor&, TKRBStream&) {
  throw EKRBException("Error - operation is not supported", 11668);
}

void TKRBDiskTableData::SaveToStream(TKRBStream&, std::uint8_t, std::uint8_t, std::int32_t, bool) {
  throw EKRBException("Error - operation is not supported", 11669);
}

void TKRBDiskTableData::SaveMetadata(std::int32_t session_id) {
  SaveMetadataFile(session_id);
  Pm().CommitPages(session_id, true);
}

template <typename Change>
void TKRBDiskTableData::ChangeIndexes(TKRBLocalCursor* cursor, int native_code, Change&& change) {
  DataLock data(*this);
  if (cursor == nullptr || !cursor->Exclusive)
    RaiseEngineError("Error - table '%s' is not opened in exclusive mode", {TableName}, native_code);
  const std::int32_t sid = cursor->GetSessionID();
  try {
    StructureLock structure(*this);
    change();
    // The index pages and the definitions that name them reach the file in one commit.
    SaveMostUpdated(sid);
    SaveMetadataFile(sid);
    Pm().CommitPages(sid, true);
  } catch (...) {
    Abort(sid);
    throw;
  }
}

void TKRBDiskTableData::RenameField(TKRBLocalCursor& cursor, const std::string& old_name,
                                    const std::string& new_name) {
  DataLock data(*this);
  if (!cursor.Exclusive) RaiseEngineError("Error - table '%s' is not opened in exclusive mode", {TableName}, 10804);
  const std::int32_t sid = cursor.GetSessionID();
  if (InTransaction(sid)) throw EKRBException("Cannot perform this operation inside a transaction", 10837);
  try {
    StructureLock structure(*this);
    TKRBTableData::RenameField(cursor, old_name, new_name);
    SaveMetadataFile(sid);
    Pm().CommitPages(sid, true);
  } catch (...) {
    Abort(sid);
    throw;
  }
}

void TKRBDiskTableData::AddIndex(TKRBIndexDef& index_def, TKRBLocalCursor& cursor) {
  ChangeIndexes(&cursor, 10609, [&] { TKRBTableData::AddIndex(index_def, cursor); });
}

void TKRBDiskTableData::DropIndex(std::int32_t index_id, TKRBLocalCursor* cursor) {
  ChangeIndexes(cursor, 10610, [&] { TKRBTableData::DropIndex(index_id, cursor); });
}

void TKRBDiskTableData::DropAllIndexes(TKRBLocalCursor* cursor) {
  ChangeIndexes(cursor, 10611, [&] {
    while (IndexManager && IndexManager->IndexDefs.GetCount() > 0)
      TKRBTableData::DropIndex(IndexManager->IndexDefs.GetItem(0)->ObjectID, cursor);
  });
}

// ---- shared state of writes -------------------------------------------------------------

void TKRBDiskTableData::Refresh(std::int32_t session) {
  if (exclusive_) return;
  const std::uint64_t local = disk_->LocalTableWrites(entry_.TableID());
  const bool in_transaction = InTransaction(session);
  const bool same = fresh_ && fresh_session_ == session && fresh_local_writes_ == local;
  // A transaction's session has held IRW (or X) on the table since it joined, so nobody else
  // can commit to it: a state checked against the file once in this transaction stays current.
  if (same && in_transaction && fresh_in_transaction_) {
    scope_validated_ = true;
    return;
  }
  // One look at the counter validates the page cache for the whole scope (page_manager.h). The
  // counter has 16 bits for commits: 65536 foreign commits between two looks would go unseen,
  // as they would for the cache. A commit to this table that died before the lock was had left
  // its journal: it is played back first, so that the scope's page reads need no look of their
  // own.
  Pm().CheckDeadCommit();
  const auto counter = static_cast<std::uint32_t>(Pm().GetChangeCounter());
  scope_validated_ = true;
  if (same && counter == fresh_counter_) {
    fresh_in_transaction_ = in_transaction;
    return;
  }
  fresh_ = false;
  Records().LoadMap(session);
  LoadMostUpdated(session);
  fresh_ = true;
  fresh_session_ = session;
  fresh_counter_ = counter;
  fresh_local_writes_ = local;
  fresh_in_transaction_ = in_transaction;
}

bool TKRBDiskTableData::InTransaction(std::int32_t session) const {
  for (const TKRBLocalCursor* c : Cursors)
    if (c->GetSessionID() == session) return c->Session != nullptr && c->Session->InTransaction();
  return false;
}

void TKRBDiskTableData::ForgetFreshness() {
  fresh_ = false;
  fresh_in_transaction_ = false;
  scope_validated_ = false;
}

void TKRBDiskTableData::MarkPublished(std::int32_t session, bool committed) {
  // Other objects of the table in this process see the count move and load again; this one
  // holds what it wrote, unless somebody else here wrote in between.
  const std::uint64_t local = disk_->NoteLocalTableWrite(entry_.TableID());
  if (fresh_ && fresh_session_ == session && local == fresh_local_writes_ + 1) {
    fresh_local_writes_ = local;
    // Still under the lock of the write: the counter after our own commit names our state.
    if (committed) fresh_counter_ = Pm().KnownChangeCounter();
  } else {
    fresh_ = false;
  }
}

void TKRBDiskTableData::Publish(std::int32_t session, bool flush) {
  Records().SaveMap(session);
  SaveMostUpdated(session);
  // Inside a transaction the pages stay the session's own until it commits.
  if (!tx_write_) Pm().CommitPages(session, flush);
  MarkPublished(session, !tx_write_);
}

void TKRBDiskTableData::Abort(std::int32_t session) noexcept {
  // Runs while the write's error is on its way. Dropping the pages fails only when the page
  // cache's own bookkeeping is broken; a re-read that fails leaves this object marked not
  // fresh, so the next write reads the maps again.
  if (!tx_write_) IgnoreCleanupFailure([&] { Pm().RollbackPages(session); });
  // What this object had cached of the dropped pages is read again from the committed state;
  // other objects of the table here may have seen those pages too.
  ForgetFreshness();
  IgnoreCleanupFailure([&] { disk_->NoteLocalTableWrite(entry_.TableID()); });
  IgnoreCleanupFailure([&] {
    most_updated_image_.clear();
    if (RecordManager) Records().LoadMap(session);
    if (most_updated_) LoadMostUpdated(session);
  });
}

TKRBTransaction* TKRBDiskTableData::TransactionOf(const TKRBLocalCursor& cursor) {
  auto* session = dynamic_cast<TKRBLocalSession*>(cursor.Session);
  return session != nullptr ? session->Transaction.get() : nullptr;
}

TKRBTableLockGuard TKRBDiskTableData::LockForWrite(TKRBLocalCursor& cursor, int native_code) {
  const std::int32_t sid = cursor.GetSessionID();
  if (TKRBTransaction* tx = TransactionOf(cursor)) {
    tx->LockTableForWrite(TableName);
    // Only one session's transaction writes a table at a time.
    SetActiveTransaction(sid);
    tx_write_ = true;
    return TKRBTableLockGuard::Adopt(*this, sid, ltRW, false);
  }
  LockOrRaise(sid, ltRW, native_code);
  tx_write_ = false;
  return TKRBTableLockGuard::Adopt(*this, sid, ltRW, true);
}

void TKRBDiskTableData::LockRecordForEdit(TKRBLocalCursor& cursor) {
  const std::int32_t sid = cursor.GetSessionID();
  if (TransactionOf(cursor) == nullptr) {
    // Refused while another session holds X, IRW or RW: its write or transaction comes first.
    LockOrRaise(sid, ltIRW, 10552);
    UnlockOrRaise(sid, ltIRW, 10554);
  }
  // Held until the edit is posted or cancelled (UpdateRecord, CancelEdit, CloseCursor).
  if (!LockRecord(sid, cursor.RecordID)) RaiseRecordLockError(sid, cursor.RecordID, 10583);
  cursor.EditLocked = true;
}

void TKRBDiskTableData::CancelEdit(TKRBLocalCursor& cursor, bool is_insert) {
  TKRBTableData::CancelEdit(cursor, is_insert);
  if (is_insert) return;
  const std::int32_t sid = cursor.GetSessionID();
  cursor.EditLocked = false;
  if (!UnlockRecord(sid, cursor.RecordID)) RaiseRecordUnlockError(sid, cursor.RecordID, 10581);
}

void TKRBDiskTableData::BeginTransaction(std::int32_t session_id) {
  // What this object knows was checked outside this transaction's locks: the first Refresh
  // inside it looks at the file's counter again.
  fresh_in_transaction_ = false;
  scope_validated_ = false;
  if (loaded_) disk_->TableTransactions().Join(entry_.TableID(), session_id);
}

void TKRBDiskTableData::CommitTransaction(std::int32_t session_id) {
  // The transaction's locks go: the maps must be checked against the file again.
  ForgetFreshness();
  disk_->TableTransactions().Leave(entry_.TableID(), session_id);
}

void TKRBDiskTableData::SetActiveTransaction(std::int32_t session_id) {
  disk_->TableTransactions().SetActive(entry_.TableID(), TableName, session_id);
}

void TKRBDiskTableData::RollbackTransaction(std::int32_t session_id) {
  ForgetFreshness();
  disk_->TableTransactions().Leave(entry_.TableID(), session_id);
  DataLock data(*this);
  if (!loaded_) return;
  disk_->NoteLocalTableWrite(entry_.TableID());
  most_updated_image_.clear();
  if (RecordManager) Records().LoadMap(session_id);
  if (most_updated_) LoadMostUpdated(session_id);
}

// ---- records ----------------------------------------------------------------------------

std::int32_t TKRBDiskTableData::BookmarkItemBits() {
  // The bit length of the records per page.
  const std::int32_t per_page = RecordManager ? Records().RecordsPerPage() : 1;
  for (std::int32_t b = 15; b >= 0; --b)
    if ((per_page >> b) & 1) return b + 1;
  return 0;
}

std::int64_t TKRBDiskTableData::RecordIDToBookmark(const TKRBRecordID& id) {
  const std::int32_t d = BookmarkItemBits();
  const std::int64_t mask = (std::int64_t{1} << d) - 1;
  return (static_cast<std::int64_t>(id.PageNo) << d) | (static_cast<std::int64_t>(id.ItemNo) & mask);
}

TKRBRecordID TKRBDiskTableData::BookmarkToRecordID(std::int64_t bookmark) {
  const std::int32_t d = BookmarkItemBits();
  const std::int64_t mask = (std::int64_t{1} << d) - 1;
  TKRBRecordID id;
  id.PageNo = static_cast<std::int32_t>(static_cast<std::uint64_t>(bookmark) >> d);
  id.ItemNo = static_cast<std::uint16_t>(bookmark & mask);
  return id;
}

int TKRBDiskTableData::CompareRecordIDs(const TKRBRecordID& a, const TKRBRecordID& b) {
  if (a.PageNo == b.PageNo && a.ItemNo == b.ItemNo) return 0;
  if (a.PageNo > b.PageNo || (a.PageNo == b.PageNo && a.ItemNo > b.ItemNo)) return 1;
  return -1;
}

void TKRBDiskTableData::BeginRead(std::int32_t session_id) { BeginRead(session_id, 11699); }

void TKRBDiskTableData::BeginRead(std::int32_t session_id, int lock_code) {
  if (!LockShared(session_id))
    RaiseEngineError("Error - cannot lock table in '%s' mode, table name = '%s', SessionID = %d",
                     {"S", TableName, session_id}, lock_code);
  try {
    LockReadState();
    try {
      if (ReadNesting == 0) {
        DataLock data(*this);
        Refresh(session_id);
        if (RecordManager) SnapshotRecordCount = RecordManager->GetRecordCount();
      }
      TKRBTableData::BeginRead(session_id);
    } catch (...) {
      UnlockReadState();
      throw;
    }
    UnlockReadState();
  } catch (...) {
    UnlockShared(session_id);
    throw;
  }
}

void TKRBDiskTableData::EndRead(std::int32_t session_id) { EndRead(session_id, 11700); }

void TKRBDiskTableData::EndRead(std::int32_t session_id, int unlock_code) {
  LockReadState();
  if (ReadNesting > 0) TKRBTableData::EndRead(session_id);
  UnlockReadState();
  if (!UnlockShared(session_id))
    RaiseEngineError("Error - cannot unlock table in '%s' mode, table name = '%s', SessionID = %d",
                     {"S", TableName, session_id}, unlock_code);
}

// Pages need a look at the change counter unless the table is exclusive or Refresh validated the
// cache under a lock that still keeps other writers out. Either way a look for a dead commit's
// journal was made after that lock was had (Lock for X, Refresh otherwise): the page manager
// skips its own look for pages read while this answers False.
bool TKRBDiskTableData::IsPageRefreshNeeded(std::uint32_t) { return !exclusive_ && !scope_validated_; }

bool TKRBDiskTableData::LocateRecord(TKRBLocalCursor& cursor, TKRBExpression* expression, bool first_only,
                                     TKRBRecordBitmap* bitmap, TKRBRecordID* record_id, bool forward,
                                     bool from_edge, const TKRBScanSearchCondition* condition) {
  TKRBDiskTableScope read(*this, cursor.GetSessionID());
  DataLock data(*this);
  return TKRBTableData::LocateRecord(cursor, expression, first_only, bitmap, record_id, forward, from_edge,
                                     condition);
}

bool TKRBDiskTableData::FindFirstByExpression(TKRBLocalCursor& cursor, TKRBExpression* expression, bool forward,
                                              bool from_edge) {
  TKRBDiskTableScope read(*this, cursor.GetSessionID());
  return TKRBTableData::FindFirstByExpression(cursor, expression, forward, from_edge);
}

bool TKRBDiskTableData::IsRecordValid(TKRBLocalCursor& cursor) {
  TKRBDiskTableScope read(*this, cursor.GetSessionID(), 11281, 11282);
  DataLock data(*this);
  return TKRBTableData::IsRecordValid(cursor);
}

std::int32_t TKRBDiskTableData::GetRecord(TKRBLocalCursor& cursor, std::int32_t mode) {
  TKRBDiskTableScope read(*this, cursor.GetSessionID());
  DataLock data(*this);
  RepairRead = cursor.Repair;
  if (RecordManager) RecordManager->RepairRead = cursor.Repair;
  try {
    const std::int32_t result = TKRBTableData::GetRecord(cursor, mode);
    RepairRead = false;
    if (RecordManager) RecordManager->RepairRead = false;
    return result;
  } catch (...) {
    RepairRead = false;
    if (RecordManager) RecordManager->RepairRead = false;
    throw;
  }
}

std::int64_t TKRBDiskTableData::GetCursorRecordCount(TKRBLocalCursor& cursor) {
  TKRBDiskTableScope read(*this, cursor.GetSessionID(), 10589, 10590);
  DataLock data(*this);
  return TKRBTableData::GetCursorRecordCount(cursor);
}

void TKRBDiskTableData::SetRecNo(TKRBLocalCursor& cursor, std::int64_t rec_no) {
  TKRBDiskTableScope read(*this, cursor.GetSessionID(), 10591, 10592);
  DataLock data(*this);
  TKRBTableData::SetRecNo(cursor, rec_no);
}

std::int64_t TKRBDiskTableData::GetRecNo(TKRBLocalCursor& cursor) {
  TKRBDiskTableScope read(*this, cursor.GetSessionID(), 10593, 10594);
  DataLock data(*this);
  return TKRBTableData::GetRecNo(cursor);
}

void TKRBDiskTableData::SetPhysicalRecNo(TKRBLocalCursor& cursor, std::int64_t rec_no) {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10566);
  TKRBDiskTableScope read(*this, cursor.GetSessionID());
  DataLock data(*this);
  TKRBRecordID id;
  Records().SetPhysicalRecNo(cursor.GetSessionID(), id, rec_no);
  if (id.PageNo == -1) RaiseEngineError("Error - cannot set RecNo = %d, TableName = '%s'", {rec_no, TableName}, 10580);
  cursor.RecordID = id;
}

std::int64_t TKRBDiskTableData::GetPhysicalRecNo(TKRBLocalCursor& cursor) {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10567);
  TKRBDiskTableScope read(*this, cursor.GetSessionID());
  DataLock data(*this);
  return Records().GetPhysicalRecNo(cursor.GetSessionID(), cursor.RecordID);
}

std::int64_t TKRBDiskTableData::GetRecordCount() {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10560);
  return RecordManager->GetRecordCount();
}

void TKRBDiskTableData::CheckConstraints(TKRBLocalCursor& cursor, std::int32_t session_id, bool skip_foreign_keys,
                                         const TKRBRecordID& record_id, bool is_insert,
                                         const std::uint8_t* old_buffer, const std::uint8_t* new_buffer) {
  if (!ConstraintManager || ConstraintManager->NoConstraints) return;
  TKRBDiskTableScope read(*this, session_id, 10832, 10833);
  DataLock data(*this);
  TKRBTableData::CheckConstraints(cursor, session_id, skip_foreign_keys, record_id, is_insert, old_buffer,
                                  new_buffer);
}

void TKRBDiskTableData::ApplyDefaults(TKRBLocalCursor& cursor, std::uint8_t* buffer, bool with_autoinc) {
  if (!SequenceManager || SequenceManager->Sequences.GetCount() == 0 || !with_autoinc) {
    TKRBTableData::ApplyDefaults(cursor, buffer, with_autoinc);
    return;
  }
  const std::int32_t sid = cursor.GetSessionID();
  TKRBTableLockGuard write = LockForWrite(cursor, 10550);
  {
    DataLock data(*this);
    try {
      Refresh(sid);
      TKRBTableData::ApplyDefaults(cursor, buffer, with_autoinc);
      SaveMostUpdated(sid);
      if (write.Held()) Pm().CommitPages(sid);
      MarkPublished(sid, write.Held());
    } catch (...) {
      Abort(sid);
      throw;
    }
  }
  write.Release(10551);
}

std::int64_t TKRBDiskTableData::GetLastAutoincValue(std::int32_t field_no, TKRBBaseSession* session) {
  if (field_no < 0 || field_no >= FieldDefs().GetCount()) RaiseEngineError("Field #%d not found", {field_no}, 10568);
  DataLock data(*this);
  return SequenceManager->LastValue(session, FieldDefs().GetFieldDef(field_no)->SequenceID);
}

void TKRBDiskTableData::SetAutoincValue(std::int32_t field_no, TKRBLocalCursor* cursor, std::int64_t value) {
  if (field_no < 0 || field_no >= FieldDefs().GetCount()) RaiseEngineError("Field #%d not found", {field_no}, 10584);
  // The cursor's session writes the sequence; the engine's own session has no slot in the
  // table's locks file.
  const std::int32_t sid = cursor != nullptr ? cursor->GetSessionID() : SystemSessionID;
  TKRBTableLockGuard write(*this, sid, ltRW, 10586);
  {
    std::lock_guard<std::recursive_mutex> structure(disk_->StructureMutex());
    DataLock data(*this);
    try {
      Refresh(sid);
      SequenceManager->GetSequence(FieldDefs().GetFieldDef(field_no)->SequenceID)->CurrentValue = value;
      SaveMostUpdated(sid);
      Pm().CommitPages(sid);
      MarkPublished(sid, true);
    } catch (...) {
      Abort(sid);
      throw;
    }
  }
  write.Release(10585);
}

template <typename Write>
bool TKRBDiskTableData::StagedWrite(std::int32_t session, Write&& write) {
  DataLock data(*this);
  bool done = false;
  try {
    Refresh(session);
    write(done);
    if (!done) Abort(session);
  } catch (...) {
    if (!done) Abort(session);
    throw;
  }
  return done;
}

template <typename Write>
bool TKRBDiskTableData::LockedWrite(TKRBLocalCursor& cursor, int lock_code, int unlock_code, Write&& write) {
  TKRBTableLockGuard lock = LockForWrite(cursor, lock_code);
  const bool done = StagedWrite(cursor.GetSessionID(), std::forward<Write>(write));
  lock.Release(unlock_code);
  return done;
}

bool TKRBDiskTableData::InsertRecord(TKRBLocalCursor& cursor) {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10531);
  if (cursor.CurrentBuffer == nullptr) throw EKRBException("Nil pointer occured", 10532);
  const std::int32_t sid = cursor.GetSessionID();
  auto* buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  return LockedWrite(cursor, 10533, 10534, [&](bool& done) {
    void* position = cursor.SavePosition();
    try {
      // Another session may have taken the key since the cursor's check: look again under RW.
      if (ConstraintManager) ConstraintManager->CheckKeyConstraints(sid, cursor.RecordID, true, nullptr, buffer);
      TKRBRecordID id;
      if (RecordManager->InsertRecord(buffer, id, sid)) {
        cursor.RecordID = id;
        if (HasIndexes()) {
          try {
            IndexManager->InsertKeys(cursor);
          } catch (...) {
            // Inside a transaction the pages cannot be dropped: the row is taken back instead.
            if (tx_write_) {
              TKRBRecordID back = id;
              RecordManager->DeleteRecord(back, sid);
            }
            throw;
          }
        }
        Publish(sid);
        done = true;
        cursor.Bof = cursor.Eof = false;
        if (cursor.Bitmap() != nullptr && cursor.Bitmap()->IsBuilt()) AfterInsertBitmap(cursor, position);
      }
    } catch (...) {
      if (!done) cursor.RestorePosition(position);
      cursor.FreePosition(position);
      throw;
    }
    cursor.FreePosition(position);
  });
}

bool TKRBDiskTableData::UpdateRecord(TKRBLocalCursor& cursor) {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10556);
  if (cursor.CurrentBuffer == nullptr) throw EKRBException("Nil pointer occured", 10557);
  const std::int32_t sid = cursor.GetSessionID();
  auto* buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  return LockedWrite(cursor, 10558, 10559, [&](bool& done) {
    if (ConstraintManager)
      ConstraintManager->CheckKeyConstraints(sid, cursor.RecordID, false,
                                             static_cast<const std::uint8_t*>(cursor.OldBuffer), buffer);
    if (ConstraintManager && HasUpdateActions() && cursor.OldBuffer != nullptr && PrimaryKeyChanged(cursor))
      ApplyForeignKeyActions(cursor, true);
    if (HasIndexes() && cursor.OldBuffer != nullptr) IndexManager->UpdateKeys(cursor);
    if (!RecordManager->UpdateRecord(buffer, cursor.RecordID, sid)) return;
    Publish(sid);
    done = true;
    if (cursor.Bitmap() != nullptr && cursor.Bitmap()->IsBuilt()) AfterUpdateBitmap(cursor);
    // The edit is posted: its record lock goes.
    if (cursor.EditLocked) {
      cursor.EditLocked = false;
      if (!UnlockRecord(sid, cursor.RecordID)) RaiseRecordUnlockError(sid, cursor.RecordID, 10582);
    }
  });
}

bool TKRBDiskTableData::DeleteRecord(TKRBLocalCursor& cursor) {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10560);
  const std::int32_t sid = cursor.GetSessionID();
  TKRBTableLockGuard write = LockForWrite(cursor, 10561);
  // Nobody may be editing the record that goes.
  TKRBRecordLockGuard record(*this, sid, cursor.RecordID, 10562);
  const bool done = StagedWrite(sid, [&](bool& written) {
    if (ConstraintManager && HasDeleteActions()) ApplyForeignKeyActions(cursor, false);
    TKRBRecordID neighbour;
    const bool has_neighbour = FindDeleteNeighbour(cursor, neighbour);
    const TKRBRecordID id = cursor.RecordID;
    if (HasIndexes()) {
      IndexManager->DeleteKeys(cursor);
    } else {
      TKRBNavigationInfo nav;
      nav.SessionID = sid;
      nav.Mode = grmCurrent;
      nav.RecordID = id;
      nav.Buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
      RecordManager->GetRecord(nav);
    }
    TKRBRecordID del = id;
    if (!RecordManager->DeleteRecord(del, sid)) return;
    Publish(sid);
    written = true;
    FreeBlobs(static_cast<std::uint8_t*>(cursor.CurrentBuffer));
    if (cursor.Bitmap() != nullptr && cursor.Bitmap()->IsBuilt() && cursor.Bitmap()->Contains(id))
      cursor.Bitmap()->Remove(id);
    if (GetRecordCount() > 0 && has_neighbour) {
      cursor.RecordID = neighbour;
      cursor.Bof = cursor.Eof = false;
    } else {
      cursor.SetBOF();
    }
  });
  record.Release(10563);
  write.Release(10564);
  return done;
}

void TKRBDiskTableData::DeleteRecords(TKRBLocalCursor& cursor) {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 11312);
  const std::int32_t sid = cursor.GetSessionID();
  TKRBTableLockGuard write = LockForWrite(cursor, 11313);
  {
    TKRBDiskTableScope read(*this, sid);
    DataLock data(*this);
    SnapshotRecordCount = GetRecordCount();
    const bool built = cursor.Bitmap() != nullptr && cursor.Bitmap()->IsBuilt();
    const std::int64_t count = built ? cursor.Bitmap()->GetCount() : SnapshotRecordCount;
    if (count > SnapshotRecordCount)
      RaiseEngineError("Invalid record count = %d. Limit is %d", {count, SnapshotRecordCount}, 11311);
    if (count > 0) {
      if (count < SnapshotRecordCount || HasDeleteActions() || HasBlobs) {
        TKRBTableData::DeleteRecords(cursor);
      } else {
        try {
          RecordManager->EmptyTable(sid);
          EmptyAllIndexes(sid);
          Publish(sid);
        } catch (...) {
          Abort(sid);
          throw;
        }
      }
      if (built) cursor.Bitmap()->SetBuilt(false);
    }
    cursor.SetBOF();
  }
  write.Release(11314);
}

void TKRBDiskTableData::UpdateRecords(TKRBLocalCursor& cursor, const std::vector<std::string>& field_names,
                                      const std::vector<TKRBVariant*>& values, bool skip_foreign_keys) {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 11451);
  const std::int32_t sid = cursor.GetSessionID();
  TKRBTableLockGuard write = LockForWrite(cursor, 11452);
  {
    TKRBDiskTableScope read(*this, sid);
    DataLock data(*this);
    TKRBTableData::UpdateRecords(cursor, field_names, values, skip_foreign_keys);
  }
  write.Release(11453);
}

// ---- BLOBs ------------------------------------------------------------------------------

TKRBLocalBLOBStream* TKRBDiskTableData::OpenBlob(TKRBLocalCursor& cursor, bool new_value, bool read_existing,
                                                 std::int32_t field_no) {
  auto* buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  const TKRBFieldDef* f = FieldDefs().GetFieldDef(field_no);
  if (!read_existing || buffer == nullptr || GetBufferBit(field_no, buffer) || IsBlobInMemory(buffer, *f))
    return TKRBTableData::OpenBlob(cursor, new_value, read_existing, field_no);
  if (f->BlobBlockSize == 0) throw EKRBException("Stream block size = 0 is not allowed", 10628);
  const std::int32_t sid = cursor.GetSessionID();
  TKRBDataItemHeader header;
  std::vector<std::uint8_t> value;
  {
    TKRBDiskTableScope read(*this, sid, 10629, 10630);
    DataLock data(*this);
    TKRBRecordID id;
    std::memcpy(&id.PageNo, buffer + f->BufferOffset, 4);
    std::memcpy(&id.ItemNo, buffer + f->BufferOffset + 4, 2);
    Records().ReadDataItem(sid, id, header, value);
  }
  TKRBBLOBDescriptor descriptor;
  descriptor.BlockSize = f->BlobBlockSize;
  descriptor.Algorithm = static_cast<TCompressionAlgorithm>(f->BlobCompressionAlgorithm);
  descriptor.Mode = f->BlobCompressionLevel;
  descriptor.BlockCount = header.Tag;
  descriptor.Size = header.Size;
  auto base = std::make_unique<TKRBTemporaryStream>();
  if (!value.empty()) WriteStreamBuffer(value.data(), static_cast<std::int64_t>(value.size()), *base, 10117);
  base->SetPosition(0);
  return new TKRBLocalBLOBStream(std::move(base), descriptor, false, field_no, 2, &cursor);
}

void TKRBDiskTableData::FreeBlob(std::uint8_t* buffer, std::int32_t field_no) {
  if (!HasBlobs || GetBufferBit(field_no, buffer)) return;
  const TKRBFieldDef* f = FieldDefs().GetFieldDef(field_no);
  if (IsBlobInMemory(buffer, *f)) {
    std::uint8_t* block = GetBlobBlock(buffer, *f);
    if (block == nullptr) throw EKRBException("Nil pointer occured", 10118);
    ReleaseBlobBlock(buffer, *f);
    MemoryManager().FreeAndNil(block);
  }
  SetBufferBit(true, field_no, buffer);
}

const std::uint8_t* TKRBDiskTableData::GetBlock(const std::uint8_t* slot, std::int64_t& size) {
  const std::uint8_t* block = GetBlobBlock(slot, SlotField());
  size = block != nullptr ? MemoryManager().GetBlockSize(block) : 0;
  return block;
}

void TKRBDiskTableData::ReleaseBlock(std::uint8_t* slot) {
  std::uint8_t* block = GetBlobBlock(slot, SlotField());
  ReleaseBlobBlock(slot, SlotField());
  if (block != nullptr) MemoryManager().FreeAndNil(block);
}

// ---- the database's table objects ------------------------------------------------------

TKRBTableData* TKRBDiskDatabaseData::CreateTableData(TKRBLocalCursor& cursor) {
  // Objects that no cursor or operation uses any more are freed on the way.
  std::vector<TKRBTableData*> idle;
  {
    TKRBLockGuard guard(ThreadSync, true);
    for (TKRBTableData* t : Tables) {
      auto* d = dynamic_cast<TKRBDiskTableData*>(t);
      if (d != nullptr && d->IsIdle()) idle.push_back(t);
    }
    for (TKRBTableData* t : idle) {
      Tables.erase(std::remove(Tables.begin(), Tables.end(), t), Tables.end());
      t->DetachedFromList = true;
    }
  }
  for (TKRBTableData* t : idle) delete t;
  auto* table = new TKRBDiskTableData(this);
  table->SetTableName(cursor.TableName);
  AddTableData(table);
  return table;
}

TKRBTableData* TKRBDiskDatabaseData::FindTableData(const TKRBLocalCursor& cursor) {
  return CreateTableData(const_cast<TKRBLocalCursor&>(cursor));
}

}  // namespace krb
