/*
 * Checks arithmetic, rounding, bitwise, hex and random operations that work in place: the receiver
 * is overwritten with the result, and the tests then read its type, value and null state. Small
 * typed helpers build the operands. Failures arrive in two forms, either as platform runtime
 * exceptions for range and overflow or as engine errors identified by a native code. Several tests
 * also read the receiver after a failure, because a refused operation must not leave a half-made
 * result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/base/krb_exception.h"
#include "engine/foundation/variant.h"
#include "engine/testing/engine_error.h"
#include "platform/rtl/exceptions.h"

namespace krb {
namespace {

// These helpers fix the data type in the base constructor before calling the setter, since a
// setter converts into the type the value already has. They add no members, so a temporary can
// stand wherever a TKRBVariant operand is expected.
struct Int : TKRBVariant {
  explicit Int(int32_t v) : TKRBVariant(bftInteger) { SetAsInteger(v); }
};
struct Dbl : TKRBVariant {
  explicit Dbl(double v) : TKRBVariant(bftDouble) { SetAsDouble(v); }
};
struct Str : TKRBVariant {
  explicit Str(const char* v) : TKRBVariant(bftString) { SetAsString(v); }
};
struct Bool : TKRBVariant {
  explicit Bool(bool v) : TKRBVariant(bftBoolean) { SetAsBoolean(v); }
};

TEST(VariantMath, AddNullsAndText) {
  // Null is not symmetric in Add: a null receiver takes over the operand (null + 5 gives 5), while
  // a null operand turns the receiver null and leaves its type alone.
  TKRBVariant acc(bftInteger);
  acc.Add(Int(5));
  EXPECT_EQ(acc.AsInteger(), 5);
  Int five(5);
  five.Add(TKRBVariant(bftInteger));
  EXPECT_TRUE(five.IsNull());
  EXPECT_EQ(five.DataType(), bftInteger);

  Str ab("ab");
  ab.Add(Int(1));
  EXPECT_EQ(ab.AsString(), "ab1");
  // The result keeps the receiver's type even when text is involved. Integer 1 plus "2" is joined
  // as text to "12" and then read back as the Integer 12, not added up to 3.
  Int one(1);
  one.Add(Str("2"));
  EXPECT_EQ(one.DataType(), bftInteger);
  EXPECT_EQ(one.AsInteger(), 12);
  TKRBVariant w(bftWideString);
  w.SetAsWideString(u"a");
  w.Add(Str("b"));
  EXPECT_EQ(w.DataType(), bftWideString);
  EXPECT_EQ(w.AsWideString(), u"ab");
}

TEST(VariantMath, IntegerOverflowNeverWraps) {
  TKRBVariant s(bftShortInt);
  // 100 + 100 is 200, above the ShortInt limit of 127. The narrow type reports ERangeError, while
  // the 32-bit and 64-bit cases below report EIntOverflow.
  s.SetAsShortInt(100);
  TKRBVariant s2(bftShortInt);
  s2.SetAsShortInt(100);
  EXPECT_THROW(s.Add(s2), rtl::ERangeError);
  Int big(2147483647);
  EXPECT_THROW(big.Add(Int(1)), rtl::EIntOverflow);
  // The failed sum must leave the receiver as it was.
  EXPECT_EQ(big.AsInteger(), 2147483647);
  // 65536 * 65536 is 2^32, whose low 32 bits are all zero, so a wrapped product would pass
  // unnoticed as 0.
  Int m(65536);
  EXPECT_THROW(m.Multiply(Int(65536)), rtl::EIntOverflow);
  TKRBVariant l(bftInt64);
  l.SetAsLargeInt(INT64_MAX);
  TKRBVariant l1(bftInt64);
  l1.SetAsLargeInt(1);
  EXPECT_THROW(l.Add(l1), rtl::EIntOverflow);
  TKRBVariant c(bftCardinal);
  c.SetAsCardinal(4294967295u);
  TKRBVariant c1(bftCardinal);
  c1.SetAsCardinal(1);
  EXPECT_THROW(c.Add(c1), rtl::EIntOverflow);
}

// Integer sums of values that point into a record, of a value with itself and of unequal sizes:
// the record under a value is never written, and each sum is that of the values.
TEST(VariantMath, IntegerSumsLeaveTheirSourcesAlone) {
  std::int32_t record[2] = {40, 2};
  TKRBVariant field(bftInteger);
  // Without copying, the value points straight at record[0], so Add has to put 42 into a buffer of
  // its own instead of writing through the pointer.
  field.SetData(&record[0], 4, bftInteger, false, false);
  field.Add(Int(2));
  EXPECT_EQ(field.AsInteger(), 42);
  EXPECT_EQ(record[0], 40);
  Int sum(1);
  TKRBVariant other(bftInteger);
  other.SetData(&record[1], 4, bftInteger, false, false);
  sum.Add(other);
  EXPECT_EQ(sum.AsInteger(), 3);
  EXPECT_EQ(record[1], 2);
  Int twice(21);
  // Receiver and operand are the same object here, so both inputs must be read before the result
  // is stored.
  twice.Add(twice);
  EXPECT_EQ(twice.AsInteger(), 42);
  Int negative(-5);
  // -5 + -2147483643 is exactly the lowest Integer. It is still accepted, and one step further
  // raises without changing the value.
  negative.Add(Int(-2147483643));
  EXPECT_EQ(negative.AsInteger(), -2147483648);
  EXPECT_THROW(negative.Add(Int(-1)), rtl::EIntOverflow);
  EXPECT_EQ(negative.AsInteger(), -2147483648);
  // The operand is only two bytes wide and must be read at its own size, not at the receiver's
  // four.
  TKRBVariant small(bftSmallInt);
  small.SetAsSmallInt(7);
  Int plus(1);
  plus.Add(small);
  EXPECT_EQ(plus.DataType(), bftInteger);
  EXPECT_EQ(plus.AsInteger(), 8);
}

// A LargeInt sum (SUM over an integer column) taking Integers from a record and LargeInts: it
// stays a LargeInt, goes past 2^31, leaves the record alone and raises at the 64-bit limit.
TEST(VariantMath, LargeIntSumTakesIntegersAndLargeInts) {
  std::int32_t record[2] = {2147483647, -3};
  TKRBVariant sum(bftInt64);
  sum.SetAsLargeInt(0);
  // Each cell is added twice: 2 * 2147483647 - 2 * 3 = 4294967288, which no longer fits in 32
  // bits.
  for (std::int32_t& cell : record) {
    TKRBVariant field(bftInteger);
    field.SetData(&cell, 4, bftInteger, false, false);
    sum.Add(field);
    sum.Add(field);
  }
  EXPECT_EQ(sum.DataType(), bftInt64);
  EXPECT_EQ(sum.AsLargeInt(), 4294967288);
  EXPECT_EQ(record[0], 2147483647);
  TKRBVariant large(bftInt64);
  // This operand fills the sum up to exactly INT64_MAX, so that adding 1 afterwards is the
  // smallest possible overflow.
  large.SetAsLargeInt(INT64_MAX - 4294967288);
  sum.Add(large);
  EXPECT_EQ(sum.AsLargeInt(), INT64_MAX);
  EXPECT_THROW(sum.Add(Int(1)), rtl::EIntOverflow);
  EXPECT_EQ(sum.AsLargeInt(), INT64_MAX);
  sum.Add(TKRBVariant(bftInteger));
  EXPECT_TRUE(sum.IsNull());
}

// Time is in milliseconds of a day: 80000000 + 10000000 = 90000000, which is one day of 86400000
// plus 3600000. The extra day is carried into the date, giving 10 + 1 + 1 = 12.
TEST(VariantMath, DateTimeCarry) {
  TKRBVariant a(bftDateTime), b(bftDateTime);
  a.SetAsTimeStamp({10, 80000000});
  b.SetAsTimeStamp({1, 10000000});
  a.Add(b);
  EXPECT_EQ(a.AsTimeStamp().Date, 12);
  EXPECT_EQ(a.AsTimeStamp().Time, 3600000);
}

TEST(VariantMath, Divide) {
  Int seven(7);
  seven.Divide(Int(2));
  EXPECT_EQ(seven.AsInteger(), 3);
  // The exception is caught by hand because the full message text is checked along with the code.
  Int z(7);
  try {
    z.Divide(Int(0));
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 30128);
    EXPECT_STREQ(e.what(), "Division error: Division by zero - Native error: 30128");
  }
  // A Double division by zero raises as well, instead of yielding infinity.
  Dbl d(1.0);
  EXPECT_ENGINE_ERROR(d.Divide(Dbl(0.0)), 30128);
  Str a("a");
  EXPECT_ENGINE_ERROR(a.Divide(Str("b")), 30127);
  Str m("a");
  EXPECT_ENGINE_ERROR(m.Multiply(Str("b")), 30126);
  // The quotient 2147483648 is one above the Integer maximum. It is reported with the same code as
  // a division by zero.
  Int min(INT32_MIN);
  EXPECT_ENGINE_ERROR(min.Divide(Int(-1)), 30128);
}

TEST(VariantMath, BooleanProductIsConjunction) {
  Bool t(true);
  t.Multiply(Bool(false));
  EXPECT_FALSE(t.AsBoolean());
  Bool tt(true);
  tt.Multiply(Bool(true));
  EXPECT_TRUE(tt.AsBoolean());
  Bool sum(false);
  sum.Add(Bool(true));
  EXPECT_TRUE(sum.AsBoolean());
}

TEST(VariantMath, ModuloAndPower) {
  // Modulo converts both sides to LargeInt, so the argument's type changes too, as the check on
  // three shows. The remainder takes the sign of the dividend: -7 modulo 3 is -1, not 2.
  Int a(-7);
  Int three(3);
  a.Modulo(three);
  EXPECT_EQ(a.DataType(), bftInt64);
  EXPECT_EQ(a.AsLargeInt(), -1);
  EXPECT_EQ(three.DataType(), bftInt64);
  Int b(5);
  TKRBVariant null_int(bftInteger);
  b.Modulo(null_int);
  EXPECT_TRUE(b.IsNull());
  // A zero divisor raises the runtime's EZeroDivide here, unlike Divide, which raises engine error
  // 30128.
  Int zero(0);
  Int c(5);
  EXPECT_THROW(c.Modulo(zero), rtl::EZeroDivide);

  // Two Integers give a LargeInt power, while Doubles give an Extended. A negative base with a
  // fractional exponent has no real result and raises.
  Int two(2), ten(10);
  two.Power(ten);
  EXPECT_EQ(two.DataType(), bftInt64);
  EXPECT_EQ(two.AsLargeInt(), 1024);
  Dbl x(2), half(0.5);
  x.Power(half);
  EXPECT_EQ(x.DataType(), bftExtended);
  EXPECT_NEAR(static_cast<double>(x.AsExtended()), 1.41421356237, 1e-10);
  Dbl neg(-8), frac(0.5);
  EXPECT_THROW(neg.Power(frac), rtl::EInvalidOp);
}

TEST(VariantMath, RoundAndTrunc) {
  struct Case { double x; int digits; long double expected; };  // digits -1: none
  // Without digits a tie goes to the even neighbour (2.5 to 2, 3.5 to 4). With digits a tie moves
  // away from zero: 1.25, which is exact in binary, becomes 1.3 and not 1.2.
  const Case cases[] = {{2.5, -1, 2}, {3.5, -1, 4}, {2.346, 2, 2.35L}, {-2.346, 2, -2.35L},
                        {-2.7, -1, -3}, {1.25, 1, 1.3L}};
  for (const auto& c : cases) {
    Dbl v(c.x);
    if (c.digits < 0) {
      v.Round();
      EXPECT_EQ(v.DataType(), bftInt64);
      EXPECT_EQ(v.AsLargeInt(), static_cast<int64_t>(c.expected)) << c.x;
    } else {
      Int d(c.digits);
      v.Round(&d);
      EXPECT_EQ(v.DataType(), bftExtended);
      EXPECT_NEAR(static_cast<double>(v.AsExtended()), static_cast<double>(c.expected), 1e-12) << c.x;
    }
  }
  // Trunc cuts towards zero, so -2.7 gives -2 where Round gives -3.
  Dbl t(-2.7);
  t.Trunc();
  EXPECT_EQ(t.AsLargeInt(), -2);
  Dbl t2(-2.789);
  Int d2(2);
  t2.Trunc(&d2);
  EXPECT_NEAR(static_cast<double>(t2.AsExtended()), -2.78, 1e-12);
  // Ten digits are refused even for 1.0, a value that needs no rounding at all.
  Dbl big(1.0);
  Int d10(10);
  EXPECT_THROW(big.Round(&d10), rtl::EIntOverflow);
  TKRBVariant null_double(bftDouble);
  EXPECT_ENGINE_ERROR(null_double.Round(), 30016);
}

TEST(VariantMath, NegateAbsSign) {
  // Unsigned types wrap for small values: -5 in a Byte is 256 - 5 = 251. For 200 the result -200
  // is out of range and raises.
  TKRBVariant b(bftByte);
  b.SetAsByte(5);
  b.Negate();
  EXPECT_EQ(b.DataType(), bftByte);
  EXPECT_EQ(b.AsByte(), 251);
  TKRBVariant b200(bftByte);
  b200.SetAsByte(200);
  EXPECT_THROW(b200.Negate(), rtl::ERangeError);
  TKRBVariant w(bftWord);
  w.SetAsWord(5);
  w.Negate();
  EXPECT_EQ(w.AsWord(), 65531);
  // A negated time stays within the day: 86400000 - 1000 = 86399000.
  TKRBVariant t(bftTime);
  t.SetAsTime(1000);
  t.Negate();
  EXPECT_EQ(t.AsTime(), 86399000);
  Int min(INT32_MIN);
  EXPECT_THROW(min.Negate(), rtl::EIntOverflow);
  Str s("x");
  EXPECT_ENGINE_ERROR(s.Negate(), 30123);
  EXPECT_ENGINE_ERROR(s.Abs(), 11651);
  EXPECT_ENGINE_ERROR(s.Sign(), 11652);
  // The absolute value 128 does not fit in a ShortInt, whose maximum is 127.
  TKRBVariant sh(bftShortInt);
  sh.SetAsShortInt(-128);
  EXPECT_THROW(sh.Abs(), rtl::ERangeError);
  Dbl neg(-3.5);
  neg.Sign();
  EXPECT_EQ(neg.AsDouble(), -1.0);
}

TEST(VariantMath, CeilFloor) {
  Dbl c(-1.5), f(-1.5);
  c.Ceil();
  f.Floor();
  EXPECT_EQ(c.DataType(), bftInteger);
  EXPECT_EQ(c.AsInteger(), -1);
  EXPECT_EQ(f.AsInteger(), -2);
  // Ceil and Floor deliver an Integer, so a LargeInt beyond 32 bits raises instead of being cut.
  TKRBVariant big(bftInt64);
  big.SetAsLargeInt(5000000000LL);
  EXPECT_THROW(big.Floor(), rtl::ERangeError);
  TKRBVariant w(bftWord);
  w.SetAsWord(7);
  w.Ceil();
  EXPECT_EQ(w.DataType(), bftInteger);
  EXPECT_EQ(w.AsInteger(), 7);
  // Text does not raise here as it does for Negate, Abs and Sign; it becomes null and keeps its
  // type.
  Str x("x");
  x.Ceil();
  EXPECT_TRUE(x.IsNull());
  EXPECT_EQ(x.DataType(), bftString);
}

TEST(VariantMath, Bitwise) {
  Bool t(true);
  t.BitXor(Bool(true));
  EXPECT_FALSE(t.AsBoolean());
  // An Integer shift count is taken modulo 32, so 33 shifts by 1 and gives 2. The LargeInt shift
  // by 64 further down gives 0; a count taken modulo 64 would leave 1.
  Int one(1);
  one.ShiftLeft(Int(33));
  EXPECT_EQ(one.AsInteger(), 2);
  Int a(12);
  a.BitAnd(Int(10));
  EXPECT_EQ(a.AsInteger(), 8);
  // An arithmetic shift of -2 would give -1, which fits. The range error shows that zeros come in
  // from the left, leaving a number too large for a ShortInt.
  TKRBVariant s(bftShortInt);
  s.SetAsShortInt(-2);
  TKRBVariant n(bftShortInt);
  n.SetAsShortInt(1);
  EXPECT_THROW(s.ShiftRight(n), rtl::ERangeError);
  TKRBVariant l(bftInt64);
  l.SetAsLargeInt(1);
  TKRBVariant sixty_four(bftInt64);
  sixty_four.SetAsLargeInt(64);
  l.ShiftLeft(sixty_four);
  EXPECT_EQ(l.AsLargeInt(), 0);
  Dbl d(1.0);
  EXPECT_ENGINE_ERROR(d.BitOr(Dbl(2.0)), 11646);
  EXPECT_ENGINE_ERROR(d.BitNot(), 11647);
  // A null operand makes the result null and leaves no buffer behind.
  Int nulled(3);
  nulled.BitAnd(TKRBVariant(bftInteger));
  EXPECT_TRUE(nulled.IsNull());
  EXPECT_EQ(nulled.Data(), nullptr);
}

TEST(VariantMath, ToHex) {
  // The argument picks the notation: 2 gives a 0x prefix with lowercase digits, 1 a $ prefix, and
  // 0 bare uppercase digits. Text is written byte by byte, so "AB" becomes 4142.
  Int v(255);
  v.ToHex(2);
  EXPECT_EQ(v.DataType(), bftFixedChar);
  EXPECT_EQ(v.AsString(), "0x000000ff");
  Str s("AB");
  s.ToHex(1);
  EXPECT_EQ(s.AsString(), "$4142");
  Int neg(-1);
  neg.ToHex(0);
  EXPECT_EQ(neg.AsString(), "FFFFFFFF");
  // A ShortInt is widened with its sign to 32 bits first and shows eight digits, whereas a Byte
  // shows two.
  TKRBVariant sh(bftShortInt);
  sh.SetAsShortInt(-1);
  sh.ToHex(0);
  EXPECT_EQ(sh.AsString(), "FFFFFFFF");
  TKRBVariant b(bftByte);
  b.SetAsByte(10);
  b.ToHex(0);
  EXPECT_EQ(b.AsString(), "0A");
  Dbl d(1.5);
  d.ToHex(0);
  EXPECT_EQ(d.DataType(), bftFixedChar);
  EXPECT_TRUE(d.IsNull());
}

TEST(VariantMath, RandomStaysInRange) {
  // The results vary, so only the bounds are checked, over repeated draws. The upper bound is
  // excluded in both forms: 0 to 5 for a range of 6, and below 1 without a range.
  for (int i = 0; i < 50; ++i) {
    TKRBVariant v(bftInteger);
    v.SetAsInteger(0);
    Int range(6);
    v.Random(&range);
    EXPECT_GE(v.AsInteger(), 0);
    EXPECT_LT(v.AsInteger(), 6);
    TKRBVariant f;
    f.Random();
    EXPECT_EQ(f.DataType(), bftExtended);
    EXPECT_GE(f.AsExtended(), 0);
    EXPECT_LT(f.AsExtended(), 1);
  }
}

}  // namespace
}  // namespace krb
