// TDataSet: opening and closing, states, data events, fields and field data.
// Navigation and the buffer window are in dataset_navigation.cpp, editing in
// dataset_editing.cpp.
#include "platform/db/dataset.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/db/data_source.h"
#include "platform/db/raw_value.h"
#include "platform/db/stream.h"

namespace db {

namespace {

// Days from 01.01.0001 (day 1) to 30.12.1899, and milliseconds per day: the native
// forms of dates and times count from the year 1.
constexpr std::int32_t kDateDelta = 693594;
constexpr double kMSecsPerDay = 86400000.0;


// A date-time as (days since 0001, milliseconds of the day), the fraction taken as a
// distance from midnight also for dates before 1899.
void SplitDateTime(double value, std::int64_t& days, std::int64_t& msecs) {
  double whole = std::trunc(value);
  auto ms = static_cast<std::int64_t>(std::llround(std::fabs(value - whole) * kMSecsPerDay));
  if (ms >= static_cast<std::int64_t>(kMSecsPerDay)) {  // rounding reached the next midnight
    ms = 0;
    whole += value < 0 ? -1 : 1;
  }
  days = static_cast<std::int64_t>(whole) + kDateDelta;
  msecs = ms;
}

double JoinDateTime(std::int64_t days, std::int64_t msecs) {
  const double date = static_cast<double>(days - kDateDelta);
  const double fraction = static_cast<double>(msecs) / kMSecsPerDay;
  return date < 0 ? date - fraction : date + fraction;
}

}  // namespace

TDataSet::TDataSet() : fields_(this), field_defs_(this) {}

TDataSet::~TDataSet() {
  // The sources forget this dataset; no hook may run here, the concrete part is gone.
  const std::vector<TDataSource*> sources = data_sources_;
  data_sources_.clear();
  for (TDataSource* source : sources) {
    source->dataset_ = nullptr;
    source->UpdateState();
  }
}

void TDataSet::Destroying() {
  destroying_ = true;
  if (Active()) SetActive(false);
  FreeKeptBuffers();
}

// ---- opening and closing ----

void TDataSet::SetActive(bool value) {
  if (Active() == value) return;
  if (value) {
    DoBeforeOpen();
    try {
      OpenCursor(false);
    } catch (...) {
      // A failed open leaves the dataset closed, whatever step failed.
      internal_open_complete_ = false;
      try {
        OpenCursorComplete();
      } catch (...) {
      }
      throw;
    }
    OpenCursorComplete();
  } else {
    if (!destroying_) DoBeforeClose();
    SetState(dsInactive);
    CloseCursor();
    if (!destroying_) DoAfterClose();
  }
}

void TDataSet::OpenCursor(bool info_query) {
  if (info_query)
    InternalInitFieldDefs();
  else
    DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
  default_fields_ = fields_.Count() == 0;
  InternalOpen();
  internal_open_complete_ = true;
  UpdateBufferCount();
  bof_ = true;
}

void TDataSet::OpenCursorComplete() {
  if (internal_open_complete_) {
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
  } else {
    SetState(dsInactive);
    CloseCursor();
  }
}

void TDataSet::CloseCursor() {
  internal_open_complete_ = false;
  FreeFieldBuffers();
  ClearBuffers();
  const std::size_t keep_size = buffers_.empty() || destroying_ ? 0 : KeptRecordBufferSize();
  if (keep_size != 0) {
    // The window's buffers wait for the next open (a prepared query opened for each run).
    FreeKeptBuffers();
    kept_buffers_.swap(buffers_);
    kept_buffer_size_ = keep_size;
    buffer_count_ = 0;
  } else {
    SetBufferCount(0);
  }
  InternalClose();
}

// ---- states and data events ----

void TDataSet::SetState(TDataSetState value) {
  if (state_ == value) return;
  state_ = value;
  modified_ = false;
  DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState value) {
  const TDataSetState saved = state_;
  state_ = value;
  ++disable_count_;
  return saved;
}

void TDataSet::RestoreState(TDataSetState saved) {
  state_ = saved;
  --disable_count_;
}

void TDataSet::CheckActive() const {
  if (state_ == dsInactive) Error(texts::kDataSetClosed);
}

void TDataSet::CheckInactive() const {
  if (Active()) Error(texts::kDataSetOpen);
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) Error(texts::kDataSetReadOnly);
}

void TDataSet::SendDataEvent(TDataEvent event, std::intptr_t info) {
  switch (event) {
    case deFieldChange: {
      const auto* field = reinterpret_cast<const TField*>(info);
      if (field != nullptr && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc))
        modified_ = true;
      if ((state_ == dsEdit || state_ == dsInsert) && AutoCalcFields) GetCalcFields(ActiveBuffer());
      break;
    }
    case dePropertyChange:
      field_defs_.SetUpdated(false);
      break;
    default:
      break;
  }
  if (!ControlsDisabled()) {
    if (data_sources_.empty()) return;
    const std::vector<TDataSource*> sources = data_sources_;
    for (TDataSource* source : sources) source->DataEvent(event, info);
  } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
    enable_event_ = deLayoutChange;
  } else if (enable_event_ != deLayoutChange) {
    enable_event_ = deDataSetChange;
  }
}

void TDataSet::DisableControls() {
  if (disable_count_ == 0) {
    disable_state_ = state_;
    enable_event_ = deDataSetChange;
  }
  ++disable_count_;
}

void TDataSet::EnableControls() {
  if (disable_count_ == 0) return;
  if (--disable_count_ == 0) {
    if (disable_state_ != state_) DataEvent(deUpdateState, 0);
    if (disable_state_ != dsInactive && state_ != dsInactive) DataEvent(enable_event_, 0);
  }
}

bool TDataSet::IsLinkedTo(const TDataSource* source) const {
  while (source != nullptr) {
    const TDataSet* dataset = source->DataSet();
    if (dataset == nullptr) break;
    if (dataset == this) return true;
    source = dataset->GetDataSource();
  }
  return false;
}

void TDataSet::InternalHandleException() { throw; }

// ---- fields ----

TField& TDataSet::AddField(std::unique_ptr<TField> field) {
  CheckInactive();
  kept_fields_.clear();
  return fields_.Add(std::move(field));
}

void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    return;
  }
  try {
    OpenCursor(true);
  } catch (...) {
    CloseCursor();
    throw;
  }
  CloseCursor();
}

bool TDataSet::CreateFields() {
  const int n = field_defs_.Count();
  if (static_cast<int>(kept_fields_.size()) != n || fields_.Count() != 0) {
    MakeFields();
    return false;
  }
  const bool same_defs = kept_fields_as_made_ && field_defs_.Generation() == made_defs_generation_;
  for (int i = 0; i < n; ++i) {
    TField& field = *kept_fields_[static_cast<size_t>(i)];
    const TFieldDef& def = field_defs_[i];
    if (!(same_defs ? field.KeepsDefaultSettings(def) : field.ShowsDefaultsOf(def))) {
      MakeFields();
      return false;
    }
    // Their names, types and sizes are those of the definitions (which are unique), and they are
    // data fields: binding them only numbers them.
    field.field_no_ = def.FieldNo();
  }
  calc_fields_size_ = 0;
  fields_.Restore(kept_fields_);
  made_defs_generation_ = field_defs_.Generation();
  made_fields_generation_ = fields_.Generation();
  return true;
}

void TDataSet::MakeFields() {
  kept_fields_.clear();
  for (int i = 0; i < field_defs_.Count(); ++i) field_defs_[i].CreateField(*this);
  made_defs_generation_ = field_defs_.Generation();
  made_fields_generation_ = fields_.Generation();
}

TRecordBuffer TDataSet::TakeRecordBuffer(std::size_t size) {
  if (size == 0 || size != kept_buffer_size_ || kept_buffers_.empty()) return AllocRecordBuffer();
  TRecordBuffer buffer = kept_buffers_.back();
  kept_buffers_.pop_back();
  return buffer;
}

void TDataSet::FreeKeptBuffers() {
  for (TRecordBuffer& buffer : kept_buffers_) FreeRecordBuffer(buffer);
  kept_buffers_.clear();
}

void TDataSet::BindFieldsToDefs() {
  calc_fields_size_ = 0;
  for (int i = 0; i < fields_.Count(); ++i) {
    TField& field = fields_[i];
    if (field.FieldKind() == fkCalculated || field.FieldKind() == fkLookup) {
      field.field_no_ = -1;
      field.offset_ = calc_fields_size_;
      calc_fields_size_ += field.DataSize() + 1;
      continue;
    }
    // A default field stands where its definition does (definition names are unique in any case).
    const int def_index = i < field_defs_.Count() && field_defs_[i].Name() == field.FieldName()
                              ? i
                              : field_defs_.IndexOf(field.FieldName());
    if (def_index < 0) DatabaseErrorFmt(texts::kFieldNotFound, {field.DisplayName()}, name_);
    const TFieldDef& def = field_defs_[def_index];
    auto family = [](TFieldType t) {
      if (t == ftFixedChar) return ftString;
      if (t == ftFixedWideChar) return ftWideString;
      if (t == ftFmtMemo) return ftMemo;
      return t;
    };
    if (family(def.DataType()) != family(field.DataType()))
      DatabaseErrorFmt(texts::kFieldTypeMismatch,
                       {field.DisplayName(), FieldTypeName(field.DataType()), FieldTypeName(def.DataType())}, name_);
    field.field_no_ = def.FieldNo();
    if (field.Size() == 0 || field.IsBlob()) field.size_ = def.Size();
  }
}

void TDataSet::FreeFieldBuffers() {
  for (int i = 0; i < fields_.Count(); ++i) fields_[i].FreeBuffers();
}

void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < fields_.Count(); ++i) {
    const TField& field = fields_[i];
    if (field.Required() && !field.ReadOnly() && field.FieldKind() == fkData && field.IsNull())
      DatabaseErrorFmt(texts::kFieldRequired, {field.DisplayName()}, name_);
  }
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  calc_buffer_ = buffer;
  if (state_ != dsInternalCalc) ClearCalcFields(buffer);
  DoOnCalcFields();
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (calc_fields_size_ <= 0 || buffer == nullptr) return;
  const TDataSetState saved = state_;
  state_ = dsCalcFields;
  try {
    CalculateFields(buffer);
  } catch (...) {
    state_ = saved;
    throw;
  }
  state_ = saved;
}

bool TDataSet::GetFieldData(const TField* field, void* buffer, bool native) {
  if (native || buffer == nullptr) return GetFieldData(field, buffer);
  std::vector<char> temp(static_cast<size_t>(field->DataSize()) + 2, 0);
  const bool has_value = GetFieldData(field, temp.data());
  if (has_value) DataConvert(field, temp.data(), buffer, false);
  return has_value;
}

void TDataSet::SetFieldData(TField* field, const void* buffer, bool native) {
  if (native || buffer == nullptr) {
    SetFieldData(field, buffer);
    return;
  }
  std::vector<char> temp(static_cast<size_t>(field->DataSize()) + 2, 0);
  DataConvert(field, buffer, temp.data(), true);
  SetFieldData(field, temp.data());
}

void TDataSet::DataConvert(const TField* field, const void* source, void* dest, bool to_native) {
  switch (field->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime: {
      if (to_native) {
        std::int64_t days = 0, msecs = 0;
        SplitDateTime(raw::Load<double>(source), days, msecs);
        if (field->DataType() == ftDate)
          raw::Store<std::int32_t>(dest, static_cast<std::int32_t>(days));
        else if (field->DataType() == ftTime)
          raw::Store<std::int32_t>(dest, static_cast<std::int32_t>(msecs));
        else
          raw::Store<double>(dest, static_cast<double>(days) * kMSecsPerDay + static_cast<double>(msecs));
      } else {
        double value = 0;
        if (field->DataType() == ftDate) {
          value = static_cast<double>(raw::Load<std::int32_t>(source) - kDateDelta);
        } else if (field->DataType() == ftTime) {
          value = raw::Load<std::int32_t>(source) / kMSecsPerDay;
        } else {
          const double ms = raw::Load<double>(source);
          const auto days = static_cast<std::int64_t>(std::trunc(ms / kMSecsPerDay));
          value = JoinDateTime(days, static_cast<std::int64_t>(std::llround(ms - days * kMSecsPerDay)));
        }
        raw::Store<double>(dest, value);
      }
      break;
    }
    case ftWideString:
    case ftFixedWideChar: {
      const auto max_units = static_cast<size_t>(field->Size());
      if (to_native) {
        const auto* text = static_cast<const std::u16string*>(source);
        const size_t n = std::min(text->size(), max_units);
        std::memcpy(dest, text->data(), n * 2);
        std::memset(static_cast<char*>(dest) + n * 2, 0, 2);
      } else {
        auto* text = static_cast<std::u16string*>(dest);
        text->clear();
        const auto* bytes = static_cast<const char*>(source);
        for (size_t i = 0; i < max_units; ++i) {
          const auto unit = raw::Load<char16_t>(bytes + i * 2);
          if (unit == 0) break;
          text->push_back(unit);
        }
      }
      break;
    }
    default:
      std::memcpy(dest, source, static_cast<size_t>(field->DataSize()));
      break;
  }
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* field, TBlobStreamMode /*mode*/) {
  DatabaseErrorFmt(texts::kNotBlobField, {field->DisplayName()}, name_);
}

}  // namespace db
