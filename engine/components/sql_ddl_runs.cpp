// The runs of CREATE TABLE, DROP TABLE, ALTER TABLE, RENAME TABLE, CREATE INDEX and DROP INDEX on
// the dataset components: through an internal table component opened exclusively.
#include <string>
#include <vector>

#include "engine/base/cleanup.h"
#include "engine/base/krb_exception.h"
#include "engine/components/definition_lists.h"
#include "engine/components/sql_statement_runs.h"
#include "engine/components/table_component.h"
#include "engine/sql/sql_index_ddl.h"
#include "engine/sql/sql_statement_executor.h"
#include "engine/sql/sql_table_ddl.h"
#include "engine/sql/structure_version.h"
#include "platform/db/database_error.h"

namespace krb {

namespace {

// "Cannot create table. Table '%s' already exists".
constexpr int kTableExists = 30247;

// The column's given attributes on an advanced field definition.
void ApplyFieldDef(const TSQLFieldDef& d, TKRBAdvFieldDef& a) {
  a.Name = d.Name;
  if (d.TypeGiven) a.DataType = d.DataType;
  if (d.SizeGiven) a.Size = d.Size;
  if (d.NullabilityGiven) a.Required = d.Required;
  if (d.IncrementGiven) a.AutoincIncrement = d.Increment;
  if (d.InitialValueGiven) a.AutoincInitialValue = d.InitialValue;
  if (d.SequenceMinGiven) a.AutoincMinValue = d.SequenceMin;
  if (d.SequenceMaxGiven) a.AutoincMaxValue = d.SequenceMax;
  if (d.CycledGiven) a.AutoincCycled = d.Cycled;
  if (d.BlobBlockSizeGiven) a.BlobBlockSize = d.BlobBlockSize;
  if (d.CompressionAlgorithmGiven) a.BlobCompressionAlgorithm = d.CompressionAlgorithm;
  if (d.CompressionModeGiven) a.BlobCompressionMode = d.CompressionMode;
  if (d.DefaultGiven) a.DefaultValue.Assign(d.DefaultValue, 1);
  if (d.MinimumGiven) a.MinValue.Assign(d.MinimumValue, 1);
  if (d.MaximumGiven) a.MaxValue.Assign(d.MaximumValue, 1);
}

// The primary index of the statement's key columns, added to both index lists. Unnamed, it is
// called "C_PK$" followed by the column names joined by "$": these names are stored in the
// database files and read back by callers, so they must not change.
void AddPrimaryIndex(TKRBDDLTableManipulation& s, TKRBTable& t) {
  if (s.PrimaryKeyFields.empty()) return;
  std::vector<std::string> fields, desc, nocase;
  for (const TKRBIndexField& f : s.PrimaryKeyFields) {
    fields.push_back(f.Name);
    if (f.Descending) desc.push_back(f.Name);
    if (f.NoCase) nocase.push_back(f.Name);
  }
  std::string name = s.PrimaryKeyName;
  if (name.empty()) {
    name = "C_PK$" + JoinNames(fields, "$");
    const std::string base = name;
    while (t.IndexDefs().IndexOf(name) >= 0) name = MakeUniqueName(base);
  }
  for (db::TIndexDefs* list : {&t.IndexDefs(), &t.RestructureIndexDefs}) {
    db::TIndexDef& def = list->Add(name, JoinNames(fields, ";"), {db::ixPrimary});
    def.SetDescFields(JoinNames(desc, ";"));
    def.SetCaseInsFields(JoinNames(nocase, ";"));
  }
}

// One unique index per UNIQUE column, "C_Unique$" and the column name.
void AddUniqueIndexes(TKRBDDLTableManipulation& s, TKRBTable& t) {
  for (const std::string& column : s.UniqueColumns) {
    const std::string base = "C_Unique$" + column;
    std::string name = base;
    while (t.IndexDefs().IndexOf(name) >= 0 || t.RestructureIndexDefs.IndexOf(name) >= 0)
      name = MakeUniqueName(base);
    t.IndexDefs().Add(name, column, {db::ixUnique});
    t.RestructureIndexDefs.Add(name, column, {db::ixUnique});
  }
}

void AssignForeignKey(const TKRBSQLForeignKey& k, TKRBForeignKeyDef& d) {
  d.Name = k.Name;
  d.MatchType = k.MatchType;
  d.OnDelete = k.OnDelete;
  d.OnUpdate = k.OnUpdate;
  d.ReferencedTable = k.ReferencedTable;
  d.Columns = k.Columns;
}

// Gives the existing table the statement's foreign keys.
void AddForeignKeys(TKRBDDLTableManipulation& s, TKRBTable& t) {
  for (const TKRBSQLForeignKey& k : s.ForeignKeys) {
    TKRBForeignKeyDef def;
    AssignForeignKey(k, def);
    t.AddForeignKey(def);
  }
}

// The table has an index of that name (read from its open cursor).
bool HasIndex(TKRBTable& t, const std::string& name) {
  static_cast<TKRBDataSet&>(t).ReadIndexDefs(*t.Cursor());
  return t.IndexDefs().IndexOf(name) >= 0;
}

void RunCreateTable(TKRBDDLCreateTable& s) {
  TKRBTable t;
  SetupTable(s, t);
  t.AdvFieldDefs.Clear();
  for (const auto& def : s.FieldDefs) ApplyFieldDef(*def, t.AdvFieldDefs.Add());
  try {
    AddPrimaryIndex(s, t);
    AddUniqueIndexes(s, t);
    // An existing table is refused (30247) by the creation itself, under its hold on the name.
    t.CreateNewTable();
    // The foreign keys follow the table (the disk engine cannot check a parent while it
    // creates the child); a table whose keys cannot all be added is dropped again.
    try {
      AddForeignKeys(s, t);
    } catch (...) {
      // The key's error is the one to report; a table the drop leaves behind is complete, only
      // without its keys, and DROP TABLE removes it.
      IgnoreCleanupFailure([&t] { t.DeleteTable(); });
      throw;
    }
  } catch (const EKRBException& e) {
    if (e.NativeError() == kTableExists) throw;
    RaiseEngineError("Error creating table: '%s'", {CurrentMessage()}, 30248);
  } catch (...) {
    RaiseEngineError("Error creating table: '%s'", {CurrentMessage()}, 30248);
  }
}

void RunDropTable(TKRBDDLDropTable& s) {
  const TKRBStructureChange structure_change;
  try {
    TKRBTable t;
    SetupTable(s, t);
    t.Exclusive = true;
    if (t.Exists()) t.DeleteTable(s.Cascade);
  } catch (...) {
    RaiseEngineError("Error dropping table: '%s'", {CurrentMessage()}, 30250);
  }
}

void RunAlterTable(TKRBDDLAlterTable& s) {
  const TKRBStructureChange structure_change;
  try {
    TKRBTable t;
    SetupTable(s, t);
    t.Exclusive = true;
    // Opening exclusively proves exclusive access and loads the structure.
    t.Open();
    t.Close();
    using A = TKRBDDLAlterTable;
    switch (s.Action) {
      case A::kAddColumns:
        for (const auto& def : s.FieldDefs) {
          if (t.RestructureAdvFieldDefs.Find(def->Name) != nullptr)
            RaiseEngineError("Field by name '%s' already exists", {def->Name}, 30351);
          ApplyFieldDef(*def, t.RestructureAdvFieldDefs.Add());
        }
        AddUniqueIndexes(s, t);
        // A column added as PRIMARY KEY brings the key (rows that break it refuse the change).
        AddPrimaryIndex(s, t);
        break;
      case A::kDropColumns:
        for (const std::string& name : s.DropColumns) t.RestructureAdvFieldDefs.Delete(name);
        break;
      case A::kModifyColumns:
        for (const auto& def : s.FieldDefs) {
          TKRBAdvFieldDef* existing = t.RestructureAdvFieldDefs.Find(def->Name);
          if (existing == nullptr) RaiseEngineError("Field '%s' not found", {def->Name}, 30259);
          const std::string keep_name = existing->Name;
          ApplyFieldDef(*def, *existing);
          existing->Name = keep_name;
        }
        break;
      case A::kRenameColumn:
        // Through the cursor of the exclusively opened table.
        t.Open();
        t.Cursor()->RenameField(s.OldColumnName, s.NewColumnName);
        t.Close();
        break;
      case A::kRenameTable:
        t.RenameTable(s.NewTableName);
        break;
      case A::kDropConstraint:
        t.DeleteForeignKey(s.ConstraintName, s.ConstraintCascade);
        break;
      case A::kAddPrimaryKey:
        AddPrimaryIndex(s, t);
        break;
      case A::kAddForeignKey:
        AddForeignKeys(s, t);
        break;
    }
    if (s.Action == A::kAddColumns || s.Action == A::kDropColumns || s.Action == A::kModifyColumns ||
        s.Action == A::kAddPrimaryKey) {
      std::string log;
      if (!t.RestructureTable(log)) RaiseEngineError("Restructure table error: '%s'", {log}, 30347);
    }
  } catch (...) {
    RaiseEngineError("Error altering teble: '%s'", {CurrentMessage()}, 30265);
  }
}

void RunCreateIndex(TKRBDDLCreateIndex& s) {
  const TKRBStructureChange structure_change;
  std::vector<std::string> fields, desc, nocase;
  for (const TKRBIndexField& f : s.Fields) {
    fields.push_back(f.Name);
    if (f.Descending) desc.push_back(f.Name);
    if (f.NoCase) nocase.push_back(f.Name);
  }
  TKRBTable t;
  SetupTable(s, t);
  t.Exclusive = true;
  t.Open();
  if (!(s.IfNotExists && HasIndex(t, s.IndexName))) {
    db::TIndexOptions options;
    if (s.Unique) options = {db::ixUnique};
    t.AddIndex(s.IndexName, JoinNames(fields, ";"), options, JoinNames(nocase, ";"), JoinNames(desc, ";"));
  }
  t.Close();
}

void RunDropIndex(TKRBDDLDropIndex& s) {
  const TKRBStructureChange structure_change;
  TKRBTable t;
  SetupTable(s, t);
  t.Exclusive = true;
  t.Open();
  if (!(s.IfExists && !HasIndex(t, s.IndexName))) t.DeleteIndex(s.IndexName);
  t.Close();
}

}  // namespace

// Table and index DDL (RENAME TABLE is an ALTER TABLE).
void RegisterDefinitionStatements() {
  InstallStatementRun(&RunCreateTable);
  InstallStatementRun(&RunDropTable);
  InstallStatementRun(&RunAlterTable);
  InstallStatementRun(&RunCreateIndex);
  InstallStatementRun(&RunDropIndex);
}

}  // namespace krb
