// TEngineDatabases: the program's six connections as database components of the engine's
// default session (DB, DBADR, DBRAS, DBRBB, DBPR, DBEML, each on its fixed file under the
// program's folder), and the executor that runs the program's SQL through query components.
//
// Every connection is shared, on disk, without encryption, with a lock retry delay of 16 ms and
// 20000 retries; a file the engine creates gets 4096-byte pages, 8 pages per extent and room for
// 367 sessions. A connection that is not connected is opened by the first query naming it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/show_databases.h"

namespace krb {
class TKRBDatabase;
}

namespace kw {

class TEngineDatabases : public TShowDatabases {
 public:
  // Starts the engine (once per process) and registers the six connections, not connected.
  TEngineDatabases();
  ~TEngineDatabases() override;
  TEngineDatabases(const TEngineDatabases&) = delete;
  TEngineDatabases& operator=(const TEngineDatabases&) = delete;

  bool Available() const override { return true; }
  bool Connect(const std::string& alias, std::string& reason) override;
  TSqlExecutor& Executor() override { return *executor_; }
  // The copy is "Adressen.vlt.vor_umstellung" beside the address file; a copy that is already
  // there holds the streets of an unfinished conversion and is kept as it is.
  void KeepAddressCopy() override;
  void DropAddressCopy() override;

  // The connection of an alias; raises rtl::Exception for an unknown one.
  krb::TKRBDatabase& Database(const std::string& alias);
  std::string FilePath(const std::string& alias) const override;
  bool Disconnect(const std::string& alias, std::string& reason) override;
  // Through krb::CopyDatabaseFile, which deals with a journal beside the source first and
  // replaces the target by rename.
  void CopyDatabaseFile(const std::string& source, const std::string& target) override;
  // The header check the engine's DeleteDatabase makes.
  bool IsDatabaseFile(const std::string& native_path) override;
  // On a connection of its own with few lock retries: the file is a copy nobody else has open.
  std::string ReadWholeFile(const std::string& native_path, const std::vector<std::string>& required) override;
  // Through the alias's connection and its lock waits: other workstations may have the file open.
  std::string ReadWholeDatabase(const std::string& alias, const std::vector<std::string>& required) override;
  // On a connection of its own, as ReadWholeFile.
  std::vector<TSqlRow> QueryFile(const std::string& native_path, const std::string& select) override;
  // Through the alias's connection, as ReadWholeDatabase.
  std::string CheckTables(const std::string& alias, const std::vector<std::string>& required) override;
  // On a connection of its own, as ReadWholeFile.
  std::optional<std::vector<TColumnInfo>> FileColumns(const std::string& native_path,
                                                     const std::string& table) override;
  // Closes every connection (open datasets first).
  void CloseAll();

 private:
  struct TConnection;
  TConnection& Find(const std::string& alias) const;
  std::vector<std::unique_ptr<TConnection>> connections_;
  std::unique_ptr<TSqlExecutor> executor_;
};

// Creates the six database files of the program under the current program folder (the mapped
// "C:\ZRW"), each from its schema script in `schema_folder`, with the sample rows where the
// installation ships them. An existing file is never touched: it raises rtl::Exception naming
// it. Used by the build step that makes the installation medium.
void CreateDatabaseFiles(const std::string& schema_folder);

// Builds the installation medium under the current program folder (the mapped "C:\ZRW"): the six
// database files (the show file as the scripts make it, before any upgrade), the empty-show
// template "Veradirad\Inst\Daten.vlt", the sample show "Veradirad\Ausgelagert\Musterschau" (its
// Daten.vlt holding a show of `sample` written by the generator, and its "Vorlagen" folder) and
// the folders the program and the installer expect. Existing files are never overwritten.
struct TShowShape;
void CreateInstallationMedium(const std::string& schema_folder, const TShowShape& sample);

}  // namespace kw
