/*
 * Keeps the per-table side of storage: sequence values, field defaults, index keys and constraint
 * checks, with the definitions of each held by its own manager. The managers reach one another
 * through the shared table object, while field defaults draw autoinc numbers from the sequence
 * manager. Index trees are opened on demand from stored definitions and cached, and a tree whose
 * root page moves must have the new root copied back to its stored definition. Key changes run
 * over the indexes in definition order and are undone in reverse when one fails. Constraints hold
 * names that must be resolved to object ids before rows can be checked.
 */
#include "engine/storage/table_managers.h"

#include <cstring>
#include <exception>
#include <random>
#include <utility>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/value_text.h"
#include "engine/foundation/variant_compare.h"
#include "engine/storage/btree_index.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/table_data.h"

namespace krb {

namespace {

// Gives a number from 0 to 65534, both ends included, to make a clashing name differ. Numbers can
// repeat, so callers test the new name and draw again. The generator is one per thread, so no lock
// is needed.
std::int32_t RandomSuffix() {
  static thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<std::int32_t>(0, 65534)(generator);
}

// A cursor of the index build: the building cursor's session over the same table object.
class TKRBScanCursorAdapter : public TKRBTableScanCursor {
 public:
  TKRBScanCursorAdapter(TKRBTableData* table, const TKRBIndexCursor& building) {
    cursor_.Session = nullptr;
    // Only a local cursor can hand over its session object and table kind. With another cursor
    // type Session stays null, and the session is known by its id alone.
    if (const auto* local = dynamic_cast<const TKRBLocalCursor*>(&building)) {
      cursor_.Session = local->Session;
      cursor_.InMemory = local->InMemory;
      cursor_.Temporary = local->Temporary;
    }
    session_id_ = building.GetSessionID();
    cursor_.AttachToTableData(table);
  }
  ~TKRBScanCursorAdapter() override {
    // The scan only read; the build's own result or error is what is reported.
    IgnoreCleanupFailure([this] { cursor_.CloseTable(); });
  }
  std::int32_t GetSessionID() const override { return session_id_; }
  const std::uint8_t* GetRecordBuffer() const override { return cursor_.GetRecordBuffer(); }
  const std::uint8_t* GetOldRecordBuffer() const override { return cursor_.GetOldRecordBuffer(); }
  TKRBRecordID GetRecordID() const override { return cursor_.RecordID; }
  std::uint8_t GetRecord(std::uint8_t mode) override { return static_cast<std::uint8_t>(cursor_.GetRecord(mode)); }

 private:
  TKRBLocalCursor cursor_;
  std::int32_t session_id_;
};

// The cursor's record with old and new buffers exchanged: undoes an UpdateKey.
class TKRBSwappedCursor : public TKRBIndexCursor {
 public:
  explicit TKRBSwappedCursor(const TKRBIndexCursor& c) : c_(c) {}
  std::int32_t GetSessionID() const override { return c_.GetSessionID(); }
  const std::uint8_t* GetRecordBuffer() const override { return c_.GetOldRecordBuffer(); }
  const std::uint8_t* GetOldRecordBuffer() const override { return c_.GetRecordBuffer(); }
  TKRBRecordID GetRecordID() const override { return c_.GetRecordID(); }

 private:
  // Held by reference, so the wrapped cursor must outlive this one and keep its buffers unchanged
  // while a key is being taken back.
  const TKRBIndexCursor& c_;
};

}  // namespace

// ---- sequences ------------------------------------------------------------------------

TKRBSequenceDef* TKRBBaseSequenceManager::GetSequence(std::int32_t object_id) {
  auto* def = dynamic_cast<TKRBSequenceDef*>(Sequences.FindByID(object_id));
  if (def == nullptr) RaiseEngineError("Sequence #%d not found", {object_id}, 30013);
  return def;
}

// Draws the next number and, when there is a session, records it there under the sequence's name,
// which is where LastValue looks. Without a session the number is still used up, but nothing
// remembers it.
std::int64_t TKRBBaseSequenceManager::NextValue(TKRBBaseSession* session, std::int32_t object_id) {
  auto* def = dynamic_cast<TKRBSequenceDef*>(Sequences.FindByID(object_id));
  if (def == nullptr) RaiseEngineError("Sequence #%d not found", {object_id}, 30010);
  const std::int64_t v = def->GetNextValue();
  if (session != nullptr) SetSessionSequenceValue(*session, def->Name(), v);
  return v;
}

// Answers from the session's own record, not from the sequence, so it reports what this session
// last drew whatever others drew since. A null session and a session that has not called NextValue
// end in the same error, 30012.
std::int64_t TKRBBaseSequenceManager::LastValue(TKRBBaseSession* session, std::int32_t object_id) {
  auto* def = dynamic_cast<TKRBSequenceDef*>(Sequences.FindByID(object_id));
  if (def == nullptr) RaiseEngineError("Sequence #%d not found", {object_id}, 30011);
  auto* value = session != nullptr ? FindSessionSequenceValue(*session, def->Name()) : nullptr;
  if (value == nullptr)
    RaiseEngineError("No SequenceLastValue in session for sequence '%s'. Call GetNextVal first", {def->Name()},
                     30012);
  return value->Value;
}

// Builds a name such as "$S_Autoinc$Orders$Id" for table Orders and field Id. The name is only
// checked against Sequences, not reserved, so the caller has to add the sequence before asking for
// another name.
std::string TKRBBaseSequenceManager::MakeSequenceName(bool is_autoinc, const std::string& field_name,
                                                      const std::string& table_name) const {
  const std::string base =
      std::string("$") + (is_autoinc ? "S_Autoinc" : "S_Linked") + "$" + table_name + "$" + field_name;
  // Each retry appends a fresh number to the base, not to the last attempt, so the name does not
  // grow with the number of clashes.
  std::string name = base;
  while (Sequences.IndexOfName(name) >= 0) name = base + std::to_string(RandomSuffix());
  return name;
}

// ---- fields ---------------------------------------------------------------------------

void TKRBBaseFieldManager::LoadFromStream(TKRBStream& stream) {
  // The version has to be set first, because loading takes no version argument, unlike saving,
  // which is passed one.
  FieldDefs.FormatVersion = FormatVersion;
  FieldDefs.LoadFromStream(stream);
}

void TKRBBaseFieldManager::SaveToStream(TKRBStream& stream) { FieldDefs.SaveToStream(stream, FormatVersion); }

// Writes into the record buffer in two passes: constant defaults first, then autoinc numbers, so a
// field that has both ends up with the sequence's number. Fields with neither keep what the caller
// put in the buffer, including their null bit.
void TKRBBaseFieldManager::ApplyDefaults(TKRBBaseSession* session, std::uint8_t* buffer, bool with_autoinc) {
  if (!FieldDefs.HasAutoInc && !FieldDefs.HasDefault) return;
  const std::int32_t n = FieldDefs.GetCount();
  for (std::int32_t i = 0; i < n; ++i) {
    const TKRBFieldDef* f = FieldDefs.GetFieldDef(i);
    // A null default leaves the field as it is, and BLOB fields get no default here.
    if (f->DefaultValue.IsNull() || IsBLOBBaseType(f->BaseType)) continue;
    if (IsStringType(f->BaseType)) {
      TKRBTableData::SetRecordFieldData(i, FieldDefs, f->DefaultValue.Data(), buffer);
    } else {
      // The whole field is cleared before the copy, so a default that fills fewer bytes than
      // DataSize leaves no old bytes behind it.
      std::memset(buffer + f->BufferOffset, 0, static_cast<std::size_t>(f->DataSize));
      f->DefaultValue.GetData(buffer + f->BufferOffset, f->DataSize);
      // A set bit means null, so clearing it is what makes the value just written count.
      SetBufferBit(false, i, buffer);
    }
  }
  if (!with_autoinc || SequenceManager == nullptr) return;
  for (std::int32_t i = 0; i < n; ++i) {
    const TKRBFieldDef* f = FieldDefs.GetFieldDef(i);
    if (!f->IsAutoInc()) continue;
    // The number is drawn before it is tested, so a value that does not fit has already been taken
    // from the sequence and recorded in the session when the error is raised.
    const std::int64_t v = SequenceManager->NextValue(session, f->SequenceID);
    // A value the field cannot hold must not wrap into a small (and maybe taken) number.
    if (!FitsIntegerType(v, f->BaseType))
      RaiseEngineError("Autoinc value %d does not fit into field '%s'", {v, f->Name()}, 30347);
    // Copies only as many bytes as the field has, up to the 8 of the number. The range test above
    // is what makes dropping the rest lossless: 40000 cut to a signed 16-bit field would read back
    // as -25536.
    std::memcpy(buffer + f->BufferOffset, &v, static_cast<std::size_t>(std::min<std::int32_t>(f->DataSize, 8)));
    SetBufferBit(false, i, buffer);
  }
}

// ---- indexes --------------------------------------------------------------------------

TKRBBaseIndexManager::TKRBBaseIndexManager(TKRBTableData* table)
    : Table(table), refresh_test_([this](std::uint32_t stamp) { return Table == nullptr || Table->IsPageRefreshNeeded(stamp); }) {}

TKRBBaseIndexManager::~TKRBBaseIndexManager() = default;

// Definitions come first and the page manager's data second. SaveToStream writes in the same
// order, and the two must change together or the stream is read out of step.
void TKRBBaseIndexManager::LoadFromStream(TKRBStream& stream) {
  IndexDefs.LoadFromStream(stream);
  GetPageManager().LoadFromStream(stream);
}

void TKRBBaseIndexManager::SaveToStream(TKRBStream& stream) {
  IndexDefs.SaveToStream(stream);
  GetPageManager().SaveToStream(stream);
}

TKRBPageManager& TKRBBaseIndexManager::GetPageManager() { return *Table->GetPageManager(); }

// Null when the table has no field manager, so callers must test the result.
const TKRBFieldDefs* TKRBBaseIndexManager::GetFieldDefs() const {
  return Table->FieldManager ? &Table->FieldManager->FieldDefs : nullptr;
}

void TKRBBaseIndexManager::ReadRecord(std::int32_t session_id, const TKRBRecordID& id, std::uint8_t* buffer) {
  TKRBNavigationInfo nav;
  nav.SessionID = session_id;
  nav.Mode = grmCurrent;
  nav.RecordID = id;
  nav.Buffer = buffer;
  Table->RecordManager->GetRecord(nav);
}

void TKRBBaseIndexManager::RaiseRecordNotOfEntry(const TKRBRecordID& id) {
  RaiseDamagedTablePage(Table->TableName, id.PageNo);
}

// Returns a second cursor over the same table, owned by the caller, so that a build can scan
// records without moving the cursor it was given.
std::unique_ptr<TKRBTableScanCursor> TKRBBaseIndexManager::AttachScanCursor(const TKRBIndexCursor& building_cursor) {
  return std::make_unique<TKRBScanCursorAdapter>(Table, building_cursor);
}

std::int32_t TKRBBaseIndexManager::FindIndexForFields(const std::vector<std::string>& field_names,
                                                      const std::vector<std::string>& asc_desc,
                                                      const std::vector<std::string>& case_list) const {
  // The krb:: prefix is needed: without it the name would find this method itself, not the free
  // function that does the search.
  return krb::FindIndexForFields(IndexDefs, &field_names, &asc_desc, &case_list);
}

void TKRBBaseIndexManager::ClearKeyPathCaches(std::int32_t session_id) {
  for (auto& index : open_) index->ClearKeyPathCache(session_id);
}

// Searches only the indexes already opened and opens nothing. The pointer belongs to open_ and is
// valid until CloseIndex removes that index.
TKRBIndex* TKRBBaseIndexManager::FindOpenIndex(std::int32_t object_id) const {
  for (const auto& index : open_)
    if (index->GetIndexDef() != nullptr && index->GetIndexDef()->ObjectID == object_id) return index.get();
  return nullptr;
}

TKRBIndex* TKRBBaseIndexManager::GetIndex(std::int32_t object_id) {
  if (TKRBIndex* index = FindOpenIndex(object_id)) return index;
  OpenIndex(object_id);
  // OpenIndex either throws or appends at the end, so the last element is the index just opened.
  return open_.back().get();
}

// Opens a tree from its stored definition, including the root page held there. It does not look
// for an index already open under the same id, which GetIndex does first.
void TKRBBaseIndexManager::OpenIndex(std::int32_t object_id) {
  auto* def = dynamic_cast<TKRBIndexDef*>(IndexDefs.FindByID(object_id));
  if (def == nullptr) throw EKRBException("Index not found", 20018);
  auto index = std::make_unique<TKRBBTreeIndex>(this);
  index->Open(*def);
  // Added only after Open has succeeded, so a failed open leaves the list as it was.
  open_.push_back(std::move(index));
}

// Destroys the open tree, so pointers that GetIndex returned for it are dead afterwards. The
// definition and the pages stay, and an index that is not open is quietly ignored.
void TKRBBaseIndexManager::CloseIndex(std::int32_t object_id) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if ((*it)->GetIndexDef() != nullptr && (*it)->GetIndexDef()->ObjectID == object_id) {
      open_.erase(it);
      return;
    }
  }
}

// Stores a copy of the definition and then builds the tree. The id is assigned before the copy is
// made, because BuildIndex finds the stored copy by that id, both to complete it and to remove it
// on failure. The caller's object also receives the id and the root page.
std::int32_t TKRBBaseIndexManager::AddIndex(TKRBLocalCursor& cursor, TKRBIndexDef& index_def) {
  index_def.ObjectID = Table->Database->NextObjectID();
  auto copy = std::make_unique<TKRBIndexDef>();
  copy->Assign(index_def);
  IndexDefs.Add(std::move(copy));
  BuildIndex(cursor, index_def);
  return index_def.ObjectID;
}

void TKRBBaseIndexManager::BuildIndex(TKRBLocalCursor& cursor, TKRBIndexDef& index_def) {
  // A local tree that is never put into open_. The first later use opens the index afresh from the
  // stored definition, which is why the built definition must be copied there.
  TKRBBTreeIndex index(this);
  try {
    index.Build(cursor, index_def);
    // The check runs on the finished tree, where equal keys are neighbours. A duplicate therefore
    // ends in the handler below, which discards the new index as a whole.
    if (index_def.Unique || index_def.Primary) RefuseDuplicates(cursor.GetSessionID(), index, index_def);
    auto* def = dynamic_cast<TKRBIndexDef*>(IndexDefs.FindByID(index_def.ObjectID));
    if (def != nullptr && index.GetIndexDef() != nullptr) def->Assign(*index.GetIndexDef());
    if (index.GetIndexDef() != nullptr) index_def.RootPage = index.GetIndexDef()->RootPage;
  } catch (...) {
    // The build's error is the one to report; pages of the unfinished index that cannot be
    // freed are staged pages the caller's rollback drops.
    IgnoreCleanupFailure([&] {
      if (index.GetIndexDef() != nullptr) index.FreePages(cursor.GetSessionID());
    });
    // Without this the table would list an index that has no tree, and later key changes would try
    // to open it.
    const std::int32_t i = IndexDefs.IndexOfID(index_def.ObjectID);
    if (i >= 0) IndexDefs.Delete(i);
    throw;
  }
}

// Walks the index from its start and compares each record with the one before, which is enough
// because the index returns them in key order. For keys 3, 5, 5 the first read has nothing to
// compare with, 3 and 5 differ, and the third read raises the error. An empty index ends at the
// first read.
void TKRBBaseIndexManager::RefuseDuplicates(std::int32_t session_id, TKRBIndex& index, const TKRBIndexDef& def) {
  const std::int32_t size = Table->GetRecordBufferSize();
  std::vector<std::uint8_t> a(static_cast<std::size_t>(size)), b(static_cast<std::size_t>(size));
  std::uint8_t* previous = a.data();
  std::uint8_t* current = b.data();
  TKRBNavigationInfo nav;
  nav.SessionID = session_id;
  nav.IndexID = def.ObjectID;
  nav.Bof = true;
  bool first = true;
  for (;;) {
    nav.Mode = grmNext;
    nav.Buffer = current;
    index.GetRecord(session_id, nav);
    if (nav.Result != grrRead) return;
    // Once a record was read the walk stands on it. If Bof stayed set, the next step would begin
    // at the start again.
    nav.Bof = nav.Eof = false;
    // In a unique index keys containing a null do not count as duplicates of each other, so they
    // are passed over. In a primary index they are compared like the rest.
    if (!first && (def.Primary || !index.KeyHasNull(current)) &&
        index.CompareKeys(previous, current, def.GetColumnCount()) == 0) {
      if (def.Primary) RaiseEngineError("Primary Key constraint '%s' violated. Duplicate found.", {def.Name()}, 30319);
      RaiseEngineError("Constraint unique '%s' violated. Duplicate found.", {def.Name()}, 30320);
    }
    first = false;
    // The record just read becomes the previous one, and the older buffer is free for the next
    // read, without copying a record.
    std::swap(previous, current);
  }
}

// Frees the tree's pages but keeps the definition. The open tree has a definition of its own that
// still names the old root, so it must be closed. The next GetIndex then starts from the stored
// definition with root page -1.
void TKRBBaseIndexManager::EmptyIndex(std::int32_t session_id, std::int32_t object_id) {
  GetIndex(object_id)->FreePages(session_id);
  if (auto* def = dynamic_cast<TKRBIndexDef*>(IndexDefs.FindByID(object_id))) def->RootPage = -1;
  CloseIndex(object_id);
}

// The tree is emptied first because opening it needs the definition. With the definition deleted
// first, GetIndex would fail with "Index not found" unless the index was already open.
void TKRBBaseIndexManager::DropIndex(std::int32_t session_id, std::int32_t object_id) {
  EmptyIndex(session_id, object_id);
  const std::int32_t i = IndexDefs.IndexOfID(object_id);
  if (i >= 0) IndexDefs.Delete(i);
}

void TKRBBaseIndexManager::DropAllIndexes(std::int32_t session_id) {
  while (IndexDefs.GetCount() > 0) DropIndex(session_id, IndexDefs.GetItem(0)->ObjectID);
}

// Definitions stay in place here, so counting upwards works. DropAllIndexes deletes them as it
// goes and therefore keeps taking item 0.
void TKRBBaseIndexManager::EmptyAllIndexes(std::int32_t session_id) {
  for (std::int32_t i = 0; i < IndexDefs.GetCount(); ++i) EmptyIndex(session_id, IndexDefs.GetItem(i)->ObjectID);
}

// When nav stands on a record, that record is looked up first, and if it is gone the call returns
// without moving. The lookup uses a copy, so the mode asked for in nav survives it. At Bof or Eof
// there is no current record to look up.
void TKRBBaseIndexManager::NavigateByIndex(std::int32_t session_id, TKRBNavigationInfo& nav) {
  if (!nav.Bof && !nav.Eof) {
    TKRBNavigationInfo probe = nav;
    probe.Mode = grmCurrent;
    Table->RecordManager->GetRecord(probe);
    if (probe.Result == grrNotFound) return;
  }
  GetIndex(nav.IndexID)->GetRecord(session_id, nav);
}

// The open tree and IndexDefs hold separate definitions, and a key change can give the tree a new
// root. The stored one must follow, since it is what gets saved and what the next open starts
// from. The position must belong to the same index as the tree.
[[gnu::hot]] void TKRBBaseIndexManager::SyncRoot(std::int32_t position, TKRBIndex& index) {
  TKRBIndexDef* def = IndexDefs.GetIndexDef(position);
  if (index.GetIndexDef() != nullptr && index.GetIndexDef()->RootPage != def->RootPage)
    def->RootPage = index.GetIndexDef()->RootPage;
}

[[gnu::hot]] void TKRBBaseIndexManager::EndLeafHold() {
  holds_leaves_ = false;
  for (const auto& index : open_) index->DropKeptLeaf();
}

void TKRBLeafHold::EndAtExit() {
  // While an error unwinds through the hold, giving a leaf back must not raise a second error
  // (the first is the one to report); it fails only when the page cache's bookkeeping is broken.
  if (std::uncaught_exceptions() > 0) IgnoreCleanupFailure([&] { End(); });
  else End();
}

// Applies one change to every index, or undoes it. If the third of four indexes throws, done is 2,
// and take_back runs on positions 1 and 0. The index that threw is not taken back here, and the
// first error goes on to the caller.
template <typename Change, typename TakeBack>
[[gnu::hot]] void TKRBBaseIndexManager::ChangeKeys(const Change& change,
                                                   const TakeBack& take_back) {
  // Used for the change and for taking it back, because both can move the root and both make
  // cached key paths out of date.
  const auto apply = [this](std::int32_t position, const auto& what) {
    TKRBIndex* index = GetIndex(IndexDefs.GetItem(position)->ObjectID);
    what(*index);
    index->ClearKeyPathCache(-1);
    SyncRoot(position, *index);
  };
  std::int32_t done = 0;
  try {
    for (; done < IndexDefs.GetCount(); ++done) {
      // The hook, if set, runs before the index at this position is touched. If it throws, only
      // the earlier indexes are taken back.
      if (BeforeKeyChange) BeforeKeyChange(done);
      apply(done, change);
    }
  } catch (...) {
    // The change's error is the one to report; a key that cannot be taken back sits in pages
    // that the write's rollback drops.
    for (std::int32_t i = done - 1; i >= 0; --i) IgnoreCleanupFailure([&] { apply(i, take_back); });
    throw;
  }
}

void TKRBBaseIndexManager::InsertKeys(const TKRBIndexCursor& cursor) {
  ChangeKeys([&](TKRBIndex& index) { index.InsertKey(cursor); },
             [&](TKRBIndex& index) { index.DeleteKey(cursor); });
}

void TKRBBaseIndexManager::UpdateKeys(const TKRBIndexCursor& cursor) {
  // An index whose columns the change leaves as they were keeps its entry (most updates); a
  // change that leaves every index's columns as they were touches no index at all.
  bool changed = false;
  for (std::int32_t i = 0; i < IndexDefs.GetCount() && !changed; ++i)
    changed = !GetIndex(IndexDefs.GetItem(i)->ObjectID)->KeyFieldsEqual(cursor.GetOldRecordBuffer(),
                                                                        cursor.GetRecordBuffer());
  if (!changed) return;
  // Presents the new record as the old one, so the same update code puts the former key back.
  const TKRBSwappedCursor back(cursor);
  // The columns are tested again for each index, as the loop above only found that some index
  // changed. The test gives the same answer with the buffers swapped, so taking back touches just
  // the indexes that were updated.
  const auto update = [](TKRBIndex& index, const TKRBIndexCursor& c) {
    if (!index.KeyFieldsEqual(c.GetOldRecordBuffer(), c.GetRecordBuffer())) index.UpdateKey(c);
  };
  ChangeKeys([&](TKRBIndex& index) { update(index, cursor); }, [&](TKRBIndex& index) { update(index, back); });
}

// Reads the record again into the cursor's current buffer, since the keys to remove are made from
// the stored values. If the record no longer exists, no index is touched.
void TKRBBaseIndexManager::DeleteKeys(TKRBLocalCursor& cursor) {
  TKRBNavigationInfo nav;
  nav.SessionID = cursor.GetSessionID();
  nav.Mode = grmCurrent;
  nav.RecordID = cursor.RecordID;
  nav.Buffer = static_cast<std::uint8_t*>(cursor.CurrentBuffer);
  Table->RecordManager->GetRecord(nav);
  if (nav.Result == grrNotFound) return;
  DeleteKeysOfRead(cursor);
}

// For callers whose cursor buffer already holds the stored record. Other values there would make
// keys that do not match the entries in the indexes.
void TKRBBaseIndexManager::DeleteKeysOfRead(const TKRBIndexCursor& cursor) {
  ChangeKeys([&](TKRBIndex& index) { index.DeleteKey(cursor); },
             [&](TKRBIndex& index) { index.InsertKey(cursor); });
}

std::int32_t TKRBBaseIndexManager::CompareKeys(std::int32_t object_id, const std::uint8_t* key1,
                                               const std::uint8_t* key2, std::int32_t column_count) {
  auto* def = dynamic_cast<TKRBIndexDef*>(IndexDefs.FindByID(object_id));
  if (def == nullptr) RaiseEngineError("Cannot find index by ID = %d", {object_id}, 11497);
  // Has to be asked before GetIndex, which opens the index and would make the answer true in every
  // case.
  const bool was_open = FindOpenIndex(object_id) != nullptr;
  TKRBIndex* index = GetIndex(object_id);
  // Zero stands for all columns of the index. A smaller count compares only the leading columns.
  const std::int32_t count = column_count == 0 ? def->GetColumnCount() : column_count;
  std::int32_t c;
  try {
    c = index->CompareKeys(key1, key2, count);
  } catch (...) {
    if (!was_open) CloseIndex(object_id);
    throw;
  }
  // An index opened only for the comparison is closed again.
  if (!was_open) CloseIndex(object_id);
  return c;
}

// ---- constraints ----------------------------------------------------------------------

void TKRBBaseConstraintManager::LoadFromStream(TKRBStream& stream) {
  ConstraintDefs.LoadFromStream(stream);
  // Only clears the flag and does not set it when the list is empty. PrepareAll sets it either
  // way.
  if (ConstraintDefs.GetCount() > 0) NoConstraints = false;
}

// Turns the names in a definition into object ids, which the row checks rely on. NameC is an index
// name for primary and unique constraints but a field name for not-null and check constraints, so
// IDC refers to different kinds of object. A name that is not found raises an error.
void TKRBBaseConstraintManager::PrepareConstraint(TKRBConstraintDef& definition) {
  const TKRBFieldDefs& fields = Table->FieldDefs();
  switch (definition.ConstraintType) {
    case ctPrimaryKey:
    case ctUnique: {
      auto& d = static_cast<TKRBConstraintDefUnique&>(definition);
      const bool primary = d.ConstraintType == ctPrimaryKey;
      const TKRBIndexDef* index = Table->IndexManager->IndexDefs.FindByName(d.NameC);
      if (index == nullptr) RaiseEngineError("Index '%s' not found", {d.NameC}, primary ? 30325 : 30326);
      d.IDC = index->ObjectID;
      for (auto& column : d.Columns) {
        const TKRBFieldDef* f = fields.FindByName(column.Name);
        if (f == nullptr) RaiseEngineError("Field '%s' not found", {column.Name}, primary ? 30331 : 30332);
        column.FieldID = f->ObjectID;
      }
      break;
    }
    // Only the columns of this table are resolved. The parent table is not looked at here.
    case ctForeignKey: {
      auto& d = static_cast<TKRBConstraintDefForeignKeyAction&>(definition);
      for (auto& column : d.Columns) {
        const TKRBFieldDef* f = fields.FindByName(column.Name);
        if (f == nullptr) RaiseEngineError("Field '%s' not found", {column.Name}, 11419);
        column.FieldID = f->ObjectID;
      }
      break;
    }
    case ctNotNull:
    case ctCheck: {
      auto& d = static_cast<TKRBConstraintDefNotNull&>(definition);
      const TKRBFieldDef* f = fields.FindByName(d.NameC);
      if (f == nullptr) RaiseEngineError("Field '%s' not found", {d.NameC}, 30027);
      d.IDC = f->ObjectID;
      break;
    }
    case ctForeignKeyAction:
      break;
    default:
      throw EKRBException("Not implemented yet", 30037);
  }
}

bool TKRBBaseConstraintManager::PrepareAll() {
  for (std::int32_t i = 0; i < ConstraintDefs.GetCount(); ++i) PrepareConstraint(*ConstraintDefs.GetConstraintDef(i));
  NoConstraints = ConstraintDefs.GetCount() == 0;
  return NoConstraints;
}

// Gives each nameless constraint a name not yet in the list. With NameB "T" and NameC "F", a
// not-null constraint becomes "$C_NotNull$T$F", plus a number if that is taken. Primary and unique
// constraints must already have a name, or error 30038 is raised.
void TKRBBaseConstraintManager::NameUnnamedConstraints() {
  for (std::int32_t i = 0; i < ConstraintDefs.GetCount(); ++i) {
    TKRBConstraintDef* d = ConstraintDefs.GetConstraintDef(i);
    if (!d->Name().empty()) continue;
    std::string base;
    switch (d->ConstraintType) {
      case ctForeignKey:
      case ctForeignKeyAction:
        base = MakeUniqueName("FOREIGN_KEY_");
        break;
      case ctNotNull: {
        auto* n = static_cast<TKRBConstraintDefNotNull*>(d);
        base = "$C_NotNull$" + n->NameB + "$" + n->NameC;
        break;
      }
      case ctCheck: {
        auto* n = static_cast<TKRBConstraintDefNotNull*>(d);
        base = "$C_Check$" + n->NameB + "$" + n->NameC;
        break;
      }
      default:
        throw EKRBException("Not implemented yet", 30038);
    }
    std::string name = base;
    while (ConstraintDefs.IndexOfName(name) >= 0) name = base + std::to_string(RandomSuffix());
    // Set inside the loop, so the next nameless constraint is tested against this name too.
    d->SetName(name);
  }
}

// Creates the constraint that goes with a primary or unique index, under the index's own name;
// other indexes get none. The index must already be in IndexDefs, because PrepareConstraint looks
// it up by name. It also replaces the -1 field ids of the columns.
void TKRBBaseConstraintManager::AddIndexConstraint(const TKRBIndexDef& index_def) {
  TKRBConstraintDefUnique* d = nullptr;
  if (index_def.Primary) d = ConstraintDefs.AddPrimary();
  else if (index_def.Unique) d = ConstraintDefs.AddUnique();
  else return;
  d->SetName(index_def.Name());
  d->NameC = index_def.Name();
  d->IDC = index_def.ObjectID;
  for (std::int32_t i = 0; i < index_def.GetColumnCount(); ++i)
    d->Columns.push_back({index_def.GetColumn(i).Name, -1});
  d->ObjectID = Table->Database->NextObjectID();
  PrepareConstraint(*d);
  NoConstraints = false;
}

bool TKRBBaseConstraintManager::DropIndexConstraint(std::int32_t index_object_id) {
  for (std::int32_t i = 0; i < ConstraintDefs.GetCount(); ++i) {
    TKRBConstraintDef* d = ConstraintDefs.GetConstraintDef(i);
    if ((d->ConstraintType == ctPrimaryKey || d->ConstraintType == ctUnique) &&
        static_cast<TKRBConstraintDefUnique*>(d)->IDC == index_object_id) {
      ConstraintDefs.Delete(i);
      break;
    }
  }
  // Worked out again whether or not a constraint was found, so the flag and the returned value
  // match the list as it now stands.
  NoConstraints = ConstraintDefs.GetCount() == 0;
  return NoConstraints;
}

// Records in this table that a child table's foreign key refers to it, copying the key's columns
// and its delete, update and match rules. Name1 and ID1 identify the child table, Name2 and ID2
// the key. A key "FK1" gives "FK1_Action", or a generated name beginning "FK1_Action_" if that is
// taken. The list owns the returned object.
TKRBConstraintDefForeignKeyAction* TKRBBaseConstraintManager::AddForeignKeyAction(
    const TKRBConstraintDefForeignKey& foreign_key, const std::string& child_table_name, std::int32_t child_table_id) {
  std::string name = foreign_key.Name() + "_Action";
  if (ConstraintDefs.IndexOfName(name) >= 0) {
    const std::string base = foreign_key.Name() + "_Action_";
    do name = MakeUniqueName(base);
    while (ConstraintDefs.IndexOfName(name) >= 0);
  }
  TKRBConstraintDefForeignKeyAction* a = ConstraintDefs.AddForeignKeyAction();
  a->SetName(name);
  a->ObjectID = Table->Database->NextObjectID();
  a->Name1 = child_table_name;
  a->ID1 = child_table_id;
  a->Name2 = foreign_key.Name();
  a->ID2 = foreign_key.ObjectID;
  a->Columns = foreign_key.Columns;
  a->OnDelete = foreign_key.OnDelete;
  a->OnUpdate = foreign_key.OnUpdate;
  a->MatchType = foreign_key.MatchType;
  NoConstraints = false;
  return a;
}

// Tests primary and unique keys alone. It does not look for nulls in primary key columns, which
// CheckConstraints does.
void TKRBBaseConstraintManager::CheckKeyConstraints(std::int32_t session_id, const TKRBRecordID& record_id,
                                                    bool is_insert, const std::uint8_t* old_buffer,
                                                    const std::uint8_t* new_buffer) {
  for (std::int32_t i = 0; i < ConstraintDefs.GetCount(); ++i) {
    TKRBConstraintDef* d = ConstraintDefs.GetConstraintDef(i);
    if (d->ConstraintType != ctPrimaryKey && d->ConstraintType != ctUnique) continue;
    auto* u = static_cast<TKRBConstraintDefUnique*>(d);
    if (Table->IsKeyTaken(session_id, u->IDC, record_id, is_insert, old_buffer, new_buffer)) {
      if (d->ConstraintType == ctPrimaryKey)
        RaiseEngineError("Primary Key constraint '%s' violated. Duplicate found.", {d->Name()}, 30319);
      RaiseEngineError("Constraint unique '%s' violated. Duplicate found.", {d->Name()}, 30320);
    }
  }
}

// Tests a new or changed row in the order the definitions are listed and raises an error at the
// first violation. Definitions must have been prepared, since fields and indexes are found by id.
[[gnu::hot]] void TKRBBaseConstraintManager::CheckConstraints(
    TKRBLocalCursor& cursor, std::int32_t session_id, bool skip_foreign_keys,
    const TKRBRecordID& record_id, bool is_insert, const std::uint8_t* old_buffer,
    const std::uint8_t* new_buffer) {
  const TKRBFieldDefs& fields = Table->FieldDefs();
  // No check changes the definitions: their count is read once.
  const std::int32_t count = ConstraintDefs.GetCount();
  for (std::int32_t i = 0; i < count; ++i) {
    TKRBConstraintDef* d = ConstraintDefs.GetConstraintDef(i);
    switch (d->ConstraintType) {
      case ctPrimaryKey: {
        auto* u = static_cast<TKRBConstraintDefUnique*>(d);
        // One null column is enough to refuse the row, and this comes before the key search, so a
        // null is reported as such and not as a duplicate.
        for (const auto& column : u->Columns) {
          const std::int32_t fi = fields.IndexOfID(column.FieldID);
          if (fi < 0) RaiseEngineError("Field #%d not found", {column.FieldID}, 30329);
          if (GetBufferBit(fi, new_buffer))
            RaiseEngineError("Constraint '%s' violated. Value in field '%s' cannot be null",
                             {d->Name(), fields.GetFieldDef(fi)->Name()}, 30330);
        }
        if (Table->IsKeyTaken(session_id, u->IDC, record_id, is_insert, old_buffer, new_buffer))
          RaiseEngineError("Primary Key constraint '%s' violated. Duplicate found.", {d->Name()}, 30319);
        break;
      }
      case ctUnique: {
        auto* u = static_cast<TKRBConstraintDefUnique*>(d);
        if (Table->IsKeyTaken(session_id, u->IDC, record_id, is_insert, old_buffer, new_buffer))
          RaiseEngineError("Constraint unique '%s' violated. Duplicate found.", {d->Name()}, 30320);
        break;
      }
      case ctForeignKey: {
        // The shortcut below needs a separate old image of the row. For an insert, a missing old
        // buffer or one buffer passed as both, the parent is always searched.
        if (skip_foreign_keys) break;
        const auto& fk = static_cast<const TKRBConstraintDefForeignKey&>(*d);
        // A changed row whose key's columns stay as they were is not looked up in the parent again.
        if (!is_insert && old_buffer != nullptr && old_buffer != new_buffer &&
            Table->ForeignKeyColumnsKept(fk, old_buffer, new_buffer))
          break;
        if (Table->IsForeignKeyViolated(cursor, fk))
          RaiseEngineError("Constraint foreign key '%s' violated in table '%s'", {d->Name(), Table->TableName},
                           11420);
        break;
      }
      case ctNotNull: {
        auto* n = static_cast<TKRBConstraintDefNotNull*>(d);
        const std::int32_t fi = fields.IndexOfID(n->IDC);
        if (fi < 0) RaiseEngineError("Field #%d not found", {n->IDC}, 30024);
        if (GetBufferBit(fi, new_buffer))
          RaiseEngineError("Constraint '%s' violated. Value in field '%s' cannot be null",
                           {d->Name(), fields.GetFieldDef(fi)->Name()}, 30026);
        break;
      }
      case ctCheck: {
        auto* c = static_cast<TKRBConstraintDefCheck*>(d);
        const std::int32_t fi = fields.IndexOfID(c->IDC);
        if (fi < 0) RaiseEngineError("Field #%d not found", {c->IDC}, 30028);
        // A null passes the check whatever the limits are. Refusing nulls is left to a not-null
        // constraint or the primary key.
        if (GetBufferBit(fi, new_buffer)) break;
        const TKRBFieldDef* f = fields.GetFieldDef(fi);
        const std::uint8_t* value = new_buffer + f->BufferOffset;
        // The limit is the left operand, so "greater" means the value lies below it: with a
        // minimum of 10, 7 is refused and 10 is accepted. The maximum mirrors this, so both limits
        // are inclusive, and a null limit is not tested.
        if (!c->MinValue.IsNull() &&
            CompareRawValuesEx(c->MinValue.Data(), value, c->MinValue.DataType(), f->BaseType, false, false, -1,
                               false, c->MinValue.DataSize(), f->DataSize) == cmpGreater)
          RaiseEngineError("Constraint '%s' violated. Value in field '%s' cannot be lower then '%s'",
                           {d->Name(), f->Name(), c->MinValue.AsString()}, 30029);
        if (!c->MaxValue.IsNull() &&
            CompareRawValuesEx(c->MaxValue.Data(), value, c->MaxValue.DataType(), f->BaseType, false, false, -1,
                               false, c->MaxValue.DataSize(), f->DataSize) == cmpLess)
          RaiseEngineError("Constraint '%s' violated. Value in field '%s' cannot be greater then '%s'",
                           {d->Name(), f->Name(), c->MaxValue.AsString()}, 30030);
        break;
      }
      // An action describes a child table's key and sets no condition on this table's own row.
      case ctForeignKeyAction:
        break;
      default:
        throw EKRBException("Not implemented yet", 30036);
    }
  }
}

}  // namespace krb
