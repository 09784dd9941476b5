// TKRBTableData: record operations, constraints, bulk operations and BLOB values in buffers.
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/base/coding.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/stream_utils.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/table_data.h"

namespace krb {

namespace {

void Run(const TKRBTableData::TKRBWriteStep& step) { step.Run(); }

}  // namespace

// Stores the row first, because the index keys need its record ID, then the keys, then runs
// Publish, and only then updates the cursor's set. False means the record manager refused the row;
// other failures leave as exceptions.
[[gnu::hot]] bool TKRBTableData::InsertRowAndKeys(TKRBLocalCursor& cursor, bool take_back_row,
                                                  const TKRBRecordWriteSteps& steps) {
  const std::int32_t sid = cursor.GetSessionID();
  auto* buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  // The position lives on the stack: a row written costs no allocation for it.
  std::uint8_t position[TKRBCursor::PositionSize];
  cursor.SavePositionTo(position);
  // Marks the point after which the insert stands. If updating the cursor's set throws later,
  // neither Failed runs nor the old position returns, since the row is already published.
  bool published = false;
  try {
    TKRBRecordID id;
    if (!RecordManager->InsertRecord(buffer, id, sid)) {
      Run(steps.Refused);
      return false;
    }
    cursor.RecordID = id;
    if (HasIndexes()) {
      try {
        IndexManager->InsertKeys(cursor);
      } catch (...) {
        // The row is already stored when a key fails, for example as a duplicate. With
        // take_back_row it is deleted here; without it the row is still stored when the exception
        // goes on to the outer handler.
        if (take_back_row) {
          TKRBRecordID back = id;
          RecordManager->DeleteRecord(back, sid);
        }
        throw;
      }
    }
    Run(steps.Publish);
    published = true;
    // The cursor now stands on the new row. The saved position is passed on so that
    // AfterInsertBitmap can return there if the row fails the filter.
    cursor.Bof = cursor.Eof = false;
    if (cursor.Bitmap() != nullptr && cursor.Bitmap()->IsBuilt()) AfterInsertBitmap(cursor, position);
  } catch (...) {
    if (!published) {
      cursor.RestorePosition(position);
      Run(steps.Failed);
    }
    throw;
  }
  return true;
}

// Checks keys, runs the foreign key actions, changes the index keys and writes the row last.
// OldBuffer must hold the row as it was before the edit: when it is null, the actions and the
// index keys are skipped.
bool TKRBTableData::UpdateRowAndKeys(TKRBLocalCursor& cursor, const TKRBRecordWriteSteps& steps, bool check_keys) {
  const std::int32_t sid = cursor.GetSessionID();
  auto* buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  try {
    if (ConstraintManager && check_keys)
      ConstraintManager->CheckKeyConstraints(sid, cursor.RecordID, false,
                                             static_cast<const std::uint8_t*>(cursor.OldBuffer), buffer);
    // Only a changed primary key can leave referring rows behind, so an update of other columns
    // runs no actions.
    if (ConstraintManager && HasUpdateActions() && cursor.OldBuffer != nullptr && PrimaryKeyChanged(cursor))
      ApplyForeignKeyActions(cursor, true);
    if (HasIndexes() && cursor.OldBuffer != nullptr) IndexManager->UpdateKeys(cursor);
    if (!RecordManager->UpdateRecord(buffer, cursor.RecordID, sid)) {
      Run(steps.Refused);
      return false;
    }
    Run(steps.Publish);
  } catch (...) {
    Run(steps.Failed);
    throw;
  }
  // Outside the try block on purpose of order: an exception here must not run Failed for a change
  // that is already published.
  if (cursor.Bitmap() != nullptr && cursor.Bitmap()->IsBuilt()) AfterUpdateBitmap(cursor);
  return true;
}

// Expects the cursor on the row to delete. On success the cursor stands on a neighbour, or at BOF
// when there is none; just the ID is set, and the neighbour's row is not read into the buffer.
bool TKRBTableData::DeleteRowAndKeys(TKRBLocalCursor& cursor, const TKRBRecordWriteSteps& steps) {
  const std::int32_t sid = cursor.GetSessionID();
  TKRBRecordID neighbour;
  bool has_neighbour = false;
  const TKRBRecordID id = cursor.RecordID;
  try {
    if (ConstraintManager && HasDeleteActions()) ApplyForeignKeyActions(cursor, false);
    // Sought after the foreign key actions, which may delete rows of this table too, and before
    // this row goes, because the step to a neighbour starts from it.
    has_neighbour = FindDeleteNeighbour(cursor, neighbour);
    if (HasIndexes()) {
      IndexManager->DeleteKeys(cursor);
    } else {
      // The row is read for its BLOBs, which go with it.
      TKRBNavigationInfo nav;
      nav.SessionID = sid;
      nav.Mode = grmCurrent;
      nav.RecordID = id;
      nav.Buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
      RecordManager->GetRecord(nav);
    }
    TKRBRecordID del = id;
    if (!RecordManager->DeleteRecord(del, sid)) {
      Run(steps.Refused);
      return false;
    }
    Run(steps.Publish);
  } catch (...) {
    Run(steps.Failed);
    throw;
  }
  // The BLOB blocks are freed only once the delete is through. After a refusal or an exception the
  // buffer still holds them.
  FreeBlobs(static_cast<std::uint8_t*>(cursor.CurrentBuffer));
  if (cursor.Bitmap() != nullptr && cursor.Bitmap()->IsBuilt() && cursor.Bitmap()->Contains(id))
    cursor.Bitmap()->Remove(id);
  if (GetRecordCount() > 0 && has_neighbour) {
    cursor.RecordID = neighbour;
    cursor.Bof = cursor.Eof = false;
  } else {
    cursor.SetBOF();
  }
  return true;
}

[[gnu::hot]] void TKRBTableData::CheckConstraints(TKRBLocalCursor& cursor, std::int32_t session_id,
                                                  bool skip_foreign_keys,
                                                  const TKRBRecordID& record_id, bool is_insert,
                                                  const std::uint8_t* old_buffer,
                                                  const std::uint8_t* new_buffer) {
  if (!HasConstraints()) return;
  ConstraintManager->CheckConstraints(cursor, session_id, skip_foreign_keys, record_id, is_insert, old_buffer,
                                      new_buffer);
}

void TKRBTableData::ApplyDefaults(TKRBLocalCursor& cursor, std::uint8_t* buffer, bool with_autoinc) {
  FieldManager->ApplyDefaults(cursor.Session, buffer, with_autoinc);
}

// Frees only the BLOB blocks marked as in memory, the mark WriteBlob sets on the blocks it
// creates. Blocks with the stored marker are left alone.
void TKRBTableData::CancelEdit(TKRBLocalCursor& cursor, bool /*is_insert*/) {
  if (cursor.CurrentBuffer != nullptr) FreeEditBlobs(static_cast<std::uint8_t*>(cursor.CurrentBuffer));
}

// Tells whether another row already holds the key in new_buffer. For an update the old and new
// keys are compared first, because the index would otherwise report the row's own entry as a
// conflict.
[[gnu::hot]] bool TKRBTableData::IsKeyTaken(std::int32_t session_id, std::int32_t index_id,
                                            const TKRBRecordID& /*record_id*/, bool is_insert,
                                            const std::uint8_t* old_buffer,
                                            const std::uint8_t* new_buffer) {
  TKRBIndex* index = nullptr;
  // A changed row that keeps its key takes no other row's key (asked before the count's lock).
  if (!is_insert && old_buffer != nullptr) {
    index = IndexManager->GetIndex(index_id);
    // The plain field comparison is tried first. Values that differ but compare as equal under the
    // index's own rules also count as an unchanged key.
    if (index->KeyFieldsEqual(old_buffer, new_buffer) ||
        index->CompareKeys(old_buffer, new_buffer, index->GetIndexDef()->GetColumnCount()) == 0)
      return false;
  }
  if (index == nullptr) index = IndexManager->GetIndex(index_id);
  // An empty table takes no key: the count (a locked read on a database file) is asked only
  // when the index holds the key.
  return !index->IsKeyFree(session_id, new_buffer) && GetRecordCount() > 0;
}

// ---- BLOB values in record buffers ------------------------------------------------------

bool TKRBTableData::IsBlobInMemory(const std::uint8_t* buffer, const TKRBFieldDef& field) {
  // The marker is the 16-bit word in bytes 6 and 7 of the field's slot, clear of the block handle
  // in bytes 0 to 3. For a slot at offset 40 it is read from offset 46.
  return LoadLE16(buffer + field.BufferOffset + 6) == BlobInMemoryMarker;
}

// Changes the marker alone; the handle and the block it leads to stay as they are.
void TKRBTableData::SetBlobInMemory(bool in_memory, std::uint8_t* buffer, const TKRBFieldDef& field) {
  const std::uint16_t marker = in_memory ? BlobInMemoryMarker : BlobStoredMarker;
  StoreLE16(buffer + field.BufferOffset + 6, marker);
}

// In-memory BLOB blocks are reached through a 32-bit handle in the slot's first four bytes:
// a full address would not fit beside the marker word. Handle 0 is no block.
namespace {
// Handle h stands for blocks_[h - 1], so the first block gets handle 1 and 0 stays free for no
// block. The registry does not own the memory: Remove only forgets the address. Handles are
// reused, so one must not be kept after its removal, as it may then lead to another block. The
// mutex guards both vectors.
class BlobBlockRegistry {
 public:
  std::uint32_t Put(std::uint8_t* block) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!free_.empty()) {
      const std::uint32_t h = free_.back();
      free_.pop_back();
      blocks_[h - 1] = block;
      return h;
    }
    // Keeps the highest handle within 32 bits; past that point a new handle would wrap round to a
    // small value already in use.
    if (blocks_.size() >= UINT32_MAX - 1) throw EKRBException("Nil pointer occured", 10112);
    blocks_.push_back(block);
    return static_cast<std::uint32_t>(blocks_.size());
  }
  std::uint8_t* Get(std::uint32_t h) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Zero, a handle beyond the list and a removed handle all give nullptr, the last because
    // Remove clears its entry.
    return h == 0 || h > blocks_.size() ? nullptr : blocks_[h - 1];
  }
  void Remove(std::uint32_t h) {
    std::lock_guard<std::mutex> guard(mutex_);
    // The check for an empty entry matters: removing a handle twice would put it on the free list
    // twice, and two blocks would then share it.
    if (h == 0 || h > blocks_.size() || blocks_[h - 1] == nullptr) return;
    blocks_[h - 1] = nullptr;
    free_.push_back(h);
  }

 private:
  std::mutex mutex_;
  std::vector<std::uint8_t*> blocks_;
  std::vector<std::uint32_t> free_;
};

BlobBlockRegistry& BlobBlocks() {
  // Created on first use and not destroyed, so the registry still works for buffers released while
  // static objects are torn down at exit.
  static BlobBlockRegistry& registry = *new BlobBlockRegistry();
  return registry;
}

std::uint32_t BlobHandle(const std::uint8_t* buffer, const TKRBFieldDef& field) {
  return LoadLE32(buffer + field.BufferOffset);
}
}  // namespace

std::uint8_t* TKRBTableData::GetBlobBlock(const std::uint8_t* buffer, const TKRBFieldDef& field) {
  return BlobBlocks().Get(BlobHandle(buffer, field));
}

// Overwrites the handle without removing the one before it from the registry. A caller that wants
// the earlier block gone must call FreeBlob first, as WriteBlob does for in-memory blocks.
void TKRBTableData::SetBlobBlock(std::uint8_t* buffer, const TKRBFieldDef& field, std::uint8_t* block) {
  const std::uint32_t h = block == nullptr ? 0 : BlobBlocks().Put(block);
  StoreLE32(buffer + field.BufferOffset, h);
}

// Drops the handle but does not free the memory. The caller must have fetched the block
// beforehand, because it cannot be reached through the slot afterwards.
void TKRBTableData::ReleaseBlobBlock(std::uint8_t* buffer, const TKRBFieldDef& field) {
  BlobBlocks().Remove(BlobHandle(buffer, field));
  StoreLE32(buffer + field.BufferOffset, 0);
}

// A set bit means the field has no value, so there is nothing to free. The bit is set again at the
// end, which makes a second call for the same field harmless.
void TKRBTableData::FreeBlob(std::uint8_t* buffer, std::int32_t field_no) {
  if (!HasBlobs) return;
  const TKRBFieldDef* f = FieldDefs().GetFieldDef(field_no);
  if (GetBufferBit(field_no, buffer)) return;
  std::uint8_t* block = GetBlobBlock(buffer, *f);
  // A field with a value must have a block, so a missing one is an error and not an empty BLOB.
  if (block == nullptr) throw EKRBException("Nil pointer occured", 10118);
  ReleaseBlobBlock(buffer, *f);
  MemoryManager().FreeAndNil(block);
  SetBufferBit(true, field_no, buffer);
}

// Frees the blocks whatever their marker says, as suits a row that is going away. FreeEditBlobs is
// the narrower form for a row that stays.
void TKRBTableData::FreeBlobs(std::uint8_t* buffer) {
  if (!HasBlobs) return;
  for (std::int32_t i = 0; i < FieldDefs().GetCount(); ++i)
    if (IsBLOBBaseType(FieldDefs().GetFieldDef(i)->BaseType)) FreeBlob(buffer, i);
}

// Takes only fields that have a value and carry the in-memory marker. The bit is tested first
// because the slot of a field without a value need not hold a meaningful marker.
void TKRBTableData::FreeEditBlobs(std::uint8_t* buffer) {
  if (!HasBlobs) return;
  for (std::int32_t i = 0; i < FieldDefs().GetCount(); ++i) {
    const TKRBFieldDef* f = FieldDefs().GetFieldDef(i);
    if (IsBLOBBaseType(f->BaseType) && !GetBufferBit(i, buffer) && IsBlobInMemory(buffer, *f)) FreeBlob(buffer, i);
  }
}

// Sets the marker of every BLOB field that has a value. This decides which blocks a later
// FreeEditBlobs frees: those marked as in memory go, the others stay.
void TKRBTableData::MarkBlobsInBuffer(bool in_memory, TKRBLocalCursor& cursor) {
  if (!HasBlobs || cursor.CurrentBuffer == nullptr) return;
  auto* buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  for (std::int32_t i = 0; i < FieldDefs().GetCount(); ++i) {
    const TKRBFieldDef* f = FieldDefs().GetFieldDef(i);
    if (IsBLOBBaseType(f->BaseType) && !GetBufferBit(i, buffer)) SetBlobInMemory(in_memory, buffer, *f);
  }
}

// Gives the caller a new stream over a copy of the stored bytes. Writing to the stream does not
// change the row's block; that takes a call of WriteBlob.
TKRBLocalBLOBStream* TKRBTableData::OpenBlob(TKRBLocalCursor& cursor, bool /*new_value*/, bool read_existing,
                                            std::int32_t field_no) {
  const TKRBFieldDef* f = FieldDefs().GetFieldDef(field_no);
  if (f->BlobBlockSize == 0) throw EKRBException("Stream block size = 0 is not allowed", 10420);
  TKRBBLOBDescriptor descriptor;
  descriptor.BlockSize = f->BlobBlockSize;
  descriptor.Algorithm = static_cast<TCompressionAlgorithm>(f->BlobCompressionAlgorithm);
  descriptor.Mode = f->BlobCompressionLevel;
  auto base = std::make_unique<TKRBTemporaryStream>();
  auto* buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  // Without a value to read, the stream starts empty and the block is not looked at.
  if (!read_existing || buffer == nullptr || GetBufferBit(field_no, buffer))
    return new TKRBLocalBLOBStream(std::move(base), descriptor, true, field_no, 2, &cursor);
  const std::uint8_t* block = GetBlobBlock(buffer, *f);
  if (block == nullptr) throw EKRBException("Nil pointer occured", 10112);
  // The block starts with the block count in bytes 0 to 3 and the uncompressed size in bytes 4 to
  // 11, as WriteBlob lays them out. The stored data follows from BlobBlockHeadSize on.
  descriptor.BlockCount = LoadLEInt32(block);
  descriptor.Size = LoadLEInt64(block + 4);
  // The stored length is not kept in the head but follows from the size of the allocation. A block
  // allocated as the head plus 100 bytes gives 100. WriteBlob must therefore allocate exactly what
  // it stores.
  const std::int64_t stored = MemoryManager().GetBlockSize(block) - BlobBlockHeadSize;
  WriteStreamBuffer(block + BlobBlockHeadSize, stored, *base, 10117);
  // Copying leaves the stream at its end, and the reader has to start at the first byte.
  base->SetPosition(0);
  return new TKRBLocalBLOBStream(std::move(base), descriptor, false, field_no, 2, &cursor);
}

// Builds a complete new block from the stream and only then puts it into the row's slot. An
// unmodified stream leaves the buffer as it is.
void TKRBTableData::WriteBlob(TKRBLocalCursor& cursor, std::int32_t field_no, TKRBLocalBLOBStream& blob) {
  if (!blob.Modified) return;
  auto* buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  const TKRBFieldDef* f = FieldDefs().GetFieldDef(field_no);
  // A block with the stored marker is not freed here. Rows are copied byte for byte with their
  // handles, as UpdateRecords does for the old row, so another buffer may still lead to it.
  if (!GetBufferBit(field_no, buffer) && IsBlobInMemory(buffer, *f)) FreeBlob(buffer, field_no);
  if (blob.Size() == 0) {
    // A BLOB of length zero is kept as a field without a value: handle 0 and the bit set.
    SetBlobBlock(buffer, *f, nullptr);
    SetBufferBit(true, field_no, buffer);
    return;
  }
  TKRBStream& data = blob.Compressed().BaseStream();
  const std::int64_t stored = data.Size();
  auto* block = GetMemAs<std::uint8_t>(stored + BlobBlockHeadSize);
  const auto block_count = static_cast<std::int32_t>(blob.Compressed().Descriptor().BlockCount);
  const std::int64_t size = blob.Compressed().UncompressedSize();
  StoreLE32(block, block_count);
  StoreLE64(block + 4, size);
  data.SetPosition(0);
  const std::int64_t got = data.Read(block + BlobBlockHeadSize, stored);
  // The block is not in the slot yet, so it has to be freed here before the error is raised;
  // nothing else knows its address.
  if (got != stored) {
    MemoryManager().FreeAndNil(block);
    RaiseEngineError("Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                     {0, stored, stored, got}, 10117);
  }
  // The in-memory marker lets CancelEdit find and free this block if the edit is given up.
  SetBlobBlock(buffer, *f, block);
  SetBlobInMemory(true, buffer, *f);
  SetBufferBit(false, field_no, buffer);
}

// ---- field data -----------------------------------------------------------------------

bool TKRBTableData::GetRecordFieldData(std::int32_t field_no, const TKRBFieldDefs& field_defs, void* dest,
                                       const std::uint8_t* buffer) {
  if (buffer == nullptr) throw EKRBException("Nil pointer occured", 10003);
  if (field_no < 0 || field_no >= field_defs.GetCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {field_no, field_defs.GetCount()}, 10000);
  if (GetBufferBit(field_no, buffer)) return false;
  // With no destination the call only answers whether the field has a value.
  if (dest == nullptr) return true;
  const TKRBFieldDef* f = field_defs.GetFieldDef(field_no);
  // The slot of a BLOB holds a handle and a marker, not the data, so nothing is copied to dest.
  // The content is read through OpenBlob.
  if (IsBLOBAdvancedType(f->AdvancedType)) return true;
  if (IsStringType(f->BaseType)) {
    const std::int32_t terminator = IsWideStringBaseType(f->BaseType) ? 2 : 1;
    const std::int32_t n = StrDataLength(buffer + f->BufferOffset, f->AdvancedType, f->DataSize);
    // Copies the text and its terminator but not the rest of the slot. A single-byte text of 5
    // bytes in a slot of 21 copies 6 bytes; a text that fills the slot is cut off at DataSize and
    // has no terminator.
    std::memcpy(dest, buffer + f->BufferOffset, static_cast<std::size_t>(std::min(n + terminator, f->DataSize)));
    return true;
  }
  // Other types are copied whole, so dest must have room for DataSize bytes.
  std::memcpy(dest, buffer + f->BufferOffset, static_cast<std::size_t>(f->DataSize));
  return true;
}

// A null value only sets the field's bit; the bytes in the slot stay, and readers must test the
// bit first. Other types than strings need DataSize readable bytes at value.
void TKRBTableData::SetRecordFieldData(std::int32_t field_no, const TKRBFieldDefs& field_defs, const void* value,
                                       std::uint8_t* buffer) {
  if (field_no < 0 || field_no >= field_defs.GetCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {field_no, field_defs.GetCount()}, 10004);
  if (value == nullptr) {
    SetBufferBit(true, field_no, buffer);
    return;
  }
  SetBufferBit(false, field_no, buffer);
  const TKRBFieldDef* f = field_defs.GetFieldDef(field_no);
  std::uint8_t* slot = buffer + f->BufferOffset;
  if (IsStringType(f->BaseType)) {
    const std::int32_t terminator = IsWideStringBaseType(f->BaseType) ? 2 : 1;
    std::int32_t n = StrDataLength(value, f->AdvancedType);
    // An empty string is stored as a field without a value, so the bit cleared above is set again.
    if (n == 0) {
      SetBufferBit(true, field_no, buffer);
      return;
    }
    // Text that is too long is cut to leave room for the terminator. With a slot of 11 bytes, a
    // single-byte text of 20 is cut to 10 and the terminator goes into the last byte.
    if (n + terminator > f->DataSize) n = f->DataSize - terminator;
    // Keeps a wide string from ending in half a character: a slot of 21 bytes leaves 19 for the
    // text, which becomes 18.
    if (terminator == 2) n &= ~1;
    std::memcpy(slot, value, static_cast<std::size_t>(n));
    std::memset(slot + n, 0, static_cast<std::size_t>(terminator));
    return;
  }
  std::memcpy(slot, value, static_cast<std::size_t>(f->DataSize));
}

// ---- bulk operations ------------------------------------------------------------------

namespace {
// A null bitmap stands for a walk through the whole table. The count is taken once, before the
// first row changes.
struct BulkWalk {
  TKRBRecordBitmap* bitmap;
  std::int64_t count;
};
// Uses the cursor's set only if it is already built. A restricted cursor must have its set built
// before a bulk operation, or the walk takes in the whole table.
BulkWalk PrepareWalk(TKRBTableData& table, TKRBLocalCursor& cursor, TKRBNavigationInfo& nav) {
  TKRBRecordBitmap* bitmap = cursor.Bitmap() != nullptr && cursor.Bitmap()->IsBuilt() ? cursor.Bitmap() : nullptr;
  BulkWalk walk{bitmap, bitmap != nullptr ? bitmap->GetCount() : table.GetRecordCount()};
  cursor.Bof = cursor.Eof = false;
  // The walk goes by record and not by index, because the loops change index keys as they go and
  // the order would shift under them.
  nav.IndexID = -1;
  nav.Buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  // With a set, each row is fetched by its ID; without one, the walk steps forward from before the
  // first record.
  nav.Mode = bitmap != nullptr ? grmCurrent : grmNext;
  nav.Bof = bitmap == nullptr;
  return walk;
}
}  // namespace

// Deletes the rows of the cursor's built set, or all rows of the table. Without a set each turn
// reads the first record left: of three rows, the second turn finds the former second row in first
// place.
void TKRBTableData::DeleteRecords(TKRBLocalCursor& cursor) {
  TKRBNavigationInfo nav;
  const BulkWalk walk = PrepareWalk(*this, cursor, nav);
  // Bitmap IDs are copied first: deleting may change the cursor's set.
  std::vector<TKRBRecordID> ids;
  if (walk.bitmap != nullptr)
    for (std::int64_t i = 0; i < walk.count; ++i) ids.push_back(walk.bitmap->IDs()[static_cast<std::int32_t>(i)]);
  const bool actions = HasDeleteActions();
  // A single row's cascade is looked at by its own actions.
  if (actions && ConstraintManager && walk.count > 1) CheckStatementActionsAhead(cursor, ids, nullptr, nullptr);
  for (std::int64_t i = 0; i < walk.count; ++i) {
    if (walk.bitmap != nullptr) {
      nav.RecordID = ids[static_cast<std::size_t>(i)];
      // The key actions of a row before may have deleted this one already (a chain within the
      // table): it is gone, as the delete wants.
      if (actions && !RecordManager->RecordExists(nav.RecordID, cursor.GetSessionID())) continue;
      nav.Mode = grmCurrent;
      nav.Bof = nav.Eof = false;
    } else {
      // The walk restarts at the first record: the one before was just deleted.
      nav.Mode = grmNext;
      nav.Bof = true;
      nav.Eof = false;
    }
    ReadRecord(cursor.GetSessionID(), nav);
    if (nav.Result != grrRead)
      RaiseEngineError("Error - cannot load record (PageNo = %d, PageItemNo = %d) in table '%s'",
                       {nav.RecordID.PageNo, nav.RecordID.ItemNo, TableName}, 11466);
    cursor.RecordID = nav.RecordID;
    // The actions run while the row and its keys are still there, so rows that refer to it are
    // dealt with before it goes.
    if (actions) ApplyForeignKeyActions(cursor, false);
    // The buffer holds the record as just read (every field), unless the actions on other
    // tables came in between: then it is read again.
    if (HasIndexes()) {
      if (actions) IndexManager->DeleteKeys(cursor);
      else IndexManager->DeleteKeysOfRead(cursor);
    }
    // Must come before the next turn, whose read overwrites the buffer and with it the only
    // handles at hand for these blocks.
    FreeBlobs(static_cast<std::uint8_t*>(cursor.CurrentBuffer));
    TKRBRecordID id = nav.RecordID;
    RecordManager->DeleteRecord(id, cursor.GetSessionID());
  }
}

// Gives each row of the walk the same values. Names and values belong together by position, so
// both lists must have the same length and must not be empty.
void TKRBTableData::UpdateRecords(TKRBLocalCursor& cursor, const std::vector<std::string>& field_names,
                                  const std::vector<TKRBVariant*>& values, bool skip_foreign_keys) {
  if (values.empty() || values.size() != field_names.size())
    RaiseEngineError("Invalid item number - ItemNo = %d, ItemCount = %d", {values.size(), field_names.size()}, 11448);
  TKRBNavigationInfo nav;
  const BulkWalk walk = PrepareWalk(*this, cursor, nav);
  // The IDs are copied before the first change, so the loop does not depend on the cursor's set
  // while rows are being written.
  std::vector<TKRBRecordID> ids;
  if (walk.bitmap != nullptr)
    for (std::int64_t i = 0; i < walk.count; ++i) ids.push_back(walk.bitmap->IDs()[static_cast<std::int32_t>(i)]);
  if (ConstraintManager && HasUpdateActions() && walk.count > 1)
    CheckStatementActionsAhead(cursor, ids, &field_names, &values);
  // One buffer serves as the old row for the whole loop. It is hung on the cursor because
  // UpdateKeys takes only the cursor, and the former OldBuffer is put back on both ways out.
  void* old_buffer = cursor.AllocRecordBuffer();
  void* saved_old = cursor.OldBuffer;
  cursor.OldBuffer = old_buffer;
  try {
    for (std::int64_t i = 0; i < walk.count; ++i) {
      if (walk.bitmap != nullptr) {
        nav.RecordID = ids[static_cast<std::size_t>(i)];
        nav.Mode = grmCurrent;
        nav.Bof = nav.Eof = false;
      } else {
        nav.Mode = grmNext;
        // Updated rows stay in the table, so only the first turn starts at the beginning and the
        // later ones go on from the record before. DeleteRecords has to restart each time instead.
        nav.Bof = i == 0;
        nav.Eof = false;
      }
      ReadRecord(cursor.GetSessionID(), nav);
      if (nav.Result != grrRead)
        RaiseEngineError("Error - cannot load record (PageNo = %d, PageItemNo = %d) in table '%s'",
                         {nav.RecordID.PageNo, nav.RecordID.ItemNo, TableName}, 11449);
      cursor.RecordID = nav.RecordID;
      // The old row must be copied after the read and before the new values are set, since both
      // happen in CurrentBuffer.
      std::memcpy(old_buffer, cursor.CurrentBuffer, static_cast<std::size_t>(cursor.RecordBufferSize));
      for (std::size_t k = 0; k < field_names.size(); ++k) {
        const std::int32_t fi = cursor.FieldDefs.IndexOfName(field_names[k]);
        if (fi < 0) RaiseEngineError("Cannot find field %s in table %s", {field_names[k], TableName}, 11447);
        // Each row gets its own copy, so whatever SetFieldValue does to the variant, the next row
        // starts from the caller's value.
        TKRBVariant copy;
        copy.Assign(*values[k], 1);
        cursor.SetFieldValue(copy, fi, nullptr, true);
      }
      // The constraints are checked before the actions, the index keys and the record are touched,
      // so a row that breaks one has not been written itself. Rows updated in earlier turns are
      // not taken back here.
      CheckConstraints(cursor, cursor.GetSessionID(), skip_foreign_keys, nav.RecordID, false,
                       static_cast<const std::uint8_t*>(old_buffer),
                       static_cast<const std::uint8_t*>(cursor.CurrentBuffer));
      if (HasUpdateActions()) ApplyForeignKeyActions(cursor, true);
      if (HasIndexes()) IndexManager->UpdateKeys(cursor);
      RecordManager->UpdateRecord(static_cast<std::uint8_t*>(cursor.CurrentBuffer), nav.RecordID,
                                  cursor.GetSessionID());
    }
  } catch (...) {
    cursor.OldBuffer = saved_old;
    cursor.FreeRecordBuffer(old_buffer);
    throw;
  }
  cursor.OldBuffer = saved_old;
  cursor.FreeRecordBuffer(old_buffer);
}

}  // namespace krb
