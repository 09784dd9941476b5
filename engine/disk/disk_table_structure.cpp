// TKRBDiskTableData: create, drop, empty and rename a table, and the changes of its definitions
// (fields, constraints, indexes).
//
// Structure changes (table list, metadata, page maps and indexes of a create, drop, rename or
// empty) are committed with a flush: a power loss then leaves the table list and a table's
// structure either before or after the change. Per-write commits of rows outside a transaction
// are not synced: they stay atomic against a crash of the process, and a transaction committed
// with a flush is the way to make rows durable.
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
#include "engine/foundation/wait_cancel.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"
#include "engine/storage/transaction.h"
#include "engine/disk/disk_table_internal.h"

namespace krb {

using namespace disk_table_detail;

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
  DropParked();
  if (loaded_) RaiseEngineError("Error - table '%s' is in use", {TableName}, 10779);
  const std::string name = cursor.TableName.substr(0, 255);
  SetTableName(name);
  TKRBTableListEntry entry;
  entry.SetName(name);
  // The referenced tables are opened exclusively before the structure mutex (the opens may wait
  // for other sessions' cursors) and the table list's lock (an open reads the list); they stay
  // held until the new table and their links to it are committed.
  TKRBParentCursors parents;
  try {
    parents = OpenForeignKeyParents(cursor, constraint_defs, name);
  } catch (...) {
    entry_ = entry;
    throw;
  }
  rtl::CriticalSectionGuard structure(disk_->StructureMutex());
  TKRBDiskPageManager& pm = Pm();
  bool listed = false;
  try {
    TKRBTableListLock tables(*disk_, true, 10616);
    // A table of that name is never replaced, also not one that another process made since the
    // caller looked.
    disk_->TableList()->Load();
    if (disk_->TableList()->TableExists(name))
      RaiseEngineError("Cannot create table. Table '%s' already exists", {name}, 30394);
    try {
      entry.SetTableID(disk_->TableList()->NextTableID());
      entry.SetMetadataPage(TKRBTableMetadataFile(pm).CreateMetadataFile(SystemSessionID, entry.TableID()));
      entry.SetMostUpdatedPage(
          TKRBTableMostUpdatedFile(pm, nullptr).CreateMostUpdatedFile(SystemSessionID, entry.TableID()));
      entry.SetPFSMapPage(TKRBTablePFSMapFile(pm, nullptr).CreateMapFile(entry.TableID()));
      const std::int32_t slots = cursor.Session != nullptr ? cursor.Session->Options.MaxSessionCount : 0;
      entry.SetLocksPage(TKRBTableLocksFile(pm, disk_->LockParams()).CreateFile(slots, entry.TableID()));
      entry.Bytes()[536] = 0;
      disk_->TableList()->AddEntry(entry);
      listed = true;
      entry_ = entry;
      exclusive_ = true;
      loaded_ = true;
      metadata_ = std::make_unique<TKRBTableMetadataFile>(pm);
      most_updated_ = std::make_unique<TKRBTableMostUpdatedFile>(
          pm, [this](std::uint32_t stamp) { return IsPageRefreshNeeded(stamp); });
      SetUpNewTable(field_defs, index_defs, constraint_defs);
      GetRecordBufferInfo(cursor);
      // The referenced tables' links to the new table reach the file in the create's own commit:
      // a failure or a crash before it leaves no link to a table that does not exist.
      if (ConstraintDefs().HasForeignKey) {
        CreateForeignKeys(cursor, parents, false);
        for (auto& p : parents) {
          auto* parent = dynamic_cast<TKRBDiskTableData*>(p->Table());
          if (parent == nullptr) RaiseEngineError("Nil pointer occured", {}, 10028);
          parent->SaveMetadataFile(SystemSessionID);
        }
      }
      SaveMetadataFile(SystemSessionID);
      most_updated_->OpenMostUpdatedFile(entry_.MostUpdatedPage(), true);
      SaveMostUpdated(SystemSessionID);
      disk_->TableList()->Save();
      pm.CommitPages(SystemSessionID, true);
    } catch (...) {
      // Nothing of the new table stays behind. Each step is best effort: the create's error is
      // the one reported. What a failed step leaves are pages of the new table that no entry
      // names (free space lost, never data), or, when the list cannot be written back, the state
      // of the last commit, in which the new table was never listed.
      std::exception_ptr failure = std::current_exception();
      CloseStructures();
      IgnoreCleanupFailure([&] { pm.RollbackPages(SystemSessionID); });
      // The referenced tables' definitions in memory lose the links the rollback took from the file.
      IgnoreCleanupFailure([&] { ForgetForeignKeyLinks(parents, entry.TableID()); });
      TKRBTableListFile& list = *disk_->TableList();
      IgnoreCleanupFailure([&] {
        list.Load();
        TKRBTableListEntry listed_entry;
        if (listed && list.FindEntry(name, listed_entry) && listed_entry.TableID() == entry.TableID())
          list.DeleteEntry(name);
        list.Save();
      });
      DeleteInternalFiles(entry);
      IgnoreCleanupFailure([&] { pm.CommitPages(SystemSessionID, true); });
      std::rethrow_exception(failure);
    }
    CloseStructures();
    tables.Release(10617);
  } catch (...) {
    entry_ = entry;
    throw;
  }
  entry_ = entry;
  exclusive_ = false;
}

void TKRBDiskTableData::FreeStorage() {
  rtl::CriticalSectionGuard structure(disk_->StructureMutex());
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

template <typename TryLock, typename Change>
void TKRBDiskTableData::UnderStructureX(TKRBBaseSession* session, const std::string& name, int lock_code,
                                        OwnCursorRefusal own, TryLock&& try_lock, Change&& change) {
  const TKRBRetryParams params = disk_->LockParams();
  const std::int64_t total = static_cast<std::int64_t>(std::max(params.RetryCount, 0)) * std::max(params.Delay, 0);
  const std::uint32_t wait = static_cast<std::uint32_t>(std::min<std::int64_t>(total, 0xFFFFFFFFLL));
  const std::uint32_t start = rtl::GetTickCount();
  GateWait gate_wait(*disk_, session, name);
  for (;;) {
    {
      rtl::CriticalSectionGuard structure(disk_->StructureMutex());
      if (try_lock()) {
        gate_wait.Done();
        change();
        return;
      }
    }
    if (own.Code != 0 && session != nullptr && disk_->OpenInSession(name, session))
      RaiseEngineError("Cannot %s table '%s'. Table is open by another dataset", {own.Verb, name}, own.Code);
    if (gate_wait.CursorsGiveWay())
      RaiseTableLockError("X", name, session != nullptr ? session->SessionID : SystemSessionID, 10799);
    if (TickDifference(rtl::GetTickCount(), start) >= wait || WaitCancelled())
      RaiseEngineError("Error - cannot lock table in '%s' mode, table name = '%s', SessionID = %d",
                       {ModeName(ltX), name, SystemSessionID}, lock_code);
    rtl::Sleep(static_cast<std::uint32_t>(std::max(params.Delay, 1)));
  }
}

void TKRBDiskTableData::DoDeleteTable(TKRBBaseSession* session, bool cascade) {
  UnderStructureX(session, TableName, 10783, {"delete", 20017}, [&] { return Lock(SystemSessionID, ltX, false); }, [&] {
    TKRBTableLockGuard drop_lock(*this, SystemSessionID, ltX, TKRBTableLockGuard::Taken{});
    DeleteUnderX(session, cascade, drop_lock);
  });
}

void TKRBDiskTableData::DeleteUnderX(TKRBBaseSession* session, bool cascade, TKRBTableLockGuard& drop_lock) {
  TKRBDiskPageManager& pm = Pm();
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
  DropParked();
  if (loaded_) RaiseEngineError("Error - table '%s' is in use", {TableName}, 10782);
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
  DropParked();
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
  DropParked();
  if (loaded_) RaiseEngineError("Error - table '%s' is in use", {TableName}, 10789);
  const std::string old_name = TableName;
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
  // The lock item is keyed by the name the lock was taken under: that name is set while the lock
  // is taken and given back. A restructure holds its table and its copy with X for its session
  // from its start to its end, through items named as the tables were when it took them
  // (RestructureTable): the rename works under that X.
  TKRBTableLocksManager* locks = disk_->LocksManager();
  const std::int32_t sid = cursor.GetSessionID();
  std::string lock_name = sid >= 0 && locks != nullptr ? locks->ExclusiveHolding(entry.LocksPage(), stored_old, sid)
                                                       : std::string();
  const bool held = !lock_name.empty();
  if (!held) lock_name = stored_old;
  const std::int32_t lock_session = held ? sid : SystemSessionID;
  auto try_lock = [&] {
    SetTableName(lock_name);
    bool locked = false;
    try {
      locked = Lock(lock_session, ltX, false);
    } catch (...) {
      SetTableName(stored_old);
      throw;
    }
    SetTableName(stored_old);
    return locked;
  };
  UnderStructureX(cursor.Session, stored_old, 10792, {"rename", held ? 0 : 10150}, try_lock,
                  [&] { RenameUnderX(cursor, old_name, new_name, lock_name, lock_session); });
}

void TKRBDiskTableData::RenameUnderX(TKRBLocalCursor& cursor, const std::string& old_name,
                                     const std::string& new_name, const std::string& lock_name,
                                     std::int32_t lock_session) {
  TKRBDiskPageManager& pm = Pm();
  const std::string stored_old = TableName;
  std::optional<TKRBTableLockGuard> rename_lock;
  rename_lock.emplace(*this, lock_session, ltX, TKRBTableLockGuard::Taken{});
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
    SetTableName(lock_name);
    exclusive_ = false;
    rename_lock.reset();
    SetTableName(stored_old);
    throw;
  }
  SetTableName(lock_name);
  exclusive_ = false;
  rename_lock->Release(10793);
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

void TKRBDiskTableData::SaveToStream(TKRBLocalCursor&, TKRBStream&, std::uint8_t, std::uint8_t, std::int32_t, bool) {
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

}  // namespace krb
