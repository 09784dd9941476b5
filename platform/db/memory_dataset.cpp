#include "platform/db/memory_dataset.h"

#include <algorithm>
#include <cstring>

#include "platform/db/field_types.h"
#include "platform/db/names.h"
#include "platform/db/stream.h"
#include "platform/rtl/codepage.h"

namespace db {

namespace {

bool IsTextField(const TField& field) {
  switch (field.DataType()) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftMemo: case ftFmtMemo:
    case ftWideMemo:
      return true;
    default:
      return false;
  }
}

bool IsBlobType(TFieldType type) {
  switch (type) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The BLOB stream of one field of the current record. A writing stream hands its bytes to
// the edit when it is freed and tells the dataset that the field changed.
class TMemoryDataSet::BlobStream : public TMemoryStream {
 public:
  BlobStream(TMemoryDataSet& dataset, TField& field, TBlobStreamMode mode, std::string initial)
      : TMemoryStream(std::move(initial)), dataset_(dataset), field_(field), mode_(mode) {
    if (mode == bmReadWrite) Seek(0, soEnd);
    changed_ = mode == bmWrite;  // a write stream empties the value even when nothing follows
  }
  ~BlobStream() override {
    if (!changed_) return;
    try {
      dataset_.pending_blobs_[field_.FieldNo() - 1] = Bytes();
      if (auto* blob = dynamic_cast<TBlobField*>(&field_)) blob->SetModified(true);
      dataset_.DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(&field_));
    } catch (...) {
      // A destructor must not throw; the value is already handed over.
    }
  }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    if (mode_ == bmRead) return 0;
    changed_ = true;
    return TMemoryStream::Write(buffer, count);
  }
  void SetSize(std::int64_t size) override {
    if (mode_ == bmRead) return;
    changed_ = true;
    TMemoryStream::SetSize(size);
  }

 private:
  TMemoryDataSet& dataset_;
  TField& field_;
  TBlobStreamMode mode_;
  bool changed_ = false;
};

TMemoryDataSet::~TMemoryDataSet() { Destroying(); }

void TMemoryDataSet::EmptyTable() {
  CheckInactive();
  rows_.clear();
}

// ---- buffers and layout ----

TRecordBuffer TMemoryDataSet::AllocRecordBuffer() {
  const auto size = static_cast<size_t>(GetRecordSize() + CalcFieldsSize());
  auto* buffer = new char[size];
  std::memset(buffer, 0, size);
  return buffer;
}

void TMemoryDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

void TMemoryDataSet::InternalOpen() {
  const int n = FieldDefs().Count();
  offsets_.assign(static_cast<size_t>(n), 0);
  sizes_.assign(static_cast<size_t>(n), 0);
  int offset = n;
  for (int i = 0; i < n; ++i) {
    const TFieldDef& def = FieldDefs()[i];
    offsets_[static_cast<size_t>(i)] = offset;
    if (!IsBlobType(def.DataType())) {
      const int size = CreateFieldForType(def.Name(), def.DataType(), def.Size())->DataSize();
      sizes_[static_cast<size_t>(i)] = size;
      offset += size;
    }
  }
  std::vector<std::pair<TFieldType, int>> layout;
  for (int i = 0; i < n; ++i) layout.emplace_back(FieldDefs()[i].DataType(), FieldDefs()[i].Size());
  if (layout != layout_) rows_.clear();  // other columns: the old records do not fit
  layout_ = std::move(layout);
  data_size_ = offset;
  if (!DefaultFields() || !CreateFields()) BindFields(true);
  SetBookmarkSize(8);
  filter_buffer_.assign(static_cast<size_t>(GetRecordSize() + CalcFieldsSize()), 0);
  pending_blobs_.clear();
  cursor_ = -1;
  open_ = true;
}

void TMemoryDataSet::InternalClose() {
  pending_blobs_.clear();
  if (DefaultFields()) DestroyFields();
  BindFields(false);
  open_ = false;
}

void TMemoryDataSet::InternalInitRecord(TRecordBuffer buffer) {
  std::memset(buffer, 0, static_cast<size_t>(data_size_));
  std::memset(buffer, 1, offsets_.size());
}

void TMemoryDataSet::ClearCalcFields(TRecordBuffer buffer) {
  if (CalcFieldsSize() > 0) std::memset(buffer + GetRecordSize(), 0, static_cast<size_t>(CalcFieldsSize()));
}

std::int64_t TMemoryDataSet::BufferId(const char* buffer) const {
  std::int64_t id = 0;
  std::memcpy(&id, buffer + data_size_, sizeof id);
  return id;
}

void TMemoryDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) { std::memcpy(data, buffer + data_size_, 8); }

void TMemoryDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  if (data != nullptr) std::memcpy(buffer + data_size_, data, 8);
}

TBookmarkFlag TMemoryDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(buffer[data_size_ + 8]);
}

void TMemoryDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  buffer[data_size_ + 8] = static_cast<char>(flag);
}

int TMemoryDataSet::PositionOf(std::int64_t id) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].id == id) return static_cast<int>(i);
  return -1;
}

void TMemoryDataSet::FillBuffer(const Row& row, TRecordBuffer buffer) {
  std::memcpy(buffer, row.data.data(), static_cast<size_t>(data_size_));
  std::memcpy(buffer + data_size_, &row.id, sizeof row.id);
  SetBookmarkFlag(buffer, bfCurrent);
}

bool TMemoryDataSet::Accept(int position) {
  if (!UsesFilter()) return true;
  FillBuffer(rows_[static_cast<size_t>(position)], filter_buffer_.data());
  filter_record_ = filter_buffer_.data();
  const TDataSetState saved = SetTempState(dsFilter);
  bool accept = true;
  try {
    on_filter_record_(*this, accept);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return accept;
}

// ---- reading ----

TGetResult TMemoryDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) {
  const int n = static_cast<int>(rows_.size());
  TGetResult result = grOK;
  switch (mode) {
    case gmCurrent:
      if (cursor_ < 0 || cursor_ >= n || !Accept(cursor_)) result = grError;
      break;
    case gmNext:
      do {
        cursor_ = std::min(cursor_ + 1, n);
      } while (cursor_ < n && !Accept(cursor_));
      if (cursor_ >= n) result = grEOF;
      break;
    case gmPrior:
      do {
        cursor_ = std::max(cursor_ - 1, -1);
      } while (cursor_ >= 0 && !Accept(cursor_));
      if (cursor_ < 0) result = grBOF;
      break;
  }
  if (result == grOK) {
    FillBuffer(rows_[static_cast<size_t>(cursor_)], buffer);
    ClearCalcFields(buffer);
    GetCalcFields(buffer);
  } else if (result == grError && do_check) {
    Error("Cannot retrieve record");
  }
  return result;
}

void TMemoryDataSet::InternalGotoBookmark(const void* bookmark) {
  std::int64_t id = 0;
  std::memcpy(&id, bookmark, sizeof id);
  const int position = PositionOf(id);
  if (position < 0) Error(texts::kRecordNotFound);
  cursor_ = position;
}

void TMemoryDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  const int position = PositionOf(BufferId(buffer));
  cursor_ = position < 0 ? static_cast<int>(rows_.size()) : position;
}

bool TMemoryDataSet::BookmarkValid(const TBookmark& bookmark) {
  if (bookmark.size() != 8) return false;
  std::int64_t id = 0;
  std::memcpy(&id, bookmark.data(), sizeof id);
  return PositionOf(id) >= 0;
}

int TMemoryDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (a.empty() || b.empty()) return TDataSet::CompareBookmarks(a, b);
  auto position = [this](const TBookmark& bookmark) {
    std::int64_t id = 0;
    std::memcpy(&id, bookmark.data(), std::min<size_t>(bookmark.size(), sizeof id));
    return PositionOf(id);
  };
  const int pa = position(a), pb = position(b);
  return pa == pb ? 0 : (pa > pb ? 1 : -1);
}

int TMemoryDataSet::GetRecordCount() {
  if (!Active()) return 0;
  if (!UsesFilter()) return static_cast<int>(rows_.size());
  int count = 0;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
    if (Accept(i)) ++count;
  return count;
}

int TMemoryDataSet::GetRecNo() {
  if (State() == dsInsert || !Active() || IsEmpty()) return -1;
  const int position = PositionOf(BufferId(ActiveBuffer()));
  if (position < 0) return -1;
  int number = 0;
  for (int i = 0; i <= position; ++i)
    if (Accept(i)) ++number;
  return number;
}

void TMemoryDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  if (value <= 0) return;
  int number = 0;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    if (!Accept(i) || ++number != value) continue;
    DoBeforeScroll();
    cursor_ = i;
    Resync({rmCenter});
    DoAfterScroll();
    return;
  }
}

// ---- field data ----

TRecordBuffer TMemoryDataSet::GetActiveRecBuf() const {
  switch (State()) {
    case dsBrowse:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
      return ActiveBuffer();
    case dsCalcFields:
      return CalcBuffer();
    case dsFilter:
      return filter_record_;
    default:
      return nullptr;
  }
}

std::string TMemoryDataSet::BlobValue(TRecordBuffer buffer, int field_index) const {
  if ((State() == dsEdit || State() == dsInsert) && buffer == ActiveBuffer()) {
    const auto pending = pending_blobs_.find(field_index);
    if (pending != pending_blobs_.end()) return pending->second;
    if (State() == dsInsert) return {};
  }
  const int position = PositionOf(BufferId(buffer));
  if (position < 0) return {};
  const auto& blobs = rows_[static_cast<size_t>(position)].blobs;
  const auto it = blobs.find(field_index);
  return it == blobs.end() ? std::string() : it->second;
}

bool TMemoryDataSet::GetFieldData(const TField* field, void* buffer) {
  TRecordBuffer record = GetActiveRecBuf();
  if (record == nullptr) return false;
  if (field->FieldNo() < 0) {
    const char* slot = record + GetRecordSize() + field->Offset();
    if (slot[0] == 0) return false;
    if (buffer != nullptr) std::memcpy(buffer, slot + 1, static_cast<size_t>(field->DataSize()));
    return true;
  }
  const int index = field->FieldNo() - 1;
  if (index < 0 || index >= static_cast<int>(offsets_.size())) return false;
  if (IsBlobType(FieldDefs()[index].DataType())) return !BlobValue(record, index).empty();
  if (record[index] != 0) return false;
  if (buffer != nullptr)
    std::memcpy(buffer, record + offsets_[static_cast<size_t>(index)], static_cast<size_t>(sizes_[static_cast<size_t>(index)]));
  return true;
}

void TMemoryDataSet::SetFieldData(TField* field, const void* buffer) {
  const TDataSetState state = State();
  if (!IsWriteMode(state)) Error(texts::kNotEditing);
  TRecordBuffer record = GetActiveRecBuf();
  if (record == nullptr) Error(texts::kNotEditing);
  if (field->FieldNo() < 0) {
    char* slot = record + GetRecordSize() + field->Offset();
    slot[0] = buffer != nullptr ? 1 : 0;
    if (buffer != nullptr) std::memcpy(slot + 1, buffer, static_cast<size_t>(field->DataSize()));
  } else {
    if (state == dsCalcFields) Error(texts::kNotEditing);
    if (field->ReadOnly() && state != dsSetKey && state != dsFilter)
      DatabaseErrorFmt(texts::kFieldReadOnly, {field->DisplayName()}, Name());
    const auto index = static_cast<size_t>(field->FieldNo() - 1);
    char* slot = record + offsets_[index];
    const auto size = static_cast<size_t>(sizes_[index]);
    // As the engine stores it, an empty text is NULL.
    const bool empty_text = buffer != nullptr && IsTextField(*field) &&
                            (field->DataType() == ftWideString || field->DataType() == ftFixedWideChar
                                 ? std::memcmp(buffer, "\0\0", 2) == 0
                                 : *static_cast<const char*>(buffer) == 0);
    if (buffer == nullptr || empty_text) {
      record[index] = 1;
      std::memset(slot, 0, size);
    } else {
      record[index] = 0;
      std::memcpy(slot, buffer, size);
    }
  }
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

std::unique_ptr<TStream> TMemoryDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  if (field->FieldNo() <= 0 || !IsBlobType(field->DataType()))
    DatabaseErrorFmt(texts::kNotBlobField, {field->DisplayName()}, Name());
  if (mode != bmRead) {
    if (read_only_) Error(texts::kDataSetReadOnly);
    if (State() != dsEdit && State() != dsInsert) Error(texts::kNotEditing);
  }
  TRecordBuffer record = GetActiveRecBuf();
  std::string initial;
  if (record != nullptr && mode != bmWrite) initial = BlobValue(record, field->FieldNo() - 1);
  return std::make_unique<BlobStream>(*this, *field, mode, std::move(initial));
}

// ---- editing ----

void TMemoryDataSet::InternalPost() {
  CheckRequiredFields();
  TRecordBuffer record = ActiveBuffer();
  if (State() == dsEdit) {
    const int position = PositionOf(BufferId(record));
    if (position < 0) Error(texts::kRecordNotFound);
    Row& row = rows_[static_cast<size_t>(position)];
    std::memcpy(row.data.data(), record, static_cast<size_t>(data_size_));
    for (auto& [index, bytes] : pending_blobs_) row.blobs[index] = std::move(bytes);
    cursor_ = position;
  } else {
    Row row;
    row.id = next_id_++;
    row.data.assign(record, record + data_size_);
    row.blobs = std::move(pending_blobs_);
    // UpdateCursorPos put the cursor on the record the new one goes before.
    const int position = GetBookmarkFlag(record) == bfEOF ? static_cast<int>(rows_.size())
                                                          : std::clamp(cursor_, 0, static_cast<int>(rows_.size()));
    rows_.insert(rows_.begin() + position, std::move(row));
    cursor_ = position;
  }
  pending_blobs_.clear();
}

void TMemoryDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) {
  Row row;
  row.id = next_id_++;
  row.data.assign(buffer, buffer + data_size_);
  row.blobs = std::move(pending_blobs_);
  const int position = append ? static_cast<int>(rows_.size()) : std::clamp(cursor_, 0, static_cast<int>(rows_.size()));
  rows_.insert(rows_.begin() + position, std::move(row));
  cursor_ = position;
  pending_blobs_.clear();
}

void TMemoryDataSet::InternalDelete() {
  const int position = PositionOf(BufferId(ActiveBuffer()));
  if (position < 0) Error(texts::kRecordNotFound);
  rows_.erase(rows_.begin() + position);
  cursor_ = position;  // now the following record
}

// ---- finding and filtering ----

bool TMemoryDataSet::Matches(const TField& field, const Variant& key, TLocateOptions options) const {
  if (key.IsNullOrEmpty()) return field.IsNull();
  if (IsTextField(field)) {
    std::string value = rtl::Utf8ToCp1252(field.AsString());
    std::string wanted = rtl::Utf8ToCp1252(key.AsString());
    if (options.Contains(loCaseInsensitive)) {
      value = rtl::Cp1252UpperCase(value);
      wanted = rtl::Cp1252UpperCase(wanted);
    }
    if (options.Contains(loPartialKey)) return value.compare(0, wanted.size(), wanted) == 0;
    return value == wanted;
  }
  if (field.IsNull()) return false;
  if (field.DataType() == ftBoolean) return field.AsBoolean() == key.AsBoolean();
  if (field.DataType() == ftDate || field.DataType() == ftTime || field.DataType() == ftDateTime)
    return field.AsDateTime() == key.AsDateTime();
  if (field.DataType() == ftBytes || field.DataType() == ftVarBytes || field.IsBlob())
    return field.AsString() == key.AsString();
  return field.AsFloat() == key.AsFloat();
}

int TMemoryDataSet::Find(const std::vector<std::string>& fields, const Variant& values, TLocateOptions options) {
  std::vector<const TField*> keys;
  for (const std::string& name : fields) keys.push_back(&FieldByName(name));
  const bool many = keys.size() > 1 || values.IsArray();
  const TDataSetState saved = SetTempState(dsFilter);
  int found = -1;
  try {
    for (int i = 0; i < static_cast<int>(rows_.size()) && found < 0; ++i) {
      FillBuffer(rows_[static_cast<size_t>(i)], filter_buffer_.data());
      filter_record_ = filter_buffer_.data();
      bool all = true;
      for (size_t k = 0; k < keys.size() && all; ++k) {
        const Variant& key = many ? (k < values.Items().size() ? values.Items()[k] : Variant::Null()) : values;
        all = Matches(*keys[k], key, options);
      }
      if (all && Accept(i)) found = i;  // the record must also pass the filter
    }
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return found;
}

bool TMemoryDataSet::Locate(std::string_view key_fields, const Variant& key_values, TLocateOptions options) {
  CheckBrowseMode();
  DoBeforeScroll();
  const int position = Find(SplitFieldList(key_fields), key_values, options);
  if (position < 0) return false;
  cursor_ = position;
  Resync({rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

Variant TMemoryDataSet::Lookup(std::string_view key_fields, const Variant& key_values, std::string_view result_fields) {
  CheckBrowseMode();
  const int position = Find(SplitFieldList(key_fields), key_values, {});
  if (position < 0) return Variant::Null();
  const std::vector<std::string> names = SplitFieldList(result_fields);
  FillBuffer(rows_[static_cast<size_t>(position)], filter_buffer_.data());
  filter_record_ = filter_buffer_.data();
  const TDataSetState saved = SetTempState(dsFilter);
  std::vector<Variant> values;
  try {
    for (const std::string& name : names) values.push_back(FieldByName(name).Value());
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  if (values.size() == 1) return values.front();
  return Variant::Array(std::move(values));
}

bool TMemoryDataSet::FindRecord(bool restart, bool go_forward) {
  CheckBrowseMode();
  DoBeforeScroll();
  found_ = false;
  UpdateCursorPos();
  CursorPosChanged();
  if (restart) {
    if (go_forward)
      InternalFirst();
    else
      InternalLast();
  }
  if (GetRecord(TempBuffer(), go_forward ? gmNext : gmPrior, false) == grOK) {
    Resync({rmExact, rmCenter});
    found_ = true;
    DoAfterScroll();
  }
  return found_;
}

void TMemoryDataSet::CheckFilterText(std::string_view text, bool filtered) const {
  if (filtered && !text.empty()) Error("Filter expressions are not supported by the in-memory dataset");
}

void TMemoryDataSet::SetFilter(std::string text) {
  CheckFilterText(text, filtered_);
  filter_text_ = std::move(text);
  if (Active() && filtered_) First();
}

void TMemoryDataSet::SetFiltered(bool value) {
  CheckFilterText(filter_text_, value);
  if (Active()) {
    CheckBrowseMode();
    filtered_ = value;
    First();
  } else {
    filtered_ = value;
  }
}

void TMemoryDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
  if (Active()) CheckBrowseMode();
  on_filter_record_ = std::move(handler);
  if (Active() && filtered_) First();
}

}  // namespace db
