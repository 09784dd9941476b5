/*
 * Turns rows into byte strings and gives each distinct one a number. SetFieldValue encodes a
 * column into fields_, BuildRowKey joins the columns in row_, and FindSlot looks in slots_ for a
 * held key equal to row_, so row_ must be built before a search. FindOrAddRow appends a key that
 * was not found to arena_ and empties the fields, while ContainsRow leaves them set, so the same
 * row can be added afterwards. ValueOfKey goes the other way for keys of one integer, date or
 * time.
 */
#include "engine/sql/record_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/foundation/field_types.h"
#include "engine/base/krb_exception.h"
#include "platform/rtl/collator.h"

namespace krb {

namespace {

// The tag before each value keeps kinds apart whose payloads have the same bytes, such as the date
// 5 and the time 5.
enum : char { kNull = 'N', kInt = 'I', kFloat = 'F', kText = 'T', kWide = 'W', kDate = 'D', kTime = 'M',
              kStamp = 'S', kBool = 'B', kBytes = 'X', kCollated = 'C', kGroup = 'G' };

void AppendFixed(std::string& key, const void* data, std::size_t size) {
  key.append(static_cast<const char*>(data), size);
}

// The length comes first, so a text's end is known from the key itself and no content, a tag
// letter included, can pass for the next value.
void AppendCounted(std::string& key, const char* data, std::size_t size) {
  const std::uint32_t n = static_cast<std::uint32_t>(size);
  AppendFixed(key, &n, sizeof n);
  key.append(data, size);
}

}  // namespace

TKRBRecordComparison::TKRBRecordComparison(std::int32_t field_count, std::int64_t expected_rows,
                                           TKRBKeyEquality equality)
    : fields_(static_cast<std::size_t>(field_count < 0 ? 0 : field_count)), equality_(equality) {
  std::size_t slots = 64;
  // At most 65536 rows are planned for, however high the estimate. Slots double until three
  // quarters of them hold the rows: 100 rows give 256 slots, since 128 * 3 is below 400. The count
  // stays a power of two, which the masks in FindSlot and Grow need.
  const std::int64_t expected = std::min<std::int64_t>(std::max<std::int64_t>(expected_rows, 0), 1 << 16);
  while (slots * 3 < static_cast<std::size_t>(expected) * 4) slots *= 2;
  slots_.assign(slots, Slot{});
}

TKRBRecordComparison::~TKRBRecordComparison() = default;

void TKRBRecordComparison::Grow() {
  Buffer<Slot> bigger(slots_.size() * 2, Slot{});
  const std::size_t mask = bigger.size() - 1;
  // The stored tags are enough to place the slots again; keys need no comparing, as the held ones
  // all differ.
  for (const Slot& slot : slots_) {
    if (slot.Row == 0) continue;
    std::size_t pos = slot.Tag & mask;
    while (bigger[pos].Row != 0) pos = (pos + 1) & mask;
    bigger[pos] = slot;
  }
  slots_.swap(bigger);
}

std::size_t TKRBRecordComparison::FindSlot(std::uint32_t tag) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t pos = tag & mask;
  // The search ends because FindOrAddRow keeps at least a quarter of the slots free.
  while (slots_[pos].Row != 0) {
    const Slot& slot = slots_[pos];
    if (slot.Tag == tag && KeyAt(slot.Row - 1) == std::string_view(row_)) return pos;
    pos = (pos + 1) & mask;
  }
  return pos;
}

void TKRBRecordComparison::AppendValueKey(const TKRBVariant& value, std::string& key, TKRBKeyEquality equality) {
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
      // The bound lies under 2^63, so the cast cannot overflow; 7.0 gets the key of the integer 7,
      // and -0.0 that of 0.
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
  } else if (equality == TKRBKeyEquality::Collation && (type == bftString || type == bftFixedChar)) {
    // The text up to its terminator, as Compare reads it.
    const char* text = reinterpret_cast<const char*>(value.Data());
    key.push_back(kCollated);
    rtl::AppendCollationKey(key, std::string_view(text, strnlen(text, static_cast<std::size_t>(value.DataSize()))),
                            false);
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
  AppendValueKey(value, key, equality_);
}

void TKRBRecordComparison::BuildRowKey() {
  row_.clear();
  if (group_ != 0) {
    row_.push_back(kGroup);
    AppendFixed(row_, &group_, sizeof group_);
  }
  for (const std::string& field : fields_) {
    // An encoded value has at least its tag, so an empty string can only mean a column that was
    // not set.
    if (field.empty())
      row_.push_back(kNull);
    else
      row_ += field;
  }
}

bool TKRBRecordComparison::IsNewRow() {
  bool added = false;
  FindOrAddRow(added);
  return added;
}

std::size_t TKRBRecordComparison::FindOrAddRow(bool& added) {
  BuildRowKey();
  // row_ already holds the key; with the fields emptied now, a column left unset in the next row
  // counts as NULL.
  for (std::string& field : fields_) field.clear();
  const auto tag = static_cast<std::uint32_t>(std::hash<std::string_view>{}(row_));
  std::size_t pos = FindSlot(tag);
  added = slots_[pos].Row == 0;
  if (!added) return slots_[pos].Row - 1;
  // With 64 slots the 49th row makes the table grow: 49 * 4 = 196 is above 192. The slot found
  // before is stale after that, hence the second search.
  if ((count_ + 1) * 4 > slots_.size() * 3) {
    Grow();
    pos = FindSlot(tag);
  }
  slots_[pos] = Slot{tag, static_cast<std::uint32_t>(count_ + 1)};
  offsets_.push_back(arena_.size());
  arena_.insert(arena_.end(), row_.begin(), row_.end());
  return count_++;
}

int TKRBRecordComparison::KeyKind(std::uint8_t base_type) {
  if (IsIntegerBaseType(base_type)) return 1;
  if (base_type == bftString || base_type == bftFixedChar) return kTextKind;
  if (base_type == bftDate) return 3;
  if (base_type == bftTime) return 4;
  return 0;
}

std::uint32_t TKRBRecordComparison::ValueOfKey(std::string_view key, TKRBVariant& value) {
  std::uint32_t group = 0;
  if (!key.empty() && key.front() == kGroup) {
    std::memcpy(&group, key.data() + 1, sizeof group);
    key.remove_prefix(1 + sizeof group);
  }
  // Only a key of one column fits these sizes, 9 bytes for an integer and 5 for a date or time;
  // for anything else, a NULL included, `value` is left as it was.
  if (key.size() == 1 + sizeof(std::int64_t) && key.front() == kInt) {
    std::int64_t v = 0;
    std::memcpy(&v, key.data() + 1, sizeof v);
    value.SetAsLargeInt(v);
  } else if (key.size() == 1 + sizeof(std::int32_t) && (key.front() == kDate || key.front() == kTime)) {
    std::int32_t v = 0;
    std::memcpy(&v, key.data() + 1, sizeof v);
    if (key.front() == kDate)
      value.SetAsDate(v);
    else
      value.SetAsTime(v);
  }
  return group;
}

bool TKRBRecordComparison::ContainsRow() {
  BuildRowKey();
  return slots_[FindSlot(static_cast<std::uint32_t>(std::hash<std::string_view>{}(row_)))].Row != 0;
}

}  // namespace krb
