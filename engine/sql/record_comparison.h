// The duplicate-row detector of DISTINCT, UNION (distinct), INTERSECT and EXCEPT.
//
// A row is reduced to a canonical key: each value in a form in which equal values are equal
// bytes (every integer type and integral floats as one 64-bit integer, so an Int and a LargeInt
// of the same value from two operands are one value; every NULL alike). The set keeps the whole
// keys, so two different rows whose hashes collide are never taken for one another.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/foundation/variant.h"

namespace krb {

class TKRBRecordComparison {
 public:
  TKRBRecordComparison(std::int32_t field_count, std::int64_t expected_rows);

  // Raises 11661 for an index outside 0 to FieldCount - 1.
  void SetFieldValue(const TKRBVariant& value, std::int32_t index);
  // Adds the row given by the last SetFieldValue calls; true when it was not there before.
  // Clears the row for the next one.
  bool IsNewRow();
  // Whether the row given so far is in the set, without adding it.
  bool ContainsRow();
  std::int32_t FieldCount() const { return static_cast<std::int32_t>(fields_.size()); }

  // The canonical bytes of one value (appended to `key`).
  static void AppendValueKey(const TKRBVariant& value, std::string& key);

 private:
  std::string RowKey() const;

  std::vector<std::string> fields_;
  std::unordered_set<std::string> seen_;
};

}  // namespace krb
