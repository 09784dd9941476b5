// TKRBLocalCursor: index definitions, projection, filters, Locate, key search, ranges, the read
// bracket and the session's table locks.
#include <cstring>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_manager.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/table_data.h"

namespace krb {

namespace {
// The attribute matters to FindIndexNameForFields, which returns a string yet ends in this call
// without a return statement.
[[noreturn]] void NotSupported(int code) { throw EKRBException("Error - operation is not supported", code); }
}  // namespace

// ---- index definitions ----------------------------------------------------------------

void TKRBLocalCursor::RefreshDefinitions(bool with_constraints) {
  // With no table open the cursor keeps the definitions it already holds, so GetIndexDefs then
  // answers from that copy.
  if (table_ == nullptr) return;
  IndexDefs.Assign(table_->IndexDefs());
  // Adding or dropping an index passes true here so that the constraint copy follows the table as
  // well; a plain read of the index list passes false.
  if (with_constraints) CopyConstraintDefs(table_->ConstraintDefs(), ConstraintDefs);
}

TKRBIndexDefs& TKRBLocalCursor::GetIndexDefs() {
  RefreshDefinitions(false);
  return IndexDefs;
}

// Supplies the database argument of the table hold in the three index changes below, and is null
// unless the cursor is InMemory.
TKRBDatabaseData* TKRBLocalCursor::MemoryTableDatabase() const { return InMemory ? GetDatabase() : nullptr; }

void TKRBLocalCursor::AddIndex(TKRBIndexDef& index_def) {
  TKRBTableData& table = OpenedTable(10028);
  // The hold stays in scope to the end of the method, so the name check, the change and the
  // refresh of the cursor's copies all happen under it.
  const TKRBTableHold hold(MemoryTableDatabase(), TableName, Session, TKRBHoldMode::Alone);
  if (IndexDefs.FindByName(index_def.Name()) != nullptr)
    RaiseEngineError("Cannot create index '%s'. Index already exists", {index_def.Name()}, 20022);
  table.AddIndex(index_def, *this);
  RefreshDefinitions(true);
}

void TKRBLocalCursor::DeleteIndex(const std::string& name) {
  TKRBTableData& table = OpenedTable(10028);
  // d points into IndexDefs, which RefreshDefinitions assigns anew. Read what is needed from it
  // before that call and do not use it afterwards.
  const TKRBIndexDef* d = IndexDefs.FindByName(name);
  if (d == nullptr) RaiseEngineError("Cannot delete index '%s'. Index not found", {name}, 20021);
  const TKRBTableHold hold(MemoryTableDatabase(), TableName, Session, TKRBHoldMode::Alone);
  table.DropIndex(d->ObjectID, this);
  RefreshDefinitions(true);
}

int32_t TKRBLocalCursor::DeleteAllIndexes() {
  TKRBTableData& table = OpenedTable(10028);
  const TKRBTableHold hold(MemoryTableDatabase(), TableName, Session, TKRBHoldMode::Alone);
  table.DropAllIndexes(this);
  RefreshDefinitions(true);
  // Zero is the only value returned, so a failure can reach the caller only as an exception.
  return 0;
}

void TKRBLocalCursor::FindIndexForFields(const std::vector<std::string>& field_names,
                                         const std::vector<std::string>& asc_desc, std::string& index_name,
                                         const std::vector<std::string>& case_list) {
  // The table takes the case list before the asc/desc list, the reverse of this method's own
  // order. Both are string lists here, so a mix-up is easy to miss.
  index_name = OpenedTable(10028).GetIndexNameByFields(field_names, case_list, asc_desc);
}

std::string TKRBLocalCursor::FindIndexNameForFields(const std::vector<std::string>&, const std::vector<std::string>&,
                                                    const std::vector<std::string>&) {
  NotSupported(11394);
}

void TKRBLocalCursor::SetIndexFieldNames(const std::vector<std::string>&, const std::vector<std::string>&,
                                         const std::vector<std::string>&) {
  NotSupported(11393);
}

// ---- projection -----------------------------------------------------------------------

void TKRBLocalCursor::SetProjection(const std::vector<std::string>& field_names,
                                    const std::vector<std::string>& display_names) {
  if (field_names.size() != display_names.size())
    RaiseEngineError("Error - different lists length. L1 = %d, L2 = %d",
                     {static_cast<std::int64_t>(field_names.size()), static_cast<std::int64_t>(display_names.size())},
                     10321);
  if (field_names.empty()) throw EKRBException("No fields were specified while setting projection", 10322);
  // The two checks above run before this, so codes 10321 and 10322 leave the old projection in
  // place. An unknown field is found only inside the loop, when the old projection is gone and the
  // fields before the unknown one have already been added.
  VisibleFieldDefs.Clear();
  for (std::size_t i = 0; i < field_names.size(); ++i) {
    const std::int32_t source = FieldDefs.IndexOfName(field_names[i]);
    if (source < 0) RaiseEngineError("Cannot find field %s", {field_names[i]}, 10323);
    TKRBFieldDef* visible = VisibleFieldDefs.AddFieldDef();
    visible->Assign(*FieldDefs.GetFieldDef(source));
    // Set after Assign so that the link to the table's field is the value that stays. On a table
    // whose fields begin ID, NAME, RING, projecting NAME and RING stores 1 and 2 here, while the
    // visible numbers are 0 and 1.
    visible->TableFieldNo = source;
    // An empty display name keeps the source field's name.
    if (!display_names[i].empty()) visible->SetName(display_names[i]);
  }
  // Each visible field keeps its source's place in the record: the buffer is the table's.
  for (std::int32_t i = 0; i < VisibleFieldDefs.GetCount(); ++i) {
    TKRBFieldDef* visible = VisibleFieldDefs.GetFieldDef(i);
    const TKRBFieldDef* source = FieldDefs.GetFieldDef(visible->TableFieldNo);
    visible->BufferOffset = source->BufferOffset;
    visible->DataSize = source->DataSize;
  }
  ResetRecordBitmap();
}

// ---- filters and search ---------------------------------------------------------------

void TKRBLocalCursor::ResetRecordBitmap() {
  // The bitmap object is kept and only marked as not built. Filter, range and projection changes
  // come through here, so that a bitmap made under the old settings does not count as current.
  if (bitmap_) bitmap_->SetBuilt(false);
}

void TKRBLocalCursor::SetFilter(const std::string& text, bool case_insensitive, bool partial_compare) {
  OwnedFilterExpression.reset();
  FilterExpression = nullptr;
  auto expression = NewExpression();
  // Parsing works on a local object, so FilterExpression never points at a half-parsed filter. The
  // old filter is already released by now, and if parsing throws, both filter members stay null.
  expression->ParseFilter(this, text, case_insensitive, partial_compare);
  OwnedFilterExpression = std::move(expression);
  FilterExpression = OwnedFilterExpression.get();
  ResetRecordBitmap();
}

void TKRBLocalCursor::ClearFilter() {
  // While a master expression is set, the call returns without touching the cursor's own filter.
  if (MasterExpression != nullptr) return;
  OwnedFilterExpression.reset();
  FilterExpression = nullptr;
  ResetRecordBitmap();
}

void TKRBLocalCursor::SetFilterExpression(TKRBExpression* expression) {
  // The cursor takes ownership and releases the previous expression, so the caller must not delete
  // the one passed in. Null removes the master expression.
  OwnedMasterExpression.reset(expression);
  MasterExpression = expression;
  ResetRecordBitmap();
}

bool TKRBLocalCursor::Locate(const std::vector<std::string>& field_names, const std::vector<TKRBVariant*>& key_values,
                             TKRBLocateOptions options) {
  TKRBTableData& table = OpenedTable(10028);
  auto condition = NewExpression();
  // The condition lives only for this search and leaves the cursor's own filter members untouched.
  // With "be" as the key for NAME, a row "Berta" is found when both options are on and missed when
  // both are off.
  condition->InitLocate(this, field_names, key_values, options.CaseInsensitive, options.PartialKey);
  const bool found = table.FindFirstByExpression(*this, condition.get(), true, true);
  if (found) MarkBuffer(kBookmarkCurrent);
  return found;
}

// The caller sets SearchKey and SearchKeyFieldCount first. With Anton, Berta, Mara and Zora in a
// name index, the key "Carl" gives false for kSearchKeyEqual, while kSearchKeyAtOrAfter lands on
// Mara.
bool TKRBLocalCursor::GotoKey(uint8_t search_type) {
  TKRBTableData& table = OpenedTable(10028);
  if (SearchKey == nullptr) throw EKRBException("Nil pointer occured", 10028);
  if (!table.FindFirstByCondition(*this, search_type, SearchKey, SearchKeyFieldCount)) return false;
  // The search only places the cursor: the record itself is read here.
  std::uint8_t position[PositionSize];
  // Saved after the search, so the restore below returns to the place the search found, not to
  // where the cursor stood before the call.
  SavePositionTo(position);
  const int32_t result = GetRecord(0);
  if (result != 0) {
    RestorePosition(position);
    // Result 3 becomes an exception naming the page and item; other nonzero results are reported
    // as false.
    if (result == 3)
      RaiseEngineError("Error - cannot load record (PageNo = %d, PageItemNo = %d) in table '%s'",
                       {RecordID.PageNo, RecordID.ItemNo, TableName}, 11449);
    return false;
  }
  table.CheckRowOfKeySearch(*this, search_type, SearchKey, SearchKeyFieldCount);
  return true;
}

void TKRBLocalCursor::CancelRange() {
  // A null key pointer is what marks an end as unset. The exclusive flags and field counts keep
  // their old values.
  if (RangeStartKey) MemoryManager().FreeAndNillMem(RangeStartKey);
  if (RangeEndKey) MemoryManager().FreeAndNillMem(RangeEndKey);
  ResetRecordBitmap();
}

void TKRBLocalCursor::SetRange(void* start_key, void* end_key, bool start_exclusive, bool end_exclusive,
                               int32_t start_field_count, int32_t end_field_count) {
  // This frees the cursor's current keys before the new ones are copied, so the arguments must not
  // be RangeStartKey or RangeEndKey themselves.
  CancelRange();
  // Both keys are copied at this full size whatever the field counts say, so each buffer passed in
  // must hold at least that many bytes.
  const std::int32_t size = KeyBufferSize > 0 ? KeyBufferSize : RecordBufferSize;
  // A null key leaves its end of the range without a key, so a range may have one end only.
  if (start_key != nullptr) {
    RangeStartKey = MemoryManager().GetMem(size);
    std::memcpy(RangeStartKey, start_key, static_cast<std::size_t>(size));
  }
  if (end_key != nullptr) {
    RangeEndKey = MemoryManager().GetMem(size);
    std::memcpy(RangeEndKey, end_key, static_cast<std::size_t>(size));
  }
  RangeStartExclusive = start_exclusive;
  RangeEndExclusive = end_exclusive;
  RangeStartFieldCount = start_field_count;
  RangeEndFieldCount = end_field_count;
  ResetRecordBitmap();
}

// ---- read bracket ---------------------------------------------------------------------

int32_t TKRBLocalCursor::BeginRead() {
  // The bracket is opened and closed under the session's ID, not the cursor's identity, so EndRead
  // must run with the same session.
  OpenedTable(10028).BeginRead(GetSessionID());
  return 0;
}

int32_t TKRBLocalCursor::EndRead() {
  OpenedTable(10028).EndRead(GetSessionID());
  return 0;
}

int32_t TKRBLocalCursor::SetPageCacheCapacity(int32_t pages) {
  TKRBTableData& table = OpenedTable(10028);
  TKRBPageManager* pm = table.IsDiskTable() ? table.GetPageManager() : nullptr;
  // The answer is -1 when the table is not a disk table or has no page manager.
  return pm != nullptr ? pm->SetCacheCapacity(pages) : -1;
}

// ---- the session's table locks --------------------------------------------------------

namespace {
constexpr std::uint8_t kLockS = 1;
constexpr std::uint8_t kLockIRW = 2;
constexpr std::uint8_t kLockRW = 3;

const char* LockModeName(std::uint8_t type) {
  switch (type) {
    case kLockS: return "S";
    case kLockIRW: return "IRW";
    // Any value other than the first two is named RW, including one outside the three constants.
    default: return "RW";
  }
}
}  // namespace

// True does not prove that a lock was taken: it is also the answer with no table open, for a table
// that is not on disk, and inside a transaction.
bool TKRBLocalCursor::TrySessionLock(std::uint8_t lock_type, bool lock) {
  // A transaction holds the table in its own mode; tables outside a database file have no locks.
  if (table_ == nullptr || !table_->IsDiskTable()) return true;
  if (Session != nullptr && Session->InTransaction()) return true;
  return table_->SessionTableLock(GetSessionID(), lock_type, lock);
}

void TKRBLocalCursor::SessionLock(std::uint8_t lock_type, bool lock, int32_t error_code) {
  if (TrySessionLock(lock_type, lock)) return;
  // The error carries the caller's own code, which tells the failing call site apart. If another
  // session holds S, LockReadWrite(12346) fails with 12346 and 'RW' in the text.
  RaiseEngineError(lock ? "Error - cannot lock table in '%s' mode, table name = '%s', SessionID = %d"
                        : "Error - cannot unlock table in '%s' mode, table name = '%s', SessionID = %d",
                   {LockModeName(lock_type), TableName, GetSessionID()}, error_code);
}

// The Lock and Unlock forms raise on refusal, while the Try forms below report the same refusal as
// false.
void TKRBLocalCursor::LockShared(int32_t error_code) { SessionLock(kLockS, true, error_code); }
void TKRBLocalCursor::UnlockShared(int32_t error_code) { SessionLock(kLockS, false, error_code); }
void TKRBLocalCursor::LockIntentReadWrite(int32_t error_code) { SessionLock(kLockIRW, true, error_code); }
void TKRBLocalCursor::UnlockIntentReadWrite(int32_t error_code) { SessionLock(kLockIRW, false, error_code); }
void TKRBLocalCursor::LockReadWrite(int32_t error_code) { SessionLock(kLockRW, true, error_code); }
void TKRBLocalCursor::UnlockReadWrite(int32_t error_code) { SessionLock(kLockRW, false, error_code); }
bool TKRBLocalCursor::TryLockShared() { return TrySessionLock(kLockS, true); }
bool TKRBLocalCursor::TryUnlockShared() { return TrySessionLock(kLockS, false); }
bool TKRBLocalCursor::TryLockIntentReadWrite() { return TrySessionLock(kLockIRW, true); }
bool TKRBLocalCursor::TryUnlockIntentReadWrite() { return TrySessionLock(kLockIRW, false); }
bool TKRBLocalCursor::TryLockReadWrite() { return TrySessionLock(kLockRW, true); }
bool TKRBLocalCursor::TryUnlockReadWrite() { return TrySessionLock(kLockRW, false); }

}  // namespace krb
