// The runs of INSERT, UPDATE and DELETE on the dataset components (sql_statement_execution.h
// tells how they use transactions).
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/base/cleanup.h"
#include "engine/base/coding.h"
#include "engine/base/krb_exception.h"
#include "engine/components/component_errors.h"
#include "engine/components/database_component.h"
#include "engine/components/session_component.h"
#include "engine/components/result_table_pool.h"
#include "engine/components/sql_table_dataset.h"
#include "engine/components/sql_statement_runs.h"
#include "engine/components/table_component.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/cursor.h"
#include "engine/foundation/expression.h"
#include "engine/foundation/field_types.h"
#include "engine/sql/sql_data_change.h"
#include "engine/sql/sql_statement_executor.h"
#include "engine/sql/sql_union.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"
#include "engine/storage/memory_engine.h"
#include "engine/storage/record_bitmap.h"
#include "platform/db/database_error.h"
#include "platform/db/field.h"
#include "platform/db/names.h"

namespace krb {

namespace {

// A transaction around one data-changing statement when the database has transactions and none
// is open: committed without a flush at the end, rolled back when the statement fails.
class TKRBStatementTransaction {
 public:
  explicit TKRBStatementTransaction(TKRBDatabase* database) {
    if (database == nullptr || database->SessionObject() == nullptr || database->InTransaction()) return;
    TKRBDatabaseData* data = database->SessionObject()->DatabaseData;
    if (data == nullptr || !data->SupportsTransactions()) return;
    database->StartTransaction();
    database_ = database;
  }
  ~TKRBStatementTransaction() {
    if (database_ == nullptr) return;
    // Only a statement that failed gets here (Commit lets go of the database): its error is the
    // one to report, and a destructor cannot report another.
    IgnoreCleanupFailure([this] { database_->Rollback(); });
  }
  TKRBStatementTransaction(const TKRBStatementTransaction&) = delete;
  TKRBStatementTransaction& operator=(const TKRBStatementTransaction&) = delete;
  void Commit() {
    if (database_ == nullptr) return;
    TKRBDatabase* d = database_;
    database_ = nullptr;
    d->Commit(false);
  }

 private:
  TKRBDatabase* database_ = nullptr;
};

// Lends a statement's condition to a cursor as its filter: the cursor owns the lender, the
// statement keeps the condition for the next execution.
class TKRBLentExpression : public TKRBExpression {
 public:
  explicit TKRBLentExpression(TKRBSQLExpression& target) : target_(target) {}
  bool IsEmpty() const override { return target_.IsEmpty(); }
  void SetRecordBuffer(const void* buffer) override { target_.SetRecordBuffer(buffer); }
  bool GetBooleanResult() override { return target_.GetBooleanResult(); }
  // The statement's own test of a record, which decides a comparison of a field with a constant
  // from the record's bytes.
  bool MatchesRecord(const void* buffer) override { return target_.MatchesRecord(buffer); }
  bool IntegerTests(TKRBRecordIntegerTests& tests) override { return target_.IntegerTests(tests); }
  void ParseFilter(TKRBCursor* cursor, const std::string& text, bool case_insensitive, bool partial) override {
    target_.ParseFilter(cursor, text, case_insensitive, partial);
  }
  void InitLocate(TKRBCursor* cursor, const std::vector<std::string>& names, const std::vector<TKRBVariant*>& values,
                  bool case_insensitive, bool partial_key) override {
    target_.InitLocate(cursor, names, values, case_insensitive, partial_key);
  }
  void InitForeignKeyLookup(TKRBCursor* parent, TKRBCursor* cursor, const TKRBIndexDef* primary,
                            const TKRBConstraintDefForeignKey* key) override {
    target_.InitForeignKeyLookup(parent, cursor, primary, key);
  }
  void InitKeyLookup(TKRBCursor* child, TKRBCursor* parent, const TKRBIndexDef* primary,
                     const TKRBConstraintDefForeignKeyAction* action) override {
    target_.InitKeyLookup(child, parent, primary, action);
  }
  bool HasImpossibleEquality() const override { return target_.HasImpossibleEquality(); }
  void AnalyseForIndexes(const TKRBIndexDefs& index_defs, TKRBScanSearchConditionArray& conditions,
                         TKRBScanAnalysisList& list) override {
    target_.AnalyseForIndexes(index_defs, conditions, list);
  }
  void RestoreComparison(TKRBExpressionNode* comparison) override { target_.RestoreComparison(comparison); }

 private:
  TKRBSQLExpression& target_;
};

// Writes an engine value into a field of the platform's dataset layer.
void AssignVariantToField(const TKRBVariant* value, db::TField& field) {
  if (value == nullptr) RaiseEngineError("Value is Null", 30359);
  if (value->IsNull()) {
    field.Clear();
    return;
  }
  const std::uint8_t type = value->DataType();
  switch (field.DataType()) {
    case db::ftDate:
    case db::ftTime:
    case db::ftDateTime:
      if (type == bftDate) {
        field.SetAsDateTime(value->DateAsDateTime());
        return;
      }
      if (type == bftTime) {
        field.SetAsDateTime(value->TimeAsDateTime());
        return;
      }
      if (type == bftDateTime) {
        field.SetAsDateTime(value->TimeStampAsDateTime());
        return;
      }
      break;
    default:
      break;
  }
  // Integers go in as integers: the platform's variant has no 64-bit integer.
  if (IsIntegerBaseType(type)) {
    const std::int64_t v = value->AsLargeInt();
    if (field.DataType() == db::ftLargeint || v < INT32_MIN || v > INT32_MAX)
      field.SetAsLargeInt(v);
    else
      field.SetAsInteger(static_cast<std::int32_t>(v));
    return;
  }
  field.SetValue(value->AsVariant());
}

// The engine field under a data field of a table component whose values of the field's own
// engine type (a SMALLINT, INTEGER or LARGEINT number, a VARCHAR text) can go straight into the
// record being inserted; nullptr for any other field.
const TKRBFieldDef* OwnTypeTarget(TKRBTable& t, db::TField& field) {
  if (field.FieldKind() != db::fkData || field.FieldNo() <= 0 || t.Cursor() == nullptr) return nullptr;
  const TKRBCursor& cursor = *t.Cursor();
  const TKRBFieldDef* f = cursor.FieldDefs.GetFieldDef(cursor.VisibleFieldDefs.GetFieldDef(field.FieldNo() - 1)->TableFieldNo);
  const bool same = (f->BaseType == bftSmallInt && field.DataType() == db::ftSmallint) ||
                    (f->BaseType == bftInteger && field.DataType() == db::ftInteger) ||
                    (f->BaseType == bftInt64 && field.DataType() == db::ftLargeint) ||
                    (f->BaseType == bftString && field.DataType() == db::ftString);
  return same ? f : nullptr;
}

// The sizes of a text field of the dataset layer that a written text is cut to: its length and
// the bytes of its value.
struct TKRBTextRoom {
  std::int32_t Size = 0;
  std::int32_t DataSize = 0;
};
TKRBTextRoom RoomOf(const db::TField& field) { return {field.Size(), field.DataSize()}; }

// The bytes a text takes in the slot of engine field `f` under `field`, and the most characters
// of a text of `size` bytes (with its terminator) that go into them.
std::size_t TextRoom(const TKRBFieldDef& f, TKRBTextRoom field) {
  return static_cast<std::size_t>(std::max(0, std::min(f.DataSize, field.DataSize)));
}
[[gnu::hot]] std::size_t TextLimit(std::int32_t size, TKRBTextRoom field, std::size_t room) {
  return std::min({static_cast<std::size_t>(std::max(0, size - 1)), static_cast<std::size_t>(std::max(0, field.Size)),
                   room});
}

// Up to `limit` characters of `text` (fewer at its terminator) into the slot `at` of `room`
// bytes, zeros behind them. A short slot is written byte by byte: three library calls for a
// text of a few characters in every row cost more than the bytes.
[[gnu::always_inline]] inline void WriteTextInto(const char* text, std::size_t limit, std::size_t room,
                                                std::uint8_t* at) {
  constexpr std::size_t kShortSlot = 16;
  if (room <= kShortSlot) {
    // Zeros first, as two stores of fixed size that may overlap.
    constexpr std::uint64_t zero = 0;
    if (room >= 8) {
      std::memcpy(at, &zero, 8);
      std::memcpy(at + room - 8, &zero, 8);
    } else if (room >= 4) {
      std::memcpy(at, &zero, 4);
      std::memcpy(at + room - 4, &zero, 4);
    } else if (room >= 2) {
      std::memcpy(at, &zero, 2);
      std::memcpy(at + room - 2, &zero, 2);
    } else if (room == 1) {
      at[0] = 0;
    }
    for (std::size_t i = 0; i < limit && text[i] != '\0'; ++i) at[i] = static_cast<std::uint8_t>(text[i]);
    return;
  }
  std::memset(at, 0, room);
  std::memcpy(at, text, strnlen(text, limit));
}

// Writes the text `text` (`size` bytes with its terminator) into the field's slot `at` as the
// field's setter would: cut to the field's size, zeros behind.
void WriteOwnTypeText(const char* text, std::int32_t size, const TKRBFieldDef& f, TKRBTextRoom field,
                      std::uint8_t* at) {
  const std::size_t room = TextRoom(f, field);
  WriteTextInto(text, TextLimit(size, field, room), room, at);
}

// Writes `value` into the record being inserted as the bytes that AssignVariantToField would
// have the field write: a null as null, a number as itself, a text cut to the field's size
// behind zeros. False (nothing written) for a value of another type, which needs the field's
// conversion.
[[gnu::hot]] bool WriteOwnTypeValue(const TKRBVariant& value, const TKRBFieldDef& f,
                                    TKRBTextRoom field, char* record) {
  auto* buffer = reinterpret_cast<std::uint8_t*>(record);
  if (value.IsNull()) {
    SetBufferBit(true, f.TableFieldNo, buffer);
    return true;
  }
  if (value.DataType() != f.BaseType) return false;
  std::uint8_t* at = buffer + f.BufferOffset;
  switch (f.BaseType) {
    // A number of the field's size is its bytes as stored (AsLargeInt would read and narrow
    // them again).
    case bftSmallInt:
      if (value.DataSize() >= 2) std::memcpy(at, value.Data(), 2);
      else StoreLE16(at, static_cast<std::uint16_t>(value.AsLargeInt()));
      break;
    case bftInteger:
      if (value.DataSize() >= 4) std::memcpy(at, value.Data(), 4);
      else StoreLE32(at, static_cast<std::uint32_t>(value.AsLargeInt()));
      break;
    case bftInt64: StoreLE64(at, static_cast<std::uint64_t>(value.AsLargeInt())); break;
    default: WriteOwnTypeText(reinterpret_cast<const char*>(value.Data()), value.DataSize(), f, field, at);
  }
  SetBufferBit(false, f.TableFieldNo, buffer);
  return true;
}
[[gnu::hot]] bool WriteOwnTypeValue(const TKRBVariant& value, const TKRBFieldDef& f,
                                    const db::TField& field, char* record) {
  return WriteOwnTypeValue(value, f, RoomOf(field), record);
}

// A source column whose stored value goes into its target field byte for byte: both fields
// store the same type in the same number of bytes (a text may be cut as WriteOwnTypeValue cuts
// it). The places are taken from the field definitions once for all rows.
struct TKRBStoredCopy {
  // The fields' null bits: the byte of each null bitmap that holds it and its mask there.
  std::int32_t SourceNullByte = 0;
  std::int32_t TargetNullByte = 0;
  std::uint8_t SourceNullMask = 0;
  std::uint8_t TargetNullMask = 0;
  std::int32_t From = 0;  // the values' offsets in the records
  std::int32_t At = 0;
  std::size_t Bytes = 0;  // a number's bytes; a text's room (TextRoom)
  bool Text = false;
  std::size_t Limit = 0;  // a text's most characters (TextLimit)
};

// The stored copies of INSERT ... SELECT's columns from the source's record, when every column
// has one; empty otherwise.
std::vector<TKRBStoredCopy> StoredCopies(const TKRBCursor& source, const std::vector<std::int32_t>& source_fields,
                                         const std::vector<const TKRBFieldDef*>& targets,
                                         const std::vector<db::TField*>& fields) {
  std::vector<TKRBStoredCopy> copies;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const std::int32_t visible = source_fields[i];
    if (targets[i] == nullptr || visible < 0 || visible >= source.VisibleFieldDefs.GetCount()) return {};
    const std::int32_t table_field = source.VisibleFieldDefs.GetFieldDef(visible)->TableFieldNo;
    if (table_field < 0 || table_field >= source.FieldDefs.GetCount()) return {};
    const TKRBFieldDef* from = source.FieldDefs.GetFieldDef(table_field);
    const bool text = from->BaseType == bftString;
    if (from->BaseType != targets[i]->BaseType || (!text && from->DataSize != targets[i]->DataSize)) return {};
    TKRBStoredCopy c;
    const auto null_bit = [](std::int32_t field_no, std::int32_t& byte, std::uint8_t& mask) {
      byte = field_no >> 3;
      mask = static_cast<std::uint8_t>(1u << (field_no & 7));
    };
    null_bit(from->TableFieldNo, c.SourceNullByte, c.SourceNullMask);
    null_bit(targets[i]->TableFieldNo, c.TargetNullByte, c.TargetNullMask);
    c.From = from->BufferOffset;
    c.At = targets[i]->BufferOffset;
    c.Text = text;
    if (text) {
      c.Bytes = TextRoom(*targets[i], RoomOf(*fields[i]));
      c.Limit = TextLimit(from->DataSize, RoomOf(*fields[i]), c.Bytes);
    } else {
      c.Bytes = static_cast<std::size_t>(targets[i]->DataSize);
    }
    copies.push_back(c);
  }
  return copies;
}

// Writes the source record's value of each stored copy into the record being inserted, as
// WriteOwnTypeValue writes the value read from that field.
void WriteStoredCopies(const std::vector<TKRBStoredCopy>& copies, const std::uint8_t* source, char* record) {
  auto* buffer = reinterpret_cast<std::uint8_t*>(record);
  for (const TKRBStoredCopy& c : copies) {
    std::uint8_t& target_nulls = buffer[c.TargetNullByte];
    if ((source[c.SourceNullByte] & c.SourceNullMask) != 0) {
      target_nulls = static_cast<std::uint8_t>(target_nulls | c.TargetNullMask);
      continue;
    }
    const std::uint8_t* from = source + c.From;
    std::uint8_t* at = buffer + c.At;
    // The common sizes are copied as fixed ones: a copy of variable size is a library call per
    // value of every row.
    if (c.Text)
      WriteTextInto(reinterpret_cast<const char*>(from), c.Limit, c.Bytes, at);
    else if (c.Bytes == 4)
      std::memcpy(at, from, 4);
    else if (c.Bytes == 8)
      std::memcpy(at, from, 8);
    else
      std::memcpy(at, from, c.Bytes);
    target_nulls = static_cast<std::uint8_t>(target_nulls & ~c.TargetNullMask);
  }
}

bool IsBlobLikeField(db::TFieldType type) {
  return type == db::ftBlob || type == db::ftGraphic || type == db::ftMemo || type == db::ftFmtMemo ||
         type == db::ftWideMemo;
}

// The table of an INSERT, UPDATE or DELETE that a prepared query runs again, kept with the
// statement from its second run on (opening a table component costs more than changing a row).
// Like every table a prepared statement keeps, it never stands in the way of another
// connection's change of structure or index between runs (prepared_statement.h):
//
// - A memory table stays open, its engine cursor under the table's idle mark, marked idle at the
//   end of each run: a change of the table's structure in this process closes it
//   (TKRBLocalCursor::YieldToStructureChange), and
//   the next run, finding it closed, closes the component and opens it as new. No other process
//   reaches the table.
// - A table of a database file is closed at the end of each run: open, its cursor would hold a
//   lock that another process's change of structure or index waits for in vain. In a transaction
//   it stays open until the transaction ends (the transaction holds the table until then
//   anyway), so that a run of many rows in one transaction opens it once.
//
// A change of structure also makes the whole prepared text stale (the structure version), so its
// statements are parsed again and this table goes with them.
class TKRBKeptTable final : public TKRBSQLStatementRunState, private TKRBLocalSession::TransactionEndListener {
 public:
  TKRBKeptTable() = default;
  ~TKRBKeptTable() override {
    // An idle cursor is taken back first: a change of structure may be closing it right now.
    if (idle_) idle_mark_.Resume();
    if (listened_ != nullptr) listened_->StopListening(*this);
  }
  TKRBKeptTable(const TKRBKeptTable&) = delete;
  TKRBKeptTable& operator=(const TKRBKeptTable&) = delete;

 private:
  // The idle mark of the memory table's engine cursor between runs (idle_mark.h); declared
  // before the table, it outlives the cursor.
  TKRBIdleMark idle_mark_;

 public:
  // Set when the table opens: whether it is a table of a database file.
  bool ClosesAfterRun = false;
  // After a run, however it ended: marks a memory table's cursor idle, closes a table of a
  // database file or leaves it to the end of the running transaction.
  void CloseAfterRun() {
    if (!Table.Active() || idle_) return;
    if (!ClosesAfterRun) {
      EngineCursor().SetIdleMark(&idle_mark_);
      idle_mark_.Idle();
      idle_ = true;
      return;
    }
    TKRBDatabase* database = Table.Database();
    TKRBLocalSession* session = database != nullptr ? database->SessionObject() : nullptr;
    if (session != nullptr && session->InTransaction()) {
      if (listened_ == nullptr) {
        session->ListenForTransactionEnd(*this);
        listened_ = session;
      }
      return;
    }
    Close();
  }
  // Before a run: takes a memory table's idle cursor back; one that a change of structure closed
  // meanwhile closes the component (its record buffers were made for the old structure), and
  // the run opens it as new.
  void ReopenForRun() {
    if (!idle_) return;
    idle_ = false;
    if (!idle_mark_.Resume()) Close();
  }
  TKRBTable Table;
  // For a kept INSERT ... VALUES: the engine field under each value's column (nullptr where a
  // value of the field's own type cannot go straight into the record), found once the table
  // component has posted a row of this opening of the table (InsertFields: looked for); empty
  // before.
  std::vector<const TKRBFieldDef*> InsertTargets;
  std::vector<TKRBTextRoom> InsertRooms;  // the fields' text sizes, asked once (RoomOf)
  std::vector<db::TField*> InsertFields;
  std::vector<const TKRBVariant*> InsertValues;  // the values of the run, reused

 private:
  TKRBLocalCursor& EngineCursor() { return static_cast<TKRBLocalCursor&>(*Table.Cursor()); }
  // A table that fails to close is closed with its database; the run's own outcome stands.
  void Close() {
    IgnoreCleanupFailure([this] { Table.Close(); });
  }
  void TransactionEnded() noexcept override {
    listened_ = nullptr;
    Close();
  }
  // A memory table's engine cursor marked idle between runs.
  bool idle_ = false;
  // The session whose transaction end closes the table, while it is listened to.
  TKRBLocalSession* listened_ = nullptr;
};

}  // namespace

namespace {

// The statement's table, open: on a first run a table of the run's own (`own`), on a run again
// the one kept in `state`.
[[gnu::hot]] TKRBTable& OpenTable(TKRBSQLCommand& s,
                                  std::unique_ptr<TKRBSQLStatementRunState>& state,
                                  std::unique_ptr<TKRBTable>& own) {
  TKRBTable* t = nullptr;
  if (s.Reexecuting) {
    // The class is final: its type is compared, not searched for as a cast would.
    TKRBSQLStatementRunState* held = state.get();
    auto* kept = held != nullptr && typeid(*held) == typeid(TKRBKeptTable) ? static_cast<TKRBKeptTable*>(held) : nullptr;
    if (kept == nullptr) {
      state = std::make_unique<TKRBKeptTable>();
      kept = static_cast<TKRBKeptTable*>(state.get());
      SetupTable(s, kept->Table);
    }
    kept->ReopenForRun();
    t = &kept->Table;
    // What was found for the table as it was open last time is found again.
    if (!t->Active()) {
      kept->InsertFields.clear();
      kept->InsertTargets.clear();
      kept->InsertRooms.clear();
    }
  } else {
    own = std::make_unique<TKRBTable>();
    t = own.get();
    SetupTable(s, *t);
  }
  if (!t->Active()) {
    t->Open();
    if (s.Reexecuting) {
      TKRBCursor* cursor = t->Cursor();
      static_cast<TKRBKeptTable*>(state.get())->ClosesAfterRun = cursor == nullptr || !cursor->IsInMemoryTable();
    }
  }
  return *t;
}

// At the end of a run again, however it ends: the kept table's CloseAfterRun.
class TKRBCloseAfterRun {
 public:
  TKRBCloseAfterRun(TKRBSQLCommand& s, const std::unique_ptr<TKRBSQLStatementRunState>& state)
      : kept_(s.Reexecuting ? static_cast<TKRBKeptTable*>(state.get()) : nullptr) {}
  ~TKRBCloseAfterRun() {
    if (kept_ != nullptr) kept_->CloseAfterRun();
  }
  TKRBCloseAfterRun(const TKRBCloseAfterRun&) = delete;
  TKRBCloseAfterRun& operator=(const TKRBCloseAfterRun&) = delete;

 private:
  TKRBKeptTable* kept_;
};

// Opens the statement's table with its WHERE condition as the cursor's filter.
TKRBTable& OpenSelection(TKRBSQLCommand& s, TKRBSQLExpression* condition,
                         std::unique_ptr<TKRBSQLStatementRunState>& state, std::unique_ptr<TKRBTable>& own) {
  TKRBTable& t = OpenTable(s, state, own);
  if (condition != nullptr) {
    condition->ResetForExecution();
    condition->BindToCursor(t.Cursor());
    condition->RunSubQueriesAhead();
    t.SetFilterExpression(new TKRBLentExpression(*condition));
    t.First();
  } else if (t.Cursor()->MasterExpression != nullptr) {
    t.SetFilterExpression(nullptr);
  }
  return t;
}

// Holds the intent-read-write lock of a table's cursor for a scope: Release gives it back at the
// end of the work (a failure raises `unlock_code`), the scope's end when an error left it.
class TKRBIntentLock {
 public:
  TKRBIntentLock(TKRBCursor* cursor, std::int32_t lock_code, std::int32_t unlock_code)
      : cursor_(cursor), unlock_code_(unlock_code) {
    cursor_->LockIntentReadWrite(lock_code);
  }
  ~TKRBIntentLock() {
    if (cursor_ == nullptr) return;
    // A scope left by an error: that error is the one to report. A lock that cannot be given back
    // stays the session's until its locks are removed (session end or database close).
    IgnoreCleanupFailure([this] { cursor_->UnlockIntentReadWrite(unlock_code_); });
  }
  void Release() {
    TKRBCursor* cursor = std::exchange(cursor_, nullptr);
    cursor->UnlockIntentReadWrite(unlock_code_);
  }
  TKRBIntentLock(const TKRBIntentLock&) = delete;
  TKRBIntentLock& operator=(const TKRBIntentLock&) = delete;

 private:
  TKRBCursor* cursor_;
  std::int32_t unlock_code_;
};

// While a statement changes the rows it noted by their record IDs, the cursor reads each of them
// by its ID as a cursor without a condition would, and keeps no record set that each change would
// have to bring up to date (the condition is checked again for every changed row otherwise). The
// condition comes back at the end of the scope, and its record set is made again on the next
// read. A cursor with a range or a record-filter event keeps its restriction throughout, and so
// does one whose reads record events may see (`applies` false).
class TKRBReadByRecordID {
 public:
  // True when a scope made with `applies` reads by record ID and sets the record set aside.
  static bool Reads(const TKRBCursor& cursor, bool applies) {
    return applies && !cursor.HasRange() && !cursor.FilterCallback;
  }
  TKRBReadByRecordID(TKRBCursor& cursor, bool applies) : cursor_(cursor) {
    if (!Reads(cursor, applies)) return;
    filter_ = std::exchange(cursor.FilterExpression, nullptr);
    master_ = std::exchange(cursor.MasterExpression, nullptr);
    cursor.ResetRecordBitmap();
  }
  ~TKRBReadByRecordID() {
    if (filter_ == nullptr && master_ == nullptr) return;
    cursor_.FilterExpression = filter_;
    cursor_.MasterExpression = master_;
    cursor_.ResetRecordBitmap();
  }
  TKRBReadByRecordID(const TKRBReadByRecordID&) = delete;
  TKRBReadByRecordID& operator=(const TKRBReadByRecordID&) = delete;

 private:
  TKRBCursor& cursor_;
  TKRBExpression* filter_ = nullptr;
  TKRBExpression* master_ = nullptr;
};

// Helpers of INSERT and UPDATE, below the runs.
void CopyRows(TKRBAODataSet& source, TKRBTable& t, const std::vector<std::string>& column_names);
bool WatchesInserts(TKRBTable& t);
TKRBVariant* InsertValue(TKRBSQLInsert& s, std::size_t i, const db::TField& field);
void FindInsertTargets(TKRBSQLInsert& s, TKRBTable& t, TKRBKeptTable& kept);
bool InsertThroughCursor(TKRBSQLInsert& s, TKRBTable& t, TKRBKeptTable& kept, bool& evaluated);
bool HasOwnTypes(const std::vector<const TKRBVariant*>& values, const std::vector<const TKRBFieldDef*>& targets);
template <typename Write>
void PostThroughCursor(TKRBTable& t, TKRBCursor& cursor, const Write& write_values);
bool InsertThroughSessionCursor(TKRBSQLInsert& s);
void UpdateRowByRow(TKRBSQLUpdate& s, TKRBTable& t);
bool ReadsTableData(const TKRBExprNode& node);
std::unique_ptr<TKRBRecordIDArray> SelectedRecordIDs(TKRBCursor& c, int count, bool take);
void GoToRecord(TKRBTable& t, const TKRBRecordID& id);

[[gnu::hot]] void RunInsert(TKRBSQLInsert& s) {
  if (!s.Reexecuting && s.SourceQuery == nullptr && InsertThroughSessionCursor(s)) return;
  std::unique_ptr<TKRBTable> own;
  TKRBTable& t = OpenTable(s, s.RunState, own);
  TKRBCloseAfterRun close_after_run(s, s.RunState);
  TKRBStatementTransaction transaction(t.Database());
  if (s.SourceQuery != nullptr) {
    bool read_only = true;
    s.SourceQuery->Reexecuting = s.Reexecuting;
    // The rows are read once, in order: a selection that needs no copy of its own (no sort, no
    // DISTINCT, no TOP) is read straight from its table. A source that is the target itself
    // is taken whole first (CopyRows).
    s.SourceQuery->Execute(true, read_only, true);
    TKRBAODataSet* source = s.SourceQuery->GetResultDataSet();
    const std::int64_t before = t.RecordCount();
    if (source != nullptr) CopyRows(*source, t, s.ColumnNames);
    s.RowsAffected = static_cast<std::int32_t>(t.RecordCount() - before);
  } else {
    if (s.ColumnNames.empty() && static_cast<int>(s.Values.size()) > t.FieldCount())
      RaiseEngineError("INSERT names %d columns but gives %d values",
                       {t.FieldCount(), static_cast<int>(s.Values.size())}, 30442);
    for (auto& value : s.Values) value->ResetForExecution();
    auto* kept = s.Reexecuting ? static_cast<TKRBKeptTable*>(s.RunState.get()) : nullptr;
    bool evaluated = false;  // the run's values are in kept->InsertValues
    if (kept == nullptr || !InsertThroughCursor(s, t, *kept, evaluated)) {
      t.Append();
      try {
        for (std::size_t i = 0; i < s.Values.size(); ++i) {
          db::TField& field =
              s.ColumnNames.empty() ? t.Fields()[static_cast<int>(i)] : t.FieldByName(s.ColumnNames[i]);
          AssignVariantToField(evaluated ? kept->InsertValues[i] : InsertValue(s, i, field), field);
        }
        t.Post();
      } catch (...) {
        t.Cancel();
        throw;
      }
      if (kept != nullptr && kept->InsertFields.empty()) FindInsertTargets(s, t, *kept);
    }
    s.RowsAffected = 1;
  }
  transaction.Commit();
}

void RunUpdate(TKRBSQLUpdate& s) {
  std::unique_ptr<TKRBTable> own;
  TKRBTable& t = OpenSelection(s, s.Condition.get(), s.RunState, own);
  TKRBCloseAfterRun close_after_run(s, s.RunState);
  for (auto& value : s.Values) {
    value->ResetForExecution();
    value->BindToCursor(t.Cursor());
  }
  TKRBDatabase* database = t.Database();
  // One call over all rows when nothing needs to see them one by one.
  bool bulk = database == nullptr || (!database->BeforeUpdateRecord && !database->AfterUpdateRecord);
  // The fields found here serve the bulk update's range check too (a statement of many more
  // fields has them found again).
  constexpr std::size_t kFound = 16;
  const db::TField* found[kFound];
  for (std::size_t i = 0; i < s.FieldNames.size(); ++i) {
    db::TField* field = t.FindField(s.FieldNames[i]);
    if (field == nullptr)
      RaiseEngineError("Cannot find field %s in table %s", {s.FieldNames[i], t.TableName()}, 11590);
    if (i < kFound) found[i] = field;
    if (!s.Values[i]->IsConstant() || (IsBlobLikeField(field->DataType()) && !s.Values[i]->IsNullConstant()))
      bulk = false;
  }
  TKRBStatementTransaction transaction(database);
  {
    TKRBIntentLock lock(t.Cursor(), 10677, 10678);
    if (bulk) {
      std::vector<TKRBVariant*> values;
      for (auto& value : s.Values) values.push_back(value->Evaluate(true));
      s.RowsAffected = t.RecordCount();
      if (s.RowsAffected > 0)
        t.UpdateAllRecords(s.FieldNames, values, s.FieldNames.size() <= kFound ? found : nullptr);
    } else {
      UpdateRowByRow(s, t);
    }
    lock.Release();
  }
  transaction.Commit();
}

void RunDelete(TKRBSQLDelete& s) {
  std::unique_ptr<TKRBTable> own;
  TKRBTable& t = OpenSelection(s, s.Condition.get(), s.RunState, own);
  TKRBCloseAfterRun close_after_run(s, s.RunState);
  TKRBDatabase* database = t.Database();
  TKRBStatementTransaction transaction(database);
  if (database != nullptr && (database->BeforeDeleteRecord || database->AfterDeleteRecord)) {
    TKRBIntentLock lock(t.Cursor(), 10679, 10680);
    t.First();
    while (!t.IsEmpty()) {
      t.Delete();
      ++s.RowsAffected;
    }
    lock.Release();
  } else {
    s.RowsAffected = t.RecordCount();
    // Nobody reads the table's rows after the statement: a run again starts with First.
    if (s.RowsAffected > 0) t.DeleteAllRecords(false);
  }
  transaction.Commit();
}

// INSERT ... SELECT: every row of the source into the table; the first row that cannot be
// written ends the copy with 11350. Without a column list the columns are matched by name;
// with one, the i-th column of the source goes into the i-th named column, and the two lists
// must be as long as each other.
void CopyRows(TKRBAODataSet& source, TKRBTable& t, const std::vector<std::string>& column_names) {
  std::vector<std::pair<std::int32_t, db::TField*>> pairs;
  if (column_names.empty()) {
    // Without a column list each selected column goes to the field of its name; a column
    // without one refuses the statement before any row is written.
    for (std::int32_t i = 0; i < source.FieldCount(); ++i) {
      db::TField* field = t.FindField(source.FieldDef(i).Name);
      if (field == nullptr)
        RaiseEngineError("Error - INSERT from SELECT failed, table name = %s, error log: %s",
                         {t.TableName(), "Field '" + source.FieldDef(i).Name + "' not found"}, 11350);
      pairs.emplace_back(i, field);
    }
  } else {
    if (static_cast<std::size_t>(source.FieldCount()) != column_names.size())
      RaiseEngineError("INSERT names %d columns but gives %d values",
                       {static_cast<int>(column_names.size()), static_cast<int>(source.FieldCount())}, 30442);
    for (std::int32_t i = 0; i < source.FieldCount(); ++i)
      pairs.emplace_back(i, &t.FieldByName(column_names[static_cast<std::size_t>(i)]));
  }
  // A source read live from the target table would see the rows being added: its rows are
  // taken first.
  const bool reads_target = !source.IsTemporary() && UpperName(source.TableName()) == UpperName(t.TableName());
  std::vector<std::vector<std::unique_ptr<TKRBVariant>>> taken;
  if (reads_target) {
    for (source.First(); !source.Eof(); source.Next()) {
      auto& row = taken.emplace_back();
      for (const auto& pair : pairs) {
        row.push_back(std::make_unique<TKRBVariant>());
        source.GetFieldValue(*row.back(), pair.first);
      }
    }
  }
  // Values of a field's own type go straight into the record, unless record events want to
  // see the fields being set.
  TKRBDatabase* database = t.Database();
  const bool direct = database == nullptr || (!database->BeforeInsertRecord && !database->AfterInsertRecord);
  std::vector<const TKRBFieldDef*> targets;
  for (const auto& pair : pairs) targets.push_back(direct ? OwnTypeTarget(t, *pair.second) : nullptr);
  // When every column has such a target, a row whose values all have their field's own type
  // is written through the table's engine cursor, which the table component would do too,
  // without the component's per-row buffers, states and notifications (nobody watches this
  // statement's own table). The first row goes through the component: its checks that the
  // table can take rows come first.
  TKRBCursor* cursor = t.Cursor();
  auto* table_source = dynamic_cast<TKRBSQLTableDataSet*>(&source);
  const bool all_targets = direct && cursor != nullptr && !targets.empty() &&
                           std::find(targets.begin(), targets.end(), nullptr) == targets.end();
  bool component_posted = false;
  // A source read straight from a table whose fields store what the targets store: the values
  // go from its record into the new one without being read into values.
  std::vector<TKRBStoredCopy> stored;
  const TKRBCursor* source_cursor = nullptr;
  if (all_targets && !reads_target) {
    if (table_source != nullptr) source_cursor = table_source->Cursor();
    if (source_cursor != nullptr) {
      std::vector<std::int32_t> source_fields;
      std::vector<db::TField*> fields;
      for (const auto& pair : pairs) {
        source_fields.push_back(pair.first);
        fields.push_back(pair.second);
      }
      stored = StoredCopies(*source_cursor, source_fields, targets, fields);
    }
  }
  // One value per column: each keeps its buffer from row to row.
  std::vector<TKRBVariant> read(pairs.size());
  std::vector<const TKRBVariant*> values_of_row(pairs.size());
  std::int64_t row = 1;
  const auto refuse_row = [&](const std::string& message) {
    RaiseEngineError("Error - INSERT from SELECT failed, table name = %s, error log: %s",
                     {t.TableName(), "Record #" + std::to_string(row) + " was not imported due to error: " + message},
                     11350);
  };
  // A row written through the cursor from the source's stored record.
  const auto post_stored = [&](const std::uint8_t* source_record) {
    try {
      PostThroughCursor(t, *cursor, [&](char* record) { WriteStoredCopies(stored, source_record, record); });
    } catch (...) {
      const std::string message = CurrentMessage();
      cursor->CancelEdit(true);
      refuse_row(message);
    }
    ++row;
  };
  auto copy_row = [&](const std::vector<std::unique_ptr<TKRBVariant>>* values) {
    const auto* source_record =
        source_cursor != nullptr ? static_cast<const std::uint8_t*>(source_cursor->CurrentBuffer) : nullptr;
    if (component_posted && !stored.empty() && source_record != nullptr) {
      post_stored(source_record);
      return;
    }
    bool through_cursor = false;
    try {
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (values == nullptr) source.GetFieldValue(read[i], pairs[i].first);
        values_of_row[i] = values != nullptr ? (*values)[i].get() : &read[i];
      }
      through_cursor = all_targets && component_posted && HasOwnTypes(values_of_row, targets);
      if (through_cursor) {
        PostThroughCursor(t, *cursor, [&](char* record) {
          for (std::size_t i = 0; i < pairs.size(); ++i)
            WriteOwnTypeValue(*values_of_row[i], *targets[i], *pairs[i].second, record);
        });
      } else {
        t.Append();
        char* record = t.GetActiveRecordBuffer();
        for (std::size_t i = 0; i < pairs.size(); ++i) {
          const TKRBVariant* v = values_of_row[i];
          if (v == nullptr || targets[i] == nullptr || record == nullptr ||
              !WriteOwnTypeValue(*v, *targets[i], *pairs[i].second, record))
            AssignVariantToField(v, *pairs[i].second);
        }
        t.Post();
        component_posted = true;
      }
    } catch (...) {
      const std::string message = CurrentMessage();
      if (through_cursor) cursor->CancelEdit(true);
      else t.Cancel();
      refuse_row(message);
    }
    ++row;
  };
  if (reads_target) {
    for (const auto& values : taken) copy_row(&values);
    return;
  }
  // The source is read through once, in order: a table may give several rows under one hold
  // of its lock. Record events of the target could change the source while it is read, so
  // with them each row is read when its turn comes.
  if (direct) source.ReadAhead();
  // Rows copied from stored records are taken a run at a time: the run's source records first,
  // then their posts under one hold of the target (TKRBMemoryPostRun). The target's hold
  // never waits for the source's lock: no source row is read within it.
  auto* target_cursor = dynamic_cast<TKRBLocalCursor*>(cursor);
  const auto* stored_source = dynamic_cast<const TKRBLocalCursor*>(source_cursor);
  const bool in_runs = target_cursor != nullptr && stored_source != nullptr && !stored.empty();
  // A whole table's rows to come: the target takes room for them at once.
  if (in_runs && !stored_source->IsRestricted()) target_cursor->ReserveRecords(source.RecordCount());
  constexpr int kRunRows = 32;
  std::vector<std::uint8_t> run_records;
  // The runs' key checks keep their cursors and lookups from the first run to the last.
  std::optional<TKRBKeyLinkCursors::Scope> key_links;
  if (in_runs) key_links.emplace(target_cursor->Session);
  source.First();
  while (!source.Eof()) {
    if (!in_runs || !component_posted) {
      copy_row(nullptr);
      source.Next();
      continue;
    }
    // The rows the source read ahead are posted where they lie.
    std::int32_t ahead = 0;
    std::size_t stride = 0;
    if (const std::uint8_t* rows = table_source->TakeRowsReadAhead(ahead, stride)) {
      {
        TKRBMemoryPostRun run(*target_cursor);
        for (std::int32_t i = 0; i < ahead; ++i) post_stored(rows + stride * static_cast<std::size_t>(i));
      }
      source.Next();
      continue;
    }
    const auto size = static_cast<std::size_t>(stored_source->RecordDataSize);
    run_records.resize(size * kRunRows);
    int count = 0;
    for (; count < kRunRows && !source.Eof(); source.Next())
      std::memcpy(&run_records[size * count++], stored_source->CurrentBuffer, size);
    TKRBMemoryPostRun run(*target_cursor);
    for (int i = 0; i < count; ++i) post_stored(&run_records[size * static_cast<std::size_t>(i)]);
  }
}

// Whether record events want to see the fields of the table's new rows being set.
bool WatchesInserts(TKRBTable& t) {
  const TKRBDatabase* database = t.Database();
  return database != nullptr && (database->BeforeInsertRecord || database->AfterInsertRecord);
}

// The value of column `i` of an INSERT ... VALUES; a missing one raises.
[[gnu::hot]] TKRBVariant* InsertValue(TKRBSQLInsert& s, std::size_t i, const db::TField& field) {
  TKRBVariant* value = s.Values[i]->Evaluate(true);
  if (value == nullptr)
    RaiseEngineError("Parameter Value undefined (FieldName='%s', Type='%s')",
                     {field.FieldName(), std::string(db::FieldTypeName(field.DataType()))}, 30356);
  return value;
}

// After the first row of a kept INSERT ... VALUES went through the table component (its
// checks that the table can take rows come first), the columns' engine fields, as INSERT ...
// SELECT finds them; none when record events want to see the fields being set.
void FindInsertTargets(TKRBSQLInsert& s, TKRBTable& t, TKRBKeptTable& kept) {
  if (t.Cursor() == nullptr || WatchesInserts(t)) return;
  kept.InsertFields.clear();
  for (std::size_t i = 0; i < s.Values.size(); ++i)
    kept.InsertFields.push_back(s.ColumnNames.empty() ? &t.Fields()[static_cast<int>(i)]
                                                      : &t.FieldByName(s.ColumnNames[i]));
  std::vector<const TKRBFieldDef*> targets;
  for (db::TField* field : kept.InsertFields) targets.push_back(OwnTypeTarget(t, *field));
  if (targets.empty() || std::find(targets.begin(), targets.end(), nullptr) != targets.end()) return;
  kept.InsertTargets = std::move(targets);
  kept.InsertRooms.clear();
  for (db::TField* field : kept.InsertFields) kept.InsertRooms.push_back(RoomOf(*field));
  kept.InsertValues.assign(s.Values.size(), nullptr);
}

// A row of a kept INSERT ... VALUES whose values all have their field's own type goes through
// the table's engine cursor as INSERT ... SELECT's rows do (nobody watches the statement's own
// table); false, with nothing written, for any other row, which the table component posts
// (`evaluated`: with the values already taken into kept.InsertValues, each evaluated once).
bool InsertThroughCursor(TKRBSQLInsert& s, TKRBTable& t, TKRBKeptTable& kept, bool& evaluated) {
  if (kept.InsertTargets.empty() || t.Cursor() == nullptr || WatchesInserts(t)) return false;
  for (std::size_t i = 0; i < s.Values.size(); ++i)
    kept.InsertValues[i] = InsertValue(s, i, *kept.InsertFields[i]);
  evaluated = true;
  if (!HasOwnTypes(kept.InsertValues, kept.InsertTargets)) return false;
  TKRBCursor& cursor = *t.Cursor();
  try {
    PostThroughCursor(t, cursor, [&](char* record) {
      for (std::size_t i = 0; i < s.Values.size(); ++i)
        WriteOwnTypeValue(*kept.InsertValues[i], *kept.InsertTargets[i], kept.InsertRooms[i], record);
    });
  } catch (...) {
    cursor.CancelEdit(true);
    throw;
  }
  return true;
}

// An INSERT ... VALUES of constants that runs as a statement of its own (not prepared) into a
// table of a memory database writes its row through an engine cursor that the session keeps
// closed between statements (its result table pool, as a SELECT keeps the cursors it read),
// without the table component's opening, fields and closing: these cost more than the row.
// The cursor reads the table's definitions anew at each opening, so a change of structure or
// index between two statements, in this session or another, is seen as a new table component
// would see it. A statement this way does not suit (record events, a read-only database or
// table, a column that is not there, a value of another type than its field's) goes the table
// component's way, which also reports its errors; the constants are evaluated again there.
// The cursor and its table component, as SetupTable makes them.
class TKRBSessionInsertCursor {
 public:
  TKRBSessionInsertCursor() = default;
  ~TKRBSessionInsertCursor() {
    if (Table == nullptr) return;
    // Closed, the cursor holds nothing: it goes back to the session after a row it wrote, and
    // goes away after anything else.
    bool closed = Cursor == nullptr;
    if (Cursor != nullptr) IgnoreCleanupFailure([&] {
        Cursor->CloseTable();
        Cursor->FieldsRead.clear();
        closed = true;
      });
    if (connected_) IgnoreCleanupFailure([&] {
        Table->SetConnectionFlag(cfPrepare, false);
        connected_ = false;
      });
    if (Keep && closed && !connected_ && Pool != nullptr) {
      Table->EventSender = Table.get();
      Pool->KeepCursor(std::move(Key), std::move(Table), std::move(Cursor));
    }
  }
  TKRBSessionInsertCursor(const TKRBSessionInsertCursor&) = delete;
  TKRBSessionInsertCursor& operator=(const TKRBSessionInsertCursor&) = delete;

  // Opens the statement's table, through a cursor from the session's pool or a new one; false when it
  // is not a memory database's table or cannot be opened (the table component's way then opens
  // it and reports why not).
  bool Open(TKRBSQLInsert& s, TKRBSession& session) {
    Pool = session.ResultTables();
    if (Pool == nullptr) return false;
    // Everything SetupTable makes the table component from, apart from the sender of record
    // events (this way is never taken with record events).
    const std::string query_session = s.Query->SessionName();
    const std::string query_database = s.Query->DatabaseName();
    Key.reserve(12 + s.DatabaseName.size() + s.TableName.size() + query_session.size() + query_database.size());
    Key.append("INSERT\n").append(s.InMemory ? "M\n" : "D\n").append(s.DatabaseName).append(1, '\n');
    Key.append(s.TableName).append(1, '\n').append(query_session).append(1, '\n').append(query_database);
    try {
      if (Pool->TakeCursor(Key, Table, Cursor)) {
        Connect();
        TKRBDatabase* database = MemoryDatabase();
        if (database == nullptr) return false;
        // The database may have been closed and opened again since: the cursor takes its session
        // object now, and the table is read-only as a new table component would be.
        Cursor->Session = database->SessionObject();
        Table->SetReadOnly(false);
        Table->ReopenEngineCursorKeepingDefinitions(*Cursor);
      } else {
        Table = std::make_unique<TKRBTable>();
        SetupTable(s, *Table);
        Connect();
        if (MemoryDatabase() == nullptr) return false;
        Cursor = Table->OpenEngineCursor();
      }
    } catch (...) {
      return false;
    }
    return Cursor->IsInMemoryTable() && !Cursor->IsTemporaryTable();
  }

  std::shared_ptr<TKRBResultTablePool> Pool;
  std::string Key;
  std::unique_ptr<TKRBTable> Table;
  std::unique_ptr<TKRBLocalCursor> Cursor;  // goes before the table component
  bool Keep = false;  // a row was written: the cursor goes back to the session

 private:
  void Connect() {
    Table->SetConnectionFlag(cfPrepare, true);
    connected_ = true;
  }
  // The table's database when it is a memory database and open, else null.
  TKRBDatabase* MemoryDatabase() {
    TKRBDatabase* database = Table->Database();
    if (database == nullptr || database->SessionObject() == nullptr) return nullptr;
    return dynamic_cast<TKRBMemoryDatabaseData*>(database->SessionObject()->DatabaseData) != nullptr ? database
                                                                                                   : nullptr;
  }

  bool connected_ = false;
};

// The engine field of the table's visible column `visible` when a value of its own type goes
// straight into the record as OwnTypeTarget finds it for the table component's field; null
// otherwise.
const TKRBFieldDef* OwnTypeColumn(const TKRBCursor& c, std::int32_t visible, TKRBTextRoom& room) {
  const TKRBFieldDef* f = c.FieldDefs.GetFieldDef(c.VisibleFieldDefs.GetFieldDef(visible)->TableFieldNo);
  // The dataset field the table component makes of the column (TKRBDataSet::ReadDefsFromCursor).
  const auto type = static_cast<db::TFieldType>(AdvancedToFieldType(f->AdvancedType));
  const bool same = (f->BaseType == bftSmallInt && type == db::ftSmallint) ||
                    (f->BaseType == bftInteger && type == db::ftInteger) ||
                    (f->BaseType == bftInt64 && type == db::ftLargeint) ||
                    (f->BaseType == bftString && type == db::ftString);
  if (!same) return nullptr;
  // A string field's length is the column's size, its value one byte more.
  if (f->BaseType == bftString) room = {f->Size, f->Size + 1};
  return f;
}

bool InsertThroughSessionCursor(TKRBSQLInsert& s) {
  if (s.Values.empty()) return false;
  for (const auto& value : s.Values)
    if (!value->IsConstant()) return false;
  // A table of the query's own database file is known as one without a table component of its
  // own being connected.
  if (const TKRBDataSet* query = QueryComponentOf(s);
      !s.InMemory && query != nullptr && query->Database() != nullptr && query->Database()->SessionObject() != nullptr &&
      (s.DatabaseName.empty() || db::SameName(s.DatabaseName, query->Database()->DatabaseName())) &&
      dynamic_cast<TKRBMemoryDatabaseData*>(query->Database()->SessionObject()->DatabaseData) == nullptr)
    return false;
  TKRBSession* session = Sessions().FindSession(s.Query->SessionName());
  if (session == nullptr) return false;
  TKRBSessionInsertCursor open;
  if (!open.Open(s, *session)) return false;
  TKRBTable& t = *open.Table;
  TKRBLocalCursor& c = *open.Cursor;
  TKRBDatabase* database = t.Database();
  if (database == nullptr || database->ReadOnly || database->BeforeInsertRecord || database->AfterInsertRecord ||
      t.ReadOnly() || c.ReadOnly)
    return false;
  // The columns as the table component's fields are found: by position, or the first of each name.
  const std::int32_t visible = c.VisibleFieldDefs.GetCount();
  const std::size_t n = s.Values.size();
  if (s.ColumnNames.empty() && n > static_cast<std::size_t>(visible)) return false;
  std::vector<const TKRBFieldDef*> targets(n);
  std::vector<TKRBTextRoom> rooms(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::int32_t column = static_cast<std::int32_t>(i);
    if (!s.ColumnNames.empty()) {
      column = -1;
      for (std::int32_t j = 0; j < visible && column < 0; ++j)
        if (db::SameName(c.VisibleFieldDefs.GetFieldDef(j)->Name(), s.ColumnNames[i])) column = j;
      if (column < 0) return false;
    }
    targets[i] = OwnTypeColumn(c, column, rooms[i]);
    if (targets[i] == nullptr) return false;
  }
  TKRBStatementTransaction transaction(database);
  std::vector<const TKRBVariant*> values(n);
  for (std::size_t i = 0; i < n; ++i) {
    s.Values[i]->ResetForExecution();
    values[i] = s.Values[i]->Evaluate(true);
  }
  if (!HasOwnTypes(values, targets)) return false;
  try {
    PostThroughCursor(t, c, [&](char* record) {
      for (std::size_t i = 0; i < n; ++i) WriteOwnTypeValue(*values[i], *targets[i], rooms[i], record);
    });
  } catch (...) {
    c.CancelEdit(true);
    throw;
  }
  transaction.Commit();
  s.RowsAffected = 1;
  open.Keep = true;
  return true;
}

// Whether every value is a null or of its target field's own type (WriteOwnTypeValue takes it).
[[gnu::hot]] bool HasOwnTypes(const std::vector<const TKRBVariant*>& values,
                              const std::vector<const TKRBFieldDef*>& targets) {
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] == nullptr || (!values[i]->IsNull() && values[i]->DataType() != targets[i]->BaseType)) return false;
  return true;
}

// One new row through the engine cursor as the table component posts it: a new record with
// the table's defaults, the values written, the post's failure raised with the component's
// message.
template <typename Write>
void PostThroughCursor(TKRBTable& t, TKRBCursor& cursor, const Write& write_values) {
  cursor.InitRecord(cursor.CurrentBuffer, true);
  write_values(static_cast<char*>(cursor.CurrentBuffer));
  cursor.Status = 0;
  try {
    cursor.PostRecord(true);
  } catch (const rtl::Exception& e) {
    db::DatabaseError("Error inserting record: " + e.Message(), t.Name());
  }
  if (cursor.Status != 0) db::DatabaseError(cursor.LastError, t.Name());
}

// Each selected row changes exactly once, also when the change moves it within the index the
// rows are read by: the rows are first noted by their record IDs, then changed one by one.
// Without record events a row is read, changed and posted through the cursor alone, in the
// cursor's own buffer; a row with a value that needs its field's setter (a value of another
// type: the field converts it and checks its range), and every row when record events want
// to see the fields, goes through the table's Edit and Post.
void UpdateRowByRow(TKRBSQLUpdate& s, TKRBTable& t) {
  TKRBCursor& c = *t.Cursor();
  // Without record events the record set is set aside below: its IDs are taken, not copied.
  TKRBDatabase* database = t.Database();
  const bool direct = database == nullptr || (!database->BeforeUpdateRecord && !database->AfterUpdateRecord);
  const std::unique_ptr<TKRBRecordIDArray> ids =
      SelectedRecordIDs(c, t.RecordCount(), TKRBReadByRecordID::Reads(c, direct));
  // A value's result that points into the row (a field's bytes) is copied before any field is
  // written; any other result is the expression's own and stays as it is until the expression
  // is evaluated again (at the next row).
  std::vector<std::unique_ptr<TKRBVariant>> copies(s.Values.size());
  for (auto& v : copies) v = std::make_unique<TKRBVariant>();
  std::vector<const TKRBVariant*> values(s.Values.size());
  std::vector<db::TField*> fields;
  for (const std::string& name : s.FieldNames) fields.push_back(&t.FieldByName(name));
  // Values of a field's own type go straight into the record, unless record events want to
  // see the fields being set.
  std::vector<const TKRBFieldDef*> targets;
  for (db::TField* field : fields) targets.push_back(direct ? OwnTypeTarget(t, *field) : nullptr);
  TKRBReadByRecordID read_by_id(c, direct);
  // Rows read and changed through the cursor alone go in runs under one hold of a memory
  // table's data lock (TKRBMemoryPostRun) instead of one for each read and post. The values are
  // computed within it: their sub-queries, which open tables, run first, and a value that reads
  // another table's data for every row (LASTAUTOINC) keeps the rows out of runs, as that table's
  // lock taken under this one could meet another thread taking the two the other way round.
  auto* local = direct ? dynamic_cast<TKRBLocalCursor*>(&c) : nullptr;
  for (const auto& value : s.Values)
    if (value->Root != nullptr && ReadsTableData(*value->Root)) local = nullptr;
  if (local != nullptr)
    for (auto& value : s.Values) value->RunSubQueriesAhead();
  constexpr std::int32_t kRunRows = 64;
  // The runs' key checks and actions keep their cursors and lookups from the first run to the last.
  std::optional<TKRBKeyLinkCursors::Scope> key_links;
  if (local != nullptr) key_links.emplace(local->Session);
  std::optional<TKRBMemoryPostRun> run;
  std::int32_t run_rows = 0;
  for (std::int32_t n = 0; n < ids->Count(); ++n) {
    if (local != nullptr && (!run || run_rows == kRunRows)) {
      run.reset();
      run.emplace(*local);
      run_rows = 0;
    }
    ++run_rows;
    const TKRBRecordID id = (*ids)[n];
    c.RecordID = id;
    c.Bof = c.Eof = false;
    bool on_cursor = direct && c.GetRecord(grmCurrent) == grrRead;
    if (!on_cursor) {
      // The table component's way takes its locks itself.
      run.reset();
      GoToRecord(t, id);
    }
    // Every value is computed from the row as it was before the change.
    const void* row = on_cursor ? c.CurrentBuffer : t.GetActiveRecordBuffer();
    for (std::size_t i = 0; i < s.Values.size(); ++i) {
      s.Values[i]->SetRecordBuffer(row);
      TKRBVariant* v = s.Values[i]->Evaluate(true);
      if (v == nullptr) RaiseEngineError("Value is Null", 30359);
      if (v->External()) {
        copies[i]->Assign(*v, 1);
        v = copies[i].get();
      }
      values[i] = v;
      if (targets[i] == nullptr || !(values[i]->IsNull() || values[i]->DataType() == targets[i]->BaseType))
        on_cursor = false;
    }
    if (!on_cursor) run.reset();
    if (on_cursor) {
      t.BeginCursorEdit();
      try {
        auto* record = static_cast<char*>(c.CurrentBuffer);
        for (std::size_t i = 0; i < values.size(); ++i) WriteOwnTypeValue(*values[i], *targets[i], *fields[i], record);
        t.PostCursorEdit();
      } catch (...) {
        c.CancelEdit(false);
        throw;
      }
    } else {
      if (row == c.CurrentBuffer) GoToRecord(t, id);
      t.Edit();
      try {
        char* record = t.GetActiveRecordBuffer();
        for (std::size_t i = 0; i < values.size(); ++i)
          if (targets[i] == nullptr || record == nullptr ||
              !WriteOwnTypeValue(*values[i], *targets[i], *fields[i], record))
            AssignVariantToField(values[i], *fields[i]);
        t.Post();
      } catch (...) {
        t.Cancel();
        throw;
      }
    }
    ++s.RowsAffected;
  }
}

// Whether the tree's evaluation reads a table's data through its own reader (LASTAUTOINC).
bool ReadsTableData(const TKRBExprNode& node) {
  if (node.Kind == ekLastAutoInc) return true;
  for (const auto& child : node.Children)
    if (child != nullptr && ReadsTableData(*child)) return true;
  return false;
}

// The IDs of the rows the cursor shows, in its order: those of its record set when it has one
// (the rows are not read for them; taken from the set when `take`, which leaves it to be built
// again), otherwise read row by row.
std::unique_ptr<TKRBRecordIDArray> SelectedRecordIDs(TKRBCursor& c, int count, bool take) {
  auto* local = dynamic_cast<TKRBLocalCursor*>(&c);
  if (local != nullptr && local->IsRestricted() && local->Bitmap() != nullptr && local->Bitmap()->IsBuilt()) {
    if (take) return local->Bitmap()->TakeIDs();
    const TKRBRecordIDArray& set = local->Bitmap()->IDs();
    auto ids = std::make_unique<TKRBRecordIDArray>(0, 10, 100);
    ids->SetCount(set.Count());
    std::copy_n(set.Items(), set.Count(), ids->Items());
    return ids;
  }
  auto ids = std::make_unique<TKRBRecordIDArray>(0, 1024, std::max(1024, count));
  c.SetBOF();
  for (;;) {
    const std::int32_t result = c.GetRecord(grmNext);
    if (result == grrRead) ids->Append(c.RecordID);
    else if (result == grrBOF || result == grrEOF) break;
    else RaiseComponentError(TKRBComponentError::CannotRetrieveRecord);
  }
  return ids;
}

// The table's dataset on the record `id`.
void GoToRecord(TKRBTable& t, const TKRBRecordID& id) {
  db::TBookmark mark(static_cast<std::size_t>(std::max(t.BookmarkSize(), RecordIDSize)), 0);
  StoreRecordID(reinterpret_cast<std::uint8_t*>(mark.data()), id);
  t.GotoBookmark(mark);
}

}  // namespace

// INSERT, UPDATE and DELETE.
void RegisterDataChangeStatements() {
  InstallStatementRun(&RunInsert);
  InstallStatementRun(&RunUpdate);
  InstallStatementRun(&RunDelete);
}

}  // namespace krb
