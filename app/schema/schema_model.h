// TSchemaModel: a small model of one database file's tables, run from the DDL and the few DML
// forms that the schema scripts and the upgrade use. It lets the scripts and the upgrade be
// checked before (and apart from) the engine: CREATE TABLE with char/varchar/integer/float/blob/
// memo columns and PRIMARY KEY, CREATE [UNIQUE] INDEX [IF NOT EXISTS], DROP TABLE, ALTER TABLE ...
// ADD (...) / DROP, INSERT INTO t (cols) VALUES (...), UPDATE t SET c = x, ... [WHERE c = x],
// SELECT cols FROM t, and START TRANSACTION / COMMIT around a script's statements. Block comments
// and statements separated by ";" are read as the engine reads them. Errors raise rtl::Exception
// with the engine's kind of text.
//
// TModelExecutor runs the program's TSqlExecutor calls on a set of models (one per alias), counts
// them, and can be told to fail a given statement, to test the upgrade's failure paths.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"

namespace kw::schema {

enum class TFamily { Int, Float, Text, Blob, Other };
const char* FamilyName(TFamily family);

struct TModelColumn {
  std::string name;
  std::string type;  // as written, upper case ("VARCHAR")
  int size = 0;
  TFamily family = TFamily::Other;
  bool not_null = false;
};

struct TModelIndex {
  std::string name;
  std::vector<std::string> columns;
  bool unique = false;
};

using TModelRow = std::vector<std::optional<std::string>>;

struct TModelTable {
  std::string name;
  std::vector<TModelColumn> columns;
  std::vector<std::string> primary_key;
  std::vector<TModelIndex> indexes;
  std::vector<TModelRow> rows;

  int ColumnIndex(const std::string& column) const;  // -1 when missing
  const TModelColumn* Column(const std::string& column) const;
};

class TSchemaModel {
 public:
  // Runs a script: statements separated by ";".
  void Run(const std::string& sql, const TSqlParams& params = {});
  // Runs one SELECT and returns its rows (NULL as the empty text).
  std::vector<TSqlRow> Select(const std::string& sql, const TSqlParams& params = {}) const;

  const TModelTable* Table(const std::string& name) const;
  TModelTable* Table(const std::string& name);
  const std::vector<TModelTable>& Tables() const { return tables_; }
  // The texts that were longer than their column and stored cut, as "TABLE.COLUMN: text".
  const std::vector<std::string>& CutTexts() const { return cut_texts_; }

 private:
  friend class TStatementRunner;
  std::vector<TModelTable> tables_;
  std::vector<std::string> cut_texts_;
};

class TModelExecutor : public TSqlExecutor {
 public:
  // The models live as long as the executor uses them.
  void Attach(const std::string& alias, TSchemaModel& model) { models_[alias] = &model; }

  void Execute(const std::string& alias, const std::string& sql, const TSqlParams& params = {}) override;
  bool Probe(const std::string& alias, const std::string& select) override;
  std::optional<std::vector<TColumnInfo>> Columns(const std::string& alias, const std::string& table) override;
  std::vector<TSqlRow> Query(const std::string& alias, const std::string& select,
                             const TSqlParams& params = {}) override;
  void StartTransaction(const std::string& alias) override;
  void Commit(const std::string& alias) override;
  void Rollback(const std::string& alias) override;

  // Counters of the calls so far.
  int executes = 0;
  int probes = 0;   // Probe, Columns and Query
  int rollbacks = 0;
  std::vector<std::string> executed;  // the texts, in order
  // The Execute with this number (1 = the first of the run) fails; 0 = none.
  int fail_execute_number = 0;
  // Every Execute whose text contains this fails; empty = none.
  std::string fail_execute_containing;
  bool InTransaction(const std::string& alias) const { return snapshots_.count(alias) != 0; }

 private:
  TSchemaModel& Model(const std::string& alias);
  std::map<std::string, TSchemaModel*> models_;
  std::map<std::string, TSchemaModel> snapshots_;
};

}  // namespace kw::schema
