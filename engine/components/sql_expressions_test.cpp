// The tests of this folder build their lookups, filters and searches with the SQL
// subsystem's expressions, as the engine does once it has started.
#include "engine/sql/sql_expression.h"

namespace {
const bool registered = (krb::RegisterSQLExpressions(), true);
}  // namespace
