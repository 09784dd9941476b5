// The countries of the postal addresses (table LAND of the address file, alias DBADR): a code of
// up to three capitals and the country's name in capitals. Every write runs in a transaction of
// DBADR committed with flush and rolled back when it fails (the engine's error is raised then).
#pragma once

#include <string>

namespace kw {

class TEngineDatabases;

class TCountryList {
 public:
  explicit TCountryList(TEngineDatabases& databases) : databases_(databases) {}

  void Insert(const std::string& code, const std::string& name);
  // Gives the country of this code a new name (the code stays); raises when it is gone.
  void Rename(const std::string& code, const std::string& name);
  void Delete(const std::string& code);

 private:
  // The rows the statement changed.
  int Write(const std::string& sql, const std::string& code, const std::string* name);
  TEngineDatabases& databases_;
};

}  // namespace kw
