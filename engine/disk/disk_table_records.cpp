// TKRBDiskTableData: reading and writing records and their BLOBs.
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
#include "engine/disk/disk_table_internal.h"

namespace krb {

using namespace disk_table_detail;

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

namespace {

// A read of a repairing cursor reads damaged records as far as they go; the table and its record
// manager read that way while the object lives.
class RepairReadScope {
 public:
  RepairReadScope(TKRBTableData& table, const TKRBLocalCursor& cursor) : table_(table) { Set(cursor.Repair); }
  ~RepairReadScope() { Set(false); }
  RepairReadScope(const RepairReadScope&) = delete;
  RepairReadScope& operator=(const RepairReadScope&) = delete;

 private:
  void Set(bool repair) {
    table_.RepairRead = repair;
    if (table_.RecordManager) table_.RecordManager->RepairRead = repair;
  }
  TKRBTableData& table_;
};

}  // namespace

std::int32_t TKRBDiskTableData::GetRecord(TKRBLocalCursor& cursor, std::int32_t mode) {
  TKRBDiskTableScope read(*this, cursor.GetSessionID());
  DataLock data(*this);
  RepairReadScope repair(*this, cursor);
  return TKRBTableData::GetRecord(cursor, mode);
}

std::int32_t TKRBDiskTableData::ReadNextRecords(TKRBLocalCursor& cursor, std::uint8_t* images, std::size_t stride,
                                               std::int32_t count) {
  TKRBDiskTableScope read(*this, cursor.GetSessionID());
  DataLock data(*this);
  void* const own = cursor.CurrentBuffer;
  RepairReadScope repair(*this, cursor);
  std::int32_t done = 0;
  try {
    // The count cannot change under the bracket and the lock: it is asked once, not for each row.
    const bool empty = GetRecordCount() == 0;
    for (; done < count && !empty; ++done) {
      cursor.CurrentBuffer = images + static_cast<std::size_t>(done) * stride;
      if (GetRecordOfNonEmpty(cursor, grmNext) != grrRead) break;
      cursor.MarkBuffer(kBookmarkCurrent);
    }
  } catch (...) {
    cursor.CurrentBuffer = own;
    throw;
  }
  cursor.CurrentBuffer = own;
  return done;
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
    DataLock data(*this);
    rtl::CriticalSectionGuard structure(disk_->StructureMutex());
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
  // Under the table's write lock and refreshed, its pages change only through this write.
  struct PlaceScope {
    TKRBBaseIndexManager* manager;
    ~PlaceScope() {
      if (manager != nullptr) manager->ClosePlaceScope();
    }
  } scope{nullptr};
  // A leaf that the write's key test kept and no insert took is given back before a failed
  // write drops its pages.
  std::optional<TKRBLeafHold> leaves;
  try {
    Refresh(session);
    scope.manager = IndexManager.get();
    if (scope.manager != nullptr) scope.manager->OpenPlaceScope();
    leaves.emplace(scope.manager);
    write(done);
    leaves->End();
    if (!done) Abort(session);
  } catch (...) {
    // The write's error is the one to report; giving a leaf back fails only when the page
    // cache's bookkeeping is broken.
    if (leaves) IgnoreCleanupFailure([&] { leaves->End(); });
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
    // The row's page takes enter the page manager's lock again instead of taking it each time.
    // Lock order (disk_database.h): held inside this table's DataSync; no mutex above the manager
    // lock (structure, StructureSync/ReadStateSync, table list, another table's DataSync) is taken
    // inside it (an insert touches this table only); lock bytes may still be asked for with retries.
    TKRBPageManager::LockScope pages(Pm());
    // Another session may have taken the key since the cursor's check: look again under RW.
    if (ConstraintManager) ConstraintManager->CheckKeyConstraints(sid, cursor.RecordID, true, nullptr, buffer);
    DataLockedByCaller();
    InsertLockedRow(cursor, done);
  });
}

void TKRBDiskTableData::InsertLockedRow(TKRBLocalCursor& cursor, bool& done) {
  const std::int32_t sid = cursor.GetSessionID();
  // Inside a transaction the pages cannot be dropped: a row whose keys fail is taken back.
  InsertRowAndKeys(cursor, TransactionWrite(), {[&] {
                                         DataLockedByCaller();
                                         Publish(sid);
                                         done = true;
                                       },
                                       nullptr, nullptr});
}

TKRBTableData::TKRBCheckedInsert TKRBDiskTableData::CheckAndInsertRecord(TKRBLocalCursor& cursor,
                                                                          std::string& failure) {
  // A foreign key is looked up in its parent table: such a record is checked before the write
  // lock, as it always was, so that no parent's lock is waited for while this table's is held.
  if (ConstraintManager && ConstraintManager->ConstraintDefs.HasForeignKey) return TKRBCheckedInsert::kNotServed;
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10531);
  if (cursor.CurrentBuffer == nullptr) throw EKRBException("Nil pointer occured", 10532);
  const std::int32_t sid = cursor.GetSessionID();
  auto* buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  const auto* old_buffer = static_cast<const std::uint8_t*>(cursor.OldBuffer);
  bool locked = false;
  bool check_failed = false;
  try {
    TKRBTableLockGuard lock = LockForWrite(cursor, 10533);
    locked = true;
    const bool done = StagedWrite(sid, [&](bool& written) {
      // The row's page takes enter the page manager's lock again, as in InsertRecord (its lock
      // order holds here too: foreign keys, the only checks that reach another table, are
      // served before this lock).
      TKRBPageManager::LockScope pages(Pm());
      try {
        TKRBTableData::CheckConstraints(cursor, sid, false, cursor.RecordID, true, old_buffer, buffer);
      } catch (const rtl::Exception& e) {
        failure = e.Message();
        check_failed = true;
        written = true;  // nothing was staged: nothing to drop
        return;
      }
      DataLockedByCaller();
      InsertLockedRow(cursor, written);
    });
    lock.Release(10534);
    if (check_failed) return TKRBCheckedInsert::kCheckFailed;
    return done ? TKRBCheckedInsert::kInserted : TKRBCheckedInsert::kRefused;
  } catch (...) {
    if (locked) throw;
    // The table cannot be had for writing now. A record that breaks a constraint reports that
    // first, as when every record was checked before the write lock.
    const std::exception_ptr lock_failure = std::current_exception();
    try {
      CheckConstraints(cursor, sid, false, cursor.RecordID, true, old_buffer, buffer);
    } catch (const rtl::Exception& e) {
      failure = e.Message();
      return TKRBCheckedInsert::kCheckFailed;
    }
    std::rethrow_exception(lock_failure);
  }
}

bool TKRBDiskTableData::UpdateRecord(TKRBLocalCursor& cursor) {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10556);
  if (cursor.CurrentBuffer == nullptr) throw EKRBException("Nil pointer occured", 10557);
  const std::int32_t sid = cursor.GetSessionID();
  return LockedWrite(cursor, 10558, 10559, [&](bool& done) {
    if (!UpdateRowAndKeys(cursor, {[&] {
                                     DataLockedByCaller();
                                     Publish(sid);
                                     done = true;
                                   },
                                   nullptr, nullptr}))
      return;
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
    DeleteRowAndKeys(cursor, {[&] {
                                DataLockedByCaller();
                                Publish(sid);
                                written = true;
                              },
                              nullptr, nullptr});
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
      // Either way the deletes are published as one write, or dropped as a whole on an error.
      try {
        if (count < SnapshotRecordCount || HasDeleteActions() || HasBlobs) {
          TKRBTableData::DeleteRecords(cursor);
        } else {
          RecordManager->EmptyTable(sid);
          EmptyAllIndexes(sid);
        }
        Publish(sid);
      } catch (...) {
        Abort(sid);
        throw;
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
    try {
      TKRBTableData::UpdateRecords(cursor, field_names, values, skip_foreign_keys);
      Publish(sid);
    } catch (...) {
      Abort(sid);
      throw;
    }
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

}  // namespace krb
