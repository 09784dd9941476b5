// Arithmetic, numeric functions and bitwise operators of TKRBVariant. Each works in
// place on this value (the left operand). Binary operators bring this value to the
// common type of both operands and read the right operand through the typed getter of
// that type, so the right operand is converted on reading without being changed.
//
// Integer arithmetic never wraps silently: 8- and 16-bit results that do not fit raise
// the range-check error, 32- and 64-bit results the integer-overflow error.
#include <cmath>
#include <cstring>
#include <random>

#include "engine/crypto/string_format.h"
#include "engine/base/coding.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/variant.h"
#include "engine/foundation/variant_convert.h"
#include "platform/rtl/exceptions.h"

namespace krb {
namespace {

[[noreturn]] void RangeError() { throw rtl::ERangeError("Range check error"); }
[[noreturn]] void IntOverflow() { throw rtl::EIntOverflow("Integer overflow"); }
[[noreturn]] void ZeroDivide() { throw rtl::EZeroDivide("Division by zero"); }
[[noreturn]] void InvalidOp() { throw rtl::EInvalidOp("Invalid floating point operation"); }

[[noreturn]] void NotNumeric(const char* op, int code) {
  throw EKRBException(std::string("Not numeric argument in numeric operator '") + op + "'", code);
}

template <typename T>
T CheckedNarrow(long long v) {
  if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) RangeError();
  return static_cast<T>(v);
}

template <typename T>
T AddChecked(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) IntOverflow();
  return r;
}

template <typename T>
T MulChecked(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) IntOverflow();
  return r;
}

template <typename T>
T DivChecked(T a, T b) {
  if (b == 0) ZeroDivide();
  if (std::is_signed_v<T> && b == static_cast<T>(-1) && a == std::numeric_limits<T>::min())
    IntOverflow();
  return a / b;
}

template <typename F>
F FloatResult(F r, F a, F b) {
  if (std::isnan(r) && !std::isnan(a) && !std::isnan(b)) InvalidOp();
  if (std::isinf(r) && std::isfinite(a) && std::isfinite(b))
    throw rtl::EOverflow("Floating point overflow");
  return r;
}

enum class Op { Add, Multiply, Divide };

template <typename F>
F FloatOp(Op op, F a, F b) {
  switch (op) {
    case Op::Add: return FloatResult<F>(a + b, a, b);
    case Op::Multiply: return FloatResult<F>(a * b, a, b);
    default:
      if (b == 0) {
        if (a == 0 || std::isnan(a)) InvalidOp();
        throw rtl::EZeroDivide("Floating point division by zero");
      }
      return FloatResult<F>(a / b, a, b);
  }
}

template <typename T>
T IntOp(Op op, T a, T b) {
  switch (op) {
    case Op::Add: return AddChecked(a, b);
    case Op::Multiply: return MulChecked(a, b);
    default: return DivChecked(a, b);
  }
}

// 8- and 16-bit operands: the result must fit the type (range-check error).
template <typename T>
T SmallIntOp(Op op, T a, T b) {
  long long x = a, y = b, r;
  switch (op) {
    case Op::Add: r = x + y; break;
    case Op::Multiply: r = x * y; break;
    default:
      if (y == 0) ZeroDivide();
      r = x / y;
  }
  return CheckedNarrow<T>(r);
}

EngineTimeStamp StampOp(Op op, EngineTimeStamp a, EngineTimeStamp b) {
  EngineTimeStamp r{IntOp(op, a.Date, b.Date), IntOp(op, a.Time, b.Time)};
  if (r.Time >= MSecsPerDay) {
    r.Date = AddChecked(r.Date, r.Time / MSecsPerDay);
    r.Time %= MSecsPerDay;
  }
  return r;
}

thread_local std::mt19937_64 random_engine{std::random_device{}()};

std::string HexDigits(unsigned long long v, int min_digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), kDigits[v & 15]);
    v >>= 4;
  } while (v != 0);
  if (static_cast<int>(s.size()) < min_digits) s.insert(0, static_cast<size_t>(min_digits) - s.size(), '0');
  return s;
}

}  // namespace

// The arithmetic of Add, Multiply and Divide after the null rules; `this` already has
// the common type.
static void ApplyArithmetic(TKRBVariant& self, const TKRBVariant& other, Op op) {
  switch (self.DataType()) {
    case bftShortInt: self.SetAsShortInt(SmallIntOp<int8_t>(op, self.AsShortInt(), other.AsShortInt())); break;
    case bftSmallInt: self.SetAsSmallInt(SmallIntOp<int16_t>(op, self.AsSmallInt(), other.AsSmallInt())); break;
    case bftByte: self.SetAsByte(SmallIntOp<uint8_t>(op, self.AsByte(), other.AsByte())); break;
    case bftWord: self.SetAsWord(SmallIntOp<uint16_t>(op, self.AsWord(), other.AsWord())); break;
    case bftInteger: self.SetAsInteger(IntOp<int32_t>(op, self.AsInteger(), other.AsInteger())); break;
    case bftCardinal: self.SetAsCardinal(IntOp<uint32_t>(op, self.AsCardinal(), other.AsCardinal())); break;
    case bftInt64: self.SetAsLargeInt(IntOp<int64_t>(op, self.AsLargeInt(), other.AsLargeInt())); break;
    case bftSingle: self.SetAsSingle(FloatOp<float>(op, self.AsSingle(), other.AsSingle())); break;
    case bftDouble: self.SetAsDouble(FloatOp<double>(op, self.AsDouble(), other.AsDouble())); break;
    case bftExtended: self.SetAsExtended(FloatOp<long double>(op, self.AsExtended(), other.AsExtended())); break;
    case bftCurrency: self.SetAsCurrency(FloatOp<double>(op, self.AsCurrency(), other.AsCurrency())); break;
    case bftDate: self.SetAsDate(IntOp<int32_t>(op, self.AsDate(), other.AsDate())); break;
    case bftTime: self.SetAsTime(IntOp<int32_t>(op, self.AsTime(), other.AsTime())); break;
    case bftDateTime: self.SetAsTimeStamp(StampOp(op, self.AsTimeStamp(), other.AsTimeStamp())); break;
    case bftBoolean: {
      const bool a = self.AsBoolean(), b = other.AsBoolean();
      // A product of truth values is their conjunction; sum and quotient their disjunction.
      self.SetAsBoolean(op == Op::Multiply ? (a && b) : (a || b));
      break;
    }
    default:
      break;
  }
}

void TKRBVariant::Add(const TKRBVariant& other) {
  // Two integers (a column plus a constant, row by row): the sum goes into this value's own
  // buffer, as the general way below ends up writing it, without its conversions.
  if (data_type_ == bftInteger && other.data_type_ == bftInteger && !IsNull() && !other.IsNull() && !external_ &&
      data_size_ == 4 && other.data_size_ >= 4) {
    StoreLE32(data_, static_cast<std::uint32_t>(AddChecked(LoadLEInt32(data_), LoadLEInt32(other.data_))));
    return;
  }
  // A LargeInt sum taking an Integer or LargeInt (SUM over an integer column, row by row): the
  // same checked addition the general way makes after its cast, in this value's own buffer.
  if (data_type_ == bftInt64 && (other.data_type_ == bftInteger || other.data_type_ == bftInt64) && !IsNull() &&
      !other.IsNull() && !external_ && data_size_ == 8 && other.data_size_ >= (other.data_type_ == bftInt64 ? 8 : 4)) {
    const std::int64_t addend =
        other.data_type_ == bftInt64 ? LoadLEInt64(other.data_) : static_cast<std::int64_t>(LoadLEInt32(other.data_));
    StoreLE64(data_, static_cast<std::uint64_t>(AddChecked(LoadLEInt64(data_), addend)));
    return;
  }
  if (IsText() || other.IsText()) {
    if (IsWideText() || other.IsWideText())
      SetAsWideString(AsWideString() + other.AsWideString());
    else
      SetAsString(AsString() + other.AsString());
    return;
  }
  if (other.IsNull()) {
    SetNull();
    return;
  }
  if (IsNull()) {
    Assign(other, 1);
    return;
  }
  CastTo(CommonType(DataType(), other.DataType()));
  ApplyArithmetic(*this, other, Op::Add);
}

void TKRBVariant::Multiply(const TKRBVariant& other) {
  if (other.IsNull()) {
    SetNull();
    return;
  }
  if (IsNull()) return;
  const uint8_t common = CommonType(DataType(), other.DataType());
  if (IsTextBaseType(common)) NotNumeric("*", 30126);
  CastTo(common);
  ApplyArithmetic(*this, other, Op::Multiply);
}

void TKRBVariant::Divide(const TKRBVariant& other) {
  if (other.IsNull()) {
    SetNull();
    return;
  }
  if (IsNull()) return;
  const uint8_t common = CommonType(DataType(), other.DataType());
  if (IsTextBaseType(common)) NotNumeric("/", 30127);
  CastTo(common);
  try {
    ApplyArithmetic(*this, other, Op::Divide);
  } catch (const EKRBException&) {
    throw;
  } catch (const rtl::Exception& e) {
    throw EKRBException("Division error: " + e.Message(), 30128);
  }
}

void TKRBVariant::Negate() {
  if (IsNull()) return;
  switch (DataType()) {
    case bftShortInt: SetAsShortInt(CheckedNarrow<int8_t>(-static_cast<long long>(AsShortInt()))); break;
    case bftSmallInt: SetAsSmallInt(CheckedNarrow<int16_t>(-static_cast<long long>(AsSmallInt()))); break;
    case bftInteger:
      if (AsInteger() == INT32_MIN) IntOverflow();
      SetAsInteger(-AsInteger());
      break;
    case bftInt64:
      if (AsLargeInt() == INT64_MIN) IntOverflow();
      SetAsLargeInt(-AsLargeInt());
      break;
    case bftByte: SetAsShortInt(CheckedNarrow<int8_t>(-static_cast<long long>(AsByte()))); break;
    case bftWord: SetAsSmallInt(CheckedNarrow<int16_t>(-static_cast<long long>(AsWord()))); break;
    case bftCardinal:
      if (AsCardinal() != 0) IntOverflow();
      break;
    case bftSingle: SetAsSingle(-AsSingle()); break;
    case bftDouble: SetAsDouble(-AsDouble()); break;
    case bftExtended: SetAsExtended(-AsExtended()); break;
    case bftCurrency: SetAsCurrency(-AsCurrency()); break;
    case bftDate:
      if (AsDate() == INT32_MIN) IntOverflow();
      SetAsDate(-AsDate());
      break;
    case bftTime: SetAsTime(AddChecked<int32_t>(MSecsPerDay, -AsTime())); break;
    case bftDateTime: {
      EngineTimeStamp s = AsTimeStamp();
      if (s.Date == INT32_MIN || s.Time == INT32_MIN) IntOverflow();
      SetAsTimeStamp(EngineTimeStamp{-s.Date, -s.Time});
      break;
    }
    case bftBoolean: SetAsBoolean(!AsBoolean()); break;
    default:
      throw EKRBException("Cannot invert value with not numeric type '" + BaseTypeName(DataType()) + "'",
                          30123);
  }
}

void TKRBVariant::Modulo(TKRBVariant& other) {
  if (IsNull() || other.IsNull() || !IsNumeric() || !other.IsNumeric()) {
    SetNull();
    return;
  }
  CastTo(bftInt64);
  other.CastTo(bftInt64);
  const int64_t a = AsLargeInt(), b = other.AsLargeInt();
  if (b == 0) ZeroDivide();
  if (b == -1 && a == INT64_MIN) IntOverflow();
  SetAsLargeInt(a % b);
}

namespace {

long double PowerOf(long double base, long double exponent) {
  if (exponent == 0) return 1;
  if (base == 0) {
    if (exponent > 0) return 0;
    ZeroDivide();
  }
  if (exponent == std::trunc(exponent) && std::fabs(exponent) <= 1e18L) {
    long double r = std::pow(base, exponent);
    if (std::isinf(r)) throw rtl::EOverflow("Floating point overflow");
    return r;
  }
  if (base < 0) InvalidOp();
  long double r = std::exp(exponent * std::log(base));
  if (std::isinf(r)) throw rtl::EOverflow("Floating point overflow");
  return r;
}

}  // namespace

void TKRBVariant::Power(TKRBVariant& other) {
  if (IsNull() || other.IsNull() || !IsNumeric() || !other.IsNumeric()) {
    SetNull();
    return;
  }
  if (IsInteger() && other.IsInteger()) {
    CastTo(bftInt64);
    other.CastTo(bftInt64);
    const long double r = std::trunc(PowerOf(AsLargeInt(), other.AsLargeInt()));
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L)) IntOverflow();
    SetAsLargeInt(static_cast<int64_t>(r));
    return;
  }
  CastTo(bftExtended);
  other.CastTo(bftExtended);
  SetAsExtended(PowerOf(AsExtended(), other.AsExtended()));
}

void TKRBVariant::Abs() {
  if (IsNull()) return;
  switch (DataType()) {
    case bftShortInt: SetAsShortInt(CheckedNarrow<int8_t>(std::llabs(AsShortInt()))); break;
    case bftSmallInt: SetAsSmallInt(CheckedNarrow<int16_t>(std::llabs(AsSmallInt()))); break;
    case bftInteger:
      if (AsInteger() == INT32_MIN) IntOverflow();
      SetAsInteger(std::abs(AsInteger()));
      break;
    case bftInt64:
      if (AsLargeInt() == INT64_MIN) IntOverflow();
      SetAsLargeInt(std::llabs(AsLargeInt()));
      break;
    case bftByte:
    case bftWord:
    case bftCardinal:
      break;
    case bftSingle: SetAsSingle(std::fabs(AsSingle())); break;
    case bftDouble: SetAsDouble(std::fabs(AsDouble())); break;
    case bftExtended: SetAsExtended(std::fabs(AsExtended())); break;
    case bftCurrency: SetAsCurrency(std::fabs(AsCurrency())); break;
    default: NotNumeric("*", 11651);
  }
}

void TKRBVariant::Sign() {
  if (IsNull()) return;
  auto sgn = [](auto v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  switch (DataType()) {
    case bftShortInt: SetAsShortInt(static_cast<int8_t>(sgn(AsShortInt()))); break;
    case bftSmallInt: SetAsSmallInt(static_cast<int16_t>(sgn(AsSmallInt()))); break;
    case bftInteger: SetAsInteger(sgn(AsInteger())); break;
    case bftInt64: SetAsLargeInt(sgn(AsLargeInt())); break;
    case bftByte: SetAsByte(AsByte() != 0); break;
    case bftWord: SetAsWord(AsWord() != 0); break;
    case bftCardinal: SetAsCardinal(AsCardinal() != 0); break;
    case bftSingle: SetAsSingle(static_cast<float>(sgn(AsSingle()))); break;
    case bftDouble: SetAsDouble(sgn(AsDouble())); break;
    case bftExtended: SetAsExtended(sgn(AsExtended())); break;
    case bftCurrency: SetAsCurrency(sgn(AsCurrency())); break;
    default: NotNumeric("*", 11652);
  }
}

namespace {

void RoundToInteger(TKRBVariant& v, bool ceil) {
  if (v.IsNull() || !v.IsNumeric()) {
    v.SetNull();
    return;
  }
  if (v.IsInteger()) {
    // Int64 would wrap on its way to Integer; a value outside 32 bits has no result.
    if (v.DataType() == bftInt64 && (v.AsLargeInt() < INT32_MIN || v.AsLargeInt() > INT32_MAX))
      RangeError();
    v.CastTo(bftInteger);
    return;
  }
  const long double x = v.AsExtended();
  const long double r = ceil ? std::ceil(x) : std::floor(x);
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) RangeError();
  v.Clear(bftInteger);
  v.SetAsInteger(static_cast<int32_t>(r));
}

// 10 to the power n as a 32-bit scale; n >= 10 overflows it.
int32_t DigitScale(const TKRBVariant& digits, long double* half) {
  const int64_t n64 = digits.AsLargeInt();
  if (n64 < INT32_MIN || n64 > INT32_MAX) RangeError();
  int32_t scale = 1;
  long double h = 0.5L;
  for (int64_t i = 0; i < n64; ++i) {
    h /= 10;
    scale = MulChecked<int32_t>(scale, 10);
  }
  if (half) *half = h;
  return scale;
}

}  // namespace

void TKRBVariant::Ceil() { RoundToInteger(*this, true); }
void TKRBVariant::Floor() { RoundToInteger(*this, false); }

void TKRBVariant::Round(const TKRBVariant* digits) {
  if (digits == nullptr || IsNull()) {
    CastTo(bftExtended);
    const long double r = std::nearbyint(AsExtended());  // ties to even
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L)) IntOverflow();
    Clear(bftInt64);
    SetAsLargeInt(static_cast<int64_t>(r));
    return;
  }
  CastTo(bftExtended);
  long double half;
  const int32_t scale = DigitScale(*digits, &half);
  const long double x = AsExtended();
  // The half goes away from zero, so rounding is symmetric for negative values.
  SetAsExtended(std::trunc((x + (x < 0 ? -half : half)) * scale) / scale);
}

void TKRBVariant::Trunc(const TKRBVariant* digits) {
  if (digits == nullptr || IsNull()) {
    CastTo(bftExtended);
    const long double r = std::trunc(AsExtended());
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L)) IntOverflow();
    Clear(bftInt64);
    SetAsLargeInt(static_cast<int64_t>(r));
    return;
  }
  CastTo(bftExtended);
  const int32_t scale = DigitScale(*digits, nullptr);
  SetAsExtended(std::trunc(AsExtended() * scale) / scale);
}

void TKRBVariant::Random(TKRBVariant* range) {
  if (range == nullptr || IsNull()) {
    Clear(bftExtended);
    SetAsExtended(std::uniform_real_distribution<double>(0.0, 1.0)(random_engine));
    return;
  }
  range->CastTo(bftInteger);
  const int32_t r = range->AsInteger();
  Clear(bftInteger);
  SetAsInteger(r > 0 ? std::uniform_int_distribution<int32_t>(0, r - 1)(random_engine) : 0);
}

namespace {

enum class BitOp { And, Or, Xor, Shl, Shr };

template <typename T>
T Bits(BitOp op, T a, T b) {
  switch (op) {
    case BitOp::And: return static_cast<T>(a & b);
    case BitOp::Or: return static_cast<T>(a | b);
    default: return static_cast<T>(a ^ b);
  }
}

// 8- and 16-bit shifts: widened to 32 bits, shifted, and the result must fit.
template <typename T>
T SmallShift(bool left, T v, long long count) {
  const uint32_t wide = static_cast<uint32_t>(static_cast<int32_t>(v));
  const unsigned n = static_cast<unsigned>(count & 31);
  const uint32_t r = left ? wide << n : wide >> n;
  return CheckedNarrow<T>(static_cast<int32_t>(r));
}

void BitBinary(TKRBVariant& self, const TKRBVariant& other, BitOp op, int code) {
  if (other.IsNull()) {
    self.Clear(self.DataType());
    return;
  }
  if (self.IsNull()) return;
  const uint8_t common = CommonType(self.DataType(), other.DataType());
  if (!IsIntegerBaseType(common) && !(common == bftBoolean && op != BitOp::Shl && op != BitOp::Shr))
    NotNumeric("*", code);
  self.CastTo(common);
  const bool shift = op == BitOp::Shl || op == BitOp::Shr;
  const bool left = op == BitOp::Shl;
  switch (common) {
    case bftShortInt:
      self.SetAsShortInt(shift ? SmallShift<int8_t>(left, self.AsShortInt(), other.AsShortInt())
                               : Bits<int8_t>(op, self.AsShortInt(), other.AsShortInt()));
      break;
    case bftSmallInt:
      self.SetAsSmallInt(shift ? SmallShift<int16_t>(left, self.AsSmallInt(), other.AsSmallInt())
                               : Bits<int16_t>(op, self.AsSmallInt(), other.AsSmallInt()));
      break;
    case bftByte:
      self.SetAsByte(shift ? SmallShift<uint8_t>(left, self.AsByte(), other.AsByte())
                           : Bits<uint8_t>(op, self.AsByte(), other.AsByte()));
      break;
    case bftWord:
      self.SetAsWord(shift ? SmallShift<uint16_t>(left, self.AsWord(), other.AsWord())
                           : Bits<uint16_t>(op, self.AsWord(), other.AsWord()));
      break;
    case bftInteger:
    case bftCardinal: {
      const bool is_int = common == bftInteger;
      const uint32_t a = is_int ? static_cast<uint32_t>(self.AsInteger()) : self.AsCardinal();
      const uint32_t b = is_int ? static_cast<uint32_t>(other.AsInteger()) : other.AsCardinal();
      uint32_t r = shift ? (left ? a << (b & 31) : a >> (b & 31)) : Bits<uint32_t>(op, a, b);
      if (common == bftInteger)
        self.SetAsInteger(static_cast<int32_t>(r));
      else
        self.SetAsCardinal(r);
      break;
    }
    case bftInt64: {
      const uint64_t a = static_cast<uint64_t>(self.AsLargeInt());
      const uint64_t b = static_cast<uint64_t>(other.AsLargeInt());
      uint64_t r;
      if (shift) {
        const unsigned n = static_cast<unsigned>(b & 0xFF);
        r = n >= 64 ? 0 : (left ? a << n : a >> n);
      } else {
        r = Bits<uint64_t>(op, a, b);
      }
      self.SetAsLargeInt(static_cast<int64_t>(r));
      break;
    }
    case bftBoolean: {
      const bool a = self.AsBoolean(), b = other.AsBoolean();
      self.SetAsBoolean(op == BitOp::And ? (a && b) : op == BitOp::Or ? (a || b) : (a != b));
      break;
    }
    default:
      break;
  }
}

}  // namespace

void TKRBVariant::BitAnd(const TKRBVariant& other) { BitBinary(*this, other, BitOp::And, 11645); }
void TKRBVariant::BitOr(const TKRBVariant& other) { BitBinary(*this, other, BitOp::Or, 11646); }
void TKRBVariant::BitXor(const TKRBVariant& other) { BitBinary(*this, other, BitOp::Xor, 11650); }
void TKRBVariant::ShiftLeft(const TKRBVariant& other) { BitBinary(*this, other, BitOp::Shl, 11648); }
void TKRBVariant::ShiftRight(const TKRBVariant& other) { BitBinary(*this, other, BitOp::Shr, 11649); }

void TKRBVariant::BitNot() {
  if (IsNull()) return;
  switch (DataType()) {
    case bftShortInt: SetAsShortInt(static_cast<int8_t>(~AsShortInt())); break;
    case bftSmallInt: SetAsSmallInt(static_cast<int16_t>(~AsSmallInt())); break;
    case bftInteger: SetAsInteger(~AsInteger()); break;
    case bftInt64: SetAsLargeInt(~AsLargeInt()); break;
    case bftByte: SetAsByte(static_cast<uint8_t>(~AsByte())); break;
    case bftWord: SetAsWord(static_cast<uint16_t>(~AsWord())); break;
    case bftCardinal: SetAsCardinal(~AsCardinal()); break;
    case bftBoolean: SetAsBoolean(!AsBoolean()); break;
    default: NotNumeric("*", 11647);
  }
}

void TKRBVariant::ToHex(uint8_t mode) {
  if (IsNull()) return;
  std::string digits;
  if (IsText()) {
    const int32_t n = StrDataLength(Data(), IsWideText() ? aftWideChar : aftChar, DataSize());
    digits = EncodeStringFormat(Data(), n, kFormatHEX);
  } else if (IsInteger()) {
    switch (DataType()) {
      case bftShortInt: digits = HexDigits(static_cast<uint32_t>(static_cast<int32_t>(AsShortInt())), 2); break;
      case bftSmallInt: digits = HexDigits(static_cast<uint32_t>(static_cast<int32_t>(AsSmallInt())), 4); break;
      case bftInteger: digits = HexDigits(static_cast<uint32_t>(AsInteger()), 8); break;
      case bftByte: digits = HexDigits(AsByte(), 2); break;
      case bftWord: digits = HexDigits(AsWord(), 4); break;
      case bftCardinal: digits = HexDigits(AsCardinal(), 8); break;
      default: digits = HexDigits(static_cast<uint64_t>(AsLargeInt()), 16); break;
    }
  } else {
    Clear(bftFixedChar);
    return;
  }
  std::string text = (mode == 1 ? "$" : mode == 2 ? "0x" : "") + digits;
  if (mode == 2)
    for (char& c : text)
      if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  Clear(bftFixedChar);
  SetAsString(text);
}

}  // namespace krb
