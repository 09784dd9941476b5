// TKRBTable: the dataset over one table of a database. It opens the table by name, chooses
// the cursor's index by name or field list, finds records by key, restricts them to a key
// range, and carries out the structure operations: create, delete, empty and rename the
// table, add and drop indexes, and restructure (rebuild with a changed structure, keeping
// the rows). The SQL layer reaches every table through internal instances.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/components/dataset_component.h"
#include "engine/components/definition_lists.h"
#include "platform/db/data_source.h"
#include "platform/db/index_def.h"

namespace krb {

class TKRBStream;
class TKRBTable;

// What a long table operation reports its progress for.
enum class TKRBTableOperation : int { InsertSelect = 2, Restructure = 3 };
// Progress in percent (0 first, 100 last); setting abort ends the operation, which then fails.
using TKRBTableProgress =
    std::function<void(TKRBTable& sender, double progress, TKRBTableOperation operation, bool& abort)>;

class TKRBTable : public TKRBDataSet {
 public:
  TKRBTable();
  ~TKRBTable() override;
  // A statement opens a table component for its table and frees it when it ends: the memory of
  // the last one freed on a thread serves the next (the allocator searches its lists for a block
  // this large).
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  const std::string& TableName() const { return table_name_; }
  void SetTableName(const std::string& value);
  bool Exclusive = false;
  bool Temporary() const { return temporary_; }
  // True also names the database "TEMP".
  void SetTemporary(bool value);
  std::int32_t MemoryTableAllocBy = 1000;
  std::string IndexName() const { return index_is_fields_ ? std::string() : index_text_; }
  void SetIndexName(const std::string& value) { SetIndex(value, false); }
  std::string IndexFieldNames() const { return index_is_fields_ ? index_text_ : std::string(); }
  void SetIndexFieldNames(const std::string& value) { SetIndex(value, !value.empty()); }

  // The definitions: as read from the open table, or as given before CreateTable.
  db::TIndexDefs& IndexDefs() { return index_defs_; }
  TKRBAdvFieldDefs AdvFieldDefs;
  TKRBForeignKeyDefs ForeignKeyDefs;
  // What ALTER TABLE edits and RestructureTable builds the new table from.
  db::TIndexDefs RestructureIndexDefs;
  TKRBAdvFieldDefs RestructureAdvFieldDefs;
  TKRBForeignKeyDefs RestructureForeignKeyDefs;

  // ---- structure operations (a closed table) ----
  // A memory or temporary table of the name is replaced; a table of a database file is refused
  // (30394).
  void CreateTable();
  // The table of SQL statements that make one (CREATE TABLE, SELECT ... INTO): a table of the
  // name, of any kind, also one another session makes or renames to the name meanwhile, is
  // refused with "Cannot create table. Table '%s' already exists" (30247).
  void CreateNewTable();
  void DeleteTable(bool cascade = false);
  void EmptyTable();
  void RenameTable(const std::string& new_name);
  // "Field '%s' not found" for a missing field, "... already exists" for a taken name; a field
  // an index or a foreign key includes keeps its name.
  void RenameField(const std::string& old_name, const std::string& new_name);
  // Gives the (existing) table a foreign key, or drops one by name.
  void AddForeignKey(const TKRBForeignKeyDef& def);
  void DeleteForeignKey(const std::string& name, bool cascade);
  // True while open; otherwise asks the database (a failed connect raises).
  bool Exists();
  // On an open table only when it is exclusive, in memory or temporary (else
  // "Error - table '%s' is not opened in exclusive mode"); a closed one is opened exclusively
  // for the operation.
  void AddIndex(const std::string& name, const std::string& fields, db::TIndexOptions options = {},
                const std::string& case_ins_fields = {}, const std::string& desc_fields = {});
  void DeleteIndex(const std::string& name);
  // Rebuilds the table from the restructure definitions and copies its rows; the foreign keys
  // other tables hold on it follow (table_restructure.cpp). The original is never lost: it is
  // renamed to a backup name, the copy renamed into its place, and the backup dropped; a
  // failure after the original was touched puts it back. Failures are appended to `log` and
  // give False.
  bool RestructureTable(std::string& log);
  // Test hook: called with each step's name ("create copy", "open copy", "open source", "copy
  // records", "close copy", "recreate foreign keys", "drop old foreign keys", "rename source",
  // "rename copy", "drop backup", and "undo rename source" as a failure's undo gives the
  // original its name back) before the step runs; it may throw to simulate a failure.
  std::function<void(const std::string& step)> OnRestructureStep;
  // The progress of copying this table's records (a restructure, INSERT ... SELECT from it).
  TKRBTableProgress OnProgress;

  // The whole table as a stream (memory and temporary tables).
  void SaveToStream(TKRBStream& stream);
  void LoadFromStream(TKRBStream& stream);

  // ---- keys and ranges ----
  void SetKey();
  // Goes to the record whose index fields equal the key; False (and no move) when none.
  bool GotoKey();
  void SetRangeStart();
  void SetRangeEnd();
  void ApplyRange();
  void CancelRange();
  void Post();

  // A cursor on the table without the dataset's own fields, buffers and definitions (the SQL
  // operators read base tables this way). The table stays closed; the caller connects it first
  // (SetConnectionFlag) and owns the cursor, which must go before the connection does.
  std::unique_ptr<TKRBLocalCursor> OpenEngineCursor();
  // Opens such a cursor again after its CloseTable, as OpenEngineCursor opened it.
  void ReopenEngineCursor(TKRBLocalCursor& cursor);
  // The same for a cursor pooled between statements: it keeps the definitions it read at its
  // last opening while the table object and its definitions stamp are the same (a change of
  // structure by any session renews the stamp), instead of copying them again.
  void ReopenEngineCursorKeepingDefinitions(TKRBLocalCursor& cursor);

  // ---- master-detail link ----
  // A detail table shows the records whose first index fields equal the master's fields
  // (MasterFields, ";" or "," between them) of the master source's current record, and a new
  // record takes those values. A source linked back to this table raises "Circular datalinks
  // are not allowed".
  db::TDataSource* MasterSource() const { return master_link_.DataSource(); }
  void SetMasterSource(db::TDataSource* source) { master_link_.SetDataSource(source); }
  const std::string& MasterFields() const { return master_link_.FieldNames(); }
  void SetMasterFields(const std::string& names) { master_link_.SetFieldNames(NormalizeFieldList(names)); }
  db::TDataSource* GetDataSource() const override { return master_link_.DataSource(); }
  // The field of the current index at `position` (0-based).
  db::TField& GetIndexField(int position);

  // ---- autoincrement counters (an open table) ----
  std::int64_t GetLastAutoincValue(const std::string& field_name);
  void SetLastAutoincValue(int field_index, std::int64_t value);

 protected:
  std::unique_ptr<TKRBCursor> CreateCursor() override;
  void ReadIndexDefs(TKRBCursor& cursor) override;
  void CheckMasterRange() override;
  void DoOnNewRecord() override;

 private:
  void CheckTableName() const;
  // A cursor on the table with the component's settings, not yet open.
  std::unique_ptr<TKRBLocalCursor> NewCursor();
  std::unique_ptr<TKRBLocalCursor> PrivateCursor();
  std::unique_ptr<TKRBLocalCursor> OpenTableCursor();
  // OpenTableCursor's opening of a cursor made for this table.
  void OpenTableOf(TKRBLocalCursor& cursor);
  // The index name of an index name or field list; the definitions come from `cursor` (or,
  // without one, from a private cursor opened for the purpose).
  std::string GetIndexParams(const std::string& text, bool is_field_list, TKRBCursor* cursor);
  void SetIndex(const std::string& text, bool is_field_list);
  // An index operation on the open table's own cursor (exclusive unless the table is in memory
  // or temporary), or on a private cursor that opens the closed table exclusively for it.
  void ChangeIndexes(const std::function<void(TKRBCursor&)>& change);
  void SetKeyBuffer(int index, bool clear);
  void PostKeyBuffer(bool commit);
  bool SetCursorRange();
  // The range of the master's current values over the first index fields.
  void SetLinkRanges(const std::vector<db::TField*>& master_fields);
  void MasterChanged();
  void MasterDisabled();
  void BuildEngineDefs(TKRBFieldDefs& fields, TKRBIndexDefs& indexes, TKRBConstraintDefs& constraints);
  void MakeTable(bool replace);
  void ReadStructure(TKRBCursor& cursor);

  std::string table_name_;
  bool temporary_ = false;
  std::string index_text_;
  bool index_is_fields_ = false;
  db::TIndexDefs index_defs_;
  // The cursor CreateCursor just opened: its definitions were read by the open, under the table
  // object's lock, so the open's ReadIndexDefs takes them as they are instead of reading them
  // again. ReadIndexDefs clears it.
  const TKRBCursor* fresh_definitions_ = nullptr;
  db::TMasterDataLink master_link_{this};
};

// Copies every record of `source` (an open dataset) into `dest` (an open table). Each problem
// becomes a line of `log` (empty: success); a record is posted only when every value of it was
// copied. A source that is a table reports the progress through its OnProgress; an abort ends
// the copy with "Operation aborted" in the log. Operation 2 (INSERT ... SELECT) on a disk database runs in a transaction of its own
// when none is open, so that it lands whole or not at all. Copied autoincrement values move
// the destination's counters past them.
void CopyDataSetToTable(db::TDataSet& source, TKRBTable& dest, std::string& log, int operation);

// Completes or undoes the restructures that a process ended in the middle of (their tables
// "TEMP_TABLE_<table>_<n>" and "KRB_BACKUP_<table>_<n>" are left): a table without its name gets
// it back from the backup, the foreign keys moved to a copy return to the table, and the
// copies and backups are dropped. The first connect of a database file in a process runs it;
// what cannot be resolved stays for the next one.
class TKRBBaseSession;
void CompleteInterruptedRestructures(TKRBBaseSession& session);

}  // namespace krb
