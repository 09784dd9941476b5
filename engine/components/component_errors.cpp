/*
 * Maps each component error code to its text and raises it as an engine exception. Both raising
 * functions look the text up here and use the enumerator's number as the native code. They differ
 * in what follows the text: one only formats it, the other also appends the reason an underlying
 * failure gave.
 */
#include "engine/components/component_errors.h"

namespace krb {

namespace {
struct Entry {
  TKRBComponentError Code;
  const char* Text;
};
// Nothing ties this table to the enumeration at compile time: a code added there without a row
// here is raised as "Unknown error". Texts are not unique, as 17008 and 20001 share one, so errors
// are told apart by code.
constexpr Entry kTexts[] = {
    {TKRBComponentError::NilPointer, "Nil pointer occured"},
    {TKRBComponentError::DataSetNotOpened, "Dataset is not opened"},
    {TKRBComponentError::NotInsertOrEdit, "Dataset is not in insert or edit mode"},
    {TKRBComponentError::DataSetReadOnly, "Dataset is in read only mode"},
    {TKRBComponentError::NotEditOrInsert, "Dataset not in edit or insert mode"},
    {TKRBComponentError::InvalidRecNo, "Invalid value = %d for SetRecNo"},
    {TKRBComponentError::CannotRetrieveRecord, "Cannot retreive record"},
    {TKRBComponentError::CannotCreateTableHandle, "Error creating table handle"},
    {TKRBComponentError::FieldNotInIndex, "Field %s is not in the current index"},
    {TKRBComponentError::CannotCreateCursor, "Error - cannot create cursor"},
    {TKRBComponentError::DatabaseReadOnly, "Error - database is in read only mode"},
    {TKRBComponentError::TableDoesNotExist, "Table '%s' does not exist"},
    {TKRBComponentError::TableNotExclusive, "Error - table '%s' is not opened in exclusive mode"},
    {TKRBComponentError::InvalidIndexName, "Invalid index name '%s'"},
    {TKRBComponentError::CannotFindIndexField, "Cannot find index field '%s'"},
    {TKRBComponentError::CannotFindIndex, "Cannot find index %s"},
    {TKRBComponentError::NotADatabaseFile, "Error - '%s' is not a database file"},
    {TKRBComponentError::CannotDeleteDatabase, "Error - cannot delete database file '%s'"},
    {TKRBComponentError::InvalidKeySize,
     "Error setting Key, invalid KeySize = %d. KeySize should be >= 0 and < %d"},
    {TKRBComponentError::CannotUpdateInTemporaryMode, "Cannot update record in temporary mode"},
    {TKRBComponentError::CannotDeleteInTemporaryMode, "Cannot delete record in temporary mode"},
    {TKRBComponentError::ForeignKeyNotFound, "Cannot find foreign key '%s'"},
    {TKRBComponentError::CannotOpenDatabase, "Cannot open database '%s'"},
    {TKRBComponentError::DatabaseUsedByOthers, "Error - database '%s' is used by other sessions"},
    {TKRBComponentError::InvalidSessionName, "Invalid session name '%s'"},
    {TKRBComponentError::QueryWithoutResult, "Error creating table handle"},
    {TKRBComponentError::NoSQLStatement, "No SQL statement available"},
    {TKRBComponentError::SQLTextTooShort, "No SQL statement available"},
    {TKRBComponentError::QueryIsOpen, "Cannot perform this operation on an open dataset"},
};
}  // namespace

const char* ComponentErrorText(TKRBComponentError code) {
  for (const Entry& e : kTexts)
    if (e.Code == code) return e.Text;
  return "Unknown error";
}

// The arguments must fit the text's placeholders in number and kind. InvalidKeySize, for example,
// takes two integers; with only one, CreateFmt falls back to the raw text plus " Arguments are
// invalid!".
void RaiseComponentError(TKRBComponentError code, std::initializer_list<FormatArg> args) {
  throw EKRBException::CreateFmt(ComponentErrorText(code), args, static_cast<int>(code));
}

void RaiseComponentErrorWithReason(TKRBComponentError code, std::initializer_list<FormatArg> args,
                                   const std::string& reason) {
  std::string text;
  try {
    text = FormatMessageText(ComponentErrorText(code), args);
  } catch (...) {
    // Falls back to the unformatted text, so a bad argument list cannot hide the reason.
    text = ComponentErrorText(code);
  }
  // Appended after formatting, so a % inside the reason is never read as a placeholder. A reason
  // that is itself an engine message keeps its suffix: CannotOpenDatabase for 'a.vlt' with
  // "Invalid pointer - Native error: 30001" gives "Cannot open database 'a.vlt': Invalid pointer -
  // Native error: 30001 - Native error: 11245".
  if (!reason.empty()) text += ": " + reason;
  throw EKRBException(text, static_cast<int>(code));
}

}  // namespace krb
