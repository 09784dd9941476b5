// The duplicate-row detector of DISTINCT, UNION (distinct), INTERSECT and EXCEPT, and the key
// table of GROUP BY and of the DISTINCT aggregates.
//
// A row is reduced to a canonical key: each value in a form in which equal values are equal
// bytes (every integer type and integral floats as one 64-bit integer, so an Int and a LargeInt
// of the same value from two operands are one value; every NULL alike). Texts are equal by their
// bytes, or (TKRBKeyEquality::Collation) when the collation holds them equal, as Compare does.
// The set keeps the whole keys, so two different rows whose hashes collide are never taken for
// one another. The keys lie one after another in one buffer, found through an open-addressed
// table of their hashes; both come from the engine's kept large buffers, so a statement as
// large as an earlier one faults in no fresh memory for them. Rows are numbered from 0 in the
// order they were first added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/large_pages.h"
#include "engine/foundation/variant.h"

namespace krb {

// One slot of the detector's table: the low 32 bits of a key's hash (which place it in any
// table up to 2^32 slots) and its row's number + 1 (0: the slot is free).
struct TKRBRecordKeySlot {
  std::uint32_t Tag = 0;
  std::uint32_t Row = 0;
};

// How two texts are held equal: byte for byte, or by the collation (case-sensitively).
enum class TKRBKeyEquality : std::uint8_t { Bytes, Collation };

class TKRBRecordComparison {
 public:
  // The detector's large buffers come in large pages (many rows touch each page once) and are
  // kept for the next detectors.
  template <typename T>
  using Buffer = std::vector<T, TKRBLargeBufferAllocator<T>>;

  TKRBRecordComparison(std::int32_t field_count, std::int64_t expected_rows,
                       TKRBKeyEquality equality = TKRBKeyEquality::Bytes);
  ~TKRBRecordComparison();
  TKRBRecordComparison(const TKRBRecordComparison&) = delete;
  TKRBRecordComparison& operator=(const TKRBRecordComparison&) = delete;

  // Raises 11661 for an index outside 0 to FieldCount - 1.
  void SetFieldValue(const TKRBVariant& value, std::int32_t index);
  // Adds the row given by the last SetFieldValue calls; true when it was not there before.
  // Clears the row for the next one.
  bool IsNewRow();
  // The number of the row given by the last SetFieldValue calls, added when it was not there
  // (`added` says so). Clears the row for the next one.
  std::size_t FindOrAddRow(bool& added);
  std::size_t RowCount() const { return count_; }
  // Whether the row given so far is in the set, without adding it.
  bool ContainsRow();
  std::int32_t FieldCount() const { return static_cast<std::int32_t>(fields_.size()); }
  // The following rows belong to group `group` (0 until told): rows of two groups are never one.
  void SetGroup(std::uint32_t group) { group_ = group; }

  // The kind of value (1 integers of every size, 2 texts, 3 dates, 4 times) whose canonical key
  // under TKRBKeyEquality::Collation is equal exactly when Compare holds two values of the kind
  // equal; 0 for any other type.
  static int KeyKind(std::uint8_t base_type);
  static constexpr int kTextKind = 2;

  // The key of row `row` (its number).
  std::string_view RowKey(std::size_t row) const { return KeyAt(row); }
  // The value of a one-column row's key, for an integer (as a LargeInt), a date or a time; its
  // group is returned.
  static std::uint32_t ValueOfKey(std::string_view key, TKRBVariant& value);

  // The canonical bytes of one value (appended to `key`).
  static void AppendValueKey(const TKRBVariant& value, std::string& key,
                             TKRBKeyEquality equality = TKRBKeyEquality::Bytes);

 private:
  using Slot = TKRBRecordKeySlot;

  // The row given so far as one key (in row_).
  void BuildRowKey();
  // The slot of row_ (hash tag `tag`): where it is, or the free slot where it would go.
  std::size_t FindSlot(std::uint32_t tag) const;
  std::string_view KeyAt(std::size_t row) const {
    const std::uint64_t end = row + 1 < count_ ? offsets_[row + 1] : arena_.size();
    return {arena_.data() + offsets_[row], static_cast<std::size_t>(end - offsets_[row])};
  }
  void Grow();

  std::vector<std::string> fields_;
  std::string row_;
  Buffer<char> arena_;
  // Where each row's key begins in arena_ (it ends where the next one begins).
  Buffer<std::uint64_t> offsets_;
  Buffer<Slot> slots_;
  std::size_t count_ = 0;
  TKRBKeyEquality equality_;
  std::uint32_t group_ = 0;
};

}  // namespace krb
