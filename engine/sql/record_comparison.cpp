#include "engine/sql/record_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

TKRBRecordComparison::TKRBRecordComparison(std::int32_t field_count, std::int64_t expected_rows)
    : fields_(static_cast<std::size_t>(field_count < 0 ? 0 : field_count)) {
  if (expected_rows > 0) seen_.reserve(static_cast<std::size_t>(std::min<std::int64_t>(expected_rows, 1 << 20)));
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

std::string TKRBRecordComparison::RowKey() const {
  std::string key;
  for (const std::string& field : fields_) key += field.empty() ? std::string(1, kNull) : field;
  return key;
}

bool TKRBRecordComparison::IsNewRow() {
  const bool is_new = seen_.insert(RowKey()).second;
  for (std::string& field : fields_) field.clear();
  return is_new;
}

bool TKRBRecordComparison::ContainsRow() { return seen_.count(RowKey()) != 0; }

}  // namespace krb
