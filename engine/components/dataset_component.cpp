/*
 * Connects the platform's TDataSet to an engine cursor: requests for records, edits, filters and
 * bookmarks become a position and a buffer on cursor_. The first connection flag brings in the
 * database component, OpenCursor obtains the cursor, and InternalOpen describes its columns and
 * binds the fields; closing lets go in the reverse order. A record buffer holds data_size_ bytes
 * of field data, a 6-byte record ID, one flag byte and then the calculated fields. The cursor has
 * one position and one current buffer, so editing and field access first set them from the active
 * record. cursor_positioned_ and holds_posted_record_ tell the next GetRecord that the cursor
 * already stands where it should.
 */
#include "engine/components/dataset_component.h"

#include <cmath>
#include <cstring>
#include <deque>

#include "engine/base/cleanup.h"
#include "engine/base/coding.h"
#include "engine/components/component_errors.h"
#include "engine/components/component_support.h"
#include "engine/components/definition_lists.h"
#include "engine/components/session_component.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/engine_block.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/value_text.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"
#include "engine/storage/temp_engine.h"
#include "platform/db/database_error.h"
#include "platform/db/field.h"
#include "platform/db/stream.h"
#include "platform/rtl/codepage.h"

namespace krb {

// Behind a record's field data: its 6-byte record ID (the bookmark) and the bookmark flag.
constexpr std::int32_t kRecordTailSize = 7;


namespace {
// Length of the record ID, and so also the offset of the flag byte behind data_size_. ID and flag
// together make up kRecordTailSize.
constexpr int kIdSize = 6;

[[noreturn]] void NilPointer() { RaiseComponentError(TKRBComponentError::NilPointer); }

// A record holds its fields in their stored form (little-endian, engine/base/coding.h); the
// platform's field buffer holds the same values in host order. An integer field of the record:
std::int64_t ReadInteger(const std::uint8_t* p, std::uint8_t base_type) {
  // The type decides between sign and zero extension: the bytes FF FF give -1 for a SmallInt and
  // 65535 for a Word. A Boolean takes two bytes like a SmallInt. A type without a case of its own
  // is read as eight bytes, so callers must pass integer-like types only.
  switch (base_type) {
    case bftShortInt: return LoadLE<std::int8_t>(p);
    case bftByte: return *p;
    case bftSmallInt: case bftBoolean: return LoadLEInt16(p);
    case bftWord: return LoadLE16(p);
    case bftInteger: case bftDate: case bftTime: return LoadLEInt32(p);
    case bftCardinal: return LoadLE32(p);
    default: return LoadLEInt64(p);
  }
}

void WriteInteger(std::uint8_t* p, std::uint8_t base_type, std::int64_t v) {
  // Keeps the low bytes and drops the rest without an error: 300 written to a Byte would become
  // 44. SetFieldData therefore calls CheckFitsColumn before it writes a number here.
  switch (base_type) {
    case bftShortInt: case bftByte: *p = static_cast<std::uint8_t>(v); break;
    case bftSmallInt: case bftWord: case bftBoolean: StoreLE16(p, static_cast<std::uint16_t>(v)); break;
    case bftInteger: case bftCardinal: case bftDate: case bftTime: StoreLE32(p, static_cast<std::uint32_t>(v)); break;
    default: StoreLE64(p, static_cast<std::uint64_t>(v));
  }
}

// An integer in the platform's field buffer (host order, `size` bytes; a Word field's two are
// unsigned).
std::int64_t ReadNative(const void* p, int size, bool word = false) {
  // The buffer is a plain void pointer without a promised alignment, so wider values are copied
  // out with memcpy. `word` matters for two bytes alone: FF FF is 65535 with it and -1 without.
  // Four bytes are taken as signed.
  switch (size) {
    case 1: return *static_cast<const std::int8_t*>(p);
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return word ? static_cast<std::int64_t>(v) : static_cast<std::int16_t>(v);
    }
    case 4: { std::int32_t v; std::memcpy(&v, p, 4); return v; }
    default: { std::int64_t v; std::memcpy(&v, p, 8); return v; }
  }
}

// A number written to an integer column must be the number stored: the dataset's field of a
// ShortInt, Byte or Cardinal column takes a wider range than the column holds, and a SQL
// statement's bulk UPDATE passes no field at all. Raises the field's range error otherwise.
[[noreturn, gnu::noinline, gnu::cold]] void RaiseOutOfColumnRange(std::int64_t v,
                                                                  std::uint8_t base_type,
                                                                  const db::TField& field) {
  // Out of line and marked cold, so the inlined CheckFitsColumn costs a passing value no more than
  // the range test; the strings for the message are built on failure alone.
  const TKRBIntegerRange r = IntegerRangeOf(base_type);
  db::DatabaseErrorFmt(db::texts::kFieldRangeError, {std::to_string(v), field.DisplayName(),
                                                     std::to_string(r.Min), std::to_string(r.Max)});
}
inline void CheckFitsColumn(std::int64_t v, std::uint8_t base_type, const db::TField& field) {
  if (!FitsIntegerType(v, base_type)) RaiseOutOfColumnRange(v, base_type, field);
}

void WriteNative(void* p, int size, std::int64_t v) {
  // Takes the low `size` bytes, which keeps the bit pattern of an unsigned value: 65535 goes into
  // a two-byte field as FF FF, and ReadNative with `word` set returns 65535 again.
  switch (size) {
    case 1: *static_cast<std::int8_t*>(p) = static_cast<std::int8_t>(v); break;
    case 2: { auto x = static_cast<std::int16_t>(v); std::memcpy(p, &x, 2); break; }
    case 4: { auto x = static_cast<std::int32_t>(v); std::memcpy(p, &x, 4); break; }
    default: std::memcpy(p, &v, 8);
  }
}
}  // namespace

TKRBDataSet::TKRBDataSet() = default;

TKRBDataSet::~TKRBDataSet() {
  Destroying();
  // A destructor must not raise. Letting go of the connection only closes the database
  // component when no other dataset uses it; the dataset leaves the component's list below.
  IgnoreCleanupFailure([this] {
    // connection_flags_ has 16 bits, and each one set is a separate hold on the connection.
    // Clearing the last goes through ConnectOrLetGo, which unregisters the dataset and closes the
    // database component. The outer loop repeats until no hold is left.
    while (connection_flags_ != 0) {
      for (int f = 0; f < 16; ++f)
        if (HasConnectionFlag(f)) SetConnectionFlag(f, false);
    }
  });
  if (database_ != nullptr) database_->RemoveDataSet(this);
  if (owner_ != nullptr) owner_->Remove(this);
}

void TKRBDataSet::SetOwner(TKRBOwner* owner) {
  if (owner == owner_) return;
  // Taken off the old owner's list before it joins the new one, so that no owner keeps a pointer
  // to a dataset it no longer has.
  if (owner_ != nullptr) owner_->Remove(this);
  owner_ = owner;
  if (owner_ != nullptr) owner_->Insert(this);
}

// ---- properties ---------------------------------------------------------------------------

void TKRBDataSet::SetDatabaseName(const std::string& value) {
  if (value == database_name_) return;
  CheckInactive();
  // An inactive dataset can still hold its database component through a flag other than cfOpen. A
  // new name would then disagree with database_, which stays bound to the component found under
  // the old one.
  if (database_ != nullptr) db::DatabaseError(db::texts::kDatabaseOpen, Name());
  database_name_ = value;
  InitializeDatabaseDataList();
  auto& list = DatabaseDataList();
  std::lock_guard<std::recursive_mutex> guard(list.Mutex);
  // Decided once, at the moment the name is set: the dataset counts as in-memory when an in-memory
  // database of that name exists now. The list's mutex is held for the search because the list is
  // shared by the whole process. Setting the same name again returns early and does not look
  // again.
  in_memory_ = FindDatabaseData(true, false, value, {}) != nullptr;
}

void TKRBDataSet::SetSessionName(const std::string& value) {
  CheckInactive();
  session_name_ = value;
  // A name set explicitly replaces one that TakeSessionName left waiting; otherwise the next close
  // would overwrite it.
  pending_session_name_.reset();
}

void TKRBDataSet::TakeSessionName(const std::string& value) {
  // While the dataset is open or holds a connection flag, its database component belongs to the
  // present session. The new name then waits until TakePendingSessionName finds all flags cleared.
  if (!Active() && connection_flags_ == 0)
    SetSessionName(value);
  else
    pending_session_name_ = value;
}

void TKRBDataSet::SetInMemory(bool value) {
  CheckInactive();
  in_memory_ = value;
  // Turning the flag on also replaces the database name, whatever it was; turning it off leaves
  // the name as it stands.
  if (value) database_name_ = "MEMORY";
}

// ---- connection -------------------------------------------------------------------------

void TKRBDataSet::Disconnect() { Close(); }

TKRBDatabase* TKRBDataSet::FindDatabase() {
  // The name "Default" is passed on as an empty string, the same mapping TKRBDatabase uses, so
  // that dataset and component arrive at one session. What OpenDatabase gives out here is given
  // back by CloseDatabase in ConnectOrLetGo.
  TKRBSession& session = Sessions().GetSession(session_name_ == "Default" ? std::string() : session_name_);
  return session.OpenDatabase(database_name_, owner_);
}

void TKRBDataSet::BindDatabaseToSession() {
  if (session_name_.empty() || database_name_.empty()) return;
  TKRBSession* session = Sessions().FindSession(session_name_ == "Default" ? std::string() : session_name_);
  // Nothing needs moving when the named session does not exist or already knows a component of
  // this alias.
  if (session == nullptr || session->FindDatabase(database_name_) != nullptr) return;
  TKRBSession& default_session = Sessions().DefaultSession();
  if (session == &default_session) return;
  TKRBDatabase* waiting = default_session.FindDatabase(database_name_);
  // The component is moved only if it names the dataset's session itself. One of the same alias
  // that really belongs to the default session stays there. This has to run before FindDatabase,
  // which looks in the dataset's session.
  if (waiting != nullptr && SameName(waiting->SessionName(), session->SessionName())) waiting->BindSession();
}

[[gnu::hot]] void TKRBDataSet::SetConnectionFlag(int flag, bool value) {
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << flag);
  const std::uint16_t flags =
      value ? static_cast<std::uint16_t>(connection_flags_ | bit) : static_cast<std::uint16_t>(connection_flags_ & ~bit);
  // Setting a flag that is set, or clearing one that is clear, ends here, so a repeated call
  // neither connects nor disconnects twice.
  if (flags == connection_flags_) return;
  // Another flag holds the connection before and after (a prepared query opened and closed for
  // each run): nothing but the flag changes.
  if (flags != 0 && connection_flags_ != 0) {
    connection_flags_ = flags;
    return;
  }
  // One side is zero here: the first flag comes or the last one goes. For example 0 to 4 connects,
  // 4 to 5 and 5 to 1 were only stored above, and 1 to 0 lets go.
  ConnectOrLetGo(bit, value);
}

void TKRBDataSet::ConnectOrLetGo(std::uint16_t bit, bool value) {
  if (value) {
    if ((connection_flags_ & bit) != 0) return;
    if (connection_flags_ == 0) {
      BindDatabaseToSession();
      // The flag is set after the component was found and the dataset registered. If either
      // raises, the flags stay at zero and the next attempt connects from the start.
      TKRBDatabase* d = FindDatabase();
      if (d == nullptr) RaiseComponentError(TKRBComponentError::CannotOpenDatabase, {database_name_});
      database_ = d;
      d->AddDataSet(this);
    }
    connection_flags_ |= bit;
    return;
  }
  if ((connection_flags_ & bit) == 0) return;
  connection_flags_ &= static_cast<std::uint16_t>(~bit);
  if (connection_flags_ == 0 && database_ != nullptr) {
    TKRBDatabase* d = database_;
    // Pointer and registration go before CloseDatabase. Closing the component runs CloseDataSets,
    // which would otherwise call Disconnect on this dataset in the middle of its own release.
    database_ = nullptr;
    d->RemoveDataSet(this);
    // Null after DetachFromSession, when the session went away before the component; then there is
    // no session to close it through.
    if (d->Session() != nullptr) d->Session()->CloseDatabase(d);
  }
  TakePendingSessionName();
}

void TKRBDataSet::TakePendingSessionName() {
  // The dataset has let go of its session's database: a name given meanwhile is its own now.
  if (connection_flags_ != 0 || !pending_session_name_) return;
  session_name_ = std::move(*pending_session_name_);
  pending_session_name_.reset();
}

std::unique_ptr<TKRBLocalCursor> TKRBDataSet::CreateLocalCursor() {
  // The component has a session object only while connected, so a connection flag must be set
  // before a cursor is made. With HandleShared the object may be lent by another component, and
  // the cursor just points to it.
  if (database_ == nullptr || database_->SessionObject() == nullptr) NilPointer();
  auto c = std::make_unique<TKRBLocalCursor>();
  c->Session = database_->SessionObject();
  return c;
}

// ---- opening and closing ----------------------------------------------------------------

void TKRBDataSet::SetActive(bool value) {
  // Cancelled while the state still says edit or insert and the cursor still exists:
  // InternalCancel needs the state to choose between dropping a new record and giving back the
  // lock of an edited one.
  if (!value && Active() && (State() == db::dsEdit || State() == db::dsInsert)) InternalCancel();
  TDataSet::SetActive(value);
}

void TKRBDataSet::OpenCursor(bool info_query) {
  cursor_positioned_ = false;
  // Outside the try block, since a failed connect has created no cursor and set no flag that would
  // need undoing.
  ChangeConnectionFlag(cfOpen, true);
  try {
    // Read after connecting, because TKRBDatabase::Open replaces ReadOnly with what the session
    // really got.
    if (database_ != nullptr && database_->ReadOnly) read_only_ = true;
    // A cursor_ that is set already is used as it is and stays the property of whoever set it. One
    // created here goes into owned_cursor_, which DestroyCursor frees; a foreign cursor is merely
    // forgotten there.
    if (cursor_ == nullptr) {
      owned_cursor_ = CreateCursor();
      cursor_ = owned_cursor_.get();
    }
    if (cursor_ == nullptr) RaiseComponentError(TKRBComponentError::CannotCreateTableHandle);
    TDataSet::OpenCursor(info_query);
  } catch (...) {
    // The cursor is freed before the flag is cleared: it points to the session object, which goes
    // away when the last flag closes the connection.
    DestroyCursor();
    SetConnectionFlag(cfOpen, false);
    throw;
  }
}

void TKRBDataSet::CloseCursor() {
  cursor_positioned_ = false;
  TDataSet::CloseCursor();
  // Same order as in the failure path of OpenCursor: first the cursor, then the hold on the
  // session object it uses.
  DestroyCursor();
  ChangeConnectionFlag(cfOpen, false);
  TakePendingSessionName();
}

void TKRBDataSet::DestroyCursor() {
  owned_cursor_.reset();
  cursor_ = nullptr;
}

void TKRBDataSet::InternalInitFieldDefs() {
  if (cursor_ == nullptr) {
    FieldDefs().Clear();
    return;
  }
  ReadDefsFromCursor(*cursor_);
  // The value lists of the last open serve again (a reopened query has the same columns):
  // only their length follows the new columns, and every value starts empty.
  const auto n = static_cast<std::size_t>(FieldDefs().Count());
  // field_values_filled_ is set by FillFieldValues, so a dataset without record events skips the
  // loop whenever the column count is unchanged. Going from 3 columns to 5 clears the first three
  // values and creates two.
  if (!field_values_filled_ && old_field_values_.size() == n && new_field_values_.size() == n) return;
  for (TKRBArrayOfTKRBVariant* values : {&old_field_values_, &new_field_values_}) {
    values->resize(n);
    for (auto& v : *values) {
      if (v == nullptr)
        v = std::make_unique<TKRBVariant>();
      else
        v->Clear(0);
    }
  }
  field_values_filled_ = false;
}

namespace {

// The dataset's description of an engine column: its field type and size.
db::TFieldType DataSetFieldType(const TKRBFieldDef& f) {
  return static_cast<db::TFieldType>(AdvancedToFieldType(f.AdvancedType));
}
int DataSetFieldSize(const TKRBFieldDef& f) {
  // The platform gets a size for string and byte columns alone; the other types are described with
  // 0, whatever f.Size says.
  return IsStringType(f.AdvancedType) || IsBytesAdvancedType(f.AdvancedType) ? f.Size : 0;
}

// The definitions describe the cursor's visible columns as ReadDefsFromCursor would make them
// (a query opened again over a result of the same columns).
bool DefsDescribe(const db::TFieldDefs& defs, const TKRBCursor& cursor) {
  if (defs.Count() != cursor.VisibleFieldDefs.GetCount()) return false;
  for (std::int32_t i = 0; i < defs.Count(); ++i) {
    const TKRBFieldDef& f = *cursor.VisibleFieldDefs.GetFieldDef(i);
    const db::TFieldDef& def = defs[i];
    // Besides name, type and size this compares what a definition made by DescribeColumns carries:
    // not required, no precision, numbered from 1 in column order. A list altered in one of these
    // is built anew.
    if (def.Name() != f.Name() || def.DataType() != DataSetFieldType(f) || def.Size() != DataSetFieldSize(f) ||
        def.Required() || def.Precision() != 0 || def.FieldNo() != i + 1)
      return false;
  }
  return true;
}

// DefsDescribe for definitions made or checked before as those of columns of these advanced
// types: the names and sizes are what can differ.
bool DefsStillDescribe(const db::TFieldDefs& defs, const std::vector<std::uint8_t>& types, const TKRBCursor& cursor) {
  const std::int32_t n = cursor.VisibleFieldDefs.GetCount();
  if (defs.Count() != n || types.size() != static_cast<std::size_t>(n)) return false;
  for (std::int32_t i = 0; i < n; ++i) {
    const TKRBFieldDef& f = *cursor.VisibleFieldDefs.GetFieldDef(i);
    const db::TFieldDef& def = defs[i];
    // The type comes from the recorded list, not from the definition, which saves converting it.
    // That holds only while the definitions are the ones the list was recorded for;
    // ReadDefsFromCursor checks this by their generation.
    if (f.AdvancedType != types[static_cast<std::size_t>(i)] || def.Size() != DataSetFieldSize(f) ||
        def.Name() != f.Name())
      return false;
  }
  return true;
}

}  // namespace

void TKRBDataSet::ReadDefsFromCursor(TKRBCursor& cursor) {
  db::TFieldDefs& defs = FieldDefs();
  // An equal generation means the definitions are those DescribeColumns last saw, and the shorter
  // test is enough. Otherwise DescribeColumns compares in full and rebuilds if needed.
  if (defs.Generation() != described_generation_ || !DefsStillDescribe(defs, described_types_, cursor))
    DescribeColumns(cursor);
  defs.SetUpdated(true);
  ReadIndexDefs(cursor);
}

void TKRBDataSet::DescribeColumns(const TKRBCursor& cursor) {
  db::TFieldDefs& defs = FieldDefs();
  // Definitions that still fit are left alone instead of being replaced by equal ones.
  if (!DefsDescribe(defs, cursor)) {
    defs.Clear();
    for (std::int32_t i = 0; i < cursor.VisibleFieldDefs.GetCount(); ++i) {
      const TKRBFieldDef* f = cursor.VisibleFieldDefs.GetFieldDef(i);
      defs.Add(f->Name(), DataSetFieldType(*f), DataSetFieldSize(*f), false);
    }
  }
  described_types_.clear();
  for (std::int32_t i = 0; i < cursor.VisibleFieldDefs.GetCount(); ++i)
    described_types_.push_back(cursor.VisibleFieldDefs.GetFieldDef(i)->AdvancedType);
  // Read last, so that it is the number of the finished list. Taken before Clear and Add it would
  // not fit the list, and the shorter test could not be used at the next open.
  described_generation_ = defs.Generation();
}

void TKRBDataSet::ReadIndexDefs(TKRBCursor&) {}

void TKRBDataSet::InternalOpen() {
  try {
    SetBookmarkSize(kRecordTailSize);
    // Fixed for the time the cursor is open: the record ID, the flag byte and the calculated
    // fields are all found by adding to data_size_.
    data_size_ = cursor_->RecordBufferSize;
    FieldDefs().SetUpdated(false);
    // InitFieldDefs of an open cursor.
    InternalInitFieldDefs();
    GetIndexInfo(cursor_->IndexName);
    old_record_.clear();
    if (!DefaultFields() || !CreateFields()) BindFields(true);
    cursor_->DataSet = this;
  } catch (...) {
    DestroyCursor();
    throw;
  }
  // Filter and range are set up only for a filtered dataset, a cursor that arrives restricted, or
  // key buffers that already exist. A plain query result takes the short way.
  if (Filtered() || cursor_->IsRestricted() || !key_buffers_.empty()) {
    if (Filtered())
      ApplyFilter();
    else
      cursor_->ClearFilter();
    ResetCursorRange();
  } else {
    // A cursor without filter and range: clearing them only forgets the records known to pass.
    cursor_->ResetRecordBitmap();
  }
  CheckMasterRange();
  holds_posted_record_ = false;
  // Standing before the first record makes the first forward read deliver record one.
  cursor_->SetBOF();
}

void TKRBDataSet::InternalClose() {
  if (field_values_filled_) {
    ClearFieldValues(old_field_values_);
    ClearFieldValues(new_field_values_);
    field_values_filled_ = false;
  }
  old_record_.clear();
  FreeKeyBuffers();
  if (DefaultFields()) DestroyFields();
  BindFields(false);
  index_field_nos_.clear();
  index_field_count_ = 0;
}

// ---- key buffers and index information ----------------------------------------------------

void TKRBDataSet::InitKeyBuffer(char* buffer) {
  if (cursor_ == nullptr) throw EKRBException("Nil pointer occured", 10281);
  // A key buffer is the field data followed by six bytes. The first of these, at data_size_, tells
  // whether the key was given a value: SetFieldData sets it to 1, ResetCursorRange tests it, and
  // this call puts it back to 0.
  std::memset(buffer, 0, static_cast<std::size_t>(data_size_ + 6));
  cursor_->InitRecord(buffer, false);
}

void TKRBDataSet::AllocKeyBuffers() {
  if (cursor_ == nullptr) throw EKRBException("Nil pointer occured", 10280);
  // New storage replaces the old, so pointers taken from earlier key buffers are no longer valid.
  // An empty key_buffers_ is how InternalOpen and ResetCursorRange see that no keys were ever
  // prepared.
  key_buffers_.assign(6, std::vector<char>(static_cast<std::size_t>(data_size_ + 6)));
  for (auto& b : key_buffers_) InitKeyBuffer(b.data());
}

void TKRBDataSet::FreeKeyBuffers() {
  key_buffers_.clear();
  // GetActiveRecordBuffer hands this pointer out in the dsSetKey state, so it must not outlive the
  // buffers.
  key_buffer_ = nullptr;
}

void TKRBDataSet::GetIndexInfo(const std::string& index_name) {
  index_field_nos_.clear();
  index_field_count_ = 0;
  // Without an index both values stay empty, and SetFieldData then accepts any data field as part
  // of a key.
  if (cursor_ == nullptr || index_name.empty()) return;
  ReadIndexFieldNos(index_name);
}

void TKRBDataSet::ReadIndexFieldNos(const std::string& index_name) {
  TKRBIndexDef* index = nullptr;
  TKRBIndexDefs& defs = cursor_->GetIndexDefs();
  for (std::int32_t i = 0; i < defs.GetCount(); ++i)
    if (SameName(defs.GetIndexDef(i)->Name(), index_name)) index = defs.GetIndexDef(i);
  // Raises with the list and count already emptied by GetIndexInfo, so nothing of the former index
  // remains.
  if (index == nullptr) RaiseComponentError(TKRBComponentError::CannotFindIndex, {index_name});
  index_field_count_ = index->GetColumnCount();
  for (std::int32_t i = 0; i < index_field_count_; ++i) {
    const std::string& name = index->GetColumn(i).Name;
    // The numbers are positions in the table's full field list plus 1, not the visible field
    // numbers: a column at position 4 is entered as 5. SetFieldData compares them with
    // TableFieldNo + 1.
    for (std::int32_t f = 0; f < cursor_->FieldDefs.GetCount(); ++f)
      if (SameName(cursor_->FieldDefs.GetFieldDef(f)->Name(), name))
        index_field_nos_.push_back(static_cast<std::uint16_t>(f + 1));
  }
}

void TKRBDataSet::SwitchToIndex(const std::string& index_name) {
  // The range is given up first because its bounds are keys of the old index. UpdateCursorPos then
  // puts the cursor on the record the dataset shows, so that the change of order starts from
  // there. GetIndexInfo comes last and reads the columns of the new index.
  ResetCursorRange();
  UpdateCursorPos();
  cursor_->ResetRecordBitmap();
  cursor_->SetIndexName(index_name);
  GetIndexInfo(index_name);
}

bool TKRBDataSet::ResetCursorRange() {
  if (cursor_ == nullptr) NilPointer();
  // With a master expression the cursor's restriction follows the master record and is not the
  // caller's to cancel, so the method leaves it and reports false.
  if (cursor_->MasterExpression != nullptr) return false;
  bool result = false;
  if (!key_buffers_.empty()) {
    char* a = KeyBuffer(kiCurRangeStart);
    char* b = KeyBuffer(kiCurRangeEnd);
    // The result says whether a bound had been given a value, not whether the cursor had a range:
    // CancelRange below runs in either case.
    if (a[data_size_] != 0 || b[data_size_] != 0) {
      InitKeyBuffer(a);
      InitKeyBuffer(b);
      result = true;
    }
  }
  cursor_->CancelRange();
  return result;
}

// ---- record buffers ---------------------------------------------------------------------

db::TRecordBuffer TKRBDataSet::AllocRecordBuffer() {
  // Field data, the 7 bytes of ID and flag, then the calculated fields: 100 bytes of data and 20
  // calculated make 127. The memory comes from the engine's memory manager, and FreeRecordBuffer
  // returns it there.
  const std::size_t size = static_cast<std::size_t>(GetRecordSize() + CalcFieldsSize());
  char* b = static_cast<char*>(MemoryManager().GetMem(static_cast<std::int32_t>(size)));
  std::memset(b, 0, size);
  return b;
}

void TKRBDataSet::FreeRecordBuffer(db::TRecordBuffer& buffer) {
  if (buffer == nullptr) return;
  void* p = buffer;
  MemoryManager().FreeAndNillMem(p);
  buffer = nullptr;
}

// A window buffer needs no zeroing: GetRecord and InitRecord write all of it (the record, its id
// and flag, and the calculated area when there is one) before anything reads it.
std::size_t TKRBDataSet::KeptRecordBufferSize() const {
  // Must give the same sum as GetRecordSize() + CalcFieldsSize() in AllocRecordBuffer, since both
  // describe one layout.
  return static_cast<std::size_t>((cursor_ != nullptr ? cursor_->RecordBufferSize : data_size_) + kRecordTailSize +
                                  CalcFieldsSize());
}

int TKRBDataSet::GetRecordSize() const {
  const std::int32_t size = (cursor_ != nullptr ? cursor_->RecordBufferSize : data_size_) + 7;
  // The limit includes the 7 extra bytes: field data of 65528 bytes gives 65535 and passes, one
  // byte more raises.
  if (size >= 65536) throw rtl::ERangeError("Range check error");
  return size;
}

std::string TKRBDataSet::CurrentVersion() const { return FormatVersionText(); }

TKRBRecordID TKRBDataSet::GetCurrentRecordID() const {
  if (cursor_ == nullptr) NilPointer();
  return cursor_->RecordID;
}

char* TKRBDataSet::GetActiveRecordBuffer() {
  // Decides which buffer field access works on. In the filter state it is the spare copy made by
  // FillSpareBuffer, so a filter handler or Lookup reads its record without touching the window.
  // Null means there is no record: GetFieldData then reports no value, and OnActiveRecord leaves
  // the cursor on its own buffer.
  switch (State()) {
    case db::dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case db::dsEdit:
    case db::dsInsert: return ActiveBuffer();
    case db::dsSetKey: return key_buffer_;
    case db::dsCalcFields: return CalcBuffer();
    case db::dsFilter: return filter_buffer_.empty() ? nullptr : filter_buffer_.data();
    default: return nullptr;
  }
}

void TKRBDataSet::LoadCursorBuffer(const char* buffer) {
  // Copies the field data only. The position is a separate matter: an edit, update or delete needs
  // PositionCursorOn as well, or the cursor would work with this content on another record.
  std::memcpy(cursor_->CurrentBuffer, buffer, static_cast<std::size_t>(data_size_));
}

void TKRBDataSet::PositionCursorOn(const char* buffer) {
  // The ID is read from behind the field data, so the buffer must have the full record layout.
  // Both end marks are cleared, since a cursor that still carries one would count as standing
  // outside the records.
  cursor_->RecordID = LoadRecordID(reinterpret_cast<const std::uint8_t*>(buffer + data_size_));
  cursor_->Bof = false;
  cursor_->Eof = false;
}

void TKRBDataSet::InitRecord(db::TRecordBuffer buffer) {
  TDataSet::InitRecord(buffer);
  // Flag 3 reads as bfInserted in GetBookmarkFlag, and GetCurrentRecord refuses such a buffer. The
  // ID is overwritten too, so a reused buffer does not keep the ID of the record it held before.
  buffer[data_size_ + kIdSize] = 3;
  StoreRecordID(reinterpret_cast<std::uint8_t*>(buffer + data_size_), TKRBRecordID{-1, 65535});
}

void TKRBDataSet::InternalInitRecord(db::TRecordBuffer buffer) {
  if (cursor_ == nullptr) NilPointer();
  // The blank record is built in the cursor's own buffer and copied from there, so whatever that
  // buffer held is lost. The ID and flag behind the data are InitRecord's part.
  cursor_->InitRecord(cursor_->CurrentBuffer, true);
  std::memcpy(buffer, cursor_->CurrentBuffer, static_cast<std::size_t>(data_size_));
}

void TKRBDataSet::ClearCalcFields(db::TRecordBuffer buffer) {
  std::memset(buffer + data_size_ + 7, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

db::TGetResult TKRBDataSet::GetRecord(db::TRecordBuffer buffer, db::TGetMode mode, bool do_check) {
  if (cursor_ == nullptr) NilPointer();
  std::int32_t status;
  if (holds_posted_record_ && mode == db::gmCurrent) {
    // After a post the cursor's buffer already holds the stored record, so reading the current one
    // again needs no access to the table.
    status = 0;
  } else {
    // Other calls may have moved the cursor, so it first goes back to the window's current record,
    // from which next and prior are counted. This is left out when a caller placed the cursor on
    // purpose, when it stands at an end after InternalFirst or InternalLast, or when the window
    // has no current record.
    if (!cursor_positioned_ && !cursor_->Bof && !cursor_->Eof && BufferCount() > 1 && CurrentRecord() >= 0 &&
        CurrentRecord() < WindowRecordCount())
      PositionCursorOn(Buffer(CurrentRecord()));
    // A failed read raises: an error is not the end of the data. A result read forward takes its
    // next row from the temporary table's memory without the calls between.
    TKRBLocalCursor* local = mode == db::gmNext ? AsLocalCursor(cursor_) : nullptr;
    // The mode goes to the cursor as a number: 0 reads the current record, 1 the next, 2 the
    // prior. It answers 0 for a record, 1 for the beginning and 2 for the end.
    status = local != nullptr && ReadNextTemporaryRow(*local) ? 0 : cursor_->GetRecord(static_cast<std::int32_t>(mode));
  }
  // Both marks count for one read. If the read raises, this line is not reached and they stay as
  // they were.
  holds_posted_record_ = false;
  cursor_positioned_ = false;
  switch (status) {
    case 0:
      std::memcpy(buffer, cursor_->CurrentBuffer, static_cast<std::size_t>(data_size_));
      // A query result mostly has no calculated fields: then there is nothing to clear or compute.
      if (CalcFieldsSize() > 0) {
        ClearCalcFields(buffer);
        GetCalcFields(buffer);
      }
      StoreRecordID(reinterpret_cast<std::uint8_t*>(buffer + data_size_), cursor_->RecordID);
      // Flag 0 marks a record that stands in the table; GetBookmarkFlag reports it as bfCurrent,
      // and GetCurrentRecord accepts no other.
      buffer[data_size_ + kIdSize] = 0;
      return db::grOK;
    case 1: return db::grBOF;
    case 2: return db::grEOF;
    default:
      if (do_check) RaiseComponentError(TKRBComponentError::CannotRetrieveRecord);
      return db::grError;
  }
}

bool TKRBDataSet::GetCurrentRecord(db::TRecordBuffer buffer) {
  if (cursor_ == nullptr || IsEmpty()) return false;
  // A flag other than 0 belongs to an inserted record or an end mark, which has no stored row to
  // read.
  if (ActiveBuffer()[data_size_ + kIdSize] != 0) return false;
  UpdateCursorPos();
  // A read error is an error, not "no record": it goes on to the caller.
  if (cursor_->GetRecord(0) != 0) return false;
  std::memcpy(buffer, cursor_->CurrentBuffer, static_cast<std::size_t>(data_size_));
  return true;
}

// Nothing is read here. GetRecord does not return to the window's record while Bof or Eof is set,
// so the next read starts from this end.
void TKRBDataSet::InternalFirst() { cursor_->SetBOF(); }
void TKRBDataSet::InternalLast() { cursor_->SetEOF(); }

void TKRBDataSet::InternalSetToRecord(db::TRecordBuffer buffer) { InternalGotoBookmark(buffer + data_size_); }

void TKRBDataSet::InternalGotoBookmark(const void* bookmark) {
  // Sets the position without reading, so the ID of a record deleted meanwhile goes unnoticed
  // here; BookmarkValid is the test for that.
  cursor_->RecordID = LoadRecordID(static_cast<const std::uint8_t*>(bookmark));
  cursor_->Bof = false;
  cursor_->Eof = false;
}

void TKRBDataSet::GetBookmarkData(db::TRecordBuffer buffer, void* data) {
  std::memcpy(data, buffer + data_size_, kIdSize);
}

void TKRBDataSet::SetBookmarkData(db::TRecordBuffer buffer, const void* data) {
  // Null data leaves the ID already in the buffer untouched.
  if (data != nullptr) std::memcpy(buffer + data_size_, data, kIdSize);
}

db::TBookmarkFlag TKRBDataSet::GetBookmarkFlag(db::TRecordBuffer buffer) {
  // The byte holds the platform's flag as a number, as SetBookmarkFlag stored it; an unknown
  // number counts as bfCurrent.
  switch (buffer[data_size_ + kIdSize]) {
    case 1: return db::bfBOF;
    case 2: return db::bfEOF;
    case 3: return db::bfInserted;
    default: return db::bfCurrent;
  }
}

void TKRBDataSet::SetBookmarkFlag(db::TRecordBuffer buffer, db::TBookmarkFlag flag) {
  if (flag >= db::bfCurrent && flag <= db::bfInserted) buffer[data_size_ + kIdSize] = static_cast<char>(flag);
}

bool TKRBDataSet::BookmarkValid(const db::TBookmark& bookmark) {
  if (bookmark.empty() || cursor_ == nullptr) return false;
  // The cursor has to move to the record to test it and is put back afterwards, so asking does not
  // change what the dataset reads next.
  return RunRestoringPosition(*cursor_, [&] {
    InternalGotoBookmark(bookmark.data());
    return cursor_->IsRecordValid();
  });
}

int TKRBDataSet::CompareBookmarks(const db::TBookmark& a, const db::TBookmark& b) {
  // An empty bookmark sorts behind a filled one.
  if (a.empty() && b.empty()) return 0;
  if (a.empty()) return 1;
  if (b.empty()) return -1;
  if (cursor_ == nullptr) NilPointer();
  auto number = [&](const db::TBookmark& bm) -> std::int64_t {
    // Bookmarks are compared by record number in the cursor's present order, not by their bytes:
    // records 3 and 7 give -1. One that is no longer valid counts as -1 and so comes before the
    // valid ones; two such are equal.
    if (!BookmarkValid(bm)) return std::int64_t{-1};
    return RunRestoringPosition(*cursor_, [&] {
      InternalGotoBookmark(bm.data());
      return cursor_->GetRecNo();
    });
  };
  const std::int64_t na = number(a);
  const std::int64_t nb = number(b);
  return na == nb ? 0 : (na > nb ? 1 : -1);
}

int TKRBDataSet::GetRecordCount() {
  if (cursor_ == nullptr) return 0;
  // A read error goes on to the caller: a failed count is not an empty table.
  return static_cast<int>(cursor_->GetRecordCount());
}

int TKRBDataSet::GetRecNo() {
  // A record being inserted has no number yet; -1 also stands for an empty dataset or one without
  // a cursor.
  if (State() == db::dsInsert) return -1;
  char* buffer = GetActiveRecordBuffer();
  if (buffer == nullptr || cursor_ == nullptr) return -1;
  PositionCursorOn(buffer);
  return static_cast<int>(cursor_->GetRecNo());
}

void TKRBDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  if (cursor_ == nullptr) NilPointer();
  if (value < 1) RaiseComponentError(TKRBComponentError::InvalidRecNo, {value});
  // GetRecNo puts the cursor on the active record as a side effect. Asking for the number already
  // shown fires no scroll events.
  if (value == GetRecNo()) return;
  DoBeforeScroll();
  cursor_->SetRecNo(value);
  // The cursor stands on the record now: the read must not go back to the window's current one.
  cursor_positioned_ = true;
  Resync({db::rmCenter});
  DoAfterScroll();
}

void TKRBDataSet::InternalRefresh() {
  cursor_positioned_ = false;
  holds_posted_record_ = false;
  if (cursor_ == nullptr) return;
  // The records known to pass filter and range are forgotten, so that rows others posted,
  // changed or deleted meanwhile are judged again.
  if (Filtered())
    ApplyFilter();
  else
    cursor_->ResetRecordBitmap();
}

// ---- record events ------------------------------------------------------------------------

bool TKRBDataSet::HasInsertHandlers() const {
  // FillFieldValues turns each column into a variant; this test and the two below spare that work
  // when no handler would see the values.
  return database_ != nullptr && (database_->BeforeInsertRecord || database_->AfterInsertRecord);
}
bool TKRBDataSet::HasUpdateHandlers() const {
  return database_ != nullptr && (database_->BeforeUpdateRecord || database_->AfterUpdateRecord);
}
bool TKRBDataSet::HasDeleteHandlers() const {
  return database_ != nullptr && (database_->BeforeDeleteRecord || database_->AfterDeleteRecord);
}

std::string TKRBDataSet::EventTableName() const { return cursor_ != nullptr ? cursor_->TableName : "Unknown table"; }

void TKRBDataSet::FillFieldValues(TKRBArrayOfTKRBVariant& values) {
  // Set before the first value is written, so that InternalClose also clears a list whose filling
  // failed halfway.
  field_values_filled_ = true;
  void* saved = cursor_->CurrentBuffer;
  std::vector<char> scratch(static_cast<std::size_t>(cursor_->RecordBufferSize));
  const char* active = GetActiveRecordBuffer();
  if (active != nullptr) std::memcpy(scratch.data(), active, static_cast<std::size_t>(data_size_));
  // The cursor reads fields from CurrentBuffer, so it is lent a copy of the active record for the
  // loop. The old pointer must come back on both ways out, because the copy dies with this call.
  // Copied values are asked for with `true` for the same reason.
  cursor_->CurrentBuffer = scratch.data();
  try {
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i]->Clear(0);
      cursor_->GetFieldValue(*values[i], static_cast<std::int32_t>(i), true, false);
    }
  } catch (...) {
    cursor_->CurrentBuffer = saved;
    throw;
  }
  cursor_->CurrentBuffer = saved;
  // From here a change to a field sets the mark again. InternalPost uses it to see whether a
  // before-handler altered the record and the values must be read anew.
  field_values_changed_ = false;
}

void TKRBDataSet::ClearFieldValues(TKRBArrayOfTKRBVariant& values) {
  for (auto& v : values) v->Clear(0);
}

void TKRBDataSet::EditError(const std::string& text) const { db::DatabaseError(text, Name()); }

// Brings the two ways a cursor reports failure, an exception and a non-zero Status, together in
// one error that carries the dataset's name. Status is cleared first, or a code from an earlier
// operation would be taken for this one's. A temporary_status such as -9 raises its own error
// instead of the cursor's text; 0 switches that case off.
template <class Operation>
void TKRBDataSet::RunCursorEdit(const Operation& operation, const char* raised_prefix, const char* status_prefix,
                                std::int32_t temporary_status, TKRBComponentError temporary_error) {
  cursor_->Status = 0;
  try {
    operation();
  } catch (const rtl::Exception& e) {
    EditError(raised_prefix + e.Message());
  }
  if (temporary_status != 0 && cursor_->Status == temporary_status) RaiseComponentError(temporary_error);
  if (cursor_->Status != 0) EditError(status_prefix + cursor_->LastError);
}

// ---- editing ------------------------------------------------------------------------------

void TKRBDataSet::InternalEdit() {
  // Returns without an error; the refusal comes from InternalPost, which raises for a read-only
  // dataset.
  if (read_only_) return;
  char* active = ActiveBuffer();
  if (cursor_ == nullptr || active == nullptr) NilPointer();
  LoadCursorBuffer(active);
  PositionCursorOn(active);
  BeginCursorEdit();
  // Kept with ID and flag as the record was when the edit began. InternalPost hands the field data
  // to the cursor as its OldBuffer.
  old_record_.assign(active, active + data_size_ + 7);
  // The old values have to be taken now: once the fields change, the active buffer no longer has
  // them.
  if (HasUpdateHandlers()) FillFieldValues(old_field_values_);
}

void TKRBDataSet::BeginCursorEdit() {
  RunCursorEdit([&] { cursor_->BeginEdit(); }, "Error editing record: ", "Error editing record: ", -9,
                TKRBComponentError::CannotUpdateInTemporaryMode);
}

void TKRBDataSet::PostCursorEdit() {
  RunCursorEdit([&] { cursor_->PostRecord(false); }, "Error updating record: ", "");
}

void TKRBDataSet::InternalCancel() {
  // Tested for an edit only, since an insert has no old values.
  if (State() == db::dsEdit && HasUpdateHandlers()) ClearFieldValues(old_field_values_);
  old_record_.clear();
  if (cursor_ == nullptr) return;
  // An insert has no stored record to stand on; an edit gives back its record lock.
  char* active = ActiveBuffer();
  if (active != nullptr && State() == db::dsEdit) PositionCursorOn(active);
  cursor_->CancelEdit(State() == db::dsInsert);
}

void TKRBDataSet::InternalPost() {
  if (!Active()) RaiseComponentError(TKRBComponentError::DataSetNotOpened);
  if (State() != db::dsEdit && State() != db::dsInsert) RaiseComponentError(TKRBComponentError::NotInsertOrEdit);
  if (read_only_) RaiseComponentError(TKRBComponentError::DataSetReadOnly);
  if (cursor_ == nullptr) NilPointer();
  const bool insert = State() == db::dsInsert;
  char* active = ActiveBuffer();
  // Clears the value lists on every way out, also when a handler blocks the post or the cursor
  // refuses it, so that copies of large fields are not held until the next post.
  struct ClearArrays {
    TKRBDataSet& d;
    bool insert;
    ~ClearArrays() {
      if (insert ? d.HasInsertHandlers() : d.HasUpdateHandlers()) {
        d.ClearFieldValues(d.new_field_values_);
        if (!insert) d.ClearFieldValues(d.old_field_values_);
      }
    }
  } clear_arrays{*this, insert};
  // Filled after clear_arrays exists, so a conversion that raises halfway is cleaned up as well.
  if (insert ? HasInsertHandlers() : HasUpdateHandlers()) FillFieldValues(new_field_values_);
  if (insert && database_ != nullptr && database_->BeforeInsertRecord) {
    bool abort = false;
    database_->BeforeInsertRecord(*EventSender, EventTableName(), new_field_values_, abort);
    if (abort) EditError("Insert record is blocked by database event");
  }
  if (!insert && database_ != nullptr && database_->BeforeUpdateRecord) {
    bool abort = false;
    database_->BeforeUpdateRecord(*EventSender, EventTableName(), old_field_values_, new_field_values_, abort);
    if (abort) EditError("Update record is blocked by database event");
  }
  // Loaded after the before-event: a handler may have changed fields of the active record, and
  // those changes are to be stored too.
  LoadCursorBuffer(active);
  if (!insert) {
    PositionCursorOn(active);
    // The cursor gets the record as it was before the edit next to the new one.
    if (!old_record_.empty())
      std::memcpy(cursor_->OldBuffer, old_record_.data(), static_cast<std::size_t>(data_size_));
  }
  if (insert) RunCursorEdit([&] { cursor_->PostRecord(true); }, "Error inserting record: ", "");
  else PostCursorEdit();
  if (!insert) old_record_.clear();
  // The cursor's buffer now holds the stored record, so the next GetRecord for the current one
  // takes it from there.
  holds_posted_record_ = true;
  if (insert && database_ != nullptr && database_->AfterInsertRecord) {
    // A second filling is needed only if fields changed since the first; otherwise the after-event
    // gets the same values as the before-event.
    if (field_values_changed_) FillFieldValues(new_field_values_);
    database_->AfterInsertRecord(*EventSender, EventTableName(), new_field_values_);
  }
  if (!insert && database_ != nullptr && database_->AfterUpdateRecord) {
    if (field_values_changed_) FillFieldValues(new_field_values_);
    database_->AfterUpdateRecord(*EventSender, EventTableName(), old_field_values_, new_field_values_);
  }
}

void TKRBDataSet::InternalAddRecord(db::TRecordBuffer buffer, bool) {
  if (!Active()) RaiseComponentError(TKRBComponentError::DataSetNotOpened);
  if (read_only_) RaiseComponentError(TKRBComponentError::DataSetReadOnly);
  if (cursor_ == nullptr) NilPointer();
  // Posts the caller's buffer instead of the active one and, unlike InternalPost, fires no record
  // events of the database component.
  LoadCursorBuffer(buffer);
  cursor_->Status = 0;
  cursor_->PostRecord(true);
  // Status -1 gets a text that names the table and its kind, where "-1" stands for true and "0"
  // for false. Other codes report the cursor's LastError.
  if (cursor_->Status == -1)
    EditError(FormatMessageText("Error adding record, table name = %s, InMemory = %s, Temporary = %s",
                                {cursor_->TableName, cursor_->IsInMemoryTable() ? "-1" : "0",
                                 cursor_->IsTemporaryTable() ? "-1" : "0"}));
  if (cursor_->Status != 0) EditError(cursor_->LastError);
  holds_posted_record_ = true;
}

void TKRBDataSet::InternalDelete() {
  if (!Active()) RaiseComponentError(TKRBComponentError::DataSetNotOpened);
  if (read_only_) RaiseComponentError(TKRBComponentError::DataSetReadOnly);
  char* active = ActiveBuffer();
  if (cursor_ == nullptr || active == nullptr) NilPointer();
  // Ends the edit first, so that its record lock is given back before the delete begins.
  if (State() == db::dsEdit) InternalCancel();
  struct ClearArrays {
    TKRBDataSet& d;
    ~ClearArrays() {
      if (d.HasDeleteHandlers()) d.ClearFieldValues(d.old_field_values_);
    }
  } clear_arrays{*this};
  // Read before the delete because the after-event receives them when the record is already gone.
  if (HasDeleteHandlers()) FillFieldValues(old_field_values_);
  if (database_ != nullptr && database_->BeforeDeleteRecord) {
    bool abort = false;
    database_->BeforeDeleteRecord(*EventSender, EventTableName(), old_field_values_, abort);
    if (abort) EditError("Delete record is blocked by database event");
  }
  // Content and position are set after the handlers ran, directly ahead of the delete, so that
  // nothing done in a handler decides which record is removed.
  LoadCursorBuffer(active);
  PositionCursorOn(active);
  RunCursorEdit([&] { cursor_->DeleteRecord(); }, "Error deleting record: ", "Error deleting record: ", -10,
                TKRBComponentError::CannotDeleteInTemporaryMode);
  // The next read goes on from where the delete left the cursor. Going back to the window's
  // current record would look for the one just deleted.
  cursor_positioned_ = true;
  if (database_ != nullptr && database_->AfterDeleteRecord)
    database_->AfterDeleteRecord(*EventSender, EventTableName(), old_field_values_);
}

// ---- field data ---------------------------------------------------------------------------

const TKRBFieldDef& TKRBDataSet::EngineField(int field_no) const {
  // Two steps lead to the column: the field number, counted from 1, picks a visible definition,
  // and its TableFieldNo picks the table's own. Field 2 may thus be table column 4 when others are
  // hidden. Calculated fields have no such number and must not be passed.
  const TKRBFieldDef* visible = cursor_->VisibleFieldDefs.GetFieldDef(field_no - 1);
  return *cursor_->FieldDefs.GetFieldDef(visible->TableFieldNo);
}

bool TKRBDataSet::GetFieldData(const db::TField* field, void* buffer) {
  if (!Active() || cursor_ == nullptr) return false;
  const char* record = GetActiveRecordBuffer();
  if (record == nullptr) return false;
  if (field->FieldKind() != db::fkData || field->FieldNo() <= 0) {
    // Calculated fields lie behind the record's tail, each with a leading byte that is 0 for null.
    // With 100 bytes of data and an offset of 9, the mark is at 116 and the value starts at 117.
    const char* at = record + data_size_ + 7 + field->Offset();
    if (at[0] == 0) return false;
    if (buffer != nullptr) std::memcpy(buffer, at + 1, static_cast<std::size_t>(field->DataSize()));
    return true;
  }
  const TKRBFieldDef& f = EngineField(field->FieldNo());
  // A set bit means null. False is the answer for a null field, so a caller can pass no buffer to
  // ask just that.
  if (GetBufferBit(f.TableFieldNo, record)) return false;
  // A BLOB reports only that it has a value; its content is read through CreateBlobStream.
  if (IsBLOBBaseType(f.BaseType)) return true;
  if (buffer == nullptr) return true;
  const auto* p = reinterpret_cast<const std::uint8_t*>(record + f.BufferOffset);
  switch (f.BaseType) {
    case bftSingle: {
      // Float fields of the platform work with 8-byte doubles, so the stored 4-byte value is
      // widened.
      const double d = LoadLE<float>(p);
      std::memcpy(buffer, &d, 8);
      break;
    }
    case bftExtended: {
      const double d = static_cast<double>(LoadExtended(p));
      std::memcpy(buffer, &d, 8);
      break;
    }
    case bftDateTime: {
      const EngineTimeStamp ts = LoadTimeStamp(p);
      // Days and milliseconds of the day become one count of milliseconds: date 2 with time 1000
      // gives 2 * 86400000 + 1000 = 172801000. A negative time counts as midnight.
      const double ms = static_cast<double>(ts.Date) * MSecsPerDay + (ts.Time < 0 ? 0 : ts.Time);
      std::memcpy(buffer, &ms, 8);
      break;
    }
    case bftShortInt: case bftSmallInt: case bftInteger: case bftInt64:
    case bftByte: case bftWord: case bftCardinal: case bftDate: case bftTime: case bftBoolean:
      // Passes through 64 bits, so the column and its platform field may differ in width and byte
      // order.
      WriteNative(buffer, field->DataSize(), ReadInteger(p, f.BaseType));
      break;
    case bftDouble: case bftCurrency:
      if (field->DataSize() == 8) {
        const double d = LoadLEDouble(p);
        std::memcpy(buffer, &d, 8);
        break;
      }
      [[fallthrough]];
    default:
      // The smaller of the two sizes limits the copy, so neither the record nor the caller's
      // buffer is overrun.
      std::memcpy(buffer, p, static_cast<std::size_t>(std::min(f.DataSize, field->DataSize())));
  }
  return true;
}

void TKRBDataSet::SetFieldData(db::TField* field, const void* buffer) {
  if (!db::IsWriteMode(State())) RaiseComponentError(TKRBComponentError::NotEditOrInsert);
  char* record = GetActiveRecordBuffer();
  if (record == nullptr || cursor_ == nullptr) NilPointer();
  if (State() == db::dsSetKey) {
    // A key may be built from the index's columns alone; when no index columns are known, any data
    // field is accepted. The check comes before the first change, so a refused field leaves the
    // key as it was.
    bool in_index = field->FieldNo() > 0 && index_field_nos_.empty();
    for (std::uint16_t n : index_field_nos_)
      if (field->FieldNo() > 0 && n == EngineField(field->FieldNo()).TableFieldNo + 1) in_index = true;
    if (!in_index) RaiseComponentError(TKRBComponentError::FieldNotInIndex, {field->DisplayName()});
  }
  field_values_changed_ = true;
  if (State() == db::dsSetKey) key_buffer_[data_size_] = 1;  // the key was given a value
  if (field->FieldKind() != db::fkData || field->FieldNo() <= 0) {
    // Same layout as GetFieldData reads: the mark byte first, then the value. Setting null changes
    // the mark and leaves the old bytes behind it.
    char* at = record + data_size_ + 7 + field->Offset();
    at[0] = buffer != nullptr ? 1 : 0;
    if (buffer != nullptr) std::memcpy(at + 1, buffer, static_cast<std::size_t>(field->DataSize()));
  } else {
    const TKRBFieldDef& f = EngineField(field->FieldNo());
    if (buffer == nullptr) {
      // Null is the bit alone; the field's old bytes stay in the record and are not read while it
      // is set.
      SetBufferBit(true, f.TableFieldNo, record);
    } else {
      auto* p = reinterpret_cast<std::uint8_t*>(record + f.BufferOffset);
      switch (f.BaseType) {
        case bftSingle: {
          double d;
          std::memcpy(&d, buffer, 8);
          StoreLE(p, static_cast<float>(d));
          break;
        }
        case bftExtended: {
          double d;
          std::memcpy(&d, buffer, 8);
          StoreExtended(p, d);
          break;
        }
        case bftDateTime: {
          double ms;
          std::memcpy(&ms, buffer, 8);
          // Rounding down keeps the time part positive for values below zero: -1000 gives day -1
          // and time 86399000. Truncating would store a negative time, which GetFieldData reads as
          // midnight.
          const double days = std::floor(ms / MSecsPerDay);
          StoreTimeStamp(p, {static_cast<std::int32_t>(days),
                             static_cast<std::int32_t>(std::llround(ms - days * MSecsPerDay))});
          break;
        }
        case bftShortInt: case bftSmallInt: case bftInteger: case bftInt64:
        case bftByte: case bftWord: case bftCardinal: {
          const std::int64_t v =
              ReadNative(buffer, field->DataSize(), field->DataType() == db::ftWord);
          // Raises before WriteInteger would cut the number down to the column's width: 300 for a
          // Byte column is an error, not 44.
          CheckFitsColumn(v, f.BaseType, *field);
          WriteInteger(p, f.BaseType, v);
          break;
        }
        case bftDate: case bftTime: case bftBoolean:
          WriteInteger(p, f.BaseType, ReadNative(buffer, field->DataSize()));
          break;
        case bftDouble: case bftCurrency:
          if (field->DataSize() == 8) {
            double d;
            std::memcpy(&d, buffer, 8);
            StoreLEDouble(p, d);
            break;
          }
          [[fallthrough]];
        default:
          std::memcpy(p, buffer, static_cast<std::size_t>(std::min(f.DataSize, field->DataSize())));
      }
      // Cleared after the value is in place, so a number refused by the range check does not turn
      // a null field into one with a value.
      SetBufferBit(false, f.TableFieldNo, record);
    }
  }
  // Values set while calculating, filtering or resolving new values are not edits by the user, so
  // no field-change event goes out for them.
  if (State() != db::dsCalcFields && State() != db::dsFilter && State() != db::dsNewValue)
    DataEvent(db::deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

// ---- filters, Locate, Lookup ---------------------------------------------------------------

namespace {
std::unique_ptr<TKRBVariant> ToEngineValue(const db::Variant& v) {
  auto out = std::make_unique<TKRBVariant>();
  // Null and empty both become a variant that has not been given a type.
  if (v.IsNullOrEmpty()) return out;
  if (v.IsText()) {
    out->Clear(bftString);
    // Platform texts are UTF-8, while the engine takes this string in code page 1252.
    out->SetAsString(rtl::Utf8ToCp1252(v.AsString()));
  } else if (v.VarType() == db::varBoolean) {
    out->Clear(bftBoolean);
    out->SetAsBoolean(v.AsBoolean());
  } else if (v.IsFloat()) {
    out->Clear(bftDouble);
    out->SetAsDouble(v.AsFloat());
  } else if (v.VarType() == db::varDate) {
    out->Clear(bftDouble);
    // A date is passed on as its number, with the time of day as the fraction.
    out->SetAsDouble(v.AsDateTime());
  } else {
    out->Clear(bftInt64);
    out->SetAsLargeInt(v.AsInt64());
  }
  return out;
}

// The field names of a Locate or Lookup list ("A;B;C").
std::vector<std::string> SplitAtSemicolons(std::string_view list) {
  // Starts with one empty name, so even an empty list gives one entry. "A;B" gives A and B, and a
  // semicolon at the end adds an empty name; blanks are not trimmed.
  std::vector<std::string> names(1);
  for (char c : list) {
    if (c == ';') {
      names.emplace_back();
    } else {
      names.back() += c;
    }
  }
  return names;
}
}  // namespace

bool TKRBDataSet::LocateRecord(std::string_view key_fields, const db::Variant& key_values,
                               db::TLocateOptions options) {
  if (cursor_ == nullptr) NilPointer();
  CheckBrowseMode();
  // The search moves the cursor away from the window. After this call no window record counts as
  // current, so GetRecord does not step back to one when the caller resyncs.
  CursorPosChanged();
  const std::vector<std::string> names = SplitAtSemicolons(key_fields);
  std::vector<std::unique_ptr<TKRBVariant>> values;
  // A single field may come with a plain value; several need an array with one value per name, in
  // the same order.
  if (names.size() == 1 && !key_values.IsArray()) {
    values.push_back(ToEngineValue(key_values));
  } else {
    for (const db::Variant& v : key_values.Items()) values.push_back(ToEngineValue(v));
  }
  std::vector<TKRBVariant*> pointers;
  // The pointers refer to `values`, which lives until the search is over.
  for (auto& v : values) pointers.push_back(v.get());
  TKRBLocateOptions locate;
  locate.CaseInsensitive = options.Contains(db::loCaseInsensitive);
  locate.PartialKey = options.Contains(db::loPartialKey);
  return LocateOnCursor(names, pointers, locate);
}

bool TKRBDataSet::LocateOnCursor(const std::vector<std::string>& names, const std::vector<TKRBVariant*>& values,
                                 const TKRBLocateOptions& options) {
  // The second function decides by the result whether the new position stays. After a hit the
  // cursor remains on the record, which Locate's Resync and Lookup's copy both depend on.
  return RunKeepingPosition(
      *cursor_, [&] { return cursor_->Locate(names, values, options); }, [](bool found) { return found; });
}

bool TKRBDataSet::Locate(std::string_view key_fields, const db::Variant& key_values, db::TLocateOptions options) {
  CheckBrowseMode();
  DoBeforeScroll();
  // DoBeforeScroll has run by now even if nothing is found; DoAfterScroll follows a hit only.
  const bool found = LocateRecord(key_fields, key_values, options);
  if (found) {
    Resync({db::rmExact, db::rmCenter});
    DoAfterScroll();
  }
  return found;
}

bool TKRBDataSet::FindRecord(bool restart, bool go_forward) {
  CheckBrowseMode();
  DoBeforeScroll();
  found_ = false;
  if (cursor_ == nullptr) NilPointer();
  // Without a restart the search goes on from the active record, so the cursor must stand there
  // first.
  UpdateCursorPos();
  CursorPosChanged();
  // An unfiltered dataset searches with its filter text for this one search.
  const bool borrowed_filter = !Filtered();
  if (borrowed_filter) {
    // Only the filter text is borrowed; the OnFilterRecord handler is not installed for this
    // search. With an empty text this is a plain step to the next or prior record.
    if (!Filter().empty())
      cursor_->SetFilter(Filter(), FilterOptions().Contains(db::foCaseInsensitive),
                         !FilterOptions().Contains(db::foNoPartialCompare));
    cursor_->ResetRecordBitmap();
  }
  // A value other than 0 means not found, and the search below replaces it.
  std::int32_t status = 3;
  try {
    if (restart) {
      if (go_forward)
        cursor_->SetBOF();
      else
        cursor_->SetEOF();
    }
    status = cursor_->GetRecord(go_forward ? 1 : 2);
  } catch (...) {
    if (borrowed_filter) {
      cursor_->ClearFilter();
      cursor_->ResetRecordBitmap();
    }
    throw;
  }
  // Removed before the Resync below, which fills the window and must see all records again, not
  // just those that match.
  if (borrowed_filter) {
    cursor_->ClearFilter();
    cursor_->ResetRecordBitmap();
  }
  if (status == 0) {
    // Keeps GetRecord on the record found instead of returning it to the window's former one.
    cursor_positioned_ = true;
    Resync({db::rmExact, db::rmCenter});
    found_ = true;
    DoAfterScroll();
  }
  return found_;
}

void TKRBDataSet::FillSpareBuffer(std::int32_t bytes) {
  // The buffer gets the full record layout, zeroed, and only its front is filled. Calculated
  // fields therefore read as null from it, as their mark bytes are 0.
  filter_buffer_.assign(static_cast<std::size_t>(GetRecordSize() + CalcFieldsSize()), 0);
  std::memcpy(filter_buffer_.data(), cursor_->CurrentBuffer, static_cast<std::size_t>(bytes));
}

db::Variant TKRBDataSet::Lookup(std::string_view key_fields, const db::Variant& key_values,
                                std::string_view result_fields) {
  db::Variant result = db::Variant::Null();
  CheckBrowseMode();
  // Null is the result for a miss, the same as for a found record whose field is null.
  if (!LocateRecord(key_fields, key_values, {})) return result;
  // Read the located record into the spare buffer and take the values from there; the
  // window and the current record stay as they were.
  FillSpareBuffer(data_size_);
  // In this state GetActiveRecordBuffer returns the spare buffer, so FieldByName reads the located
  // record. Both ways out must restore the former state, or later field access would keep reading
  // that copy.
  const db::TDataSetState saved = SetTempState(db::dsFilter);
  try {
    std::vector<db::Variant> items;
    for (const auto& n : SplitAtSemicolons(result_fields)) items.push_back(FieldByName(n).Value());
    // One result field gives its plain value, several give an array in the order of the list.
    result = items.size() == 1 ? items[0] : db::Variant::Array(std::move(items));
  } catch (...) {
    RestoreState(saved);
    CursorPosChanged();
    throw;
  }
  RestoreState(saved);
  // The cursor still stands on the located record, so the window's current record must not be
  // taken for its position.
  CursorPosChanged();
  return result;
}

void TKRBDataSet::DoFilterRecord(bool& accept) {
  accept = true;
  // A record passes when there is no handler or the dataset is not filtered.
  if (!Filtered() || !OnFilterRecord()) return;
  // While a scan asks, the cursor stands on the table's work buffer: it holds the field data only,
  // without the record ID and bookmark flag that follow it in the cursor's own buffers.
  FillSpareBuffer(data_size_ - kRecordTailSize);
  const db::TDataSetState saved = SetTempState(db::dsFilter);
  try {
    OnFilterRecord()(*this, accept);
  } catch (...) {
    RestoreState(saved);
    throw;  // the read that asked for this record fails with it
  }
  RestoreState(saved);
}

void TKRBDataSet::ApplyFilter() {
  if (cursor_ == nullptr) NilPointer();
  // The third argument is the option turned round: partial comparison is allowed unless
  // foNoPartialCompare is set.
  if (!Filter().empty())
    cursor_->SetFilter(Filter(), FilterOptions().Contains(db::foCaseInsensitive),
                       !FilterOptions().Contains(db::foNoPartialCompare));
  else
    cursor_->ClearFilter();
  if (OnFilterRecord())
    cursor_->FilterCallback = [this](bool& accept) { DoFilterRecord(accept); };
  else
    cursor_->FilterCallback = nullptr;
  // The bitmap remembers which records passed under the former filter, so it is worthless once
  // text, options or handler change.
  cursor_->ResetRecordBitmap();
}

void TKRBDataSet::SetFiltered(bool value) {
  // Without a cursor the wish is only noted; InternalOpen applies it when the dataset opens.
  if (!Active()) {
    filtered_ = value;
    return;
  }
  CheckBrowseMode();
  if (cursor_ == nullptr) NilPointer();
  if (value != filtered_) {
    filtered_ = value;
    if (value) {
      ApplyFilter();
    } else {
      cursor_->ClearFilter();
      // ClearFilter is followed by dropping the callback, since otherwise the handler would stay
      // connected to the cursor.
      cursor_->FilterCallback = nullptr;
      cursor_->ResetRecordBitmap();
    }
  }
  // Goes to the first record even when the value did not change.
  First();
}

void TKRBDataSet::SetFilter(std::string text) {
  if (Active()) {
    CheckBrowseMode();
    if (cursor_ == nullptr) NilPointer();
  }
  const bool changed = text != filter_text_;
  // Stored before ApplyFilter, which reads the text through Filter().
  filter_text_ = std::move(text);
  if (Active() && Filtered()) {
    if (changed) ApplyFilter();
    First();
  }
}

void TKRBDataSet::SetFilterOptions(db::TFilterOptions options) {
  if (Active()) {
    CheckBrowseMode();
    if (cursor_ == nullptr) NilPointer();
  }
  const bool changed = !(options == filter_options_);
  filter_options_ = options;
  if (Active() && Filtered()) {
    if (changed) ApplyFilter();
    First();
  }
}

void TKRBDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
  if (!Active()) {
    on_filter_record_ = std::move(handler);
    return;
  }
  if (cursor_ == nullptr) NilPointer();
  CheckBrowseMode();
  on_filter_record_ = std::move(handler);
  // Two std::function handlers cannot be compared, so unlike the text and the options a new one is
  // always applied to a filtered dataset.
  if (Filtered()) {
    ApplyFilter();
    First();
  }
}

// ---- BLOB fields ---------------------------------------------------------------------------

namespace {
// The platform's view of a cursor's BLOB stream; closing it closes the cursor's stream. The
// cursor tells it when it frees the stream first (a post, cancel or close while the platform
// still holds this one); from then on every access fails instead of reaching freed memory.
class TKRBBlobStream : public db::TStream, public TKRBBlobStreamWrapper {
 public:
  TKRBBlobStream(TKRBDataSet& dataset, db::TField* field, db::TBlobStreamMode mode)
      : dataset_(dataset), field_(field), stream_(dataset.OpenBlobForField(field, mode)) {
    // Lets the cursor's stream call InnerStreamReleased when it is freed first.
    if (auto* local = dynamic_cast<TKRBLocalBLOBStream*>(stream_)) local->Outer = this;
    // bmWrite replaces the whole value, so the old content is cut off at once; the other modes
    // keep it.
    if (mode == db::bmWrite && stream_ != nullptr) stream_->SetSize(0);
  }
  ~TKRBBlobStream() override {
    if (stream_ == nullptr) return;
    // Unhooked before closing, because CloseBlob lets the cursor free its stream, which would
    // otherwise call back into an object under destruction.
    if (auto* local = dynamic_cast<TKRBLocalBLOBStream*>(stream_)) local->Outer = nullptr;
    // A destructor must not raise; the cursor frees a stream left open when its record is
    // posted, cancelled or closed.
    IgnoreCleanupFailure([this] { dataset_.CloseBlob(field_); });
  }
  // With the pointer cleared the destructor has nothing left to close.
  void InnerStreamReleased() override { stream_ = nullptr; }
  std::int64_t Read(void* buffer, std::int64_t count) override { return Inner().Read(buffer, count); }
  std::int64_t Write(const void* buffer, std::int64_t count) override { return Inner().Write(buffer, count); }
  std::int64_t Seek(std::int64_t offset, db::TSeekOrigin origin) override {
    return Inner().Seek(offset, static_cast<int>(origin));
  }
  void SetSize(std::int64_t size) override { Inner().SetSize(size); }

 private:
  TKRBStream& Inner() {
    if (stream_ == nullptr) RaiseComponentError(TKRBComponentError::NilPointer);
    return *stream_;
  }
  TKRBDataSet& dataset_;
  db::TField* field_;
  TKRBStream* stream_;
};
}  // namespace

std::unique_ptr<db::TStream> TKRBDataSet::CreateBlobStream(db::TField* field, db::TBlobStreamMode mode) {
  if (mode != db::bmRead && read_only_) RaiseComponentError(TKRBComponentError::DataSetReadOnly);
  auto stream = std::make_unique<TKRBBlobStream>(*this, field, mode);
  if (mode != db::bmRead) {
    field_values_changed_ = true;
    // The field is no longer null once it has a stream to write to.
    if (char* record = GetActiveRecordBuffer()) SetBufferBit(false, EngineField(field->FieldNo()).TableFieldNo, record);
  }
  return stream;
}

TKRBStream* TKRBDataSet::OpenBlobForField(const db::TField* field, db::TBlobStreamMode mode) {
  if (cursor_ == nullptr) NilPointer();
  if (mode != db::bmRead && State() != db::dsEdit && State() != db::dsInsert)
    RaiseComponentError(TKRBComponentError::NotEditOrInsert);
  // The cursor's numbers are 1 for reading, 0 for writing and 2 for both.
  const int cursor_mode = mode == db::bmRead ? 1 : (mode == db::bmWrite ? 0 : 2);
  const char* record = GetActiveRecordBuffer();
  if (record != nullptr) {
    // The cursor opens the stream from its own buffer and position, so both are taken from the
    // active record. A record being inserted has no stored position to go to.
    LoadCursorBuffer(record);
    if (State() != db::dsInsert) PositionCursorOn(record);
  } else {
    // With no active record the stream is opened over a blank one.
    cursor_->InitRecord(cursor_->CurrentBuffer, false);
  }
  return cursor_->OpenBlob(State() == db::dsInsert || record == nullptr ? 1 : 0, field->FieldNo() - 1, cursor_mode);
}

void TKRBDataSet::CloseBlob(const db::TField* field) {
  if (cursor_ == nullptr) NilPointer();
  const TKRBFieldDef& f = EngineField(field->FieldNo());
  cursor_->CloseBlob(field->FieldNo() - 1);
  // Closing a written stream stores the value in the cursor's buffer (and frees the block the
  // field had there); the record being edited takes the field's slot and null bit from it, so
  // that the post writes the new value and nothing refers to the freed block.
  char* record = GetActiveRecordBuffer();
  // Reading streams outside an edit end here: the record was not changed and has nothing to take
  // back.
  if (record == nullptr || (State() != db::dsEdit && State() != db::dsInsert)) return;
  const auto* from = static_cast<const char*>(cursor_->CurrentBuffer);
  std::memcpy(record + f.BufferOffset, from + f.BufferOffset, static_cast<std::size_t>(f.DataSize));
  SetBufferBit(GetBufferBit(f.TableFieldNo, from), f.TableFieldNo, record);
}

// ---- engine-side access ----------------------------------------------------------------------

template <typename F>
void TKRBDataSet::OnActiveRecord(F&& f) {
  if (cursor_ == nullptr) NilPointer();
  char* record = GetActiveRecordBuffer();
  if (record == nullptr) {
    f();
    return;
  }
  void* own = cursor_->CurrentBuffer;
  // The cursor works directly in the active record, not in a copy, so what the operation writes
  // lands in the record being edited. Its own buffer must come back on both ways out, because the
  // platform may free or reuse the other one.
  cursor_->CurrentBuffer = record;
  if (State() != db::dsInsert) PositionCursorOn(record);
  try {
    f();
  } catch (...) {
    cursor_->CurrentBuffer = own;
    throw;
  }
  cursor_->CurrentBuffer = own;
}

void TrimBlobTerminator(TKRBVariant& value) {
  // A BLOB carries a second zero byte after its content (a wide text's terminator).
  if (!value.IsNull() && IsBLOBBaseType(value.DataType()) && value.DataSize() > 0) {
    const std::int32_t size = value.DataSize();
    // A wide text gives up two bytes, the other kinds one: a memo of size 5 keeps 4 in a block of
    // 6, a wide memo of size 10 keeps 8 in a block of 10. The content is copied before
    // AttachBuffer replaces the value's data.
    const std::int32_t content = value.DataType() == bftWideMemo ? size - 2 : size - 1;
    BlockPtr block = AllocBlock(content + 2, true);
    std::memcpy(block.get(), value.Data(), static_cast<std::size_t>(content));
    value.AttachBuffer(std::move(block), content, content + 2);
  }
}

void TKRBDataSet::GetFieldValue(TKRBVariant& value, int field_index, bool copy_data, bool all_fields) {
  OnActiveRecord([&] { cursor_->GetFieldValue(value, field_index, copy_data, all_fields); });
  TrimBlobTerminator(value);
}

void TKRBDataSet::SetFieldValue(TKRBVariant& value, int field_index, bool all_fields) {
  OnActiveRecord([&] {
    // With all_fields the index counts the table's own columns, otherwise the visible ones; for a
    // BLOB it is translated to the table's number below.
    TKRBFieldDef* f = all_fields ? cursor_->FieldDefs.GetFieldDef(field_index)
                                 : cursor_->VisibleFieldDefs.GetFieldDef(field_index);
    if (f != nullptr && IsBLOBBaseType(f->BaseType) && !value.IsNull()) {
      const std::int32_t table_field = all_fields ? field_index : f->TableFieldNo;
      TKRBStream* stream = cursor_->OpenTableFieldBlob(State() == db::dsInsert ? 1 : 0, table_field, 0);
      // Empties the stream first, or a shorter new value would keep the end of the old one.
      stream->SetSize(0);
      std::int32_t size = value.DataSize();
      // A plain text's data size may exceed the text itself, so its real length is measured and
      // only that much is written.
      if (IsTextBaseType(value.DataType()) && !IsBLOBBaseType(value.DataType()))
        size = StrDataLength(value.Data(), IsWideTextBaseType(value.DataType()) ? aftWideVarchar : aftVarchar,
                             size);
      stream->Write(value.Data(), size);
      cursor_->CloseTableFieldBlob(table_field);
      // CurrentBuffer is the active record here, lent by OnActiveRecord, so this clears the null
      // bit in the record being edited.
      SetBufferBit(false, table_field, cursor_->CurrentBuffer);
      return;
    }
    cursor_->SetFieldValue(value, field_index, nullptr, all_fields);
  });
  field_values_changed_ = true;
}

void TKRBDataSet::SetFilterExpression(TKRBExpression* expression) {
  if (cursor_ == nullptr) NilPointer();
  cursor_->SetFilterExpression(expression);
}

void TKRBDataSet::CheckBulkOperation() {
  if (!Active()) RaiseComponentError(TKRBComponentError::DataSetNotOpened);
  if (read_only_) RaiseComponentError(TKRBComponentError::DataSetReadOnly);
  if (cursor_ == nullptr) NilPointer();
  // The checks come first, so a refused bulk operation has not moved the dataset.
  First();
}

void TKRBDataSet::DeleteAllRecords(bool resync) {
  CheckBulkOperation();
  OnActiveRecord([&] { cursor_->DeleteAllRecords(); });
  // Without the resync the window still shows the deleted records, and bringing it up to date is
  // left to the caller.
  if (resync) Resync({});
}

void TKRBDataSet::UpdateAllRecords(const std::vector<std::string>& field_names,
                                   const std::vector<TKRBVariant*>& values,
                                   const db::TField* const* fields) {
  CheckBulkOperation();
  // A text for an integer column is the number it reads as, as the column's field takes it in an
  // INSERT; the cursor's cast would read a Cardinal's text as a signed 32-bit number.
  std::deque<TKRBVariant> numbers;
  std::vector<TKRBVariant*> taken;
  // All values are checked before the cursor changes the first row, so one that does not fit
  // raises with the table untouched.
  for (std::size_t i = 0; i < field_names.size() && i < values.size(); ++i) {
    const TKRBVariant* v = values[i];
    if (v == nullptr || v->IsNull()) continue;
    const bool text = IsStringType(v->DataType());
    if (!text && !IsIntegerBaseType(v->DataType())) continue;
    // Fields passed in by the caller save the search by name. A name without a data field is left
    // for the cursor to judge.
    const db::TField* field = fields != nullptr ? fields[i] : FindField(field_names[i]);
    if (field == nullptr || field->FieldKind() != db::fkData || field->FieldNo() <= 0) continue;
    const std::uint8_t type = EngineField(field->FieldNo()).BaseType;
    if (!IsIntegerBaseType(type)) continue;
    std::int64_t number = 0;
    if (!text) {
      number = v->AsLargeInt();
    } else if (!valuetext::TryTextToInt64(v->AsString(), number)) {
      continue;  // no number: the cast reports it
    }
    CheckFitsColumn(number, type, *field);
    if (!text) continue;
    // The caller's list is copied only when a text really has to be replaced: "3000000000" for a
    // Cardinal column becomes that number as a 64-bit value. `numbers` is a deque because `taken`
    // points to its elements, and a growing vector would move them.
    if (taken.empty()) taken = values;
    numbers.emplace_back().SetAsLargeInt(number);
    taken[i] = &numbers.back();
  }
  OnActiveRecord([&] { cursor_->UpdateAllRecords(field_names, taken.empty() ? values : taken, false); });
  Resync({});
}

std::int32_t TKRBDataSet::BeginRead() {
  CheckActive();
  return cursor_->BeginRead();
}

std::int32_t TKRBDataSet::EndRead() {
  CheckActive();
  return cursor_->EndRead();
}

std::int32_t TKRBDataSet::SetPageCacheCapacity(std::int32_t pages) {
  CheckActive();
  return cursor_->SetPageCacheCapacity(pages);
}

TKRBPageCacheLimit::TKRBPageCacheLimit(TKRBDataSet& dataset, std::int32_t pages)
    : dataset_(dataset), before_(dataset.SetPageCacheCapacity(pages)) {}

TKRBPageCacheLimit::~TKRBPageCacheLimit() {
  // A negative number is no capacity, so there is nothing to put back.
  if (before_ < 0) return;
  try {
    dataset_.SetPageCacheCapacity(before_);
  } catch (...) {
    // Closed first, against the rule: the cache stays small, which costs reads and loses nothing.
  }
}

}  // namespace krb
