// TShowDatabases: the main window's six connections as the start-up, the upgrade and the archive
// need them. The engine's implementation holds the TKRBDatabase components (DB, DBADR, DBRAS,
// DBRBB, DBPR, DBEML); until they exist the program runs with TNoDatabases and says so.
#pragma once

#include <string>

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
};

// The stand-in until the engine's components land: nothing to connect, nothing to read.
class TNoDatabases : public TShowDatabases {
 public:
  bool Available() const override { return false; }
  bool Connect(const std::string&, std::string&) override { return true; }
  TSqlExecutor& Executor() override;
  void KeepAddressCopy() override {}
  void DropAddressCopy() override {}
};

}  // namespace kw
