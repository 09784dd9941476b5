#include "platform/db/variant.h"

#include "platform/db/text_convert.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"

namespace db {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

Variant Variant::Null() {
  Variant v;
  v.type_ = varNull;
  return v;
}

Variant Variant::OfType(std::uint16_t type, std::int64_t value) {
  Variant v;
  v.type_ = type;
  v.int_ = value;
  return v;
}

Variant Variant::Currency(double value) {
  Variant v(value);
  v.type_ = varCurrency;
  return v;
}

Variant Variant::DateTime(double value) {
  Variant v(value);
  v.type_ = varDate;
  return v;
}

Variant Variant::Single(float value) {
  Variant v(static_cast<double>(value));
  v.type_ = varSingle;
  return v;
}

Variant Variant::WideString(std::string utf8) {
  Variant v(std::move(utf8));
  v.type_ = varOleStr;
  return v;
}

Variant Variant::Bytes(std::vector<std::uint8_t> bytes) {
  Variant v;
  v.type_ = varArray | varByte;
  v.bytes_ = std::move(bytes);
  return v;
}

Variant Variant::Array(std::vector<Variant> items) {
  Variant v;
  v.type_ = varArray | varVariant;
  v.items_ = std::move(items);
  return v;
}

bool Variant::IsOrdinal() const {
  switch (type_) {
    case varSmallint: case varInteger: case varBoolean: case varShortInt: case varByte:
    case varWord: case varLongWord: case varInt64:
      return true;
    default:
      return false;
  }
}

std::string Variant::AsString() const {
  if (IsNullOrEmpty()) return {};
  if (IsText()) return text_;
  if (type_ == varBoolean) return text::FromBool(int_ != 0);
  if (IsOrdinal()) return text::FromInt(int_);
  if (type_ == varDate) return text::FromDateTime(float_);
  if (IsFloat()) return text::FromFloat(float_);
  if (type_ == (varArray | varByte)) return std::string(bytes_.begin(), bytes_.end());
  throw rtl::EConvertError("Variant kann nicht in Text umgewandelt werden");
}

std::int64_t Variant::ConvertToInt64() const {
  if (IsNullOrEmpty()) return 0;
  if (IsOrdinal()) return int_;
  if (IsFloat() || type_ == varDate) return rtl::Round(float_);  // raises beyond Int64
  if (IsText()) return text::ToInt(text_);
  throw rtl::EConvertError("Variant kann nicht in eine Zahl umgewandelt werden");
}

double Variant::AsFloat() const {
  if (IsNullOrEmpty()) return 0;
  if (IsOrdinal()) return static_cast<double>(int_);
  if (IsFloat() || type_ == varDate) return float_;
  if (IsText()) return text::ToFloat(text_);
  throw rtl::EConvertError("Variant kann nicht in eine Zahl umgewandelt werden");
}

bool Variant::AsBoolean() const {
  if (IsNullOrEmpty()) return false;
  if (IsOrdinal()) return int_ != 0;
  if (IsFloat() || type_ == varDate) return float_ != 0;
  if (IsText()) {
    if (EqualsNoCase(text_, "true")) return true;
    if (EqualsNoCase(text_, "false")) return false;
    return text::ToFloat(text_) != 0;
  }
  throw rtl::EConvertError("Variant kann nicht in einen Wahrheitswert umgewandelt werden");
}

double Variant::AsDateTime() const {
  if (IsText()) return text::ToDateTime(text_);
  return AsFloat();
}

bool Variant::operator==(const Variant& other) const {
  if (type_ != other.type_) return false;
  if (IsNullOrEmpty()) return true;
  if (IsText()) return text_ == other.text_;
  if (IsOrdinal()) return int_ == other.int_;
  if (IsFloat() || type_ == varDate) return float_ == other.float_;
  if (type_ == (varArray | varByte)) return bytes_ == other.bytes_;
  return items_ == other.items_;
}

}  // namespace db
