#include "engine/storage/memory_engine.h"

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

constexpr char kSignature[4] = {'K', 'R', 'S', '1'};
constexpr std::int32_t kHeaderSize = 43;

struct SavedHeader {
  char signature[4] = {'K', 'R', 'S', '1'};
  double version = TableFormatVersion;
  std::int64_t record_count = 0;
  std::int64_t uncompressed_size = 0;
  std::int64_t reserved = 0;
  std::int32_t size_field = 0;
  std::uint8_t algorithm = 0;
  std::uint8_t mode = 1;
  std::uint8_t name_length = 0;

  void Store(std::uint8_t* p) const {
    std::memcpy(p, signature, 4);
    StoreLEDouble(p + 4, version);
    StoreLE(p + 12, record_count);
    StoreLE(p + 20, uncompressed_size);
    StoreLE(p + 28, reserved);
    StoreLE(p + 36, size_field);
    p[40] = algorithm;
    p[41] = mode;
    p[42] = name_length;
  }
  void Load(const std::uint8_t* p) {
    std::memcpy(signature, p, 4);
    version = LoadLEDouble(p + 4);
    record_count = LoadLEInt64(p + 12);
    uncompressed_size = LoadLEInt64(p + 20);
    reserved = LoadLEInt64(p + 28);
    size_field = LoadLEInt32(p + 36);
    algorithm = p[40];
    mode = p[41];
    name_length = p[42];
  }
};

}  // namespace

// ---- record manager -------------------------------------------------------------------

TKRBMemoryRecordManager::TKRBMemoryRecordManager(TKRBMemoryTableData* table, std::int32_t alloc_by,
                                                 std::int32_t record_size)
    : TKRBBaseRecordManager(record_size), AllocBy(alloc_by), table_(table) {
  if (record_size == 0) RaiseEngineError("Invalid record size = %d", {0}, 10011);
  for (int v = 0; v < 256; ++v) live_bits_[v] = static_cast<std::uint8_t>(8 - __builtin_popcount(v));
}

TKRBMemoryRecordManager::~TKRBMemoryRecordManager() {
  if (records_) MemoryManager().FreeAndNil(records_);
  if (deleted_) MemoryManager().FreeAndNil(deleted_);
}

void TKRBMemoryRecordManager::SetCapacity(std::int32_t capacity) {
  if (capacity <= 0) {
    if (records_) MemoryManager().FreeAndNil(records_);
    if (deleted_) MemoryManager().FreeAndNil(deleted_);
    Capacity = 0;
    return;
  }
  const std::int64_t record_bytes = static_cast<std::int64_t>(capacity) * RecordSize;
  const std::int64_t bit_bytes = (static_cast<std::int64_t>(capacity) + 7) / 8;
  void* r = records_;
  void* d = deleted_;
  if (r == nullptr) records_ = GetMemAs<std::uint8_t>(record_bytes);
  else {
    MemoryManager().ReallocMem(r, record_bytes);
    records_ = static_cast<std::uint8_t*>(r);
  }
  if (d == nullptr) deleted_ = GetMemAs<std::uint8_t>(bit_bytes);
  else {
    MemoryManager().ReallocMem(d, bit_bytes);
    deleted_ = static_cast<std::uint8_t*>(d);
  }
  Capacity = capacity;
}

void TKRBMemoryRecordManager::EmptyTable(std::int32_t) {
  SetCapacity(0);
  RecordCount = 0;
  MinSlot = MaxSlot = 0;
}

bool TKRBMemoryRecordManager::InsertRecord(const std::uint8_t* buffer, TKRBRecordID& id, std::int32_t) {
  try {
    const std::int32_t slot = RecordCount == 0 ? 0 : MaxSlot + 1;
    if (slot >= Capacity) {
      if (AllocBy < 1) {
        SetCapacity(slot + 1);
      } else if (Capacity == 0) {
        SetCapacity(AllocBy);
      } else {
        const std::int64_t need = static_cast<std::int64_t>(slot + 1 - Capacity) * RecordSize;
        std::int64_t delta = TKRBMemoryManager::GetMemoryGrowDelta(static_cast<std::int64_t>(slot + 1) * RecordSize);
        if (delta < need) delta = need;
        const std::int64_t capacity = Capacity + delta / RecordSize;
        if (capacity > INT32_MAX) return false;
        SetCapacity(static_cast<std::int32_t>(capacity));
      }
    }
    std::memcpy(Slot(slot), buffer, static_cast<std::size_t>(RecordSize));
    SetBufferBit(false, slot, deleted_);
    if (RecordCount == 0) MinSlot = MaxSlot = slot;
    ++RecordCount;
    MinSlot = std::min(MinSlot, slot);
    MaxSlot = std::max(MaxSlot, slot);
    id = TKRBRecordID{slot, 0};
    return true;
  } catch (...) {
    return false;
  }
}

bool TKRBMemoryRecordManager::UpdateRecord(std::uint8_t* buffer, const TKRBRecordID& id, std::int32_t) {
  try {
    const std::int32_t slot = id.PageNo;
    if (!HoldsRecord(slot)) return false;
    std::uint8_t* stored = Slot(slot);
    if (table_->HasBlobs) {
      const TKRBFieldDefs& fields = table_->FieldDefs();
      for (std::int32_t i = 0; i < fields.GetCount(); ++i) {
        const TKRBFieldDef* f = fields.GetFieldDef(i);
        if (!IsBLOBBaseType(f->BaseType)) continue;
        const bool stored_set = !GetBufferBit(i, stored);
        const bool new_set = !GetBufferBit(i, buffer);
        const bool new_owned = new_set && TKRBTableData::IsBlobInMemory(buffer, *f);
        if (stored_set && (new_owned || !new_set)) table_->FreeBlob(stored, i);
        if (!(stored_set && new_set && !new_owned) && new_set)
          TKRBTableData::SetBlobInMemory(false, buffer, *f);
      }
    }
    std::memcpy(stored, buffer, static_cast<std::size_t>(RecordSize));
    return true;
  } catch (...) {
    return false;
  }
}

bool TKRBMemoryRecordManager::DeleteRecord(TKRBRecordID& id, std::int32_t) {
  id.ItemNo = 0;
  const std::int32_t slot = id.PageNo;
  if (RecordCount <= 0 || slot < MinSlot || slot > MaxSlot || IsDeleted(slot)) return false;
  --RecordCount;
  Compact = false;
  if (RecordCount == 0) {
    EmptyTable(0);
    return true;
  }
  SetBufferBit(true, slot, deleted_);
  if (slot == MinSlot)
    while (MinSlot < MaxSlot && IsDeleted(MinSlot)) ++MinSlot;
  if (slot == MaxSlot) {
    while (MaxSlot > MinSlot && IsDeleted(MaxSlot)) --MaxSlot;
    id.PageNo = MaxSlot;
  }
  return true;
}

bool TKRBMemoryRecordManager::RecordExists(const TKRBRecordID& id, std::int32_t) { return HoldsRecord(id.PageNo); }

void TKRBMemoryRecordManager::GetRecord(TKRBNavigationInfo& nav) {
  if (RecordCount == 0) {
    nav.Result = grrEOF;
    return;
  }
  std::int32_t slot = nav.RecordID.PageNo;
  if (nav.Bof) {
    if (nav.Mode != grmNext) {
      nav.Result = nav.Mode == grmPrior ? grrBOF : grrNotFound;
      return;
    }
    slot = MinSlot;
    nav.Bof = false;
  } else if (nav.Eof) {
    if (nav.Mode != grmPrior) {
      nav.Result = nav.Mode == grmNext ? grrEOF : grrNotFound;
      return;
    }
    slot = MaxSlot;
    nav.Eof = false;
  } else if (nav.Mode == grmCurrent) {
    if (!HoldsRecord(slot)) {
      nav.Result = grrNotFound;
      return;
    }
  } else if (nav.Mode == grmNext) {
    if (slot >= Capacity - 1 || slot >= MaxSlot) {
      nav.Result = grrEOF;
      return;
    }
    slot = std::max(slot + 1, MinSlot);
    while (slot <= MaxSlot && IsDeleted(slot)) ++slot;
    if (slot > MaxSlot) {
      nav.Result = grrEOF;
      return;
    }
  } else {
    if (slot < 1 || slot <= MinSlot) {
      nav.Result = grrBOF;
      return;
    }
    slot = std::min(slot - 1, MaxSlot);
    while (slot >= MinSlot && IsDeleted(slot)) --slot;
    if (slot < MinSlot) {
      nav.Result = grrBOF;
      return;
    }
  }
  nav.RecordID = TKRBRecordID{slot, 0};
  if (nav.Buffer != nullptr) std::memcpy(nav.Buffer, Slot(slot), static_cast<std::size_t>(RecordSize));
  nav.Result = grrRead;
}

std::int64_t TKRBMemoryRecordManager::GetRecNo(const TKRBRecordID& id, std::int32_t) {
  // The exact position among the records, not an estimate from the slot range: the search
  // planner's cost rule and physical record numbers rely on it.
  if (!HoldsRecord(id.PageNo)) return -1;
  return RecNoOfSlot(id.PageNo);
}

std::int32_t TKRBMemoryRecordManager::SlotOfRecNo(std::int64_t rec_no) const {
  const std::int64_t n = rec_no - 1;
  if (n < 0 || n >= RecordCount) return -1;
  if (Compact) return static_cast<std::int32_t>(n);
  std::int64_t sum = 0;
  const std::int32_t bytes = (Capacity + 7) / 8;
  for (std::int32_t b = 0; b < bytes; ++b) {
    const std::int32_t bits_here = std::min(8, Capacity - b * 8);
    std::int32_t live = live_bits_[deleted_[b]];
    if (bits_here < 8) live = 0;
    if (bits_here == 8 && sum + live <= n) {
      sum += live;
      continue;
    }
    for (std::int32_t bit = 0; bit < bits_here; ++bit) {
      const std::int32_t slot = b * 8 + bit;
      if (slot > MaxSlot || slot < MinSlot) continue;
      if (!IsDeleted(slot)) {
        if (sum == n) return slot;
        ++sum;
      }
    }
  }
  return -1;
}

std::int64_t TKRBMemoryRecordManager::RecNoOfSlot(std::int32_t slot) const {
  if (slot >= Capacity || slot < 0) return -1;
  if (Compact) return slot + 1;
  std::int64_t n = 0;
  for (std::int32_t s = MinSlot; s <= slot && s <= MaxSlot; ++s)
    if (!IsDeleted(s)) ++n;
  return n;
}

void TKRBMemoryRecordManager::SaveToStream(TKRBStream& stream) {
  WriteStreamValue<std::int32_t>(stream, Capacity, 10444);
  WriteStreamValue<std::uint8_t>(stream, Compact ? 1 : 0, 10445);
  WriteStreamValue<std::int32_t>(stream, MinSlot, 10446);
  WriteStreamValue<std::int32_t>(stream, MaxSlot, 10447);
  if (Capacity > 0) WriteStreamBuffer(deleted_, (Capacity + 7) / 8, stream, 10448);
}

void TKRBMemoryRecordManager::LoadFromStream(TKRBStream& stream) {
  const auto capacity = ReadStreamValue<std::int32_t>(stream, 10449);
  const bool compact = ReadStreamValue<std::uint8_t>(stream, 10450) != 0;
  const auto min_slot = ReadStreamValue<std::int32_t>(stream, 10451);
  const auto max_slot = ReadStreamValue<std::int32_t>(stream, 10452);
  // Saved numbers are outside input: a store that cannot hold its own slots is refused.
  if (capacity < 0 || min_slot < 0 || max_slot < min_slot || (capacity > 0 && max_slot >= capacity))
    RaiseEngineError("Invalid record No = %d", {max_slot}, 10453);
  const std::int64_t bit_bytes = (static_cast<std::int64_t>(capacity) + 7) / 8;
  CheckStreamRemaining(stream, bit_bytes, 10453);
  // The saved capacity is room to grow, not records: only the slots up to MaxSlot are taken
  // now, and only when the memory limit allows them.
  const std::int32_t slots = capacity > 0 ? max_slot + 1 : 0;
  if (static_cast<std::int64_t>(slots) * RecordSize > MemoryManager().GetMemoryCeiling())
    RaiseEngineError("Invalid record No = %d", {max_slot}, 10453);
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(bit_bytes));
  ReadStreamBuffer(bits.data(), bit_bytes, stream, 10453);
  SetCapacity(slots);
  if (slots > 0) std::memcpy(deleted_, bits.data(), static_cast<std::size_t>((slots + 7) / 8));
  Compact = compact;
  MinSlot = min_slot;
  MaxSlot = max_slot;
  RecordCount = 0;
}

void TKRBMemoryRecordManager::AppendLoadedRecord(const std::uint8_t* buffer, std::int32_t& slot) {
  if (slot == -1) {
    slot = Compact ? 0 : MinSlot;
  } else {
    ++slot;
  }
  if (!Compact)
    while (slot < Capacity && IsDeleted(slot)) ++slot;
  if (slot >= Capacity) RaiseEngineError("Invalid record No = %d", {Capacity}, 10847);
  if (Compact) SetBufferBit(false, slot, deleted_);
  ++RecordCount;
  std::memcpy(Slot(slot), buffer, static_cast<std::size_t>(RecordSize));
}

// ---- table ----------------------------------------------------------------------------

TKRBMemoryTableData::TKRBMemoryTableData(TKRBDatabaseData* database, std::int32_t alloc_by)
    : TKRBTableData(database), AllocBy(alloc_by), page_manager_(std::make_unique<TKRBMemoryPageManager>()) {
  IsInMemory = true;
  IsTemporary = false;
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
  CreateSequenceManager();
  SetFieldDefs(field_defs);
  FieldManager->SequenceManager = SequenceManager.get();
  CreateIndexManager(index_defs);
  SetConstraintDefs(constraint_defs);
  CreateAutoincSequences();
  CreateRecordManager();
  if (ConstraintDefs().HasForeignKey) CreateForeignKeys(cursor);
  GetRecordBufferInfo(cursor);
}

void TKRBMemoryTableData::DeleteTable(TKRBBaseSession* session, bool cascade, bool force) {
  TKRBTableData::DeleteTable(session, cascade, force);
  const std::int32_t sid = session != nullptr ? session->SessionID : -2;
  if (HasIndexes()) {
    IndexManager->DropAllIndexes(sid);
    page_manager_->CommitPages(sid);
  }
  if (force && !Cursors.empty()) return;
  delete this;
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
}

void TKRBMemoryTableData::RenameField(TKRBLocalCursor& cursor, const std::string& old_name,
                                      const std::string& new_name) {
  DataLock lock(*this);
  for (TKRBLocalCursor* other : Cursors)
    if (other != &cursor)
      RaiseEngineError("Error - table '%s' is not opened in exclusive mode", {TableName}, 10804);
  TKRBTableData::RenameField(cursor, old_name, new_name);
}

void TKRBMemoryTableData::DropConstraint(TKRBLocalCursor& cursor, const std::string& name, bool keep_linked,
                                         bool force) {
  DataLock lock(*this);
  TKRBTableData::DropConstraint(cursor, name, keep_linked, force);
  page_manager_->CommitPages(cursor.GetSessionID());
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

void TKRBMemoryTableData::CloseCursor(TKRBLocalCursor& cursor) {
  LockStructure();
  try {
    TKRBTableData::CloseCursor(cursor);
  } catch (...) {
    UnlockStructure();
    throw;
  }
  UnlockStructure();
}

void TKRBMemoryTableData::AddIndex(TKRBIndexDef& index_def, TKRBLocalCursor& cursor) {
  DataLock lock(*this);
  LockStructure();
  try {
    TKRBTableData::AddIndex(index_def, cursor);
    page_manager_->CommitPages(cursor.GetSessionID());
  } catch (...) {
    page_manager_->CommitPages(cursor.GetSessionID());
    UnlockStructure();
    throw;
  }
  UnlockStructure();
}

void TKRBMemoryTableData::DropIndex(std::int32_t index_id, TKRBLocalCursor* cursor) {
  DataLock lock(*this);
  LockStructure();
  try {
    TKRBTableData::DropIndex(index_id, cursor);
  } catch (...) {
    UnlockStructure();
    throw;
  }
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
  DataLock lock(*this);
  return TKRBTableData::GetRecord(cursor, mode);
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
  const std::int32_t sid = cursor.GetSessionID();
  auto* buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  // Another session may have taken the key since the cursor's check: look again under the lock.
  if (ConstraintManager) ConstraintManager->CheckKeyConstraints(sid, cursor.RecordID, true, nullptr, buffer);
  void* position = cursor.SavePosition();
  TKRBRecordID id;
  MarkBlobsInBuffer(false, cursor);
  if (!RecordManager->InsertRecord(buffer, id, sid)) {
    MarkBlobsInBuffer(true, cursor);
    cursor.FreePosition(position);
    return false;
  }
  cursor.RecordID = id;
  try {
    if (HasIndexes()) {
      // Keys first: a failure then leaves neither keys nor the row behind.
      try {
        IndexManager->InsertKeys(cursor);
      } catch (...) {
        RecordManager->DeleteRecord(id, sid);
        MarkBlobsInBuffer(true, cursor);
        cursor.RestorePosition(position);
        page_manager_->CommitPages(sid);
        throw;
      }
      page_manager_->CommitPages(sid);
    }
    cursor.Bof = cursor.Eof = false;
    if (cursor.Bitmap() != nullptr && cursor.Bitmap()->IsBuilt()) AfterInsertBitmap(cursor, position);
  } catch (...) {
    cursor.FreePosition(position);
    throw;
  }
  cursor.FreePosition(position);
  return true;
}

bool TKRBMemoryTableData::DeleteRecord(TKRBLocalCursor& cursor) {
  DataLock lock(*this);
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10013);
  const std::int32_t sid = cursor.GetSessionID();
  if (ConstraintManager && HasDeleteActions()) ApplyForeignKeyActions(cursor, false);
  TKRBRecordID neighbour;
  const bool has_neighbour = FindDeleteNeighbour(cursor, neighbour);
  const TKRBRecordID id = cursor.RecordID;
  if (HasIndexes()) {
    try {
      IndexManager->DeleteKeys(cursor);
    } catch (...) {
      page_manager_->CommitPages(sid);
      throw;
    }
  } else {
    TKRBNavigationInfo nav;
    nav.Mode = grmCurrent;
    nav.RecordID = id;
    nav.Buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
    RecordManager->GetRecord(nav);
  }
  TKRBRecordID del = id;
  if (!RecordManager->DeleteRecord(del, sid)) {
    if (HasIndexes()) {
      IndexManager->InsertKeys(cursor);
      page_manager_->CommitPages(sid);
    }
    return false;
  }
  FreeBlobs(static_cast<std::uint8_t*>(cursor.CurrentBuffer));
  if (cursor.Bitmap() != nullptr && cursor.Bitmap()->IsBuilt() && cursor.Bitmap()->Contains(id))
    cursor.Bitmap()->Remove(id);
  if (GetRecordCount() > 0 && has_neighbour) {
    cursor.RecordID = neighbour;
    cursor.Bof = cursor.Eof = false;
  } else {
    cursor.SetBOF();
  }
  if (HasIndexes()) page_manager_->CommitPages(sid);
  return true;
}

bool TKRBMemoryTableData::UpdateRecord(TKRBLocalCursor& cursor) {
  DataLock lock(*this);
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10014);
  if (cursor.CurrentBuffer == nullptr) throw EKRBException("Nil pointer occured", 10017);
  const std::int32_t sid = cursor.GetSessionID();
  auto* buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  if (ConstraintManager)
    ConstraintManager->CheckKeyConstraints(sid, cursor.RecordID, false,
                                           static_cast<const std::uint8_t*>(cursor.OldBuffer), buffer);
  if (ConstraintManager && HasUpdateActions() && cursor.OldBuffer != nullptr && PrimaryKeyChanged(cursor))
    ApplyForeignKeyActions(cursor, true);
  if (HasIndexes() && cursor.OldBuffer != nullptr) {
    try {
      IndexManager->UpdateKeys(cursor);
    } catch (...) {
      page_manager_->CommitPages(sid);
      throw;
    }
  }
  if (!RecordManager->UpdateRecord(buffer, cursor.RecordID, sid)) {
    if (HasIndexes() && cursor.OldBuffer != nullptr) {
      TKRBLocalCursor& c = cursor;
      std::swap(c.CurrentBuffer, c.OldBuffer);
      try {
        IndexManager->UpdateKeys(c);
      } catch (...) {
      }
      std::swap(c.CurrentBuffer, c.OldBuffer);
      page_manager_->CommitPages(sid);
    }
    return false;
  }
  MarkBlobsInBuffer(false, cursor);
  if (HasIndexes()) page_manager_->CommitPages(sid);
  if (cursor.Bitmap() != nullptr && cursor.Bitmap()->IsBuilt()) AfterUpdateBitmap(cursor);
  return true;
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

void TKRBMemoryTableData::BeginRead(std::int32_t session_id) {
  LockReadState();
  TKRBTableData::BeginRead(session_id);
  UnlockReadState();
}

void TKRBMemoryTableData::EndRead(std::int32_t session_id) {
  LockReadState();
  TKRBTableData::EndRead(session_id);
  UnlockReadState();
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

// ---- saved form -----------------------------------------------------------------------

void TKRBMemoryTableData::SaveToStream(TKRBStream& stream, std::uint8_t algorithm, std::uint8_t mode,
                                       std::int32_t size_argument, bool allow_attached) {
  DataLock lock(*this);
  TKRBTableData::SaveToStream(stream, algorithm, mode, size_argument, allow_attached);
  const std::int64_t start = stream.Position();
  SavedHeader header;
  header.record_count = GetRecordCount();
  header.algorithm = algorithm;
  header.mode = mode == 0 ? 1 : mode;
  header.size_field = size_argument;
  header.name_length = static_cast<std::uint8_t>(std::min<std::size_t>(TableName.size(), 255));
  std::unique_ptr<TKRBMemoryStream> body;
  std::uint8_t raw[kHeaderSize];
  bool failed = false;
  std::exception_ptr error;
  try {
    header.Store(raw);
    WriteStreamBuffer(raw, kHeaderSize, stream, 10156);
    WriteStreamBuffer(TableName.data(), header.name_length, stream, 10157);
    WriteStreamValue<std::int64_t>(stream, Database->ObjectIDSequence.CurrentValue, 10416);
    if (algorithm != 0) body = std::make_unique<TKRBMemoryStream>();
    TKRBStream& target = body ? static_cast<TKRBStream&>(*body) : stream;
    SaveSequences(target);
    FieldManager->SaveToStream(target);
    ConstraintManager->SaveToStream(target);
    IndexManager->SaveToStream(target);
    if (header.record_count > 0) {
      RecordManager->SaveToStream(target);
      const TKRBFieldDefs& fields = FieldDefs();
      const std::int32_t size = GetRecordBufferSize();
      std::vector<std::uint8_t> scratch(static_cast<std::size_t>(size));
      TKRBNavigationInfo nav;
      nav.Buffer = scratch.data();
      nav.Bof = true;
      for (;;) {
        nav.Mode = grmNext;
        RecordManager->GetRecord(nav);
        if (nav.Result != grrRead) break;
        std::vector<std::int32_t> blob_fields;
        if (HasBlobs) {
          std::int64_t pos = target.Position() + size;
          for (std::int32_t i = 0; i < fields.GetCount(); ++i) {
            const TKRBFieldDef* f = fields.GetFieldDef(i);
            if (!IsBLOBBaseType(f->BaseType) || GetBufferBit(i, scratch.data())) continue;
            const std::uint8_t* block = GetBlobBlock(scratch.data(), *f);
            const std::int64_t stored = MemoryManager().GetBlockSize(block) - BlobBlockHeadSize;
            std::memcpy(scratch.data() + f->BufferOffset, &pos, 8);
            blob_fields.push_back(i);
            pos += 20 + stored;
          }
        }
        WriteStreamBuffer(scratch.data(), size, target, HasBlobs ? 10197 : 10200);
        for (std::int32_t i : blob_fields) {
          // The stored record still holds the block address.
          const std::uint8_t* block = GetBlobBlock(Records().Slot(nav.RecordID.PageNo), *fields.GetFieldDef(i));
          const std::int64_t stored = MemoryManager().GetBlockSize(block) - BlobBlockHeadSize;
          std::uint8_t head[20];
          std::memcpy(head, block, 12);
          std::memcpy(head + 12, &stored, 8);
          WriteStreamBuffer(head, 20, target, 10198);
          WriteStreamBuffer(block + BlobBlockHeadSize, stored, target, 10199);
        }
      }
    }
    if (body) {
      std::vector<std::uint8_t> packed;
      if (body->Size() > INT32_MAX ||
          !CompressBuffer(static_cast<TCompressionAlgorithm>(algorithm), header.mode, body->Memory(),
                          static_cast<std::int32_t>(body->Size()), packed))
        RaiseEngineError("Error compressing table '%s'", {TableName}, 10156);
      header.size_field = static_cast<std::int32_t>(packed.size());
      header.uncompressed_size = body->Size();
      WriteStreamBuffer(packed.data(), static_cast<std::int64_t>(packed.size()), stream, 10156);
    }
  } catch (...) {
    failed = true;
    error = std::current_exception();
    // A save that fails must not leave a header announcing a compressed body.
    header.algorithm = 0;
    header.uncompressed_size = 0;
  }
  body.reset();
  const std::int64_t end = stream.Position();
  stream.SetPosition(start);
  if (stream.Position() != start)
    RaiseEngineError("Cannot set stream position to %d. Position = %d, Size = %d", {start, stream.Position(), stream.Size()},
                     10155);
  header.Store(raw);
  if (stream.Size() - start >= kHeaderSize) stream.Write(raw, kHeaderSize);
  stream.SetPosition(end);
  if (failed) std::rethrow_exception(error);
}

void TKRBMemoryTableData::LoadFromStream(TKRBLocalCursor& cursor, TKRBStream& stream) {
  DataLock lock(*this);
  TKRBTableData::LoadFromStream(cursor, stream);
  CreateSequenceManager();
  FieldManager = std::make_unique<TKRBBaseFieldManager>(this, SequenceManager.get());
  IndexManager = std::make_unique<TKRBBaseIndexManager>(this);
  if (!ConstraintManager) ConstraintManager = std::make_unique<TKRBBaseConstraintManager>(this);
  std::unique_ptr<TKRBMemoryStream> body;
  std::uint8_t raw[kHeaderSize];
  SavedHeader header;
  try {
    ReadStreamBuffer(raw, kHeaderSize, stream, 10160);
    header.Load(raw);
    if (std::memcmp(header.signature, kSignature, 4) != 0)
      RaiseEngineError("Invalid signature = %s. Should be %s", {std::string(header.signature, 4), "KRS1"}, 10161);
    if (header.version > 4.9701)
      RaiseEngineError("Invalid version number = %f. Should be %f", {header.version, TableFormatVersion}, 10162);
    if (header.version < 1.0001)
      RaiseEngineError("Invalid version number = %f. Should be %f", {header.version, TableFormatVersion}, 10443);
    if (header.version < 1.010001)
      RaiseEngineError("Invalid version number = %f. Should be %f", {header.version, TableFormatVersion}, 10454);
    if (header.version < 1.020001)
      RaiseEngineError("Invalid version number = %f. Should be %f", {header.version, TableFormatVersion}, 10455);
    std::string name(header.name_length, '\0');
    ReadStreamBuffer(name.data(), header.name_length, stream, 10163);
    SetTableName(name);
    const auto sequence = ReadStreamValue<std::int64_t>(stream, 10417);
    if (sequence > Database->ObjectIDSequence.CurrentValue) Database->ObjectIDSequence.CurrentValue = sequence;
    if (header.record_count < 0 || header.record_count > INT32_MAX)
      RaiseEngineError("Invalid record count = %d. Limit is %d", {header.record_count, INT32_MAX}, 10160);
    LoadedRecordCount = static_cast<std::int32_t>(header.record_count);
    if (header.algorithm != 0) {
      if (header.size_field < 0 || header.uncompressed_size < 0 || header.uncompressed_size > INT32_MAX)
        RaiseEngineError("Invalid record count = %d. Limit is %d", {header.size_field, INT32_MAX}, 10160);
      CheckStreamRemaining(stream, header.size_field, 10160);
      std::vector<std::uint8_t> packed(static_cast<std::size_t>(header.size_field));
      ReadStreamBuffer(packed.data(), header.size_field, stream, 10160);
      std::vector<std::uint8_t> plain;
      const auto expected = static_cast<std::int32_t>(header.uncompressed_size);
      if (!DecompressBuffer(static_cast<TCompressionAlgorithm>(header.algorithm), packed.data(), header.size_field,
                            expected, plain) ||
          static_cast<std::int64_t>(plain.size()) != expected)
        RaiseEngineError("Error decompressing table '%s'", {TableName}, 10160);
      body = std::make_unique<TKRBMemoryStream>();
      WriteStreamBuffer(plain.data(), expected, *body, 10160);
      body->SetPosition(0);
    }
  } catch (...) {
    SetTableName(cursor.TableName);
    throw;
  }
  try {
    TKRBStream& source = body ? static_cast<TKRBStream&>(*body) : stream;
    LoadSequences(source);
    FieldManager->LoadFromStream(source);
    FieldDefs().CalcOffsets();
    ConstraintManager->LoadFromStream(source);
    IndexManager->LoadFromStream(source);
    HasBlobs = false;
    for (std::int32_t i = 0; i < FieldDefs().GetCount(); ++i)
      if (IsBLOBBaseType(FieldDefs().GetFieldDef(i)->BaseType)) HasBlobs = true;
    if (!RecordManager) CreateRecordManager();
    if (LoadedRecordCount > 0) {
      const std::int32_t size = GetRecordBufferSize();
      RecordManager->LoadFromStream(source);
      CheckStreamRemaining(source, static_cast<std::int64_t>(LoadedRecordCount) * size, 10201);
      std::vector<std::uint8_t> scratch(static_cast<std::size_t>(size));
      std::int32_t slot = -1;
      const TKRBFieldDefs& fields = FieldDefs();
      for (std::int32_t r = 0; r < LoadedRecordCount; ++r) {
        ReadStreamBuffer(scratch.data(), size, source, 10201);
        std::vector<std::pair<const TKRBFieldDef*, std::uint8_t*>> blocks;
        try {
          for (std::int32_t i = 0; HasBlobs && i < fields.GetCount(); ++i) {
            const TKRBFieldDef* f = fields.GetFieldDef(i);
            if (!IsBLOBBaseType(f->BaseType) || GetBufferBit(i, scratch.data())) continue;
            const std::int64_t pos = LoadLEInt64(scratch.data() + f->BufferOffset);
            SetStreamPosition(source, 10202, pos);
            std::uint8_t head[20];
            ReadStreamBuffer(head, 20, source, 10203);
            const std::int64_t stored = LoadLEInt64(head + 12);
            if (stored < 0) RaiseEngineError("Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                                             {pos, source.Size(), stored, 0}, 10204);
            CheckStreamRemaining(source, stored, 10204);
            auto* block = GetMemAs<std::uint8_t>(stored + BlobBlockHeadSize);
            std::memset(scratch.data() + f->BufferOffset, 0, 8);
            SetBlobBlock(scratch.data(), *f, block);
            blocks.emplace_back(f, block);
            std::memcpy(block, head, 12);
            ReadStreamBuffer(block + BlobBlockHeadSize, stored, source, 10204);
            SetBlobInMemory(false, scratch.data(), *f);
          }
          RecordManager->AppendLoadedRecord(scratch.data(), slot);
        } catch (...) {
          for (auto& [f, b] : blocks) {
            ReleaseBlobBlock(scratch.data(), *f);
            MemoryManager().FreeAndNil(b);
          }
          throw;
        }
      }
    }
  } catch (...) {
    body.reset();
    // The load's error is the one to report; rows that cannot be emptied are this table's
    // memory, freed with it.
    IgnoreCleanupFailure([this] {
      if (RecordManager) EmptyRecords();
    });
    throw;
  }
}

// ---- database -------------------------------------------------------------------------

TKRBMemoryDatabaseData::TKRBMemoryDatabaseData() {
  InMemory = true;
  Temporary = false;
}

void TKRBMemoryDatabaseData::ConnectSession(TKRBBaseSession* session) {
  TKRBLockGuard guard(ThreadSync, true);
  session->SessionID = LastSessionID + 1;
  LastSessionID = session->SessionID;
  Sessions.push_back(session);
}

TKRBTableData* TKRBMemoryDatabaseData::CreateTableData(TKRBLocalCursor& cursor) {
  auto* table = new TKRBMemoryTableData(this, cursor.MemoryTableAllocBy);
  table->SetTableName(cursor.TableName);
  AddTableData(table);
  return table;
}

void TKRBMemoryDatabaseData::SaveToStream(TKRBBaseSession* session, TKRBStream& stream, std::uint8_t algorithm,
                                          std::uint8_t mode, std::int32_t size_argument) {
  TKRBLockGuard guard(ThreadSync, true);
  std::vector<std::string> names;
  GetTableNames(names);
  WriteStreamValue<std::int32_t>(stream, static_cast<std::int32_t>(names.size()), 11759);
  for (const auto& name : names) {
    TKRBLocalCursor cursor;
    cursor.Session = session;
    cursor.ReadOnly = true;
    cursor.InMemory = true;
    cursor.TableName = name;
    cursor.OpenTable(nullptr, nullptr, nullptr);
    cursor.BeginRead();
    try {
      cursor.Table()->SaveToStream(stream, algorithm, mode, size_argument, true);
    } catch (...) {
      cursor.EndRead();
      cursor.CloseTable();
      throw;
    }
    cursor.EndRead();
    cursor.CloseTable();
  }
}

void TKRBMemoryDatabaseData::LoadFromStream(TKRBBaseSession* session, TKRBStream& stream) {
  TKRBLockGuard guard(ThreadSync, true);
  const auto count = ReadStreamValue<std::int32_t>(stream, 11760);
  if (count < 0) RaiseEngineError("Invalid record count = %d. Limit is %d", {count, INT32_MAX}, 11760);
  TKRBLocalCursor cursor;
  cursor.Session = session;
  cursor.InMemory = true;
  for (std::int32_t i = 0; i < count; ++i) cursor.LoadTableFromStream(stream);
}

std::string ReadSavedTableName(TKRBStream& stream) {
  const std::int64_t position = stream.Position();
  std::string name;
  try {
    std::uint8_t raw[kHeaderSize];
    ReadStreamBuffer(raw, kHeaderSize, stream, 11723);
    name.assign(raw[42], '\0');
    ReadStreamBuffer(name.data(), raw[42], stream, 11724);
  } catch (...) {
    name.clear();
  }
  stream.SetPosition(position);
  return name;
}

}  // namespace krb
