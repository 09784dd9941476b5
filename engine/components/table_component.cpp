/*
 * Implements a table component that works on one engine table through a local cursor. Opening
 * builds a cursor from the component's settings, opens it, picks the index and turns the engine's
 * definitions into the component's own lists. Changes of structure run on a private exclusive
 * cursor, and work that would collide with statements or cursors on the same table is prepared for
 * first. Keys and ranges are edited in key buffers that share one layout, and a master link fills
 * the range buffers so that the table follows its master.
 */
#include "engine/components/table_component.h"

#include <cstring>
#include <vector>

#include "engine/components/component_errors.h"
#include "engine/base/cleanup.h"
#include "engine/components/component_support.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/metadata_constraints.h"
#include "engine/sql/structure_version.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"
#include "engine/storage/table_data.h"
#include "platform/db/database_error.h"
#include "platform/db/field.h"

namespace krb {

namespace {

// "Cannot create table. Table '%s' already exists" of the engine (a table of that name listed).
constexpr int kTableListedAlready = 30394;
using FlagHold = TKRBConnectionFlagHold;

// The memory of the last table component freed on this thread (see operator new). Once the
// thread's holder is gone (a component freed later at the thread's or the program's end) the
// memory goes straight back.
thread_local bool freed_table_block_gone = false;
struct TKRBFreedTableBlock {
  void* Block = nullptr;
  ~TKRBFreedTableBlock() {
    ::operator delete(Block);
    Block = nullptr;
    // The flag has no destructor of its own, so it can still be read after this holder is
    // destroyed. Both operators test it before they touch the holder.
    freed_table_block_gone = true;
  }
};
thread_local TKRBFreedTableBlock freed_table_block;
// Before a change of structure or index through `c` (an exclusive or private cursor, not yet
// open): prepared statements built on the old structure are built anew at their next run, and
// the cursors they keep open on a memory table between runs are closed now, so that the change
// finds the table free (TKRBLocalCursor::YieldToStructureChange). A table of a database file is
// closed between runs already.
void PrepareStructureChange(TKRBLocalCursor& c) {
  // Raised ahead of the early returns, so statements on a table of a database file are rebuilt
  // too, although no cursor has to be closed for it.
  TKRBStructureVersion::Raise();
  if (!c.InMemory) return;
  TKRBDatabaseData* database = c.GetDatabase();
  if (database == nullptr) return;
  std::vector<TKRBLocalCursor*> idle;
  // The object is looked at under the gate, and not while another session holds the table: that
  // one may free it (TKRBDatabaseData::HoldTable). A wait that runs out, or one refused because
  // it would close a cycle of waits, closes nothing, and the change then meets the table held.
  database->WhenNotHeld(c.TableName, c.Session, [&] {
    TKRBTableData* table = database->FindTableData(c);
    if (table == nullptr) return;
    table->LockStructure();
    // Cursors are only collected while the structure lock is held. They are closed after the lock
    // and the gate are released, and `c` itself is left out because it is the one about to make
    // the change.
    for (TKRBLocalCursor* open : table->Cursors)
      if (open != &c && open->YieldToStructureChange()) idle.push_back(open);
    table->UnlockStructure();
  });
  // A cursor that fails to close keeps the table, and the change reports it in use.
  for (TKRBLocalCursor* open : idle) {
    IgnoreCleanupFailure([open] { open->CloseTable(); });
    // Runs even when the close failed, so every cursor that agreed to yield is also told that the
    // yield is over.
    open->FinishYield();
  }
}

}  // namespace

// Reuses the kept block only for an object of exactly this size. A larger derived class asks for
// another size and goes to the heap, as does the first table of a thread.
void* TKRBTable::operator new(std::size_t size) {
  if (size == sizeof(TKRBTable) && !freed_table_block_gone && freed_table_block.Block != nullptr) {
    void* block = freed_table_block.Block;
    freed_table_block.Block = nullptr;
    return block;
  }
  return ::operator new(size);
}

// Keeps at most one block. When two tables are freed in a row with the slot empty, the first one's
// memory stays in the slot and the second one's goes to the heap.
void TKRBTable::operator delete(void* block, std::size_t size) noexcept {
  if (size == sizeof(TKRBTable) && !freed_table_block_gone && freed_table_block.Block == nullptr) {
    freed_table_block.Block = block;
    return;
  }
  ::operator delete(block);
}

TKRBTable::TKRBTable() {
  master_link_.OnMasterChange = [this](db::TMasterDataLink&) { MasterChanged(); };
  master_link_.OnMasterDisable = [this](db::TMasterDataLink&) { MasterDisabled(); };
}

// The link's handlers capture this object, so they are cleared before the members and the base
// class are torn down.
TKRBTable::~TKRBTable() {
  Destroying();
  master_link_.OnMasterChange = nullptr;
  master_link_.OnMasterDisable = nullptr;
}

void TKRBTable::SetTableName(const std::string& value) {
  if (value == table_name_) return;
  CheckInactive();
  table_name_ = value;
}

// Turning the flag on also moves the table to the "TEMP" database. Turning it off leaves the
// database name as it is, so the caller has to set another one.
void TKRBTable::SetTemporary(bool value) {
  CheckInactive();
  temporary_ = value;
  if (value) SetDatabaseName("TEMP");
}

// A temporary table may go without a name. MakeTable takes the name from the cursor after
// creation.
void TKRBTable::CheckTableName() const {
  if (!temporary_ && table_name_.empty()) db::DatabaseError(db::texts::kNoTableName, Name());
}

// Copies the component's settings into a cursor that is not yet open. Access flags are left to the
// callers, which set them before opening: PrivateCursor for changes, OpenTableCursor for normal
// use, SaveToStream for reading.
std::unique_ptr<TKRBLocalCursor> TKRBTable::NewCursor() {
  std::unique_ptr<TKRBLocalCursor> c = CreateLocalCursor();
  if (!c) RaiseComponentError(TKRBComponentError::CannotCreateCursor);
  c->TableName = table_name_;
  c->Temporary = temporary_;
  c->InMemory = InMemory();
  c->MemoryTableAllocBy = MemoryTableAllocBy;
  return c;
}

std::unique_ptr<TKRBLocalCursor> TKRBTable::PrivateCursor() {
  std::unique_ptr<TKRBLocalCursor> c = NewCursor();
  c->ReadOnly = false;
  // Exclusive whatever the component's own Exclusive property says, because the callers change or
  // replace the table.
  c->Exclusive = true;
  // A private cursor is opened for a change of structure.
  if (!temporary_) PrepareStructureChange(*c);
  return c;
}

std::unique_ptr<TKRBLocalCursor> TKRBTable::OpenTableCursor() {
  std::unique_ptr<TKRBLocalCursor> c = NewCursor();
  c->Exclusive = Exclusive;
  c->ReadOnly = ReadOnly();
  // An exclusive open comes before a change of structure or index.
  if (Exclusive) PrepareStructureChange(*c);
  OpenTableOf(*c);
  return c;
}

void TKRBTable::OpenTableOf(TKRBLocalCursor& cursor) {
  cursor.OpenTable(nullptr, nullptr, nullptr);
  // The flag is read back after the open, so a cursor that ends up read-only makes the component
  // read-only as well.
  if (cursor.ReadOnly) SetReadOnly(true);
}

std::unique_ptr<TKRBLocalCursor> TKRBTable::OpenEngineCursor() {
  CheckTableName();
  if (Database() != nullptr && Database()->ReadOnly) SetReadOnly(true);
  std::unique_ptr<TKRBLocalCursor> c = OpenTableCursor();
  c->SetBOF();
  return c;
}

void TKRBTable::ReopenEngineCursor(TKRBLocalCursor& cursor) {
  CheckTableName();
  if (Database() != nullptr && Database()->ReadOnly) SetReadOnly(true);
  // The cursor passed in has to be closed at this point, since the preparation expects one that is
  // not yet open.
  if (Exclusive) PrepareStructureChange(cursor);
  cursor.ReadOnly = ReadOnly();
  OpenTableOf(cursor);
  cursor.SetBOF();
}

// The flag holds for this one reopen only. It is cleared on the failing path too, so a later plain
// reopen of the same cursor reads its definitions again.
void TKRBTable::ReopenEngineCursorKeepingDefinitions(TKRBLocalCursor& cursor) {
  cursor.KeepDefinitionsOnReopen = true;
  try {
    ReopenEngineCursor(cursor);
  } catch (...) {
    cursor.KeepDefinitionsOnReopen = false;
    throw;
  }
  cursor.KeepDefinitionsOnReopen = false;
}

std::unique_ptr<TKRBCursor> TKRBTable::CreateCursor() {
  CheckTableName();
  std::unique_ptr<TKRBLocalCursor> c = OpenTableCursor();
  const std::string index = GetIndexParams(index_text_, index_is_fields_, c.get());
  if (!index.empty()) c->SetIndexName(index);
  // Remembered only to be compared by address in ReadIndexDefs, which uses it once and clears it.
  // It does not own the cursor; the caller does.
  fresh_definitions_ = c.get();
  return c;
}

void TKRBTable::ReadIndexDefs(TKRBCursor& cursor) {
  // While the table opens, the cursor CreateCursor opened has the definitions it read a moment
  // ago; an index added since reached it through the table object (AddIndex/DropIndex give every
  // open cursor the new list).
  const bool fresh = !Active() && &cursor == fresh_definitions_;
  fresh_definitions_ = nullptr;
  if (!fresh) cursor.RefreshMetadata();
  EngineIndexDefsToIndexDefs(cursor.GetIndexDefs(), index_defs_);
  // The restructure lists start as copies of what the table has now, here for indexes and in
  // ReadStructure for fields and foreign keys. Edits made to them before this call are lost.
  RestructureIndexDefs = index_defs_;
  ReadStructure(cursor);
}

void TKRBTable::ReadStructure(TKRBCursor& cursor) {
  EngineDefsToAdvFieldDefs(cursor.FieldDefs, cursor.ConstraintDefs, AdvFieldDefs);
  EngineDefsToForeignKeyDefs(cursor.ConstraintDefs, ForeignKeyDefs);
  RestructureAdvFieldDefs.Assign(AdvFieldDefs);
  RestructureForeignKeyDefs.Assign(ForeignKeyDefs);
}

// Turns the index setting into an index name. Empty text gives an empty name, and a plain name is
// returned without a check. A field list is matched against freshly read index definitions, which
// also replaces index_defs_. Without a cursor, a temporary one is opened just for that lookup.
std::string TKRBTable::GetIndexParams(const std::string& text, bool is_field_list, TKRBCursor* cursor) {
  if (text.empty()) return {};
  if (!is_field_list) return text;
  if (cursor != nullptr) {
    cursor->RefreshMetadata();
    EngineIndexDefsToIndexDefs(cursor->GetIndexDefs(), index_defs_);
  } else {
    FlagHold hold(*this, cfIndex);
    std::unique_ptr<TKRBLocalCursor> c = OpenTableCursor();
    c->RefreshMetadata();
    EngineIndexDefsToIndexDefs(c->GetIndexDefs(), index_defs_);
  }
  // The list may name its fields with "," as well as ";".
  return index_defs_.FindIndexForFields(NormalizeFieldList(text)).Name();
}

// On a closed table the setting is only stored, and CreateCursor resolves it at the next open. The
// same text counts as a change when it switches between an index name and a field list.
void TKRBTable::SetIndex(const std::string& text, bool is_field_list) {
  if (Active()) CheckBrowseMode();
  if (text == index_text_ && is_field_list == index_is_fields_) return;
  if (Active()) {
    // The switch comes before the new setting is stored, so when the lookup or the switch raises,
    // index_text_ still holds the old value.
    SwitchToIndex(GetIndexParams(text, is_field_list, cursor_));
    // Key buffers follow the fields of the current index, so the range of a linked master has to
    // be built again for the new one.
    CheckMasterRange();
  }
  index_text_ = text;
  index_is_fields_ = is_field_list;
  if (Active()) Resync({});
}

// AdvFieldDefs leads when it has entries, and FieldDefs is then rewritten from it. Only when it is
// empty is it filled from FieldDefs. Either way both lists describe the same fields before the
// engine's definitions are built.
void TKRBTable::BuildEngineDefs(TKRBFieldDefs& fields, TKRBIndexDefs& indexes, TKRBConstraintDefs& constraints) {
  if (AdvFieldDefs.Count() == 0)
    FieldDefsToAdvFieldDefs(FieldDefs(), AdvFieldDefs);
  else
    AdvFieldDefsToFieldDefs(AdvFieldDefs, FieldDefs());
  IndexDefsToEngineIndexDefs(index_defs_, indexes);
  AdvFieldDefsToEngineDefs(AdvFieldDefs, index_defs_, ForeignKeyDefs, temporary_, fields, constraints);
}

void TKRBTable::CreateTable() { MakeTable(true); }

void TKRBTable::CreateNewTable() {
  try {
    MakeTable(false);
  } catch (const EKRBException& e) {
    // Only the error for a table already listed is replaced, by error 30247 with the table's name
    // in the text. Any other error passes through unchanged.
    if (e.NativeError() != kTableListedAlready) throw;
    RaiseEngineError("Cannot create table. Table '%s' already exists", {table_name_}, 30247);
  }
}

void TKRBTable::MakeTable(bool replace) {
  CheckInactive();
  CheckTableName();
  // The hold comes before Database() is used, since without a connection there may be no database
  // object to ask. It lasts until the method returns, so it outlives the cursor declared after it.
  FlagHold hold(*this, cfStructure);
  if (Database()->ReadOnly) RaiseComponentError(TKRBComponentError::DatabaseReadOnly);
  std::unique_ptr<TKRBLocalCursor> c = PrivateCursor();
  c->Loading = true;
  TKRBFieldDefs fields;
  TKRBIndexDefs indexes;
  TKRBConstraintDefs constraints;
  BuildEngineDefs(fields, indexes, constraints);
  if (replace)
    c->CreateTable(fields, indexes, constraints);
  else
    c->CreateNewTable(fields, indexes, constraints);
  if (temporary_) table_name_ = c->TableName;
}

void TKRBTable::DeleteTable(bool cascade) {
  CheckInactive();
  CheckTableName();
  FlagHold hold(*this, cfStructure);
  if (Database()->ReadOnly) RaiseComponentError(TKRBComponentError::DatabaseReadOnly);
  // The cursor is a temporary that is destroyed at the end of this statement, before the hold is
  // released.
  PrivateCursor()->DeleteTable(cascade);
}

void TKRBTable::EmptyTable() {
  CheckInactive();
  CheckTableName();
  FlagHold hold(*this, cfStructure);
  if (Database()->ReadOnly) RaiseComponentError(TKRBComponentError::DatabaseReadOnly);
  PrivateCursor()->EmptyTable();
}

void TKRBTable::RenameTable(const std::string& new_name) {
  CheckInactive();
  CheckTableName();
  FlagHold hold(*this, cfStructure);
  if (Database()->ReadOnly) RaiseComponentError(TKRBComponentError::DatabaseReadOnly);
  PrivateCursor()->RenameTable(new_name);
  // Reached only when the rename succeeded, so after a failure the component still points at the
  // old table.
  table_name_ = new_name;
}

void TKRBTable::RenameField(const std::string& old_name, const std::string& new_name) {
  CheckInactive();
  CheckTableName();
  FlagHold hold(*this, cfStructure);
  if (Database()->ReadOnly) RaiseComponentError(TKRBComponentError::DatabaseReadOnly);
  PrivateCursor()->RenameField(old_name, new_name);
}

// Reuses the general conversion with an empty field list and a single foreign key, so the
// constraint list holds that key at position 0, which the cast below relies on.
void TKRBTable::AddForeignKey(const TKRBForeignKeyDef& def) {
  CheckInactive();
  CheckTableName();
  TKRBConnectionFlagHold hold(*this, cfStructure);
  if (!Database()->TableExists(table_name_)) RaiseComponentError(TKRBComponentError::TableDoesNotExist, {table_name_});
  TKRBForeignKeyDefs one;
  one.Add() = def;
  TKRBAdvFieldDefs none;
  TKRBFieldDefs fields;
  TKRBConstraintDefs constraints;
  AdvFieldDefsToEngineDefs(none, {}, one, false, fields, constraints);
  std::unique_ptr<TKRBLocalCursor> c = PrivateCursor();
  // Unlike deleting or renaming the table, this change works on an open cursor, so the private
  // cursor is opened first.
  c->OpenTable(nullptr, nullptr, nullptr);
  c->AddForeignKey(*static_cast<TKRBConstraintDefForeignKey*>(constraints.GetConstraintDef(0)));
}

void TKRBTable::DeleteForeignKey(const std::string& name, bool cascade) {
  CheckInactive();
  CheckTableName();
  TKRBConnectionFlagHold hold(*this, cfStructure);
  if (!Database()->TableExists(table_name_)) RaiseComponentError(TKRBComponentError::TableDoesNotExist, {table_name_});
  std::unique_ptr<TKRBLocalCursor> c = PrivateCursor();
  c->OpenTable(nullptr, nullptr, nullptr);
  c->DropConstraint(name, cascade, false);
}

// An active table answers true without asking the database, and an empty name answers false
// without connecting. Otherwise the database is asked, and connected first when there is none yet.
bool TKRBTable::Exists() {
  if (Active()) return true;
  if (table_name_.empty()) return false;
  if (Database() != nullptr) return Database()->TableExists(table_name_);
  FlagHold hold(*this, cfStructure);  // a database that cannot be connected raises here
  return Database()->TableExists(table_name_);
}

void TKRBTable::AddIndex(const std::string& name, const std::string& fields, db::TIndexOptions options,
                         const std::string& case_ins_fields, const std::string& desc_fields) {
  if (name.empty()) RaiseComponentError(TKRBComponentError::InvalidIndexName, {name});
  if (fields.empty()) RaiseComponentError(TKRBComponentError::CannotFindIndexField, {std::string()});
  TKRBIndexDef def;
  BuildIndexDef(name, fields, case_ins_fields, desc_fields, options, def);
  ChangeIndexes([&](TKRBCursor& cursor) { cursor.AddIndex(def); });
}

void TKRBTable::DeleteIndex(const std::string& name) {
  ChangeIndexes([&](TKRBCursor& cursor) { cursor.DeleteIndex(name); });
}

// Runs one index change either on the open cursor or on a temporary exclusive one. An open table
// must be in browse mode and, unless it is in memory or temporary, opened exclusively. Its
// definitions are read again afterwards.
void TKRBTable::ChangeIndexes(const std::function<void(TKRBCursor&)>& change) {
  FlagHold hold(*this, cfIndex);
  if (Active()) {
    CheckBrowseMode();
    CursorPosChanged();
    if (!cursor_->IsInMemoryTable() && !cursor_->IsTemporaryTable() && !cursor_->Exclusive)
      RaiseComponentError(TKRBComponentError::TableNotExclusive, {table_name_});
    change(*cursor_);
    ReadIndexDefs(*cursor_);
    return;
  }
  const bool was_exclusive = Exclusive;
  // Puts the Exclusive property back even when the open or the change raises. It is declared
  // before the cursor, so the cursor is destroyed first and the hold released last.
  struct Restore {
    TKRBTable& t;
    bool exclusive;
    ~Restore() { t.Exclusive = exclusive; }
  } restore{*this, was_exclusive};
  Exclusive = true;
  std::unique_ptr<TKRBLocalCursor> c = OpenTableCursor();
  change(*c);
  c->CloseTable();
}

// ---- streams --------------------------------------------------------------------------------

void TKRBTable::SaveToStream(TKRBStream& stream) {
  CheckTableName();
  FlagHold hold(*this, cfStructure);
  // Read as a reader of the session reads it: not a change of structure.
  std::unique_ptr<TKRBLocalCursor> c = NewCursor();
  c->ReadOnly = true;
  c->SaveTableToStream(stream, TKRBSaveOptions{}, false);
}

void TKRBTable::LoadFromStream(TKRBStream& stream) {
  CheckInactive();
  FlagHold hold(*this, cfStructure);
  std::unique_ptr<TKRBLocalCursor> c = PrivateCursor();
  c->LoadTableFromStream(stream);
  // The name is taken from the cursor after loading, which is why no table name has to be set
  // beforehand.
  table_name_ = c->TableName;
}

// ---- keys and ranges --------------------------------------------------------------------------

void TKRBTable::SetKeyBuffer(int index, bool clear) {
  // A key edit still under way is accepted first, so calling SetRangeEnd right after SetRangeStart
  // keeps the start values.
  if (State() == db::dsSetKey) PostKeyBuffer(true);
  CheckBrowseMode();
  key_buffer_ = KeyBuffer(index);
  // The old content goes to the kiSave buffer before it is cleared, so that PostKeyBuffer(false)
  // can bring it back.
  std::memcpy(KeyBuffer(kiSave), key_buffer_, static_cast<std::size_t>(RecordDataSize() + 6));
  if (clear) InitKeyBuffer(key_buffer_);
  SetState(db::dsSetKey);
  SetModified(key_buffer_[RecordDataSize()] != 0);
  DataEvent(db::deDataSetChange, 0);
}

void TKRBTable::PostKeyBuffer(bool commit) {
  DataEvent(db::deCheckBrowseMode, 0);
  if (!commit)
    std::memcpy(key_buffer_, KeyBuffer(kiSave), static_cast<std::size_t>(RecordDataSize() + 6));
  SetState(db::dsBrowse);
  DataEvent(db::deDataSetChange, 0);
}

void TKRBTable::SetKey() { SetKeyBuffer(kiLookup, true); }
void TKRBTable::SetRangeStart() { SetKeyBuffer(kiRangeStart, true); }
void TKRBTable::SetRangeEnd() { SetKeyBuffer(kiRangeEnd, true); }

void TKRBTable::Post() {
  TDataSet::Post();
  // The base class does not end a key edit, so the state is tested again here and the key
  // accepted.
  if (State() == db::dsSetKey) PostKeyBuffer(true);
}

bool TKRBTable::GotoKey() {
  if (cursor_ == nullptr) RaiseComponentError(TKRBComponentError::NilPointer);
  if (State() == db::dsSetKey) PostKeyBuffer(true);
  CheckBrowseMode();
  DoBeforeScroll();
  CursorPosChanged();
  char* key = KeyBuffer(kiLookup);
  std::int32_t count = 0;
  // Copied bytewise because the count follows the record data at an offset that need not be
  // aligned for a 4-byte integer.
  std::memcpy(&count, key + RecordDataSize() + 2, 4);
  // A count outside the index means the whole index. With three index fields, 0 and 5 both become
  // 3, while 2 stays 2 and searches on the first two fields.
  if (count <= 0 || count > index_field_count_) count = index_field_count_;
  // The key is searched in the current index, so that it compares as the index does (a
  // case-insensitive index finds "kiki" for "Kiki").
  void* saved_key = cursor_->SearchKey;
  const std::int32_t saved_count = cursor_->SearchKeyFieldCount;
  // The cursor borrows the key buffer for this search only. The earlier key and count are put back
  // on success and on failure, so the cursor keeps no pointer into the component's buffer.
  cursor_->SearchKey = key;
  cursor_->SearchKeyFieldCount = count;
  bool found = false;
  try {
    found = RunKeepingPosition(
        *cursor_, [&] { return cursor_->GotoKey(kSearchKeyEqual); }, [](bool hit) { return hit; });
  } catch (...) {
    cursor_->SearchKey = saved_key;
    cursor_->SearchKeyFieldCount = saved_count;
    throw;
  }
  cursor_->SearchKey = saved_key;
  cursor_->SearchKeyFieldCount = saved_count;
  if (found) {
    cursor_positioned_ = true;
    // Only a hit moves the dataset and fires the after-scroll event. A miss returns false,
    // although the before-scroll event has already fired.
    Resync({db::rmExact, db::rmCenter});
    DoAfterScroll();
  }
  return found;
}

// Hands the edited range to the cursor and returns whether it differed from the one in force. Both
// bounds are compared as whole buffers, with flags and counts, so changing only an exclusive flag
// counts as a new range.
bool TKRBTable::SetCursorRange() {
  if (cursor_ == nullptr) RaiseComponentError(TKRBComponentError::NilPointer);
  const std::size_t size = static_cast<std::size_t>(RecordDataSize() + 6);
  if (std::memcmp(KeyBuffer(kiRangeStart), KeyBuffer(kiCurRangeStart), size) == 0 &&
      std::memcmp(KeyBuffer(kiRangeEnd), KeyBuffer(kiCurRangeEnd), size) == 0)
    return false;
  auto count_of = [&](char* key) {
    std::int32_t n = 0;
    std::memcpy(&n, key + RecordDataSize() + 2, 4);
    return n <= 0 ? index_field_count_ : n;
  };
  char* start = KeyBuffer(kiRangeStart);
  char* end = KeyBuffer(kiRangeEnd);
  // A bound whose set flag is zero is passed as null, which leaves that side open. A count of zero
  // or less stands for all index fields.
  cursor_->SetRange(start[RecordDataSize()] != 0 ? start : nullptr, end[RecordDataSize()] != 0 ? end : nullptr,
                    start[RecordDataSize() + 1] != 0, end[RecordDataSize() + 1] != 0, count_of(start),
                    count_of(end));
  // Recorded only after SetRange returns. If it raises, the buffers still differ and the next call
  // tries again.
  std::memcpy(KeyBuffer(kiCurRangeStart), start, size);
  std::memcpy(KeyBuffer(kiCurRangeEnd), end, size);
  return true;
}

db::TField& TKRBTable::GetIndexField(int position) {
  if (position < 0 || position >= index_field_count_ ||
      static_cast<std::size_t>(position) >= index_field_nos_.size())
    db::DatabaseError("Field index out of range", Name());
  // Field numbers in index_field_nos_ start at 1 and definitions at 0, so number 1 reads
  // definition 0. The dataset's field is then found by name, and an index field without a matching
  // field object raises.
  const std::string& name = cursor_->FieldDefs.GetFieldDef(index_field_nos_[static_cast<std::size_t>(position)] - 1)->Name();
  db::TField* field = FindField(name);
  if (field == nullptr) db::DatabaseErrorFmt("Cannot access index field '%s'", {name}, Name());
  return *field;
}

// Builds a range that matches the master's current values exactly. Master fields pair with index
// fields by position, so the index must have at least as many fields; GetIndexField raises
// otherwise.
void TKRBTable::SetLinkRanges(const std::vector<db::TField*>& master_fields) {
  // In this temporary state the assignments to fields go to key_buffer_ and not to the current
  // record. The saved state is restored on both ways out.
  const db::TDataSetState saved = SetTempState(db::dsSetKey);
  try {
    key_buffer_ = KeyBuffer(kiRangeStart);
    InitKeyBuffer(key_buffer_);
    // Marks the bound as set; with zero here SetCursorRange would pass null and the range would
    // stay open.
    key_buffer_[RecordDataSize()] = 1;
    for (std::size_t i = 0; i < master_fields.size(); ++i)
      GetIndexField(static_cast<int>(i)).SetValue(master_fields[i]->Value());
    const auto count = static_cast<std::int32_t>(master_fields.size());
    std::memcpy(key_buffer_ + RecordDataSize() + 2, &count, 4);
    // Start and end become equal. With two master fields on a three-field index the count is 2, so
    // all records sharing those two values are in range, whatever the third holds.
    std::memcpy(KeyBuffer(kiRangeEnd), key_buffer_, static_cast<std::size_t>(RecordDataSize() + 6));
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
}

// Sets the range without moving to the first record; SetIndex resynchronizes by itself afterwards.
void TKRBTable::CheckMasterRange() {
  if (master_link_.Active() && !master_link_.Fields().empty()) {
    SetLinkRanges(master_link_.Fields());
    SetCursorRange();
  }
}

// The table goes to its first record only when the link values give a different range. When the
// master moves to a row with the same values, the position here stays.
void TKRBTable::MasterChanged() {
  CheckBrowseMode();
  SetLinkRanges(master_link_.Fields());
  ApplyRange();
}

void TKRBTable::MasterDisabled() { CancelRange(); }

void TKRBTable::DoOnNewRecord() {
  if (master_link_.Active() && !master_link_.Fields().empty()) {
    const std::vector<db::TField*>& master = master_link_.Fields();
    // A new record gets the master's values in the linked index fields, so it falls into the
    // current range. This is done before the base class handles the new record.
    for (std::size_t i = 0; i < master.size(); ++i) GetIndexField(static_cast<int>(i)).SetValue(master[i]->Value());
  }
  TKRBDataSet::DoOnNewRecord();
}

void TKRBTable::ApplyRange() {
  if (State() == db::dsSetKey) PostKeyBuffer(true);
  CheckBrowseMode();
  if (SetCursorRange()) First();
}

void TKRBTable::CancelRange() {
  CheckBrowseMode();
  // The cursor is brought to the dataset's current record before the range is lifted, so that the
  // resync starts from there.
  UpdateCursorPos();
  if (ResetCursorRange()) Resync({});
  First();
}

// ---- autoincrement ------------------------------------------------------------------------

std::int64_t TKRBTable::GetLastAutoincValue(const std::string& field_name) {
  CheckActive();
  const std::int32_t i = cursor_->FieldDefs.IndexOfName(field_name);
  if (i < 0) db::DatabaseErrorFmt(db::texts::kFieldNotFound, {field_name}, Name());
  return cursor_->GetLastAutoincValue(i);
}

void TKRBTable::SetLastAutoincValue(int field_index, std::int64_t value) {
  CheckActive();
  cursor_->SetLastAutoincValue(field_index, value);
}

}  // namespace krb
