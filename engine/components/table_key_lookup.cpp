// The key look-ups of a table read as a join's inner input (TKRBSQLTableDataSet's key methods,
// declared in sql_table_dataset.h): by an index of the key fields (a range, or a unique key's
// one row), or through a key table of the rows built at the first look-up.
#include <algorithm>
#include <cstring>

#include "engine/base/krb_exception.h"
#include "engine/components/sql_table_dataset.h"
#include "engine/sql/algebra_types.h"
#include "engine/storage/local_cursor.h"

namespace krb {

void TKRBSQLTableDataSet::GoToMatch() {
  if (match_pos_ >= matches_.size()) {
    eof_ = true;
    return;
  }
  TKRBLocalCursor& c = C();
  const std::uint32_t row = matches_[match_pos_];
  c.RecordID = key_rows_[row];
  c.Bof = false;
  c.Eof = false;
  std::uint8_t* image = key_images_ != nullptr ? key_images_.get() + row * image_size_ : nullptr;
  if (image != nullptr && has_image_[row]) {
    std::memcpy(c.CurrentBuffer, image, image_size_);
    eof_ = false;
    return;
  }
  Read(0);
  if (image != nullptr && !eof_) {
    std::memcpy(image, c.CurrentBuffer, image_size_);
    has_image_[row] = true;
  }
}

std::string TKRBSQLTableDataSet::KeyIndexFor(const std::vector<std::string>& field_names, bool unique_only) {
  // Only a cursor of the dataset's own is moved to another index (not a table component's).
  if (field_names.empty() || cursor_ == nullptr || C().IsTemporaryTable()) return {};
  for (const KeyIndexAnswer& answer : key_index_answers_)
    if (answer.UniqueOnly == unique_only && answer.FieldNames == field_names) return answer.Index;
  std::string index = FindKeyIndex(field_names, unique_only);
  key_index_answers_.push_back({field_names, unique_only, index});
  return index;
}

std::string TKRBSQLTableDataSet::FindKeyIndex(const std::vector<std::string>& field_names, bool unique_only) {
  TKRBIndexDefs& defs = C().GetIndexDefs();
  for (std::int32_t i = 0; i < defs.GetCount(); ++i) {
    const TKRBIndexDef& def = *defs.GetIndexDef(i);
    const auto count = static_cast<std::int32_t>(field_names.size());
    if (def.GetColumnCount() < count || (unique_only && (!(def.Unique || def.Primary) || def.GetColumnCount() != count)))
      continue;
    bool leads = true;
    for (std::int32_t k = 0; k < count && leads; ++k) {
      const TKRBIndexColumn& column = def.GetColumn(k);
      leads = !column.CaseInsensitive &&
              std::any_of(field_names.begin(), field_names.end(), [&](const std::string& n) { return SameName(column.Name, n); });
    }
    if (leads) return def.Name();
  }
  return {};
}

bool TKRBSQLTableDataSet::HasUsableIndex(const std::vector<std::string>& field_names, bool unique_only) {
  return !KeyIndexFor(field_names, unique_only).empty();
}

void TKRBSQLTableDataSet::SearchKeyIndex(const std::vector<std::int32_t>& record_fields,
                                         const std::vector<const TKRBVariant*>& values) {
  TKRBLocalCursor& c = C();
  if (!key_index_set_) {
    if (key_index_fields_ != record_fields) {
      std::vector<std::string> names;
      for (std::int32_t field : record_fields) names.push_back(RecordFieldDef(field).Name);
      // A unique index first: it finds each key's row with one search.
      std::string index = KeyIndexFor(names, true);
      key_index_unique_ = !index.empty();
      if (index.empty()) index = KeyIndexFor(names, false);
      if (index.empty()) RaiseEngineError("Index for join key not found, table name = %s", {c.TableName}, 10309);
      key_index_ = std::move(index);
      key_index_fields_ = record_fields;
    }
    index_before_ = c.IndexName;
    c.SetIndexName(key_index_);
    key_index_set_ = true;
    // The range compares the key fields of the rows read: every field is read.
    c.FieldsRead.clear();
  }
  range_key_.assign(static_cast<std::size_t>(std::max(c.RecordBufferSize, c.KeyBufferSize)), 0);
  c.InitRecord(range_key_.data(), false);
  for (std::size_t i = 0; i < record_fields.size(); ++i) {
    range_value_.Assign(*values[i], 1);
    c.SetFieldValue(range_value_, record_fields[i], range_key_.data(), true);
  }
  const auto count = static_cast<std::int32_t>(record_fields.size());
  unique_key_ = key_index_unique_;
  unique_key_fields_ = count;
  if (!unique_key_) c.SetRange(range_key_.data(), range_key_.data(), false, false, count, count);
  index_lookup_ = true;
  eof_ = true;
}

void TKRBSQLTableDataSet::LeaveKeyIndex() {
  if (!key_index_set_) return;
  TKRBLocalCursor& c = C();
  c.SetIndexName(index_before_);
  c.CancelRange();
  key_index_set_ = false;
  index_lookup_ = false;
  unique_key_ = false;
}

void TKRBSQLTableDataSet::ClearKeyLookup() {
  lookup_active_ = false;
  if (!index_lookup_) return;
  if (!unique_key_) C().CancelRange();
  index_lookup_ = false;
  unique_key_ = false;
}

void TKRBSQLTableDataSet::ClearKeyImages() {
  if (key_images_ == nullptr) return;
  for (std::size_t row = 0; row < has_image_.size(); ++row)
    if (has_image_[row]) std::memset(key_images_.get() + row * image_size_, 0, image_size_);
  key_images_.reset();
  has_image_.clear();
}

void TKRBSQLTableDataSet::ForgetKeyTable() {
  keys_.Clear();
  key_rows_.clear();
  ClearKeyImages();
}

void TKRBSQLTableDataSet::BuildKeyTable(const std::vector<std::int32_t>& record_fields) {
  ClearKeyTable();
  keys_.Start(record_fields);
  while (key_row_.size() < record_fields.size()) key_row_.push_back(std::make_unique<TKRBVariant>());
  key_values_.clear();
  for (std::size_t i = 0; i < record_fields.size(); ++i) key_values_.push_back(key_row_[i].get());
  TKRBLocalCursor& c = C();
  lookup_active_ = false;
  for (First(); !eof_; Read(1)) {
    for (std::size_t i = 0; i < record_fields.size(); ++i) Value(*key_row_[i], record_fields[i], true);
    if (keys_.Add(key_values_)) key_rows_.push_back(c.RecordID);
  }
  keys_.Finish();
  // The bytes a read writes: the record's data and its mark (record ID and bookmark flag).
  image_size_ = c.CurrentBuffer != nullptr && c.RecordDataSize > 0 ? static_cast<std::size_t>(c.RecordDataSize) + 7 : 0;
  if (image_size_ > 0 && !key_rows_.empty() && key_rows_.size() <= kMostImageBytes / image_size_) {
    key_images_ = std::make_unique_for_overwrite<std::uint8_t[]>(key_rows_.size() * image_size_);
    has_image_.assign(key_rows_.size(), false);
  }
}

void TKRBSQLTableDataSet::SetKeyLookup(const std::vector<std::int32_t>& record_fields,
                                       const std::vector<const TKRBVariant*>& values, bool by_index) {
  if (by_index) {
    SearchKeyIndex(record_fields, values);
    return;
  }
  if (!keys_.IsReadyFor(record_fields)) BuildKeyTable(record_fields);
  matches_ = keys_.Find(values);
  lookup_active_ = true;
  match_pos_ = 0;
  eof_ = true;
}

inline void TKRBSQLTableDataSet::StartIntegerLookup(std::int32_t record_field, std::int64_t key) {
  if (!keys_.IsReadyFor(record_field)) BuildKeyTable({record_field});
  matches_ = keys_.FindInteger(key);
  lookup_active_ = true;
  match_pos_ = 0;
}

void TKRBSQLTableDataSet::SetIntegerKeyLookup(std::int32_t record_field, std::int64_t key) {
  StartIntegerLookup(record_field, key);
  eof_ = true;
}

std::int64_t TKRBSQLTableDataSet::FirstOfIntegerKey(std::int32_t record_field, std::int64_t key) {
  // SetIntegerKeyLookup and First of a lookup, in line.
  StartIntegerLookup(record_field, key);
  ahead_count_ = ahead_pos_ = 0;
  GoToMatch();
  // The key table holds the rows of the key that pass the filter: Next shows each of them.
  return eof_ ? 0 : static_cast<std::int64_t>(matches_.size());
}

}  // namespace krb
