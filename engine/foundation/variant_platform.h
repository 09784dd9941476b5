// The engine's values and the platform's variants: one element of a variant array.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/db/variant.h"

namespace krb {

// Target := the element of Source at one index per dimension (the platform's arrays have one).
// "Not a variant array" (10433); an index count other than the dimension count, or an index out
// of the bounds: "Invalid variant array bounds. DimCount = %d, IndexCount = %d" (10435; 10436 for
// arrays of variants and 10438 for others when the index is out of bounds).
void VarArrayGet(db::Variant& target, const db::Variant& source, const std::vector<std::int32_t>& indices);

}  // namespace krb
