// TParam(s): the named values of a query's SQL text (":paausnr_von"), and ParseSQL, which
// finds them in the text.
//
// Values are held as the program gives them (text in UTF-8); AsCp1252 gives a text value
// in the engine's code page, as the engine's query takes it over.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/db_types.h"
#include "platform/db/variant.h"

namespace db {

class TParam {
 public:
  explicit TParam(std::string name, TFieldType data_type = ftUnknown, TParamType param_type = ptUnknown)
      : name_(std::move(name)), data_type_(data_type), param_type_(param_type) {}

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TFieldType DataType() const { return data_type_; }
  void SetDataType(TFieldType type) { data_type_ = type; }
  TParamType ParamType() const { return param_type_; }
  void SetParamType(TParamType type) { param_type_ = type; }
  // Whether a value was assigned (a NULL counts); a detail query takes unbound values
  // from its master.
  bool Bound() const { return bound_; }
  void SetBound(bool bound) { bound_ = bound; }
  bool IsNull() const { return value_.IsNullOrEmpty(); }
  // Makes the value NULL; the parameter stays bound as it was.
  void Clear() { value_ = Variant::Null(); }

  // NULL reads as "", 0, 0.0 and False; a Boolean reads as "True"/"False".
  std::string AsString() const;
  std::string AsCp1252() const;
  int AsInteger() const { return IsNull() ? 0 : value_.AsInteger(); }
  std::int64_t AsLargeInt() const { return IsNull() ? 0 : value_.AsInt64(); }
  double AsFloat() const { return IsNull() ? 0.0 : value_.AsFloat(); }
  double AsCurrency() const { return AsFloat(); }
  double AsDateTime() const { return IsNull() ? 0.0 : value_.AsDateTime(); }
  bool AsBoolean() const { return IsNull() ? false : value_.AsBoolean(); }
  const Variant& Value() const { return value_; }

  // Each setter fixes the data type as the platform does (ftString, ftInteger ...).
  void SetAsString(std::string value) { Set(ftString, Variant(std::move(value))); }
  void SetAsInteger(int value) { SetOrdinal(ftInteger, varInteger, value); }
  void SetAsSmallInt(int value) { SetOrdinal(ftSmallint, varSmallint, value); }
  void SetAsLargeInt(std::int64_t value) { SetOrdinal(ftLargeint, varInt64, value); }
  void SetAsFloat(double value) {
    data_type_ = ftFloat;
    value_.AssignDouble(value);
    bound_ = true;
  }
  void SetAsCurrency(double value) { Set(ftCurrency, Variant::Currency(value)); }
  void SetAsDateTime(double value) { Set(ftDateTime, Variant::DateTime(value)); }
  void SetAsDate(double value) { Set(ftDate, Variant::DateTime(value)); }
  void SetAsTime(double value) { Set(ftTime, Variant::DateTime(value)); }
  void SetAsBoolean(bool value) { Set(ftBoolean, Variant(value)); }
  void SetAsMemo(std::string text) { Set(ftMemo, Variant(std::move(text))); }
  void SetAsBlob(std::string bytes) { Set(ftBlob, Variant(std::move(bytes))); }
  // An untyped parameter takes its type from the value.
  void SetValue(const Variant& value);

  // Copies type, value and bound state (not the name).
  void Assign(const TParam& source);

 private:
  void Set(TFieldType type, Variant value);
  // Set of an integer, without a Variant made and moved in.
  void SetOrdinal(TFieldType type, std::uint16_t var_type, std::int64_t value) {
    data_type_ = type;
    value_.AssignOrdinal(var_type, value);
    bound_ = true;
  }

  std::string name_;
  TFieldType data_type_;
  TParamType param_type_;
  Variant value_;
  bool bound_ = false;
};

class TParams {
 public:
  explicit TParams(std::string owner_name = {}) : owner_name_(std::move(owner_name)) {}
  TParams(const TParams& other);
  TParams& operator=(const TParams& other);

  int Count() const { return static_cast<int>(params_.size()); }
  TParam& operator[](int index) const {
    if (index < 0 || index >= Count()) RaiseIndexError();
    return *params_[static_cast<size_t>(index)];
  }
  TParam* FindParam(std::string_view name) const;  // case-insensitive; the first match
  // Raises "Parameter '%s' not found".
  TParam& ParamByName(std::string_view name) const;
  TParam& CreateParam(TFieldType type, std::string name, TParamType param_type = ptUnknown);
  void Clear() { params_.clear(); }
  bool IsEqual(const TParams& other) const;
  // Each parameter of `source` whose name is here gives its value to the one here.
  void AssignValues(const TParams& source);
  void SetOwnerName(std::string name) { owner_name_ = std::move(name); }

  // Finds the ":name" parameters of an SQL text as the engine's reader sees them: not
  // inside quotes ('...', "...", `...`) or brackets, nor in "--" and "/* */" comments; a
  // name ends at a blank, ";" or an operator character; ":'a b'" names "a b"; "::" stands
  // for a single colon. Returns the text with each parameter replaced by "?" and each "::"
  // by ":". With do_create the list is cleared and gets one parameter per distinct name
  // (the first spelling), in order of appearance.
  std::string ParseSQL(std::string_view sql, bool do_create);

 private:
  std::string owner_name_;
  std::vector<std::unique_ptr<TParam>> params_;
  [[noreturn]] void RaiseIndexError() const;
};

}  // namespace db
