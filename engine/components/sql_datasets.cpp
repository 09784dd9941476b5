#include "engine/components/sql_datasets.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <typeinfo>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/components/session_component.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/engine_block.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stream.h"
#include "engine/sql/record_comparison.h"
#include "engine/sql/sql_processor.h"
#include "engine/sql/sql_union.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/local_session.h"
#include "engine/storage/table_data.h"
#include "engine/storage/temp_engine.h"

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

std::string JoinNames(const std::vector<std::string>& names, const std::vector<bool>* flags) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (flags != nullptr && !(*flags)[i]) continue;
    if (!text.empty()) text += ";";
    text += names[i];
  }
  return text;
}

// A text column whose size an expression cannot tell still holds its values.
constexpr std::int32_t kUnsizedTextColumn = 8000;

void AddColumns(TKRBTable& table, const std::vector<TKRBAOColumnDef>& columns) {
  for (const TKRBAOColumnDef& column : columns) {
    TKRBAdvFieldDef& def = table.AdvFieldDefs.Add();
    def.Name = column.Name;
    def.DataType = column.DataType == aftUnknown ? static_cast<std::uint8_t>(aftVarchar) : column.DataType;
    def.Size = column.Size;
    const bool text = def.DataType == aftChar || def.DataType == aftVarchar || def.DataType == aftWideChar ||
                      def.DataType == aftWideVarchar || def.DataType == aftBytes || def.DataType == aftVarBytes;
    if (text && def.Size <= 0) def.Size = kUnsizedTextColumn;
    def.BlobCompressionAlgorithm = column.BlobCompressionAlgorithm;
    def.BlobCompressionMode = column.BlobCompressionMode;
    if (column.BlobBlockSize > 0) def.BlobBlockSize = column.BlobBlockSize;
  }
}

std::string NewResultTableName() {
  static std::atomic<std::int64_t> counter{0};
  return "KRB_SQL_RESULT_" + std::to_string(++counter);
}

// The result of a sub-query in FROM: the rows of its statement, which lives as long as they do.
class TKRBSubQueryDataSet : public TKRBAODataSet {
 public:
  TKRBSubQueryDataSet(std::unique_ptr<TKRBSQLRunContext> context, std::unique_ptr<TKRBLocalSQLProcessor> processor,
                      TKRBAODataSet* rows)
      : context_(std::move(context)), processor_(std::move(processor)), rows_(*rows) {}
  ~TKRBSubQueryDataSet() override {
    processor_.reset();
    context_.reset();
  }
  std::int32_t FieldCount() override { return rows_.FieldCount(); }
  TKRBAOColumnDef FieldDef(std::int32_t field_no) override { return rows_.FieldDef(field_no); }
  // A sub-query's columns are those it shows.
  std::int32_t RecordFieldCount() override { return rows_.FieldCount(); }
  TKRBAOColumnDef RecordFieldDef(std::int32_t field_no) override { return rows_.FieldDef(field_no); }
  std::string TableName() override { return rows_.TableName(); }
  void First() override { rows_.First(); }
  void Next() override { rows_.Next(); }
  bool Eof() override { return rows_.Eof(); }
  std::int64_t RecordCount() override { return rows_.RecordCount(); }
  void GetFieldValue(TKRBVariant& value, std::int32_t field_no) override { rows_.GetFieldValue(value, field_no); }
  void GetRecordValue(TKRBVariant& value, std::int32_t field_no) override { rows_.GetFieldValue(value, field_no); }
  void Append() override { rows_.Append(); }
  void SetFieldValue(const TKRBVariant& value, std::int32_t field_no) override { rows_.SetFieldValue(value, field_no); }
  void Post() override { rows_.Post(); }
  void ApplyProjection(const std::vector<std::string>& field_names,
                       const std::vector<std::string>& display_names) override {
    rows_.ApplyProjection(field_names, display_names);
  }
  void SetFilterCondition(TKRBAOExpression* condition) override { rows_.SetFilterCondition(condition); }
  bool TakeFilterCondition(TKRBAOExpression& condition) override { return rows_.TakeFilterCondition(condition); }
  std::string FindIndexForOrder(const TKRBAOSortOrder& order) override { return rows_.FindIndexForOrder(order); }
  bool HasIndex(const std::string& index_name) override { return rows_.HasIndex(index_name); }
  void SetIndexName(const std::string& index_name) override { rows_.SetIndexName(index_name); }
  void SetKeyLookup(const std::vector<std::int32_t>& record_fields,
                    const std::vector<const TKRBVariant*>& values, bool by_index) override {
    rows_.SetKeyLookup(record_fields, values, by_index);
  }
  void ClearKeyLookup() override { rows_.ClearKeyLookup(); }
  bool HasUsableIndex(const std::vector<std::string>& field_names, bool unique_only) override {
    return rows_.HasUsableIndex(field_names, unique_only);
  }
  std::int64_t CurrentRowId() override { return rows_.CurrentRowId(); }
  bool IsTemporary() override { return true; }
  void BeginRead() override {}
  void EndRead() override {}

 private:
  std::unique_ptr<TKRBSQLRunContext> context_;
  std::unique_ptr<TKRBLocalSQLProcessor> processor_;
  TKRBAODataSet& rows_;
};

}  // namespace

// ---- the dataset over a table ----

TKRBSQLTableDataSet::TKRBSQLTableDataSet(std::unique_ptr<TKRBTable> table) : table_(std::move(table)) {
  if (dynamic_cast<TKRBLocalCursor*>(table_->Cursor()) == nullptr) RaiseEngineError("Nil pointer occured", {}, 11300);
}

TKRBSQLTableDataSet::TKRBSQLTableDataSet(std::unique_ptr<TKRBTable> table, std::unique_ptr<TKRBLocalCursor> cursor)
    : table_(std::move(table)), cursor_(std::move(cursor)) {}

TKRBSQLTableDataSet::~TKRBSQLTableDataSet() {
  // An idle cursor is taken back first: a change of structure may be closing it right now.
  if (idle_between_runs_) cursor_->ResumeRun();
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
  // would come back with the kept definitions), index order, range, callback or other dataset on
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

// ---- the kept result tables ----

namespace {

// Drops a temporary table (its rows live as long as its connection flag).
void DropResultTable(TKRBTable& table) {
  // A result table of no statement any more: a failure to drop it leaves rows of "TEMP" that the
  // session's end frees.
  IgnoreCleanupFailure([&table] {
    table.Close();
    table.SetConnectionFlag(cfPrepare, false);
  });
}

// The columns a result table is created with, but for their names, as one text (never empty):
// a kept table of that shape takes a statement's names (TakeKeptTable).
std::string ResultShape(const std::vector<TKRBAOColumnDef>& columns) {
  std::string shape;
  for (const TKRBAOColumnDef& c : columns)
    shape += std::to_string(c.DataType) + ',' + std::to_string(c.Size) + ',' + std::to_string(c.BlobCompressionAlgorithm) +
             ',' + std::to_string(c.BlobCompressionMode) + ',' + std::to_string(c.BlobBlockSize) + ';';
  return shape;
}

// A kept result table of the columns' shape under the columns' names, or null.
std::unique_ptr<TKRBTable> TakeKeptTable(TKRBResultTablePool& pool, const std::string& shape,
                                         const std::vector<TKRBAOColumnDef>& columns) {
  std::unique_ptr<TKRBTable> table = pool.Take(shape);
  if (table == nullptr) return nullptr;
  auto* cursor = dynamic_cast<TKRBLocalCursor*>(table->Cursor());
  auto* data = cursor != nullptr ? dynamic_cast<TKRBTemporaryTableData*>(cursor->Table()) : nullptr;
  std::vector<std::string> names;
  for (const TKRBAOColumnDef& c : columns) names.push_back(c.Name);
  if (data == nullptr || !data->RenameFields(names)) {
    DropResultTable(*table);
    return nullptr;
  }
  return table;
}

// Empties an open result table for another run and puts its cursor before the first row; false
// when the table is not in the state it was created in.
// A cursor a component restricted, projected or ordered is not reused, nor a table with BLOB
// columns (a stream may still be open on it): only a table in its first state is.
[[gnu::always_inline]] inline bool ReusableAsCreated(TKRBTable& table, TKRBLocalCursor* cursor) {
  return table.Temporary() && table.Active() && cursor != nullptr && cursor->Table() != nullptr &&
         !cursor->Table()->HasBlobs && !cursor->IsRestricted() && cursor->IndexName.empty() &&
         cursor->VisibleFieldDefs.GetCount() == cursor->FieldDefs.GetCount();
}

bool EmptyForReuse(TKRBTable& table, TKRBLocalCursor* cursor) {
  bool reusable = ReusableAsCreated(table, cursor);
  if (reusable) {
    try {
      cursor->Table()->EmptyTable(cursor, false);
      cursor->ResetRecordBitmap();
      reusable = cursor->Table()->GetRecordCount() == 0;
    } catch (const EKRBException&) {
      reusable = false;
    }
  }
  if (reusable) cursor->SetBOF();
  return reusable;
}

bool EmptyForReuse(TKRBTable& table) {
  return EmptyForReuse(table, dynamic_cast<TKRBLocalCursor*>(table.Cursor()));
}

}  // namespace

struct TKRBResultTablePool::KeptCursor {
  std::string Key;
  std::unique_ptr<TKRBTable> Table;
  std::unique_ptr<TKRBLocalCursor> Cursor;
};

TKRBResultTablePool::TKRBResultTablePool() = default;
TKRBResultTablePool::~TKRBResultTablePool() { Clear(); }

std::unique_ptr<TKRBTable> TKRBResultTablePool::Take(const std::string& shape) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The table kept last first: its memory is the most recently used.
  for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
    if (it->first != shape) continue;
    std::unique_ptr<TKRBTable> table = std::move(it->second);
    tables_.erase(std::next(it).base());
    return table;
  }
  return nullptr;
}

void TKRBResultTablePool::Keep(const std::string& shape, std::unique_ptr<TKRBTable> table) {
  if (!EmptyForReuse(*table)) {
    DropResultTable(*table);
    return;
  }
  // The component that showed the rows lets go of the cursor: the table is its dataset again.
  table->Cursor()->DataSet = table.get();
  std::unique_ptr<TKRBTable> oldest;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (tables_.size() >= kKeptResultTables) {
      oldest = std::move(tables_.front().second);
      tables_.erase(tables_.begin());
    }
    tables_.emplace_back(shape, std::move(table));
  }
  if (oldest != nullptr) DropResultTable(*oldest);
}

void TKRBResultTablePool::Clear() {
  std::vector<std::pair<std::string, std::unique_ptr<TKRBTable>>> dropped;
  std::vector<std::unique_ptr<KeptCursor>> cursors;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    dropped.swap(tables_);
    cursors.swap(cursors_);
  }
  for (auto& kept : dropped) DropResultTable(*kept.second);
}

bool TKRBResultTablePool::TakeCursor(const std::string& key, std::unique_ptr<TKRBTable>& table,
                                     std::unique_ptr<TKRBLocalCursor>& cursor) {
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto it = cursors_.rbegin(); it != cursors_.rend(); ++it) {
    if ((*it)->Key != key) continue;
    table = std::move((*it)->Table);
    cursor = std::move((*it)->Cursor);
    cursors_.erase(std::next(it).base());
    return true;
  }
  return false;
}

void TKRBResultTablePool::KeepCursor(std::string key, std::unique_ptr<TKRBTable> table,
                                     std::unique_ptr<TKRBLocalCursor> cursor) {
  auto kept = std::make_unique<KeptCursor>(KeptCursor{std::move(key), std::move(table), std::move(cursor)});
  std::unique_ptr<KeptCursor> oldest;
  std::lock_guard<std::mutex> guard(mutex_);
  if (cursors_.size() >= kKeptCursors) {
    oldest = std::move(cursors_.front());
    cursors_.erase(cursors_.begin());
  }
  cursors_.push_back(std::move(kept));
}

TKRBCursor* TKRBSQLTableDataSet::Cursor() const {
  return cursor_ != nullptr ? cursor_.get() : table_->Cursor();
}
TKRBLocalCursor& TKRBSQLTableDataSet::C() const {
  return cursor_ != nullptr ? *cursor_ : *static_cast<TKRBLocalCursor*>(table_->Cursor());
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

void TKRBSQLTableDataSet::GoToMatch() {
  if (match_pos_ >= matches_.size()) {
    eof_ = true;
    return;
  }
  TKRBLocalCursor& c = C();
  const std::uint32_t row = matches_[match_pos_];
  c.RecordID = key_rows_[row];
  c.Bof = false;
  c.Eof = false;
  std::uint8_t* image = key_images_ != nullptr ? key_images_.get() + row * image_size_ : nullptr;
  if (image != nullptr && has_image_[row]) {
    std::memcpy(c.CurrentBuffer, image, image_size_);
    eof_ = false;
    return;
  }
  Read(0);
  if (image != nullptr && !eof_) {
    std::memcpy(image, c.CurrentBuffer, image_size_);
    has_image_[row] = true;
  }
}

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

bool TKRBSQLTableDataSet::GetRecordInteger(std::int32_t field_no, std::int64_t& value, bool& null) {
  TKRBLocalCursor& c = C();
  const auto* buffer = static_cast<const std::uint8_t*>(c.CurrentBuffer);
  NoteStoredFields(c);
  if (buffer == nullptr || field_no < 0 || static_cast<std::size_t>(field_no) >= stored_fields_.size()) return false;
  const StoredField& field = stored_fields_[static_cast<std::size_t>(field_no)];
  // The bytes GetRecordValue would hand a value of the field's type.
  if (!((field.BaseType == bftInteger && field.Size == 4) || (field.BaseType == bftInt64 && field.Size == 8)))
    return false;
  null = GetBufferBit(field_no, buffer);
  if (null) return true;
  if (field.Size == 4) {
    std::int32_t v = 0;
    std::memcpy(&v, buffer + field.Offset, sizeof v);
    value = v;
  } else {
    std::memcpy(&value, buffer + field.Offset, sizeof value);
  }
  return true;
}

void TKRBSQLTableDataSet::Append() {
  TKRBLocalCursor& c = C();
  c.FreeBlobs(false);
  // A temporary table has no defaults: every new row starts as the first one did.
  auto* buffer = static_cast<std::uint8_t*>(c.CurrentBuffer);
  if (!blank_row_.empty() && buffer != nullptr) {
    std::memcpy(buffer, blank_row_.data(), blank_row_.size());
    return;
  }
  c.InitRecord(buffer, true);
  if (buffer != nullptr && c.IsTemporaryTable() && c.RecordBufferSize > 0)
    blank_row_.assign(buffer, buffer + c.RecordBufferSize);
}

void TKRBSQLTableDataSet::SetFieldValue(const TKRBVariant& value, std::int32_t field_no) {
  TKRBLocalCursor& c = C();
  TKRBFieldDef* def = c.VisibleFieldDefs.GetFieldDef(field_no);
  if (def != nullptr && IsBLOBBaseType(def->BaseType)) {
    if (value.IsNull()) return;
    // The stream is opened by the table's own field, as the read side reads it: under a
    // projection the shown field's number is another one.
    const std::int32_t table_field = def->TableFieldNo;
    TKRBStream* stream = c.OpenTableFieldBlob(1, table_field, 0);
    stream->SetSize(0);
    std::int32_t size = value.DataSize();
    if (IsTextBaseType(value.DataType()) && !IsBLOBBaseType(value.DataType()))
      size = StrDataLength(value.Data(), IsWideTextBaseType(value.DataType()) ? aftWideVarchar : aftVarchar, size);
    stream->Write(value.Data(), size);
    c.CloseTableFieldBlob(table_field);
    SetBufferBit(false, table_field, c.CurrentBuffer);
    return;
  }
  // The value is shared, not copied: a cast to the field's type makes a block of its own, so the
  // caller's value is never changed.
  write_value_.Assign(value, 0);
  c.SetFieldValue(write_value_, field_no, nullptr, false);
}

TKRBSQLTableDataSet::FieldCopy& TKRBSQLTableDataSet::PlanFieldCopy(TKRBAODataSet& source, std::int32_t source_field,
                                                                   std::int32_t field_no) {
  if (field_no < 0) RaiseEngineError("Invalid field number - FieldNo = %d", {field_no}, 10738);
  if (field_copies_.size() <= static_cast<std::size_t>(field_no))
    field_copies_.resize(static_cast<std::size_t>(field_no) + 1);
  FieldCopy& copy = field_copies_[static_cast<std::size_t>(field_no)];
  if (copy.Source == &source && copy.SourceField == source_field) return copy;
  copy = FieldCopy{&source, source_field};
  auto* from = dynamic_cast<TKRBSQLTableDataSet*>(&source);
  TKRBLocalCursor& c = C();
  if (from == nullptr || source_field < 0 || source_field >= from->C().FieldDefs.GetCount() ||
      field_no >= c.VisibleFieldDefs.GetCount())
    return copy;
  const TKRBFieldDef& in = *from->C().FieldDefs.GetFieldDef(source_field);
  const std::int32_t table_field = c.VisibleFieldDefs.GetFieldDef(field_no)->TableFieldNo;
  if (table_field < 0 || table_field >= c.FieldDefs.GetCount()) return copy;
  const TKRBFieldDef& out = *c.FieldDefs.GetFieldDef(table_field);
  if (in.BaseType != out.BaseType || in.DataSize != out.DataSize || IsBLOBBaseType(in.BaseType)) return copy;
  copy.SourceOffset = in.BufferOffset;
  copy.TableField = table_field;
  copy.Offset = out.BufferOffset;
  copy.Size = out.DataSize;
  return copy;
}

void TKRBSQLTableDataSet::SetFieldsFrom(const std::vector<CopiedField>& fields) {
  auto* out = static_cast<std::uint8_t*>(C().CurrentBuffer);
  // The fields of a row mostly come from one or two sources, taken in turns.
  const TKRBAODataSet* buffer_of = nullptr;
  const std::uint8_t* buffer = nullptr;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const CopiedField& field = fields[i];
    const auto field_no = static_cast<std::int32_t>(i);
    if (field.Source == nullptr) {
      if (!field.Null) continue;
      read_value_.SetNull();
      SetFieldValue(read_value_, field_no);
      continue;
    }
    const FieldCopy* copy = i < field_copies_.size() ? &field_copies_[i] : nullptr;
    if (copy == nullptr || copy->Source != field.Source || copy->SourceField != field.SourceField)
      copy = &PlanFieldCopy(*field.Source, field.SourceField, field_no);
    const std::uint8_t* in = nullptr;
    if (copy->Size >= 0) {
      // A planned copy has a dataset of this kind as its source.
      if (buffer_of != field.Source) {
        buffer_of = field.Source;
        buffer = static_cast<const std::uint8_t*>(static_cast<TKRBSQLTableDataSet&>(*field.Source).C().CurrentBuffer);
      }
      in = buffer;
    }
    if (in == nullptr || out == nullptr) {
      field.Source->GetRecordValue(read_value_, field.SourceField);
      SetFieldValue(read_value_, field_no);
      continue;
    }
    // What GetRecordValue and SetFieldValue would do for a value of the field's own type and size.
    if (GetBufferBit(field.SourceField, in)) {
      SetBufferBit(true, copy->TableField, out);
      continue;
    }
    SetBufferBit(false, copy->TableField, out);
    // The usual sizes (integers, dates, floats) as copies of a known size.
    switch (copy->Size) {
      case 4: std::memcpy(out + copy->Offset, in + copy->SourceOffset, 4); break;
      case 8: std::memcpy(out + copy->Offset, in + copy->SourceOffset, 8); break;
      default: std::memcpy(out + copy->Offset, in + copy->SourceOffset, static_cast<std::size_t>(copy->Size));
    }
  }
}

TKRBTemporaryTableData* TKRBSQLTableDataSet::TemporaryTableOf(TKRBTableData* table) {
  if (table != row_store_of_) {
    row_store_of_ = table;
    row_store_ = dynamic_cast<TKRBTemporaryTableData*>(table);
  }
  return row_store_;
}

TKRBTemporaryTableData* TKRBSQLTableDataSet::RowStoreFor(TKRBLocalCursor& c) {
  TKRBTemporaryTableData* data = TemporaryTableOf(c.Table());
  // What PostRecord and the table's insert ask of a row they append and nothing more.
  if (data == nullptr || data->RecordManager == nullptr || c.CurrentBuffer == nullptr || c.OpenBlobCount() != 0 ||
      data->HasConstraints() || data->HasIndexes() || (c.Bitmap() != nullptr && c.Bitmap()->IsBuilt()))
    return nullptr;
  return data;
}

bool TKRBSQLTableDataSet::AppendToRowStore(TKRBLocalCursor& c, bool over_kept) {
  TKRBTemporaryTableData* data = RowStoreFor(c);
  if (data == nullptr) return false;
  TKRBRecordID id;
  TKRBTemporaryRecordManager& records = data->Records();
  if (over_kept) {
    if (records.RecordCount != 1 || records.MemCount != 1) return false;
    records.OverwriteMemRecord(0, static_cast<const std::uint8_t*>(c.CurrentBuffer));
    id = TKRBTemporaryRecordManager::MakeID(0);
  } else if (!records.TKRBTemporaryRecordManager::InsertRecord(static_cast<const std::uint8_t*>(c.CurrentBuffer), id,
                                                                 c.GetSessionID())) {
    return false;  // the usual post tries again and reports the refusal
  }
  c.LastError.clear();
  c.Status = 0;
  c.RecordID = id;
  c.Bof = c.Eof = false;
  c.MarkBuffer(kBookmarkInserted);
  return true;
}

void TKRBSQLTableDataSet::Post() {
  TKRBLocalCursor& c = C();
  if (overwrite_) {
    overwrite_ = false;
    if (AppendToRowStore(c, true)) {
      ClearKeyTable();
      return;
    }
    // The kept row goes before this one is added, as if the table had been emptied at the start.
    if (!EmptyForNextRun())
      RaiseEngineError("Error adding record, table name = %s", {c.TableName}, 10540);
  }
  // A result table's rows (no keys, checks or BLOB streams) go straight into its row store.
  if (AppendToRowStore(c)) {
    ClearKeyTable();
    return;
  }
  c.Status = 0;
  c.PostRecord(true);
  if (c.Status != 0)
    RaiseEngineError(c.LastError.empty() ? FormatMessageText("Error adding record, table name = %s", {c.TableName})
                                         : c.LastError,
                     {}, 10540);
  ClearKeyTable();
}

void TKRBSQLTableDataSet::AppendCopiedRow(const std::vector<CopiedField>& fields) {
  if (overwrite_ ? OverwriteCopiedInRowStore(fields) : AppendCopiedToRowStore(fields)) return;
  Append();
  SetFieldsFrom(fields);
  Post();
}

bool TKRBSQLTableDataSet::CopiesPlanned(const std::vector<CopiedField>& fields, std::size_t size) {
  if (size > blank_row_.size() || fields.size() > field_copies_.size()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const CopiedField& field = fields[i];
    if (field.Source == nullptr) continue;
    if (!IsPlannedCopy(field, field_copies_[i]) ||
        static_cast<TKRBSQLTableDataSet&>(*field.Source).C().CurrentBuffer == nullptr)
      return false;
  }
  return true;
}

template <bool kChecked>
[[gnu::always_inline]] inline bool TKRBSQLTableDataSet::WriteCopiedRow(std::uint8_t* out, std::size_t size,
                                                                     const std::vector<CopiedField>& fields) {
  // The blank row has every field NULL: a field without a value (no source, or a NULL one) stays
  // as it is there.
  std::memcpy(out, blank_row_.data(), size);
  const TKRBAODataSet* buffer_of = nullptr;
  const std::uint8_t* in = nullptr;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const CopiedField& field = fields[i];
    if (field.Source == nullptr) continue;
    const FieldCopy& copy = field_copies_[i];
    if (!kChecked && !IsPlannedCopy(field, copy)) return false;
    if (buffer_of != field.Source) {
      buffer_of = field.Source;
      in = static_cast<const std::uint8_t*>(static_cast<TKRBSQLTableDataSet&>(*field.Source).C().CurrentBuffer);
      if (!kChecked && in == nullptr) return false;
    }
    if (GetBufferBit(field.SourceField, in)) continue;
    SetBufferBit(false, copy.TableField, out);
    switch (copy.Size) {
      case 4: std::memcpy(out + copy.Offset, in + copy.SourceOffset, 4); break;
      case 8: std::memcpy(out + copy.Offset, in + copy.SourceOffset, 8); break;
      default: std::memcpy(out + copy.Offset, in + copy.SourceOffset, static_cast<std::size_t>(copy.Size));
    }
  }
  return true;
}

void TKRBSQLTableDataSet::StandOnWrittenRow(TKRBLocalCursor& c, const TKRBRecordID& id) {
  // As after a post, but the cursor's buffer is not the row's (nothing reads it before the
  // cursor moves).
  c.LastError.clear();
  c.Status = 0;
  c.RecordID = id;
  c.Bof = c.Eof = false;
  ClearKeyTable();
}

bool TKRBSQLTableDataSet::AppendCopiedToRowStore(const std::vector<CopiedField>& fields) {
  // The blank row is known once Append made the table's first row the usual way.
  if (blank_row_.empty()) return false;
  TKRBLocalCursor& c = C();
  TKRBTemporaryTableData* data = RowStoreFor(c);
  if (data == nullptr) return false;
  TKRBTemporaryRecordManager& records = data->Records();
  const auto size = static_cast<std::size_t>(records.RecordSize);
  if (!CopiesPlanned(fields, size)) return false;
  TKRBRecordID id;
  std::uint8_t* out = records.AppendInMemory(id);
  if (out == nullptr) return false;
  WriteCopiedRow<true>(out, size, fields);
  StandOnWrittenRow(c, id);
  return true;
}

[[gnu::always_inline]] inline bool TKRBSQLTableDataSet::OverwriteCopiedInRowStore(
    const std::vector<CopiedField>& fields) {
  // OverwriteNextRun found the row store of this run (row_store_): a table as created, without
  // indexes or BLOB columns, its bitmap reset, one row in memory. The blank row is known once
  // Append made a row the usual way.
  if (row_store_ == nullptr) return false;
  TKRBTemporaryRecordManager& records = row_store_->Records();
  const auto size = static_cast<std::size_t>(records.RecordSize);
  if (size > blank_row_.size() || fields.size() > field_copies_.size() || records.RecordCount != 1 ||
      records.MemCount != 1 || row_store_->HasConstraints())
    return false;
  // A field found unplanned leaves the row half written: Post then writes it whole or empties
  // the table first.
  if (!WriteCopiedRow<false>(records.MemoryRowToWrite(0), size, fields)) return false;
  overwrite_ = false;
  StandOnWrittenRow(C(), TKRBTemporaryRecordManager::MakeID(0));
  return true;
}

void TKRBSQLTableDataSet::ReadFieldsOnly(const std::vector<std::int32_t>& record_fields) {
  TKRBLocalCursor& c = C();
  c.FieldsRead.clear();
  if (record_fields.empty() || lookup_active_ || key_images_ != nullptr || key_index_set_) return;
  const std::int32_t count = c.FieldDefs.GetCount();
  c.FieldsRead.assign(static_cast<std::size_t>((count + 7) / 8), 0);
  for (std::int32_t field : record_fields)
    if (field >= 0 && field < count) SetBufferBit(true, field, c.FieldsRead.data());
}

bool TKRBSQLTableDataSet::ReorderRows(std::span<const std::uint32_t> order) {
  if (cursor_ != nullptr) return false;
  TKRBLocalCursor& c = C();
  auto* data = dynamic_cast<TKRBTemporaryTableData*>(c.Table());
  if (data == nullptr || data->HasIndexes() || !data->Records().ReorderRows(order)) return false;
  ClearKeyTable();
  c.SetBOF();
  eof_ = true;
  return true;
}

void TKRBSQLTableDataSet::ApplyProjection(const std::vector<std::string>& field_names,
                                          const std::vector<std::string>& display_names) {
  field_copies_.clear();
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

std::string TKRBSQLTableDataSet::KeyIndexFor(const std::vector<std::string>& field_names, bool unique_only) {
  // Only a cursor of the dataset's own is moved to another index (not a table component's).
  if (field_names.empty() || cursor_ == nullptr || C().IsTemporaryTable()) return {};
  for (const KeyIndexAnswer& answer : key_index_answers_)
    if (answer.UniqueOnly == unique_only && answer.FieldNames == field_names) return answer.Index;
  std::string index = FindKeyIndex(field_names, unique_only);
  key_index_answers_.push_back({field_names, unique_only, index});
  return index;
}

std::string TKRBSQLTableDataSet::FindKeyIndex(const std::vector<std::string>& field_names, bool unique_only) {
  TKRBIndexDefs& defs = C().GetIndexDefs();
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
    const TKRBIndexDef& def = *defs.GetIndexDef(i);
    const auto count = static_cast<std::int32_t>(field_names.size());
    if (def.GetColumnCount() < count || (unique_only && (!(def.Unique || def.Primary) || def.GetColumnCount() != count)))
      continue;
    bool leads = true;
    for (std::int32_t k = 0; k < count && leads; ++k) {
      const TKRBIndexColumn& column = def.GetColumn(k);
      leads = !column.CaseInsensitive &&
              std::any_of(field_names.begin(), field_names.end(), [&](const std::string& n) { return SameName(column.Name, n); });
    }
    if (leads) return def.Name();
  }
  return {};
}

bool TKRBSQLTableDataSet::HasUsableIndex(const std::vector<std::string>& field_names, bool unique_only) {
  return !KeyIndexFor(field_names, unique_only).empty();
}

void TKRBSQLTableDataSet::SearchKeyIndex(const std::vector<std::int32_t>& record_fields,
                                         const std::vector<const TKRBVariant*>& values) {
  TKRBLocalCursor& c = C();
  if (!key_index_set_) {
    if (key_index_fields_ != record_fields) {
      std::vector<std::string> names;
      for (std::int32_t field : record_fields) names.push_back(RecordFieldDef(field).Name);
      // A unique index first: it finds each key's row with one search.
      std::string index = KeyIndexFor(names, true);
      key_index_unique_ = !index.empty();
      if (index.empty()) index = KeyIndexFor(names, false);
      if (index.empty()) RaiseEngineError("Index for join key not found, table name = %s", {c.TableName}, 10309);
      key_index_ = std::move(index);
      key_index_fields_ = record_fields;
    }
    index_before_ = c.IndexName;
    c.SetIndexName(key_index_);
    key_index_set_ = true;
    // The range compares the key fields of the rows read: every field is read.
    c.FieldsRead.clear();
  }
  range_key_.assign(static_cast<std::size_t>(std::max(c.RecordBufferSize, c.KeyBufferSize)), 0);
  c.InitRecord(range_key_.data(), false);
  for (std::size_t i = 0; i < record_fields.size(); ++i) {
    range_value_.Assign(*values[i], 1);
    c.SetFieldValue(range_value_, record_fields[i], range_key_.data(), true);
  }
  const auto count = static_cast<std::int32_t>(record_fields.size());
  unique_key_ = key_index_unique_;
  unique_key_fields_ = count;
  if (!unique_key_) c.SetRange(range_key_.data(), range_key_.data(), false, false, count, count);
  index_lookup_ = true;
  eof_ = true;
}

void TKRBSQLTableDataSet::LeaveKeyIndex() {
  if (!key_index_set_) return;
  TKRBLocalCursor& c = C();
  c.SetIndexName(index_before_);
  c.CancelRange();
  key_index_set_ = false;
  index_lookup_ = false;
  unique_key_ = false;
}

void TKRBSQLTableDataSet::ClearKeyLookup() {
  lookup_active_ = false;
  if (!index_lookup_) return;
  if (!unique_key_) C().CancelRange();
  index_lookup_ = false;
  unique_key_ = false;
}

void TKRBSQLTableDataSet::ClearKeyImages() {
  if (key_images_ == nullptr) return;
  for (std::size_t row = 0; row < has_image_.size(); ++row)
    if (has_image_[row]) std::memset(key_images_.get() + row * image_size_, 0, image_size_);
  key_images_.reset();
  has_image_.clear();
}

void TKRBSQLTableDataSet::ForgetKeyTable() {
  keys_.Clear();
  key_rows_.clear();
  ClearKeyImages();
}

void TKRBSQLTableDataSet::BuildKeyTable(const std::vector<std::int32_t>& record_fields) {
  ClearKeyTable();
  keys_.Start(record_fields);
  while (key_row_.size() < record_fields.size()) key_row_.push_back(std::make_unique<TKRBVariant>());
  key_values_.clear();
  for (std::size_t i = 0; i < record_fields.size(); ++i) key_values_.push_back(key_row_[i].get());
  TKRBLocalCursor& c = C();
  lookup_active_ = false;
  for (First(); !eof_; Read(1)) {
    for (std::size_t i = 0; i < record_fields.size(); ++i) Value(*key_row_[i], record_fields[i], true);
    if (keys_.Add(key_values_)) key_rows_.push_back(c.RecordID);
  }
  keys_.Finish();
  // The bytes a read writes: the record's data and its mark (record ID and bookmark flag).
  image_size_ = c.CurrentBuffer != nullptr && c.RecordDataSize > 0 ? static_cast<std::size_t>(c.RecordDataSize) + 7 : 0;
  if (image_size_ > 0 && !key_rows_.empty() && key_rows_.size() <= kMostImageBytes / image_size_) {
    key_images_ = std::make_unique_for_overwrite<std::uint8_t[]>(key_rows_.size() * image_size_);
    has_image_.assign(key_rows_.size(), false);
  }
}

void TKRBSQLTableDataSet::SetKeyLookup(const std::vector<std::int32_t>& record_fields,
                                       const std::vector<const TKRBVariant*>& values, bool by_index) {
  if (by_index) {
    SearchKeyIndex(record_fields, values);
    return;
  }
  if (!keys_.IsReadyFor(record_fields)) BuildKeyTable(record_fields);
  matches_ = keys_.Find(values);
  lookup_active_ = true;
  match_pos_ = 0;
  eof_ = true;
}

void TKRBSQLTableDataSet::SetIntegerKeyLookup(std::int32_t record_field, std::int64_t key) {
  if (!keys_.IsReadyFor(record_field)) BuildKeyTable({record_field});
  matches_ = keys_.FindInteger(key);
  lookup_active_ = true;
  match_pos_ = 0;
  eof_ = true;
}

std::int64_t TKRBSQLTableDataSet::CurrentRowId() {
  const TKRBRecordID id = C().RecordID;
  return (static_cast<std::int64_t>(id.PageNo) << 16) | id.ItemNo;
}

bool TKRBSQLTableDataSet::IsTemporary() { return C().IsTemporaryTable(); }

bool TKRBSQLTableDataSet::MayCloseBetweenRuns() {
  return cursor_ != nullptr && !C().IsTemporaryTable() && !C().Exclusive;
}

void TKRBSQLTableDataSet::CloseBetweenRuns() {
  if (closed_between_runs_ || idle_between_runs_) return;
  TKRBLocalCursor& c = C();
  // A memory table's cursor stays open, marked idle: a change of the table's structure in this
  // process closes it (TKRBLocalCursor::YieldToStructureChange), and no other process reaches
  // the table. Opening it for every run would cost as much as the run.
  if (c.IsInMemoryTable()) {
    c.IdleBetweenRuns();
    idle_between_runs_ = true;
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
  if (idle_between_runs_) {
    idle_between_runs_ = false;
    // Closed by a change of structure meanwhile: the statement is built anew.
    return cursor_->ResumeRun();
  }
  if (!closed_between_runs_) return true;
  TKRBLocalCursor& c = *cursor_;
  // The S of an open for one read would stay over the statements before the read: a change
  // among them could not start its transaction.
  c.OpenForOneRead = read_follows;
  table_->ReopenEngineCursor(c);
  field_copies_.clear();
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

// ---- the run context ----

TKRBSQLRunContext::TKRBSQLRunContext(std::string database_name, std::string session_name, bool in_memory,
                                     bool request_live)
    : database_name_(std::move(database_name)),
      session_name_(std::move(session_name)),
      in_memory_(in_memory),
      request_live_(request_live) {
  // The result tables are the session's: a statement's table serves the session's next
  // statement with a result of its shape.
  if (TKRBSession* session = Sessions().FindSession(session_name_)) result_tables_ = session->ResultTables();
  reader_.SubQueryRunner = this;
  reader_.DatabaseName = database_name_;
  reader_.SessionName = session_name_;
  reader_.InMemory = in_memory_;
}

TKRBSQLRunContext::~TKRBSQLRunContext() = default;

void TKRBSQLRunContext::SetParams(const TKRBSQLParams* params) {
  params_ = params;
  reader_.Params = params;
}

std::unique_ptr<TKRBAODataSet> TKRBSQLRunContext::CreateTemporaryTable(const std::vector<TKRBAOColumnDef>& columns,
                                                                      const TKRBAOSortOrder& order) {
  // Only a result without a sort index is kept between runs.
  std::string shape = order.Empty() ? ResultShape(columns) : std::string();
  if (std::unique_ptr<TKRBTable> kept = shape.empty() ? nullptr : TakeKeptTable(*result_tables_, shape, columns)) {
    auto rows = std::make_unique<TKRBSQLTableDataSet>(std::move(kept));
    rows->ReturnTo(result_tables_, std::move(shape));
    return rows;
  }
  auto table = std::make_unique<TKRBTable>();
  table->SetSessionName(session_name_);
  table->SetTemporary(true);
  table->SetTableName(NewResultTableName());
  AddColumns(*table, columns);
  if (!order.Empty()) {
    db::TIndexDef& index = table->IndexDefs().Add("SORT", JoinNames(order.Fields, nullptr), {});
    index.SetDescFields(JoinNames(order.Fields, &order.Descending));
    index.SetCaseInsFields(JoinNames(order.Fields, &order.NoCase));
  }
  // A temporary table lives as long as its connection.
  table->SetConnectionFlag(cfPrepare, true);
  try {
    table->CreateTable();
    if (!order.Empty()) table->SetIndexName("SORT");
    table->Open();
  } catch (...) {
    table->SetConnectionFlag(cfPrepare, false);
    throw;
  }
  auto rows = std::make_unique<TKRBSQLTableDataSet>(std::move(table));
  if (!shape.empty()) rows->ReturnTo(result_tables_, std::move(shape));
  return rows;
}

bool TKRBSQLTableDataSet::EmptyForNextRun() {
  overwrite_ = false;
  // The table's own cursor, a local cursor (the constructor made sure of it).
  return cursor_ == nullptr && table_->IndexDefs().Count() == 0 &&
         EmptyForReuse(*table_, static_cast<TKRBLocalCursor*>(table_->Cursor()));
}

bool TKRBSQLTableDataSet::OverwriteNextRun() {
  overwrite_ = false;
  if (cursor_ != nullptr || table_->IndexDefs().Count() != 0) return false;
  auto* c = static_cast<TKRBLocalCursor*>(table_->Cursor());
  if (!ReusableAsCreated(*table_, c)) return false;
  // As EmptyTable asks: no other cursor is open on the table. The row is one in memory, where a
  // post can write over it.
  TKRBTemporaryTableData* data = TemporaryTableOf(c->Table());
  if (data == nullptr || data->Cursors.size() != 1 || data->RecordManager == nullptr || data->HasIndexes()) return false;
  const TKRBTemporaryRecordManager& records = data->Records();
  if (records.RecordCount != 1 || records.MemCount != 1) return false;
  c->ResetRecordBitmap();
  c->SetBOF();
  overwrite_ = true;
  return true;
}

bool TKRBSQLTableDataSet::EndOverwrite() {
  if (!overwrite_) return true;
  return EmptyForNextRun();
}

bool TKRBSQLRunContext::EmptyTemporaryTable(TKRBAODataSet& rows) {
  // The class is final: its objects are told by their type alone.
  return typeid(rows) == typeid(TKRBSQLTableDataSet) && static_cast<TKRBSQLTableDataSet&>(rows).EmptyForNextRun();
}

std::unique_ptr<TKRBAODataSet> TKRBSQLRunContext::CreateIntoTable(const std::vector<TKRBAOColumnDef>& columns,
                                                                 bool in_memory, const std::string& database_name,
                                                                 const std::string& table_name) {
  auto table = std::make_unique<TKRBTable>();
  table->SetSessionName(session_name_);
  if (in_memory && (database_name.empty() || database_name == "MEMORY"))
    table->SetInMemory(true);
  else
    table->SetDatabaseName(database_name.empty() ? database_name_ : database_name);
  table->SetTableName(table_name);
  if (table->Exists()) RaiseEngineError("Cannot create table. Table '%s' already exists", {table_name}, 30247);
  AddColumns(*table, columns);
  table->CreateTable();
  table->Open();
  return std::make_unique<TKRBSQLTableDataSet>(std::move(table));
}

std::unique_ptr<TKRBAODataSet> TKRBSQLRunContext::OpenTable(const std::string& database_name,
                                                           const std::string& session_name,
                                                           const std::string& table_name, bool in_memory) {
  const bool memory = in_memory && (database_name.empty() || database_name == "MEMORY");
  const std::string& session = session_name.empty() ? session_name_ : session_name;
  const std::string database = memory ? std::string() : (database_name.empty() ? database_name_ : database_name);
  // A memory table read by an earlier statement of the session: its cursor opens again.
  std::string key = session + '\n' + (memory ? std::string("\n") : database + '\t') + table_name;
  std::unique_ptr<TKRBTable> table;
  std::unique_ptr<TKRBLocalCursor> cursor;
  if (result_tables_->TakeCursor(key, table, cursor)) {
    bool opened = false;
    try {
      table->SetConnectionFlag(cfPrepare, true);
      // The database may have been closed and opened again since: the cursor takes its session
      // object now, as a new cursor would.
      TKRBDatabase* connected = table->Database();
      if (connected != nullptr && connected->SessionObject() != nullptr) {
        cursor->Session = connected->SessionObject();
        // Read-only as a new table component is: when its database or table is now.
        table->SetReadOnly(false);
        // The definitions the cursor read at its last opening stay while the table object and its
        // definitions stamp are the same (a change of structure by any session renews the stamp).
        cursor->KeepDefinitionsOnReopen = true;
        try {
          table->ReopenEngineCursor(*cursor);
        } catch (...) {
          cursor->KeepDefinitionsOnReopen = false;
          throw;
        }
        cursor->KeepDefinitionsOnReopen = false;
        // A database of that name in a file now: opened as a new cursor.
        opened = cursor->IsInMemoryTable();
        if (!opened) cursor->CloseTable();
      }
    } catch (...) {
      // The table changed or went: opened as a new statement would, which reports it.
    }
    if (opened) {
      auto rows = std::make_unique<TKRBSQLTableDataSet>(std::move(table), std::move(cursor));
      rows->ReturnCursorTo(result_tables_, std::move(key));
      return rows;
    }
    cursor.reset();
    IgnoreCleanupFailure([&table] { table->SetConnectionFlag(cfPrepare, false); });
  }
  table = std::make_unique<TKRBTable>();
  table->SetSessionName(session);
  if (memory)
    table->SetInMemory(true);
  else
    table->SetDatabaseName(database);
  table->SetTableName(table_name);
  // Only the engine cursor is opened: the operators never read the table component's fields.
  table->SetConnectionFlag(cfPrepare, true);
  try {
    cursor = table->OpenEngineCursor();
  } catch (...) {
    table->SetConnectionFlag(cfPrepare, false);
    throw;
  }
  auto rows = std::make_unique<TKRBSQLTableDataSet>(std::move(table), std::move(cursor));
  rows->ReturnCursorTo(result_tables_, std::move(key));
  return rows;
}

std::unique_ptr<TKRBAODataSet> TKRBSQLRunContext::OpenSubQuery(const std::string& sql_text,
                                                              const std::string& database_name,
                                                              const std::string& session_name, bool in_memory) {
  auto context = std::make_unique<TKRBSQLRunContext>(database_name.empty() ? database_name_ : database_name,
                                                     session_name.empty() ? session_name_ : session_name, in_memory,
                                                     false);
  auto processor = std::make_unique<TKRBLocalSQLProcessor>(*context);
  if (params_ != nullptr) processor->Params.Assign(*params_);
  context->SetParams(&processor->Params);
  processor->SQL = sql_text;
  TKRBAODataSet* rows = processor->Execute();
  if (rows == nullptr) RaiseEngineError("Error parsing sub-query - invalid SQL statement: \r\n%s", {sql_text}, 11656);
  return std::make_unique<TKRBSubQueryDataSet>(std::move(context), std::move(processor), rows);
}

void TKRBSQLRunContext::Prepare(const std::string& sql_text) {
  // The sub-query is parsed (not run) while the outer statement is: its errors come at once,
  // whether or not a row ever asks for its value.
  TKRBSQLRunContext context(database_name_, session_name_, in_memory_, false);
  TKRBSQLParams params;
  if (params_ != nullptr) params.Assign(*params_);
  context.SetParams(&params);
  TKRBLexer lexer(sql_text, &params);
  if (!lexer.NextCommand()) RaiseEngineError("Blank SQL command", {}, 30146);
  if (!ClassifyCommand(lexer).QueryExpression)
    RaiseEngineError("Error parsing sub-query - invalid SQL statement: \r\n%s", {sql_text}, 11656);
  TKRBSQLUnion statement(lexer, context);
}

void TKRBSQLRunContext::Run(const std::string& sql_text, std::vector<std::unique_ptr<TKRBVariant>>& first_column) {
  std::unique_ptr<TKRBAODataSet> rows = OpenSubQuery(sql_text, database_name_, session_name_, in_memory_);
  for (rows->First(); !rows->Eof(); rows->Next()) {
    auto value = std::make_unique<TKRBVariant>();
    if (rows->FieldCount() > 0) rows->GetFieldValue(*value, 0);
    first_column.push_back(std::move(value));
  }
}

}  // namespace krb
