// The duplicate-row detector of DISTINCT, UNION (distinct), INTERSECT and EXCEPT.
//
// A row is reduced to a canonical key: each value in a form in which equal values are equal
// bytes (every integer type and integral floats as one 64-bit integer, so an Int and a LargeInt
// of the same value from two operands are one value; every NULL alike). The set keeps the whole
// keys, so two different rows whose hashes collide are never taken for one another. The keys
// lie one after another in one buffer, found through an open-addressed table of their hashes;
// both buffers are handed on to the thread's next detector, so a statement faults in no fresh
// memory for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/variant.h"

namespace krb {

// One slot of the detector's table: a key's hash and where its bytes lie.
struct TKRBRecordKeySlot {
  std::uint64_t Hash = 0;
  std::uint64_t Offset = 0;
  std::uint32_t Length = 0;
  bool Used = false;
};

class TKRBRecordComparison {
 public:
  TKRBRecordComparison(std::int32_t field_count, std::int64_t expected_rows);
  ~TKRBRecordComparison();
  TKRBRecordComparison(const TKRBRecordComparison&) = delete;
  TKRBRecordComparison& operator=(const TKRBRecordComparison&) = delete;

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
  using Slot = TKRBRecordKeySlot;

  // The row given so far as one key (in row_).
  void BuildRowKey();
  // The slot of row_ (hash `hash`): where it is, or the free slot where it would go.
  std::size_t FindSlot(std::uint64_t hash) const;
  std::string_view KeyAt(const Slot& slot) const { return {arena_.data() + slot.Offset, slot.Length}; }
  void Grow();

  std::vector<std::string> fields_;
  std::string row_;
  std::vector<char> arena_;
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace krb
