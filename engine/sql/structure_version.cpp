/*
 * Holds the process's single structure counter, which starts at 1.
 */
#include "engine/sql/structure_version.h"

namespace krb {

std::atomic<std::uint64_t> TKRBStructureVersion::value_{1};

}  // namespace krb
