// The errors the dataset components raise themselves, each with its native code.
//
// The components' own texts use the range 17000-17999, which no other part of the engine
// uses; the few texts that carry an engine code of their own (11245, 11747, 20002 ...) keep
// it. This table is the one place where these texts live.
#pragma once

#include <initializer_list>

#include "engine/base/krb_exception.h"

namespace krb {

enum class TKRBComponentError : int {
  NilPointer = 17001,              // "Nil pointer occured" (a missing cursor or buffer)
  DataSetNotOpened = 17002,        // "Dataset is not opened"
  NotInsertOrEdit = 17003,         // "Dataset is not in insert or edit mode"
  DataSetReadOnly = 17004,         // "Dataset is in read only mode"
  NotEditOrInsert = 17005,         // "Dataset not in edit or insert mode"
  InvalidRecNo = 17006,            // "Invalid value = %d for SetRecNo"
  CannotRetrieveRecord = 17007,    // "Cannot retreive record"
  CannotCreateTableHandle = 17008,  // "Error creating table handle"
  FieldNotInIndex = 17009,         // "Field %s is not in the current index"
  CannotCreateCursor = 17010,      // "Error - cannot create cursor"
  DatabaseReadOnly = 17011,        // "Error - database is in read only mode"
  TableDoesNotExist = 17012,       // "Table '%s' does not exist"
  TableNotExclusive = 17013,       // "Error - table '%s' is not opened in exclusive mode"
  InvalidIndexName = 17014,        // "Invalid index name '%s'"
  CannotFindIndexField = 17015,    // "Cannot find index field '%s'"
  CannotFindIndex = 17016,         // "Cannot find index %s"
  NotADatabaseFile = 17017,        // "Error - '%s' is not a database file"
  CannotDeleteDatabase = 17018,    // "Error - cannot delete database file '%s': %s"
  InvalidKeySize = 17019,           // "Error setting Key, invalid KeySize = %d. KeySize should be >= 0 and < %d"
  CannotUpdateInTemporaryMode = 17020,  // "Cannot update record in temporary mode"
  CannotDeleteInTemporaryMode = 17021,  // "Cannot delete record in temporary mode"
  ForeignKeyNotFound = 17022,           // "Cannot find foreign key '%s'"
  CannotOpenDatabase = 11245,      // "Cannot open database '%s'"
  DatabaseUsedByOthers = 11747,    // "Error - database '%s' is used by other sessions"
  InvalidSessionName = 20002,      // "Invalid session name '%s'"
  QueryWithoutResult = 20001,      // "Error creating table handle" (a query opened on a statement without rows)
  NoSQLStatement = 20034,          // "No SQL statement available" (a query without SQL lines)
  SQLTextTooShort = 30142,         // "No SQL statement available" (a text shorter than 2 characters)
  QueryIsOpen = 30141,             // "Cannot perform this operation on an open dataset"
};

// The text of a code (a format with %s / %d where the code takes arguments).
const char* ComponentErrorText(TKRBComponentError code);

[[noreturn]] void RaiseComponentError(TKRBComponentError code, std::initializer_list<FormatArg> args = {});
// The code's text followed by ": " and `reason` (the engine's own message).
[[noreturn]] void RaiseComponentErrorWithReason(TKRBComponentError code, std::initializer_list<FormatArg> args,
                                                const std::string& reason);

}  // namespace krb
