// The six database files of the program and the scripts under app/schema that create them.
#pragma once

#include <string>
#include <vector>

namespace kw {

struct TDatabaseFile {
  const char* alias;          // the connection's alias
  const char* path;           // the program's fixed path
  const char* schema_script;  // creates the tables (and the empty show's rows)
  const char* sample_script;  // sample rows shipped with the installation, or nullptr
};

// DB, DBADR, DBRAS, DBRBB, DBPR, DBEML, in this order.
const std::vector<TDatabaseFile>& DatabaseFiles();

// The text of a script of app/schema, read from `folder`; raises rtl::EOSError when unreadable.
std::string ReadSchemaScript(const std::string& folder, const std::string& name);

}  // namespace kw
