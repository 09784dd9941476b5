/*
 * Converts between the values callers work with (UTF-8 text, numbers, dates, variants) and the
 * bytes a dataset stores. Plain fields go through GetData and SetData; when GetData reports no
 * value, the getters give empty text, zero or false. Text setters parse first and then use the
 * typed setter, so its checks apply to text as well. BLOB fields instead read and write through
 * streams the dataset creates, with ReadBytes and WriteBytes as the common path, and so need a
 * dataset. The choice of encoding lies in the field class: cp1252, UTF-16 or raw bytes.
 */
#include "platform/db/field_types.h"

#include <cstring>
#include <limits>
#include <vector>

#include "platform/db/database_error.h"
#include "platform/db/dataset.h"
#include "platform/db/raw_value.h"
#include "platform/db/stream.h"
#include "platform/db/text_convert.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/float_format.h"

namespace db {

namespace {


// True when text is a beginning of word, ignoring ASCII case: "tr" fits "True", "Truex" does not.
// Empty text fits any word, so callers must deal with it first.
bool PrefixNoCase(std::string_view text, std::string_view word) {
  if (text.size() > word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char a = text[i], b = word[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

// ---- String ----

std::string TStringField::RawValue() const {
  std::vector<char> buffer(static_cast<size_t>(DataSize()), 0);
  if (!GetData(buffer.data())) return {};
  // The text ends at the first zero byte, or at Size() when it fills the column and no zero comes
  // before.
  return std::string(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(Size())));
}

std::string TStringField::AsString() const { return rtl::Cp1252ToUtf8(RawValue()); }

void TStringField::SetAsString(std::string_view value) {
  std::string bytes = rtl::Utf8ToCp1252(value);
  if (bytes.size() > static_cast<size_t>(Size())) bytes.resize(static_cast<size_t>(Size()));
  // The buffer starts out zeroed, and the zeros left after the text are what RawValue finds its
  // end by.
  std::vector<char> buffer(static_cast<size_t>(DataSize()), 0);
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  SetData(buffer.data());
}

int TStringField::AsInteger() const {
  const std::string s = AsString();
  // NULL and empty text both give 0; other text that is not a number raises from the conversion.
  return s.empty() ? 0 : rtl::StrToInt(s);
}
void TStringField::SetAsInteger(int value) { SetAsString(text::FromInt(value)); }
std::int64_t TStringField::AsLargeInt() const {
  const std::string s = AsString();
  return s.empty() ? 0 : text::ToInt(s);
}
void TStringField::SetAsLargeInt(std::int64_t value) { SetAsString(text::FromInt(value)); }
double TStringField::AsFloat() const {
  const std::string s = AsString();
  return s.empty() ? 0.0 : text::ToFloat(s);
}
void TStringField::SetAsFloat(double value) { SetAsString(text::FromFloat(value)); }
bool TStringField::AsBoolean() const {
  const std::string s = AsString();
  // Only the first character counts, and nothing raises: "Yes" and "true" are true, while "1" or
  // any other text is false.
  return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}
// A single letter fits even a column of size 1, and AsBoolean reads it back.
void TStringField::SetAsBoolean(bool value) { SetAsString(value ? "T" : "F"); }
double TStringField::AsDateTime() const {
  const std::string s = AsString();
  return s.empty() ? 0.0 : text::ToDateTime(s);
}
void TStringField::SetAsDateTime(double value) { SetAsString(text::FromDateTime(value)); }
Variant TStringField::Value() const { return IsNull() ? Variant::Null() : Variant(AsString()); }

// ---- WideString ----

std::string TWideStringField::AsString() const {
  std::u16string value;
  // With false the value is exchanged as a u16string object, not as a raw character buffer;
  // SetAsString must pass the same.
  if (!GetData(&value, false)) return {};
  return rtl::Utf16ToUtf8(value);
}

void TWideStringField::SetAsString(std::string_view value) {
  std::u16string units = rtl::Utf8ToUtf16(value);
  if (units.size() > static_cast<size_t>(Size())) {
    // A cut can part a pair only by leaving its first half at the end. If the last unit is a
    // second half, its partner stands before it, so testing for the first half is enough.
    units.resize(static_cast<size_t>(Size()));
    // Never keep half of a surrogate pair.
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
  }
  SetData(&units, false);
}

Variant TWideStringField::Value() const { return IsNull() ? Variant::Null() : Variant::WideString(AsString()); }

// ---- integers ----

TIntegerField::TIntegerField(std::string name, TFieldType type) : TField(std::move(name), type, 0) {
  // The range follows the stored width. SetAsLargeInt relies on it before it narrows a value, so
  // these cases must agree with those in DataSize and in the load and store below.
  switch (type) {
    case ftSmallint:
      min_range_ = std::numeric_limits<std::int16_t>::min();
      max_range_ = std::numeric_limits<std::int16_t>::max();
      break;
    case ftWord:
      min_range_ = 0;
      max_range_ = std::numeric_limits<std::uint16_t>::max();
      break;
    case ftLargeint:
      min_range_ = std::numeric_limits<std::int64_t>::min();
      max_range_ = std::numeric_limits<std::int64_t>::max();
      break;
    default:
      min_range_ = std::numeric_limits<std::int32_t>::min();
      max_range_ = std::numeric_limits<std::int32_t>::max();
      break;
  }
}

int TIntegerField::DataSize() const {
  switch (DataType()) {
    case ftSmallint:
    case ftWord:
      return 2;
    case ftLargeint:
      return 8;
    default:
      return 4;
  }
}

std::int64_t TIntegerField::AsLargeInt() const {
  // Eight bytes hold the widest kind; the narrower ones fill only the front, so the load must use
  // the exact type of the field.
  char buffer[8] = {};
  if (!GetData(buffer)) return 0;
  switch (DataType()) {
    case ftSmallint:
      return raw::Load<std::int16_t>(buffer);
    case ftWord:
      // Loaded unsigned, or 65535 would read as -1.
      return raw::Load<std::uint16_t>(buffer);
    case ftLargeint:
      return raw::Load<std::int64_t>(buffer);
    default:
      return raw::Load<std::int32_t>(buffer);
  }
}

void TIntegerField::SetAsLargeInt(std::int64_t value) {
  // Must come before the casts below: 40000 in a Smallint field would otherwise be stored as
  // -25536. The doubles serve only the error.
  if (value < min_range_ || value > max_range_)
    RangeError(static_cast<double>(value), static_cast<double>(min_range_), static_cast<double>(max_range_));
  char buffer[8] = {};
  switch (DataType()) {
    case ftSmallint:
      raw::Store(buffer, static_cast<std::int16_t>(value));
      break;
    case ftWord:
      raw::Store(buffer, static_cast<std::uint16_t>(value));
      break;
    case ftLargeint:
      raw::Store(buffer, value);
      break;
    default:
      raw::Store(buffer, static_cast<std::int32_t>(value));
      break;
  }
  SetData(buffer);
}

std::string TIntegerField::AsString() const { return IsNull() ? std::string() : text::FromInt(AsLargeInt()); }

void TIntegerField::SetAsString(std::string_view value) {
  if (value.empty()) {
    Clear();
    return;
  }
  std::int64_t number = 0;
  if (!text::TryToInt(value, number)) DatabaseErrorFmt(texts::kInvalidIntegerValue, {value, DisplayName()});
  // Text passes the range check as well: "70000" parses, but raises here for a Smallint field.
  SetAsLargeInt(number);
}

// Halves go to the even neighbour, so 2.5 stores 2 and 3.5 stores 4; the range check follows the
// rounding.
void TIntegerField::SetAsFloat(double value) { SetAsLargeInt(rtl::Round(value)); }

Variant TIntegerField::Value() const {
  if (IsNull()) return Variant::Null();
  if (DataType() == ftLargeint) return Variant(AsLargeInt());
  // The cast loses nothing, since the remaining kinds hold at most 32 bits.
  return Variant(static_cast<int>(AsLargeInt()));
}

// ---- Float, Currency ----

double TFloatField::AsFloat() const {
  double value = 0;
  return GetData(&value) ? value : 0.0;
}

void TFloatField::SetAsFloat(double value) { SetData(&value); }

std::string TFloatField::AsString() const { return IsNull() ? std::string() : text::FromFloat(AsFloat()); }

void TFloatField::SetAsString(std::string_view value) {
  // Empty text means NULL, not an invalid number.
  if (value.empty()) {
    Clear();
    return;
  }
  double number = 0;
  if (!text::TryToFloat(value, number)) DatabaseErrorFmt(texts::kInvalidFloatValue, {value, DisplayName()});
  SetAsFloat(number);
}

int TFloatField::AsInteger() const { return static_cast<int>(rtl::Round(AsFloat())); }
std::int64_t TFloatField::AsLargeInt() const { return rtl::Round(AsFloat()); }

Variant TFloatField::Value() const {
  if (IsNull()) return Variant::Null();
  return currency_ ? Variant::Currency(AsFloat()) : Variant(AsFloat());
}

// An explicit format wins over the currency flag, and plain text is the last resort. 1234.5 shows
// as 1.234,50 with "#,##0.00", as 1.234,50 € with the flag alone and as 1234,5 with neither.
// AsString ignores both settings.
std::string TFloatField::DisplayText() const {
  if (IsNull()) return {};
  const double value = AsFloat();
  if (!display_format_.empty()) return rtl::FormatFloat(display_format_, value);
  if (currency_) return rtl::FloatToStrF(value, rtl::ffCurrency, 15, rtl::kCurrencyDecimals);
  return text::FromFloat(value);
}

// ---- Boolean ----

bool TBooleanField::AsBoolean() const {
  std::int16_t value = 0;
  // Any nonzero value counts as true, not just the -1 written below.
  return GetData(&value) && value != 0;
}

void TBooleanField::SetAsBoolean(bool value) {
  const std::int16_t stored = value ? -1 : 0;  // the platform's WordBool
  SetData(&stored);
}

std::string TBooleanField::AsString() const { return IsNull() ? std::string() : text::FromBool(AsBoolean()); }

void TBooleanField::SetAsString(std::string_view value) {
  // Has to be tested first: empty text is a beginning of every word and would be taken for
  // "False".
  if (value.empty()) {
    Clear();
  } else if (PrefixNoCase(value, "False")) {
    SetAsBoolean(false);
  } else if (PrefixNoCase(value, "True")) {
    SetAsBoolean(true);
  } else {
    DatabaseErrorFmt(texts::kInvalidBoolValue, {value, DisplayName()});
  }
}

Variant TBooleanField::Value() const { return IsNull() ? Variant::Null() : Variant(AsBoolean()); }

// ---- Date, Time, DateTime ----

int TDateTimeField::DataSize() const { return DataType() == ftDateTime ? 8 : 4; }

double TDateTimeField::AsDateTime() const {
  double value = 0;
  // The false asks for a date value rather than the native form; otherwise the four bytes of a day
  // count would land in this double.
  return GetData(&value, false) ? value : 0.0;
}

void TDateTimeField::SetAsDateTime(double value) { SetData(&value, false); }

std::string TDateTimeField::AsString() const {
  if (IsNull()) return {};
  const double value = AsDateTime();
  if (DataType() == ftDate) return text::FromDate(value);
  if (DataType() == ftTime) return text::FromTime(value);
  return text::FromDateTime(value);
}

// The field's type picks the parser, and text it cannot read raises from there, without the
// field's name.
void TDateTimeField::SetAsString(std::string_view value) {
  if (value.empty()) {
    Clear();
    return;
  }
  if (DataType() == ftDate)
    SetAsDateTime(text::ToDate(value));
  else if (DataType() == ftTime)
    SetAsDateTime(text::ToTime(value));
  else
    SetAsDateTime(text::ToDateTime(value));
}

Variant TDateTimeField::Value() const { return IsNull() ? Variant::Null() : Variant::DateTime(AsDateTime()); }

// ---- Bytes, VarBytes ----

std::string TBytesField::AsString() const {
  std::vector<char> buffer(static_cast<size_t>(DataSize()), 0);
  if (!GetData(buffer.data())) return {};
  if (DataType() == ftVarBytes) {
    // The variable kind stores a two-byte length ahead of its data. The length is held to Size(),
    // so a larger stored count cannot lead the read past the column.
    const size_t length = std::min<size_t>(raw::Load<std::uint16_t>(buffer.data()), static_cast<size_t>(Size()));
    return std::string(buffer.data() + 2, length);
  }
  // The fixed kind has no length, so the padding zeros come back too: one byte set in a column of
  // three reads as three.
  return std::string(buffer.data(), buffer.size());
}

void TBytesField::SetAsString(std::string_view value) {
  std::vector<char> buffer(static_cast<size_t>(DataSize()), 0);
  // Longer input is cut to the column without an error.
  const size_t length = std::min(value.size(), static_cast<size_t>(Size()));
  if (DataType() == ftVarBytes) {
    raw::Store(buffer.data(), static_cast<std::uint16_t>(length));
    std::memcpy(buffer.data() + 2, value.data(), length);
  } else {
    std::memcpy(buffer.data(), value.data(), length);
  }
  SetData(buffer.data());
}

Variant TBytesField::Value() const {
  if (IsNull()) return Variant::Null();
  const std::string bytes = AsString();
  return Variant::Bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void TBytesField::SetValue(const Variant& value) {
  // A byte array is passed on as it is, zeros included; other variants take the general way.
  if (value.VarType() == (varArray | varByte)) {
    const auto& bytes = value.AsBytes();
    SetAsString(std::string(bytes.begin(), bytes.end()));
    return;
  }
  TField::SetValue(value);
}

// ---- BLOBs ----

std::string TBlobField::ReadBytes() const {
  if (DataSet() == nullptr) DatabaseErrorFmt(texts::kDataSetMissing, {DisplayName()});
  // The cast is there because CreateBlobStream wants a non-const field; the stream is opened only
  // for reading.
  std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  return stream->ReadRest();
}

void TBlobField::WriteBytes(std::string_view bytes) {
  if (DataSet() == nullptr) DatabaseErrorFmt(texts::kDataSetMissing, {DisplayName()});
  std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(this, bmWrite);
  stream->WriteBytes(bytes);
  stream.reset();  // the stream hands its bytes over when it is freed
  // Set for empty input too, so clearing a BLOB counts as a change.
  modified_ = true;
}

std::string TBlobField::AsString() const { return ReadBytes(); }
void TBlobField::SetAsString(std::string_view value) { WriteBytes(value); }
// NULL is written as a value without bytes; there is no separate mark for it here.
void TBlobField::Clear() { WriteBytes({}); }

Variant TBlobField::Value() const { return IsNull() ? Variant::Null() : Variant(AsString()); }

void TBlobField::SetValue(const Variant& value) {
  if (value.VarType() == (varArray | varByte)) {
    const auto& bytes = value.AsBytes();
    SetAsString(std::string(bytes.begin(), bytes.end()));
    return;
  }
  // Tested before the text conversion, so NULL takes the way of Clear.
  if (value.IsNullOrEmpty()) {
    Clear();
    return;
  }
  SetAsString(value.AsString());
}

std::int64_t TBlobField::BlobSize() const {
  if (DataSet() == nullptr) DatabaseErrorFmt(texts::kDataSetMissing, {DisplayName()});
  // Counts stored bytes, not those of AsString: "Grüße" in a cp1252 memo gives 5, while its UTF-8
  // text has 7.
  return DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead)->Size();
}

void TBlobField::LoadFromStream(TStream& stream) {
  // Rewinds first, so the whole source is copied wherever its position stood. SaveToStream does
  // not move its target.
  stream.SetPosition(0);
  WriteBytes(stream.ReadRest());
}

void TBlobField::SaveToStream(TStream& stream) const { stream.WriteBytes(ReadBytes()); }

// Only the text access converts; ReadBytes, and with it SaveToStream, still gives the cp1252
// bytes.
std::string TMemoField::AsString() const { return rtl::Cp1252ToUtf8(ReadBytes()); }
void TMemoField::SetAsString(std::string_view value) { WriteBytes(rtl::Utf8ToCp1252(value)); }

std::string TWideMemoField::AsString() const {
  const std::string bytes = ReadBytes();
  // Two bytes make one unit; an odd byte at the end is dropped by the division.
  std::u16string units(bytes.size() / 2, u'\0');
  // The low byte comes first: AC 20 gives 0x20AC, the euro sign. Without the casts to unsigned
  // char, a byte from 0x80 up could be extended with its sign and spoil the other half.
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return rtl::Utf16ToUtf8(units);
}

void TWideMemoField::SetAsString(std::string_view value) {
  const std::u16string units = rtl::Utf8ToUtf16(value);
  std::string bytes(units.size() * 2, '\0');
  // Taking the units apart by value keeps the low byte first whatever the byte order of the
  // machine, as AsString expects.
  for (size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  WriteBytes(bytes);
}

}  // namespace db
