// TShowDatabases: the main window's six connections as the start-up, the upgrade and the archive
// need them. The engine's implementation holds the TKRBDatabase components (DB, DBADR, DBRAS,
// DBRBB, DBPR, DBEML); until they exist the program runs with TNoDatabases and says so.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"

namespace kw {

class TShowDatabases {
 public:
  virtual ~TShowDatabases() = default;
  // False when the engine's components are not part of this program yet.
  virtual bool Available() const = 0;
  // Connects the connection of this alias; false with the engine's reason when it cannot.
  virtual bool Connect(const std::string& alias, std::string& reason) = 0;
  // Queries and statements through the connections.
  virtual TSqlExecutor& Executor() = 0;
  // The address file's copy during the address-book conversion (taken and dropped through the
  // engine's file copy while DBADR is closed).
  virtual void KeepAddressCopy() = 0;
  virtual void DropAddressCopy() = 0;

  // What the archive, delete and restore of a show need: the native path of a connection's file,
  // closing a connection (its datasets first; false with the engine's reason when it cannot),
  // copying a database file (native paths) through the engine's copy routine (raises the
  // engine's error; the target is replaced whole or not at all), the check of a file's header
  // that it holds a database, and the read of a whole database file: opened on a connection of
  // its own, every row of every table read (BLOB values included, nothing kept) and counted
  // against the count the engine keeps for the table. The read answers why the file cannot serve
  // as a show (a table of `required` missing, a table with fewer or more rows read than it
  // counts, or the engine's error), empty when it can.
  // CheckTables only looks whether the file of a connection holds every table of `required`, with
  // the same answer as the whole read. FileColumns gives a table's columns in a file as
  // ReadWholeFile opens it, nothing when the table cannot be opened.
  // ReadWholeDatabase reads a connection's file the same way through that connection (the start
  // reads the working show so before the upgrade writes to it); QueryFile runs one select on a
  // file as ReadWholeFile opens it and raises the engine's error.
  virtual std::string FilePath(const std::string& alias) const = 0;
  virtual bool Disconnect(const std::string& alias, std::string& reason) = 0;
  virtual void CopyDatabaseFile(const std::string& source, const std::string& target) = 0;
  virtual bool IsDatabaseFile(const std::string& native_path) = 0;
  virtual std::string ReadWholeFile(const std::string& native_path, const std::vector<std::string>& required) = 0;
  virtual std::string ReadWholeDatabase(const std::string& alias, const std::vector<std::string>& required) = 0;
  virtual std::vector<TSqlRow> QueryFile(const std::string& native_path, const std::string& select) = 0;
  virtual std::string CheckTables(const std::string& alias, const std::vector<std::string>& required) = 0;
  virtual std::optional<std::vector<TColumnInfo>> FileColumns(const std::string& native_path,
                                                             const std::string& table) = 0;
};

// Why a file that holds `tables` cannot serve for the lack of a table of `required` (names compared
// ignoring case), naming the first one missing; empty when it holds them all.
std::string MissingTable(const std::vector<std::string>& tables, const std::vector<std::string>& required);

// A file of the start that cannot serve: its connection's alias and why.
struct TUnusableFile {
  std::string alias;
  std::string reason;
};
// The database files the start opens and the upgrade changes: the show, the address and the breed
// file. Before the upgrade writes to any of them, each is read whole and must hold the tables
// that TablesBeforeUpgrade names by the markers of the steps done; the first that cannot serve is
// answered, nothing when all can. The show and the address file are connected already.
std::optional<TUnusableFile> ReadStartFilesWhole(TShowDatabases& databases);
// After the upgrade: the first of those files that lacks a table of the current layout.
std::optional<TUnusableFile> CheckUpgradedFiles(TShowDatabases& databases);

// The stand-in until the engine's components land: nothing to connect, nothing to read.
class TNoDatabases : public TShowDatabases {
 public:
  bool Available() const override { return false; }
  bool Connect(const std::string&, std::string&) override { return true; }
  TSqlExecutor& Executor() override;
  void KeepAddressCopy() override {}
  void DropAddressCopy() override {}
  std::string FilePath(const std::string&) const override { return {}; }
  bool Disconnect(const std::string&, std::string&) override { return true; }
  void CopyDatabaseFile(const std::string&, const std::string&) override;
  bool IsDatabaseFile(const std::string&) override { return false; }
  std::string ReadWholeFile(const std::string&, const std::vector<std::string>&) override;
  std::string ReadWholeDatabase(const std::string&, const std::vector<std::string>&) override;
  std::vector<TSqlRow> QueryFile(const std::string&, const std::string&) override;
  std::string CheckTables(const std::string&, const std::vector<std::string>&) override { return {}; }
  std::optional<std::vector<TColumnInfo>> FileColumns(const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

}  // namespace kw
