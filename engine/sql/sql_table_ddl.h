// Table DDL: CREATE TABLE, DROP TABLE, ALTER TABLE and RENAME TABLE. Each statement parses its
// text into column definitions, primary-key and unique columns and foreign keys; the statement
// executor (sql_statement_executor.h) carries them out through a table component.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/variant.h"
#include "engine/sql/sql_command.h"

namespace krb {

// One column as written: only the attributes whose "given" flag is set are applied.
struct TSQLFieldDef {
  std::string Name;
  bool TypeGiven = false;
  std::uint8_t DataType = 0;  // declared field type
  bool SizeGiven = false;
  std::int32_t Size = 0;
  bool NullabilityGiven = false;
  bool Required = false;
  // The sequence of an autoincrement column.
  bool IncrementGiven = false;
  std::int64_t Increment = 0;
  bool InitialValueGiven = false;
  std::int64_t InitialValue = 0;
  bool SequenceMinGiven = false;
  std::int64_t SequenceMin = 0;
  bool SequenceMaxGiven = false;
  std::int64_t SequenceMax = 0;
  bool CycledGiven = false;
  bool Cycled = false;
  bool BlobBlockSizeGiven = false;
  std::int32_t BlobBlockSize = 0;
  bool CompressionAlgorithmGiven = false;
  std::uint8_t CompressionAlgorithm = 0;
  bool CompressionModeGiven = false;
  std::uint8_t CompressionMode = 0;
  bool DefaultGiven = false;
  TKRBVariant DefaultValue;
  // The column's value range (NOMINVALUE / NOMAXVALUE: given and null).
  bool MinimumGiven = false;
  TKRBVariant MinimumValue;
  bool MaximumGiven = false;
  TKRBVariant MaximumValue;
  bool PrimaryKey = false;
  bool Unique = false;
};

// A column of a key or index with its descending and no-case flags.
struct TKRBIndexField {
  std::string Name;
  bool Descending = false;
  bool NoCase = false;
};

// ASC and CASE switch the field's Descending and NoCase off, DESC and NOCASE on; false (and no
// change) for any other token.
bool ApplyKeyColumnFlag(const TToken& token, TKRBIndexField& field);

// A foreign key as written: the child columns joined by ";" and the parent table.
struct TKRBSQLForeignKey {
  std::string Name;
  std::uint8_t MatchType = 0;  // 0 none, 1 FULL, 2 PARTIAL
  std::uint8_t OnUpdate = 0;   // 0 none, 1 CASCADE, 2 SET NULL, 3 SET DEFAULT, 4 NO ACTION
  std::uint8_t OnDelete = 0;
  std::string ReferencedTable;
  std::string Columns;
};

class TKRBDDLTableManipulation : public TKRBSQLCommand {
 public:
  using TKRBSQLCommand::TKRBSQLCommand;

  bool Parenthesised = false;
  std::vector<TKRBSQLForeignKey> ForeignKeys;
  std::vector<std::unique_ptr<TSQLFieldDef>> FieldDefs;
  std::string PrimaryKeyName;
  std::vector<TKRBIndexField> PrimaryKeyFields;
  std::vector<std::string> UniqueColumns;

 protected:
  // Raises 30246 when a token follows the current one.
  void CheckEnd();
  // From the token after "(": elements separated by ",", up to ")" or the end of the command.
  // The lexer is left on the ")" (or the end). Columns that the statement makes (`new_columns`)
  // may not bear a reserved word bare: SELECT, WHERE and DROP could never name them without
  // brackets, so the table could not be queried as written.
  void ParseElements(bool new_columns);
  // At PRIMARY: PRIMARY [KEY] [name] ( column [ASC|DESC|CASE|NOCASE]... , ... ); leaves the
  // lexer on the token after ")".
  void ParseTablePrimaryKey();
  // At FOREIGN; leaves the lexer on the token after the definition.
  void ParseForeignKey();
  // At the column name; leaves the lexer on the "," or ")" after the definition (or the end).
  void ParseColumn(bool new_column);

 private:
  void ParseColumnType(TSQLFieldDef& def);
  void ParseSequenceOptions(TSQLFieldDef& def);
  void ParseColumnOptions(TSQLFieldDef& def);
  // ASC, DESC, CASE and NOCASE after a key column, from the current token on.
  void ParseKeyColumnFlags(TKRBIndexField& field);
  std::uint8_t ParseReferentialAction();
};

class TKRBDDLCreateTable : public TKRBDDLTableManipulation {
 public:
  TKRBDDLCreateTable(TKRBLexer& lexer, TKRBSQLQueryContext& query);
  void Parse() override;
  void Execute(bool top_level, bool& read_only, bool request_live) override;
};

class TKRBDDLDropTable : public TKRBDDLTableManipulation {
 public:
  TKRBDDLDropTable(TKRBLexer& lexer, TKRBSQLQueryContext& query);
  void Parse() override;
  void Execute(bool top_level, bool& read_only, bool request_live) override;

  bool Cascade = false;
};

class TKRBDDLAlterTable : public TKRBDDLTableManipulation {
 public:
  enum Actions : std::uint8_t {
    kAddColumns = 0,
    kDropColumns = 1,
    kModifyColumns = 2,
    kRenameColumn = 3,
    kRenameTable = 4,
    kDropConstraint = 5,
    kAddPrimaryKey = 6,
    kAddForeignKey = 7,
  };
  TKRBDDLAlterTable(TKRBLexer& lexer, TKRBSQLQueryContext& query);
  void Parse() override;
  void Execute(bool top_level, bool& read_only, bool request_live) override;

  std::uint8_t Action = kAddColumns;
  std::vector<std::string> DropColumns;
  std::string OldColumnName;
  std::string NewColumnName;
  std::string NewTableName;
  std::string ConstraintName;
  bool ConstraintCascade = false;

 protected:
  struct RenameTag {};
  TKRBDDLAlterTable(RenameTag, TKRBLexer& lexer, TKRBSQLQueryContext& query)
      : TKRBDDLTableManipulation(lexer, query) {}
};

// RENAME [TABLE] name TO new_name: an ALTER TABLE with the action "rename table".
class TKRBDDLRenameTable : public TKRBDDLAlterTable {
 public:
  TKRBDDLRenameTable(TKRBLexer& lexer, TKRBSQLQueryContext& query);
  void Parse() override;
};

}  // namespace krb
