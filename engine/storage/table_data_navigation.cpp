// TKRBTableData: navigation, record numbers and the record sets of restricted cursors.
#include <cstring>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/storage/buffer_cache.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/table_data.h"

namespace krb {

// Copies the cursor's position into a fresh request. nav.Buffer is the cursor's own buffer, so a
// read through the result overwrites CurrentBuffer. FieldsRead is not copied; GetRecordOfNonEmpty
// adds it itself.
TKRBNavigationInfo TKRBTableData::NavFromCursor(TKRBLocalCursor& cursor, std::int32_t mode) {
  TKRBNavigationInfo nav;
  nav.SessionID = cursor.GetSessionID();
  nav.Mode = static_cast<std::uint8_t>(mode);
  nav.IndexID = cursor.IndexID;
  nav.RecordID = cursor.RecordID;
  nav.Buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  nav.Bof = cursor.Bof;
  nav.Eof = cursor.Eof;
  return nav;
}

namespace {

// A record buffer of the engine memory manager for one scope.
class TempBuffer {
 public:
  explicit TempBuffer(std::int32_t size) : p_(GetMemAs<std::uint8_t>(size)) {}
  ~TempBuffer() { MemoryManager().FreeAndNil(p_); }
  // A copy would free the same block a second time.
  TempBuffer(const TempBuffer&) = delete;
  TempBuffer& operator=(const TempBuffer&) = delete;
  std::uint8_t* get() const { return p_; }

 private:
  std::uint8_t* p_;
};
}  // namespace

// Moves through an index go to the index manager. A grmCurrent read goes to the record manager by
// RecordID even when an index is set, since no neighbour has to be found. The outcome is left in
// nav.Result.
void TKRBTableData::ReadRecord(std::int32_t session_id, TKRBNavigationInfo& nav) {
  if (RecordManager == nullptr) throw EKRBException("Nil pointer occured", 10015);
  if (IndexManager == nullptr) throw EKRBException("Nil pointer occured", 10380);
  if (nav.Buffer == nullptr) throw EKRBException("Nil pointer occured", 10016);
  nav.SessionID = session_id;
  if (nav.IndexID != -1 && nav.Mode != grmCurrent) {
    // The index finds the next record by the key in the buffer: every field is read.
    nav.FieldsRead = nullptr;
    IndexManager->NavigateByIndex(session_id, nav);
    return;
  }
  RecordManager->RepairRead = RepairRead;
  RecordManager->GetRecord(nav);
}

// An empty table answers grrEOF at once and leaves the cursor's RecordID, Bof and Eof as they
// were.
std::int32_t TKRBTableData::GetRecord(TKRBLocalCursor& cursor, std::int32_t mode) {
  if (GetRecordCount() == 0) return grrEOF;
  return GetRecordOfNonEmpty(cursor, mode);
}

// An unrestricted cursor reads straight from the table or index. A restricted one first takes the
// step within its record set, which settles the record ID, and then reads that row.
std::int32_t TKRBTableData::GetRecordOfNonEmpty(TKRBLocalCursor& cursor, std::int32_t mode) {
  TKRBNavigationInfo nav = NavFromCursor(cursor, mode);
  if (!cursor.FieldsRead.empty()) nav.FieldsRead = cursor.FieldsRead.data();
  if (!cursor.IsRestricted()) {
    ReadRecord(cursor.GetSessionID(), nav);
  } else {
    // The set is built on first use, so the first read of a restricted cursor may cost a whole
    // search.
    if (!cursor.Bitmap()->IsBuilt()) BuildRecordBitmap(cursor, true);
    cursor.Bitmap()->GetRecord(nav);
    if (nav.Result == grrRead) {
      TKRBNavigationInfo read = nav;
      // The set has already chosen the row. grmCurrent without an index makes ReadRecord fetch
      // just that ID instead of stepping again.
      read.Mode = grmCurrent;
      read.IndexID = -1;
      read.Bof = read.Eof = false;
      ReadRecord(nav.SessionID, read);
      nav.Result = read.Result;
      if (nav.Result == grrRead) nav.Bof = nav.Eof = false;
      // The cursor's range gave the set through its index: a row outside it was not the index's.
      if (nav.Result == grrRead && IsDiskTable() && cursor.HasIndex() && cursor.HasRange() && !IsInRange(cursor))
        CheckRowOfIndexSearch(cursor, read.RecordID, read.Buffer);
    } else if (nav.Result == grrBOF) {
      nav.Bof = true;
      nav.Eof = false;
    } else if (nav.Result == grrEOF) {
      nav.Eof = true;
      nav.Bof = false;
    }
  }
  // The position is written back whatever the result, so a failed step can move the cursor too.
  // AfterUpdateBitmap and FindDeleteNeighbour reset it before they try the other direction.
  cursor.RecordID = nav.RecordID;
  cursor.Bof = nav.Bof;
  cursor.Eof = nav.Eof;
  return nav.Result;
}

bool TKRBTableData::IsRecordValid(TKRBLocalCursor& cursor) {
  return RecordManager->RecordExists(cursor.RecordID, cursor.GetSessionID());
}

std::int64_t TKRBTableData::GetCursorRecordCount(TKRBLocalCursor& cursor) {
  if (!cursor.IsRestricted()) return GetRecordCount();
  if (!cursor.Bitmap()->IsBuilt()) BuildRecordBitmap(cursor);
  return cursor.Bitmap()->GetCount();
}

// Record numbers count from 1, and one past the end means the last record: with 10 records, 15
// becomes 10. With no records the cursor is not moved.
void TKRBTableData::SetRecNo(TKRBLocalCursor& cursor, std::int64_t rec_no) {
  const std::int64_t count = GetCursorRecordCount(cursor);
  if (count <= 0) return;
  if (rec_no >= count) rec_no = count;
  cursor.Bof = cursor.Eof = false;
  if (cursor.IsRestricted()) {
    cursor.Bitmap()->GetRecordID(rec_no, cursor.RecordID);
  } else if (cursor.HasIndex()) {
    // A record number below 1 stands for the first record.
    if (rec_no < 1) rec_no = 1;
    // The index works on a local ID, so cursor.RecordID keeps its value if the call throws.
    TKRBRecordID id = cursor.RecordID;
    IndexManager->GetIndex(cursor.IndexID)->SetRecNo(cursor.GetSessionID(), nullptr, id, rec_no);
    cursor.RecordID = id;
  } else {
    SetPhysicalRecNo(cursor, rec_no);
  }
}

// Gives -1 at either end, for an empty set or table, and when the row of an indexed cursor cannot
// be read.
std::int64_t TKRBTableData::GetRecNo(TKRBLocalCursor& cursor) {
  if (cursor.Bof || cursor.Eof) return -1;
  if (GetCursorRecordCount(cursor) == 0) return -1;
  if (cursor.IsRestricted()) return cursor.Bitmap()->GetRecNo(cursor.RecordID);
  if (cursor.HasIndex()) {
    // The index needs the row's key to find its number. The row is read into a buffer of its own
    // so that CurrentBuffer, which may hold an edit, stays untouched.
    TempBuffer buffer(GetRecordBufferSize());
    TKRBNavigationInfo nav;
    nav.SessionID = cursor.GetSessionID();
    nav.Mode = grmCurrent;
    nav.RecordID = cursor.RecordID;
    nav.Buffer = buffer.get();
    ReadRecord(cursor.GetSessionID(), nav);
    if (nav.Result != grrRead) return -1;
    return IndexManager->GetIndex(cursor.IndexID)->GetRecNo(cursor.GetSessionID(), cursor.RecordID, nullptr,
                                                            buffer.get());
  }
  return GetPhysicalRecNo(cursor);
}

// Tests the row in CurrentBuffer, not the one RecordID names, so the row must have been read
// first. Without an index or a range every row is inside.
bool TKRBTableData::IsInRange(TKRBLocalCursor& cursor) {
  const auto* buffer = static_cast<const std::uint8_t*>(cursor.CurrentBuffer);
  if (!cursor.HasIndex() || !cursor.HasRange()) return true;
  TKRBIndex* index = IndexManager->GetIndex(cursor.IndexID);
  if (cursor.RangeStartKey != nullptr) {
    // c is negative when the row sorts before the bound. A row equal to the start key gives c = 0:
    // it stays with an inclusive start and drops out with an exclusive one.
    const std::int32_t c = index->CompareKeys(buffer, static_cast<const std::uint8_t*>(cursor.RangeStartKey),
                                              cursor.RangeStartFieldCount);
    if (cursor.RangeStartExclusive ? c <= 0 : c < 0) return false;
  }
  if (cursor.RangeEndKey != nullptr) {
    const std::int32_t c = index->CompareKeys(buffer, static_cast<const std::uint8_t*>(cursor.RangeEndKey),
                                              cursor.RangeEndFieldCount);
    if (cursor.RangeEndExclusive ? c >= 0 : c > 0) return false;
  }
  return true;
}

// Looks for the row's entry in each index of the table and raises an error at the first index that
// has none for this ID. A row read with a field list is skipped, as its key fields may not be in
// the buffer.
void TKRBTableData::CheckRowOfIndexSearch(const TKRBLocalCursor& cursor, const TKRBRecordID& id,
                                          const std::uint8_t* row) {
  if (!cursor.FieldsRead.empty()) return;
  for (std::int32_t i = 0; i < IndexDefs().GetCount(); ++i) {
    TKRBKeyPath path;
    TKRBIndex* index = IndexManager->GetIndex(IndexDefs().GetIndexDef(i)->ObjectID);
    if (!index->FindPosition(cursor.GetSessionID(), id, path, row)) IndexManager->RaiseRecordNotOfEntry(id);
  }
}

// The cheap key comparison comes first; the check against all indexes runs only when the row found
// does not fit the search.
void TKRBTableData::CheckRowOfKeySearch(TKRBLocalCursor& cursor, std::uint8_t kind, const void* key,
                                        std::int32_t key_field_count) {
  if (!IsDiskTable() || !cursor.HasIndex()) return;
  const std::int32_t c =
      IndexManager->GetIndex(cursor.IndexID)->CompareKeys(static_cast<const std::uint8_t*>(cursor.CurrentBuffer),
                                                          static_cast<const std::uint8_t*>(key), key_field_count);
  // A row equal to the key, c = 0, satisfies kSearchKeyEqual and the last case, but not
  // kSearchKeyAfter, which needs c > 0.
  const bool found = kind == kSearchKeyEqual ? c == 0 : kind == kSearchKeyAfter ? c > 0 : c >= 0;
  if (!found)
    CheckRowOfIndexSearch(cursor, cursor.RecordID, static_cast<const std::uint8_t*>(cursor.CurrentBuffer));
}

// All conditions must hold, and the callback is asked last, only for rows that passed the rest.
// The range and the expressions judge the row in CurrentBuffer.
bool TKRBTableData::RecordPassesFilter(TKRBLocalCursor& cursor) {
  if (!IsInRange(cursor)) return false;
  for (TKRBExpression* e : {cursor.FilterExpression, cursor.MasterExpression}) {
    if (e == nullptr || e->IsEmpty()) continue;
    if (!e->MatchesRecord(cursor.CurrentBuffer)) return false;
  }
  if (cursor.FilterCallback) {
    // A callback that leaves the flag alone accepts the row.
    bool accept = true;
    cursor.FilterCallback(accept);
    if (!accept) return false;
  }
  return true;
}

void TKRBTableData::BuildRecordBitmap(TKRBLocalCursor& cursor, bool any) {
  TKRBRecordBitmap* bitmap = cursor.Bitmap();
  // The set counts as built only at the end. If the search throws, it stays unbuilt and the next
  // use builds it again.
  bitmap->SetBuilt(false);
  bitmap->SetIndexOrder(cursor.HasIndex());
  // A set of at most one record (the unique-key search) keeps its growth steps: only a set that
  // may grow (a scan's, or an empty table's that rows are added to) takes steps sized to the table.
  if (any && BuildUniqueKeyBitmap(cursor, *bitmap)) {
    bitmap->SetBuilt(true);
    return;
  }
  bitmap->AdjustGrowSteps();
  if (any) {
    // The search runs on the cursor itself, so its position and buffer are set aside and put back
    // afterwards, also on an exception. CurrentBuffer must not be left pointing at temp, which
    // goes at the end of the scope.
    std::uint8_t position[TKRBCursor::PositionSize];
    cursor.SavePositionTo(position);
    void* kept = cursor.CurrentBuffer;
    TKRBCachedBuffer temp(*RecordBufferCache);
    cursor.CurrentBuffer = temp.get();
    cursor.Bof = true;
    cursor.Eof = false;
    try {
      LocateRecord(cursor, nullptr, false, bitmap, nullptr, true, true, nullptr);
    } catch (...) {
      cursor.CurrentBuffer = kept;
      cursor.RestorePosition(position);
      throw;
    }
    cursor.CurrentBuffer = kept;
    cursor.RestorePosition(position);
  }
  bitmap->SetBuilt(true);
}

// Replaces a scan by one key lookup. True means the set is complete with one ID or none; false
// tells BuildRecordBitmap to search instead.
bool TKRBTableData::BuildUniqueKeyBitmap(TKRBLocalCursor& cursor, TKRBRecordBitmap& bitmap) {
  if (cursor.FilterCallback || (cursor.HasIndex() && (cursor.RangeStartKey != nullptr || cursor.RangeEndKey != nullptr)))
    return false;
  // The one expression that restricts (an empty one restricts nothing).
  const auto restricts = [](const TKRBExpression* e) { return e != nullptr && !e->IsEmpty(); };
  const bool by_filter = restricts(cursor.FilterExpression);
  // Equal flags mean that both expressions restrict, so one key lookup would ignore the other, or
  // that neither does, so there is no key to look up.
  if (by_filter == restricts(cursor.MasterExpression)) return false;
  TKRBExpression* filter = by_filter ? cursor.FilterExpression : cursor.MasterExpression;
  TKRBScanSearchCondition key;
  if (!filter->UniqueKeyEquality(IndexDefs(), key)) return false;
  TKRBRecordID id;
  // A key that is not found is a full answer too: the set stays empty and no scan follows.
  if (IndexManager->GetIndex(key.IndexID)->FindUniqueKey(cursor.GetSessionID(), key, id)) bitmap.Add(id);
  // As a search of an index other than the cursor's leaves its set (in the cursor's order).
  if (cursor.HasIndex() && cursor.IndexID != key.IndexID && !cursor.KeepUnsorted) bitmap.IDs().Sorted = false;
  return true;
}

// Finds the row's place by walking back through the index to the nearest row that passes the
// filter. With index order A, B, C, D, where D is the new row and only A passes, C and B are read
// and skipped and D goes after A.
void TKRBTableData::InsertIntoBitmapByIndex(TKRBLocalCursor& cursor) {
  const std::int32_t size = GetRecordBufferSize();
  TempBuffer spare(size);
  // The walk reads into CurrentBuffer, because RecordPassesFilter judges that buffer. The contents
  // are therefore saved and copied back on both ways out.
  std::memcpy(spare.get(), cursor.CurrentBuffer, static_cast<std::size_t>(size));
  const TKRBRecordID id = cursor.RecordID;
  bool found = false;
  TKRBRecordID prior;
  try {
    TKRBNavigationInfo nav = NavFromCursor(cursor, grmPrior);
    nav.Bof = nav.Eof = false;
    for (;;) {
      nav.Mode = grmPrior;
      ReadRecord(cursor.GetSessionID(), nav);
      if (nav.Result != grrRead) break;
      if (RecordPassesFilter(cursor)) {
        found = true;
        prior = nav.RecordID;
        break;
      }
    }
  } catch (...) {
    std::memcpy(cursor.CurrentBuffer, spare.get(), static_cast<std::size_t>(size));
    throw;
  }
  std::memcpy(cursor.CurrentBuffer, spare.get(), static_cast<std::size_t>(size));
  // With no earlier row in the set there is no predecessor to name, so the row's own ID fills that
  // place and the last flag is set.
  if (!found) cursor.Bitmap()->InsertAfter(id, id, false, true);
  else cursor.Bitmap()->InsertAfter(id, prior, false, false);
}

void TKRBTableData::AfterInsertBitmap(TKRBLocalCursor& cursor, const void* saved_position) {
  if (!RecordPassesFilter(cursor)) {
    // The new row is stored but lies outside the set. The cursor returns to where it stood, and
    // that row is read again because the buffer still holds the new one.
    cursor.RestorePosition(saved_position);
    if (!cursor.Bof && !cursor.Eof) GetRecord(cursor, grmCurrent);
    return;
  }
  if (cursor.HasIndex()) InsertIntoBitmapByIndex(cursor);
  else cursor.Bitmap()->InsertAfter(cursor.RecordID, cursor.RecordID, true, false);
}

void TKRBTableData::AfterUpdateBitmap(TKRBLocalCursor& cursor) {
  const TKRBRecordID id = cursor.RecordID;
  const bool pass = RecordPassesFilter(cursor);
  if (pass) {
    // A row that still passes is moved only when its key changed; with an equal key its place in
    // the set stays right.
    if (cursor.HasIndex() && cursor.OldBuffer != nullptr &&
        IndexManager->CompareKeys(cursor.IndexID, static_cast<const std::uint8_t*>(cursor.OldBuffer),
                                  static_cast<const std::uint8_t*>(cursor.CurrentBuffer), 0) != 0) {
      cursor.Bitmap()->Remove(id);
      InsertIntoBitmapByIndex(cursor);
    }
    return;
  }
  // The neighbour is sought before the ID is removed, since the step starts from the row's place
  // in the set. A failed step may have changed the position, so it is reset before going back.
  if (GetRecord(cursor, grmNext) != grrRead) {
    cursor.RecordID = id;
    cursor.Bof = cursor.Eof = false;
    GetRecord(cursor, grmPrior);
  }
  cursor.Bitmap()->Remove(id);
}

// Picks the next row, or else the prior one, as the place to stand after a delete. The cursor
// comes back with its position and buffer as they were, also on an exception.
bool TKRBTableData::FindDeleteNeighbour(TKRBLocalCursor& cursor, TKRBRecordID& neighbour) {
  bool found = false;
  void* position = cursor.SavePosition();
  void* kept = cursor.CurrentBuffer;
  TKRBCachedBuffer scratch(*RecordBufferCache);
  cursor.CurrentBuffer = scratch.get();
  try {
    // The qualified name runs this class's GetRecord without virtual dispatch to a derived one.
    if (TKRBTableData::GetRecord(cursor, grmNext) == grrRead) {
      found = true;
      neighbour = cursor.RecordID;
    } else {
      cursor.RestorePosition(position);
      if (TKRBTableData::GetRecord(cursor, grmPrior) == grrRead) {
        found = true;
        neighbour = cursor.RecordID;
      }
    }
  } catch (...) {
    cursor.CurrentBuffer = kept;
    cursor.RestorePosition(position);
    cursor.FreePosition(position);
    throw;
  }
  cursor.CurrentBuffer = kept;
  cursor.RestorePosition(position);
  cursor.FreePosition(position);
  return found;
}

}  // namespace krb
