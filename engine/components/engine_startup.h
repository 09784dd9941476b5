// The engine's start-up: the engines that make database objects of files and expressions of
// text, and the executor of the statements that change data and structure, are registered; then
// the process-wide objects are made (the list of shared database objects with the built-in
// databases "MEMORY" and "TEMP", and the session list with the
// default session "Default"). The session list runs it when it comes into being, so a program
// that only uses the components gets disk databases and filters from text without a call of
// its own; calling StartEngine once at the start of a program keeps the first use from
// happening under a lock.
#pragma once

namespace krb {

// Registers the disk database engine, the SQL expressions, LASTAUTOINC's reader of table
// components and the statement executor (repeatable).
void RegisterEngineServices();
void RegisterAutoincReader();
void StartEngine();

}  // namespace krb
