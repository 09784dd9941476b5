// TKRBTableData: foreign keys. Each link is kept twice: the foreign key (type 1) in the
// referencing table and its mirroring action (type 5) in the referenced table. The other table
// is reached through an engine-internal cursor of the same session.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/foundation/variant_convert.h"
#include "engine/storage/database_data.h"
#include "engine/storage/key_link_cursors.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/table_data.h"

namespace krb {

namespace {

// A cursor of `session` on `table`, not yet open.
std::unique_ptr<TKRBLocalCursor> TableCursor(TKRBBaseSession* session, bool in_memory, const std::string& table,
                                             bool exclusive) {
  auto c = std::make_unique<TKRBLocalCursor>();
  c->Session = session;
  c->InMemory = in_memory;
  c->TableName = table;
  c->Exclusive = exclusive;
  return c;
}

// Opens at once; an error of OpenTable passes to the caller as it is, where OpenToCheck turns it
// into an error that names the constraint.
std::unique_ptr<TKRBLocalCursor> OpenTableCursor(TKRBBaseSession* session, bool in_memory, const std::string& table,
                                                 bool exclusive) {
  auto c = TableCursor(session, in_memory, table, exclusive);
  c->OpenTable(nullptr, nullptr, nullptr);
  return c;
}

// A cursor of the write's set: shared, and opened again between writes without a new copy of
// the table's definitions where they are unchanged.
std::unique_ptr<TKRBLocalCursor> KeptCursor(TKRBBaseSession* session, bool in_memory, const std::string& table) {
  // The open is shared (not exclusive). A lookup only reads the table, and an action's own writes
  // go through the cursor without keeping the table for itself.
  auto c = TableCursor(session, in_memory, table, false);
  c->KeepDefinitionsOnReopen = true;
  return c;
}

// The table objects whose rows' key actions run on this thread, outermost first. An action that
// reaches one of their tables again (a table referencing itself, a cycle of cascades) goes
// through that object: a second object of a database file's table keeps maps of the pages and
// index roots of its own, which the writing object would not see change under its write, and
// then writes its stale counts.
thread_local std::vector<TKRBTableData*> acting_tables;

// Puts a table on acting_tables for a scope. The scopes nest, so pop_back takes off this scope's
// own entry, also when an exception leaves it. The list does not own the tables.
class TKRBActingTable {
 public:
  explicit TKRBActingTable(TKRBTableData* table) { acting_tables.push_back(table); }
  ~TKRBActingTable() { acting_tables.pop_back(); }
  TKRBActingTable(const TKRBActingTable&) = delete;
  TKRBActingTable& operator=(const TKRBActingTable&) = delete;
};

// Opens the child table of an action. If a table of that name in the same database is already
// acting on this thread, the new cursor is attached to that object; else it opens the table the
// usual way. Example: a delete in table A whose key references A itself finds A on the list, so
// both cursors work through one object.
std::unique_ptr<TKRBLocalCursor> OpenActionTarget(TKRBLocalCursor& cursor, const TKRBTableData& from,
                                                  const std::string& table) {
  const auto acting = std::find_if(acting_tables.begin(), acting_tables.end(), [&](const TKRBTableData* t) {
    return t->Database == from.Database && SameName(t->TableName, table);
  });
  if (acting == acting_tables.end()) return OpenTableCursor(cursor.Session, from.IsInMemory, table, false);
  auto c = std::make_unique<TKRBLocalCursor>();
  c->Session = cursor.Session;
  c->InMemory = cursor.InMemory;
  c->Temporary = cursor.Temporary;
  // The name is taken from the object found, since SameName also matches a spelling that differs
  // in case.
  c->TableName = (*acting)->TableName;
  c->AttachToTableData(*acting);
  return c;
}

// Makes the expression that finds, in the parent, the row whose primary key equals the foreign key
// of the cursor's current row. Only a primary key with too few columns is refused here;
// ValidateForeignKey asks for an equal number when the key is defined.
std::unique_ptr<TKRBExpression> BuildParentLookup(TKRBLocalCursor& parent, TKRBLocalCursor& cursor,
                                                        const TKRBConstraintDefForeignKey& fk,
                                                        const std::string& table_name) {
  const TKRBIndexDef* pk = parent.IndexDefs.GetPrimaryIndex();
  if (pk == nullptr)
    RaiseEngineError(
        "Error checking constraint foreign key '%s' in table '%s' - primary key not found in referenced table '%s'",
        {fk.Name(), table_name, fk.Name1}, 11424);
  if (pk->GetColumnCount() < static_cast<std::int32_t>(fk.Columns.size()))
    RaiseEngineError("Error checking constraint foreign key '%s' in table '%s' - primary key '%s' has invalid number "
                     "of columns in referenced table '%s'",
                     {fk.Name(), table_name, pk->Name(), fk.Name1}, 11425);
  auto e = NewExpression();
  e->InitForeignKeyLookup(&parent, &cursor, pk, &fk);
  return e;
}

// Builds and plans a lookup for this one row and lets it go again. Callers ask
// GetForeignKeyNullState first, so a row excused by its nulls does not get here.
bool ParentExists(TKRBLocalCursor& parent, TKRBLocalCursor& cursor, const TKRBConstraintDefForeignKey& fk,
                  const std::string& table_name) {
  auto lookup = BuildParentLookup(parent, cursor, fk, table_name);
  return parent.Table()->LocateRecord(parent, lookup.get(), true, nullptr, nullptr, true, true, nullptr);
}

// Opens the referenced table and turns a failure into 11423, which names the constraint and the
// checked table and carries the message of the first error at its end. Without this the user would
// see an error about a table the statement did not mention.
void OpenToCheck(TKRBLocalCursor& parent, const TKRBConstraintDefForeignKey& fk, const std::string& table_name) {
  try {
    parent.OpenTable(nullptr, nullptr, nullptr);
  } catch (const rtl::Exception& e) {
    RaiseEngineError("Error checking constraint foreign key '%s' in table '%s' - cannot open referenced table due to "
                     "error: %s",
                     {fk.Name(), table_name, e.Message()}, 11423);
  }
}

// Integer columns of one type and size compare by their bytes in an index as in an expression:
// a key of them is found by the parent's own index key.
bool ProbesByBytes(const TKRBFieldDef& column, const TKRBFieldDef& parent_column) {
  // Type and size must both agree, because the check copies DataSize bytes of the child's column
  // straight into the parent's record. A bftSmallInt key on a bftInteger parent column therefore
  // answers False and takes the planned lookup.
  if (column.BaseType != parent_column.BaseType || column.DataSize != parent_column.DataSize) return false;
  switch (column.BaseType) {
    case bftShortInt:
    case bftSmallInt:
    case bftInteger:
    case bftInt64:
    case bftByte:
    case bftWord:
    case bftCardinal:
      return true;
    // For other types equal values need not have equal bytes (0.0 and -0.0 in floating point), so
    // they are left to the planned lookup.
    default:
      return false;
  }
}

// Opens the check's cursor on the parent where it is closed; where the parent's definitions are
// not those the check was made for (a first open, or a table changed since), the probe of the
// parent's primary index is made anew where every column allows it (else each row's lookup is
// planned as without a kept check).
void OpenParentCheck(TKRBKeyLinkCursors::ParentCheck& check, TKRBLocalCursor& cursor,
                     const TKRBConstraintDefForeignKey& fk, const TKRBTableData& child) {
  // An open cursor was prepared earlier in the same write, so its probe still fits and nothing is
  // looked at again.
  if (check.Parent && check.Parent->Table() != nullptr) return;
  if (!check.Parent) check.Parent = KeptCursor(cursor.Session, child.IsInMemory, fk.Name1);
  TKRBLocalCursor& parent = *check.Parent;
  OpenToCheck(parent, fk, child.TableName);
  // The offsets, the record and the condition were worked out from these same definitions, so they
  // stay valid over the new open.
  if (parent.DefinitionsKept()) return;
  parent.FreeRecordBuffer(check.Record);
  check.Columns.clear();
  // Cleared before the early returns below: each of them then leaves the check on the planned
  // lookup, not on a record or offsets made for the former definitions.
  check.Probe = false;
  const TKRBIndexDef* pk = parent.IndexDefs.GetPrimaryIndex();
  // No error is raised here. The check stays without a probe, and BuildParentLookup raises 11424
  // for a missing primary key or 11425 for one with too few columns.
  if (pk == nullptr || pk->GetColumnCount() != static_cast<std::int32_t>(fk.Columns.size())) return;
  for (std::size_t i = 0; i < fk.Columns.size(); ++i) {
    // The columns pair by position: the i-th foreign key column with the i-th primary key column.
    // The child's is found by its ID, the parent's by its name in the index.
    const std::int32_t c = cursor.FieldDefs.IndexOfID(fk.Columns[i].FieldID);
    const std::int32_t p = parent.FieldDefs.IndexOfName(pk->GetColumn(static_cast<std::int32_t>(i)).Name);
    if (c < 0 || p < 0) return;
    const TKRBFieldDef& column = *cursor.FieldDefs.GetFieldDef(c);
    const TKRBFieldDef& parent_column = *parent.FieldDefs.GetFieldDef(p);
    // One column that cannot be compared by bytes rules out the probe for the whole key, so the
    // columns gathered so far are dropped as well.
    if (!ProbesByBytes(column, parent_column)) {
      check.Columns.clear();
      return;
    }
    // Keeps the child's field number for the null test, then the target offset, source offset and
    // size. Example: a 4-byte integer at offset 20 of the child and 8 of the parent gives 8, 20,
    // 4, and ParentExists copies 4 bytes from row + 20 to key + 8.
    check.Columns.push_back({c, parent_column.BufferOffset, column.BufferOffset, column.DataSize});
  }
  check.Record = parent.AllocRecordBuffer();
  // No column of the key is null in the probe's record (a row with a null column is looked up
  // the planned way).
  std::memset(check.Record, 0, static_cast<std::size_t>(parent.RecordBufferSize));
  // The condition points at check.Record and does not hold the key itself. ParentExists only
  // writes the next row's values into that record, and the same condition then looks for them.
  check.Condition.Kind = sckEqual;
  check.Condition.KeyBuffer = check.Record;
  check.Condition.KeyFieldCount = pk->GetColumnCount();
  check.Condition.IndexID = pk->ObjectID;
  // Set last, once the record, the columns and the condition are all in place.
  check.Probe = true;
}

// The kept form of the check. With a probe, the row's key columns are copied into the
// parent-shaped record and looked up through the parent's primary index, with no expression built
// per row; without one, or for a row with a null in the key, it falls back to the planned lookup.
bool ParentExists(TKRBKeyLinkCursors::ParentCheck& check, TKRBLocalCursor& cursor,
                  const TKRBConstraintDefForeignKey& fk, const std::string& table_name) {
  const auto* row = static_cast<const std::uint8_t*>(cursor.CurrentBuffer);
  bool probe = check.Probe;
  // Stops at the first null column. The probe's record has no null bits set and the copy below
  // moves data bytes only, so a null would be searched for as whatever value its bytes hold.
  for (std::size_t i = 0; probe && i < check.Columns.size(); ++i) probe = !GetBufferBit(check.Columns[i].ChildField, row);
  if (!probe) return ParentExists(*check.Parent, cursor, fk, table_name);
  auto* key = static_cast<std::uint8_t*>(check.Record);
  for (const auto& column : check.Columns)
    std::memcpy(key + column.ParentOffset, row + column.ChildOffset, static_cast<std::size_t>(column.Size));
  // The condition takes the place of the lookup expression, which is nullptr here.
  return check.Parent->Table()->LocateRecord(*check.Parent, nullptr, true, nullptr, nullptr, true, true,
                                             &check.Condition);
}

// A cursor on the child of an action for the length of the action: one of the write's set that
// no action further up is using, or one of its own.
class ChildCursorLease {
 public:
  // A set is kept for memory tables only, whose one table object every cursor shares; a database
  // file's action goes through OpenActionTarget.
  ChildCursorLease(TKRBKeyLinkCursors* kept, const TKRBTableData& parent,
                   const TKRBConstraintDefForeignKeyAction& action, TKRBLocalCursor& cursor) {
    // Without a kept set the cursor belongs to the lease and goes with it.
    if (kept == nullptr) {
      own_ = OpenActionTarget(cursor, parent, action.Name1);
      cursor_ = own_.get();
      return;
    }
    TKRBKeyLinkCursors::ChildCursor& child = kept->FreeChildOf(parent, action);
    if (!child.Child) child.Child = KeptCursor(cursor.Session, parent.IsInMemory, action.Name1);
    if (child.Child->Table() == nullptr) child.Child->OpenTable(nullptr, nullptr, nullptr);
    // The entry is marked as lent only after the open has succeeded. A constructor that throws
    // runs no destructor, so a mark set earlier would stay and keep the entry from later actions.
    lent_ = &child;
    lent_->Lent = true;
    cursor_ = lent_->Child.get();
  }
  ~ChildCursorLease() {
    // A cursor of the lease's own needs no clearing: own_ frees it together with its lookup.
    if (lent_ == nullptr) return;
    // The lookup names the parent's cursor, which may be gone before the next action.
    cursor_->MasterExpression = nullptr;
    // The plain pointer is cleared before its owner frees the expression, so the cursor does not
    // point at a freed lookup in between.
    cursor_->OwnedMasterExpression.reset();
    lent_->Lent = false;
  }
  ChildCursorLease(const ChildCursorLease&) = delete;
  ChildCursorLease& operator=(const ChildCursorLease&) = delete;
  TKRBLocalCursor& operator*() const { return *cursor_; }
  TKRBLocalCursor* operator->() const { return cursor_; }
  // The answer kept for the write, or nullptr for a cursor of its own.
  std::int8_t* DeletesCanRefuse() const { return lent_ != nullptr ? &lent_->DeletesCanRefuse : nullptr; }

 private:
  // After construction exactly one of own_ and lent_ is set, and cursor_ points at the cursor of
  // that one.
  std::unique_ptr<TKRBLocalCursor> own_;
  TKRBKeyLinkCursors::ChildCursor* lent_ = nullptr;
  TKRBLocalCursor* cursor_ = nullptr;
};

}  // namespace

// True when the nulls of the current row's key excuse it from the lookup. `mixed` is set when
// match type 1 finds nulls and values together, which callers treat as a violation. Example: for a
// key (5, null), type 0 answers True, type 1 answers False with `mixed` set, and type 2 answers
// False, so the row is looked up. For (null, null) all three answer True.
bool TKRBTableData::GetForeignKeyNullState(TKRBLocalCursor& cursor, const TKRBConstraintDefForeignKeyAction& fk,
                                           bool& mixed) {
  mixed = false;
  bool any_null = false, any_value = false;
  for (std::size_t i = 0; i < fk.Columns.size(); ++i) {
    const std::int32_t fi = cursor.FieldDefs.IndexOfID(fk.Columns[i].FieldID);
    if (fi < 0)
      RaiseEngineError("Error checking constraint foreign key '%s' in table '%s' - invalid column specification, "
                       "column index = %d, column object id = %d",
                       {fk.Name(), TableName, i, fk.Columns[i].FieldID}, 11422);
    const bool null = GetBufferBit(fi, cursor.CurrentBuffer);
    switch (fk.MatchType) {
      case 0:
        // One null is enough for type 0; the columns after it are not looked at.
        if (null) return true;
        break;
      case 1:
        any_null = any_null || null;
        any_value = any_value || !null;
        break;
      case 2:
        // One value is enough for type 2 to need the lookup.
        if (!null) return false;
        break;
      default:
        RaiseEngineError("Error checking constraint foreign key '%s' in table '%s' - invalid match type = %d",
                         {fk.Name(), TableName, fk.MatchType}, 11421);
    }
  }
  if (fk.MatchType == 1) {
    mixed = any_null && any_value;
    return any_null && !any_value;
  }
  // Getting here means that type 0 met no null (False: look the row up) or that type 2 met no
  // value (True: excused).
  return fk.MatchType == 2;
}

// Checks the definition against the referenced table's primary key: present, as many columns, each
// pair of columns with a common type. It reads definitions only; CheckForeignKeyRows looks at the
// rows. With `same_table` this object's own definitions are used and `parent` is not read.
void TKRBTableData::ValidateForeignKey(const TKRBConstraintDefForeignKey& fk, TKRBLocalCursor& parent,
                                       bool same_table) {
  const TKRBIndexDef* pk = same_table ? IndexDefs().GetPrimaryIndex() : parent.IndexDefs.GetPrimaryIndex();
  if (pk == nullptr)
    RaiseEngineError("Invalid foreign key '%s' definition in table '%s' - referenced table '%s' has no primary key",
                     {fk.Name(), TableName, fk.Name1}, 11442);
  if (pk->GetColumnCount() != static_cast<std::int32_t>(fk.Columns.size()))
    RaiseEngineError("Invalid foreign key '%s' definition in table '%s' - referenced table '%s' has primary key that "
                     "does not correspond foreign key by number of fields",
                     {fk.Name(), TableName, fk.Name1}, 11443);
  const TKRBFieldDefs& parent_fields = same_table ? FieldDefs() : parent.FieldDefs;
  for (std::size_t i = 0; i < fk.Columns.size(); ++i) {
    const TKRBFieldDef* f = FieldDefs().FindByName(fk.Columns[i].Name);
    if (f == nullptr)
      RaiseEngineError("Invalid foreign key '%s' definition in table '%s' - field '%s' does not exist",
                       {fk.Name(), TableName, fk.Columns[i].Name}, 11444);
    // The i-th column of the key answers to the i-th column of the primary key, whatever their
    // names.
    const std::string& pk_name = pk->GetColumn(static_cast<std::int32_t>(i)).Name;
    const TKRBFieldDef* p = parent_fields.FindByName(pk_name);
    if (p == nullptr)
      RaiseEngineError("Invalid foreign key '%s' definition in table '%s' - primary key field '%s' does not exist in "
                       "referenced table '%s'",
                       {fk.Name(), TableName, pk_name, fk.Name1}, 11445);
    // The two types may differ as long as they have a common one; an advanced type that is not
    // simple is refused on either side.
    if (CommonType(f->BaseType, p->BaseType) == 0 || !IsSimpleAdvancedType(f->AdvancedType) ||
        !IsSimpleAdvancedType(p->AdvancedType))
      RaiseEngineError("Invalid foreign key '%s' definition in table '%s' - types of foreign key field '%s' and "
                       "primary key field '%s' of the referenced table '%s' mismatches",
                       {fk.Name(), TableName, f->Name(), p->Name(), fk.Name1}, 11446);
  }
}

// Reads every row of the table through the caller's cursor and raises 11586 at the first one that
// breaks the key. The columns are found by FieldID, so the IDs must be filled in before the call.
void TKRBTableData::CheckForeignKeyRows(TKRBLocalCursor& cursor, TKRBLocalCursor& parent,
                                        const TKRBConstraintDefForeignKey& fk) {
  void* position = cursor.SavePosition();
  // The scan reads into a buffer of its own, so the record the caller holds is not overwritten.
  void* kept = cursor.CurrentBuffer;
  void* fresh = cursor.AllocRecordBuffer();
  cursor.CurrentBuffer = fresh;
  cursor.SetBOF();
  // Run on both ways out. The cursor gets its own buffer back before the scan's buffer is freed,
  // and its position before the saved one is freed.
  auto restore = [&]() {
    cursor.CurrentBuffer = kept;
    cursor.FreeRecordBuffer(fresh);
    cursor.RestorePosition(position);
    cursor.FreePosition(position);
  };
  try {
    while (cursor.GetRecord(grmNext) == grrRead) {
      bool mixed = false;
      const bool skip = GetForeignKeyNullState(cursor, fk, mixed);
      // The order matters: a mixed key fails without a lookup, an excused row passes without one,
      // and only the rest are searched for in the parent.
      if (!mixed && (skip || ParentExists(parent, cursor, fk, TableName))) continue;
      RaiseEngineError("Constraint foreign key '%s' violated in table '%s'", {fk.Name(), TableName}, 11586);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Checks the cursor's current row. Nulls decide first, without touching the parent. Then a memory
// table uses the parent check kept for the session's write, if there is a set; else the parent is
// opened shared for this one row and closed again.
bool TKRBTableData::IsForeignKeyViolated(TKRBLocalCursor& cursor, const TKRBConstraintDefForeignKey& fk) {
  bool mixed = false;
  const bool skip = GetForeignKeyNullState(cursor, fk, mixed);
  if (mixed) return true;
  if (skip) return false;
  if (TKRBKeyLinkCursors* kept = IsInMemory ? TKRBKeyLinkCursors::Of(cursor.Session) : nullptr) {
    TKRBKeyLinkCursors::ParentCheck& check = kept->CheckOf(*this, fk);
    OpenParentCheck(check, cursor, fk, *this);
    return !ParentExists(check, cursor, fk, TableName);
  }
  const std::unique_ptr<TKRBLocalCursor> parent = TableCursor(cursor.Session, IsInMemory, fk.Name1, false);
  OpenToCheck(*parent, fk, TableName);
  return !ParentExists(*parent, cursor, fk, TableName);
}

// Whether two images of a row have the same foreign key, by null bits and bytes. It errs to the
// side of False: bytes that differ count as a change even where the values would compare equal.
bool TKRBTableData::ForeignKeyColumnsKept(const TKRBConstraintDefForeignKey& fk, const std::uint8_t* old_buffer,
                                          const std::uint8_t* new_buffer) {
  const TKRBFieldDefs& fields = FieldDefs();
  for (const auto& column : fk.Columns) {
    const std::int32_t fi = fields.IndexOfID(column.FieldID);
    // A column that cannot be found counts as changed.
    if (fi < 0) return false;
    const bool null = GetBufferBit(fi, new_buffer);
    if (null != GetBufferBit(fi, old_buffer)) return false;
    // Null in both images: the bytes under a null say nothing about the value, so they are not
    // compared.
    if (null) continue;
    const TKRBFieldDef& f = *fields.GetFieldDef(fi);
    if (std::memcmp(old_buffer + f.BufferOffset, new_buffer + f.BufferOffset, static_cast<std::size_t>(f.DataSize)) != 0)
      return false;
  }
  return true;
}

// Adds a foreign key to an existing table. All checks, the one of the rows included, come before
// an ID is drawn or a definition is changed, so a refused key leaves both tables as they were.
// Then the mirroring action is made in the referenced table, and last the key itself here.
void TKRBTableData::AddForeignKey(TKRBLocalCursor& cursor, const TKRBConstraintDefForeignKey& foreign_key) {
  TKRBConstraintDefForeignKey fk;
  // The work is done on a copy: the name, the column IDs and the links are filled in without
  // changing the caller's definition.
  fk.Assign(foreign_key);
  if (fk.Name().empty()) fk.SetName(MakeUniqueName("FOREIGN_KEY_"));
  // For a key on the table itself the caller's cursor serves as the parent too, instead of a
  // second, exclusive open of the same table.
  const bool same = SameName(TableName, fk.Name1);
  std::unique_ptr<TKRBLocalCursor> own_parent;
  if (!same) own_parent = OpenTableCursor(cursor.Session, IsInMemory, fk.Name1, true);
  TKRBLocalCursor& parent = same ? cursor : *own_parent;
  if (ConstraintDefs().IndexOfName(fk.Name()) >= 0)
    RaiseEngineError("Cannot create foreign key '%s' in table '%s' - constraint with such name already exists",
                     {fk.Name(), TableName}, 11588);
  for (auto& column : fk.Columns) {
    const TKRBFieldDef* f = FieldDefs().FindByName(column.Name);
    if (f == nullptr)
      RaiseEngineError("Cannot create foreign key '%s' - column '%s' does not exist in table '%s'",
                       {fk.Name(), column.Name, TableName}, 11587);
    // CheckForeignKeyRows and later row checks find the column by this ID, not by its name.
    column.FieldID = f->ObjectID;
  }
  ValidateForeignKey(fk, parent, same);
  CheckForeignKeyRows(cursor, parent, fk);
  // Drawn before the action is made, because the action is built from `fk`.
  fk.ObjectID = Database->NextObjectID();
  TKRBTableData* parent_table = same ? this : parent.Table();
  TKRBConstraintDefForeignKeyAction* action =
      parent_table->ConstraintManager->AddForeignKeyAction(fk, TableName, GetTableID());
  // The link back: the key now carries the name and ID of its action, by which DropConstraint
  // finds the other half.
  fk.Name2 = action->Name();
  fk.ID2 = action->ObjectID;
  if (!same) parent_table->SaveMetadata(cursor.GetSessionID());
  // Closes the exclusive cursor once the parent's metadata is saved. `action` belongs to the
  // parent's table object and is not used after this; `fk` already holds its name and ID.
  own_parent.reset();
  ConstraintDefs().AddForeignKey()->Assign(fk);
  ConstraintManager->NoConstraints = false;
  cursor.RefreshMetadata();
}

// Opens each table that the foreign keys of `defs` reference, once and exclusively, leaving out
// `own_name`. Example: keys on "Orders", "ORDERS" and the table itself give one cursor.
TKRBParentCursors TKRBTableData::OpenForeignKeyParents(TKRBLocalCursor& cursor, const TKRBConstraintDefs& defs,
                                                       const std::string& own_name) {
  TKRBParentCursors parents;
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
    if (defs.GetConstraintDef(i)->ConstraintType != ctForeignKey) continue;
    const auto& fk = static_cast<const TKRBConstraintDefForeignKey&>(*defs.GetConstraintDef(i));
    if (SameName(own_name, fk.Name1)) continue;
    if (std::none_of(parents.begin(), parents.end(), [&](const auto& p) { return SameName(p->TableName, fk.Name1); }))
      parents.push_back(OpenTableCursor(cursor.Session, IsInMemory, fk.Name1, true));
  }
  return parents;
}

// All parents are opened before the first link is made, so a parent that cannot be had stops the
// work while nothing has changed.
void TKRBTableData::CreateForeignKeys(TKRBLocalCursor& cursor) {
  TKRBParentCursors parents = OpenForeignKeyParents(cursor, ConstraintDefs(), TableName);
  CreateForeignKeys(cursor, parents);
}

// Makes the mirroring actions for foreign keys that already stand in this table's definitions.
// Unlike AddForeignKey it does not check the rows. `parents` may come with cursors already open;
// missing ones are opened and added to it, and stay open for the caller.
void TKRBTableData::CreateForeignKeys(TKRBLocalCursor& cursor, TKRBParentCursors& parents, bool save_parents) {
  TKRBConstraintDefs& defs = ConstraintDefs();
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
    if (defs.GetConstraintDef(i)->ConstraintType != ctForeignKey) continue;
    auto& fk = static_cast<TKRBConstraintDefForeignKey&>(*defs.GetConstraintDef(i));
    const bool same = SameName(TableName, fk.Name1);
    TKRBLocalCursor* parent = nullptr;
    for (auto& p : parents)
      if (!same && SameName(p->TableName, fk.Name1)) parent = p.get();
    // A key on the table itself also has no parent cursor, but needs none: `same` sends it to the
    // caller's cursor and this object.
    if (!same && parent == nullptr) {
      parents.push_back(OpenLinkedTable(cursor.Session, fk.Name1));
      parent = parents.back().get();
    }
    ValidateForeignKey(fk, same ? cursor : *parent, same);
    TKRBTableData* parent_table = same ? this : parent->Table();
    TKRBConstraintDefForeignKeyAction* action =
        parent_table->ConstraintManager->AddForeignKeyAction(fk, TableName, GetTableID());
    fk.Name2 = action->Name();
    fk.ID2 = action->ObjectID;
  }
  // Saved only after every key has been checked and linked: an error at a later key leaves the
  // parents' stored metadata unwritten, and ForgetForeignKeyLinks can take out the actions already
  // added to their objects.
  if (save_parents)
    for (auto& p : parents) p->Table()->SaveMetadata(cursor.GetSessionID());
}

// Takes out of the parents' definitions every action that belongs to the child table of that ID.
// It changes the open objects and their cursors only and saves nothing.
void TKRBTableData::ForgetForeignKeyLinks(TKRBParentCursors& parents, std::int32_t child_table_id) {
  for (auto& p : parents) {
    TKRBTableData* parent = p->Table();
    if (parent == nullptr || parent->ConstraintManager == nullptr) continue;
    TKRBConstraintDefs& defs = parent->ConstraintDefs();
    // From the end backwards, since a deletion moves the later entries down. Going upwards,
    // deleting entry 2 would move entry 3 into its place and the loop would pass over it.
    for (std::int32_t i = defs.GetCount(); i-- > 0;) {
      const TKRBConstraintDef* d = defs.GetConstraintDef(i);
      if (d->ConstraintType == ctForeignKeyAction &&
          static_cast<const TKRBConstraintDefForeignKeyAction*>(d)->ID1 == child_table_id)
        defs.Delete(i);
    }
    // Worked out again from what is left, as the parent may have other constraints.
    parent->ConstraintManager->NoConstraints = defs.GetCount() == 0;
    p->RefreshMetadata();
  }
}

// Compares the current and the old buffer as the primary index does, so values that the index
// holds equal are no change. Without a primary key or an old buffer the answer is False, and no
// update action runs.
bool TKRBTableData::PrimaryKeyChanged(TKRBLocalCursor& cursor) {
  const TKRBIndexDef* pk = IndexDefs().GetPrimaryIndex();
  if (pk == nullptr || cursor.OldBuffer == nullptr) return false;
  return IndexManager->CompareKeys(pk->ObjectID, static_cast<const std::uint8_t*>(cursor.CurrentBuffer),
                                   static_cast<const std::uint8_t*>(cursor.OldBuffer), 0) != 0;
}

// Looks for the child's rows that reference the current row of `parent`, a cursor on this table.
// The lookup and the bitmap of the rows found stay on `child`, and callers go on to work with
// them: the checks copy the row IDs, the actions delete or update those rows.
bool TKRBTableData::HasNoReferencingRows(TKRBLocalCursor& child, TKRBLocalCursor& parent, bool is_update,
                                         const TKRBConstraintDefForeignKeyAction& action) {
  const TKRBIndexDef* pk = IndexDefs().GetPrimaryIndex();
  if (pk == nullptr)
    RaiseEngineError(
        "Error checking constraint foreign key '%s' in table '%s' - primary key not found in referenced table '%s'",
        {action.Name2, action.Name1, TableName}, 11457);
  if (pk->GetColumnCount() < static_cast<std::int32_t>(action.Columns.size()))
    RaiseEngineError("Error checking constraint foreign key '%s' in table '%s' - primary key '%s' has invalid number "
                     "of columns in referenced table '%s'",
                     {action.Name2, action.Name1, pk->Name(), TableName}, 11458);
  auto lookup = NewExpression();
  // On update the key before the change finds the referencing rows.
  if (is_update) std::swap(parent.CurrentBuffer, parent.OldBuffer);
  try {
    // The buffers are exchanged again whether this succeeds or throws: ActionValues reads the new
    // key from the current buffer later.
    lookup->InitKeyLookup(&child, &parent, pk, &action);
  } catch (...) {
    if (is_update) std::swap(parent.CurrentBuffer, parent.OldBuffer);
    throw;
  }
  if (is_update) std::swap(parent.CurrentBuffer, parent.OldBuffer);
  // Pointed at the new expression before the owner is replaced, because that frees the former one;
  // after the move `lookup` would be empty.
  child.MasterExpression = lookup.get();
  child.OwnedMasterExpression = std::move(lookup);
  // Without the reset the rows found by an earlier lookup on the same cursor could be counted
  // again.
  child.ResetRecordBitmap();
  // Called for its effect, not its result: counting the records fills the bitmap that the next
  // line reads.
  child.Table()->GetCursorRecordCount(child);
  return child.Bitmap()->GetCount() == 0;
}

// Gives, for each column of the key, its name in the child and the value the rule puts there;
// `names` and `values` run in parallel. For a cascade the value comes from the parent's current
// buffer. Example: a key changed from 7 to 9 has its children found by 7, and they are given 9.
void TKRBTableData::ActionValues(TKRBLocalCursor& child, TKRBLocalCursor& parent, std::uint8_t rule,
                                const TKRBConstraintDefForeignKeyAction& action, std::vector<std::string>& names,
                                std::vector<std::unique_ptr<TKRBVariant>>& values) {
  const TKRBIndexDef* pk = IndexDefs().GetPrimaryIndex();
  if (rule == frCascade && pk == nullptr)
    RaiseEngineError(
        "Error checking constraint foreign key '%s' in table '%s' - primary key not found in referenced table '%s'",
        {action.Name2, action.Name1, TableName}, 11460);
  for (std::size_t i = 0; i < action.Columns.size(); ++i) {
    const TKRBFieldDef* f = child.FieldDefs.FindByName(action.Columns[i].Name);
    if (f == nullptr)
      RaiseEngineError("Invalid foreign key '%s' definition in table '%s' - field '%s' does not exist",
                       {action.Name2, action.Name1, action.Columns[i].Name}, 11458);
    names.push_back(f->Name());
    auto v = std::make_unique<TKRBVariant>(f->BaseType);
    switch (rule) {
      // Nothing is assigned: the variant stays null as it was made.
      case frSetNull:
        break;
      case frSetDefault:
        // A column without a default becomes null, as with frSetNull.
        if (!f->DefaultValue.IsNull()) v->Assign(f->DefaultValue, 1);
        break;
      case frCascade: {
        const std::string& pk_name = pk->GetColumn(static_cast<std::int32_t>(i)).Name;
        const std::int32_t pi = parent.FieldDefs.IndexOfName(pk_name);
        if (pi < 0)
          RaiseEngineError("Invalid foreign key '%s' definition in table '%s' - field '%s' does not exist",
                           {action.Name2, TableName, pk_name}, 11461);
        parent.GetFieldValue(*v, pi, true, true);
        break;
      }
      default:
        RaiseEngineError("Error - invalid foreign key action (%d) in table '%s' referencing foreign key '%s' in table "
                         "'%s'",
                         {rule, TableName, action.Name2, action.Name1}, 11462);
    }
    values.push_back(std::move(v));
  }
}

// Updates the child's rows found by the HasNoReferencingRows call before it, so that call must
// come first. `raw` only borrows the variants, which `values` owns until the update is done.
void TKRBTableData::ApplyActionToChildren(TKRBLocalCursor& child, TKRBLocalCursor& parent, std::uint8_t rule,
                                          const TKRBConstraintDefForeignKeyAction& action) {
  std::vector<std::string> names;
  std::vector<std::unique_ptr<TKRBVariant>> values;
  ActionValues(child, parent, rule, action, names, values);
  std::vector<TKRBVariant*> raw;
  for (auto& v : values) raw.push_back(v.get());
  child.UpdateAllRecords(names, raw, rule == frCascade);
}

namespace {

// Raised when a row still references the key: 11454 for an update, 11455 for a delete. Name2 of
// the action is the foreign key and Name1 the table that holds it.
[[noreturn]] void RaiseKeptByChild(const std::string& table, const TKRBConstraintDefForeignKeyAction& action,
                                   bool is_update) {
  if (is_update)
    RaiseEngineError("Cannot update record(s) in table '%s' - constraint foreign key '%s' in table '%s' violated",
                     {table, action.Name2, action.Name1}, 11454);
  RaiseEngineError("Cannot delete record(s) in table '%s' - constraint foreign key '%s' in table '%s' violated",
                   {table, action.Name2, action.Name1}, 11455);
}

// Orders by page, then by item: (2, 9) comes before (3, 1). StatementRows is sorted and searched
// with this one order.
bool RecordIDLess(const TKRBRecordID& a, const TKRBRecordID& b) {
  return a.PageNo != b.PageNo ? a.PageNo < b.PageNo : a.ItemNo < b.ItemNo;
}

// Puts a cursor's old buffer back as it was, whatever a check did with it.
struct KeepOldBuffer {
  TKRBLocalCursor& cursor;
  void* saved;
  // Runs on an exception too, so the cursor is not left pointing at a buffer that belonged to the
  // check.
  ~KeepOldBuffer() { cursor.OldBuffer = saved; }
};

}  // namespace

// Whether a delete in this table could be refused somewhere down its cascades, judged from the
// definitions alone. A False lets the callers skip reading rows. `known` is an answer kept earlier
// (below 0: none yet), `seen` the tables of this walk, and `cut` reports that a table was met
// again and not followed.
bool TKRBTableData::DeleteActionsCanRefuse(TKRBLocalCursor& cursor, std::int8_t* known,
                                           std::vector<const TKRBTableData*>& seen, bool& cut) {
  if (known != nullptr && *known >= 0) return *known == 1;
  // A table already in the walk is being answered, or was answered, by its first visit. Following
  // it again would not end in a cycle of cascades.
  if (std::find(seen.begin(), seen.end(), this) != seen.end()) {
    cut = true;
    return false;
  }
  seen.push_back(this);
  const TKRBActingTable acting(this);
  TKRBConstraintDefs& defs = ConstraintDefs();
  TKRBKeyLinkCursors* kept = IsInMemory ? TKRBKeyLinkCursors::Of(cursor.Session) : nullptr;
  bool refuses = false;
  bool cut_below = false;
  for (std::int32_t position = 0; position < defs.GetCount(); ++position) {
    if (defs.GetConstraintDef(position)->ConstraintType != ctForeignKeyAction) continue;
    const auto& def = static_cast<const TKRBConstraintDefForeignKeyAction&>(*defs.GetConstraintDef(position));
    if (def.OnDelete == frNoRule) continue;
    // Any rule but a cascade can refuse: frNoAction by a referencing row, a rule that sets values
    // by the constraints of the child they must meet.
    if (def.OnDelete != frCascade) {
      refuses = true;
      break;
    }
    const ChildCursorLease child(kept, *this, def, cursor);
    if (child->Table()->DeleteActionsCanRefuse(*child, child.DeletesCanRefuse(), seen, cut_below)) {
      refuses = true;
      break;
    }
  }
  // A "no" that a table already walked cut short holds only for this walk.
  if (known != nullptr && (refuses || !cut_below)) *known = refuses ? 1 : 0;
  // Passed upwards so that the tables above do not keep their "no" either. Example: A cascades to
  // B and B back to A, and A also has an frNoAction key further on. B's "no" comes only from not
  // following A, while the full answer for A turns out to be "yes".
  cut = cut || cut_below;
  return refuses;
}

// Goes through the actions that the cursor's current row would set off, down the whole cascade,
// and raises what would refuse them, without writing a row. For an update the new key must be in
// the current buffer and the old one in OldBuffer. Rows are read into the cursors' buffers, so
// these do not keep their contents.
void TKRBTableData::CheckKeyActionsAhead(TKRBLocalCursor& cursor, bool is_update, KeyActionCheck& check) {
  // A check that comes back to a table of the walk reads it through the same object, as the
  // actions will write it.
  const TKRBActingTable acting(this);
  TKRBConstraintDefs& defs = ConstraintDefs();
  TKRBKeyLinkCursors* kept = IsInMemory ? TKRBKeyLinkCursors::Of(cursor.Session) : nullptr;
  const std::int32_t sid = cursor.GetSessionID();
  for (std::int32_t position = 0; position < defs.GetCount(); ++position) {
    if (defs.GetConstraintDef(position)->ConstraintType != ctForeignKeyAction) continue;
    // The definitions stay as they are while nothing is written.
    const auto& action = static_cast<const TKRBConstraintDefForeignKeyAction&>(*defs.GetConstraintDef(position));
    const std::uint8_t rule = is_update ? action.OnUpdate : action.OnDelete;
    // An action of no known rule raises as it runs.
    if (rule == frNoRule || rule > frSetDefault) continue;
    // An update that leaves the primary key as it is has nothing to carry to the children.
    if (is_update && !PrimaryKeyChanged(cursor)) continue;
    const ChildCursorLease child(kept, *this, action, cursor);
    TKRBTableData* target = child->Table();
    const bool deletes = !is_update && rule == frCascade;
    if (deletes) {
      std::vector<const TKRBTableData*> seen;
      bool cut = false;
      // Where no table below can refuse, the cascade is passed over without searching for a single
      // child row.
      if (!target->DeleteActionsCanRefuse(*child, child.DeletesCanRefuse(), seen, cut)) continue;
    }
    if (HasNoReferencingRows(*child, cursor, is_update, action)) continue;
    // The rows found are copied: a check further down uses the bitmaps of its own cursors only,
    // but reads rows into this cursor's buffer.
    TKRBRecordBitmap& found = *child->Bitmap();
    std::vector<TKRBRecordID> ids;
    for (std::int64_t i = 0; i < found.GetCount(); ++i) ids.push_back(found.IDs()[static_cast<std::int32_t>(i)]);
    // A referencing row is no obstacle if the statement deletes it as well. Example: a statement
    // deletes rows 1 and 2 of one table, and row 2 references row 1; for row 1 the only row found
    // is 2, which is in StatementRows. A reference from a row outside the list is refused.
    if (rule == frNoAction) {
      const bool all_go = target == check.Statement && std::all_of(ids.begin(), ids.end(), [&](const TKRBRecordID& id) {
        return std::binary_search(check.StatementRows.begin(), check.StatementRows.end(), id, RecordIDLess);
      });
      if (!all_go) RaiseKeptByChild(TableName, action, is_update);
      continue;
    }
    std::vector<std::string> names;
    std::vector<std::unique_ptr<TKRBVariant>> values;
    std::vector<std::int32_t> fields;
    if (!deletes) {
      ActionValues(*child, cursor, rule, action, names, values);
      // The field numbers run in parallel with `values`; they are worked out once for all rows.
      for (const std::string& name : names) fields.push_back(child->FieldDefs.IndexOfName(name));
    }
    std::vector<std::uint8_t> old(static_cast<std::size_t>(child->RecordBufferSize));
    // Declared after `old`, so it is destroyed first: OldBuffer is put back before the memory it
    // may point at is freed.
    const KeepOldBuffer keep_old{*child, child->OldBuffer};
    for (const TKRBRecordID& id : ids) {
      // Each row is looked at once as deleted and once as updated. This ends cycles of cascades
      // and spares a row reached by several ways a second look.
      if (!check.Walked.emplace(target, id.PageNo, id.ItemNo, !deletes).second) continue;
      TKRBNavigationInfo nav;
      nav.IndexID = -1;
      nav.Mode = grmCurrent;
      nav.RecordID = id;
      nav.Buffer = static_cast<std::uint8_t*>(child->CurrentBuffer);
      // Reads the row by its ID, without moving through the bitmap of the cursor.
      target->ReadRecord(sid, nav);
      // A row that cannot be read is passed over.
      if (nav.Result != grrRead) continue;
      child->RecordID = id;
      if (deletes) {
        target->CheckKeyActionsAhead(*child, false, check);
        continue;
      }
      // The row as stored, kept before the new values go into the buffer: the constraints and the
      // next level compare the two.
      std::memcpy(old.data(), child->CurrentBuffer, old.size());
      for (std::size_t k = 0; k < fields.size(); ++k) {
        // The same values serve every row, so each row works on a copy of its own.
        TKRBVariant copy;
        copy.Assign(*values[k], 1);
        child->SetFieldValue(copy, fields[k], nullptr, true);
      }
      target->CheckConstraints(*child, sid, rule == frCascade, id, false, old.data(),
                               static_cast<const std::uint8_t*>(child->CurrentBuffer));
      // If the changed columns belong to the child's own primary key, its children are affected in
      // turn. They are found by the old key, hence OldBuffer.
      if (target->HasUpdateActions()) {
        child->OldBuffer = old.data();
        target->CheckKeyActionsAhead(*child, true, check);
        child->OldBuffer = keep_old.saved;
      }
    }
  }
}

// Checks a whole statement before its first row is written. Without `field_names` it is a delete,
// else an update that sets those fields to `values`. An empty `rows` stands for the whole table,
// so a statement that matched no row must not be passed on as an empty list. The cursor's current
// buffer is overwritten.
void TKRBTableData::CheckStatementActionsAhead(TKRBLocalCursor& cursor, const std::vector<TKRBRecordID>& rows,
                                               const std::vector<std::string>* field_names,
                                               const std::vector<TKRBVariant*>* values) {
  // Inside a running action there is nothing to do: the outermost one has looked through the whole
  // cascade already.
  if (!acting_tables.empty()) return;
  const TKRBActingTable acting(this);
  const bool is_update = field_names != nullptr;
  if (is_update) {
    // Only a change of the primary key has actions to run.
    const TKRBIndexDef* pk = IndexDefs().GetPrimaryIndex();
    if (pk == nullptr || !HasUpdateActions()) return;
    bool touches_key = false;
    for (std::int32_t i = 0; i < pk->GetColumnCount(); ++i)
      for (const std::string& name : *field_names) touches_key = touches_key || SameName(name, pk->GetColumn(i).Name);
    if (!touches_key) return;
  } else {
    // A delete needs the check only where some table down the cascade could refuse it; else not
    // one row is read.
    std::vector<const TKRBTableData*> seen;
    bool cut = false;
    if (!HasDeleteActions() || !DeleteActionsCanRefuse(cursor, nullptr, seen, cut)) return;
  }
  KeyActionCheck check;
  // A row that the statement changes keeps its key to a row changed before it.
  check.Statement = is_update ? nullptr : this;
  const std::int32_t sid = cursor.GetSessionID();
  TKRBNavigationInfo nav;
  nav.IndexID = -1;
  nav.Buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  if (rows.empty()) {
    // Every row of the table.
    nav.Mode = grmNext;
    // Reads from the start of the table to its end. Only the IDs are kept; each row is read again
    // below when its turn comes.
    nav.Bof = true;
    nav.Eof = false;
    for (;;) {
      ReadRecord(sid, nav);
      if (nav.Result != grrRead) break;
      check.StatementRows.push_back(nav.RecordID);
      nav.Mode = grmNext;
      nav.Bof = false;
    }
  } else {
    check.StatementRows = rows;
  }
  // The search for a referencing row among them (binary_search) needs this order.
  std::sort(check.StatementRows.begin(), check.StatementRows.end(), RecordIDLess);
  std::vector<std::uint8_t> old(static_cast<std::size_t>(cursor.RecordBufferSize));
  const KeepOldBuffer keep_old{cursor, cursor.OldBuffer};
  // CheckKeyActionsAhead compares the stored row in `old` with the current buffer, where the new
  // values are put.
  if (is_update) cursor.OldBuffer = old.data();
  for (const TKRBRecordID& id : check.StatementRows) {
    nav.Mode = grmCurrent;
    nav.Bof = nav.Eof = false;
    nav.RecordID = id;
    ReadRecord(sid, nav);
    if (nav.Result != grrRead) continue;
    cursor.RecordID = id;
    if (is_update) {
      std::memcpy(old.data(), cursor.CurrentBuffer, old.size());
      for (std::size_t k = 0; k < field_names->size(); ++k) {
        const std::int32_t fi = cursor.FieldDefs.IndexOfName((*field_names)[k]);
        // A name that is not a field of the cursor is passed over.
        if (fi < 0) continue;
        TKRBVariant copy;
        copy.Assign(*(*values)[k], 1);
        cursor.SetFieldValue(copy, fi, nullptr, true);
      }
    }
    CheckKeyActionsAhead(cursor, is_update, check);
  }
}

// Runs the actions for one row that is deleted or updated. The outermost call first checks the
// whole cascade, so a refusal further down comes before the first child row is written. The writes
// to the children come back here for their own rows, and those calls find acting_tables filled and
// do not check again.
void TKRBTableData::ApplyForeignKeyActions(TKRBLocalCursor& cursor, bool is_update) {
  TKRBKeyLinkCursors* kept = IsInMemory ? TKRBKeyLinkCursors::Of(cursor.Session) : nullptr;
  // Must be read before this table is put on the list, which is then no longer empty.
  const bool outermost = acting_tables.empty();
  const TKRBActingTable acting(this);
  // The row's whole cascade is looked at once, by the outermost action.
  if (outermost) {
    KeyActionCheck check;
    CheckKeyActionsAhead(cursor, is_update, check);
  }
  TKRBConstraintDefs& defs = ConstraintDefs();
  // The positions are gathered before any action runs, so the loop does not walk the definitions
  // while children are being written.
  std::vector<std::int32_t> positions;
  for (std::int32_t i = 0; i < defs.GetCount(); ++i)
    if (defs.GetConstraintDef(i)->ConstraintType == ctForeignKeyAction) positions.push_back(i);
  for (std::int32_t position : positions) {
    const auto& def = static_cast<const TKRBConstraintDefForeignKeyAction&>(*defs.GetConstraintDef(position));
    // The rule, the columns and the names in the messages are taken from a copy for the rest of
    // this action.
    TKRBConstraintDefForeignKeyAction action;
    action.Assign(def);
    const std::uint8_t rule = is_update ? action.OnUpdate : action.OnDelete;
    if (rule == frNoRule) continue;
    if (is_update && !PrimaryKeyChanged(cursor)) continue;
    const ChildCursorLease child(kept, *this, def, cursor);
    if (HasNoReferencingRows(*child, cursor, is_update, action)) continue;
    if (rule == frNoAction) RaiseKeptByChild(TableName, action, is_update);
    // The check ahead passes over a rule beyond frSetDefault, so it is refused here, once a row is
    // found that references the key.
    if (rule > frSetDefault)
      RaiseEngineError("Error - invalid foreign key action (%d) in table '%s' referencing foreign key '%s' in table "
                       "'%s'",
                       {rule, TableName, action.Name2, action.Name1}, 11456);
    // Both ways act on the rows that HasNoReferencingRows left on the child: a cascading delete
    // removes them, every other rule comes down to an update of their key columns.
    if (!is_update && rule == frCascade) child->DeleteAllRecords();
    else ApplyActionToChildren(*child, cursor, rule, action);
  }
}

// Takes the temporary prefix off an action's own name and off the name of its foreign key:
// "KRBFKTNP_FK1" becomes "FK1". The prefix is matched without regard to case.
void TKRBTableData::StripForeignKeyTempPrefix(TKRBConstraintDefForeignKeyAction& def) {
  static const std::string kPrefix = "KRBFKTNP_";
  auto temporary = [](const std::string& name) {
    if (name.size() < kPrefix.size() || !SameName(name.substr(0, kPrefix.size()), kPrefix)) return false;
    // A name of nothing but the prefix would leave an empty one.
    if (name.size() == kPrefix.size()) RaiseEngineError("Invalid foreign key tempoaray name = %s", {name}, 11585);
    return true;
  };
  // Both names are tested before either is changed, so an invalid one raises with the definition
  // untouched.
  const bool own = temporary(def.Name());
  const bool linked = temporary(def.Name2);
  if (own) {
    const std::string plain = def.Name().substr(kPrefix.size());
    const std::int32_t holder = ConstraintDefs().IndexOfName(plain);
    // Another constraint already has the plain name: both names keep their prefix, so that no two
    // constraints share one.
    if (holder >= 0 && ConstraintDefs().GetConstraintDef(holder) != &def) return;
    def.SetName(plain);
  }
  if (linked) def.Name2 = def.Name2.substr(kPrefix.size());
}

// Drops a constraint together with its other half. `keep_linked` leaves the other half alone;
// `force` lets a primary key go although foreign keys reference it, and those keys go with it.
void TKRBTableData::DropConstraint(TKRBLocalCursor& cursor, const std::string& name, bool keep_linked, bool force) {
  TKRBConstraintDefs& defs = ConstraintDefs();
  std::int32_t i = defs.IndexOfName(name);
  if (i < 0) RaiseEngineError("Error - constraint '%s' does not exist in table '%s'", {name, TableName}, 11482);
  TKRBConstraintDef* d = defs.GetConstraintDef(i);
  if (d->ConstraintType != ctPrimaryKey) {
    if ((d->ConstraintType == ctForeignKey || d->ConstraintType == ctForeignKeyAction) && !keep_linked) {
      const auto* link = static_cast<const TKRBConstraintDefForeignKeyAction*>(d);
      // Copied, because dropping the other half in this same table may move or free definitions
      // while the names are still needed.
      const std::string other_table = link->Name1;
      const std::string linked = link->Name2;
      if (SameName(other_table, TableName)) {
        // Called with `keep_linked` True, so the other half does not come back to drop this one.
        DropConstraint(cursor, linked, true, false);
      } else {
        // The other half goes first. If its table cannot be opened exclusively, the error leaves
        // this table's constraint in place.
        auto other = OpenTableCursor(cursor.Session, IsInMemory, other_table, true);
        other->Table()->DropConstraint(*other, linked, true, false);
      }
      // In a table that references itself the drop above has changed this same list, so the
      // position is looked up again and `d` is no longer used.
      i = defs.IndexOfName(name);
    }
    if (i >= 0) defs.Delete(i);
    ConstraintManager->NoConstraints = defs.GetCount() == 0;
    cursor.RefreshMetadata();
    return;
  }
  if (defs.HasAction && !force)
    RaiseEngineError("Cannot delete constraint primary key '%s' in table '%s' - foreign key(s) referencing this table "
                     "exists",
                     {name, TableName}, 11483);
  // Read before the actions are dropped, while `d` still points at the primary key's definition.
  const std::int32_t index_id = static_cast<TKRBConstraintDefUnique*>(d)->IDC;
  if (defs.HasAction) {
    // The names are gathered first, since every drop changes the list being walked. Each action is
    // dropped without `keep_linked`, which also removes its foreign key from the referencing
    // table.
    std::vector<std::string> actions;
    for (std::int32_t k = 0; k < defs.GetCount(); ++k)
      if (defs.GetConstraintDef(k)->ConstraintType == ctForeignKeyAction)
        actions.push_back(defs.GetConstraintDef(k)->Name());
    for (const auto& a : actions) DropConstraint(cursor, a, false, true);
  }
  // A primary key is dropped by way of its index, not by deleting its entry here.
  DropIndex(index_id, &cursor);
  cursor.RefreshMetadata();
}

}  // namespace krb
