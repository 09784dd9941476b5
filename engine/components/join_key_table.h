// The rows of one table under the key of some of its fields, made once for a statement's key
// lookups (a join looks up the rows of its inner table for every driving row). Rows are numbered
// 0, 1, 2, ... in the order they are added; rows with a NULL key field are left out: they match
// nothing. Keys compare as TKRBRecordComparison's value keys
// do (texts case-sensitively, an integral number equal to the integer of the same value); the
// rows of one key keep the order in which they were added.
//
// A single key field whose values are all integers is stored in an open-addressing table of
// 64-bit keys (or, when the keys fill most of their range, at each key's place in the range); any
// other key by its value key text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/variant.h"

namespace krb {

class TKRBJoinKeyTable {
 public:
  TKRBJoinKeyTable() = default;
  // Hands the table's buffers to the next key table of the thread.
  ~TKRBJoinKeyTable();
  TKRBJoinKeyTable(const TKRBJoinKeyTable&) = delete;
  TKRBJoinKeyTable& operator=(const TKRBJoinKeyTable&) = delete;

  // Starts over for rows keyed by the table fields `fields`.
  void Start(const std::vector<std::int32_t>& fields);
  // Adds a row; `values` holds one value per key field. False when it is left out.
  bool Add(const std::vector<const TKRBVariant*>& values);
  // Makes the rows added since Start ready to be found.
  void Finish();
  // Nothing is ready any more (the table's rows or filter changed).
  void Clear();

  bool IsReadyFor(const std::vector<std::int32_t>& fields) const {
    if (!ready_ || fields.size() != fields_.size()) return false;
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i] != fields_[i]) return false;
    return true;
  }
  bool IsReadyFor(std::int32_t field) const { return ready_ && fields_.size() == 1 && fields_[0] == field; }
  // Rows were added or are ready to be found (Clear has something to forget).
  bool InUse() const { return ready_ || added_ != 0; }
  // The numbers of the rows whose key fields equal `values` (none when a value is NULL).
  std::span<const std::uint32_t> Find(const std::vector<const TKRBVariant*>& values);
  // Find for a single key field and an integer value.
  std::span<const std::uint32_t> FindInteger(std::int64_t key);

 private:
  struct Range {
    std::uint32_t First = 0;
    std::uint32_t Count = 0;
  };
  struct IntSlot {
    std::int64_t Key = 0;
    Range Rows;  // Rows.Count == 0: an empty slot
  };

  // The buffers of the last key table of this thread, spared (emptied) for the next one, so that a
  // statement's key table does not fault in fresh memory; only up to 16 MB are spared.
  struct Spare;
  static Spare& SpareBuffers();

  // The integer a value's key is, when it is one.
  static bool IntegerKey(const TKRBVariant& value, std::int64_t& key);
  // The texts of the integer keys added so far: a key that is not an integer arrived.
  void LeaveIntegerKeys();
  std::size_t SlotOf(std::int64_t key) const;
  void FinishIntegers();
  void FinishTexts();

  std::vector<std::int32_t> fields_;
  bool ready_ = false;
  bool integers_ = true;
  // The rows added since Start, in order, with their keys (integers_ tells which list).
  std::vector<std::int64_t> int_keys_;
  std::vector<std::string> text_keys_;
  std::uint32_t added_ = 0;
  // The row numbers grouped by key, each group in the order the rows were added.
  std::vector<std::uint32_t> rows_;
  std::vector<IntSlot> slots_;
  std::vector<std::uint32_t> slot_of_row_;
  int shift_ = 64;
  // The integer keys are stored at their place in the range from base_ (slots_[key - base_]).
  bool dense_ = false;
  std::int64_t base_ = 0;
  std::unordered_map<std::string, Range> texts_;
  std::string probe_;
  TKRBVariant probe_value_;
};

}  // namespace krb
