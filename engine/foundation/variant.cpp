#include "engine/foundation/variant.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/base/coding.h"
#include "engine/foundation/constants.h"
#include "engine/foundation/date_routines.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/variant_convert.h"

namespace krb {

namespace {

// The size of a value of a type without a length; the common numeric types without a call (a
// prepared statement's parameters take new values of them at every run).
int32_t FixedSizeOf(uint8_t type) {
  switch (type) {
    case bftInteger: return 4;
    case bftInt64:
    case bftDouble: return 8;
    default: return DataSize(type, 0);
  }
}

// A value's bytes, those of the common numeric sizes through a register (as memmove would copy
// them, overlapping or not) without a call.
void CopyValueBytes(uint8_t* to, const void* from, int32_t n) {
  if (n == 4) {
    uint32_t v;
    std::memcpy(&v, from, 4);
    std::memcpy(to, &v, 4);
  } else if (n == 8) {
    uint64_t v;
    std::memcpy(&v, from, 8);
    std::memcpy(to, &v, 8);
  } else {
    std::memmove(to, from, static_cast<size_t>(n));
  }
}

}  // namespace

TKRBVariant::~TKRBVariant() { ReleaseBuffer(); }

void TKRBVariant::ReleaseBuffer() {
  if (data_ != nullptr && !external_) {
    // Values may hold deciphered data once encryption is in use.
    if (EncryptionUsed.load(std::memory_order_relaxed))
      std::memset(data_, 0, static_cast<size_t>(IsBLOBBaseType(data_type_) ? capacity_ : data_size_));
    std::free(data_);
  }
  data_ = nullptr;
  capacity_ = 0;
}

void TKRBVariant::Clear(uint8_t new_type) {
  ReleaseBuffer();
  data_type_ = new_type;
  data_size_ = 0;
  external_ = false;
  null_state_ = 255;
}

void TKRBVariant::SetNull(uint8_t) { null_state_ = 255; }

void TKRBVariant::ClearKeepingBuffer() {
  if (data_ == nullptr || external_ || data_type_ == 0 || IsTextBaseType(data_type_) ||
      IsBLOBBaseType(data_type_) || data_size_ != capacity_) {
    Clear(0);
    return;
  }
  data_type_ = 0;
  null_state_ = 255;
}

void TKRBVariant::CheckNotNull() const {
  if (IsNull()) throw EKRBException("Value is Null", 30016);
}

void TKRBVariant::TakeBlock(RawBlock block) {
  data_ = block.Data.release();
  data_size_ = block.Size;
  capacity_ = block.Size;
  external_ = false;
}

void TKRBVariant::AttachBuffer(BlockPtr buffer, int32_t size, int32_t capacity) {
  if (!buffer || size <= 0) {
    Clear(data_type_);
    return;
  }
  ReleaseBuffer();
  data_ = buffer.release();
  data_size_ = size;
  capacity_ = std::max(size, capacity);
  external_ = false;
  null_state_ = 0;
}

void TKRBVariant::SetDataSize(int32_t size) {
  if (size == 0) {
    SetNull();
    return;
  }
  if (size < 0) throw std::bad_alloc();
  if (data_ != nullptr && !external_) {
    void* p = std::realloc(data_, static_cast<size_t>(size));
    if (p == nullptr) throw std::bad_alloc();
    data_ = static_cast<unsigned char*>(p);
  } else {
    data_ = AllocBlock(size, false).release();
    external_ = false;
  }
  capacity_ = size;
  data_size_ = size;
  null_state_ = 0;
}

void TKRBVariant::SetDataType(uint8_t new_type) {
  if (IsNull()) {
    if (data_ != nullptr)
      Clear(new_type);
    else
      data_type_ = new_type;
    return;
  }
  try {
    CastTo(new_type);
  } catch (...) {
    Clear(new_type);
  }
}

void TKRBVariant::SetData(void* buffer, int32_t size, uint8_t storage_type, bool copy_mode,
                          bool take_ownership) {
  if (!copy_mode) {
    Clear(0);
    data_ = static_cast<unsigned char*>(buffer);
    capacity_ = size;
  } else if (!(data_ != nullptr && !external_ && data_size_ == size)) {
    Clear(0);
    data_ = AllocBlock(size, false).release();
    capacity_ = size;
  }
  data_size_ = size;
  data_type_ = storage_type;
  null_state_ = 0;
  external_ = take_ownership ? false : !copy_mode;
  if (copy_mode && size > 0) std::memcpy(data_, buffer, static_cast<size_t>(size));
}

bool TKRBVariant::GetData(void* target, int32_t max_size) const {
  if (IsNull()) return false;
  int32_t n = data_size_;
  if (max_size != -1 && max_size < n) n = max_size;
  if (n > 0) std::memcpy(target, data_, static_cast<size_t>(n));
  return true;
}

void TKRBVariant::Assign(const TKRBVariant& source, int mode) {
  if (&source == this) return;
  // A copy that fills an owned buffer of exactly its size goes into it (a prepared statement's
  // parameters or a field taking a new value of its type at every run); every byte is overwritten.
  if (mode == 1 && !source.IsNull() && data_ != nullptr && !external_ && source.data_ != nullptr) {
    const int32_t n = IsBLOBBaseType(source.data_type_) ? source.capacity_ : source.data_size_;
    if (n > 0 && n == capacity_ && IsBLOBBaseType(source.data_type_) == IsBLOBBaseType(data_type_)) {
      data_type_ = source.data_type_;
      data_size_ = source.data_size_;
      null_state_ = source.null_state_;
      CopyValueBytes(data_, source.data_, n);
      return;
    }
  }
  Clear(0);
  data_type_ = source.data_type_;
  data_size_ = source.data_size_;
  null_state_ = source.null_state_;
  external_ = mode != 1;
  if (source.IsNull()) {
    // No buffer: the value is null whatever the source's state byte said.
    external_ = false;
    null_state_ = 255;
    return;
  }
  if (mode != 1) {
    data_ = source.data_;
    capacity_ = source.capacity_;
    return;
  }
  const int32_t n = IsBLOBBaseType(data_type_) ? source.capacity_ : source.data_size_;
  data_ = AllocBlock(n, false).release();
  capacity_ = n;
  std::memcpy(data_, source.data_, static_cast<size_t>(n));
}

int32_t TKRBVariant::MemoTextBytes() const {
  const int32_t terminator = data_type_ == bftWideMemo ? 2 : 1;
  int32_t n = data_size_ & ~(terminator - 1);
  if (n >= terminator && data_[n - 1] == 0 && data_[n - terminator] == 0) n -= terminator;
  return n;
}

int32_t TKRBVariant::GetTextLength() const {
  if (IsBLOBBaseType(data_type_)) return data_size_;
  if (IsNull() || !IsTextBaseType(data_type_)) return -1;
  if (IsWideTextBaseType(data_type_)) return StrDataLength(data_, aftWideChar, data_size_) / 2;
  return StrDataLength(data_, aftChar, data_size_);
}

void TKRBVariant::CastTo(uint8_t new_type) {
  if (new_type == data_type_) return;
  if (IsNull()) {
    Clear(new_type);
    return;
  }
  if ((data_type_ == bftFixedChar && new_type == bftString) ||
      (data_type_ == bftString && new_type == bftFixedChar) ||
      (data_type_ == bftFixedWideChar && new_type == bftWideString) ||
      (data_type_ == bftWideString && new_type == bftFixedWideChar)) {
    data_type_ = new_type;
    return;
  }
  RawBlock block = ConvertRawValue(data_, data_type_, new_type, data_size_);
  ReleaseBuffer();
  TakeBlock(std::move(block));
  data_type_ = new_type;
  null_state_ = 0;
}

// ---- typed writes ------------------------------------------------------------

void TKRBVariant::SetValue(const void* value, uint8_t value_type) {
  // The buffer is reused by a value of its type, or by any fixed-size value after ClearKeepingBuffer.
  if ((value_type == data_type_ || (data_type_ == 0 && IsNull())) && data_ != nullptr &&
      !IsTextBaseType(value_type) && !external_ && data_size_ == FixedSizeOf(value_type)) {
    data_type_ = value_type;
    CopyValueBytes(data_, value, data_size_);
  } else if (IsBLOBBaseType(data_type_)) {
    if (data_ != nullptr)
      Clear(value_type);
    else
      data_type_ = value_type;
    TakeBlock(ValueToBuffer(value_type, value));
  } else {
    if (data_ != nullptr) Clear(data_type_);
    if (data_type_ == 0) data_type_ = value_type;
    if (value_type == data_type_) {
      TakeBlock(ValueToBuffer(data_type_, value));
    } else {
      null_state_ = 255;
      TakeBlock(ConvertRawValue(value, value_type, data_type_, krb::DataSize(value_type, 0)));
    }
  }
  null_state_ = data_ != nullptr ? 0 : 255;
  external_ = false;
}

void TKRBVariant::SetTextValue(std::string_view text) {
  if (IsBLOBBaseType(data_type_)) {
    Clear(bftString);
    TakeBlock(ValueToBuffer(bftString, text));
  } else {
    if (data_ != nullptr) Clear(data_type_);
    if (data_type_ == 0) data_type_ = bftString;
    if (IsTextBaseType(data_type_) && !IsWideTextBaseType(data_type_)) {
      TakeBlock(ValueToBuffer(data_type_, text));
    } else if (IsWideStringBaseType(data_type_)) {
      std::string s(text);
      if (!s.empty())
        TakeBlock(ConvertRawValue(s.c_str(), bftString, data_type_, static_cast<int32_t>(s.size() + 1)));
    } else {
      std::string s(text);
      TakeBlock(ConvertRawValue(s.c_str(), bftString, data_type_, static_cast<int32_t>(s.size() + 1)));
    }
  }
  null_state_ = data_ != nullptr ? 0 : 255;
  external_ = false;
}

void TKRBVariant::SetWideTextValue(std::u16string_view text) {
  if (IsBLOBBaseType(data_type_)) {
    Clear(bftWideString);
    TakeBlock(ValueToBuffer(bftWideString, text));
  } else {
    if (data_ != nullptr) Clear(data_type_);
    if (data_type_ == 0) data_type_ = bftWideString;
    if (IsWideStringBaseType(data_type_)) {
      TakeBlock(ValueToBuffer(data_type_, text));
    } else if (!text.empty()) {
      std::u16string s(text);
      TakeBlock(ConvertRawValue(s.c_str(), bftWideString, data_type_,
                                static_cast<int32_t>((s.size() + 1) * 2)));
    }
  }
  null_state_ = data_ != nullptr ? 0 : 255;
  external_ = false;
}

void TKRBVariant::SetAsShortInt(int8_t v) { SetValue(&v, bftShortInt); }
void TKRBVariant::SetAsSmallInt(int16_t v) { SetValue(&v, bftSmallInt); }
void TKRBVariant::SetAsInteger(int32_t v) { SetValue(&v, bftInteger); }
void TKRBVariant::SetAsLargeInt(int64_t v) { SetValue(&v, bftInt64); }
void TKRBVariant::SetAsByte(uint8_t v) { SetValue(&v, bftByte); }
void TKRBVariant::SetAsWord(uint16_t v) { SetValue(&v, bftWord); }
void TKRBVariant::SetAsCardinal(uint32_t v) { SetValue(&v, bftCardinal); }
void TKRBVariant::SetAsString(std::string_view v) { SetTextValue(v); }
void TKRBVariant::SetAsWideString(std::u16string_view v) { SetWideTextValue(v); }
void TKRBVariant::SetAsSingle(float v) { SetValue(&v, bftSingle); }
void TKRBVariant::SetAsDouble(double v) { SetValue(&v, bftDouble); }
void TKRBVariant::SetAsExtended(long double v) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, &v, 10);
  SetValue(bytes, bftExtended);
}
void TKRBVariant::SetAsDate(int32_t v) { SetValue(&v, bftDate); }
void TKRBVariant::SetAsTime(int32_t v) { SetValue(&v, bftTime); }
void TKRBVariant::SetAsTimeStamp(EngineTimeStamp v) { SetValue(&v, bftDateTime); }
void TKRBVariant::SetAsBoolean(bool v) {
  int16_t b = v ? -1 : 0;
  SetValue(&b, bftBoolean);
}
void TKRBVariant::SetAsCurrency(double v) { SetValue(&v, bftCurrency); }
void TKRBVariant::SetDateAsDateTime(double v) { SetAsDate(DateTimeToEngineDate(v)); }
void TKRBVariant::SetTimeAsDateTime(double v) { SetAsTime(DateTimeToEngineTime(v)); }
void TKRBVariant::SetTimeStampAsDateTime(double v) { SetAsTimeStamp(DateTimeToEngineTimeStamp(v)); }

// ---- typed reads --------------------------------------------------------------

void TKRBVariant::GetValue(void* target, uint8_t target_type, int32_t target_size) const {
  CheckNotNull();
  if (target_type == data_type_) {
    GetData(target, target_size);
    return;
  }
  RawBlock block = ConvertRawValue(data_, data_type_, target_type, data_size_);
  std::memcpy(target, block.Data.get(), static_cast<size_t>(std::min(block.Size, target_size)));
}

template <typename T>
T TKRBVariant::Get(uint8_t type) const {
  unsigned char bytes[16] = {};
  GetValue(bytes, type, static_cast<int32_t>(sizeof(T)));
  T v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

int8_t TKRBVariant::AsShortInt() const { return Get<int8_t>(bftShortInt); }
int16_t TKRBVariant::AsSmallInt() const { return Get<int16_t>(bftSmallInt); }
int32_t TKRBVariant::AsInteger() const { return Get<int32_t>(bftInteger); }
int64_t TKRBVariant::AsLargeInt() const {
  // A smaller integer widens as it is, without the general conversion and its block (a row
  // copied between tables reads every integer this way).
  if (!IsNull()) {
    switch (data_type_) {
      case bftShortInt: if (data_size_ >= 1) return LoadLE<int8_t>(data_); break;
      case bftSmallInt: if (data_size_ >= 2) return LoadLE<int16_t>(data_); break;
      case bftInteger: if (data_size_ >= 4) return LoadLE<int32_t>(data_); break;
      case bftByte: if (data_size_ >= 1) return LoadLE<uint8_t>(data_); break;
      case bftWord: if (data_size_ >= 2) return LoadLE<uint16_t>(data_); break;
      case bftCardinal: if (data_size_ >= 4) return LoadLE<uint32_t>(data_); break;
      default: break;
    }
  }
  return Get<int64_t>(bftInt64);
}
uint8_t TKRBVariant::AsByte() const { return Get<uint8_t>(bftByte); }
uint16_t TKRBVariant::AsWord() const { return Get<uint16_t>(bftWord); }
uint32_t TKRBVariant::AsCardinal() const { return Get<uint32_t>(bftCardinal); }
float TKRBVariant::AsSingle() const { return Get<float>(bftSingle); }
double TKRBVariant::AsDouble() const { return Get<double>(bftDouble); }
long double TKRBVariant::AsExtended() const {
  unsigned char bytes[16] = {};
  GetValue(bytes, bftExtended, 10);
  long double v = 0;
  std::memcpy(&v, bytes, 10);
  return v;
}
int32_t TKRBVariant::AsDate() const { return Get<int32_t>(bftDate); }
int32_t TKRBVariant::AsTime() const { return Get<int32_t>(bftTime); }
EngineTimeStamp TKRBVariant::AsTimeStamp() const { return Get<EngineTimeStamp>(bftDateTime); }
bool TKRBVariant::AsBoolean() const { return Get<int16_t>(bftBoolean) != 0; }
double TKRBVariant::AsCurrency() const { return Get<double>(bftCurrency); }

double TKRBVariant::DateAsDateTime() const {
  const int32_t d = AsDate();
  if (d == NullDate) throw EKRBException("Value is Null", 30016);
  return EngineDateToDateTime(d);
}

double TKRBVariant::TimeAsDateTime() const { return EngineTimeToDateTime(AsTime()); }

double TKRBVariant::TimeStampAsDateTime() const {
  const EngineTimeStamp s = AsTimeStamp();
  if (s.Date == NullDate && s.Time == NullTime) throw EKRBException("Value is Null", 30016);
  return EngineTimeStampToDateTime(s);
}

std::string TKRBVariant::AsString() const {
  if (IsNull()) return {};
  if (IsTextBaseType(data_type_) && !IsWideTextBaseType(data_type_)) {
    const char* p = reinterpret_cast<const char*>(data_);
    if (data_type_ == bftBlob) return std::string(p, static_cast<size_t>(data_size_));
    // A Memo is its stored bytes, NULs included, less the terminator behind them.
    if (data_type_ == bftMemo) return std::string(p, static_cast<size_t>(MemoTextBytes()));
    size_t limit = static_cast<size_t>(data_size_ > 0 ? data_size_ - 1 : 0);
    return std::string(p, strnlen(p, limit));
  }
  RawBlock block = ConvertRawValue(data_, data_type_, bftString, data_size_);
  return std::string(reinterpret_cast<const char*>(block.Data.get()),
                     static_cast<size_t>(block.Size > 0 ? block.Size - 1 : 0));
}

std::u16string TKRBVariant::AsWideString() const {
  if (IsNull()) return {};
  auto read_units = [](const unsigned char* p, size_t units) {
    std::u16string w(units, u'\0');
    if (units) std::memcpy(w.data(), p, units * 2);
    return w;
  };
  if (data_type_ == bftBlob) return read_units(data_, static_cast<size_t>(data_size_ / 2));
  if (data_type_ == bftWideMemo) return read_units(data_, static_cast<size_t>(MemoTextBytes() / 2));
  if (IsWideTextBaseType(data_type_)) {
    int32_t n = StrDataLength(data_, aftWideChar, data_size_);
    return read_units(data_, static_cast<size_t>(n / 2));
  }
  RawBlock block = ConvertRawValue(data_, data_type_, bftWideString, data_size_);
  return read_units(block.Data.get(), static_cast<size_t>(block.Size > 1 ? block.Size / 2 - 1 : 0));
}

}  // namespace krb
