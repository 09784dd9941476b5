// The narrow interfaces through which the operator tree of a SELECT reaches what lies outside
// it: the parsed expressions of its select list and conditions, and the datasets it reads
// (base tables, sub-queries) and writes (result tables in the built-in "TEMP" database or the
// target of SELECT ... INTO). The expression subsystem and the dataset components implement
// them; the operators know nothing else of either.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/variant.h"

namespace krb {

class TKRBAO;
class TKRBAODataSet;
class TKRBIdleMark;
class TKRBLexer;

// A parsed expression as an operator uses it.
class TKRBAOExpression {
 public:
  virtual ~TKRBAOExpression() = default;
  // Field references of the expression read their columns from `op` from now on.
  virtual void BindToOperator(TKRBAO* op) = 0;
  // The value for the operator's current row; null only when the expression has no root.
  virtual TKRBVariant* Evaluate(bool keep_null) = 0;
  // As a condition: NULL (UNKNOWN) counts as not met.
  virtual bool GetBooleanResult() = 0;
  virtual std::uint8_t GetDataType() = 0;
  virtual std::int32_t GetDataSize() = 0;
  virtual bool ContainsAggregate() = 0;
  // COUNT(*) somewhere in the expression; the root itself is COUNT(*).
  virtual bool ContainsCountAll() = 0;
  virtual bool IsCountAll() = 0;
  // The aggregates of the expression start a new group / take the bound operator's current
  // row, standing for `row_count` rows.
  virtual void InitAggregates() = 0;
  virtual void AccumulateAggregates(std::int64_t row_count) = 0;
  // The aggregates keep one state per group, numbered from 0 (InitAggregates drops them all and
  // starts group 0): from now on they take rows into, and answer from, group `group`'s state
  // (one not used before starts empty).
  virtual void SelectAggregateGroup(std::size_t group) = 0;
  // The expression is a single field reference; its qualifier and name.
  virtual bool IsField() = 0;
  virtual void GetFieldName(std::string& table_name, std::string& field_name) = 0;
  // A copy as parsed, bound to nothing, for a tree that takes its conditions apart while the
  // statement keeps this one; null when the expression cannot be copied.
  virtual std::unique_ptr<TKRBAOExpression> Clone() const { return nullptr; }
};

// Reads expressions for the statement parsers from the lexer's current token; the reader stops
// on the first token that does not belong to the expression. The expression subsystem
// implements it.
class TKRBExpressionReader {
 public:
  virtual ~TKRBExpressionReader() = default;
  // A value expression; null when none can be read at the current token.
  virtual std::unique_ptr<TKRBAOExpression> ParseValue(TKRBLexer& lexer) = 0;
  // A search condition (raises the parser's errors).
  virtual std::unique_ptr<TKRBAOExpression> ParseCondition(TKRBLexer& lexer) = 0;
};

// Where a column's value lies when it is a dataset's field read through links alone: the
// dataset and its table field, and the null flags of the outer joins whose NULL extension of
// that side makes it NULL. DataSet is null for any other column.
struct TKRBColumnSource {
  TKRBAODataSet* DataSet = nullptr;
  std::int32_t FieldNo = -1;
  std::vector<const bool*> NullWhen;
  bool IsNullNow() const {
    for (const bool* null : NullWhen)
      if (*null) return true;
    return false;
  }
};

// One column of a dataset: the definition a result table is created with.
struct TKRBAOColumnDef {
  std::string Name;
  std::uint8_t DataType = 0;  // declared (advanced) field type
  std::int32_t Size = 0;
  std::uint8_t BlobCompressionAlgorithm = 0;
  std::uint8_t BlobCompressionMode = 0;
  std::int32_t BlobBlockSize = 0;
};

// The order of a result table's sort index: upper-cased column names with one direction and
// one case flag each.
struct TKRBAOSortOrder {
  std::vector<std::string> Fields;
  std::vector<bool> Descending;
  std::vector<bool> NoCase;
  bool Empty() const { return Fields.empty(); }
};

// A dataset that an operator reads or fills, positioned on one row at a time.
class TKRBAODataSet {
 public:
  virtual ~TKRBAODataSet() = default;

  // The fields as the dataset shows them (after a projection).
  virtual std::int32_t FieldCount() = 0;
  virtual TKRBAOColumnDef FieldDef(std::int32_t field_no) = 0;
  // The table's own fields, whatever the projection.
  virtual std::int32_t RecordFieldCount() = 0;
  virtual TKRBAOColumnDef RecordFieldDef(std::int32_t field_no) = 0;
  virtual std::string TableName() = 0;

  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() = 0;
  // The rows the dataset sees (after its filter).
  virtual std::int64_t RecordCount() = 0;
  // The current row's value of field `field_no` as the dataset shows it (after a projection).
  virtual void GetFieldValue(TKRBVariant& value, std::int32_t field_no) = 0;
  // The current row's value of the table's own field `field_no`, whatever the projection: the
  // operators' columns and conditions read a base table this way.
  virtual void GetRecordValue(TKRBVariant& value, std::int32_t field_no) = 0;
  // The current row's value of the table's own field `field_no` as an integer, `null` set for
  // NULL, where the field stores integers the dataset reads without a value in between; false
  // (and GetRecordValue reads the field) otherwise.
  virtual bool GetRecordInteger(std::int32_t field_no, std::int64_t& value, bool& null) {
    (void)field_no;
    (void)value;
    (void)null;
    return false;
  }

  // Where the table's own field `field_no` of the current row lies while the dataset's rows are
  // read, for a reader that takes an integer field without a call per row: the place of the
  // pointer to the row's buffer (its null flags numbered by table field), the field's offset and
  // its size (a signed integer of 4 or 8 bytes). False where GetRecordInteger would not read the
  // field so; the place holds while the dataset is read without a change of its table between.
  struct IntegerFieldPlace {
    void* const* Buffer = nullptr;
    std::int32_t FieldNo = 0;
    std::int32_t Offset = 0;
    std::int32_t Size = 0;
    // The field's value in `buffer` (a row as the dataset reads it); true, `value` untouched,
    // where it is NULL.
    bool Read(const std::uint8_t* buffer, std::int64_t& value) const {
      if (GetBufferBit(FieldNo, buffer)) return true;
      if (Size == 4) {
        std::int32_t v = 0;
        std::memcpy(&v, buffer + Offset, sizeof v);
        value = v;
      } else {
        std::memcpy(&value, buffer + Offset, sizeof value);
      }
      return false;
    }
  };
  virtual bool FindIntegerField(std::int32_t field_no, IntegerFieldPlace& place) {
    (void)field_no;
    (void)place;
    return false;
  }

  // Writing: Append starts a new row, Post stores it.
  virtual void Append() = 0;
  virtual void SetFieldValue(const TKRBVariant& value, std::int32_t field_no) = 0;
  // A field of the new row taken from another dataset's current row: `Source`'s table field
  // `SourceField`; NULL where Source is null and `Null` is set; left alone where neither.
  struct CopiedField {
    TKRBAODataSet* Source = nullptr;
    std::int32_t SourceField = -1;
    bool Null = false;
  };
  // SetFieldValue of field i with what `fields[i]` names (the source's current value, or NULL), for
  // each i: a dataset may copy the stored bytes where both fields store a value alike.
  virtual void SetFieldsFrom(const std::vector<CopiedField>& fields) {
    TKRBVariant value;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const CopiedField& field = fields[i];
      if (field.Source == nullptr && !field.Null) continue;
      if (field.Source != nullptr)
        field.Source->GetRecordValue(value, field.SourceField);
      else
        value.SetNull();
      SetFieldValue(value, static_cast<std::int32_t>(i));
    }
  }
  virtual void Post() = 0;
  // Append, SetFieldsFrom(fields) and Post of a row that has no other field set: a dataset may
  // write the copied bytes straight into its store.
  virtual void AppendCopiedRow(const std::vector<CopiedField>& fields) {
    Append();
    SetFieldsFrom(fields);
    Post();
  }
  // Rows of copied fields alone to come, field i from `sources[i]` (each with a dataset) in every
  // one, NULL in a row where one of its NullWhen flags is set: a dataset may plan their copies
  // once (the sources and their flags outlive the rows) and write each by AppendPlannedRow.
  virtual void PlanCopiedRows(const std::vector<TKRBColumnSource>& sources) { (void)sources; }
  // The next row of the planned copies written; false (nothing done) when the dataset cannot
  // write it so, and the row goes by AppendCopiedRow instead.
  virtual bool AppendPlannedRow() { return false; }
  // A result table made by CreateTemporaryTable without a sort index that holds one row, for the
  // next run of a kept statement: emptied as EmptyTemporaryTable empties it, except that the row
  // stays for the next Post to write over (a run of one row costs no emptying and no append).
  // False, nothing done, for any other table or count of rows.
  virtual bool OverwriteNextRun() { return false; }
  // The end of a run begun with OverwriteNextRun: a row no Post wrote over goes. False when the
  // table could not be emptied; it must not be read then.
  virtual bool EndOverwrite() { return true; }
  // The rows are read for the table's own fields `record_fields` only from now on (empty: every
  // field again): a dataset may leave the others out of its reads, and they read as NULL meanwhile.
  // True when it does.
  virtual bool ReadFieldsOnly(const std::vector<std::int32_t>& record_fields) {
    (void)record_fields;
    return false;
  }
  // Puts the rows the dataset was filled with (Append/Post, numbered from 0 in that order) in
  // the order `order` gives: row order[i] becomes the i-th. False, and the rows as they were,
  // when the dataset cannot.
  virtual bool ReorderRows(std::span<const std::uint32_t> order) {
    (void)order;
    return false;
  }

  // Shows only `field_names` (in that order) under `display_names`.
  virtual void ApplyProjection(const std::vector<std::string>& field_names,
                               const std::vector<std::string>& display_names) = 0;
  // The rows of the dataset are read through `condition` from now on (not owned; null clears).
  virtual void SetFilterCondition(TKRBAOExpression* condition) = 0;
  // The dataset evaluates `condition` itself from now on (served by its indexes where they
  // fit) and the expression is used up; false when the dataset cannot, and the expression stays.
  virtual bool TakeFilterCondition(TKRBAOExpression& condition) {
    (void)condition;
    return false;
  }
  // An index over exactly this order; its name, or "" when there is none.
  virtual std::string FindIndexForOrder(const TKRBAOSortOrder& order) = 0;
  virtual bool HasIndex(const std::string& index_name) = 0;
  // Rows are read in the order of this index ("" the table's natural order).
  virtual void SetIndexName(const std::string& index_name) = 0;

  // Key lookup of a join: from now on the dataset shows only the rows (that pass its filter and)
  // whose table fields `record_fields` equal `values`, compared case-sensitively; a NULL value
  // matches nothing. With `by_index` (after HasUsableIndex said yes for these fields) each lookup
  // is a search of that index, the values being of the fields' own storage types; else a hash of
  // the rows by those fields that the dataset builds once for the statement: never a scan per
  // lookup.
  virtual void SetKeyLookup(const std::vector<std::int32_t>& record_fields,
                            const std::vector<const TKRBVariant*>& values, bool by_index) = 0;
  // SetKeyLookup of the hash for the single field `record_field` and an integer value.
  virtual void SetIntegerKeyLookup(std::int32_t record_field, std::int64_t key) {
    TKRBVariant value;
    value.SetAsLargeInt(key);
    SetKeyLookup({record_field}, {&value}, false);
  }
  // SetIntegerKeyLookup, then First: 0 when the dataset stands on no row of the key, else the
  // rows of the key Next would show from this one on (this one included), or -1 when unknown.
  virtual std::int64_t FirstOfIntegerKey(std::int32_t record_field, std::int64_t key) {
    SetIntegerKeyLookup(record_field, key);
    First();
    return Eof() ? 0 : -1;
  }
  virtual void ClearKeyLookup() = 0;
  // The dataset is read through in order, once for each First (a join's driving input): it may
  // read several rows ahead at a time. The rows it gives stay the same.
  virtual void ReadAhead() {}
  // The dataset has an index whose leading columns are `field_names` (in any order) and compare
  // them case-sensitively, with `unique_only` a unique one of these columns alone (a search
  // finds at most one row): SetKeyLookup can search it.
  virtual bool HasUsableIndex(const std::vector<std::string>& field_names, bool unique_only) = 0;
  // The identity of the current row within the dataset (stable while the statement runs).
  virtual std::int64_t CurrentRowId() = 0;

  // The dataset is the result of a statement read from a temporary table (not editable live).
  virtual bool IsTemporary() = 0;
  // A base table read again by a prepared statement, which stands in no other connection's way
  // between runs: a table of a database file is closed (an open cursor holds a lock other
  // processes see) and opened before the next run, a memory table's cursor left open under the
  // statement's idle mark (`mark`, one for all its tables), for a change of its structure to
  // close. The statement marks it idle after the last of its tables and resumes it before the
  // first (a change closed a cursor: the statement is built anew).
  virtual bool MayCloseBetweenRuns() { return false; }
  virtual void CloseBetweenRuns(TKRBIdleMark& /*mark*/) {}
  // Opens the table closed by CloseBetweenRuns again, with the filter and columns it had; false
  // (and closed) when the table read its definitions anew, which may have changed since.
  // `read_follows`: the read comes at once (TKRBLocalCursor::OpenForOneRead), no other statement
  // of the text running before it.
  virtual bool ReopenForRun(bool /*read_follows*/) { return true; }
  // The rows that pass the filter, and those of a key lookup, are found anew from now on (the
  // filter's constants may have new values, the table new rows).
  virtual void RefreshFilter() {}
  // The base table is read in one state while a statement runs.
  virtual void BeginRead() = 0;
  virtual void EndRead() = 0;
};

// Where result tables and sources come from.
class TKRBAODataSetFactory {
 public:
  virtual ~TKRBAODataSetFactory() = default;
  // A new temporary table in "TEMP" with these columns and, when `order` is not empty, a sort
  // index over it; open and empty.
  virtual std::unique_ptr<TKRBAODataSet> CreateTemporaryTable(const std::vector<TKRBAOColumnDef>& columns,
                                                              const TKRBAOSortOrder& order) = 0;
  // Empties a result table made by CreateTemporaryTable without a sort index, for the next run
  // of a kept statement; false when it cannot be used again (the caller makes a new one).
  virtual bool EmptyTemporaryTable(TKRBAODataSet& rows) {
    (void)rows;
    return false;
  }
  // The table of SELECT ... INTO, created (it must not exist) and opened.
  virtual std::unique_ptr<TKRBAODataSet> CreateIntoTable(const std::vector<TKRBAOColumnDef>& columns,
                                                         bool in_memory, const std::string& database_name,
                                                         const std::string& table_name) = 0;
  // An existing base table, opened for reading (and live editing); raises the engine's error
  // when it cannot be opened.
  virtual std::unique_ptr<TKRBAODataSet> OpenTable(const std::string& database_name,
                                                   const std::string& session_name, const std::string& table_name,
                                                   bool in_memory) = 0;
  // The result of a sub-query's text, opened.
  virtual std::unique_ptr<TKRBAODataSet> OpenSubQuery(const std::string& sql_text, const std::string& database_name,
                                                      const std::string& session_name, bool in_memory) = 0;};

}  // namespace krb
