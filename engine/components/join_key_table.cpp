#include "engine/components/join_key_table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/foundation/field_types.h"
#include "engine/sql/record_comparison.h"

namespace krb {

struct TKRBJoinKeyTable::Spare {
  static constexpr std::size_t kMostSpared = std::size_t{16} << 20;
  std::vector<std::int64_t> IntKeys;
  std::vector<std::uint32_t> Rows;
  std::vector<IntSlot> Slots;
  std::vector<std::uint32_t> SlotOfRow;

  void Swap(TKRBJoinKeyTable& table) {
    IntKeys.swap(table.int_keys_);
    Rows.swap(table.rows_);
    Slots.swap(table.slots_);
    SlotOfRow.swap(table.slot_of_row_);
  }
  std::size_t Bytes() const {
    return IntKeys.capacity() * sizeof(std::int64_t) + Rows.capacity() * sizeof(std::uint32_t) +
           Slots.capacity() * sizeof(IntSlot) + SlotOfRow.capacity() * sizeof(std::uint32_t);
  }
};

TKRBJoinKeyTable::Spare& TKRBJoinKeyTable::SpareBuffers() {
  thread_local Spare spare;
  return spare;
}

TKRBJoinKeyTable::~TKRBJoinKeyTable() {
  // A table that never held a key (every result table of a statement without a join) has no
  // buffers to spare.
  if (int_keys_.capacity() == 0 && rows_.capacity() == 0 && slots_.capacity() == 0 && slot_of_row_.capacity() == 0)
    return;
  Spare& spare = SpareBuffers();
  if (spare.Bytes() > 0) return;
  int_keys_.clear();
  rows_.clear();
  slots_.clear();
  slot_of_row_.clear();
  spare.Swap(*this);
  if (spare.Bytes() > Spare::kMostSpared) spare = Spare{};
}

void TKRBJoinKeyTable::Start(const std::vector<std::int32_t>& fields) {
  Clear();
  if (int_keys_.capacity() + rows_.capacity() + slots_.capacity() == 0) SpareBuffers().Swap(*this);
  fields_ = fields;
  integers_ = fields.size() == 1;
}

void TKRBJoinKeyTable::Clear() {
  if (!InUse()) return;
  ready_ = false;
  int_keys_.clear();
  text_keys_.clear();
  added_ = 0;
  rows_.clear();
  slots_.clear();
  texts_.clear();
}

bool TKRBJoinKeyTable::IntegerKey(const TKRBVariant& value, std::int64_t& key) {
  const std::uint8_t type = value.DataType();
  // The usual key columns are read straight from the value's bytes.
  if (type == bftInteger && value.DataSize() >= 4) {
    std::int32_t v = 0;
    std::memcpy(&v, value.Data(), sizeof v);
    key = v;
    return true;
  }
  if (IsIntegerBaseType(type)) {
    key = value.AsLargeInt();
    return true;
  }
  if (!IsNumericBaseType(type)) return false;
  // The value key of an integral number is the integer's (TKRBRecordComparison::AppendValueKey).
  const double d = value.AsDouble();
  if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 9.2e18) return false;
  key = static_cast<std::int64_t>(d);
  return true;
}

void TKRBJoinKeyTable::LeaveIntegerKeys() {
  integers_ = false;
  TKRBVariant value;
  for (std::int64_t key : int_keys_) {
    value.SetAsLargeInt(key);
    std::string& text = text_keys_.emplace_back();
    TKRBRecordComparison::AppendValueKey(value, text);
  }
  int_keys_.clear();
}

bool TKRBJoinKeyTable::Add(const std::vector<const TKRBVariant*>& values) {
  for (const TKRBVariant* value : values)
    if (value->IsNull()) return false;
  ++added_;
  if (integers_) {
    std::int64_t key = 0;
    if (IntegerKey(*values[0], key)) {
      int_keys_.push_back(key);
      return true;
    }
    LeaveIntegerKeys();
  }
  std::string& text = text_keys_.emplace_back();
  for (const TKRBVariant* value : values) TKRBRecordComparison::AppendValueKey(*value, text);
  return true;
}

std::size_t TKRBJoinKeyTable::SlotOf(std::int64_t key) const {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> shift_);
}

void TKRBJoinKeyTable::FinishIntegers() {
  // Keys that fill most of their range (numbered rows: 1, 2, 3, ...) are stored at the key's place
  // in the range: a key's slot is found without hashing, and keys looked up in order read the
  // slots in order. Other keys are hashed into room for twice the rows, so that probes stay
  // short whatever the share of duplicates.
  std::int64_t low = 0;
  std::int64_t high = -1;
  if (added_ != 0) {
    const auto [min, max] = std::minmax_element(int_keys_.begin(), int_keys_.end());
    low = *min;
    high = *max;
  }
  // The difference taken unsigned cannot overflow for any two 64-bit keys.
  const std::uint64_t width = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
  dense_ = added_ != 0 && width < std::uint64_t{added_} * 2 + 16;
  const std::size_t capacity =
      dense_ ? static_cast<std::size_t>(width) + 1 : std::bit_ceil(std::max<std::size_t>(16, std::size_t{added_} * 2));
  base_ = low;
  if (!dense_) shift_ = 64 - std::countr_zero(capacity);
  slots_.assign(capacity, IntSlot{});
  const std::size_t mask = capacity - 1;
  std::vector<std::uint32_t>& slot_of_row = slot_of_row_;
  slot_of_row.resize(added_);
  for (std::size_t row = 0; row < added_; ++row) {
    const std::int64_t key = int_keys_[row];
    std::size_t pos = 0;
    if (dense_) {
      pos = static_cast<std::size_t>(static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(base_));
    } else {
      pos = SlotOf(key);
      while (slots_[pos].Rows.Count != 0 && slots_[pos].Key != key) pos = (pos + 1) & mask;
    }
    slots_[pos].Key = key;
    ++slots_[pos].Rows.Count;
    slot_of_row[row] = static_cast<std::uint32_t>(pos);
  }
  std::uint32_t first = 0;
  for (IntSlot& slot : slots_) {
    slot.Rows.First = first;
    first += slot.Rows.Count;
  }
  // Each group is filled in the order its rows were added; First runs ahead while it is.
  rows_.resize(added_);
  for (std::uint32_t row = 0; row < added_; ++row) rows_[slots_[slot_of_row[row]].Rows.First++] = row;
  for (IntSlot& slot : slots_) slot.Rows.First -= slot.Rows.Count;
}

void TKRBJoinKeyTable::FinishTexts() {
  for (const std::string& key : text_keys_) ++texts_[key].Count;
  std::uint32_t first = 0;
  for (auto& entry : texts_) {
    entry.second.First = first;
    first += entry.second.Count;
  }
  rows_.resize(added_);
  for (std::uint32_t row = 0; row < added_; ++row) rows_[texts_[text_keys_[row]].First++] = row;
  for (auto& entry : texts_) entry.second.First -= entry.second.Count;
}

void TKRBJoinKeyTable::Finish() {
  if (integers_)
    FinishIntegers();
  else
    FinishTexts();
  int_keys_.clear();
  text_keys_.clear();
  text_keys_.shrink_to_fit();
  ready_ = true;
}

std::span<const std::uint32_t> TKRBJoinKeyTable::Find(const std::vector<const TKRBVariant*>& values) {
  for (const TKRBVariant* value : values)
    if (value == nullptr || value->IsNull()) return {};
  Range found;
  if (integers_) {
    std::int64_t key = 0;
    if (values.size() != 1 || !IntegerKey(*values[0], key)) return {};
    return FindInteger(key);
  } else {
    probe_.clear();
    for (const TKRBVariant* value : values) TKRBRecordComparison::AppendValueKey(*value, probe_);
    const auto entry = texts_.find(probe_);
    if (entry != texts_.end()) found = entry->second;
  }
  return {rows_.data() + found.First, found.Count};
}

std::span<const std::uint32_t> TKRBJoinKeyTable::FindInteger(std::int64_t key) {
  if (fields_.size() != 1) return {};
  if (!integers_) {
    // An integer's value key is the same whatever the width of the integer that holds it.
    probe_value_.SetAsLargeInt(key);
    const TKRBVariant* probe = &probe_value_;
    return Find({probe});
  }
  Range found;
  if (dense_) {
    const std::uint64_t pos = static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(base_);
    if (pos < slots_.size()) found = slots_[static_cast<std::size_t>(pos)].Rows;
  } else {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t pos = SlotOf(key); slots_[pos].Rows.Count != 0; pos = (pos + 1) & mask)
      if (slots_[pos].Key == key) {
        found = slots_[pos].Rows;
        break;
      }
  }
  return {rows_.data() + found.First, found.Count};
}

}  // namespace krb
