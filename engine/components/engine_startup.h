// The engine's process-wide objects: the list of shared database objects with the built-in
// databases "MEMORY" and "TEMP", and the session list with the default session "Default".
// Both come into being on first use as well; a program calls this once at start so that no
// first use has to happen under a lock. It also installs the components' executor of the SQL
// statements that change data and structure.
#pragma once

namespace krb {

void StartEngine();

}  // namespace krb
