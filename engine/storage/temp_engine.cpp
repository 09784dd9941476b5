#include "engine/storage/temp_engine.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>

#include "engine/foundation/containers.h"
#include "engine/base/cleanup.h"
#include "engine/base/coding.h"
#include "engine/foundation/constants.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/stream_utils.h"
#include "engine/storage/local_cursor.h"

namespace krb {

// ---- record manager -------------------------------------------------------------------

namespace {

// The free memory a record manager is sized by, asked of the system at most once a second (and
// again whenever the engine's memory limit changed): nearly every SELECT creates a result table,
// and the system call cost more than the rest of creating it.
std::int64_t RecentAvailableMemory() {
  static std::atomic<std::int64_t> available{-1};
  static std::atomic<std::int64_t> asked_at{0};
  static std::atomic<std::int64_t> limit_then{0};
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  const std::int64_t limit = MemoryManager().MemoryLimit();
  if (available.load() < 0 || now - asked_at.load() >= 1000 || limit != limit_then.load()) {
    limit_then = limit;
    asked_at = now;
    available = MemoryManager().GetAvailableMemory();
  }
  return available.load();
}

// A table may go after its thread's spare blocks (a session's kept result tables, each with its
// first block, when the program ends): its blocks then go back to the engine.
thread_local bool t_spare_blocks_gone = false;

// The memory blocks of this thread's emptied temporary tables, wiped and kept for the next table:
// nearly every SELECT writes a result table and drops it again, and fresh memory for its rows
// costs a page fault per page, more than writing the rows does. Up to kMostKept bytes are kept
// (none under an engine memory limit); a block is handed out for a request of at least half its
// size.
class TKRBSpareRecordBlocks {
 public:
  static constexpr std::int64_t kMostKept = std::int64_t{32} << 20;

  ~TKRBSpareRecordBlocks() {
    t_spare_blocks_gone = true;
    for (std::uint8_t*& block : blocks_) MemoryManager().FreeAndNil(block);
  }

  std::uint8_t* Take(std::int64_t bytes) {
    std::size_t best = blocks_.size();
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      const std::int64_t size = MemoryManager().GetBlockSize(blocks_[i]);
      if (size >= bytes && size / 2 <= bytes &&
          (best == blocks_.size() || size < MemoryManager().GetBlockSize(blocks_[best])))
        best = i;
    }
    if (best == blocks_.size()) return GetMemAs<std::uint8_t>(bytes);
    std::uint8_t* block = blocks_[best];
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(best));
    kept_ -= MemoryManager().GetBlockSize(block);
    return block;
  }

  // Takes `block` (its rows wiped) and nils it.
  void Keep(std::uint8_t*& block) {
    const std::int64_t size = MemoryManager().GetBlockSize(block);
    // Under an engine memory limit, kept memory would count against the statements that run.
    if (kept_ + size > kMostKept || MemoryManager().MemoryLimit() > 0) {
      MemoryManager().FreeAndNil(block);
      return;
    }
    blocks_.push_back(block);
    kept_ += size;
    block = nullptr;
  }

 private:
  std::vector<std::uint8_t*> blocks_;
  std::int64_t kept_ = 0;
};

TKRBSpareRecordBlocks& SpareRecordBlocks() {
  thread_local TKRBSpareRecordBlocks spare;
  return spare;
}

void GiveBackRecordBlock(std::uint8_t*& block) {
  if (t_spare_blocks_gone)
    MemoryManager().FreeAndNil(block);
  else
    SpareRecordBlocks().Keep(block);
}

}  // namespace

TKRBTemporaryRecordManager::TKRBTemporaryRecordManager(std::int32_t record_size, std::int32_t buffer_records,
                                                       std::int32_t mem_alloc_step, std::int64_t memory_limit)
    : TKRBBaseRecordManager(record_size), MemAllocStep(mem_alloc_step) {
  if (record_size == 0) RaiseEngineError("Invalid record size = %d", {0}, 10124);
  BufferRecords = buffer_records < 1 ? 1 : buffer_records;
  const std::int64_t buffer_bytes = static_cast<std::int64_t>(BufferRecords) * RecordSize;
  if (RecordSize < 0 || buffer_bytes > INT32_MAX) RaiseEngineError("Invalid record size = %d", {record_size}, 10124);
  BufferBytes = static_cast<std::int32_t>(buffer_bytes);
  const std::int64_t limit = memory_limit >= 0 ? memory_limit : RecentAvailableMemory() / 10;
  // Clamped to 32 bits: a large machine must not wrap the count into a negative number.
  MaxMemoryRecords = static_cast<std::int32_t>(std::clamp<std::int64_t>(limit / RecordSize, 0, INT32_MAX));
  if (MemAllocStep < 1) MemAllocStep = 1;
  spill_buffer_ = GetMemAs<std::uint8_t>(BufferBytes);
}

TKRBTemporaryRecordManager::~TKRBTemporaryRecordManager() {
  // A destructor cannot report; the rows live in this object's memory and spill file, which
  // go with it.
  IgnoreCleanupFailure([this] { EmptyTable(0); });
  if (spill_buffer_) MemoryManager().FreeAndNil(spill_buffer_);
}

void TKRBTemporaryRecordManager::EmptyTable(std::int32_t) { Empty(false); }

void TKRBTemporaryRecordManager::EmptyForMoreRows() { Empty(true); }

void TKRBTemporaryRecordManager::Empty(bool keep_first_block) {
  RecordCount = 0;
  BufferedCount = 0;
  // The rows are wiped before their memory goes back; the room beyond them was never written
  // (and wiping it would only bring its pages in).
  ForEachMemBlock(MemCount, [](std::uint8_t* block, std::int64_t bytes) {
    std::memset(block, 0, static_cast<std::size_t>(bytes));
  });
  // Block 0 holds the first step of rows (AddMemBlock).
  const std::int32_t first_rows = std::min(MemAllocStep, MaxMemoryRecords);
  const bool keep = keep_first_block && !mem_blocks_.empty() &&
                    static_cast<std::int64_t>(first_rows) * RecordSize <= kKeptFirstBlockBytes &&
                    MemoryManager().MemoryLimit() <= 0;
  for (std::size_t k = keep ? 1 : 0; k < mem_blocks_.size(); ++k) GiveBackRecordBlock(mem_blocks_[k]);
  mem_blocks_.resize(keep ? 1 : 0);
  cached_rows_ = 0;
  MemCount = 0;
  MemCapacity = keep ? first_rows : 0;
  spill_.reset();
}

template <typename F>
void TKRBTemporaryRecordManager::ForEachMemBlock(std::int64_t count, F f) const {
  std::int64_t start = 0;
  for (std::size_t k = 0; k < mem_blocks_.size() && start < count; ++k) {
    const std::int64_t end = std::min<std::int64_t>(k == 0 ? MemAllocStep : 2 * start, MemCapacity);
    f(mem_blocks_[k], (std::min(end, count) - start) * RecordSize);
    start = end;
  }
}

void TKRBTemporaryRecordManager::AddMemBlock() {
  // Block k starts at MemCapacity and ends where the capacity doubles (block 0: one step).
  const std::int64_t end =
      std::min<std::int64_t>(mem_blocks_.empty() ? MemAllocStep : 2 * std::int64_t{MemCapacity}, MaxMemoryRecords);
  mem_blocks_.reserve(mem_blocks_.size() + 1);
  mem_blocks_.push_back(SpareRecordBlocks().Take((end - MemCapacity) * RecordSize));
  MemCapacity = static_cast<std::int32_t>(end);
}

std::uint8_t* TKRBTemporaryRecordManager::FindMemRecord(std::int64_t r) const {
  const int k = std::bit_width(static_cast<std::uint64_t>(r / MemAllocStep));
  const std::int64_t start = k == 0 ? 0 : std::int64_t{MemAllocStep} << (k - 1);
  // As ForEachMemBlock bounds the block: the last one ends at the capacity.
  const std::int64_t end = std::min<std::int64_t>(k == 0 ? MemAllocStep : 2 * start, MemCapacity);
  cached_first_ = start;
  cached_rows_ = static_cast<std::uint64_t>(std::max<std::int64_t>(end - start, 0));
  cached_block_ = mem_blocks_[static_cast<std::size_t>(k)];
  return cached_block_ + (r - start) * RecordSize;
}

void TKRBTemporaryRecordManager::FlushBuffer() {
  if (BufferedCount == 0) return;
  if (BufferedCount > BufferRecords)
    RaiseEngineError("Invalid record count = %d. Limit is %d", {BufferedCount, BufferRecords}, 10126);
  const std::int64_t target =
      (RecordCount - MaxMemoryRecords - BufferedCount) * static_cast<std::int64_t>(RecordSize);
  const std::int64_t before = spill_->Position();
  if (spill_->Seek(target, soFromBeginning) != target)
    RaiseEngineError("Cannot set stream position to %d. Position = %d, Size = %d", {target, before, spill_->Size()},
                     10128);
  const std::int64_t n = static_cast<std::int64_t>(BufferedCount) * RecordSize;
  if (spill_->Write(spill_buffer_, n) != n) throw EKRBException("Error writing to stream", 10125);
  BufferedCount = 0;
}

bool TKRBTemporaryRecordManager::InsertRecord(const std::uint8_t* buffer, TKRBRecordID& id, std::int32_t) {
  try {
    const std::int64_t r = RecordCount;
    if (r >= (std::int64_t{1} << 48) - 1) return false;
    if (MemCount < MaxMemoryRecords) {
      if (MemCount == MemCapacity) AddMemBlock();
      std::memcpy(MemRecord(MemCount), buffer, static_cast<std::size_t>(RecordSize));
      ++MemCount;
    } else {
      if (!spill_) spill_ = std::make_unique<TKRBTempFileStream>();
      if (BufferedCount >= BufferRecords) FlushBuffer();
      std::memcpy(spill_buffer_ + static_cast<std::int64_t>(BufferedCount) * RecordSize, buffer,
                  static_cast<std::size_t>(RecordSize));
      ++BufferedCount;
    }
    id = MakeID(r);
    ++RecordCount;
    return true;
  } catch (...) {
    return false;
  }
}

bool TKRBTemporaryRecordManager::AddMemBlockForAppend() {
  try {
    AddMemBlock();
  } catch (...) {
    return false;
  }
  return true;
}

void TKRBTemporaryRecordManager::OverwriteMemRecord(std::int64_t r, const std::uint8_t* buffer) {
  std::memcpy(MemRecord(r), buffer, static_cast<std::size_t>(RecordSize));
}

void TKRBTemporaryRecordManager::ReadRecordAt(std::int64_t r, std::uint8_t* buffer) {
  if (r < MaxMemoryRecords) {
    std::memcpy(buffer, MemRecord(r), static_cast<std::size_t>(RecordSize));
    return;
  }
  FlushBuffer();
  const std::int64_t target = (r - MaxMemoryRecords) * RecordSize;
  const std::int64_t before = spill_->Position();
  if (spill_->Seek(target, soFromBeginning) != target)
    RaiseEngineError("Cannot set stream position to %d. Position = %d, Size = %d", {target, before, spill_->Size()},
                     10129);
  const std::int64_t got = spill_->Read(buffer, RecordSize);
  if (got != RecordSize)
    RaiseEngineError("Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                     {target, spill_->Size(), RecordSize, got}, 10130);
}

bool TKRBTemporaryRecordManager::ReorderRows(std::span<const std::uint32_t> order) {
  const auto n = static_cast<std::size_t>(RecordCount);
  if (RecordCount != MemCount || order.size() != n) return false;
  std::vector<bool> placed(n, false);
  for (std::uint32_t from : order) {
    if (from >= n || placed[from]) return false;
    placed[from] = true;
  }
  // Each cycle of the permutation is followed once: its first row is held aside, every place
  // takes the row that goes there, and the last place takes the held row.
  std::fill(placed.begin(), placed.end(), false);
  std::vector<std::uint8_t> held(static_cast<std::size_t>(RecordSize));
  const auto size = static_cast<std::size_t>(RecordSize);
  for (std::size_t first = 0; first < n; ++first) {
    if (placed[first] || order[first] == first) continue;
    std::memcpy(held.data(), MemRecord(static_cast<std::int64_t>(first)), size);
    for (std::size_t place = first;;) {
      placed[place] = true;
      const std::size_t from = order[place];
      if (from == first) {
        std::memcpy(MemRecord(static_cast<std::int64_t>(place)), held.data(), size);
        break;
      }
      std::memcpy(MemRecord(static_cast<std::int64_t>(place)), MemRecord(static_cast<std::int64_t>(from)), size);
      place = from;
    }
  }
  std::memset(held.data(), 0, size);
  return true;
}

bool TKRBTemporaryRecordManager::RecordExists(const TKRBRecordID& id, std::int32_t) {
  const std::int64_t r = RecordNumber(id);
  return r >= 0 && r < RecordCount;
}

void TKRBTemporaryRecordManager::GetRecord(TKRBNavigationInfo& nav) {
  if (RecordCount == 0) {
    nav.Result = grrEOF;
    return;
  }
  std::int64_t r = RecordNumber(nav.RecordID);
  if (nav.Bof) {
    if (nav.Mode != grmNext) {
      nav.Result = nav.Mode == grmPrior ? grrBOF : grrNotFound;
      return;
    }
    r = 0;
    nav.Bof = false;
  } else if (nav.Eof) {
    if (nav.Mode != grmPrior) {
      nav.Result = nav.Mode == grmNext ? grrEOF : grrNotFound;
      return;
    }
    r = RecordCount - 1;
    nav.Eof = false;
  } else if (nav.Mode == grmCurrent) {
    if (r < 0 || r >= RecordCount) {
      nav.Result = grrNotFound;
      return;
    }
  } else if (nav.Mode == grmNext) {
    if (r >= RecordCount - 1) {
      nav.Result = grrEOF;
      return;
    }
    ++r;
  } else {
    if (r < 1) {
      nav.Result = grrBOF;
      return;
    }
    --r;
  }
  nav.RecordID = MakeID(r);
  try {
    if (nav.Buffer != nullptr) ReadRecordAt(r, nav.Buffer);
    nav.Result = grrRead;
  } catch (const EKRBException&) {
    nav.Result = grrNotFound;
  }
}

std::int64_t TKRBTemporaryRecordManager::GetRecNo(const TKRBRecordID& id, std::int32_t) {
  const std::int64_t r = RecordNumber(id);
  return r >= 0 && r < RecordCount ? r + 1 : -1;
}

void TKRBTemporaryRecordManager::SaveToStream(TKRBStream& stream) {
  if (spill_) FlushBuffer();
  WriteStreamValue<std::int32_t>(stream, RecordSize, 11215);
  WriteStreamValue<std::int64_t>(stream, RecordCount, 11216);
  WriteStreamValue<std::int32_t>(stream, BufferRecords, 11208);
  WriteStreamValue<std::int32_t>(stream, BufferBytes, 11209);
  WriteStreamValue<std::int32_t>(stream, MemCount, 11210);
  WriteStreamValue<std::int32_t>(stream, MemCapacity, 11211);
  WriteStreamValue<std::int32_t>(stream, MaxMemoryRecords, 11212);
  WriteStreamValue<std::int32_t>(stream, MemAllocStep, 11213);
  ForEachMemBlock(MemCount, [&](const std::uint8_t* block, std::int64_t bytes) {
    WriteStreamBuffer(block, bytes, stream, 11214);
  });
  const std::int64_t spill_size = RecordCount > MaxMemoryRecords && spill_ ? spill_->Size() : 0;
  WriteStreamValue<std::int64_t>(stream, spill_size, 11226);
  if (spill_size > 0) {
    spill_->SetPosition(0);
    std::vector<std::uint8_t> chunk(65536);
    for (std::int64_t left = spill_size; left > 0;) {
      const std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size()));
      ReadStreamBuffer(chunk.data(), n, *spill_, 11226);
      WriteStreamBuffer(chunk.data(), n, stream, 11226);
      left -= n;
    }
  }
}

void TKRBTemporaryRecordManager::LoadFromStream(TKRBStream& stream) {
  EmptyTable(0);
  const auto record_size = ReadStreamValue<std::int32_t>(stream, 11217);
  const auto count = ReadStreamValue<std::int64_t>(stream, 11218);
  const auto buffer_records = ReadStreamValue<std::int32_t>(stream, 11219);
  const auto buffer_bytes = ReadStreamValue<std::int32_t>(stream, 11220);
  const auto mem_count = ReadStreamValue<std::int32_t>(stream, 11221);
  const auto mem_capacity = ReadStreamValue<std::int32_t>(stream, 11222);
  const auto max_memory = ReadStreamValue<std::int32_t>(stream, 11223);
  const auto step = ReadStreamValue<std::int32_t>(stream, 11224);
  // The numbers are outside input: they must describe a store of this table.
  if (record_size != RecordSize || count < 0 || buffer_records < 1 ||
      buffer_bytes != static_cast<std::int64_t>(buffer_records) * record_size || mem_count < 0 ||
      mem_capacity < mem_count || max_memory < 0 || mem_capacity > max_memory ||
      mem_count != std::min<std::int64_t>(count, max_memory))
    RaiseEngineError("Invalid record count = %d. Limit is %d", {count, max_memory}, 11225);
  CheckStreamRemaining(stream, static_cast<std::int64_t>(mem_count) * RecordSize, 11225);
  // The memory capacity doubles as it grows, from one step, so a sound store has no more room
  // beyond its records than a step or its record count; neither the capacity nor a step may
  // exceed the memory the engine may use.
  const std::int64_t ceiling = MemoryManager().GetMemoryCeiling();
  if (step < 1 || mem_capacity - std::int64_t{mem_count} > std::max(step, mem_count) ||
      static_cast<std::int64_t>(mem_capacity) * RecordSize > ceiling ||
      static_cast<std::int64_t>(step) * RecordSize > ceiling)
    RaiseEngineError("Invalid record count = %d. Limit is %d", {mem_capacity, max_memory}, 11225);
  // The saved write buffer is room, not records: this table's own size is kept unless the
  // saved one is smaller.
  if (buffer_bytes <= BufferBytes) {
    BufferRecords = buffer_records;
    BufferBytes = buffer_bytes;
  }
  MaxMemoryRecords = max_memory;
  MemAllocStep = step;
  while (MemCapacity < mem_capacity) AddMemBlock();
  ForEachMemBlock(mem_count, [&](std::uint8_t* block, std::int64_t bytes) {
    ReadStreamBuffer(block, bytes, stream, 11225);
  });
  MemCount = mem_count;
  const auto spill_size = ReadStreamValue<std::int64_t>(stream, 11227);
  if (spill_size != (count - mem_count) * RecordSize)
    RaiseEngineError("Invalid record count = %d. Limit is %d", {count, max_memory}, 11227);
  if (spill_size > 0) {
    CheckStreamRemaining(stream, spill_size, 11227);
    spill_ = std::make_unique<TKRBTempFileStream>();
    std::vector<std::uint8_t> chunk(65536);
    for (std::int64_t left = spill_size; left > 0;) {
      const std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size()));
      ReadStreamBuffer(chunk.data(), n, stream, 11227);
      WriteStreamBuffer(chunk.data(), n, *spill_, 11227);
      left -= n;
    }
  }
  RecordCount = count;
}

// ---- table ----------------------------------------------------------------------------

TKRBTemporaryTableData::TKRBTemporaryTableData(TKRBDatabaseData* database, std::int64_t memory_limit)
    : TKRBTableData(database), MemoryLimit(memory_limit),
      page_manager_(std::make_unique<TKRBTemporaryPageManager>()) {
  IsInMemory = false;
  IsTemporary = true;
}

TKRBTemporaryTableData::~TKRBTemporaryTableData() {
  // A destructor cannot report; rows, indexes and pages are this object's memory and spill
  // files, which go with it.
  IgnoreCleanupFailure([this] {
    if (RecordManager) RecordManager->EmptyTable(-2);
    blob_stream_.reset();
    if (IndexManager) {
      Cursors.clear();
      TKRBTableData::DropAllIndexes(nullptr);
    }
    IndexManager.reset();
    page_manager_->CommitPages(SystemSessionID);
  });
}

void TKRBTemporaryTableData::CreateRecordManager() {
  RecordManager =
      std::make_unique<TKRBTemporaryRecordManager>(GetRecordBufferSize(), BufferRecords, MemAllocStep, MemoryLimit);
}

void TKRBTemporaryTableData::CreateTable(TKRBLocalCursor& cursor, TKRBFieldDefs& field_defs,
                                         TKRBIndexDefs& index_defs, TKRBConstraintDefs& constraint_defs) {
  if (field_defs.GetCount() == 0) throw EKRBException("Error creating table - no fields were specified", 10132);
  // The database named the table when it made this object, and other threads look names up
  // under its lock meanwhile.
  if (TableName != cursor.TableName) {
    TKRBLockGuard guard(Database->ThreadSync, true);
    SetTableName(cursor.TableName);
  }
  ValidateFieldDefs(field_defs);
  ValidateIndexDefs(index_defs);
  ValidateConstraintDefs(constraint_defs);
  SetFieldDefs(field_defs);
  CreateIndexManager(index_defs);
  SetConstraintDefs(constraint_defs);
  if (ConstraintDefs().HasForeignKey)
    throw EKRBException("Foreign keys are not supported in temporary tables", 11426);
  CreateRecordManager();
  GetRecordBufferInfo(cursor);
  blob_stream_.reset();
  if (HasBlobs) blob_stream_ = std::make_unique<TKRBTemporaryStream>();
}

void TKRBTemporaryTableData::DeleteTable(TKRBBaseSession* session, bool cascade, bool force) {
  TKRBTableData::DeleteTable(session, cascade, force);
  const std::int32_t sid = session != nullptr ? session->SessionID : -2;
  if (HasIndexes()) {
    IndexManager->DropAllIndexes(sid);
    page_manager_->CommitPages(sid);
  }
  if (force && !Cursors.empty()) return;
  if (Database != nullptr) Database->FreeTableData(this);
  else delete this;
}

void TKRBTemporaryTableData::EmptyTable(TKRBLocalCursor* cursor, bool ignore_actions) {
  blob_stream_.reset();
  TKRBTableData::EmptyTable(cursor, ignore_actions);
  Records().EmptyForMoreRows();
  if (HasBlobs) blob_stream_ = std::make_unique<TKRBTemporaryStream>();
  // Only an index writes pages of this table (its rows and BLOBs are in memory): a result table
  // without one has none pending.
  if (!HasIndexes()) return;
  if (page_manager_->HasPagesToCommit(SystemSessionID)) page_manager_->CommitPages(SystemSessionID);
  if (cursor != nullptr && page_manager_->HasPagesToCommit(cursor->GetSessionID()))
    page_manager_->CommitPages(cursor->GetSessionID());
}

bool TKRBTemporaryTableData::RenameFields(std::size_t count,
                                          const std::function<const std::string&(std::size_t)>& name_of) {
  TKRBFieldDefs& fields = FieldDefs();
  if (HasIndexes() || static_cast<std::size_t>(fields.GetCount()) != count) return false;
  // A pooled result taken by the same statement again keeps the names of its plain columns.
  auto changes = [&](std::size_t i) { return fields.GetFieldDef(static_cast<std::int32_t>(i))->Name() != name_of(i); };
  std::size_t first = 0;
  while (first < count && !changes(first)) ++first;
  if (first == count) return true;
  // A cursor's field keeps a name of its own that a projection gave it: it follows a renamed
  // field only while it shows the field's old name, so the cursors go before the table's fields.
  for (TKRBLocalCursor* cursor : Cursors)
    for (TKRBFieldDefs* defs : {&cursor->FieldDefs, &cursor->VisibleFieldDefs})
      for (std::int32_t i = 0; i < defs->GetCount(); ++i) {
        TKRBFieldDef& def = *defs->GetFieldDef(i);
        const auto field_no = static_cast<std::size_t>(def.TableFieldNo);
        if (def.TableFieldNo < 0 || field_no < first || field_no >= count) continue;
        const std::string& old_name = fields.GetFieldDef(def.TableFieldNo)->Name();
        const std::string& name = name_of(field_no);
        if (old_name != name && def.Name() == old_name) def.SetName(name);
      }
  for (std::size_t i = first; i < count; ++i) {
    TKRBFieldDef& def = *fields.GetFieldDef(static_cast<std::int32_t>(i));
    const std::string& name = name_of(i);
    if (def.Name() != name) def.SetName(name);
  }
  return true;
}

void TKRBTemporaryTableData::OpenCursor(TKRBLocalCursor& cursor) {
  cursor.TableName = TableName;
  TKRBTableData::OpenCursor(cursor);
}

void TKRBTemporaryTableData::CloseCursor(TKRBLocalCursor& cursor) {
  TKRBTableData::CloseCursor(cursor);
  // The table goes away with its last cursor.
  if (Cursors.empty() && !cursor.Loading) DeleteTable(cursor.Session, true, false);
}

void TKRBTemporaryTableData::AddIndex(TKRBIndexDef& index_def, TKRBLocalCursor& cursor) {
  TKRBTableData::AddIndex(index_def, cursor);
  page_manager_->CommitPages(cursor.GetSessionID());
}

bool TKRBTemporaryTableData::InsertRecord(TKRBLocalCursor& cursor) {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10134);
  if (cursor.CurrentBuffer == nullptr) throw EKRBException("Nil pointer occured", 10135);
  const std::int32_t sid = cursor.GetSessionID();
  auto commit = [&] { page_manager_->CommitPages(sid); };
  // A row without keys to write or a built record set to extend (a query's result rows) is only
  // appended: the row store's insert takes nothing back and throws nothing.
  if (!HasIndexes() && (cursor.Bitmap() == nullptr || !cursor.Bitmap()->IsBuilt())) {
    TKRBRecordID id;
    if (!RecordManager->InsertRecord(static_cast<const std::uint8_t*>(cursor.CurrentBuffer), id, sid)) {
      commit();
      return false;
    }
    cursor.RecordID = id;
    cursor.Bof = cursor.Eof = false;
    return true;
  }
  // Rows are appended and never taken back (the record manager deletes none).
  return InsertRowAndKeys(cursor, false,
                          {[&] {
                             if (HasIndexes()) commit();
                           },
                           commit, nullptr});
}

std::int32_t TKRBTemporaryTableData::GetRecord(TKRBLocalCursor& cursor, std::int32_t mode) {
  // The next row of a walk through the rows in memory, the usual read of a result, is copied from
  // where it lies; that read asks all that the checks below ask (and a row in memory means rows).
  if (mode == grmNext && ReadNextMemoryRow(cursor)) return grrRead;
  if (cursor.IsRestricted() || cursor.HasIndex() || cursor.CurrentBuffer == nullptr || !RecordManager ||
      IndexManager == nullptr)
    return TKRBTableData::GetRecord(cursor, mode);
  TKRBTemporaryRecordManager& records = Records();
  if (records.RecordCount == 0) return grrEOF;
  // What ReadRecord would hand the record manager.
  TKRBNavigationInfo nav = NavFromCursor(cursor, mode);
  records.RepairRead = RepairRead;
  records.TKRBTemporaryRecordManager::GetRecord(nav);
  cursor.RecordID = nav.RecordID;
  cursor.Bof = nav.Bof;
  cursor.Eof = nav.Eof;
  return nav.Result;
}

void TKRBTemporaryTableData::DeleteRecords(TKRBLocalCursor&) {
  throw EKRBException("Error - operation is not supported", 11301);
}

void TKRBTemporaryTableData::SetPhysicalRecNo(TKRBLocalCursor& cursor, std::int64_t rec_no) {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10136);
  cursor.RecordID = TKRBTemporaryRecordManager::MakeID(rec_no <= 1 ? 0 : rec_no - 1);
}

std::int64_t TKRBTemporaryTableData::GetPhysicalRecNo(TKRBLocalCursor& cursor) {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10137);
  return TKRBTemporaryRecordManager::RecordNumber(cursor.RecordID) + 1;
}

std::int64_t TKRBTemporaryTableData::GetRecordCount() {
  if (!RecordManager) throw EKRBException("Nil pointer occured", 10133);
  return RecordManager->GetRecordCount();
}

TKRBLocalBLOBStream* TKRBTemporaryTableData::OpenBlob(TKRBLocalCursor& cursor, bool new_value, bool read_existing,
                                                     std::int32_t field_no) {
  if (!blob_stream_) throw EKRBException("Nil pointer occured", 10140);
  const TKRBFieldDef* f = FieldDefs().GetFieldDef(field_no);
  TKRBBLOBDescriptor descriptor;
  descriptor.BlockSize = f->BlobBlockSize;
  descriptor.Algorithm = static_cast<TCompressionAlgorithm>(f->BlobCompressionAlgorithm);
  descriptor.Mode = f->BlobCompressionLevel;
  auto base = std::make_unique<TKRBTemporaryStream>();
  const auto* buffer = static_cast<const std::uint8_t*>(cursor.CurrentBuffer);
  if (!new_value && read_existing && buffer != nullptr && !GetBufferBit(field_no, buffer)) {
    const std::int64_t pos = LoadLEInt64(buffer + f->BufferOffset);
    const std::int64_t before = blob_stream_->Position();
    if (pos < 0 || blob_stream_->Seek(pos, soFromBeginning) != pos)
      RaiseEngineError("Cannot set stream position to %d. Position = %d, Size = %d",
                       {pos, before, blob_stream_->Size()}, 10141);
    std::uint8_t head[20];
    ReadStreamBuffer(head, 20, *blob_stream_, 10142);
    const std::int32_t block_count = LoadLEInt32(head);
    descriptor.Size = LoadLEInt64(head + 4);
    const std::int64_t stored = LoadLEInt64(head + 12);
    if (stored < 0) RaiseEngineError("Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                                     {pos, blob_stream_->Size(), stored, 0}, 10142);
    CheckStreamRemaining(*blob_stream_, stored, 10142);
    descriptor.BlockCount = block_count;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(stored));
    ReadStreamBuffer(data.data(), stored, *blob_stream_, 10142);
    WriteStreamBuffer(data.data(), stored, *base, 10142);
    base->SetPosition(0);
    return new TKRBLocalBLOBStream(std::move(base), descriptor, false, field_no, 2, &cursor);
  }
  return new TKRBLocalBLOBStream(std::move(base), descriptor, true, field_no, 2, &cursor);
}

void TKRBTemporaryTableData::WriteBlob(TKRBLocalCursor& cursor, std::int32_t field_no, TKRBLocalBLOBStream& blob) {
  if (!blob_stream_) throw EKRBException("Nil pointer occured", 10144);
  if (!blob.Modified) return;
  auto* buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  if (blob.Size() == 0) {
    SetBufferBit(true, field_no, buffer);
    return;
  }
  const TKRBFieldDef* f = FieldDefs().GetFieldDef(field_no);
  SetStreamPosition(*blob_stream_, 10422, blob_stream_->Size());
  const std::int64_t pos = blob_stream_->Position();
  TKRBStream& data = blob.Compressed().BaseStream();
  const std::int64_t stored = data.Size();
  std::uint8_t head[20];
  const auto block_count = static_cast<std::int32_t>(blob.Compressed().Descriptor().BlockCount);
  const std::int64_t size = blob.Compressed().UncompressedSize();
  StoreLE32(head, block_count);
  StoreLE64(head + 4, size);
  StoreLE64(head + 12, stored);
  const std::int64_t written = blob_stream_->Write(head, 20);
  if (written != 20)
    RaiseEngineError("Cannot write to stream. Position = %d, Stream size = %d, Block size = %d, Bytes Write = %d",
                     {pos, blob_stream_->Size(), 20, written}, 10145);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stored));
  data.SetPosition(0);
  ReadStreamBuffer(bytes.data(), stored, data, 10145);
  WriteStreamBuffer(bytes.data(), stored, *blob_stream_, 10145);
  StoreLE64(buffer + f->BufferOffset, pos);
  SetBufferBit(false, field_no, buffer);
}

void TKRBTemporaryTableData::SaveToStream(TKRBLocalCursor& cursor, TKRBStream& stream, std::uint8_t, std::uint8_t,
                                          std::int32_t, bool allow_attached) {
  TKRBTableData::SaveToStream(cursor, stream, 0, 0, 0, allow_attached);
  FieldManager->SaveToStream(stream);
  IndexManager->SaveToStream(stream);
  RecordManager->SaveToStream(stream);
  const std::int64_t blob_size = blob_stream_ ? blob_stream_->Size() : 0;
  WriteStreamValue<std::int64_t>(stream, blob_size, 11194);
  if (blob_size > 0) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(blob_size));
    blob_stream_->SetPosition(0);
    ReadStreamBuffer(bytes.data(), blob_size, *blob_stream_, 11194);
    WriteStreamBuffer(bytes.data(), blob_size, stream, 11194);
  }
}

void TKRBTemporaryTableData::LoadFromStream(TKRBLocalCursor& cursor, TKRBStream& stream) {
  TKRBTableData::LoadFromStream(cursor, stream);
  std::string name;
  do name = MakeUniqueName("TEMPORARY_TABLE_");
  while (Database->TableExists(name));
  SetTableName(name);
  FieldManager = std::make_unique<TKRBBaseFieldManager>(this, nullptr);
  FieldManager->LoadFromStream(stream);
  FieldDefs().CalcOffsets();
  HasBlobs = false;
  for (std::int32_t i = 0; i < FieldDefs().GetCount(); ++i) {
    const TKRBFieldDef* f = FieldDefs().GetFieldDef(i);
    if (!IsBLOBBaseType(f->BaseType)) continue;
    HasBlobs = true;
    if (f->BlobBlockSize <= 0) RaiseEngineError("BLOB block size should be > 0 for field %s", {f->Name()}, 11333);
  }
  ConstraintManager = std::make_unique<TKRBBaseConstraintManager>(this);
  IndexManager = std::make_unique<TKRBBaseIndexManager>(this);
  IndexManager->LoadFromStream(stream);
  CreateRecordManager();
  RecordManager->LoadFromStream(stream);
  const auto blob_size = ReadStreamValue<std::int64_t>(stream, 11195);
  blob_stream_.reset();
  if (HasBlobs) blob_stream_ = std::make_unique<TKRBTemporaryStream>();
  if (blob_size < 0) RaiseEngineError("Invalid record count = %d. Limit is %d", {blob_size, 0}, 11195);
  if (blob_size > 0) {
    if (!blob_stream_) RaiseEngineError("Invalid record count = %d. Limit is %d", {blob_size, 0}, 11195);
    CheckStreamRemaining(stream, blob_size, 11195);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(blob_size));
    ReadStreamBuffer(bytes.data(), blob_size, stream, 11195);
    WriteStreamBuffer(bytes.data(), blob_size, *blob_stream_, 11195);
  }
}

// ---- database -------------------------------------------------------------------------

TKRBTemporaryDatabaseData::TKRBTemporaryDatabaseData() {
  Temporary = true;
  InMemory = false;
  DatabaseName = "TEMP";
}

void TKRBTemporaryDatabaseData::ConnectSession(TKRBBaseSession* session) {
  TKRBLockGuard guard(ThreadSync, true);
  session->SessionID = ++LastSessionID;
  Sessions.push_back(session);
}

TKRBTableData* TKRBTemporaryDatabaseData::CreateTableData(TKRBLocalCursor& cursor) {
  auto* table = new TKRBTemporaryTableData(this, MemoryLimit);
  TKRBLockGuard guard(ThreadSync, true);
  std::string name;
  do name = MakeUniqueName("TEMPORARY_TABLE_");
  while (FindTableByName(name) != nullptr);
  table->SetTableName(name);
  cursor.TableName = name;
  Tables.push_back(table);
  return table;
}

std::unique_ptr<TKRBTableData> TKRBTemporaryDatabaseData::CreateUnlistedTableData(TKRBLocalCursor&) {
  return std::make_unique<TKRBTemporaryTableData>(this, MemoryLimit);
}

}  // namespace krb
