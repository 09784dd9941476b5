/*
 * Checks how a typed value stores, converts, shares, copies and streams its data. The tests follow
 * one buffer through setters, casts and assignments, comparing pointers where reuse or sharing
 * matters and reading the source again where it must stay untouched. Null state is checked
 * separately from type, since a null value still has one. The stream tests fix the exact bytes
 * written and the error code for each place where a damaged stream can break off.
 */
#include "engine/foundation/variant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/variant_convert.h"
#include "engine/testing/engine_error.h"

namespace krb {
namespace {

// The bytes are copied out because the stream and its memory end with this function.
std::vector<uint8_t> Saved(const TKRBVariant& v) {
  TKRBMemoryStream s;
  v.SaveToStream(s);
  return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

// Every integer type reads as a large integer with the value the general conversion gives,
// at both ends of its range.
TEST(Variant, IntegersReadAsLargeIntegersAsTheConversionReadsThem) {
  struct Case {
    std::uint8_t type;
    std::int64_t value;
  } const cases[] = {{bftShortInt, -128}, {bftShortInt, 127},   {bftSmallInt, -32768},      {bftSmallInt, 32767},
                     {bftInteger, INT32_MIN}, {bftInteger, INT32_MAX}, {bftByte, 255},   {bftWord, 65535},
                     {bftCardinal, 4294967295LL}, {bftInt64, INT64_MIN}};
  for (const Case& c : cases) {
    // Starting as a LargeInt lets one setter serve all the types; the cast then produces the
    // narrow form that is read back.
    TKRBVariant v(bftInt64);
    v.SetAsLargeInt(c.value);
    v.CastTo(c.type);
    // The general conversion is run on the same raw bytes, so AsLargeInt is held to both that
    // result and the original number.
    const RawBlock reference = ConvertRawValue(v.Data(), v.DataType(), bftInt64, v.DataSize());
    std::int64_t expected = 0;
    std::memcpy(&expected, reference.Data.get(), sizeof expected);
    EXPECT_EQ(v.AsLargeInt(), expected) << int{c.type};
    EXPECT_EQ(v.AsLargeInt(), c.value) << int{c.type};
  }
  TKRBVariant null(bftInteger);
  EXPECT_ENGINE_ERROR(null.AsLargeInt(), 30016);
}

// Setting an empty text makes the value null. Reading it as text still gives an empty string, but
// reading it as a number raises.
TEST(Variant, EmptyTextIsNull) {
  TKRBVariant v(bftString);
  v.SetAsString("");
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.AsString(), "");
  EXPECT_ENGINE_ERROR(v.AsInteger(), 30016);
}

TEST(Variant, SettersConvertIntoTheValuesOwnType) {
  TKRBVariant v(bftInteger);
  v.SetAsString("12");
  EXPECT_EQ(v.DataType(), bftInteger);
  EXPECT_EQ(v.AsInteger(), 12);
  try {
    v.SetAsString("x");
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 30051);
    EXPECT_STREQ(e.what(), "Cannot cast from 'STRING' to 'INTEGER' - Native error: 30051");
  }
  // The failed setter does not keep the earlier 12; the value is left null.
  EXPECT_TRUE(v.IsNull());

  // A Blob does not convert the number into its own type as the Integer above did, but becomes an
  // Integer itself.
  TKRBVariant blob(bftBlob);
  blob.SetAsInteger(5);
  EXPECT_EQ(blob.DataType(), bftInteger);
  EXPECT_EQ(blob.AsInteger(), 5);

  TKRBVariant untyped;
  untyped.SetAsDouble(1.5);
  EXPECT_EQ(untyped.DataType(), bftDouble);
  // The text form uses a comma as its decimal separator.
  EXPECT_EQ(untyped.AsString(), "1,5");
}

TEST(Variant, TextSizesIncludeTheTerminator) {
  TKRBVariant s(bftString);
  s.SetAsString("abc");
  // Three characters plus a terminator make 4 bytes, or (3 + 1) * 2 = 8 in the wide form.
  // GetTextLength counts characters without the terminator.
  EXPECT_EQ(s.DataSize(), 4);
  EXPECT_EQ(s.GetTextLength(), 3);
  TKRBVariant w(bftWideString);
  w.SetAsWideString(u"abc");
  EXPECT_EQ(w.DataSize(), 8);
  EXPECT_EQ(w.GetTextLength(), 3);
  EXPECT_EQ(w.AsString(), "abc");
  EXPECT_EQ(s.AsWideString(), u"abc");
}

TEST(Variant, SetNullKeepsTheBufferForReuse) {
  TKRBVariant v(bftInteger);
  v.SetAsInteger(3);
  const unsigned char* buffer = v.Data();
  // SetNull only marks the value; the next Integer needs the same four bytes and lands in the same
  // buffer.
  v.SetNull();
  EXPECT_TRUE(v.IsNull());
  v.SetAsInteger(7);
  EXPECT_EQ(v.Data(), buffer);
  EXPECT_FALSE(v.IsNull());
  EXPECT_EQ(v.AsInteger(), 7);
}

// The type changes even though "abc" is no number, and the value becomes null. CastTo, in
// contrast, raises and leaves both type and value as they were.
TEST(Variant, SetDataTypeSwallowsAFailedConversion) {
  TKRBVariant v(bftString);
  v.SetAsString("abc");
  v.SetDataType(bftInteger);
  EXPECT_EQ(v.DataType(), bftInteger);
  EXPECT_TRUE(v.IsNull());
}

TEST(Variant, CastTo) {
  TKRBVariant f(bftFixedChar);
  f.SetAsString("xy");
  const unsigned char* before = f.Data();
  // Both text types share one layout, so this cast changes the type and leaves the buffer in
  // place.
  f.CastTo(bftString);
  EXPECT_EQ(f.Data(), before);
  EXPECT_EQ(f.AsString(), "xy");
  // A null has nothing to convert, so only its type changes and no error is raised.
  TKRBVariant n(bftString);
  n.CastTo(bftInteger);
  EXPECT_EQ(n.DataType(), bftInteger);
  EXPECT_TRUE(n.IsNull());
  TKRBVariant bad(bftString);
  bad.SetAsString("q");
  EXPECT_ENGINE_ERROR(bad.CastTo(bftInteger), 30051);
  EXPECT_EQ(bad.DataType(), bftString);
  EXPECT_EQ(bad.AsString(), "q");
}

TEST(Variant, AssignSharesOrCopies) {
  TKRBVariant src(bftString);
  src.SetAsString("abc");
  TKRBVariant shared, copied;
  // The second argument chooses between 0, which points at the source's buffer, and 1, which makes
  // a copy. A shared value depends on its source's buffer staying alive.
  shared.Assign(src, 0);
  copied.Assign(src, 1);
  EXPECT_EQ(shared.Data(), src.Data());
  EXPECT_TRUE(shared.External());
  EXPECT_NE(copied.Data(), src.Data());
  EXPECT_FALSE(copied.External());
  EXPECT_EQ(copied.AsString(), "abc");

  // A copy over a value that owns a buffer of the same size takes the new type and value and
  // stays its own; one of another size, a null, or a shared view in between copy afresh.
  TKRBVariant number(bftInteger), other(bftInteger);
  number.SetAsInteger(7);
  other.SetAsInteger(9);
  TKRBVariant target;
  target.Assign(number, 1);
  const unsigned char* own = target.Data();
  target.Assign(other, 1);
  EXPECT_EQ(target.Data(), own);
  // Changing the source afterwards proves that the reused buffer holds a copy of the 9.
  other.SetAsInteger(10);
  EXPECT_EQ(target.AsLargeInt(), 9);
  target.Assign(src, 1);
  EXPECT_EQ(target.AsString(), "abc");
  target.Assign(TKRBVariant(bftInteger), 1);
  EXPECT_TRUE(target.IsNull());
  // Target now points into number's buffer, which has the size the next copy needs. Reusing it
  // would overwrite number, so the final check expects number to be 7 still.
  target.Assign(number, 0);
  EXPECT_TRUE(target.External());
  target.Assign(other, 1);
  EXPECT_FALSE(target.External());
  EXPECT_EQ(target.AsLargeInt(), 10);
  EXPECT_EQ(number.AsLargeInt(), 7);
}

// A copy into a variant that holds a buffer of the same size reuses it: every value, type and
// null state still comes over as from a fresh variant, and a shared value is never written.
TEST(Variant, CopiesIntoAHeldBufferTakeValueTypeAndNullState) {
  TKRBVariant abc(bftString), xyz(bftString), wide(bftString), number(bftInteger), null(bftString);
  abc.SetAsString("abc");
  xyz.SetAsString("xyz");
  wide.SetAsString("abcdefgh");
  number.SetAsInteger(7);  // four bytes, as "abc" with its terminator
  TKRBVariant v;
  // The order matters: equal size, equal size with another type, a larger text, a null, and
  // finally a value after a null.
  for (const TKRBVariant* source : {&abc, &xyz, &number, &wide, &null, &abc}) {
    v.Assign(*source, 1);
    EXPECT_EQ(v.DataType(), source->DataType());
    EXPECT_EQ(v.IsNull(), source->IsNull());
    if (!source->IsNull()) {
      EXPECT_EQ(v.AsString(), source->AsString());
    }
  }
  TKRBVariant shared;
  shared.Assign(xyz, 0);
  shared.Assign(abc, 1);
  EXPECT_EQ(xyz.AsString(), "xyz");
  EXPECT_EQ(shared.AsString(), "abc");
}

TEST(Variant, SetDataAndGetData) {
  int32_t raw = 41;
  TKRBVariant v;
  v.SetData(&raw, 4, bftInteger, false, false);
  EXPECT_TRUE(v.External());
  EXPECT_EQ(v.AsInteger(), 41);
  // The value reads through to the caller's variable, so the change to 42 is visible. The copy
  // taken next no longer follows it.
  raw = 42;
  EXPECT_EQ(v.AsInteger(), 42);
  v.SetData(&raw, 4, bftInteger, true, false);
  EXPECT_FALSE(v.External());
  raw = 0;
  int32_t out = 0;
  EXPECT_TRUE(v.GetData(&out, -1));
  EXPECT_EQ(out, 42);
  TKRBVariant empty(bftInteger);
  // GetData reports a null by returning false.
  EXPECT_FALSE(empty.GetData(&out, -1));
}

TEST(Variant, ReadsStayWithinTheCallersValue) {
  unsigned char wide[32] = {7};
  TKRBVariant v;
  // Only the first four of the 32 bytes belong to an Integer, and the getter must not copy more.
  // The next setter brings the size back to 4.
  v.SetData(wide, 32, bftInteger, true, false);  // an oversized slot, as a damaged row may give
  EXPECT_EQ(v.AsInteger(), 7);
  v.SetAsInteger(9);
  EXPECT_EQ(v.AsInteger(), 9);
  EXPECT_EQ(v.DataSize(), 4);
}

TEST(Variant, NullDateHasNoPointInTime) {
  TKRBVariant d(bftDate);
  // NullDate is a stored date and not a null, yet it has no point in time. The cast to DateTime
  // carries that along, so the getter raises there too.
  d.SetAsDate(NullDate);
  EXPECT_FALSE(d.IsNull());
  EXPECT_ENGINE_ERROR(d.DateAsDateTime(), 30016);
  d.CastTo(bftDateTime);
  EXPECT_ENGINE_ERROR(d.TimeStampAsDateTime(), 30016);
  TKRBVariant t(bftTime);
  // 43200000 is half of the 86400000 milliseconds in a day, hence 0.5.
  t.SetAsTime(43200000);
  t.CastTo(bftDateTime);
  EXPECT_DOUBLE_EQ(t.TimeStampAsDateTime(), 0.5);
  TKRBVariant day(bftDate);
  // The time part of 1.75 is dropped, leaving day 1. The engine's date number for it is 693594 + 1
  // = 693595.
  day.SetDateAsDateTime(1.75);
  EXPECT_EQ(day.AsDate(), 693595);
  EXPECT_DOUBLE_EQ(day.DateAsDateTime(), 1.0);
}

TEST(Variant, StreamForm) {
  TKRBVariant null_int(bftInteger);
  // A null is only its type byte and a nonzero state byte, with no size or data following.
  EXPECT_EQ(Saved(null_int), (std::vector<uint8_t>{0x07, 0xFF}));
  TKRBVariant one(bftInteger);
  one.SetAsInteger(1);
  // The type, a zero state byte, the size 4 and then the number 1, with both numbers stored low
  // byte first.
  const std::vector<uint8_t> bytes{0x07, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(Saved(one), bytes);

  TKRBMemoryStream s;
  s.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position at the end, so it has to go back to the start before loading.
  s.SetPosition(0);
  // The type in the stream replaces the String type the value was created with.
  TKRBVariant back(bftString);
  back.LoadFromStream(s);
  EXPECT_EQ(back.DataType(), bftInteger);
  EXPECT_EQ(back.AsInteger(), 1);
}

// A Memo is text of its stored size: a NUL inside it is a character, not its end.
TEST(Variant, MemoTextsKeepTheirStoredSize) {
  char memo[] = {'a', 0, 'b', 0};  // "a\0b" and its terminator
  TKRBVariant v;
  // Of the 4 stored bytes the last is the terminator, leaving three characters. A reader that
  // stopped at the first NUL would return just "a".
  v.SetData(memo, 4, bftMemo, true, false);
  EXPECT_EQ(v.AsString(), std::string("a\0b", 3));
  char wide[] = {'x', 0, 0, 0, 'y', 0, 0, 0};  // u"x\0y" and its terminator
  v.SetData(wide, 8, bftWideMemo, true, false);
  EXPECT_EQ(v.AsWideString(), std::u16string(u"x\0y", 3));
}

TEST(Variant, DamagedStreamRaisesInsteadOfReadingPastTheEnd) {
  // The code tells which field could not be read: 10183 the type, 10184 the null state, 10185 the
  // size, and 10186 the data or a size that cannot be right.
  struct Case { std::vector<uint8_t> bytes; int code; };
  const Case cases[] = {
      {{}, 10183},
      {{0x07}, 10184},
      {{0x07, 0x00, 0x04}, 10185},
      {{0x07, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01}, 10186},            // 4 announced, 1 there
      {{0x07, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}, 10186},            // 2 GiB announced
      {{0x07, 0x00, 0x00, 0x00, 0x00, 0x00}, 10186},                  // size 0
      {{0x07, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 10186},                  // negative size
  };
  for (const auto& c : cases) {
    TKRBMemoryStream s;
    // An empty vector may have a null data pointer, so nothing is written for that case.
    if (!c.bytes.empty()) s.Write(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    s.SetPosition(0);
    TKRBVariant v;
    EXPECT_ENGINE_ERROR(v.LoadFromStream(s), c.code) << c.bytes.size();
  }
}

}  // namespace
}  // namespace krb
