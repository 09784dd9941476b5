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
#include "engine/foundation/containers.h"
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
#include "platform/rtl/threads.h"

namespace krb {

using namespace disk_table_detail;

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
  {
    TKRBDiskPageManager& pm = Pm();
    rtl::CriticalSectionGuard header(pm.HeaderLock());
    FieldManager->FormatVersion = pm.FormatVersion();
  }
  FieldManager->LoadFromStream(stream);
  FieldDefs().CalcOffsets();
  ConstraintManager->LoadFromStream(stream);
  HasBlobs = false;
  for (std::int32_t i = 0; i < FieldDefs().GetCount(); ++i)
    if (IsBLOBBaseType(FieldDefs().GetFieldDef(i)->BaseType)) HasBlobs = true;
}

void TKRBDiskTableData::SaveMetadataFile(std::int32_t session) {
  DefinitionsStamp = NewDefinitionsStamp();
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
  ForgetMostUpdatedImage();
  DefinitionsStamp = NewDefinitionsStamp();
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
  KeepMostUpdatedImage(file.Buffer(), static_cast<std::size_t>(std::max<std::int32_t>(size, 0)));
}

template <typename Visit>
bool TKRBDiskTableData::VisitMostUpdatedMarks(Visit&& visit) const {
  // Every record write of the table asks (Publish): the counts are asked once.
  const TKRBIndexDefs& defs = IndexManager->IndexDefs;
  const std::int32_t indexes = defs.GetCount();
  if (!visit(indexes)) return false;
  for (std::int32_t i = 0; i < indexes; ++i) {
    const TKRBIndexDef* d = defs.GetIndexDef(i);
    if (!visit(d->ObjectID) || !visit(d->RootPage)) return false;
  }
  const TKRBFieldDefs& fields = FieldManager->FieldDefs;
  // Most tables have no counter field: their field list is not walked (the flag is set with the
  // fields' offsets, as for the counters' assignment on insert).
  if (!fields.HasAutoInc) return true;
  const std::int32_t field_count = fields.GetCount();
  for (std::int32_t i = 0; i < field_count; ++i) {
    const TKRBFieldDef* f = fields.GetFieldDef(i);
    if (!f->IsAutoInc()) continue;
    if (!visit(f->SequenceID) || !visit(SequenceManager->GetSequence(f->SequenceID)->CurrentValue)) return false;
  }
  return true;
}

std::vector<std::int64_t> TKRBDiskTableData::MostUpdatedMarks() const {
  std::vector<std::int64_t> marks;
  VisitMostUpdatedMarks([&marks](std::int64_t mark) {
    marks.push_back(mark);
    return true;
  });
  return marks;
}

bool TKRBDiskTableData::MostUpdatedMarksKept() const {
  std::size_t at = 0;
  const bool same = VisitMostUpdatedMarks([&](std::int64_t mark) {
    DataLockedByCaller();
    return at < most_updated_marks_.size() && most_updated_marks_[at++] == mark;
  });
  return same && at == most_updated_marks_.size();
}

void TKRBDiskTableData::KeepMostUpdatedImage(const std::uint8_t* bytes, std::size_t size) {
  most_updated_image_.assign(bytes, bytes + size);
  MarkMostUpdatedImage();
}

void TKRBDiskTableData::MarkMostUpdatedImage() {
  most_updated_marked_ = IndexManager && FieldManager && SequenceManager;
  if (most_updated_marked_) most_updated_marks_ = MostUpdatedMarks();
}

void TKRBDiskTableData::ForgetMostUpdatedImage() {
  most_updated_image_.clear();
  most_updated_marks_.clear();
  most_updated_marked_ = false;
}

void TKRBDiskTableData::SaveMostUpdated(std::int32_t session) {
  TKRBMemoryStream stream;
  SaveSequences(stream);
  IndexManager->SaveToStream(stream);
  const auto size = static_cast<std::int32_t>(stream.Size());
  if (static_cast<std::size_t>(size) == most_updated_image_.size() &&
      std::equal(most_updated_image_.begin(), most_updated_image_.end(), stream.Memory())) {
    MarkMostUpdatedImage();
    return;
  }
  DefinitionsStamp = NewDefinitionsStamp();
  TKRBInternalDBFile& file = most_updated_->File();
  file.SetBufferSize(size);
  if (size > 0) std::memcpy(file.Buffer(), stream.Memory(), static_cast<std::size_t>(size));
  most_updated_->Save(session);
  KeepMostUpdatedImage(static_cast<const std::uint8_t*>(stream.Memory()), static_cast<std::size_t>(size));
}

void TKRBDiskTableData::OpenStructures(std::int32_t session, bool shared) {
  DataLockedByCaller();
  loaded_ = true;
  ReadNesting = 0;
  // Loaded under IS only: the first locked scope checks it against the file.
  ForgetFreshness();
  // Under S no writer can change the table meanwhile: one look at the change counter validates
  // the pages for the whole load (as Refresh does for a read bracket), and what is loaded is
  // current at that counter, so the first read bracket need not load it again.
  std::uint64_t local = 0;
  std::uint64_t counter = 0;
  if (shared && !exclusive_) {
    local = disk_->LocalTableWrites(entry_.TableID());
    counter = Pm().LookAtChangeCounter();
    Pm().CheckDeadCommit();
    scope_validated_ = true;
  }
  try {
    metadata_ = std::make_unique<TKRBTableMetadataFile>(
        Pm(), [this](std::uint32_t stamp) { return IsPageRefreshNeeded(stamp); });
    most_updated_ = std::make_unique<TKRBTableMostUpdatedFile>(
        Pm(), [this](std::uint32_t stamp) { return IsPageRefreshNeeded(stamp); });
    ForgetMostUpdatedImage();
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
    DefinitionsStamp = NewDefinitionsStamp();
  } catch (...) {
    CloseStructures();
    throw;
  }
  if (scope_validated_) {
    fresh_ = true;
    fresh_session_ = session;
    fresh_counter_ = counter;
    fresh_local_writes_ = local;
  }
}

void TKRBDiskTableData::CloseStructures() {
  DataLockedByCaller();
  RecordBufferCache.reset();
  RecordManager.reset();
  IndexManager.reset();
  SequenceManager.reset();
  ConstraintManager.reset();
  FieldManager.reset();
  most_updated_.reset();
  metadata_.reset();
  ForgetMostUpdatedImage();
  DefinitionsStamp = 0;
  loaded_ = false;
  ForgetFreshness();
}

// ---- cursors ----------------------------------------------------------------------------

bool TKRBDiskTableData::ParkedStateKnown(std::int32_t session) {
  return fresh_ && fresh_session_ == session && !Pm().JournalLeft() &&
         disk_->LocalTableWrites(entry_.TableID()) == fresh_local_writes_;
}

bool TKRBDiskTableData::ParkedStateCurrent(std::int32_t session) {
  return ParkedStateKnown(session) && Pm().LookAtChangeCounter() == fresh_counter_;
}

bool TKRBDiskTableData::TakeParkedOpenLock(TKRBLocalCursor& cursor, std::int32_t sid,
                                           std::optional<TKRBTableLockGuard>& open_lock, bool shared_only) {
  entry_current_ = true;
  try {
    if (shared_only) {
      if (Lock(sid, ltS, false)) {
        open_lock.emplace(*this, sid, ltS, TKRBTableLockGuard::Taken{});
        cursor.SharedOpen = true;
      }
    } else {
      TakeOpenLock(cursor, sid, open_lock);
    }
  } catch (...) {
    entry_current_ = false;
    throw;
  }
  entry_current_ = false;
  return open_lock.has_value();
}

bool TKRBDiskTableData::ResumeParked(TKRBLocalCursor& cursor, std::optional<TKRBTableLockGuard>& open_lock) {
  const std::int32_t sid = cursor.GetSessionID();
  DataLock data(*this);
  // Parked inside a transaction: only the same transaction may go on with what it wrote.
  const TKRBTransaction* tx = TransactionOf(cursor);
  const std::uint64_t serial = tx != nullptr && !tx->Finished() ? tx->Serial() : 0;
  if (parked_transaction_ != 0 && parked_transaction_ != serial) return false;
  if (cursor.Exclusive || !ParkedStateKnown(sid)) return false;
  cursor.SharedOpen = false;
  // The lock goes through the locks file this object last locked through, without a look at its
  // page; the look at the counter under the lock then tells that nothing was committed since this
  // object last saw the file, so that file was the table's all along. An open for one read takes
  // S at once and makes that look its only one. Should the counter have moved, the lock, taken
  // perhaps on a page the table no longer owns, is given back at once and the table opened anew.
  // Any other open (IS, which may wait) looks at the counter before it locks as well.
  if (!(cursor.OpenForOneRead && TakeParkedOpenLock(cursor, sid, open_lock, true))) {
    if (!ParkedStateCurrent(sid)) return false;
    TakeParkedOpenLock(cursor, sid, open_lock, false);
  }
  // Under the lock no structure change can come while the cursor is open.
  if (ParkedStateCurrent(sid)) {
    // Under S the look at the counter validated the page cache, as a read bracket's would.
    if (cursor.SharedOpen) scope_validated_ = true;
    return true;
  }
  open_lock->Release(10803);
  open_lock.reset();
  cursor.SharedOpen = false;
  return false;
}

void TKRBDiskTableData::TakeOpenLock(TKRBLocalCursor& cursor, std::int32_t sid,
                                     std::optional<TKRBTableLockGuard>& open_lock, bool wait) {
  cursor.SharedOpen = false;
  auto take = [&](std::uint8_t type, int lock_code) {
    if (wait) open_lock.emplace(*this, sid, type, lock_code);
    else if (Lock(sid, type, false)) open_lock.emplace(*this, sid, type, TKRBTableLockGuard::Taken{});
  };
  if (cursor.Exclusive) {
    take(ltX, 10799);
    return;
  }
  // One attempt: while a writer holds the table the open takes IS, and the read waits for S as
  // it would.
  if (cursor.OpenForOneRead && Lock(sid, ltS, false)) {
    open_lock.emplace(*this, sid, ltS, TKRBTableLockGuard::Taken{});
    cursor.SharedOpen = true;
    return;
  }
  take(ltIS, 10800);
}

void TKRBDiskTableData::LockListedTable(TKRBLocalCursor& cursor, std::int32_t sid,
                                        std::optional<TKRBTableLockGuard>& open_lock) {
  const TKRBRetryParams params = disk_->LockParams();
  const std::int64_t total =
      static_cast<std::int64_t>(std::max(params.RetryCount, 0)) * std::max(params.Delay, 0);
  const std::uint32_t wait = static_cast<std::uint32_t>(std::min<std::int64_t>(total, 0xFFFFFFFFLL));
  const std::uint32_t start = rtl::GetTickCount();
  bool seen = false;
  // A wait at another session's hold of the name, and an X refused by other sessions' IS (a
  // restructure's wait for their cursors): refused at once where it closes a cycle of waits.
  GateWait gate_wait(*disk_, cursor.Session, cursor.TableName);
  for (;;) {
    const TKRBDatabaseData::HoldLook look = gate_wait.HoldLook();
    const bool held = look != TKRBDatabaseData::HoldLook::Free;
    bool refused = look == TKRBDatabaseData::HoldLook::WaitsInACycle;
    bool found = false;
    if (!held) {
      TKRBTableListLock tables(*disk_, false, 10796);
      TKRBTableListEntry entry;
      found = disk_->TableList()->FindEntry(cursor.TableName, entry);
      if (found) {
        seen = true;
        entry_ = entry;
        exclusive_ = cursor.Exclusive;
        SetTableName(entry_.Name());
        search_tries_ = cursor.Session != nullptr ? cursor.Session->Options.RandomSearchRetryCount : 0;
        TakeOpenLock(cursor, sid, open_lock, false);
      }
      tables.Release(10798);
    }
    if (open_lock) return;
    if (found && cursor.Exclusive) refused = gate_wait.CursorsGiveWay();
    const bool out_of_time = TickDifference(rtl::GetTickCount(), start) >= wait || WaitCancelled();
    // A table missing once it was seen is between a restructure's two renames; missing at the
    // first look, or for the whole wait, it does not exist.
    if (!held && !found && (!seen || out_of_time))
      RaiseEngineError("Table '%s' does not exist in the database file '%s'", {cursor.TableName, disk_->FileName()},
                       10797);
    if (out_of_time || refused)
      RaiseTableLockError(cursor.Exclusive ? "X" : "IS", cursor.TableName, sid, cursor.Exclusive ? 10799 : 10800);
    rtl::Sleep(static_cast<std::uint32_t>(std::max(params.Delay, 1)));
  }
}

bool TKRBDiskTableData::HeldByAnotherSession(const TKRBLocalCursor& cursor) {
  if (disk_->NoTableHeld()) return false;
  std::lock_guard<std::recursive_mutex> gate(disk_->TableGate());
  return disk_->LookAtHold(cursor.TableName, cursor.Session) != TKRBDatabaseData::HoldLook::Free;
}

void TKRBDiskTableData::OpenCursor(TKRBLocalCursor& cursor) {
  BusyScope busy(*this);
  const std::int32_t sid = cursor.GetSessionID();
  if (sid < 0) RaiseEngineError("Error - invalid session ID = %d", {sid}, 10669);
  try {
    AttachCursor(cursor, sid);
  } catch (...) {
    // An open that fails leaves no structures without a cursor (a parked object's included).
    if (loaded_ && Cursors.empty()) {
      StructureLock structure(*this);
      CloseStructures();
    }
    throw;
  }
  cursor.TableName = TableName;
}

void TKRBDiskTableData::AttachCursor(TKRBLocalCursor& cursor, std::int32_t sid) {
  // Held for as long as the cursor is open: CloseCursor gives it back.
  std::optional<TKRBTableLockGuard> open_lock;
  if (resume_.exchange(false)) {
    // While another session holds the name, the cursor waits at the hold (LockListedTable) as
    // for an object not parked: a parked object's lock would keep the holder waiting.
    if (HeldByAnotherSession(cursor) || !ResumeParked(cursor, open_lock)) {
      StructureLock structure(*this);
      CloseStructures();
    }
  }
  if (!loaded_) {
    LockListedTable(cursor, sid, open_lock);
  } else if (exclusive_ && std::none_of(Cursors.begin(), Cursors.end(),
                                        [sid](TKRBLocalCursor* c) { return c->GetSessionID() == sid; })) {
    // The engine's own cursors of the exclusive holder (the scan of an index build) are let in.
    RaiseEngineError("Error - table '%s' is already opened in exclusive mode", {TableName}, 10810);
  }
  if (!open_lock) TakeOpenLock(cursor, sid, open_lock);
  if (TKRBTransaction* tx = TransactionOf(cursor)) {
    tx->AddTable(TableName, cursor.Exclusive);
    BeginTransaction(sid);
  }
  // The structures are loaded under S (taken before the structure lock, as every read bracket
  // takes it before the object's own locks).
  std::optional<TKRBTableLockGuard> shared;
  if (!loaded_ && !exclusive_) shared.emplace(*this, sid, ltS, 11699);
  {
    StructureLock structure(*this);
    if (!loaded_) OpenStructures(sid, shared.has_value());
    TKRBTableData::OpenCursor(cursor);
  }
  if (shared) shared->Release(11700);
  open_lock->Keep();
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
  // What this object holds of the table may serve the next cursor of the process (parking, see
  // disk_table.h): a state checked against the committed file, or one of the cursor's
  // transaction, which then serves that transaction only.
  const TKRBTransaction* tx = TransactionOf(cursor);
  const std::uint64_t serial = tx != nullptr && !tx->Finished() ? tx->Serial() : 0;
  const bool in_transaction = cursor.Session != nullptr && cursor.Session->InTransaction();
  bool may_park = !exclusive_ && !cursor.Exclusive && ReadNesting == 0 && (serial != 0 || !in_transaction);
  if (may_park) {
    DataLock data(*this);
    may_park = fresh_ && (serial != 0 || !fresh_in_transaction_);
  }
  std::exception_ptr failure;
  {
    StructureLock structure(*this);
    try {
      TKRBTableData::CloseCursor(cursor);
    } catch (...) {
      failure = std::current_exception();
    }
    if (Cursors.empty()) {
      if (may_park && !failure) {
        parked_transaction_ = serial;
        parked_.store(true);
      }
      else CloseStructures();
    }
  }
  if (sid < 0) RaiseEngineError("Error - invalid session ID = %d", {sid}, 10801);
  const bool shared = cursor.SharedOpen;
  // Read brackets still running under the open's S go on under an S of their own (the session
  // holds S: only its count grows).
  for (; shared && cursor.SharedOpenReads > 0; --cursor.SharedOpenReads)
    IgnoreCleanupFailure([&] { LockShared(sid); });
  cursor.SharedOpenReads = 0;
  cursor.SharedOpen = false;
  if (cursor.Exclusive) UnlockOrRaise(sid, ltX, 10802);
  else UnlockOrRaise(sid, shared ? ltS : ltIS, 10803);
  if (failure) std::rethrow_exception(failure);
  if (Cursors.empty() && ReadNesting > 0)
    RaiseEngineError("UnlockTable was not called - table is still locked for read (mode s). Number of locks = %d",
                     {ReadNesting}, 11246);
}

// ---- shared state of writes -------------------------------------------------------------

std::atomic<std::uint64_t>& TKRBDiskTableData::LocalWrites() {
  const std::int32_t table_id = entry_.TableID();
  if (local_writes_ == nullptr || local_writes_table_ != table_id) {
    local_writes_ = &disk_->LocalTableWritesOf(table_id);
    local_writes_table_ = table_id;
  }
  return *local_writes_;
}

void TKRBDiskTableData::Refresh(std::int32_t session) {
  if (exclusive_) return;
  const std::uint64_t local = LocalWrites().load();
  const bool in_transaction = InTransaction(session);
  const bool same = fresh_ && fresh_session_ == session && fresh_local_writes_ == local;
  // A transaction's session has held IRW (or X) on the table since it joined, so nobody else
  // can commit to it: a state checked against the file once in this transaction stays current.
  if (same && in_transaction && fresh_in_transaction_) {
    scope_validated_ = true;
    return;
  }
  // Validated under a lock that has kept other writers out since (a cursor's S open): the look at
  // the counter was made then.
  if (same && !in_transaction && scope_validated_) return;
  // One look at the counter validates the page cache for the whole scope (page_manager.h); with
  // its commit rounds no number of foreign commits between two looks goes unseen. A commit to this table that died before the lock was had left
  // its journal: it is played back first, so that the scope's page reads need no look of their
  // own. Such a commit held RW on the table, which kept this object's locked scopes out, and
  // bumped the counter before it journaled: the counter differs from the one this object last
  // saw under its lock. So the look for the journal is made only then (or after this object
  // lost track, or while a commit of this process left its journal). A playback never restores
  // the counter, so the value read stands.
  const auto counter = Pm().LookAtChangeCounter();
  if (!same || counter != fresh_counter_ || Pm().JournalLeft()) Pm().CheckDeadCommit();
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
  const std::uint64_t local = LocalWrites().fetch_add(1) + 1;
  if (fresh_ && fresh_session_ == session && local == fresh_local_writes_ + 1) {
    fresh_local_writes_ = local;
    // Still under the lock of the write: the counter after our own commit names our state.
    if (committed) fresh_counter_ = Pm().KnownChangeState();
  } else {
    fresh_ = false;
  }
}

void TKRBDiskTableData::Publish(std::int32_t session, bool flush) {
  Records().SaveMap(session);
  // Most record writes leave the file's index roots and sequences as they were.
  if (!most_updated_marked_ || !MostUpdatedMarksKept()) SaveMostUpdated(session);
  // Inside a transaction the pages stay the session's own until it commits.
  if (!TransactionWrite()) Pm().CommitPages(session, flush);
  MarkPublished(session, !TransactionWrite());
}

void TKRBDiskTableData::Abort(std::int32_t session) noexcept {
  // Runs while the write's error is on its way. Dropping the pages fails only when the page
  // cache's own bookkeeping is broken; a re-read that fails leaves this object marked not
  // fresh, so the next write reads the maps again.
  if (!TransactionWrite()) IgnoreCleanupFailure([&] { Pm().RollbackPages(session); });
  // What this object had cached of the dropped pages is read again from the committed state;
  // other objects of the table here may have seen those pages too.
  ForgetFreshness();
  IgnoreCleanupFailure([&] { disk_->NoteLocalTableWrite(entry_.TableID()); });
  IgnoreCleanupFailure([&] {
    DataLockedByCaller();
    ForgetMostUpdatedImage();
    if (RecordManager) Records().LoadMap(session);
    if (most_updated_) LoadMostUpdated(session);
  });
}

void TKRBDiskTableData::BeginTransaction(std::int32_t session_id) {
  // What this object knows was checked outside this transaction's locks: the first Refresh
  // inside it looks at the file's counter again.
  {
    DataLock data(*this);
    fresh_in_transaction_ = false;
    scope_validated_ = false;
  }
  if (loaded_) disk_->TableTransactions().Join(entry_.TableID(), session_id);
}

void TKRBDiskTableData::CommitTransaction(std::int32_t session_id) {
  // The transaction's locks go: the maps must be checked against the file again.
  {
    DataLock data(*this);
    ForgetFreshness();
  }
  active_serial_.store(0, std::memory_order_relaxed);
  disk_->TableTransactions().Leave(entry_.TableID(), session_id);
}

void TKRBDiskTableData::SetActiveTransaction(std::int32_t session_id) {
  disk_->TableTransactions().SetActive(entry_.TableID(), TableName, session_id);
}

void TKRBDiskTableData::RollbackTransaction(std::int32_t session_id) {
  DataLock data(*this);
  ForgetFreshness();
  active_serial_.store(0, std::memory_order_relaxed);
  disk_->TableTransactions().Leave(entry_.TableID(), session_id);
  if (!loaded_) return;
  disk_->NoteLocalTableWrite(entry_.TableID());
  ForgetMostUpdatedImage();
  if (RecordManager) Records().LoadMap(session_id);
  if (most_updated_) LoadMostUpdated(session_id);
}

// ---- the database's table objects ------------------------------------------------------

TKRBTableData* TKRBDiskDatabaseData::CreateTableData(TKRBLocalCursor& cursor) {
  // Objects that no cursor or operation uses any more are freed on the way. A parked object of
  // the table serves the cursor; one parked object per table is kept, and none for a cursor that
  // opens the table exclusively (it is about to change what they hold).
  std::vector<TKRBTableData*> idle;
  TKRBDiskTableData* parked = nullptr;
  {
    TKRBLockGuard guard(ThreadSync, true);
    const std::uint32_t hash = NameHash(cursor.TableName);
    std::vector<std::uint32_t>& kept = kept_parked_;
    kept.clear();
    for (TKRBTableData* t : Tables) {
      // The class has no subclasses: its type is told by a compare, not by a walk of the
      // hierarchy for every object at every open.
      if (t == nullptr || typeid(*t) != typeid(TKRBDiskTableData)) continue;
      auto* d = static_cast<TKRBDiskTableData*>(t);
      if (d->IsIdle()) {
        idle.push_back(t);
      } else if (d->IsParked()) {
        const bool same = d->TableNameHash == hash && SameNameText(d->TableName, cursor.TableName);
        if (same && !cursor.Exclusive && parked == nullptr) {
          d->Unpark();
          parked = d;
        } else if (same || std::find(kept.begin(), kept.end(), d->TableNameHash) != kept.end()) {
          idle.push_back(t);
        } else {
          kept.push_back(d->TableNameHash);
        }
      }
    }
    for (TKRBTableData* t : idle) {
      Tables.erase(std::remove(Tables.begin(), Tables.end(), t), Tables.end());
      t->DetachedFromList = true;
    }
  }
  for (TKRBTableData* t : idle) delete t;
  if (parked != nullptr) return parked;
  auto* table = new TKRBDiskTableData(this);
  table->SetTableName(cursor.TableName);
  AddTableData(table);
  return table;
}

void TKRBDiskDatabaseData::FreeParkedTables() {
  std::vector<TKRBTableData*> parked;
  {
    TKRBLockGuard guard(ThreadSync, true);
    for (TKRBTableData* t : Tables) {
      auto* d = dynamic_cast<TKRBDiskTableData*>(t);
      if (d != nullptr && d->IsParked()) parked.push_back(t);
    }
    for (TKRBTableData* t : parked) {
      Tables.erase(std::remove(Tables.begin(), Tables.end(), t), Tables.end());
      t->DetachedFromList = true;
    }
  }
  for (TKRBTableData* t : parked) delete t;
}

TKRBTableData* TKRBDiskDatabaseData::FindTableData(const TKRBLocalCursor& cursor) {
  return CreateTableData(const_cast<TKRBLocalCursor&>(cursor));
}

}  // namespace krb
