// The result-row store: how a row an operator writes gets into its table (TKRBSQLTableDataSet's
// writes, declared in sql_table_dataset.h). A result table's row goes straight into the
// temporary table's row store where nothing else must see it; any other row is posted through
// the cursor.
//
// Every row ends in one write, WriteRow: Post hands it the row in the cursor's buffer (made by
// Append and SetFieldValue / SetFieldsFrom), AppendCopiedRow the copied fields alone. Rows of
// copied fields announced by PlanCopiedRows go by one plan of their copies (AppendPlannedRow)
// once a first one went into the row store by AppendCopiedToRowStore; any other of them goes to
// WriteRow. It takes the first route that applies:
//
//   row given as    the table                                  route
//   --------------  -----------------------------------------  ---------------------------------
//   copied fields   its one row left by OverwriteNextRun,      the fields' bytes over that row
//                   every field a planned byte copy            (OverwriteCopiedInRowStore)
//   copied fields   a row store (RowStoreFor), the blank row   the fields' bytes appended in the
//                   known, every field a planned byte copy     row store's memory
//                                                              (AppendCopiedToRowStore)
//   copied fields   any other                                  Append and SetFieldsFrom into the
//                                                              buffer, then as the buffer
//   the buffer      its one row left by OverwriteNextRun, a    the buffer over that row
//                   row store                                  (AppendToRowStore, over_last)
//   the buffer      a last row that cannot be written over     the table emptied first (10540
//                                                              when it cannot be), then below
//   the buffer      a row store: a result table without        appended to the row store
//                   keys, checks, BLOB streams or a built      (AppendToRowStore)
//                   record set
//   the buffer      any other (a base table, a sort index,     posted through the cursor
//                   a table the row store refused)             (PostRecord)
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/base/krb_exception.h"
#include "engine/components/result_table_pool.h"
#include "engine/components/sql_table_dataset.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/table_data.h"
#include "engine/storage/temp_engine.h"

namespace krb {

namespace {

// A field's bytes, `size` of them (a field's size, not negative): the usual sizes (integers,
// dates, floats, short texts) as moves of a known size instead of a call.
inline void CopyFieldBytes(std::uint8_t* out, const std::uint8_t* in, std::int32_t size) {
  const auto n = static_cast<std::size_t>(size);
  if (n == 4) {
    std::memcpy(out, in, 4);
  } else if (n == 8) {
    std::memcpy(out, in, 8);
  } else if (n > 8 && n <= 16) {
    // Two moves that overlap where the field is shorter than 16 bytes.
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n > 16 && n <= 32) {
    std::memcpy(out, in, 16);
    std::memcpy(out + n - 16, in + n - 16, 16);
  } else {
    std::memcpy(out, in, n);
  }
}

// A field copied into a row that starts blank (every field NULL): a NULL source field leaves it so.
inline void CopyIntoBlankRow(std::uint8_t* out, const std::uint8_t* in, std::int32_t source_field,
                             std::int32_t source_offset, std::int32_t table_field, std::int32_t offset,
                             std::int32_t size) {
  if (GetBufferBit(source_field, in)) return;
  SetBufferBit(false, table_field, out);
  CopyFieldBytes(out + offset, in + source_offset, size);
}

}  // namespace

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
    CopyFieldBytes(out + copy->Offset, in + copy->SourceOffset, copy->Size);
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

bool TKRBSQLTableDataSet::AppendToRowStore(TKRBLocalCursor& c, bool over_last) {
  TKRBTemporaryTableData* data = RowStoreFor(c);
  if (data == nullptr) return false;
  TKRBRecordID id;
  TKRBTemporaryRecordManager& records = data->Records();
  if (over_last) {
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

// Inlined into both public writes: a prepared lookup's row takes no extra call.
[[gnu::always_inline]] inline void TKRBSQLTableDataSet::WriteRow(const std::vector<CopiedField>* fields) {
  if (fields != nullptr) {
    if (overwrite_ ? OverwriteCopiedInRowStore(*fields) : AppendCopiedToRowStore(*fields)) return;
    Append();
    SetFieldsFrom(*fields);
  }
  TKRBLocalCursor& c = C();
  if (overwrite_) {
    overwrite_ = false;
    if (AppendToRowStore(c, true)) {
      ClearKeyTable();
      return;
    }
    // The last run's row goes before this one is added, as if the table had been emptied at the
    // start.
    if (!EmptyForNextRun())
      RaiseEngineError("Error adding record, table name = %s", {c.TableName}, 10540);
  }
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

void TKRBSQLTableDataSet::Post() { WriteRow(nullptr); }

void TKRBSQLTableDataSet::AppendCopiedRow(const std::vector<CopiedField>& fields) { WriteRow(&fields); }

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
    if (!IsPlannedCopy(field, copy)) return false;
    if (buffer_of != field.Source) {
      buffer_of = field.Source;
      in = static_cast<const std::uint8_t*>(static_cast<TKRBSQLTableDataSet&>(*field.Source).C().CurrentBuffer);
      if (in == nullptr) return false;
    }
    CopyIntoBlankRow(out, in, field.SourceField, copy.SourceOffset, copy.TableField, copy.Offset, copy.Size);
  }
  return true;
}

[[gnu::always_inline]] inline void TKRBSQLTableDataSet::StandOnWrittenRow(TKRBLocalCursor& c, const TKRBRecordID& id) {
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
  TKRBLocalCursor& c = Cur();
  TKRBTemporaryTableData* data = ready_row_store_;
  if (data == nullptr && (data = RowStoreFor(c)) == nullptr) return false;
  TKRBTemporaryRecordManager& records = data->Records();
  const auto size = static_cast<std::size_t>(records.RecordSize);
  if (size > blank_row_.size() || fields.size() > field_copies_.size()) return false;
  TKRBRecordID id;
  std::uint8_t* out = records.AppendInMemory(id);
  if (out == nullptr) return false;
  if (!WriteCopiedRow(out, size, fields)) {
    // The row is written whole the usual way instead.
    records.TakeBackLastAppend();
    return false;
  }
  StandOnWrittenRow(c, id);
  ready_row_store_ = data;
  return true;
}

void TKRBSQLTableDataSet::PlanCopiedRows(const std::vector<TKRBColumnSource>& sources) {
  planned_sources_ = sources.empty() ? nullptr : &sources;
  if (row_plan_ != nullptr) *row_plan_ = RowPlan{};
}

bool TKRBSQLTableDataSet::MakeRowPlan() {
  if (row_plan_ == nullptr) row_plan_ = std::make_unique<RowPlan>();
  RowPlan& plan = *row_plan_;
  plan.Refused = true;
  // The field definitions asked here change nothing the row store's verdict rests on.
  TKRBTemporaryTableData* const ready = ready_row_store_;
  const std::vector<TKRBColumnSource>& sources = *planned_sources_;
  if (sources.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
  plan.Copies.clear();
  plan.NullFlags.clear();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const TKRBColumnSource& source = sources[i];
    if (source.DataSet == nullptr) return false;
    const FieldCopy& copy = PlanFieldCopy(*source.DataSet, source.FieldNo, static_cast<std::int32_t>(i));
    // A planned byte copy has a dataset of this kind as its source.
    if (copy.Size < 0) return false;
    PlannedCopy planned;
    planned.In = &static_cast<TKRBSQLTableDataSet&>(*source.DataSet).Cur().CurrentBuffer;
    for (const bool* flag : source.NullWhen) {
      auto at = std::find(plan.NullFlags.begin(), plan.NullFlags.end(), flag);
      if (at == plan.NullFlags.end()) {
        if (plan.NullFlags.size() == 64) return false;
        at = plan.NullFlags.insert(at, flag);
      }
      planned.NullWhen |= std::uint64_t{1} << (at - plan.NullFlags.begin());
    }
    planned.SourceField = copy.SourceField;
    planned.SourceOffset = copy.SourceOffset;
    planned.TableField = copy.TableField;
    planned.Offset = copy.Offset;
    planned.Size = copy.Size;
    plan.Copies.push_back(planned);
  }
  ready_row_store_ = ready;
  plan.Refused = false;
  plan.Made = true;
  return true;
}

bool TKRBSQLTableDataSet::AppendPlannedRow() {
  // As AppendCopiedToRowStore, once a copied row went into the row store: the same verdict on
  // the table, the same bytes in the row.
  TKRBTemporaryTableData* data = ready_row_store_;
  if (data == nullptr || overwrite_ || blank_row_.empty() || planned_sources_ == nullptr) return false;
  if (row_plan_ == nullptr || !row_plan_->Made) {
    if ((row_plan_ != nullptr && row_plan_->Refused) || !MakeRowPlan()) return false;
  }
  const RowPlan& plan = *row_plan_;
  TKRBTemporaryRecordManager& records = data->Records();
  const auto size = static_cast<std::size_t>(records.RecordSize);
  if (size > blank_row_.size()) return false;
  TKRBRecordID id;
  std::uint8_t* out = records.AppendInMemory(id);
  if (out == nullptr) return false;
  std::memcpy(out, blank_row_.data(), size);
  std::uint64_t null = 0;
  for (std::size_t k = 0; k < plan.NullFlags.size(); ++k) null |= std::uint64_t{*plan.NullFlags[k]} << k;
  for (const PlannedCopy& copy : plan.Copies) {
    if ((copy.NullWhen & null) != 0) continue;
    const auto* in = static_cast<const std::uint8_t*>(*copy.In);
    if (in == nullptr) {
      records.TakeBackLastAppend();
      return false;
    }
    CopyIntoBlankRow(out, in, copy.SourceField, copy.SourceOffset, copy.TableField, copy.Offset, copy.Size);
  }
  StandOnWrittenRow(Cur(), id);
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
  if (!WriteCopiedRow(records.MemoryRowToWrite(0), size, fields)) return false;
  overwrite_ = false;
  StandOnWrittenRow(C(), TKRBTemporaryRecordManager::MakeID(0));
  return true;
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

bool TKRBSQLTableDataSet::EmptyForNextRun() {
  overwrite_ = false;
  ready_row_store_ = nullptr;
  // The table's own cursor, a local cursor (the constructor made sure of it).
  return cursor_ == nullptr && table_->IndexDefs().Count() == 0 &&
         EmptyForReuse(*table_, static_cast<TKRBLocalCursor*>(table_->Cursor()));
}

bool TKRBSQLTableDataSet::OverwriteNextRun() {
  overwrite_ = false;
  ready_row_store_ = nullptr;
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

}  // namespace krb
