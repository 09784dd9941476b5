#include "platform/db/param.h"

#include "platform/db/database_error.h"
#include "platform/db/names.h"
#include "platform/rtl/codepage.h"

namespace db {

// ---- TParam ----

void TParam::Set(TFieldType type, Variant value) {
  data_type_ = type;
  value_ = std::move(value);
  bound_ = true;
}

void TParam::SetValue(const Variant& value) {
  bound_ = !value.IsEmpty();
  if (data_type_ == ftUnknown) {
    switch (value.VarType()) {
      case varSmallint: case varShortInt: case varByte:
        data_type_ = ftSmallint;
        break;
      case varInteger: case varWord: case varLongWord:
        data_type_ = ftInteger;
        break;
      case varInt64:
        data_type_ = ftLargeint;
        break;
      case varCurrency:
        data_type_ = ftCurrency;
        break;
      case varSingle: case varDouble:
        data_type_ = ftFloat;
        break;
      case varDate:
        data_type_ = ftDateTime;
        break;
      case varBoolean:
        data_type_ = ftBoolean;
        break;
      case varString: case varOleStr:
        data_type_ = ftString;
        break;
      default:
        break;
    }
  }
  value_ = value;
}

std::string TParam::AsString() const {
  if (IsNull()) return {};
  return value_.AsString();
}

std::string TParam::AsCp1252() const { return rtl::Utf8ToCp1252(AsString()); }

void TParam::Assign(const TParam& source) {
  data_type_ = source.data_type_;
  if (param_type_ == ptUnknown) param_type_ = source.param_type_;
  value_ = source.value_;
  bound_ = source.bound_;
}

// ---- TParams ----

TParams::TParams(const TParams& other) : owner_name_(other.owner_name_) {
  for (const auto& p : other.params_) params_.push_back(std::make_unique<TParam>(*p));
}

TParams& TParams::operator=(const TParams& other) {
  if (this == &other) return *this;
  params_.clear();
  for (const auto& p : other.params_) params_.push_back(std::make_unique<TParam>(*p));
  return *this;
}

void TParams::RaiseIndexError() const { DatabaseError(texts::kFieldIndexError, owner_name_); }

TParam* TParams::FindParam(std::string_view name) const {
  for (const auto& p : params_)
    if (SameName(p->Name(), name)) return p.get();
  return nullptr;
}

TParam& TParams::ParamByName(std::string_view name) const {
  TParam* p = FindParam(name);
  if (p == nullptr) DatabaseErrorFmt(texts::kParameterNotFound, {name}, owner_name_);
  return *p;
}

TParam& TParams::CreateParam(TFieldType type, std::string name, TParamType param_type) {
  params_.push_back(std::make_unique<TParam>(std::move(name), type, param_type));
  return *params_.back();
}

bool TParams::IsEqual(const TParams& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    const TParam& a = (*this)[i];
    const TParam& b = other[i];
    if (a.Name() != b.Name() || a.DataType() != b.DataType() || a.ParamType() != b.ParamType() ||
        a.Bound() != b.Bound() || !(a.Value() == b.Value()))
      return false;
  }
  return true;
}

void TParams::AssignValues(const TParams& source) {
  for (int i = 0; i < source.Count(); ++i) {
    TParam* own = FindParam(source[i].Name());
    if (own != nullptr) own->Assign(source[i]);
  }
}

namespace {

bool EndsParameterName(char c) {
  switch (c) {
    case ' ': case '\t': case '\r': case '\n': case ';': case '>': case '<': case '=': case '(':
    case ')': case ',': case '/': case '*': case ':': case '|': case '.': case '+': case '-':
      return true;
    default:
      return false;
  }
}

// Copies a quoted or bracketed stretch starting at sql[i] (the opening character) to `out`
// and returns the index after its closing character (or the end of the text).
size_t CopyDelimited(std::string_view sql, size_t i, char close, std::string& out) {
  out += sql[i++];
  while (i < sql.size()) {
    out += sql[i];
    if (sql[i++] == close) break;  // a doubled closer reopens at once: same result
  }
  return i;
}

}  // namespace

std::string TParams::ParseSQL(std::string_view sql, bool do_create) {
  if (do_create) Clear();
  // Every parameter starts with ':': a text without one is its own result.
  if (sql.find(':') == std::string_view::npos) return std::string(sql);
  std::string out;
  out.reserve(sql.size());
  size_t i = 0;
  auto add = [&](std::string name) {
    if (do_create && FindParam(name) == nullptr) CreateParam(ftUnknown, std::move(name), ptInput);
    out += '?';
  };
  while (i < sql.size()) {
    const char c = sql[i];
    const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
    if (c == '\'' || c == '"' || c == '`') {
      i = CopyDelimited(sql, i, c, out);
    } else if (c == '[') {
      i = CopyDelimited(sql, i, ']', out);
    } else if (c == '-' && next == '-') {
      const size_t end = sql.find('\n', i);
      const size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
      out.append(sql.substr(i, stop - i));
      i = stop;
    } else if (c == '/' && next == '*') {
      const size_t end = sql.find("*/", i + 2);
      const size_t stop = end == std::string_view::npos ? sql.size() : end + 2;
      out.append(sql.substr(i, stop - i));
      i = stop;
    } else if (c == ':' && next == ':') {
      out += ':';
      i += 2;
    } else if (c == ':' && (next == '[' || (next >= '0' && next <= '9'))) {
      // ":[name]" and ":30" (as in a time written without quotes) are no parameters.
      out += ':';
      ++i;
    } else if (c == ':' && (next == '\'' || next == '"' || next == '`')) {
      // A quoted name: doubled quotes inside stand for one.
      std::string name;
      size_t j = i + 2;
      while (j < sql.size()) {
        if (sql[j] == next) {
          if (j + 1 < sql.size() && sql[j + 1] == next) {
            name += next;
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        name += sql[j++];
      }
      add(std::move(name));
      i = j;
    } else if (c == ':') {
      size_t j = i + 1;
      while (j < sql.size() && !EndsParameterName(sql[j])) ++j;
      if (j == i + 1) {
        out += ':';
        ++i;
      } else {
        add(std::string(sql.substr(i + 1, j - i - 1)));
        i = j;
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace db
