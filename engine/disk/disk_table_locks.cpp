// TKRBDiskTableData: table locks, record edit locks, the lock guards, the read bracket and the
// table-list entry.
#include "engine/disk/disk_table.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <typeinfo>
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
#include "engine/disk/disk_table_internal.h"

namespace krb {

using namespace disk_table_detail;

// ---- locks ------------------------------------------------------------------------------

bool TKRBDiskTableData::Lock(std::int32_t session, std::uint8_t type, bool wait) {
  TKRBTableLocksManager* locks = disk_->LocksManager();
  if (locks == nullptr) throw EKRBException("Nil pointer occured", 10559);
  if (!locks->LockTable(entry_, TableName, nullptr, type, session, entry_current_, wait)) return false;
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
  // FindEntry loads the list when the file's table-list counter moved.
  const bool found = disk_->TableList()->FindEntry(name, entry);
  tables.Release(unlock_code);
  return found;
}

TKRBTransaction* TKRBDiskTableData::TransactionOf(const TKRBLocalCursor& cursor) {
  // Asked several times by every open, read and write: the class has no subclasses, so its type
  // is told by a compare.
  TKRBBaseSession* base = cursor.Session;
  if (base == nullptr || typeid(*base) != typeid(TKRBLocalSession)) return nullptr;
  return static_cast<TKRBLocalSession*>(base)->Transaction.get();
}

TKRBTableLockGuard TKRBDiskTableData::LockForWrite(TKRBLocalCursor& cursor, int native_code) {
  const std::int32_t sid = cursor.GetSessionID();
  if (TKRBTransaction* tx = TransactionOf(cursor)) {
    // Only one session's transaction writes a table at a time. A transaction that took IRW on
    // the table and became its active one holds both until it ends (its locks go and the table
    // is left only at its commit or rollback), so its further writes of the table need not ask
    // again.
    const std::uint64_t serial = tx->Serial();
    const std::int32_t table_id = entry_.TableID();
    if (active_serial_.load(std::memory_order_relaxed) != serial ||
        active_table_.load(std::memory_order_relaxed) != table_id) {
      tx->LockTableForWrite(TableName);
      SetActiveTransaction(sid);
      active_table_.store(table_id, std::memory_order_relaxed);
      active_serial_.store(serial, std::memory_order_relaxed);
    }
    SetTransactionWrite(true);
    return TKRBTableLockGuard::Adopt(*this, sid, ltRW, false);
  }
  LockOrRaise(sid, ltRW, native_code);
  SetTransactionWrite(false);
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

void TKRBDiskTableData::BeginRead(std::int32_t session_id) { BeginRead(session_id, 11699); }

TKRBLocalCursor* TKRBDiskTableData::SharedOpenCursor(std::int32_t session_id, bool with_reads) const {
  for (TKRBLocalCursor* c : Cursors)
    if (c->SharedOpen && c->GetSessionID() == session_id && (!with_reads || c->SharedOpenReads > 0)) return c;
  return nullptr;
}

void TKRBDiskTableData::BeginRead(std::int32_t session_id, int lock_code) {
  // A cursor of the session that holds S since its open (one opened for one read) holds it for
  // the bracket too: the open's S stays until that cursor closes, which hands it on to the
  // brackets still running (CloseCursor).
  TKRBLocalCursor* open = SharedOpenCursor(session_id, false);
  if (open == nullptr && !LockShared(session_id))
    RaiseEngineError("Error - cannot lock table in '%s' mode, table name = '%s', SessionID = %d",
                     {"S", TableName, session_id}, lock_code);
  try {
    // The data lock before the read state, as the lock order has it (disk_database.h).
    DataLock data(*this);
    LockReadState();
    try {
      if (ReadNesting == 0) {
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
    if (open == nullptr) UnlockShared(session_id);
    throw;
  }
  if (open != nullptr) ++open->SharedOpenReads;
}

void TKRBDiskTableData::EndRead(std::int32_t session_id) { EndRead(session_id, 11700); }

void TKRBDiskTableData::EndRead(std::int32_t session_id, int unlock_code) {
  LockReadState();
  if (ReadNesting > 0) TKRBTableData::EndRead(session_id);
  UnlockReadState();
  if (TKRBLocalCursor* open = SharedOpenCursor(session_id, true)) {
    --open->SharedOpenReads;
    return;
  }
  if (!UnlockShared(session_id))
    RaiseEngineError("Error - cannot unlock table in '%s' mode, table name = '%s', SessionID = %d",
                     {"S", TableName, session_id}, unlock_code);
}

// Pages need a look at the change counter unless the table is exclusive or Refresh validated the
// cache under a lock that still keeps other writers out. Either way a look for a dead commit's
// journal was made after that lock was had (Lock for X, Refresh otherwise): the page manager
// skips its own look for pages read while this answers False.
bool TKRBDiskTableData::IsPageRefreshNeeded(std::uint32_t) { return !exclusive_ && !scope_validated_; }
}  // namespace krb
