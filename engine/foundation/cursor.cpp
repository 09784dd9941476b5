/*
 * Implements the part of a cursor that needs only its own state: reading and writing fields in
 * record buffers, allocating those buffers, and saving and restoring the position. Field access
 * first resolves a table or visible field number to the table's field definition, then uses the
 * null bitmap at the start of the buffer and the field's offset. BLOB values are instead read
 * through the virtual OpenBlob and CloseBlob of the derived cursor. CurrentBuffer, the field
 * definitions and the two buffer sizes must be set before the routines that use them are called.
 */
#include "engine/foundation/cursor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/stream_utils.h"

namespace krb {

// WorkBuffer is the one buffer released here; CurrentBuffer, OldBuffer and the range and search
// keys are left alone.
TKRBCursor::~TKRBCursor() {
  if (WorkBuffer != nullptr) MemoryManager().FreeAndNillMem(WorkBuffer);
}

// Both lookups run before SetName, so a refused rename changes nothing. Passing the current name
// as the new one is refused as well, because the second lookup finds the field itself.
void TKRBCursor::RenameField(const std::string& old_name, const std::string& new_name) {
  TKRBFieldDef* field = FieldDefs.FindByName(old_name);
  if (field == nullptr) throw EKRBException("Field '" + old_name + "' not found", 30345);
  if (FieldDefs.FindByName(new_name) != nullptr)
    throw EKRBException("Cannot rename field '" + old_name + "'. Field '" + new_name + "' already exists",
                        30346);
  field->SetName(new_name);
}

void TKRBCursor::SetIndexName(const std::string& name) {
  IndexName = name;
  // The lookup uses IndexDefs as they stand now, so they have to be filled before this call.
  const TKRBIndexDef* index = IndexDefs.FindByName(name);
  IndexID = index != nullptr ? index->ObjectID : -1;
}

// The result comes from FieldDefs in both modes, because callers need the offset within the full
// table record. A visible number is translated through TableFieldNo, and that number is
// range-checked too, since the two lists are separate and may disagree.
TKRBFieldDef& TKRBCursor::CheckedField(int32_t field_no, bool by_table_field, int all_code,
                                       int visible_code) {
  const TKRBFieldDefs& list = by_table_field ? FieldDefs : VisibleFieldDefs;
  if (field_no < 0 || field_no >= list.GetCount())
    throw EKRBException("Invalid field number - FieldNo = " + std::to_string(field_no) +
                            ", FieldCount = " + std::to_string(list.GetCount()),
                        by_table_field ? all_code : visible_code);
  if (by_table_field) return *FieldDefs.GetFieldDef(field_no);
  const int32_t table_field_no = VisibleFieldDefs.GetFieldDef(field_no)->TableFieldNo;
  if (table_field_no < 0 || table_field_no >= FieldDefs.GetCount())
    throw EKRBException("Invalid field number - FieldNo = " + std::to_string(table_field_no) +
                            ", FieldCount = " + std::to_string(FieldDefs.GetCount()),
                        visible_code);
  return *FieldDefs.GetFieldDef(table_field_no);
}

namespace {

// The whole value of a BLOB stream with `terminator` zero bytes behind it. The block grows as
// the bytes arrive, so a size that the stored bytes do not back (a damaged block header) is
// refused by the stream before a block of that size is taken.
BlockPtr ReadWholeBlob(TKRBStream& stream, int32_t size, int terminator, int native_code) {
  // The room starts at 1 MiB and doubles up to the size: a 3 MiB value is read in steps to 1, 2
  // and 3 MiB.
  constexpr int64_t kFirstPiece = 1 << 20;
  stream.SetPosition(0);
  BlockPtr block;
  int64_t have = 0;
  int64_t room = 0;
  while (have < size) {
    if (have == room) {
      room = std::min<int64_t>(size, std::max(kFirstPiece, room * 2));
      // The terminator is included in each allocation, so the last piece needs no further one. If
      // realloc fails, the old block is still valid and still owned by block; if it succeeds, the
      // old pointer is gone and block must release it without freeing.
      void* grown = std::realloc(block.get(), static_cast<size_t>(room + terminator));
      if (grown == nullptr) RaiseEngineError("GetMem error: %s", {"Out of memory"}, 30015);
      (void)block.release();
      block.reset(static_cast<unsigned char*>(grown));
    }
    ReadStreamBuffer(block.get() + have, room - have, stream, native_code);
    have = room;
  }
  // The size must be above zero, which the caller checks; otherwise no block would exist here.
  std::memset(block.get() + size, 0, static_cast<size_t>(terminator));
  return block;
}

}  // namespace

// Yields a cleared value for a null field, a freshly read block for a BLOB, and the bytes of the
// record slot for everything else. copy_data matters only in the last case.
void TKRBCursor::GetFieldValue(TKRBVariant& value, int32_t field_no, bool copy_data, bool by_table_field) {
  TKRBFieldDef& field = CheckedField(field_no, by_table_field, 10317, 10737);
  const int32_t table_field_no =
      by_table_field ? field_no : VisibleFieldDefs.GetFieldDef(field_no)->TableFieldNo;
  auto* buffer = static_cast<uint8_t*>(CurrentBuffer);
  // A set bit means null, and bits are numbered by table field even when the caller passed a
  // visible number. Without a current buffer every field reads as null.
  if (buffer == nullptr || GetBufferBit(table_field_no, buffer)) {
    value.Clear(field.BaseType);
    return;
  }
  if (IsBLOBBaseType(field.BaseType)) {
    // Clearing first means that an empty BLOB, or one without a stream, gives the same result as a
    // null field.
    value.Clear(field.BaseType);
    TKRBStream* stream = OpenTableFieldBlob(0, table_field_no, 1);
    try {
      const int64_t size = stream != nullptr ? stream->Size() : 0;
      const int terminator = field.BaseType == bftWideMemo ? 2 : 1;
      if (size > 0) {
        // The length with its terminator must fit an int32: with one terminator byte, 2147483646
        // is the largest size accepted.
        if (size > INT32_MAX - terminator)
          RaiseEngineError("GetMem error: %s", {"Invalid block size " + std::to_string(size)}, 30015);
        value.AttachBuffer(ReadWholeBlob(*stream, static_cast<int32_t>(size), terminator,
                                         by_table_field ? 10317 : 10737),
                           static_cast<int32_t>(size) + terminator);
      }
    } catch (...) {
      // The stream is closed on the failure path as well, before the error travels on.
      CloseTableFieldBlob(table_field_no);
      throw;
    }
    CloseTableFieldBlob(table_field_no);
    return;
  }
  value.SetData(buffer + field.BufferOffset, field.DataSize, field.BaseType, copy_data, false);
}

// Searches the visible list in order, so a table field shown twice yields its first position.
int32_t TKRBCursor::VisiblePosition(int32_t table_field_no) const {
  for (int32_t i = 0; i < VisibleFieldDefs.GetCount(); ++i)
    if (VisibleFieldDefs.GetFieldDef(i)->TableFieldNo == table_field_no) return i;
  return -1;
}

namespace {
// OpenBlob and CloseBlob count visible fields, so both table-number variants translate here: a
// table field shown in second place becomes 1.
int32_t VisibleBlobField(const TKRBCursor& cursor, int32_t table_field_no) {
  const int32_t visible = cursor.VisiblePosition(table_field_no);
  if (visible < 0)
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d",
                     {table_field_no, cursor.VisibleFieldDefs.GetCount()}, 10110);
  return visible;
}
}  // namespace

TKRBStream* TKRBCursor::OpenTableFieldBlob(int32_t flag, int32_t table_field_no, int32_t mode) {
  return OpenBlob(flag, VisibleBlobField(*this, table_field_no), mode);
}

void TKRBCursor::CloseTableFieldBlob(int32_t table_field_no) { CloseBlob(VisibleBlobField(*this, table_field_no)); }

void TKRBCursor::SetFieldValue(TKRBVariant& value, int32_t field_no, void* buffer, bool by_table_field) {
  TKRBFieldDef& field = CheckedField(field_no, by_table_field, 10318, 10738);
  const int32_t table_field_no = by_table_field ? field_no : VisibleFieldDefs.GetFieldDef(field_no)->TableFieldNo;
  auto* target = static_cast<uint8_t*>(buffer != nullptr ? buffer : CurrentBuffer);
  if (target == nullptr) throw EKRBException("Nil pointer occured", by_table_field ? 10318 : 10738);
  // Null only sets the bit and leaves the slot's bytes. Coming before the BLOB test, it also lets
  // a BLOB field be set to null.
  if (value.IsNull()) {
    SetBufferBit(true, table_field_no, target);
    return;
  }
  // The BLOB test comes before any change, so a refused value leaves the buffer as it was.
  if (IsBLOBBaseType(field.BaseType))
    throw EKRBException("Setting blob field value is not allowed in this method, FieldNo = " +
                            std::to_string(field_no) + ", TableName = " + TableName,
                        by_table_field ? 11589 : 11591);
  // The cast changes the caller's own value. It runs before the null bit is cleared, so a cast
  // that throws leaves the buffer untouched.
  value.CastTo(field.BaseType);
  SetBufferBit(false, table_field_no, target);
  // Copies no more than the slot holds; behind a shorter value the slot keeps its previous bytes.
  const int32_t n = std::min(value.DataSize(), field.DataSize);
  uint8_t* slot = target + field.BufferOffset;
  std::memcpy(slot, value.Data(), static_cast<size_t>(n));
  // A text cut to the slot keeps its terminator, so no reader runs past the field.
  if (IsStringType(field.BaseType) && value.DataSize() > field.DataSize) {
    // For a 12-byte text in a 10-byte slot, byte 9 becomes zero, or bytes 8 and 9 for wide text.
    const int terminator = IsWideStringBaseType(field.BaseType) ? 2 : 1;
    std::memset(slot + field.DataSize - terminator, 0, static_cast<size_t>(terminator));
  }
}

void* TKRBCursor::AllocRecordBuffer() {
  // The first call also creates the cursor's single WorkBuffer, which stays until the destructor.
  // Its size is RecordBufferSize at that moment.
  if (WorkBuffer == nullptr) WorkBuffer = MemoryManager().GetMem(RecordBufferSize);
  return MemoryManager().GetMem(RecordBufferSize);
}

void TKRBCursor::FreeRecordBuffer(void*& buffer) {
  if (buffer != nullptr) MemoryManager().FreeAndNillMem(buffer);
}

void* TKRBCursor::AllocDataSetBuffer() { return MemoryManager().GetMem(DataSetRecordSize); }

void TKRBCursor::InitDataSetBuffer(void* buffer) {
  // Zeroing must come first, or it would wipe what InitRecord writes. The buffer needs at least
  // DataSetRecordSize bytes.
  std::memset(buffer, 0, static_cast<size_t>(DataSetRecordSize));
  InitRecord(buffer, false);
}

// The caller owns the returned block and gives it back through FreePosition.
void* TKRBCursor::SavePosition() const {
  auto* p = static_cast<uint8_t*>(MemoryManager().GetMem(PositionSize));
  SavePositionTo(p);
  return p;
}

void TKRBCursor::SavePositionTo(uint8_t* position) const {
  position[0] = Bof ? 1 : 0;
  position[1] = Eof ? 1 : 0;
  // Page 5, item 2 is stored as 05 00 00 00 02 00, filling the record up to PositionSize.
  StoreRecordID(position + 2, RecordID);
}

// Sets only the flags and the record ID; CurrentBuffer still holds whatever record was there
// before.
void TKRBCursor::RestorePosition(const void* position) {
  const auto* p = static_cast<const uint8_t*>(position);
  Bof = p[0] != 0;
  Eof = p[1] != 0;
  RecordID = LoadRecordID(p + 2);
}

void TKRBCursor::FreePosition(void*& position) {
  if (position != nullptr) MemoryManager().FreeAndNillMem(position);
}

void TKRBCursor::UpdateDataSetIndexDefs() {
  // A cursor without a dataset has nobody to notify, so the call does nothing.
  if (DataSet != nullptr) DataSet->ReadIndexDefs(*this);
}

}  // namespace krb
