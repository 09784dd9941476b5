// An operator's dataset over one table component: how the SQL statements read a base table, read
// or write a result table, and look up a join's keys. One class, written in three files by job:
//   sql_table_dataset.cpp  its life (opening, the pool it goes back to), reading, filters,
//                          indexes, and closing between the runs of a prepared statement;
//   result_row_store.cpp   writing a row (Append, SetFieldValue, Post, AppendCopiedRow) and
//                          emptying or overwriting a result table for the next run;
//   table_key_lookup.cpp   the key look-ups of a join's inner input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/components/join_key_table.h"
#include "engine/components/table_component.h"
#include "engine/sql/algebra_seams.h"
#include "engine/sql/sql_ao_expression.h"
#include "engine/storage/local_cursor.h"

namespace krb {

class TKRBIdleMark;
class TKRBLocalCursor;
class TKRBResultTablePool;
class TKRBTableData;
class TKRBTemporaryTableData;

// An operator's dataset over one table component. Rows are read and written through the
// table's cursor; the cursor is what a query component shows as its result.
class TKRBSQLTableDataSet final : public TKRBAODataSet {
 public:
  // Takes an open table.
  explicit TKRBSQLTableDataSet(std::unique_ptr<TKRBTable> table);
  // Takes a closed table connected by flag 1 and the engine cursor opened on it.
  TKRBSQLTableDataSet(std::unique_ptr<TKRBTable> table, std::unique_ptr<TKRBLocalCursor> cursor);
  ~TKRBSQLTableDataSet() override;

  TKRBCursor* Cursor() const;
  TKRBTable& Table() { return *table_; }
  // Empties a result table (its own cursor, no index) for another run of its statement; false
  // when it is not in the state it was created in.
  bool EmptyForNextRun();
  bool OverwriteNextRun() override;
  bool EndOverwrite() override;
  // A temporary table goes back to the pool (while the pool lives) instead of being dropped.
  void ReturnTo(std::weak_ptr<TKRBResultTablePool> pool, std::string shape) {
    pool_ = std::move(pool);
    shape_ = std::move(shape);
  }
  // The cursor of a memory table read goes back to the pool closed (while the pool lives and the
  // cursor is as a fresh one would be), pooled under `key`.
  void ReturnCursorTo(std::weak_ptr<TKRBResultTablePool> pool, std::string key) {
    pool_ = std::move(pool);
    cursor_key_ = std::move(key);
  }

  std::int32_t FieldCount() override;
  TKRBAOColumnDef FieldDef(std::int32_t field_no) override;
  std::int32_t RecordFieldCount() override;
  TKRBAOColumnDef RecordFieldDef(std::int32_t field_no) override;
  std::string TableName() override;
  void First() override;
  void Next() override;
  bool Eof() override { return eof_; }
  std::int64_t RecordCount() override;
  void GetFieldValue(TKRBVariant& value, std::int32_t field_no) override;
  void GetRecordValue(TKRBVariant& value, std::int32_t field_no) override;
  bool GetRecordInteger(std::int32_t field_no, std::int64_t& value, bool& null) override;
  bool FindIntegerField(std::int32_t field_no, IntegerFieldPlace& place) override;
  void Append() override;
  void SetFieldValue(const TKRBVariant& value, std::int32_t field_no) override;
  void SetFieldsFrom(const std::vector<CopiedField>& fields) override;
  void Post() override;
  void AppendCopiedRow(const std::vector<CopiedField>& fields) override;
  void PlanCopiedRows(const std::vector<TKRBColumnSource>& sources) override;
  bool AppendPlannedRow() override;
  // Leaves the other fields out of the cursor's reads (TKRBLocalCursor::FieldsRead); not while a
  // key lookup keeps row images, nor for a table whose rows lie in memory (its reads take every
  // field at once). True when the reads are limited.
  bool ReadFieldsOnly(const std::vector<std::int32_t>& record_fields) override;
  // A result table in "TEMP" whose rows all lie in memory reorders them where they are.
  bool ReorderRows(std::span<const std::uint32_t> order) override;
  void ApplyProjection(const std::vector<std::string>& field_names,
                       const std::vector<std::string>& display_names) override;
  void SetFilterCondition(TKRBAOExpression* condition) override;
  bool TakeFilterCondition(TKRBAOExpression& condition) override;
  std::string FindIndexForOrder(const TKRBAOSortOrder& order) override;
  bool HasIndex(const std::string& index_name) override;
  void SetIndexName(const std::string& index_name) override;
  void SetKeyLookup(const std::vector<std::int32_t>& record_fields,
                    const std::vector<const TKRBVariant*>& values, bool by_index) override;
  void SetIntegerKeyLookup(std::int32_t record_field, std::int64_t key) override;
  std::int64_t FirstOfIntegerKey(std::int32_t record_field, std::int64_t key) override;
  void ClearKeyLookup() override;
  void ReadAhead() override { read_ahead_ = true; }
  // For a reader that takes rows read ahead as they lie: the image of the current row and of
  // the rows read ahead behind it (`count` in all, `stride` bytes apart, each the record data,
  // its record ID and mark), valid until the next Next; the dataset then stands on the last of
  // them as a Next to each would leave it. Null when the current row was not read ahead.
  const std::uint8_t* TakeRowsReadAhead(std::int32_t& count, std::size_t& stride);
  bool HasUsableIndex(const std::vector<std::string>& field_names, bool unique_only) override;
  std::int64_t CurrentRowId() override;
  bool IsTemporary() override;
  bool MayCloseBetweenRuns() override;
  void CloseBetweenRuns(TKRBIdleMark& mark) override;
  bool ReopenForRun(bool read_follows) override;
  void RefreshFilter() override;
  void BeginRead() override;
  void EndRead() override;

 private:
  // ---- reading and the life between runs (sql_table_dataset.cpp) ----
  // The cursor for any use: whatever it is asked may change what the row store's verdict rests
  // on (ready_row_store_), so the verdict is asked again at the next copied row.
  TKRBLocalCursor& C() const {
    ready_row_store_ = nullptr;
    return Cur();
  }
  // The cursor as the copied row's write takes it: the write changes nothing the verdict rests on.
  TKRBLocalCursor& Cur() const {
    return cursor_ != nullptr ? *cursor_ : *static_cast<TKRBLocalCursor*>(table_->Cursor());
  }
  // Closes the cursor and gives it with the table component to the pool; false (nothing
  // changed) when the cursor is not in the state of a fresh one.
  bool ParkCursor(TKRBResultTablePool& pool);
  void Read(std::int32_t mode);
  // Next of a dataset read ahead: the next row from the rows read ahead, reading more where
  // they are used up or the cursor has moved since the last one was given.
  void NextReadAhead();
  void Value(TKRBVariant& value, std::int32_t field_no, bool by_table_field);

  std::unique_ptr<TKRBTable> table_;
  // The cursor of a table read without opening the table component (else the table's own).
  std::unique_ptr<TKRBLocalCursor> cursor_;
  // A table of a database file closed between runs (CloseBetweenRuns).
  bool closed_between_runs_ = false;
  // While a memory table's cursor is left open between runs: the statement's idle mark it is
  // under (CloseBetweenRuns).
  TKRBIdleMark* idle_mark_ = nullptr;
  // While a table of a database file is closed between runs: the filter the closed cursor had.
  std::unique_ptr<TKRBExpression> parked_filter_;
  // The projection given the cursor (a cursor that keeps its definitions keeps it).
  std::vector<std::string> projection_names_;
  std::weak_ptr<TKRBResultTablePool> pool_;
  std::string shape_;
  std::string cursor_key_;
  bool eof_ = true;
  // Rows read ahead (ReadAhead): their images (record data and mark, ahead_size_ bytes each),
  // how many there are, the next one to give and the record ID of the one given last. The
  // images are wiped before their memory goes back.
  static constexpr std::int32_t kReadAheadRows = 32;
  bool read_ahead_ = false;
  std::vector<std::uint8_t> ahead_;
  std::size_t ahead_size_ = 0;
  std::int32_t ahead_count_ = 0;
  std::int32_t ahead_pos_ = 0;
  TKRBRecordID ahead_given_{};
  void ClearReadAhead();
  // Where GetRecordValue finds each table field in the record (Size -1: a BLOB, read through
  // the cursor); made on first use.
  struct StoredField {
    std::int32_t Offset = 0;
    std::int32_t Size = -1;
    std::uint8_t BaseType = 0;
  };
  std::vector<StoredField> stored_fields_;
  void NoteStoredFields(TKRBLocalCursor& c);
  // The stored field `field_no` when it holds a signed integer of 4 or 8 bytes; else null.
  const StoredField* StoredInteger(TKRBLocalCursor& c, std::int32_t field_no);

  // ---- the result-row store (result_row_store.cpp) ----
  // The one write every row ends in: the copied fields, or (null) the row in the cursor's
  // buffer, by the first route that applies (the table of routes opens result_row_store.cpp).
  void WriteRow(const std::vector<CopiedField>* fields);
  TKRBVariant write_value_;
  TKRBVariant read_value_;
  // A new row of a temporary table as Append first made it (empty until then).
  std::vector<std::uint8_t> blank_row_;
  // The buffer's row as a new row of a result table without keys, checks, BLOB streams or a
  // built record set, as PostRecord would make it; false (and nothing done) for any other row.
  // `over_last`: the row goes over the one row OverwriteNextRun left instead of after it.
  bool AppendToRowStore(TKRBLocalCursor& c, bool over_last = false);
  // The table's one row stays for the next Post to write over (OverwriteNextRun).
  bool overwrite_ = false;
  // The row store of a result table that takes a new row straight away (as AppendToRowStore
  // does); null for any other table.
  TKRBTemporaryTableData* RowStoreFor(TKRBLocalCursor& c);
  // The row store RowStoreFor gave the copied row written last, while nothing but further copied
  // rows has reached the dataset since (C forgets it): rows written one after another take it
  // without asking again.
  mutable TKRBTemporaryTableData* ready_row_store_ = nullptr;
  // `table` as a temporary table (null for another kind), looked up once per table.
  TKRBTemporaryTableData* TemporaryTableOf(TKRBTableData* table);
  // AppendCopiedRow of a row whose every copied field is a planned byte copy, written into the
  // row store's memory without the cursor's buffer; false (and nothing done) for any other row.
  bool AppendCopiedToRowStore(const std::vector<CopiedField>& fields);
  // AppendCopiedRow of the row that goes over the one row OverwriteNextRun left, written there
  // without the cursor's buffer; false (and nothing done) where AppendCopiedToRowStore could not.
  bool OverwriteCopiedInRowStore(const std::vector<CopiedField>& fields);
  // The blank row with the copied fields' bytes, into `out` (`size` bytes of a row store's row, no
  // more than the blank row's). Each field is checked as it comes: false (the row half written)
  // for one that is not a planned byte copy from a source's buffer.
  bool WriteCopiedRow(std::uint8_t* out, std::size_t size, const std::vector<CopiedField>& fields);
  // The cursor on row `id` of the row store, just written there.
  void StandOnWrittenRow(TKRBLocalCursor& c, const TKRBRecordID& id);
  TKRBTableData* row_store_of_ = nullptr;
  TKRBTemporaryTableData* row_store_ = nullptr;
  // How SetFieldsFrom fills each field from the source it was last given: the bytes of a source
  // field that stores its value alike are copied (Size >= 0), else the value is.
  struct FieldCopy {
    TKRBAODataSet* Source = nullptr;
    std::int32_t SourceField = -1;
    std::int32_t SourceOffset = 0;
    std::int32_t TableField = 0;
    std::int32_t Offset = 0;
    std::int32_t Size = -1;
  };
  std::vector<FieldCopy> field_copies_;
  FieldCopy& PlanFieldCopy(TKRBAODataSet& source, std::int32_t source_field, std::int32_t field_no);
  // The rows PlanCopiedRows announced: their sources (the caller's), and once a second row comes
  // after the first went into the row store the usual way, each field's byte copy from its
  // source's buffer and the flags that make it NULL (bits of NullFlags, each flag read once a
  // row). A plan that cannot be made (a field not copied as bytes, more than 64 flags) is refused
  // for the rest of the rows. Made on first use and kept apart, so that a dataset of a one-row
  // result stays as small as it was.
  struct PlannedCopy {
    void* const* In = nullptr;
    std::uint64_t NullWhen = 0;
    std::int32_t SourceField = 0;
    std::int32_t SourceOffset = 0;
    std::int32_t TableField = 0;
    std::int32_t Offset = 0;
    std::int32_t Size = 0;
  };
  struct RowPlan {
    bool Made = false;
    bool Refused = false;
    std::vector<PlannedCopy> Copies;
    std::vector<const bool*> NullFlags;
  };
  const std::vector<TKRBColumnSource>* planned_sources_ = nullptr;
  std::unique_ptr<RowPlan> row_plan_;
  bool MakeRowPlan();
  // Planned by an earlier row of SetFieldsFrom for this source and field, as a byte copy.
  static bool IsPlannedCopy(const CopiedField& field, const FieldCopy& copy) {
    return copy.Source == field.Source && copy.SourceField == field.SourceField && copy.Size >= 0;
  }

  // ---- key look-ups (table_key_lookup.cpp) ----
  void GoToMatch();
  // SetIntegerKeyLookup's lookup set, the dataset not moved.
  void StartIntegerLookup(std::int32_t record_field, std::int64_t key);
  // Key lookups of a join: the rows under the key of their join fields, each with its record ID
  // and, when all of them take no more than kMostImageBytes, room for the record buffer as reading
  // the row left it: a row read once for a match is shown from there when it matches again.
  static constexpr std::size_t kMostImageBytes = std::size_t{16} << 20;
  void BuildKeyTable(const std::vector<std::int32_t>& record_fields);
  // Forgets the key table; the record images are wiped before their memory goes back. Rows
  // written one after another (a result table's) find nothing to forget.
  void ClearKeyTable() {
    if (!key_rows_.empty() || key_images_ != nullptr || keys_.InUse()) ForgetKeyTable();
  }
  void ForgetKeyTable();
  void ClearKeyImages();
  TKRBJoinKeyTable keys_;
  std::vector<TKRBRecordID> key_rows_;
  std::unique_ptr<std::uint8_t[]> key_images_;
  std::vector<bool> has_image_;
  std::size_t image_size_ = 0;
  std::vector<std::unique_ptr<TKRBVariant>> key_row_;
  std::vector<const TKRBVariant*> key_values_;
  bool lookup_active_ = false;
  // A key lookup by an index (a range of its leading columns on the cursor): the index the
  // cursor had before, the one searched and the range key (a record buffer with the key fields).
  // A unique index over the key fields alone is searched for its one row instead (unique_key_,
  // First's search with the range key as the search key: no range is scanned).
  std::string KeyIndexFor(const std::vector<std::string>& field_names, bool unique_only);
  std::string FindKeyIndex(const std::vector<std::string>& field_names, bool unique_only);
  void SearchKeyIndex(const std::vector<std::int32_t>& record_fields, const std::vector<const TKRBVariant*>& values);
  void LeaveKeyIndex();
  bool index_lookup_ = false;
  bool key_index_set_ = false;
  // The index the key fields were last searched by (KeyIndexFor's answers hold for them).
  std::vector<std::int32_t> key_index_fields_;
  std::string key_index_;
  bool key_index_unique_ = false;
  bool unique_key_ = false;
  std::int32_t unique_key_fields_ = 0;
  // KeyIndexFor's answers: a kept join asks the same at every run, and the indexes stay as they
  // are while the dataset reads the table (a change of them lets a kept read go).
  struct KeyIndexAnswer {
    std::vector<std::string> FieldNames;
    bool UniqueOnly = false;
    std::string Index;
  };
  std::vector<KeyIndexAnswer> key_index_answers_;
  std::string index_before_;
  std::vector<std::uint8_t> range_key_;
  TKRBVariant range_value_;
  std::span<const std::uint32_t> matches_;
  std::size_t match_pos_ = 0;
};

}  // namespace krb
