// Variant: the platform's tagged value, as fields, parameters, Locate and Lookup hand
// values around. The type codes are the platform's (the engine's value type reads them),
// text is UTF-8, and a date-time is a TDateTime (days since 30.12.1899).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace db {

enum TVarType : std::uint16_t {
  varEmpty = 0,
  varNull = 1,
  varSmallint = 2,
  varInteger = 3,
  varSingle = 4,
  varDouble = 5,
  varCurrency = 6,
  varDate = 7,
  varOleStr = 8,
  varBoolean = 11,
  varVariant = 12,
  varShortInt = 16,
  varByte = 17,
  varWord = 18,
  varLongWord = 19,
  varInt64 = 20,
  varString = 256,
  varArray = 0x2000,
};

class Variant {
 public:
  Variant() = default;  // unassigned
  Variant(bool value) : type_(varBoolean), int_(value ? 1 : 0) {}
  Variant(int value) : type_(varInteger), int_(value) {}
  Variant(std::int64_t value) : type_(varInt64), int_(value) {}
  Variant(double value) : type_(varDouble), float_(value) {}
  Variant(const char* text) : type_(varString), text_(text) {}
  Variant(std::string text) : type_(varString), text_(std::move(text)) {}

  static Variant Null();
  static Variant OfType(std::uint16_t type, std::int64_t value);  // the integer kinds
  static Variant Currency(double value);
  static Variant DateTime(double value);
  static Variant Single(float value);
  static Variant WideString(std::string utf8);
  static Variant Bytes(std::vector<std::uint8_t> bytes);  // varArray | varByte
  static Variant Array(std::vector<Variant> items);       // varArray | varVariant

  std::uint16_t VarType() const { return type_; }
  bool IsNull() const { return type_ == varNull; }
  bool IsEmpty() const { return type_ == varEmpty; }
  // Null or unassigned: reads as "", 0, 0.0 and False.
  bool IsNullOrEmpty() const { return type_ == varNull || type_ == varEmpty; }
  bool IsArray() const { return (type_ & varArray) != 0; }
  bool IsText() const { return type_ == varString || type_ == varOleStr; }
  bool IsOrdinal() const;
  bool IsFloat() const { return type_ == varSingle || type_ == varDouble || type_ == varCurrency; }

  // Conversions with the German settings; a text that is no number or date raises
  // the runtime's conversion error.
  std::string AsString() const;
  // An integer's value at once, any other through the conversion.
  std::int64_t AsInt64() const { return type_ == varInteger || type_ == varInt64 ? int_ : ConvertToInt64(); }
  int AsInteger() const { return static_cast<int>(AsInt64()); }
  double AsFloat() const;
  bool AsBoolean() const;
  double AsDateTime() const;
  const std::vector<std::uint8_t>& AsBytes() const { return bytes_; }
  const std::vector<Variant>& Items() const { return items_; }

  // Same type and value.
  bool operator==(const Variant& other) const;

  // What assigning Variant(value) (or OfType(type, value)) makes of this one, in place: a
  // parameter set run after run changes only its number.
  void AssignOrdinal(std::uint16_t type, std::int64_t value) {
    if (HoldsNoParts()) {
      type_ = type;
      int_ = value;
      float_ = 0;
    } else {
      *this = OfType(type, value);
    }
  }
  void AssignDouble(double value) {
    if (HoldsNoParts()) {
      type_ = varDouble;
      int_ = 0;
      float_ = value;
    } else {
      *this = Variant(value);
    }
  }

 private:
  std::int64_t ConvertToInt64() const;
  bool HoldsNoParts() const { return text_.empty() && bytes_.empty() && items_.empty(); }
  std::uint16_t type_ = varEmpty;
  std::int64_t int_ = 0;
  double float_ = 0;
  std::string text_;
  std::vector<std::uint8_t> bytes_;
  std::vector<Variant> items_;
};

}  // namespace db
