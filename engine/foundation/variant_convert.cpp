#include "engine/foundation/variant_convert.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/foundation/date_routines.h"
#include "engine/base/coding.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/value_text.h"
#include "platform/rtl/exceptions.h"

namespace krb {
namespace {

namespace vt = valuetext;

// A failed rule (parse, range, overflow): reported as 30051 by ConvertRawValue.
struct RuleFailure {};
// A pair that does not convert, or an empty text result: 30052.
struct NoConversion {};

template <typename T>
RawBlock Store(T v) {
  RawBlock b{AllocBlock(sizeof v, false), static_cast<int32_t>(sizeof v)};
  std::memcpy(b.Data.get(), &v, sizeof v);
  return b;
}

RawBlock StoreExtended(long double x) {
  RawBlock b{AllocBlock(10, false), 10};
  std::memcpy(b.Data.get(), &x, 10);
  return b;
}

long double LoadExtended(const void* p) {
  long double x = 0;
  std::memcpy(&x, p, 10);
  return x;
}

RawBlock StoreBool(bool b) { return Store<int16_t>(b ? -1 : 0); }

RawBlock StoreStamp(int32_t date, int32_t time) { return Store(EngineTimeStamp{date, time}); }

RawBlock BytesWithTerminator(const void* data, size_t bytes, int terminator) {
  if (bytes + terminator > INT32_MAX) throw RuleFailure{};
  int32_t size = static_cast<int32_t>(bytes) + terminator;
  RawBlock b{AllocBlock(size, true), size};
  if (bytes) std::memcpy(b.Data.get(), data, bytes);
  return b;
}

// A text result in one of the four string types; empty text ends as 30052.
RawBlock StoreText(uint8_t target, const std::string& text) {
  if (text.empty()) throw NoConversion{};
  if (IsWideStringBaseType(target)) {
    std::u16string w = vt::AnsiToWide(text);
    return BytesWithTerminator(w.data(), w.size() * 2, 2);
  }
  return BytesWithTerminator(text.data(), text.size(), 1);
}

bool IsIntegerTarget(uint8_t t) { return IsIntegerBaseType(t); }

void RangeOf(uint8_t t, __int128& lo, __int128& hi) {
  switch (t) {
    case bftShortInt: lo = INT8_MIN; hi = INT8_MAX; return;
    case bftSmallInt: lo = INT16_MIN; hi = INT16_MAX; return;
    case bftInteger: lo = INT32_MIN; hi = INT32_MAX; return;
    case bftInt64: lo = INT64_MIN; hi = INT64_MAX; return;
    case bftByte: lo = 0; hi = UINT8_MAX; return;
    case bftWord: lo = 0; hi = UINT16_MAX; return;
    default: lo = 0; hi = UINT32_MAX; return;  // Cardinal
  }
}

// Integer target; `wrap` takes the low-order bits, otherwise the value must fit.
RawBlock StoreInteger(uint8_t t, __int128 v, bool wrap) {
  if (!wrap) {
    __int128 lo, hi;
    RangeOf(t, lo, hi);
    if (v < lo || v > hi) throw RuleFailure{};
  }
  switch (t) {
    case bftShortInt: return Store(static_cast<int8_t>(static_cast<uint8_t>(v)));
    case bftSmallInt: return Store(static_cast<int16_t>(static_cast<uint16_t>(v)));
    case bftInteger: return Store(static_cast<int32_t>(static_cast<uint32_t>(v)));
    case bftInt64: return Store(static_cast<int64_t>(static_cast<uint64_t>(v)));
    case bftByte: return Store(static_cast<uint8_t>(v));
    case bftWord: return Store(static_cast<uint16_t>(v));
    default: return Store(static_cast<uint32_t>(v));
  }
}

int32_t Fit32(long double v) {
  if (!(v >= -2147483648.0L && v <= 2147483647.0L)) throw RuleFailure{};
  return static_cast<int32_t>(v);
}

// Floating target from a finite value; overflow of the target's precision fails.
RawBlock StoreFloat(uint8_t t, long double x) {
  if (std::isnan(x)) throw RuleFailure{};
  switch (t) {
    case bftSingle: {
      float f = static_cast<float>(x);
      if (std::isinf(f) && !std::isinf(x)) throw RuleFailure{};
      return Store(f);
    }
    case bftDouble: {
      double d = static_cast<double>(x);
      if (std::isinf(d) && !std::isinf(x)) throw RuleFailure{};
      return Store(d);
    }
    case bftExtended:
      return StoreExtended(x);
    default: {  // Currency: the amount as a double, within the currency range
      if (!(std::fabs(x) <= 922337203685477.5807L)) throw RuleFailure{};
      return Store(static_cast<double>(x));
    }
  }
}

bool IsFloatTarget(uint8_t t) { return t == bftSingle || t == bftDouble || t == bftExtended || t == bftCurrency; }

bool IsBlobTarget(uint8_t t) { return IsBLOBBaseType(t); }

// ---- sources -------------------------------------------------------------

RawBlock FromAnsiText(const std::string& s, uint8_t t) {
  switch (t) {
    case bftFixedChar:
    case bftString:
    case bftFixedWideChar:
    case bftWideString:
      return StoreText(t, s);
    case bftShortInt:
    case bftSmallInt:
    case bftInteger:
    case bftByte:
    case bftWord: {
      int32_t v;
      if (!vt::TryTextToInt32(s, v)) throw RuleFailure{};
      return StoreInteger(t, v, false);
    }
    case bftCardinal: {
      int32_t v;
      if (!vt::TryTextToInt32(s, v) || v < 0) throw RuleFailure{};
      return Store(static_cast<uint32_t>(v));
    }
    case bftInt64: {
      int64_t v;
      if (!vt::TryTextToInt64(s, v)) throw RuleFailure{};
      return Store(v);
    }
    case bftSingle:
    case bftDouble:
    case bftExtended: {
      long double x;
      if (!vt::TryTextToFloatDot(s, x)) throw RuleFailure{};
      return StoreFloat(t, x);
    }
    case bftCurrency: {
      double c;
      if (!vt::TryTextToCurrency(s, c)) throw RuleFailure{};
      return Store(c);
    }
    case bftDate: {
      double d;
      if (!vt::TryTextToDate(s, d)) throw RuleFailure{};
      return Store(DateTimeToEngineDate(d));
    }
    case bftTime: {
      double d;
      if (!vt::TryTextToTime(s, d)) throw RuleFailure{};
      return Store(DateTimeToEngineTime(d));
    }
    case bftDateTime: {
      double d;
      if (!vt::TryTextToDateTime(s, d)) throw RuleFailure{};
      return Store(DateTimeToEngineTimeStamp(d));
    }
    case bftBoolean: {
      std::string u = vt::UpperAnsi(s);
      return StoreBool(u == "1" || u == "TRUE");
    }
    case bftBlob:
    case bftMemo:
      return BytesWithTerminator(s.data(), s.size(), 1);
    case bftWideMemo: {
      std::u16string w = vt::AnsiToWide(s);
      return BytesWithTerminator(w.data(), w.size() * 2, 2);
    }
    default:
      throw NoConversion{};
  }
}

RawBlock FromWideText(const std::u16string& w, uint8_t t) {
  switch (t) {
    case bftFixedWideChar:
    case bftWideString:
      if (w.empty()) throw NoConversion{};
      return BytesWithTerminator(w.data(), w.size() * 2, 2);
    case bftBlob:
    case bftWideMemo:
      return BytesWithTerminator(w.data(), w.size() * 2, 2);
    case bftMemo: {
      std::string s = vt::WideToAnsi(w);
      return BytesWithTerminator(s.data(), s.size(), 1);
    }
    default:
      return FromAnsiText(vt::WideToAnsi(w), t);
  }
}

RawBlock FromSigned(__int128 v, uint8_t t) {
  if (IsStringType(t)) return StoreText(t, std::to_string(static_cast<long long>(v)));
  if (IsIntegerTarget(t)) return StoreInteger(t, v, true);
  if (IsFloatTarget(t)) return StoreFloat(t, static_cast<long double>(v));
  const auto low32 = static_cast<int32_t>(static_cast<uint32_t>(v));
  switch (t) {
    case bftDate:
    case bftTime:
      return Store(low32);
    case bftDateTime:
      return StoreStamp(low32, NullTime);
    case bftBoolean:
      return StoreBool(v != 0);
    default:
      throw NoConversion{};
  }
}

RawBlock FromUnsigned(uint64_t u, uint8_t source, uint8_t t) {
  if (IsStringType(t)) return StoreText(t, std::to_string(u));
  if (IsIntegerTarget(t)) return StoreInteger(t, u, false);
  if (IsFloatTarget(t)) return StoreFloat(t, static_cast<long double>(u));
  if ((t == bftDate || t == bftTime || t == bftDateTime) && source == bftCardinal && u > INT32_MAX)
    throw RuleFailure{};
  switch (t) {
    case bftDate:
    case bftTime:
      return Store(static_cast<int32_t>(u));
    case bftDateTime:
      return StoreStamp(static_cast<int32_t>(u), NullTime);
    case bftBoolean:
      return StoreBool(u != 0);
    default:
      throw NoConversion{};
  }
}

// Single, Double, Extended (`source`) or Currency as source.
RawBlock FromFloat(long double x, uint8_t source, uint8_t t) {
  const bool currency = source == bftCurrency;
  if (IsStringType(t)) {
    if (!currency) return StoreText(t, vt::FloatToText(x));
    std::string text;
    if (!vt::TryCurrencyToText(static_cast<double>(x), text)) throw RuleFailure{};
    return StoreText(t, text);
  }
  if (IsIntegerTarget(t)) {
    if (!std::isfinite(x)) throw RuleFailure{};
    long double tr = std::trunc(x);
    if (!(tr > -1.8e19L && tr < 1.9e19L)) throw RuleFailure{};
    return StoreInteger(t, static_cast<__int128>(tr), false);
  }
  if (t == bftSingle || t == bftDouble || t == bftExtended) return StoreFloat(t, x);
  if (t == bftCurrency) return StoreFloat(t, x);
  if (t == bftBoolean) return StoreBool(x != 0);
  if (currency || !std::isfinite(x)) {
    if (t == bftDate || t == bftTime || t == bftDateTime) {
      if (currency) throw NoConversion{};
      throw RuleFailure{};
    }
    throw NoConversion{};
  }
  // Doubles round the milliseconds, Single and Extended truncate them.
  auto to_ms = [source](long double v) {
    return source == bftDouble ? std::nearbyint(v) : std::trunc(v);
  };
  switch (t) {
    case bftDate:
      return Store(Fit32(std::trunc(x)));
    case bftTime:
      return Store(Fit32(std::fmod(to_ms(x), static_cast<long double>(MSecsPerDay))));
    case bftDateTime: {
      long double whole = std::trunc(x);
      int32_t date = Fit32(whole);
      int32_t time = Fit32(to_ms((x - whole) * MSecsPerDay));
      return StoreStamp(date, time);
    }
    default:
      throw NoConversion{};
  }
}

RawBlock FromDateNumber(int32_t d, bool is_time, uint8_t t) {
  if (IsStringType(t)) {
    if (is_time) return StoreText(t, vt::TimeToText(EngineTimeToDateTime(d)));
    if (d == NullDate) throw NoConversion{};
    return StoreText(t, vt::DateToText(EngineDateToDateTime(d)));
  }
  if (IsIntegerTarget(t)) {
    if (t == bftInteger || t == bftInt64) return StoreInteger(t, d, false);
    return StoreInteger(t, d, false);
  }
  if (IsFloatTarget(t)) return StoreFloat(t, d);
  switch (t) {
    case bftDate:
      return Store(d);
    case bftTime:
      return Store(is_time ? d : d % MSecsPerDay);
    case bftDateTime:
      return is_time ? StoreStamp(NullDate, d) : StoreStamp(d, NullTime);
    case bftBoolean:
      return StoreBool(d != 0);
    default:
      throw NoConversion{};
  }
}

RawBlock FromDateTime(EngineTimeStamp s, uint8_t t) {
  if (IsStringType(t)) {
    // A stamp without date and time is no point in time: it has no text, like a null date.
    if (s.Date == NullDate && s.Time == NullTime) throw NoConversion{};
    if (s.Date == NullDate) return StoreText(t, vt::TimeToText(EngineTimeToDateTime(s.Time)));
    return StoreText(t, vt::DateTimeToText(EngineTimeStampToDateTime(s)));
  }
  if (IsIntegerTarget(t)) return StoreInteger(t, s.Date, false);
  const long double f = (s.Date == NullDate ? 0.0L : static_cast<long double>(s.Date)) +
                        (s.Time == NullTime ? 0.0L : static_cast<long double>(s.Time) / MSecsPerDay);
  switch (t) {
    case bftSingle:
    case bftDouble:
    case bftExtended:
      return StoreFloat(t, f);
    case bftCurrency:
      return StoreFloat(t, std::nearbyint(f * 10000.0L) / 10000.0L);
    case bftDate:
      return Store(s.Date);
    case bftTime:
      return Store(s.Time);
    case bftDateTime:
      return StoreStamp(s.Date, s.Time);
    case bftBoolean:
      return StoreBool(!(s.Date == NullDate && s.Time == NullTime));
    default:
      throw NoConversion{};
  }
}

RawBlock FromBoolean(bool b, uint8_t t) {
  if (IsStringType(t)) return StoreText(t, b ? "True" : "False");
  if (IsIntegerTarget(t)) return StoreInteger(t, b ? 1 : 0, false);
  switch (t) {
    case bftSingle:
    case bftDouble:
    case bftExtended:
      return StoreFloat(t, b ? 1.0L : 0.0L);
    case bftBoolean:
      return StoreBool(b);
    default:
      throw NoConversion{};
  }
}

std::string ReadAnsi(const void* source, int32_t source_size) {
  const char* p = static_cast<const char*>(source);
  size_t n = source_size >= 0 ? strnlen(p, static_cast<size_t>(source_size)) : std::strlen(p);
  return std::string(p, n);
}

std::u16string ReadWide(const void* source, int32_t source_size) {
  const auto* p = static_cast<const unsigned char*>(source);
  std::u16string w;
  for (int32_t i = 0; source_size < 0 || i + 1 < source_size; i += 2) {
    char16_t u = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
    if (u == 0) break;
    w += u;
  }
  return w;
}

RawBlock Convert(const void* src, uint8_t s, uint8_t t, int32_t source_size) {
  if (IsBlobTarget(t) && !IsTextBaseType(s) && s != bftBlob) throw NoConversion{};
  // A fixed-size source shorter than its type cannot be read.
  if (source_size >= 0 && s >= bftShortInt && s <= bftCurrency && !IsBLOBBaseType(s) &&
      source_size < DataSize(s, 0))
    throw RuleFailure{};
  switch (s) {
    case bftFixedChar:
    case bftString:
    case bftBlob:
    case bftMemo:
      return FromAnsiText(ReadAnsi(src, source_size), t);
    case bftFixedWideChar:
    case bftWideString:
    case bftWideMemo:
      return FromWideText(ReadWide(src, source_size), t);
    case bftShortInt: return FromSigned(LoadLE<int8_t>(src), t);
    case bftSmallInt: return FromSigned(LoadLE<int16_t>(src), t);
    case bftInteger: return FromSigned(LoadLE<int32_t>(src), t);
    case bftInt64: return FromSigned(LoadLE<int64_t>(src), t);
    case bftByte: return FromUnsigned(LoadLE<uint8_t>(src), s, t);
    case bftWord: return FromUnsigned(LoadLE<uint16_t>(src), s, t);
    case bftCardinal: return FromUnsigned(LoadLE<uint32_t>(src), s, t);
    case bftSingle: return FromFloat(LoadLE<float>(src), s, t);
    case bftDouble: return FromFloat(LoadLE<double>(src), s, t);
    case bftExtended: return FromFloat(LoadExtended(src), s, t);
    case bftCurrency: return FromFloat(LoadLE<double>(src), s, t);
    case bftDate: return FromDateNumber(LoadLE<int32_t>(src), false, t);
    case bftTime: return FromDateNumber(LoadLE<int32_t>(src), true, t);
    case bftDateTime: return FromDateTime(LoadTimeStamp(src), t);
    case bftBoolean: return FromBoolean(LoadLE<int16_t>(src) != 0, t);
    default:
      throw NoConversion{};
  }
}

std::string CastMessage(uint8_t s, uint8_t t) {
  return "Cannot cast from '" + BaseTypeName(s) + "' to '" + BaseTypeName(t) + "'";
}

}  // namespace

RawBlock ValueToBuffer(uint8_t storage_type, std::string_view text) {
  if (text.empty()) return {};
  int32_t size = DataSize(storage_type, static_cast<int32_t>(text.size()));
  RawBlock b{AllocBlock(size, true), size};
  std::memcpy(b.Data.get(), text.data(), text.size());
  return b;
}

RawBlock ValueToBuffer(uint8_t storage_type, std::u16string_view wide) {
  if (wide.empty()) return {};
  int32_t size = DataSize(storage_type, static_cast<int32_t>(wide.size()));
  RawBlock b{AllocBlock(size, true), size};
  std::memcpy(b.Data.get(), wide.data(), wide.size() * 2);
  return b;
}

RawBlock ValueToBuffer(uint8_t storage_type, const void* bytes) {
  int32_t size;
  try {
    size = DataSize(storage_type, 0);
  } catch (const rtl::Exception&) {
    return {};  // an unknown type gives no buffer: callers read an empty value
  }
  if (size <= 0) return {};
  RawBlock b{AllocBlock(size, false), size};
  std::memcpy(b.Data.get(), bytes, static_cast<size_t>(size));
  return b;
}

RawBlock ConvertRawValue(const void* source, uint8_t source_type, uint8_t target_type,
                         int32_t source_size) {
  if (source == nullptr) throw EKRBException(CastMessage(source_type, target_type), 30052);
  try {
    return Convert(source, source_type, target_type, source_size);
  } catch (const NoConversion&) {
    throw EKRBException(CastMessage(source_type, target_type), 30052);
  } catch (const RuleFailure&) {
    throw EKRBException(CastMessage(source_type, target_type), 30051);
  } catch (const EKRBException&) {
    throw;
  } catch (const rtl::Exception&) {
    throw EKRBException(CastMessage(source_type, target_type), 30051);
  }
}

namespace {

// Rows 1..22 (18 has no row: BLOB combines with nothing); columns 1..22, 0 = none.
constexpr uint8_t kCommon[22][22] = {
    /* 1 */ {1, 2, 3, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 15, 16, 17, 0, 1, 2, 1, 1},
    /* 2 */ {2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 15, 16, 17, 0, 1, 2, 2, 2},
    /* 3 */ {3, 2, 3, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 15, 16, 17, 0, 1, 2, 3, 3},
    /* 4 */ {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 15, 16, 17, 0, 1, 2, 4, 4},
    /* 5 */ {1, 2, 3, 4, 5, 6, 7, 8, 6, 7, 8, 12, 13, 14, 15, 16, 17, 0, 0, 0, 5, 22},
    /* 6 */ {1, 2, 3, 4, 6, 6, 7, 8, 6, 7, 8, 12, 13, 14, 15, 16, 17, 0, 0, 0, 6, 22},
    /* 7 */ {1, 2, 3, 4, 7, 7, 7, 8, 7, 7, 8, 12, 13, 14, 15, 16, 17, 0, 0, 0, 7, 22},
    /* 8 */ {1, 2, 3, 4, 8, 8, 8, 8, 8, 8, 8, 12, 13, 14, 15, 16, 17, 0, 0, 0, 8, 22},
    /* 9 */ {1, 2, 3, 4, 6, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0, 0, 0, 9, 22},
    /*10 */ {1, 2, 3, 4, 7, 7, 7, 8, 10, 10, 11, 12, 13, 14, 15, 16, 17, 0, 0, 0, 10, 22},
    /*11 */ {1, 2, 3, 4, 8, 8, 8, 8, 11, 11, 11, 12, 13, 14, 15, 16, 17, 0, 0, 0, 11, 22},
    /*12 */ {1, 2, 3, 4, 12, 12, 12, 12, 12, 12, 12, 12, 13, 14, 15, 16, 17, 0, 0, 0, 12, 22},
    /*13 */ {1, 2, 3, 4, 13, 13, 13, 13, 13, 13, 13, 13, 13, 14, 15, 16, 17, 0, 0, 0, 13, 22},
    /*14 */ {1, 2, 3, 4, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 15, 16, 17, 0, 0, 0, 14, 22},
    /*15 */ {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 17, 15, 0, 0, 0, 0, 0},
    /*16 */ {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 17, 16, 16, 0, 0, 0, 0, 0},
    /*17 */ {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 15, 16, 17, 0, 0, 0, 0, 0},
    /*18 */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /*19 */ {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 19, 20, 0, 0},
    /*20 */ {2, 2, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 20, 0, 0},
    /*21 */ {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 0, 0, 0, 0, 0, 21, 0},
    /*22 */ {1, 2, 3, 4, 22, 22, 22, 22, 22, 22, 22, 12, 13, 14, 0, 0, 0, 0, 0, 0, 0, 22},
};

}  // namespace

TKRBBaseFieldType CommonType(uint8_t first, uint8_t second) {
  if (first < 1 || first > 22 || second < 1 || second > 22) return bftUnknown;
  return static_cast<TKRBBaseFieldType>(kCommon[first - 1][second - 1]);
}

TKRBAdvancedFieldType CommonAdvancedType(uint8_t first, uint8_t second) {
  const uint8_t a = AdvancedToBaseType(first);
  const uint8_t b = AdvancedToBaseType(second);
  const uint8_t c = CommonType(a, b);
  if (c == 0) return aftUnknown;
  if (c == a) return static_cast<TKRBAdvancedFieldType>(first);
  if (c == b) return static_cast<TKRBAdvancedFieldType>(second);
  return BaseToAdvancedType(c);
}

}  // namespace krb
