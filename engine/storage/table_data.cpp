// TKRBTableData: construction, locks, cursors, table definition and structure changes.
#include "engine/storage/table_data.h"

#include <algorithm>
#include <atomic>

#include "engine/foundation/constants.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/stream_utils.h"
#include "engine/foundation/value_text.h"
#include "engine/foundation/wait_cancel.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"

namespace krb {

TKRBTableData::TKRBTableData(TKRBDatabaseData* database) : Database(database) {
  DataSync.SetOwner(this);
  StructureSync.SetOwner(this);
  ReadStateSync.SetOwner(this);
}

TKRBTableData::~TKRBTableData() {
  RecordBufferCache.reset();
  IndexManager.reset();
  FieldManager.reset();
  ConstraintManager.reset();
  RecordManager.reset();
  // An object detached from the list was taken out of it under the list's lock by the one who
  // frees it (or is taken out right after, FreeAllTableData): the list is not looked at here,
  // where another thread may be adding to it.
  if (Database != nullptr && !DetachedFromList) Database->RemoveTableData(this);
}

void TKRBTableData::SetTableName(const std::string& name) {
  // Only the object's own thread writes its name, so it reads it without a lock; other threads
  // read it under the list's lock (FindTableByName).
  const std::uint32_t hash = NameHash(name);
  if (TableNameHash == hash && TableName == name) return;
  if (Database == nullptr) {
    TableName = name;
    TableNameHash = hash;
    return;
  }
  TKRBLockGuard guard(Database->ThreadSync, true);
  TableName = name;
  TableNameHash = hash;
}

void TKRBTableData::AssignObjectIDs(TKRBMetaObjectDefs& defs) {
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) defs.GetItem(i)->ObjectID = Database->NextObjectID();
}

std::int32_t TKRBTableData::GetRecordBufferSize() const {
  if (FieldManager == nullptr || FieldManager->FieldDefs.GetCount() == 0)
    throw EKRBException("Error creating table - no fields were specified", 10131);
  const TKRBFieldDef* last = FieldManager->FieldDefs.GetFieldDef(FieldManager->FieldDefs.GetCount() - 1);
  return last->BufferOffset + last->DataSize;
}

void TKRBTableData::CreateIndexManager(TKRBIndexDefs& index_defs) {
  IndexManager.reset();
  AssignObjectIDs(index_defs);
  IndexManager = std::make_unique<TKRBBaseIndexManager>(this);
  IndexManager->SetIndexDefs(index_defs);
}

void TKRBTableData::GetRecordBufferInfo(TKRBLocalCursor& cursor) {
  cursor.FirstFieldOffset = FieldDefs().GetFieldDef(0)->BufferOffset;
  cursor.RecordBufferSize = GetRecordBufferSize();
}

// DataSync is one critical section for readers and writers alike: a read takes it as a write
// does, so the lock is taken the one way and the analysis sees it held exclusively.
void TKRBTableData::LockData(bool /*write*/) { DataSync.BeginWrite(); }

void TKRBTableData::UnlockData() { DataSync.EndReadWrite(); }

void TKRBTableData::SetFieldDefs(const TKRBFieldDefs& field_defs) {
  FieldManager = std::make_unique<TKRBBaseFieldManager>(this, SequenceManager.get());
  FieldManager->FieldDefs.Assign(field_defs);
  TKRBFieldDefs& defs = FieldManager->FieldDefs;
  AssignObjectIDs(defs);
  defs.HasAutoInc = false;
  defs.HasDefault = false;
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
    TKRBFieldDef* f = defs.GetFieldDef(i);
    if (f->IsAutoInc()) defs.HasAutoInc = true;
    if (!f->DefaultValue.IsNull()) {
      defs.HasDefault = true;
      // Converted once here: a default of another type would otherwise be copied raw.
      if (f->DefaultValue.DataType() != f->BaseType && !IsBLOBBaseType(f->BaseType)) f->DefaultValue.CastTo(f->BaseType);
    }
  }
  defs.CalcOffsets();
  HasBlobs = false;
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
    const TKRBFieldDef* f = defs.GetFieldDef(i);
    if (IsBLOBBaseType(f->BaseType)) {
      HasBlobs = true;
      if (f->BlobBlockSize == 0) RaiseEngineError("BLOB block size should be > 0 for field %s", {f->Name()}, 10421);
    }
  }
}

void CopyConstraintDefs(const TKRBConstraintDefs& from, TKRBConstraintDefs& to) {
  // One by one: unnamed constraints are named only after the copy, so the list's own copy
  // (which refuses a name held twice) cannot take them.
  to.Clear();
  for (std::int32_t i = 0; i < from.GetCount(); ++i) {
    const TKRBConstraintDef* d = from.GetConstraintDef(i);
    TKRBConstraintDef* copy = nullptr;
    switch (d->ConstraintType) {
      case ctPrimaryKey: copy = to.AddPrimary(); break;
      case ctForeignKey: copy = to.AddForeignKey(); break;
      case ctUnique: copy = to.AddUnique(); break;
      case ctNotNull: copy = to.AddNotNull(); break;
      case ctCheck: copy = to.AddCheck(); break;
      case ctForeignKeyAction: copy = to.AddForeignKeyAction(); break;
      default: throw EKRBException("Not implemented yet", 30040);
    }
    copy->Assign(*d);
  }
  to.HasForeignKey = from.HasForeignKey;
  to.HasAction = from.HasAction;
}

void TKRBTableData::SetConstraintDefs(TKRBConstraintDefs& constraint_defs) {
  ConstraintManager.reset();
  AssignObjectIDs(constraint_defs);
  for (std::int32_t i = 0; i < constraint_defs.GetCount(); ++i) {
    TKRBConstraintDef* d = constraint_defs.GetConstraintDef(i);
    if (d->ConstraintType > 5) throw EKRBException("Not implemented yet", 30040);
    if (d->ConstraintType == ctPrimaryKey || d->ConstraintType == ctUnique)
      static_cast<TKRBConstraintDefUnique*>(d)->NameB = TableName.substr(0, 255);
    else if (d->ConstraintType == ctNotNull || d->ConstraintType == ctCheck)
      static_cast<TKRBConstraintDefNotNull*>(d)->NameB = TableName.substr(0, 255);
  }
  ConstraintManager = std::make_unique<TKRBBaseConstraintManager>(this);
  CopyConstraintDefs(constraint_defs, ConstraintManager->ConstraintDefs);
  ConstraintManager->PrepareAll();
  ConstraintManager->NameUnnamedConstraints();
}

void TKRBTableData::CreateSequenceManager() {
  SequenceManager = std::make_unique<TKRBBaseSequenceManager>(Database);
  if (FieldManager) FieldManager->SequenceManager = SequenceManager.get();
}

void TKRBTableData::SetUpNewTable(const TKRBFieldDefs& field_defs, TKRBIndexDefs& index_defs,
                                  TKRBConstraintDefs& constraint_defs) {
  CreateSequenceManager();
  SetFieldDefs(field_defs);
  FieldManager->SequenceManager = SequenceManager.get();
  CreateIndexManager(index_defs);
  SetConstraintDefs(constraint_defs);
  CreateAutoincSequences();
  CreateRecordManager();
}

void TKRBTableData::CreateAutoincSequences() {
  TKRBFieldDefs& defs = FieldDefs();
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
    TKRBFieldDef* f = defs.GetFieldDef(i);
    if (!f->IsAutoInc()) continue;
    TKRBSequenceDef* s = SequenceManager->Sequences.AddSequenceDef();
    s->SetName(SequenceManager->MakeSequenceName(true, f->Name(), TableName));
    s->ObjectID = Database->NextObjectID();
    s->ValueType = f->BaseType;
    s->MinValue = f->AutoincMinValue;
    s->MaxValue = f->AutoincMaxValue;
    s->CurrentValue = f->AutoincInitialValue;
    s->Increment = f->AutoincIncrement;
    s->Cycled = f->AutoincCycled;
    f->SequenceID = s->ObjectID;
  }
  FieldManager->SequenceManager = SequenceManager.get();
}

void TKRBTableData::LoadSequences(TKRBStream& stream) {
  SequenceManager->Sequences.Clear();
  const auto count = ReadStreamValue<std::int32_t>(stream, 10218);
  if (count < 0) RaiseEngineError("Invalid record count = %d. Limit is %d", {count, 0}, 10218);
  for (std::int32_t i = 0; i < count; ++i) SequenceManager->Sequences.AddSequenceDef()->LoadFromStream(stream);
}

void TKRBTableData::SaveSequences(TKRBStream& stream) {
  TKRBFieldDefs& defs = FieldDefs();
  std::vector<std::int32_t> ids;
  for (std::int32_t i = 0; i < defs.GetCount(); ++i)
    if (defs.GetFieldDef(i)->IsAutoInc()) ids.push_back(defs.GetFieldDef(i)->SequenceID);
  WriteStreamValue<std::int32_t>(stream, static_cast<std::int32_t>(ids.size()), 10205);
  std::vector<std::int32_t> written;
  for (std::int32_t id : ids) {
    if (std::find(written.begin(), written.end(), id) != written.end()) continue;
    SequenceManager->GetSequence(id)->SaveToStream(stream);
    written.push_back(id);
  }
}

void TKRBTableData::ValidateFieldDefs(const TKRBFieldDefs& field_defs) const {
  if (field_defs.GetCount() == 0) RaiseEngineError("Cannot create table '%s'. No fields were defined", {TableName}, 11429);
  for (std::int32_t i = 0; i < field_defs.GetCount(); ++i) {
    const std::string& name = field_defs.GetItem(i)->Name();
    if (name.empty()) RaiseEngineError("Cannot create table '%s'. Unnamed fields are not allowed", {TableName}, 11432);
    for (std::int32_t j = 0; j < field_defs.GetCount(); ++j)
      if (j != i && SameName(field_defs.GetItem(j)->Name(), name))
        RaiseEngineError("Cannot create table '%s'. Duplicate field name '%s'", {TableName, valuetext::UpperAnsi(name)}, 11430);
  }
}

void TKRBTableData::ValidateIndexDefs(const TKRBIndexDefs& index_defs) const {
  std::int32_t primaries = 0;
  for (std::int32_t i = 0; i < index_defs.GetCount(); ++i) {
    const TKRBIndexDef* d = index_defs.GetIndexDef(i);
    if (d->Name().empty()) RaiseEngineError("Cannot create table '%s'. Unnamed indexes are not allowed", {TableName}, 11433);
    if (d->GetColumnCount() == 0)
      RaiseEngineError("Cannot create table '%s'. No fields defined in index '%s'", {TableName, d->Name()}, 11434);
    for (std::int32_t j = 0; j < index_defs.GetCount(); ++j)
      if (j != i && SameName(index_defs.GetItem(j)->Name(), d->Name()))
        RaiseEngineError("Cannot create table '%s'. Duplicate index name '%s'", {TableName, d->Name()}, 11428);
    if (d->Primary) ++primaries;
  }
  if (primaries >= 2)
    RaiseEngineError("Cannot create table '%s'. Error in indexes definition - multiple primary indexes are not allowed",
                     {TableName}, 11427);
}

void TKRBTableData::ValidateConstraintDefs(const TKRBConstraintDefs& constraint_defs) const {
  for (std::int32_t i = 0; i < constraint_defs.GetCount(); ++i) {
    const std::string& name = constraint_defs.GetItem(i)->Name();
    if (name.empty()) continue;
    for (std::int32_t j = 0; j < constraint_defs.GetCount(); ++j)
      if (j != i && SameName(constraint_defs.GetItem(j)->Name(), name))
        RaiseEngineError("Cannot create table '%s'. Duplicate constraint name '%s'", {TableName, name}, 11431);
  }
}

std::string TKRBTableData::GetIndexNameByFields(const std::vector<std::string>& field_names,
                                                const std::vector<std::string>& case_insensitive,
                                                const std::vector<std::string>& descending) {
  const std::int32_t id = IndexManager->FindIndexForFields(field_names, descending, case_insensitive);
  if (id < 0) return {};
  const TKRBMetaObjectDef* d = IndexManager->IndexDefs.FindByID(id);
  if (d == nullptr) RaiseEngineError("Cannot find index by ID = %d", {id}, 11384);
  return d->Name();
}

void TKRBTableData::UnsupportedOperation() { throw EKRBException("Error - operation is not supported", 11392); }

bool TKRBTableData::HasDeleteActions() const {
  return ConstraintManager != nullptr && ConstraintManager->ConstraintDefs.HasAction &&
         ConstraintManager->ConstraintDefs.HasDeleteActions();
}

bool TKRBTableData::HasUpdateActions() const {
  return ConstraintManager != nullptr && ConstraintManager->ConstraintDefs.HasAction &&
         ConstraintManager->ConstraintDefs.HasUpdateActions();
}

std::uint64_t TKRBTableData::NewDefinitionsStamp() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

void TKRBTableData::CursorsOfSession(std::int32_t session_id, std::vector<TKRBLocalCursor*>& out) {
  std::lock_guard<std::mutex> guard(cursors_sync_);
  for (TKRBLocalCursor* c : Cursors)
    if (c->GetSessionID() == session_id) out.push_back(c);
}

bool TKRBTableData::OpenInOtherSession(const TKRBBaseSession* session) {
  std::lock_guard<std::mutex> guard(cursors_sync_);
  return std::any_of(Cursors.begin(), Cursors.end(), [session](const TKRBLocalCursor* c) { return c->Session != session; });
}

bool TKRBTableData::OpenInSession(const TKRBBaseSession* session) {
  std::lock_guard<std::mutex> guard(cursors_sync_);
  return std::any_of(Cursors.begin(), Cursors.end(),
                     [session](const TKRBLocalCursor* c) { return c->Session == session; });
}

bool TKRBTableData::OpenInAnotherCursor(const TKRBLocalCursor& cursor) {
  std::lock_guard<std::mutex> guard(cursors_sync_);
  return std::any_of(Cursors.begin(), Cursors.end(),
                     [&cursor](const TKRBLocalCursor* c) { return c != &cursor && !c->KeptIdle(); });
}

void TKRBTableData::SessionsInUse(const TKRBBaseSession* session, std::vector<const TKRBBaseSession*>& out) {
  std::lock_guard<std::mutex> guard(cursors_sync_);
  for (const TKRBLocalCursor* c : Cursors)
    if (c->Session != session && !c->KeptIdle() && std::find(out.begin(), out.end(), c->Session) == out.end())
      out.push_back(c->Session);
}

void TKRBTableData::OpenCursor(TKRBLocalCursor& cursor) {
  {
    std::lock_guard<std::mutex> guard(cursors_sync_);
    Cursors.push_back(&cursor);
  }
  try {
    if (!RecordBufferCache) RecordBufferCache = std::make_unique<TKRBRecordBufferCache>(GetRecordBufferSize());
    cursor.RefreshMetadataOnOpen();
  } catch (...) {
    // A cursor that did not open is not the table's: its owner frees it.
    std::lock_guard<std::mutex> guard(cursors_sync_);
    Cursors.erase(std::remove(Cursors.begin(), Cursors.end(), &cursor), Cursors.end());
    throw;
  }
}

void TKRBTableData::CloseCursor(TKRBLocalCursor& cursor) {
  {
    std::lock_guard<std::mutex> guard(cursors_sync_);
    Cursors.erase(std::remove(Cursors.begin(), Cursors.end(), &cursor), Cursors.end());
  }
  if (cursor.Session == nullptr) throw EKRBException("Nil pointer occured", 11631);
  if (IndexManager != nullptr && IndexManager->HasIndexes()) {
    const std::int32_t sid = cursor.GetSessionID();
    const bool others = std::any_of(Cursors.begin(), Cursors.end(),
                                    [sid](TKRBLocalCursor* c) { return c->GetSessionID() == sid; });
    if (!others) IndexManager->ClearKeyPathCaches(sid);
  }
  if (Cursors.empty()) RecordBufferCache.reset();
}

void TKRBTableData::DeleteTable(TKRBBaseSession* session, bool cascade, bool force) {
  if (!force && !Cursors.empty())
    RaiseEngineError("Cannot delete table '%s'. Table is open by another dataset", {TableName}, 20017);
  if (ConstraintManager == nullptr) return;
  TKRBConstraintDefs& defs = ConstraintManager->ConstraintDefs;
  if (!cascade && (defs.HasForeignKey || defs.HasAction))
    RaiseEngineError("Cannot delete table '%s' - foreign key constraint(s) violated", {TableName}, 11481);
  if (session != nullptr && (defs.HasForeignKey || defs.HasAction)) {
    std::vector<std::pair<std::string, std::string>> links;
    for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
      TKRBConstraintDef* d = defs.GetConstraintDef(i);
      if (d->ConstraintType != ctForeignKey && d->ConstraintType != ctForeignKeyAction) continue;
      auto* fk = static_cast<TKRBConstraintDefForeignKeyAction*>(d);
      if (!SameName(fk->Name1, TableName)) links.emplace_back(fk->Name1, fk->Name2);
    }
    for (const auto& [table, constraint] : links) {
      // A linked memory table's definitions change under its other sessions' cursors otherwise.
      const TKRBTableHold hold(IsInMemory ? Database : nullptr, table, session, TKRBHoldMode::Alone);
      const std::unique_ptr<TKRBLocalCursor> other = OpenLinkedTable(session, table);
      try {
        other->Table()->DropConstraint(*other, constraint, true, false);
      } catch (...) {
        other->CloseTable();
        throw;
      }
      other->CloseTable();
    }
  }
  defs.HasForeignKey = false;
  defs.HasAction = false;
}

void TKRBTableData::EmptyTable(TKRBLocalCursor* cursor, bool /*ignore_actions*/) {
  // The emptying cursor itself may be open on the table (a query's result table emptied for its
  // next run); any other cursor refuses.
  const bool others =
      std::any_of(Cursors.begin(), Cursors.end(), [cursor](const TKRBLocalCursor* open) { return open != cursor; });
  if (others)
    RaiseEngineError("Cannot delete table '%s'. Table is open by another dataset", {TableName}, 10072);
  if (IndexManager) EmptyAllIndexes(cursor != nullptr ? cursor->GetSessionID() : SystemSessionID);
}

void TKRBTableData::RenameTable(TKRBLocalCursor& cursor, const std::string& new_name) {
  if (!Cursors.empty())
    RaiseEngineError("Cannot rename table '%s'. Table is open by another dataset", {TableName}, 10150);
  if (ConstraintManager != nullptr && (ConstraintDefs().HasForeignKey || ConstraintDefs().HasAction))
    RenameTableInReferences(cursor, TableName, new_name);
  if (ConstraintManager != nullptr) RenameOwnConstraints(TableName, new_name);
  SetTableName(new_name);
}

void TKRBTableData::RenameField(TKRBLocalCursor& /*cursor*/, const std::string& old_name,
                                const std::string& new_name) {
  TKRBFieldDef* field = FieldDefs().FindByName(old_name);
  if (field == nullptr) RaiseEngineError("Field '%s' not found", {old_name}, 30343);
  if (FieldDefs().FindByName(new_name) != nullptr)
    RaiseEngineError("Cannot rename field '%s'. Field '%s' already exists", {old_name, new_name}, 30344);
  const TKRBIndexDefs& indexes = IndexDefs();
  for (std::int32_t i = 0; i < indexes.GetCount(); ++i) {
    const TKRBIndexDef* index = indexes.GetIndexDef(i);
    for (std::int32_t c = 0; c < index->GetColumnCount(); ++c)
      if (SameName(index->GetColumn(c).Name, old_name))
        RaiseEngineError("Cannot rename field '%s' in table '%s' - index '%s' includes this field",
                         {old_name, TableName, index->Name()}, 11489);
  }
  TKRBConstraintDefs& constraints = ConstraintDefs();
  for (std::int32_t i = 0; i < constraints.GetCount(); ++i) {
    TKRBConstraintDef* d = constraints.GetConstraintDef(i);
    if (d->ConstraintType != ctForeignKey && d->ConstraintType != ctForeignKeyAction) continue;
    for (const TKRBConstraintColumn& column : static_cast<TKRBConstraintDefForeignKeyAction*>(d)->Columns)
      if (column.FieldID == field->ObjectID)
        RaiseEngineError("Cannot rename field '%s' in table '%s' - foreign key '%s' includes this field",
                         {old_name, TableName, d->Name()}, 11488);
  }
  // NOT NULL and CHECK find their field by name when the table is loaded again: they must not
  // keep a name that no longer exists.
  for (std::int32_t i = 0; i < constraints.GetCount(); ++i) {
    TKRBConstraintDef* d = constraints.GetConstraintDef(i);
    if (d->ConstraintType != ctNotNull && d->ConstraintType != ctCheck) continue;
    auto* n = static_cast<TKRBConstraintDefNotNull*>(d);
    if (n->IDC == field->ObjectID || SameName(n->NameC, old_name)) n->NameC = new_name;
  }
  field->SetName(new_name);
}

std::vector<std::string> TKRBTableData::LinkedTableNames(const TKRBConstraintDefs& defs, const std::string& own) {
  std::vector<std::string> others;
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
    const TKRBConstraintDef* d = defs.GetConstraintDef(i);
    if (d->ConstraintType != ctForeignKey && d->ConstraintType != ctForeignKeyAction) continue;
    const std::string& other = static_cast<const TKRBConstraintDefForeignKeyAction*>(d)->Name1;
    if (SameName(other, own)) continue;
    bool known = false;
    for (const auto& o : others) known = known || SameName(o, other);
    if (!known) others.push_back(other);
  }
  return others;
}

std::unique_ptr<TKRBLocalCursor> TKRBTableData::OpenLinkedTable(TKRBBaseSession* session, const std::string& name) {
  auto linked = std::make_unique<TKRBLocalCursor>();
  linked->Session = session;
  linked->InMemory = IsInMemory;
  linked->Exclusive = true;
  linked->TableName = name;
  if (IsInMemory || IsTemporary || Database == nullptr || Database->OpenInSession(name, session)) {
    linked->OpenTable(nullptr, nullptr, nullptr);
    return linked;
  }
  static const std::atomic<bool> at_once{true};
  const TKRBWaitCancelScope no_wait(at_once);
  linked->OpenTable(nullptr, nullptr, nullptr);
  return linked;
}

void TKRBTableData::RenameTableInReferences(TKRBLocalCursor& cursor, const std::string& old_name,
                                            const std::string& new_name) {
  for (const auto& other : LinkedTableNames(ConstraintDefs(), TableName)) {
    const TKRBTableHold hold(IsInMemory ? Database : nullptr, other, cursor.Session, TKRBHoldMode::Alone);
    const std::unique_ptr<TKRBLocalCursor> linked = OpenLinkedTable(cursor.Session, other);
    linked->Table()->RenameReferencedTable(*linked, old_name, new_name);
  }
  RenameReferencedTable(cursor, old_name, new_name);
}


void TKRBTableData::RenameOwnConstraints(const std::string& old_name, const std::string& new_name) {
  // The table's own constraints name it, and those named when it was made carry its name in
  // theirs: both follow the table (a restructure's copy takes the table's name so, and its
  // NOT NULL reports name the table, not the copy).
  const std::string stored = new_name.substr(0, 255);
  TKRBConstraintDefs& defs = ConstraintDefs();
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
    TKRBConstraintDef* d = defs.GetConstraintDef(i);
    std::string* table = nullptr;
    const char* prefix = nullptr;
    if (d->ConstraintType == ctNotNull || d->ConstraintType == ctCheck) {
      table = &static_cast<TKRBConstraintDefNotNull*>(d)->NameB;
      prefix = d->ConstraintType == ctNotNull ? "$C_NotNull$" : "$C_Check$";
    } else if (d->ConstraintType == ctPrimaryKey || d->ConstraintType == ctUnique) {
      table = &static_cast<TKRBConstraintDefUnique*>(d)->NameB;
    }
    if (table == nullptr || !SameName(*table, old_name)) continue;
    *table = stored;
    if (prefix == nullptr) continue;
    const std::string made = prefix + old_name + "$";
    const std::string& name = d->Name();
    if (name.size() > made.size() && SameName(name.substr(0, made.size()), made))
      d->SetName(prefix + stored + "$" + name.substr(made.size()));
  }
}

void TKRBTableData::RenameReferencedTable(TKRBLocalCursor&, const std::string& old_name, const std::string& new_name) {
  TKRBConstraintDefs& defs = ConstraintDefs();
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
    TKRBConstraintDef* d = defs.GetConstraintDef(i);
    if (d->ConstraintType != ctForeignKey && d->ConstraintType != ctForeignKeyAction) continue;
    auto* fk = static_cast<TKRBConstraintDefForeignKeyAction*>(d);
    if (SameName(fk->Name1, old_name)) fk->Name1 = new_name.substr(0, 255);
    StripForeignKeyTempPrefix(*fk);
  }
}

void TKRBTableData::LoadFromStream(TKRBLocalCursor&, TKRBStream&) {
  if (!Cursors.empty())
    RaiseEngineError("Cannot load table '%s'. Table is open by another dataset", {TableName}, 10152);
}

void TKRBTableData::SaveToStream(TKRBLocalCursor& cursor, TKRBStream&, std::uint8_t, std::uint8_t, std::int32_t,
                                 bool allow_attached) {
  if (!allow_attached && OpenInAnotherCursor(cursor))
    RaiseEngineError("Cannot save table '%s'. Table is open by another dataset", {TableName}, 10153);
}

void TKRBTableData::AddIndex(TKRBIndexDef& index_def, TKRBLocalCursor& cursor) {
  void* position = cursor.SavePosition();
  try {
    IndexManager->AddIndex(cursor, index_def);
    if (!cursor.Temporary && !IsTemporary) ConstraintManager->AddIndexConstraint(index_def);
  } catch (...) {
    cursor.RestorePosition(position);
    cursor.FreePosition(position);
    throw;
  }
  cursor.RestorePosition(position);
  cursor.FreePosition(position);
  for (TKRBLocalCursor* c : Cursors) {
    c->IndexDefs.Assign(IndexManager->IndexDefs);
    c->UpdateDataSetIndexDefs();
  }
}

void TKRBTableData::DropIndex(std::int32_t index_id, TKRBLocalCursor* cursor) {
  const std::int32_t sid = cursor != nullptr ? cursor->GetSessionID() : -2;
  if (cursor != nullptr && !IsTemporary) ConstraintManager->DropIndexConstraint(index_id);
  IndexManager->DropIndex(sid, index_id);
  CommitDroppedIndex(sid);
  for (TKRBLocalCursor* c : Cursors) {
    c->IndexDefs.Assign(IndexManager->IndexDefs);
    if (c->IndexID == index_id) c->IndexID = -1;
    c->UpdateDataSetIndexDefs();
  }
}

void TKRBTableData::CommitDroppedIndex(std::int32_t session_id) { GetPageManager()->CommitPages(session_id); }

void TKRBTableData::EmptyIndex(std::int32_t session_id, std::int32_t index_id) {
  IndexManager->EmptyIndex(session_id, index_id);
}

void TKRBTableData::DropAllIndexes(TKRBLocalCursor* cursor) {
  while (IndexManager && IndexManager->IndexDefs.GetCount() > 0)
    DropIndex(IndexManager->IndexDefs.GetItem(0)->ObjectID, cursor);
}

void TKRBTableData::EmptyAllIndexes(std::int32_t session_id) {
  if (IndexManager) IndexManager->EmptyAllIndexes(session_id);
}

}  // namespace krb
