#include "engine/sql/record_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/foundation/field_types.h"
#include "engine/base/krb_exception.h"

namespace krb {

namespace {

enum : char { kNull = 'N', kInt = 'I', kFloat = 'F', kText = 'T', kWide = 'W', kDate = 'D', kTime = 'M',
              kStamp = 'S', kBool = 'B', kBytes = 'X' };

void AppendFixed(std::string& key, const void* data, std::size_t size) {
  key.append(static_cast<const char*>(data), size);
}

void AppendCounted(std::string& key, const char* data, std::size_t size) {
  const std::uint32_t n = static_cast<std::uint32_t>(size);
  AppendFixed(key, &n, sizeof n);
  key.append(data, size);
}

}  // namespace

namespace {

// The buffers of the thread's last detector, emptied, for the next one (up to kMostSpared bytes).
struct SpareBuffers {
  static constexpr std::size_t kMostSpared = std::size_t{16} << 20;
  std::vector<char> Arena;
  std::vector<TKRBRecordKeySlot> Slots;
};

SpareBuffers& Spare() {
  thread_local SpareBuffers spare;
  return spare;
}

}  // namespace

TKRBRecordComparison::TKRBRecordComparison(std::int32_t field_count, std::int64_t expected_rows)
    : fields_(static_cast<std::size_t>(field_count < 0 ? 0 : field_count)) {
  std::size_t slots = 64;
  const std::int64_t expected = std::min<std::int64_t>(std::max<std::int64_t>(expected_rows, 0), 1 << 16);
  while (slots * 3 < static_cast<std::size_t>(expected) * 4) slots *= 2;
  arena_.swap(Spare().Arena);
  slots_.swap(Spare().Slots);
  arena_.clear();
  slots_.assign(slots, Slot{});
}

TKRBRecordComparison::~TKRBRecordComparison() {
  SpareBuffers& spare = Spare();
  const std::size_t bytes = arena_.capacity() + slots_.capacity() * sizeof(Slot);
  if (bytes > SpareBuffers::kMostSpared || spare.Arena.capacity() + spare.Slots.capacity() > 0) return;
  arena_.swap(spare.Arena);
  slots_.swap(spare.Slots);
}

void TKRBRecordComparison::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.Used) continue;
    std::size_t pos = static_cast<std::size_t>(slot.Hash) & mask;
    while (slots_[pos].Used) pos = (pos + 1) & mask;
    slots_[pos] = slot;
  }
}

std::size_t TKRBRecordComparison::FindSlot(std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t pos = static_cast<std::size_t>(hash) & mask;
  while (slots_[pos].Used) {
    const Slot& slot = slots_[pos];
    if (slot.Hash == hash && KeyAt(slot) == std::string_view(row_)) return pos;
    pos = (pos + 1) & mask;
  }
  return pos;
}

void TKRBRecordComparison::AppendValueKey(const TKRBVariant& value, std::string& key) {
  if (value.IsNull()) {
    key.push_back(kNull);
    return;
  }
  const std::uint8_t type = value.DataType();
  if (IsIntegerBaseType(type)) {
    const std::int64_t v = value.AsLargeInt();
    key.push_back(kInt);
    AppendFixed(key, &v, sizeof v);
  } else if (IsNumericBaseType(type)) {
    const double d = value.AsDouble();
    // An integral float equals the integer of the same value.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) {
      const std::int64_t v = static_cast<std::int64_t>(d);
      key.push_back(kInt);
      AppendFixed(key, &v, sizeof v);
    } else {
      key.push_back(kFloat);
      const double canonical = d == 0.0 ? 0.0 : d;
      AppendFixed(key, &canonical, sizeof canonical);
    }
  } else if (IsWideTextBaseType(type)) {
    const std::u16string w = value.AsWideString();
    key.push_back(kWide);
    AppendCounted(key, reinterpret_cast<const char*>(w.data()), w.size() * 2);
  } else if (IsTextBaseType(type)) {
    const std::string s = value.AsString();
    key.push_back(kText);
    AppendCounted(key, s.data(), s.size());
  } else if (type == bftDate) {
    const std::int32_t v = value.AsDate();
    key.push_back(kDate);
    AppendFixed(key, &v, sizeof v);
  } else if (type == bftTime) {
    const std::int32_t v = value.AsTime();
    key.push_back(kTime);
    AppendFixed(key, &v, sizeof v);
  } else if (type == bftDateTime) {
    const EngineTimeStamp v = value.AsTimeStamp();
    key.push_back(kStamp);
    AppendFixed(key, &v.Date, sizeof v.Date);
    AppendFixed(key, &v.Time, sizeof v.Time);
  } else if (type == bftBoolean) {
    key.push_back(kBool);
    key.push_back(value.AsBoolean() ? 1 : 0);
  } else {
    key.push_back(kBytes);
    AppendCounted(key, reinterpret_cast<const char*>(value.Data()), static_cast<std::size_t>(value.DataSize()));
  }
}

void TKRBRecordComparison::SetFieldValue(const TKRBVariant& value, std::int32_t index) {
  if (index < 0 || index >= FieldCount())
    RaiseEngineError("Invalid item number - ItemNo = %d, ItemCount = %d", {index, FieldCount()}, 11661);
  std::string& key = fields_[static_cast<std::size_t>(index)];
  key.clear();
  AppendValueKey(value, key);
}

void TKRBRecordComparison::BuildRowKey() {
  row_.clear();
  for (const std::string& field : fields_) {
    if (field.empty())
      row_.push_back(kNull);
    else
      row_ += field;
  }
}

bool TKRBRecordComparison::IsNewRow() {
  BuildRowKey();
  for (std::string& field : fields_) field.clear();
  const std::uint64_t hash = std::hash<std::string_view>{}(row_);
  std::size_t pos = FindSlot(hash);
  if (slots_[pos].Used) return false;
  if ((count_ + 1) * 4 > slots_.size() * 3) {
    Grow();
    pos = FindSlot(hash);
  }
  Slot& slot = slots_[pos];
  slot.Used = true;
  slot.Hash = hash;
  slot.Offset = arena_.size();
  slot.Length = static_cast<std::uint32_t>(row_.size());
  arena_.insert(arena_.end(), row_.begin(), row_.end());
  ++count_;
  return true;
}

bool TKRBRecordComparison::ContainsRow() {
  BuildRowKey();
  return slots_[FindSlot(std::hash<std::string_view>{}(row_))].Used;
}

}  // namespace krb
