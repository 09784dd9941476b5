// TKRBLocalCursor: rebuilding a damaged disk table from every record that can be read.
#include "engine/foundation/krb_exception.h"
#include "engine/storage/local_cursor.h"

namespace krb {

bool TKRBLocalCursor::RepairTable(std::string&, TKRBBaseSession*) {
  throw EKRBException("Error - operation is not supported", 11392);
}

}  // namespace krb
