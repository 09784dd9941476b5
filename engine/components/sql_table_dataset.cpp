#include "engine/components/sql_table_dataset.h"

#include <cstring>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/components/result_table_pool.h"
#include "engine/foundation/field_types.h"
#include "engine/sql/algebra_types.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/table_data.h"

namespace krb {

namespace {

TKRBAOColumnDef ColumnOf(const TKRBFieldDef& def) {
  TKRBAOColumnDef column;
  column.Name = def.Name();
  column.DataType = def.AdvancedType;
  column.Size = def.Size;
  column.BlobCompressionAlgorithm = def.BlobCompressionAlgorithm;
  column.BlobCompressionMode = def.BlobCompressionLevel;
  column.BlobBlockSize = def.BlobBlockSize;
  return column;
}

}  // namespace

// ---- the dataset's life ----

TKRBSQLTableDataSet::TKRBSQLTableDataSet(std::unique_ptr<TKRBTable> table) : table_(std::move(table)) {
  if (AsLocalCursor(table_->Cursor()) == nullptr) RaiseEngineError("Nil pointer occured", {}, 11300);
}

TKRBSQLTableDataSet::TKRBSQLTableDataSet(std::unique_ptr<TKRBTable> table, std::unique_ptr<TKRBLocalCursor> cursor)
    : table_(std::move(table)), cursor_(std::move(cursor)) {}

TKRBSQLTableDataSet::~TKRBSQLTableDataSet() {
  // An idle cursor is taken back first: a change of structure may be closing it right now. A
  // cursor that goes to the pool belongs to no statement's mark any more.
  if (idle_mark_ != nullptr) idle_mark_->Resume();
  if (cursor_ != nullptr) cursor_->SetIdleMark(nullptr);
  ClearKeyImages();
  ClearReadAhead();
  // A destructor raises nothing: a table that fails to close is closed with its database.
  const auto let_go = [this] {
    cursor_.reset();
    table_->SetConnectionFlag(cfPrepare, false);
  };
  if (closed_between_runs_) {
    parked_filter_.reset();
    IgnoreCleanupFailure(let_go);
    return;
  }
  if (cursor_ != nullptr) {
    if (!cursor_key_.empty()) {
      std::shared_ptr<TKRBResultTablePool> pool = pool_.lock();
      if (pool != nullptr && ParkCursor(*pool)) return;
    }
    IgnoreCleanupFailure(let_go);
    return;
  }
  IgnoreCleanupFailure([this] {
    // A result table goes back open (and emptied) for the next statement of the session.
    std::shared_ptr<TKRBResultTablePool> pool = pool_.lock();
    if (pool != nullptr && table_->Temporary() && table_->Active()) {
      pool->Keep(shape_, std::move(table_));
      return;
    }
    const bool temporary = table_->Temporary();
    table_->Close();
    if (temporary) table_->SetConnectionFlag(cfPrepare, false);
  });
}

bool TKRBSQLTableDataSet::ParkCursor(TKRBResultTablePool& pool) {
  TKRBLocalCursor& c = *cursor_;
  // Only a cursor as a fresh one would be after its opening: no projection (its visible fields
  // would come back with the definitions the cursor reuses), index order, range, callback or other dataset on
  // it (the filter and the fields read are its statement's and go with the closing).
  if (!projection_names_.empty() || c.KeepVisibleFields || c.KeepDefinitionsOnReopen || c.OpenForOneRead || c.Exclusive ||
      !c.IndexName.empty() || c.IndexID != -1 || c.HasRange() || c.FilterCallback ||
      (c.DataSet != nullptr && c.DataSet != table_.get()) || !c.IsInMemoryTable() || c.IsTemporaryTable())
    return false;
  bool closed = false;
  IgnoreCleanupFailure([&] {
    c.CloseTable();
    c.FieldsRead.clear();
    table_->SetConnectionFlag(cfPrepare, false);
    closed = true;
  });
  if (!closed) return false;
  pool.KeepCursor(std::move(cursor_key_), std::move(table_), std::move(cursor_));
  return true;
}

// ---- reading ----

TKRBCursor* TKRBSQLTableDataSet::Cursor() const {
  ready_row_store_ = nullptr;
  return cursor_ != nullptr ? cursor_.get() : table_->Cursor();
}
std::int32_t TKRBSQLTableDataSet::FieldCount() { return C().VisibleFieldDefs.GetCount(); }
TKRBAOColumnDef TKRBSQLTableDataSet::FieldDef(std::int32_t field_no) {
  return ColumnOf(*C().VisibleFieldDefs.GetFieldDef(field_no));
}
std::int32_t TKRBSQLTableDataSet::RecordFieldCount() { return C().FieldDefs.GetCount(); }
TKRBAOColumnDef TKRBSQLTableDataSet::RecordFieldDef(std::int32_t field_no) {
  return ColumnOf(*C().FieldDefs.GetFieldDef(field_no));
}
std::string TKRBSQLTableDataSet::TableName() { return table_->TableName(); }

void TKRBSQLTableDataSet::Read(std::int32_t mode) { eof_ = C().GetRecord(mode) != 0; }

void TKRBSQLTableDataSet::ClearReadAhead() {
  if (!ahead_.empty()) std::memset(ahead_.data(), 0, ahead_.size());
  ahead_count_ = ahead_pos_ = 0;
}

void TKRBSQLTableDataSet::NextReadAhead() {
  TKRBLocalCursor& c = C();
  if (ahead_pos_ >= ahead_count_ || c.Bof || c.Eof || !(c.RecordID == ahead_given_)) {
    ahead_count_ = ahead_pos_ = 0;
    if (ahead_size_ == 0) {
      if (c.CurrentBuffer == nullptr || c.RecordDataSize <= 0) {
        read_ahead_ = false;
        Read(1);
        return;
      }
      ahead_size_ = static_cast<std::size_t>(c.RecordDataSize) + 7;
      ahead_.assign(ahead_size_ * kReadAheadRows, 0);
    }
    const std::int32_t read = c.ReadNextRecords(ahead_.data(), ahead_size_, kReadAheadRows);
    if (read < 0) {
      read_ahead_ = false;  // a cursor that reads its rows one at a time
      Read(1);
      return;
    }
    if (read == 0) {
      eof_ = true;
      return;
    }
    ahead_count_ = read;
  }
  const std::uint8_t* image = ahead_.data() + static_cast<std::size_t>(ahead_pos_++) * ahead_size_;
  std::memcpy(c.CurrentBuffer, image, ahead_size_);
  c.RecordID = LoadRecordID(image + c.RecordDataSize);
  c.Bof = c.Eof = false;
  ahead_given_ = c.RecordID;
  eof_ = false;
}

const std::uint8_t* TKRBSQLTableDataSet::TakeRowsReadAhead(std::int32_t& count, std::size_t& stride) {
  TKRBLocalCursor& c = C();
  if (eof_ || !read_ahead_ || lookup_active_ || unique_key_ || ahead_pos_ < 1 || ahead_pos_ > ahead_count_ ||
      !(c.RecordID == ahead_given_))
    return nullptr;
  const std::uint8_t* first = ahead_.data() + static_cast<std::size_t>(ahead_pos_ - 1) * ahead_size_;
  count = ahead_count_ - ahead_pos_ + 1;
  stride = ahead_size_;
  if (count > 1) {
    // Where NextReadAhead would leave the dataset after the last of them.
    const std::uint8_t* last = ahead_.data() + static_cast<std::size_t>(ahead_count_ - 1) * ahead_size_;
    std::memcpy(c.CurrentBuffer, last, ahead_size_);
    c.RecordID = LoadRecordID(last + c.RecordDataSize);
    ahead_given_ = c.RecordID;
    ahead_pos_ = ahead_count_;
  }
  return first;
}

void TKRBSQLTableDataSet::First() {
  ahead_count_ = ahead_pos_ = 0;
  if (lookup_active_) {
    match_pos_ = 0;
    GoToMatch();
    return;
  }
  if (unique_key_) {
    // The one row of the key (that passes the filter), read where the search places the cursor.
    TKRBLocalCursor& c = C();
    c.SearchKey = range_key_.data();
    c.SearchKeyFieldCount = unique_key_fields_;
    try {
      eof_ = !c.GotoKey(kSearchKeyEqual);
    } catch (...) {
      c.SearchKey = nullptr;
      throw;
    }
    c.SearchKey = nullptr;
    return;
  }
  C().SetBOF();
  Read(1);
}

void TKRBSQLTableDataSet::Next() {
  if (eof_) return;
  if (lookup_active_) {
    ++match_pos_;
    GoToMatch();
    return;
  }
  if (unique_key_) {
    eof_ = true;
    return;
  }
  if (read_ahead_) {
    NextReadAhead();
    return;
  }
  // The step past the last row a memory table's filter found, as its read takes it
  // (TKRBMemoryTableData::GetRecord), without the read: a point lookup's one row.
  TKRBLocalCursor& c = C();
  if (c.AtEndOfBuiltSet() && c.IsInMemoryTable()) {
    c.Eof = true;
    eof_ = true;
    return;
  }
  Read(1);
}

std::int64_t TKRBSQLTableDataSet::RecordCount() {
  if (lookup_active_) return static_cast<std::int64_t>(matches_.size());
  return C().GetRecordCount();
}

void TKRBSQLTableDataSet::Value(TKRBVariant& value, std::int32_t field_no, bool by_table_field) {
  C().GetFieldValue(value, field_no, true, by_table_field);
  if (IsBLOBBaseType(value.DataType())) TrimBlobTerminator(value);
}

void TKRBSQLTableDataSet::GetFieldValue(TKRBVariant& value, std::int32_t field_no) {
  // A shown field is read where its table field lies in the record, as GetRecordValue reads it.
  TKRBLocalCursor& c = C();
  if (c.CurrentBuffer != nullptr && field_no >= 0 && field_no < c.VisibleFieldDefs.GetCount()) {
    const std::int32_t table_field = c.VisibleFieldDefs.GetFieldDef(field_no)->TableFieldNo;
    if (table_field >= 0 && table_field < c.FieldDefs.GetCount()) {
      GetRecordValue(value, table_field);
      return;
    }
  }
  Value(value, field_no, false);
}
void TKRBSQLTableDataSet::NoteStoredFields(TKRBLocalCursor& c) {
  if (!stored_fields_.empty()) return;
  for (std::int32_t i = 0; i < c.FieldDefs.GetCount(); ++i) {
    const TKRBFieldDef& def = *c.FieldDefs.GetFieldDef(i);
    stored_fields_.push_back({def.BufferOffset, IsBLOBBaseType(def.BaseType) ? -1 : def.DataSize, def.BaseType});
  }
}

void TKRBSQLTableDataSet::GetRecordValue(TKRBVariant& value, std::int32_t field_no) {
  // A field stored in the record itself is read from there as the cursor would read it (the
  // table's fields stay as they are while a statement reads them).
  TKRBLocalCursor& c = C();
  const auto* buffer = static_cast<const std::uint8_t*>(c.CurrentBuffer);
  NoteStoredFields(c);
  if (buffer == nullptr || field_no < 0 || static_cast<std::size_t>(field_no) >= stored_fields_.size() ||
      stored_fields_[static_cast<std::size_t>(field_no)].Size < 0) {
    Value(value, field_no, true);
    return;
  }
  const StoredField& field = stored_fields_[static_cast<std::size_t>(field_no)];
  if (GetBufferBit(field_no, buffer))
    value.Clear(field.BaseType);
  else
    value.SetData(const_cast<std::uint8_t*>(buffer) + field.Offset, field.Size, field.BaseType, true, false);
}

const TKRBSQLTableDataSet::StoredField* TKRBSQLTableDataSet::StoredInteger(TKRBLocalCursor& c, std::int32_t field_no) {
  NoteStoredFields(c);
  if (field_no < 0 || static_cast<std::size_t>(field_no) >= stored_fields_.size()) return nullptr;
  const StoredField& field = stored_fields_[static_cast<std::size_t>(field_no)];
  // The bytes GetRecordValue would hand a value of the field's type.
  if (!((field.BaseType == bftInteger && field.Size == 4) || (field.BaseType == bftInt64 && field.Size == 8)))
    return nullptr;
  return &field;
}

bool TKRBSQLTableDataSet::FindIntegerField(std::int32_t field_no, IntegerFieldPlace& place) {
  TKRBLocalCursor& c = C();
  const StoredField* field = StoredInteger(c, field_no);
  if (field == nullptr) return false;
  place = {&c.CurrentBuffer, field_no, field->Offset, field->Size};
  return true;
}

bool TKRBSQLTableDataSet::GetRecordInteger(std::int32_t field_no, std::int64_t& value, bool& null) {
  TKRBLocalCursor& c = C();
  const auto* buffer = static_cast<const std::uint8_t*>(c.CurrentBuffer);
  const StoredField* field = buffer != nullptr ? StoredInteger(c, field_no) : nullptr;
  if (field == nullptr) return false;
  null = IntegerFieldPlace{nullptr, field_no, field->Offset, field->Size}.Read(buffer, value);
  return true;
}

bool TKRBSQLTableDataSet::ReadFieldsOnly(const std::vector<std::int32_t>& record_fields) {
  TKRBLocalCursor& c = C();
  c.FieldsRead.clear();
  if (record_fields.empty() || lookup_active_ || key_images_ != nullptr || key_index_set_ || c.IsInMemoryTable())
    return false;
  const std::int32_t count = c.FieldDefs.GetCount();
  c.FieldsRead.assign(static_cast<std::size_t>((count + 7) / 8), 0);
  for (std::int32_t field : record_fields)
    if (field >= 0 && field < count) SetBufferBit(true, field, c.FieldsRead.data());
  return true;
}

void TKRBSQLTableDataSet::ApplyProjection(const std::vector<std::string>& field_names,
                                          const std::vector<std::string>& display_names) {
  field_copies_.clear();
  planned_sources_ = nullptr;
  C().SetProjection(field_names, display_names);
  projection_names_ = field_names;
}

void TKRBSQLTableDataSet::SetFilterCondition(TKRBAOExpression* condition) {
  // The cursor keeps the filter as long as it lives; clearing is left to its end.
  if (condition != nullptr) TakeFilterCondition(*condition);
}

bool TKRBSQLTableDataSet::TakeFilterCondition(TKRBAOExpression& condition) {
  TKRBSQLExpression* source = TKRBSQLAOExpression::Of(&condition);
  if (source == nullptr || source->Root == nullptr) return false;
  auto filter = std::make_unique<TKRBSQLExpression>(std::move(source->Root));
  filter->AssignSettings(*source);
  filter->BindToCursor(&C());
  filter->RunSubQueriesAhead();
  C().SetFilterExpression(filter.release());
  ClearKeyTable();
  return true;
}

std::string TKRBSQLTableDataSet::FindIndexForOrder(const TKRBAOSortOrder& order) {
  TKRBIndexDefs& defs = C().GetIndexDefs();
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
    const TKRBIndexDef& def = *defs.GetIndexDef(i);
    if (def.GetColumnCount() != static_cast<std::int32_t>(order.Fields.size())) continue;
    bool same = true;
    for (std::int32_t k = 0; k < def.GetColumnCount() && same; ++k) {
      const TKRBIndexColumn& column = def.GetColumn(k);
      const auto n = static_cast<std::size_t>(k);
      same = SameName(column.Name, order.Fields[n]) && column.Descending == order.Descending[n] &&
             column.CaseInsensitive == order.NoCase[n];
    }
    if (same) return def.Name();
  }
  return {};
}

bool TKRBSQLTableDataSet::HasIndex(const std::string& index_name) {
  TKRBIndexDefs& defs = C().GetIndexDefs();
  for (std::int32_t i = 0; i < defs.GetCount(); ++i)
    if (SameName(defs.GetIndexDef(i)->Name(), index_name)) return true;
  return false;
}

void TKRBSQLTableDataSet::SetIndexName(const std::string& index_name) { C().SetIndexName(index_name); }

std::int64_t TKRBSQLTableDataSet::CurrentRowId() {
  const TKRBRecordID id = C().RecordID;
  return (static_cast<std::int64_t>(id.PageNo) << 16) | id.ItemNo;
}

bool TKRBSQLTableDataSet::IsTemporary() { return C().IsTemporaryTable(); }

// ---- between runs ----

bool TKRBSQLTableDataSet::MayCloseBetweenRuns() {
  return cursor_ != nullptr && !C().IsTemporaryTable() && !C().Exclusive;
}

void TKRBSQLTableDataSet::CloseBetweenRuns(TKRBIdleMark& mark) {
  if (closed_between_runs_ || idle_mark_ != nullptr) return;
  TKRBLocalCursor& c = C();
  // A memory table's cursor stays open under the statement's idle mark: a change of the table's
  // structure in this process closes it (TKRBLocalCursor::YieldToStructureChange), and no other
  // process reaches the table. Opening it for every run would cost as much as the run.
  if (c.IsInMemoryTable()) {
    c.SetIdleMark(&mark);
    idle_mark_ = &mark;
    return;
  }
  LeaveKeyIndex();
  ClearKeyImages();
  ClearReadAhead();
  ClearKeyTable();
  lookup_active_ = false;
  eof_ = true;
  parked_filter_ = std::move(c.OwnedMasterExpression);
  c.MasterExpression = nullptr;
  closed_between_runs_ = true;
  // The cursor object stays, closed: opened again on the table object it leaves parked, whose
  // definitions nothing changed meanwhile, it keeps its definitions and projection.
  c.KeepDefinitionsOnReopen = true;
  c.CloseTable();
}

bool TKRBSQLTableDataSet::ReopenForRun(bool read_follows) {
  // The statement resumed its idle mark already (a cursor closed by a change meanwhile made it
  // stale, and it is built anew).
  if (idle_mark_ != nullptr) {
    idle_mark_ = nullptr;
    return true;
  }
  if (!closed_between_runs_) return true;
  ready_row_store_ = nullptr;
  TKRBLocalCursor& c = *cursor_;
  // The S of an open for one read would stay over the statements before the read: a change
  // among them could not start its transaction.
  c.OpenForOneRead = read_follows;
  table_->ReopenEngineCursor(c);
  field_copies_.clear();
  planned_sources_ = nullptr;
  stored_fields_.clear();
  // Definitions read anew may be of another structure than the one the read was built on (a
  // change by another process, or by this one): the statement is built anew.
  if (!c.DefinitionsKept()) {
    c.CloseTable();
    return false;
  }
  closed_between_runs_ = false;
  if (parked_filter_ != nullptr) {
    static_cast<TKRBSQLExpression&>(*parked_filter_).BindToCursor(cursor_.get());
    cursor_->SetFilterExpression(parked_filter_.release());
  }
  return true;
}
void TKRBSQLTableDataSet::RefreshFilter() {
  C().ResetRecordBitmap();
  // The rows a join's key table holds may have changed since it was made.
  ClearKeyTable();
}

namespace {

// A memory table's read bracket does nothing (TKRBMemoryTableData::BeginRead): a prepared
// lookup spares the calls through the cursor to it. A cursor without its table goes through
// them and raises as it does.
bool EmptyReadBracket(const TKRBLocalCursor& c) { return c.Table() != nullptr && c.Table()->IsInMemory; }

}  // namespace

void TKRBSQLTableDataSet::BeginRead() {
  TKRBLocalCursor& c = C();
  if (!EmptyReadBracket(c)) c.BeginRead();
}
void TKRBSQLTableDataSet::EndRead() {
  LeaveKeyIndex();
  TKRBLocalCursor& c = C();
  if (!EmptyReadBracket(c)) c.EndRead();
}

}  // namespace krb
