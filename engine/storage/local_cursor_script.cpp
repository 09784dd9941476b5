// TKRBLocalCursor: the SQL script that recreates a table, its indexes and its rows.
#include "engine/foundation/krb_exception.h"
#include "engine/storage/local_cursor.h"

namespace krb {

void TKRBLocalCursor::GetTableSQLScript(bool, bool, bool, bool, bool, bool, bool, std::string&) {
  throw EKRBException("Error - operation is not supported", 11392);
}

void TKRBLocalCursor::AppendInsertStatements(std::string&, const std::string&, bool, bool) {}

}  // namespace krb
